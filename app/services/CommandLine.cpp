#include "CommandLine.h"

#include "AppSettings.h"
#include "CalendarTransfer.h"
#include "DataMgr.h"
#include "ICalendar.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <cstdio>

namespace {

// More years than the lunar table holds: a milestone record would write thousands of events.
constexpr int MAX_YEARS = 100;

const QString EXPORT = QStringLiteral("export-ics");
const QString IMPORT = QStringLiteral("import-ics");
const QString YEARS = QStringLiteral("years");
const QString LUNAR_RULE = QStringLiteral("lunar-rule");

void Print(FILE* stream, const QString& text)
{
    std::fputs(qUtf8Printable(text + u'\n'), stream);
}

int Fail(const QString& why)
{
    Print(stderr, QStringLiteral("wendaly: ") + why);
    return 1;
}

// The store on the data folder, read to its end; false with `why` set otherwise.
bool LoadStore(CDataMgr& store, QString* why)
{
    const QString path = QDir::toNativeSeparators(store.PlanPath());
    if (!store.LoadPlan()) {
        *why = QStringLiteral("cannot open %1: %2").arg(path, store.Disk().ReadError());
        return false;
    }
    // What could not be read would be cut away by a save, and missing from an export.
    if (store.Disk().ReadStatus() == PlanReadStatus::Incomplete) {
        *why = QStringLiteral("%1 cannot be read to its end (%2); start the program to keep a "
                              "backup of it and save it again")
                   .arg(path, store.Disk().ReadError());
        return false;
    }
    return true;
}

QString SaveFailure(const CDataMgr& store)
{
    return QStringLiteral("cannot save %1: %2")
        .arg(QDir::toNativeSeparators(store.PlanPath()), store.Disk().SaveError().detail);
}

int Export(CDataMgr& store, const QString& file, const QStringList& own, int years, bool lunarRule)
{
    // Refused before anything is read or saved: a mistyped path must not cost the plan.
    if (CCalendarTransfer::IsOwnFile(file, own))
        return Fail(QStringLiteral("%1 is one of the program's own files; nothing was exported")
                        .arg(QDir::toNativeSeparators(file)));
    QString why;
    if (!LoadStore(store, &why))
        return Fail(why);
    // A record's events are named after its uid: one it is given now is kept in the file,
    // so the next export names them alike.
    if (store.AnyWithoutUid() && !store.SavePlan())
        return Fail(SaveFailure(store));

    ICalendarExport options;
    options.now = QDateTime::currentDateTime();
    options.years = years;
    options.lunarRule = lunarRule;
    if (!CCalendarTransfer::Write(store, file, options, &why))
        return Fail(QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(file), why));
    Print(stdout, QStringLiteral("%1 records written to %2")
                      .arg(store.RecordCount())
                      .arg(QDir::toNativeSeparators(file)));
    return 0;
}

int Import(CDataMgr& store, const QString& file)
{
    QString why;
    const std::optional<QByteArray> text = CCalendarTransfer::Read(file, &why);
    if (!text)
        return Fail(QStringLiteral("cannot open %1: %2").arg(QDir::toNativeSeparators(file), why));
    if (!LoadStore(store, &why))
        return Fail(why);
    const ICalendarImport read = CCalendarTransfer::Import(store, *text);
    if (!read.error.isEmpty())
        return Fail(QStringLiteral("%1: %2; nothing was imported")
                        .arg(QDir::toNativeSeparators(file), read.error));
    if (!read.records.empty() && !store.SavePlan())
        return Fail(SaveFailure(store) + QStringLiteral("; nothing was imported"));
    Print(stdout, QStringLiteral("%1 added, %2 skipped").arg(read.records.size()).arg(read.skipped));
    // What was merged, held, left out or taken in part, and why: never dropped without a word.
    if (read.merged > 0 || read.skipped > 0
        || std::any_of(read.losses.begin(), read.losses.end(), [](int n) { return n > 0; }))
        Print(stdout, CCalendarTransfer::Report(read));
    // The calendars that subscribe to the feed see the import at once, panel or none (a
    // running panel writes it again when it reads the change: the same records).
    AppSettings& settings = AppSettings::Instance();
    if (!settings.Loaded())
        settings.LoadPanelSettings();
    if (settings.icalendarFeed && !read.records.empty()) {
        const QString feed = CCalendarTransfer::FeedPath(store.PlanPath());
        if (!CCalendarTransfer::Write(store, feed, CCalendarTransfer::PanelOptions(store), &why))
            Print(stderr, QStringLiteral("the records were imported, but the calendar feed %1 "
                                         "could not be written: %2")
                              .arg(QDir::toNativeSeparators(feed), why));
    }
    return 0;
}

} // namespace

bool CCommandLine::Wanted(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        for (const QString& name : {EXPORT, IMPORT, QStringLiteral("help")}) {
            const QString option = QStringLiteral("--") + name;
            if (a == option || a.startsWith(option + u'='))
                return true;
        }
        if (a == u"-h" || a == u"-?")
            return true;
    }
    return false;
}

int CCommandLine::Run(int& argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The per-user data folder is named after the application, as the panel names it.
    QCoreApplication::setApplicationName(QStringLiteral("Wendaly"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Anniversaries and D-day counts, solar and Korean lunar.\n"
                       "Without options, shows the panel."));
    parser.addOptions({
        {EXPORT, QStringLiteral("Writes every record to <file> as an iCalendar calendar."),
         QStringLiteral("file")},
        {YEARS,
         QStringLiteral("With --export-ics: years of lunar, 2/29 and milestone dates to write "
                        "(default %1).")
             .arg(ICALENDAR_DEFAULT_YEARS),
         QStringLiteral("n")},
        {LUNAR_RULE, QStringLiteral("With --export-ics: lunar dates as one lunar yearly rule "
                                    "(RSCALE=DANGI). Only libical-based calendars read it right, "
                                    "and those only for regular months; Thunderbird shows wrong "
                                    "days, some servers refuse it. The default per-year events "
                                    "are right everywhere.")},
        {IMPORT, QStringLiteral("Adds the events of the iCalendar file <file> as records."),
         QStringLiteral("file")},
    });
    parser.addHelpOption();
    if (!parser.parse(QCoreApplication::arguments()))
        return Fail(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        Print(stdout, parser.helpText().trimmed());
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return Fail(QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first()));
    if (parser.isSet(EXPORT) == parser.isSet(IMPORT))
        return Fail(QStringLiteral("give either --export-ics or --import-ics"));
    int years = ICALENDAR_DEFAULT_YEARS;
    if (parser.isSet(YEARS)) {
        bool ok = false;
        years = parser.value(YEARS).toInt(&ok);
        if (!ok || years < 1 || years > MAX_YEARS || !parser.isSet(EXPORT))
            return Fail(QStringLiteral("--years takes a number of years from 1 to %1, with "
                                       "--export-ics")
                            .arg(MAX_YEARS));
    }
    if (parser.isSet(LUNAR_RULE) && !parser.isSet(EXPORT))
        return Fail(QStringLiteral("--lunar-rule goes with --export-ics"));

    AppSettings& settings = AppSettings::Instance();
    CDataMgr store(settings.LunarTablePath(), settings.PlanFilePath());
    if (const QString notice = settings.TakeMovedNotice(); !notice.isEmpty())
        Print(stderr, notice);
    if (parser.isSet(EXPORT))
        return Export(store, parser.value(EXPORT),
                      CCalendarTransfer::OwnFiles(store.PlanPath(), settings.IniFilePath()), years,
                      parser.isSet(LUNAR_RULE));
    return Import(store, parser.value(IMPORT));
}
