// Heap bytes the store holds per record: a store of N generated anniversaries is read from a
// plan file, sorted and shown as the panel shows it at start (every category), and the heap
// in use (malloc's own count: mallinfo2) is compared with that before the read. Memory that
// the read used and gave back is not counted; pages the allocator keeps are not either.
// Usage: store_memory <lunartosolar.txt> <make_plan program> [records]
#include "DataMgr.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>

namespace {

size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

[[noreturn]] void Fail(const QString& what)
{
    std::fprintf(stderr, "store_memory: %s\n", qPrintable(what));
    std::exit(1);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        Fail(QStringLiteral("usage: store_memory <lunartosolar.txt> <make_plan> [records]"));
    const int records = args.size() > 3 ? args[3].toInt() : 100000;

    QTemporaryDir dir;
    if (!dir.isValid())
        Fail(QStringLiteral("no temporary folder"));
    const QString planPath = dir.filePath(QStringLiteral("wendal.xml"));
    if (QProcess::execute(args[2], {QString::number(records), planPath}) != 0)
        Fail(QStringLiteral("could not generate the plan file"));

    CDataMgr store(args[1], planPath);
    if (store.Table().empty())
        Fail(QStringLiteral("no lunar table at ") + args[1]);
    const size_t before = HeapInUse();
    if (!store.LoadPlan() || store.GetCount() != unsigned(records))
        Fail(QStringLiteral("the plan file did not read back: ") + store.Disk().ReadError());
    store.SetFilter(false, QString());
    store.SortByDays();
    const size_t after = HeapInUse();
    std::printf("records %d\nstore_bytes %zu\nbytes_per_record %.1f\n", records, after - before,
                double(after - before) / records);
    return 0;
}
