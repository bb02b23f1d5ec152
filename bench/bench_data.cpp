// Timings of the data core: loading the lunar table, and reading, counting, sorting and
// saving plan files of 1,000 to 100,000 records. The plan files are generated once per run
// in a temporary folder, with the mix a real user's file has: yearly solar dates, one-off
// dates, lunar dates, Korean titles and categories, some memos and alarms.
#include "DataMgr.h"
#include "LunarTable.h"
#include "PlanFile.h"
#include "Reminders.h"
#include "SamplePlan.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <list>
#include <malloc.h>
#include <map>
#include <memory>
#include <optional>

namespace {

const QString TABLE_PATH = QStringLiteral(WENDALY_LUNAR_TABLE);
const QDate TODAY(2026, 12, 22);

QDate FixedToday()
{
    return TODAY;
}

[[noreturn]] void Fail(const char* what, const QString& detail = {})
{
    std::fprintf(stderr, "%s %s\n", what, qPrintable(detail));
    std::exit(1);
}

const QTemporaryDir& WorkDir()
{
    static const QTemporaryDir dir;
    if (!dir.isValid())
        Fail("no temporary folder:", dir.errorString());
    return dir;
}

// The plan file of `count` records, written once by the writer under test.
QString PlanFile(int count)
{
    static std::map<int, QString> files;
    auto found = files.find(count);
    if (found != files.end())
        return found->second;
    const QString path = WorkDir().filePath(QStringLiteral("plan-%1.xml").arg(count));
    PlanSaveError error;
    if (!WritePlanDocument(path, SamplePlan(count, TODAY.year()), &error))
        Fail("cannot write the plan file:", error.detail);
    files.emplace(count, path);
    return path;
}

std::unique_ptr<CDataMgr> LoadedStore(int count, const QString& planPath = {})
{
    auto store = std::make_unique<CDataMgr>(TABLE_PATH, planPath, &FixedToday);
    if (store->Table().empty())
        Fail("no lunar table at", TABLE_PATH);
    if (!store->ReadPlanFile(PlanFile(count)) || store->GetCount() != unsigned(count))
        Fail("the plan file did not read back:", store->Disk().ReadError());
    return store;
}

void BM_StoreConstruction(benchmark::State& state)
{
    const QString noPlan = WorkDir().filePath(QStringLiteral("none.xml"));
    for (auto _ : state) {
        CDataMgr store(TABLE_PATH, noPlan, &FixedToday);
        benchmark::DoNotOptimize(store.Table().size());
    }
}

// Bytes taken from the heap, small blocks and mapped ones alike.
size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void BM_LunarTableLoadFile(benchmark::State& state)
{
    // What a loaded table keeps once the file's bytes and any scratch are gone; taken once,
    // outside the timing, as asking the allocator is not free.
    {
        const size_t before = HeapInUse();
        LunarTable table;
        LoadLunarTableFile(TABLE_PATH, table);
        state.counters["held_KiB"] = double(HeapInUse() - before) / 1024;
    }
    for (auto _ : state) {
        LunarTable table;
        LoadLunarTableFile(TABLE_PATH, table);
        benchmark::DoNotOptimize(table.size());
    }
}

void BM_ParseLunarTable(benchmark::State& state)
{
    QFile file(TABLE_PATH);
    if (!file.open(QIODevice::ReadOnly))
        Fail("no lunar table at", TABLE_PATH);
    const QByteArray text = file.readAll();
    std::optional<LunarTable> table;
    size_t rows = 0;
    for (auto _ : state) {
        table.emplace();
        ParseLunarTable(text, *table);
        rows = table->size();
        benchmark::DoNotOptimize(rows);
        state.PauseTiming(); // the parse alone: freeing the map is not part of it
        table.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * qint64(rows));
}

// ReadPlanFile: parse, count every record, build the view.
void BM_ReadPlanFile(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QString path = PlanFile(count);
    auto store = LoadedStore(count);
    for (auto _ : state) {
        store->ReadPlanFile(path);
        benchmark::DoNotOptimize(store->GetCount());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// The XML reader alone, records handed to a sink that drops them.
void BM_ReadPlanDocument(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QString path = PlanFile(count);
    for (auto _ : state) {
        int seen = 0;
        ReadPlanDocument(path, [&seen](DDayItem&& item) {
            benchmark::DoNotOptimize(item.title.size());
            ++seen;
        });
        benchmark::DoNotOptimize(seen);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// Every record counted again and sorted, as after a change of date.
void BM_RecountAll(benchmark::State& state)
{
    const int count = int(state.range(0));
    auto store = LoadedStore(count);
    for (auto _ : state)
        store->RecountAll();
    state.SetItemsProcessed(state.iterations() * count);
}

// SortByDays of the records in file order, as after start-up's LoadPlan.
void BM_SortByDays(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QString path = PlanFile(count);
    auto store = LoadedStore(count);
    for (auto _ : state) {
        state.PauseTiming();
        store->ReadPlanFile(path);
        state.ResumeTiming();
        store->SortByDays();
        benchmark::DoNotOptimize(store->GetItem(0));
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// SavePlan (WritePlanFile through a save file on disk) of the sorted records.
void BM_SavePlan(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QString target = WorkDir().filePath(QStringLiteral("save-%1.xml").arg(count));
    auto store = LoadedStore(count, target);
    store->SortByDays();
    for (auto _ : state) {
        if (!store->SavePlan())
            Fail("save failed:", store->Disk().SaveError().detail);
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["bytes"] = double(QFile(target).size());
}

// The writer alone: every record encoded and put in place (the file committed), without the
// look for another writer's change that a save makes around it.
void BM_WritePlanDocument(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QString target = WorkDir().filePath(QStringLiteral("write-%1.xml").arg(count));
    auto store = LoadedStore(count);
    PlanSaveError error;
    for (auto _ : state) {
        if (!WritePlanDocument(target, store->AllItems(), &error))
            Fail("write failed:", error.detail);
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["bytes"] = double(QFile(target).size());
}

// What re-arming the reminders costs: the next ring of every record's alarm (a fifth of them
// have one), as after an edit or a change of date.
void BM_NextReminderAfter(benchmark::State& state)
{
    const int count = int(state.range(0));
    auto store = LoadedStore(count);
    const QDateTime now(TODAY, QTime(12, 0));
    for (auto _ : state)
        benchmark::DoNotOptimize(NextReminderAfter(store->AlarmItems(), store->Counter(), now));
    state.SetItemsProcessed(state.iterations() * count);
}

void PlanSizes(benchmark::internal::Benchmark* b)
{
    b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_StoreConstruction)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LunarTableLoadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseLunarTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPlanFile)->Apply(PlanSizes);
BENCHMARK(BM_ReadPlanDocument)->Apply(PlanSizes);
BENCHMARK(BM_RecountAll)->Apply(PlanSizes);
BENCHMARK(BM_SortByDays)->Apply(PlanSizes);
BENCHMARK(BM_SavePlan)->Apply(PlanSizes);
BENCHMARK(BM_WritePlanDocument)->Apply(PlanSizes);
BENCHMARK(BM_NextReminderAfter)->Apply(PlanSizes);

BENCHMARK_MAIN();
