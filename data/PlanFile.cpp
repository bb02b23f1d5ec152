#include "PlanFile.h"

#include "PlanFields.h"
#include "SafeFile.h"

#include <QFile>

namespace {

// Up to this size, a file laid out as written here is read whole, without the parser.
constexpr qint64 SCAN_UP_TO = 64 * 1024 * 1024;

} // namespace

PlanReadResult ReadPlanDocument(const QString& path, const std::function<void(DDayItem&&)>& onItem)
{
    QFile file;
    QString why;
    switch (SafeFile::OpenForReading(file, path, MAX_PLAN_FILE_SIZE, &why)) {
    case FileOpen::Opened:
        return ReadPlanDocument(file, onItem);
    case FileOpen::Missing:
        return {PlanReadStatus::NotFound, {}};
    case FileOpen::Refused:
        return {PlanReadStatus::NotAFile, why};
    case FileOpen::TooLarge:
    case FileOpen::Failed:
        break;
    }
    return {PlanReadStatus::Unreadable, why};
}


PlanReadResult ReadPlanDocument(QFile& file, const std::function<void(DDayItem&&)>& onItem)
{
    // A file as written here (or by the Windows version) is read without the parser; beyond
    // SCAN_UP_TO, the parser's pieces hold less of it at once.
    const std::string_view declaration = PlanFields::WRITTEN_DECLARATION;
    const QByteArray start = file.peek(3 + qint64(declaration.size()));
    const qsizetype mark = start.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    if (file.size() <= SCAN_UP_TO
        && QByteArrayView(start).sliced(mark).startsWith(
            QByteArrayView(declaration.data(), qsizetype(declaration.size())))) {
        if (ReadWrittenPlan(file.readAll(), onItem))
            return {PlanReadStatus::Complete, {}};
        if (!file.seek(0))
            return {PlanReadStatus::Incomplete, file.errorString()};
    }
    return ParsePlanDocument(file, onItem);
}
