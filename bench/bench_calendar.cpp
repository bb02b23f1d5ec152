// Timings of calendars both ways: an import of 10,000 and 100,000 events into a store that
// holds as many records, and an export of 100,000 records handed out in pieces, as the file
// policy's staged file takes them. The peak heap of the export is reported beside its time.
#include "DayCounter.h"
#include "ICalendar.h"
#include "LunarTable.h"
#include "SamplePlan.h"

#include <QDate>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <vector>

namespace {

const QDate TODAY(2026, 12, 22);

const DayCounter& Counter()
{
    static const DayCounter counter = [] {
        LunarTable table;
        LoadLunarTableFile(QStringLiteral(WENDALY_LUNAR_TABLE), table);
        return DayCounter(std::move(table));
    }();
    return counter;
}

std::vector<DDayItem> Records(int count)
{
    std::vector<DDayItem> records;
    for (DDayItem& r : SamplePlan(count, TODAY.year())) {
        r.uid = NewRecordUid();
        records.push_back(std::move(r));
    }
    return records;
}

// A calendar of other calendars' events, one a record: yearly, one-off and timed ones.
QByteArray ForeignCalendar(int events)
{
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n";
    for (int i = 0; i < events; ++i) {
        const QDate day = QDate(1990, 1, 1).addDays(i % 12000);
        text += "BEGIN:VEVENT\r\nUID:bench-" + QByteArray::number(i) + "@example.com\r\n";
        text += "DTSTART;VALUE=DATE:" + day.toString(u"yyyyMMdd").toLatin1() + "\r\n";
        if (i % 3 == 0)
            text += "RRULE:FREQ=YEARLY\r\n";
        text += "SUMMARY:일정 " + QByteArray::number(i) + "\r\nEND:VEVENT\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

void BM_ImportICalendar(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QByteArray text = ForeignCalendar(count);
    const std::vector<DDayItem> held = Records(count);
    size_t added = 0;
    for (auto _ : state) {
        const ICalendarImport read = ReadICalendar(text, Counter(), held, TODAY);
        added = read.records.size();
        benchmark::DoNotOptimize(added);
    }
    state.counters["events"] = count;
    state.counters["added"] = double(added);
}
BENCHMARK(BM_ImportICalendar)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Our own export read back: every event of a record folded into it again.
void BM_ReimportExport(benchmark::State& state)
{
    const std::vector<DDayItem> records = Records(int(state.range(0)));
    const QByteArray text = WriteICalendar(records, Counter(), {TODAY.startOfDay(), 3, false});
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadICalendar(text, Counter(), {}, TODAY).records.size());
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_ReimportExport)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ExportICalendar(benchmark::State& state)
{
    const std::vector<DDayItem> records = Records(int(state.range(0)));
    qint64 bytes = 0;
    size_t peak = 0;
    for (auto _ : state) {
        const size_t before = size_t(mallinfo2().uordblks);
        peak = before;
        bytes = 0;
        int pieces = 0;
        WriteICalendar(records, Counter(), {TODAY.startOfDay(), ICALENDAR_DEFAULT_YEARS, false},
                       [&](QByteArrayView piece) {
                           bytes += piece.size();
                           // mallinfo2 walks the whole heap: looked at every 16th piece, it
                           // does not become what is measured at a million records.
                           if (++pieces % 16 == 0)
                               peak = std::max(peak, size_t(mallinfo2().uordblks));
                           return true;
                       });
        peak -= before;
    }
    state.counters["bytes"] = double(bytes);
    state.counters["peak_heap_MiB"] = double(peak) / (1 << 20);
}
BENCHMARK(BM_ExportICalendar)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
