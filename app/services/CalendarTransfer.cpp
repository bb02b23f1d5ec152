/*
 * Moves calendar text between the record store and files. An export runs from the store through
 * WriteICalendar into a staged file, piece by piece, and counts only once that file is committed.
 * An import goes through Read, Import and Report, each fed by the step before. Nothing is kept
 * between calls, so the order is the caller's to keep: Write does not check its target, which is
 * why IsOwnFile has to be asked first, and Import leaves saving the store to the caller.
 */
#include "CalendarTransfer.h"

#include "DataMgr.h"
#include "DayText.h"
#include "SafeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <limits>

QString CCalendarTransfer::FeedPath(const QString& planPath)
{
    return QFileInfo(planPath).dir().filePath(QStringLiteral("wendaly.ics"));
}

QStringList CCalendarTransfer::OwnFiles(const QString& planPath, const QString& iniPath)
{
    return {planPath, iniPath, FeedPath(planPath)};
}

bool CCalendarTransfer::IsOwnFile(const QString& file, const QStringList& own)
{
    // Empty when there is no file to identify, as for an export target not made yet. The loop
    // tests it before comparing because two empty optionals are equal: a missing target would
    // otherwise match a feed that was never written.
    const std::optional<FileIdentity> target = SafeFile::IdentityOf(file);
    // Worked out from the text of the path, so it also serves for a file that does not exist:
    // "/home/a/../b/x.ics" becomes "/home/b/x.ics".
    const QString name = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
    for (const QString& path : own) {
        // A name is no proof either way: a link, a second hard link, "a/../b" name one file.
        if (target && target == SafeFile::IdentityOf(path))
            return true;
        if (name == QDir::cleanPath(QFileInfo(path).absoluteFilePath()))
            return true;
    }
    return false;
}

ICalendarExport CCalendarTransfer::PanelOptions(const CDataMgr& store)
{
    ICalendarExport options;
    // The day is the store's and only the time of day is the system's: a store fixed on 1 May, run
    // at 14:30, gives 1 May 14:30.
    options.now = QDateTime(store.Today(), QTime::currentTime());
    options.years = ICALENDAR_DEFAULT_YEARS;
    return options;
}

bool CCalendarTransfer::Write(const CDataMgr& store, const QString& file,
                              const ICalendarExport& options, QString* why)
{
    ICalendarExport named = options;
    if (!named.milestoneName)
        named.milestoneName = MilestoneText; // "연애 (100일)": the words the panel shows
    // Written as it is made, through the staged file: a large store is never held twice.
    SafeFile out(file);
    // The order matters: Commit is reached only when every piece was written, so a failure part
    // way leaves the target alone. `why` is set on failure only and must not be null.
    if (out.Open()
        && WriteICalendar(store.AllItems(), store.Counter(), named,
                          [&out](QByteArrayView piece) { return out.Write(piece); })
        && out.Commit())
        return true;
    *why = out.ErrorString();
    return false;
}

ICalendarImport CCalendarTransfer::Import(CDataMgr& store, const QByteArray& text)
{
    // The store's items go in so that events it already holds can be counted as held instead of
    // added. On an error the store is left untouched and the caller finds the reason in the
    // result.
    ICalendarImport read = ReadICalendar(text, store.Counter(), store.AllItems(), store.Today());
    if (read.error.isEmpty())
        store.AddAsChanges(read.records);
    return read;
}

std::optional<QByteArray> CCalendarTransfer::Read(const QString& file, QString* why)
{
    QFile in;
    // No size limit is set here; the bounded read below caps what is taken in.
    switch (SafeFile::OpenForReading(in, file, std::numeric_limits<qint64>::max(), why, {},
                                     FileLinks::Follow)) {
    case FileOpen::Opened:
        break;
    case FileOpen::Missing:
        *why = QStringLiteral("%1: no such file").arg(file);
        return std::nullopt;
    case FileOpen::Refused:
    case FileOpen::TooLarge:
    case FileOpen::Failed:
        return std::nullopt;
    }
    QByteArray text = in.read(ICALENDAR_MAX_BYTES + 1);
    // A failed read also returns a byte array, just a short or empty one. Only error() tells it
    // from a small file, and half a calendar must not pass for a whole one.
    if (in.error() != QFileDevice::NoError) {
        *why = in.errorString();
        return std::nullopt;
    }
    return text;
}

QString CCalendarTransfer::Report(const ICalendarImport& read)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("CalendarTransfer", text); };
    // Indexed by loss kind, so the order must follow the enumeration. A kind added there without a
    // name here would leave a null pointer in the last slot.
    static constexpr std::array<const char*, IMPORT_LOSS_KINDS> NAMES = {
        QT_TRANSLATE_NOOP("CalendarTransfer", "매주 반복"),
        QT_TRANSLATE_NOOP("CalendarTransfer", "매월 반복"),
        QT_TRANSLATE_NOOP("CalendarTransfer", "매일 반복"),
        QT_TRANSLATE_NOOP("CalendarTransfer", "다른 반복 규칙"),
        QT_TRANSLATE_NOOP("CalendarTransfer", "여러 날 일정"),
        QT_TRANSLATE_NOOP("CalendarTransfer", "반복 중 바뀐 날"),
        QT_TRANSLATE_NOOP("CalendarTransfer", "날짜 없음"),
        QT_TRANSLATE_NOOP("CalendarTransfer", "제목 없음"),
        QT_TRANSLATE_NOOP("CalendarTransfer", "반복에서 뺀 날"),
        QT_TRANSLATE_NOOP("CalendarTransfer", "반복에 더한 날"),
        QT_TRANSLATE_NOOP("CalendarTransfer", "반복이 끝나는 날"),
        QT_TRANSLATE_NOOP("CalendarTransfer", "둘째 이후 분류"),
        QT_TRANSLATE_NOOP("CalendarTransfer", "둘째 이후 알림"),
        QT_TRANSLATE_NOOP("CalendarTransfer", "울릴 수 없는 알림"),
    };
    // Names the kinds in [from, to) that occurred and puts the sum of their counts in `total`:
    // counts of 2, 0 and 1 list two kinds and give 3.
    const auto listed = [&](int from, int to, int* total) {
        QStringList items;
        *total = 0;
        for (int k = from; k < to; ++k) {
            if (read.losses[size_t(k)] > 0) {
                items << QCoreApplication::translate("CalendarTransfer", "%1 %2", "a kind left out and how many").arg(tr(NAMES[size_t(k)])).arg(read.losses[size_t(k)]);
                *total += read.losses[size_t(k)];
            }
        }
        return items.join(QCoreApplication::translate("CalendarTransfer", ", ", "between kinds left out"));
    };
    // Said even when nothing was added. An `error` is not looked at here, so the caller has to
    // test it before asking for a report.
    QStringList said{QCoreApplication::translate("CalendarTransfer", "기념일 %n개를 가져왔습니다.", nullptr, int(read.records.size()))};
    if (read.merged > 0)
        said << QCoreApplication::translate("CalendarTransfer", "일정 %n개는 같은 기념일의 다른 날이라 하나로 합쳤습니다.", nullptr, read.merged);
    if (read.held > 0)
        said << QCoreApplication::translate("CalendarTransfer", "이미 있는 일정 %n개는 건너뛰었습니다.", nullptr, read.held);
    int cannot = 0;
    // Kinds before FIRST_PARTLY_LOSS cost the whole event, those from it on only a part. The call
    // must come before the test, since it fills `cannot`.
    const QString skippedWhy = listed(0, int(FIRST_PARTLY_LOSS), &cannot);
    if (cannot > 0)
        said << QCoreApplication::translate("CalendarTransfer", "일정 %n개는 이 위젯이 담을 수 없어 건너뛰었습니다: %1", nullptr, cannot).arg(skippedWhy);
    int partly = 0;
    const QString partlyWhy = listed(int(FIRST_PARTLY_LOSS), IMPORT_LOSS_KINDS, &partly);
    if (partly > 0)
        said << QCoreApplication::translate("CalendarTransfer", "일정 %n개는 이 위젯이 담을 수 없는 것을 빼고 가져왔습니다: %1", nullptr, partly).arg(partlyWhy);
    return said.join(u' ');
}
