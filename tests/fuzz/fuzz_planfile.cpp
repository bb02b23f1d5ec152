// Feeds arbitrary bytes to the plan-file reader through the store, as the program does at
// start-up, then checks what must hold for any file: no record is lost between the reader
// and the store, every count is one the rules can give, the sort is the stable one, and
// the file the store writes reads back to the same records.
#include "DataMgr.h"
#include "FuzzSupport.h"
#include "PlanFile.h"

#include <QDate>
#include <QFile>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

namespace {

struct Fields
{
    QString title, type, memo;
    quint16 year, month, day;
    bool lunar, repeat, alarm;
    qint32 alarmDate, alarmTime;
    bool operator==(const Fields&) const = default;
};

Fields FieldsOf(const DDayItem& i)
{
    return {i.title, i.type, i.memo, i.year, i.month, i.day,
            i.lunar, i.repeat, i.alarm, i.alarmDate, i.alarmTime};
}

// What the writer puts in the file for these fields.
Fields Written(Fields f)
{
    f.title = StripXmlForbidden(f.title);
    f.type = StripXmlForbidden(f.type);
    f.memo = StripXmlForbidden(f.memo);
    return f;
}

// Days that stress the counting: the lunar new year, a leap day, the ends of the range.
const std::array<QDate, 5> TODAYS = {QDate(2026, 2, 10), QDate(2024, 2, 29), QDate(2049, 12, 31),
                                     QDate(1900, 1, 31), QDate(2031, 6, 1)};
QDate today = TODAYS[0];

CDataMgr& Store()
{
    static CDataMgr store(QStringLiteral(WENDALY_LUNAR_TABLE), fuzz::WorkPath("wendal.xml"),
                          [] { return today; });
    return store;
}

void CheckCount(const DDayItem& item)
{
    if (item.daysLeft == DDAY_UNKNOWN)
        return;
    if (item.lunar) {
        FUZZ_CHECK(item.daysLeft >= 0);
        FUZZ_CHECK(QDate(item.nextYear, item.nextMonth, 1).isValid());
    } else if (item.repeat) {
        // This year's date or, once it has passed, next year's.
        FUZZ_CHECK(item.daysLeft >= 0 && item.daysLeft <= 366 + 30);
        FUZZ_CHECK(item.nextMonth == item.month && item.nextDay == item.day);
        FUZZ_CHECK(item.nextYear == today.year() || item.nextYear == today.year() + 1);
    } else {
        FUZZ_CHECK(item.nextYear == item.year && item.nextMonth == item.month
                   && item.nextDay == item.day);
        FUZZ_CHECK(item.daysLeft == today.daysTo(QDate(item.year, item.month, 1)) + item.day - 1);
    }
}

std::vector<std::pair<Fields, qint32>> ViewOf(const CDataMgr& store)
{
    std::vector<std::pair<Fields, qint32>> out;
    for (unsigned i = 0; i < store.GetCount(); ++i) {
        const DDayItem* item = store.GetItem(int(i));
        FUZZ_CHECK(item != nullptr);
        out.emplace_back(FieldsOf(*item), item->daysLeft);
    }
    FUZZ_CHECK(store.GetItem(int(store.GetCount())) == nullptr);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    CDataMgr& store = Store();
    const QString path = store.PlanPath();
    fuzz::WriteBytes(path, bytes);
    today = TODAYS[size % TODAYS.size()];

    // The bare reader and the store must agree record for record.
    std::vector<Fields> read;
    const PlanReadResult direct = ReadPlanDocument(path, [&read](DDayItem&& item) {
        read.push_back(FieldsOf(item));
    });
    FUZZ_CHECK(direct.status != PlanReadStatus::Unreadable && direct.status != PlanReadStatus::NotFound);
    FUZZ_CHECK((direct.status == PlanReadStatus::Complete) == direct.error.isEmpty());

    store.SetFilter(false, QString());
    FUZZ_CHECK(store.LoadPlan());
    FUZZ_CHECK(store.ReadStatus() == direct.status);
    const auto loaded = ViewOf(store);
    FUZZ_CHECK(loaded.size() == read.size());
    for (size_t i = 0; i < read.size(); ++i) {
        FUZZ_CHECK(loaded[i].first == read[i]);
        CheckCount(*store.GetItem(int(i)));
    }

    std::set<QString> types;
    store.GetTypes(types);
    std::set<QString> expectedTypes;
    for (const Fields& f : read)
        expectedTypes.insert(f.type);
    FUZZ_CHECK(types == expectedTypes);

    // Stable order of the count taken as unsigned.
    auto expected = loaded;
    std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
        return quint32(a.second) < quint32(b.second);
    });
    store.SortByDays();
    const auto sorted = ViewOf(store);
    FUZZ_CHECK(sorted == expected);

    if (!types.empty()) {
        const QString& type = *types.begin();
        store.SetFilter(true, type);
        const auto filtered = ViewOf(store);
        FUZZ_CHECK(size_t(std::count_if(sorted.begin(), sorted.end(), [&type](const auto& r) {
                       return r.first.type == type;
                   })) == filtered.size());
        for (const auto& r : filtered)
            FUZZ_CHECK(r.first.type == type);
        store.SetFilter(false, QString());
    }

    // Saving over a file that was not read to its end keeps it once per run, as it was.
    const bool partial = store.ReadStatus() == PlanReadStatus::Incomplete;
    FUZZ_CHECK(store.SavePlan());
    const QString backup = store.TakeBackupNotice();
    if (!backup.isEmpty()) {
        FUZZ_CHECK(partial);
        QFile kept(backup);
        FUZZ_CHECK(kept.open(QIODevice::ReadOnly));
        FUZZ_CHECK(kept.readAll() == bytes);
    }

    // Any text the editor could hold, written and read back alone: only the characters
    // XML cannot carry may go missing.
    DDayItem typed;
    typed.title = QString(reinterpret_cast<const QChar*>(data), qsizetype(size / 2));
    typed.type = QString::fromLatin1(bytes);
    typed.memo = QString::fromUtf8(bytes);
    const QString typedPath = fuzz::WorkPath(QStringLiteral("typed.xml"));
    PlanSaveError error;
    FUZZ_CHECK(WritePlanDocument(typedPath, {typed}, &error));
    std::vector<Fields> typedBack;
    const PlanReadResult typedRead = ReadPlanDocument(typedPath, [&typedBack](DDayItem&& item) {
        typedBack.push_back(FieldsOf(item));
    });
    if (typedRead.status != PlanReadStatus::Complete)
        std::fprintf(stderr, "written text does not read back: %s\n", qPrintable(typedRead.error));
    FUZZ_CHECK(typedRead.status == PlanReadStatus::Complete);
    FUZZ_CHECK(typedBack.size() == 1 && typedBack[0] == Written(FieldsOf(typed)));

    std::vector<Fields> reread;
    const PlanReadResult again = ReadPlanDocument(path, [&reread](DDayItem&& item) {
        reread.push_back(FieldsOf(item));
    });
    if (again.status != PlanReadStatus::Complete)
        std::fprintf(stderr, "written file does not read back: %s\n", qPrintable(again.error));
    FUZZ_CHECK(again.status == PlanReadStatus::Complete);
    FUZZ_CHECK(reread.size() == sorted.size());
    for (size_t i = 0; i < reread.size(); ++i)
        FUZZ_CHECK(reread[i] == Written(sorted[i].first));
    return 0;
}
