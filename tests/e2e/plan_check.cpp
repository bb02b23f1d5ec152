// Reads a plan file with the program's own reader and prints how far it got:
// "<complete|incomplete|notfound|unreadable|notafile> <records>", then with --titles one title a line.
#include "PlanFile.h"

#include <QString>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const char* StatusName(PlanReadStatus status)
{
    switch (status) {
    case PlanReadStatus::Complete: return "complete";
    case PlanReadStatus::NotFound: return "notfound";
    case PlanReadStatus::Unreadable: return "unreadable";
    case PlanReadStatus::Incomplete: return "incomplete";
    case PlanReadStatus::NotAFile: return "notafile";
    }
    return "?";
}

} // namespace

int main(int argc, char** argv)
{
    const bool titles = argc == 3 && std::strcmp(argv[2], "--titles") == 0;
    if (argc != 2 && !titles) {
        std::fprintf(stderr, "usage: %s <wendal.xml> [--titles]\n", argv[0]);
        return 2;
    }
    std::vector<QString> read;
    const PlanReadResult result = ReadPlanDocument(
        QString::fromLocal8Bit(argv[1]), [&read](DDayItem&& item) { read.push_back(item.title); });
    std::printf("%s %zu\n", StatusName(result.status), read.size());
    if (titles) {
        for (const QString& title : read)
            std::printf("%s\n", title.toUtf8().constData());
    }
    return 0;
}
