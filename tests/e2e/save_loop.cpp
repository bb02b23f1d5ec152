// Saves the plan file over and over through the store, one record more each time, so that a
// test can kill it at any moment of a save. The records are "r0", "r1", ... on one date, so
// the file keeps them in the order added. Reads the file first and checks that it reads to
// its end and holds r0 .. r(N-1) in order: then prints "loaded N", then "saving N" before and
// "saved N <microseconds it took>" after every save of N records; each line is written out
// before it goes on.
#include "DataMgr.h"

#include <QElapsedTimer>

#include <cstdio>

namespace {

constexpr int MAX_SAVES = 100000;

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <wendal.xml>\n", argv[0]);
        return 2;
    }
    // No lunar table: every record is solar.
    CDataMgr store(QString(), QString::fromLocal8Bit(argv[1]));
    if (!store.LoadPlan() || store.Disk().ReadStatus() == PlanReadStatus::Incomplete) {
        std::fprintf(stderr, "cannot read the plan: %s\n", qPrintable(store.Disk().ReadError()));
        return 1;
    }
    for (int i = 0; i < int(store.GetCount()); ++i) {
        if (store.GetItem(i)->title != QStringLiteral("r%1").arg(i)) {
            std::fprintf(stderr, "record %d of %u is \"%s\"\n", i, store.GetCount(),
                         qPrintable(store.GetItem(i)->title));
            return 1;
        }
    }
    std::printf("loaded %u\n", store.GetCount());
    std::fflush(stdout);
    for (int i = 0; i < MAX_SAVES; ++i) {
        DDayItem item;
        item.title = QStringLiteral("r%1").arg(store.GetCount());
        item.year = 2000;
        item.month = 1;
        item.day = 1;
        item.type = QStringLiteral("t");
        store.AddItem(item);
        std::printf("saving %u\n", store.GetCount());
        std::fflush(stdout);
        QElapsedTimer took;
        took.start();
        if (!store.SavePlan()) {
            std::fprintf(stderr, "save failed: %s\n", qPrintable(store.Disk().SaveError().detail));
            return 1;
        }
        std::printf("saved %u %lld\n", store.GetCount(), took.nsecsElapsed() / 1000);
        std::fflush(stdout);
    }
    return 0;
}
