// Writes a plan file of N generated anniversaries (see SamplePlan.h).
// Usage: make_plan <count> <path>
#include "PlanFile.h"
#include "SamplePlan.h"

#include <QDate>
#include <QString>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <count> <path>\n", argv[0]);
        return 2;
    }
    const int count = std::atoi(argv[1]);
    const QString path = QString::fromLocal8Bit(argv[2]);
    PlanSaveError error;
    if (count < 0
        || !WritePlanDocument(path, SamplePlan(count, QDate::currentDate().year()), &error)) {
        std::fprintf(stderr, "cannot write %s: %s\n", argv[2], qPrintable(error.detail));
        return 1;
    }
    return 0;
}
