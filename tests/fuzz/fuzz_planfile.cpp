// Feeds arbitrary bytes to the plan-file reader through the store, as the program does at
// start-up, then checks what must hold for any file: no record is lost between the reader
// and the store, every count is one the rules can give, the sort is the stable one, and
// the file the store writes reads back to the same records. The same bytes also make
// records of their own (any texts, numbers, counting modes and kept attributes, sound or
// not) that must come back from the writer and the reader as they went in.
#include "DataMgr.h"
#include "FuzzSupport.h"
#include "PlanFile.h"
#include "WrittenText.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QDate>
#include <QFile>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

namespace {

using Extras = std::vector<std::pair<QString, QString>>;

struct Fields
{
    QString title, type, memo;
    quint16 year, month, day;
    bool lunar, repeat, alarm;
    qint32 alarmDate, alarmTime;
    CountMode count;
    bool leap;
    Extras extras;
    bool operator==(const Fields&) const = default;
};

Extras ExtrasOf(const QList<ExtraAttribute>& extras)
{
    Extras out;
    for (const ExtraAttribute& e : extras)
        out.emplace_back(e.name, e.value);
    return out;
}

Fields FieldsOf(const DDayItem& i)
{
    return {i.title, i.type, i.memo, i.year, i.month, i.day, i.lunar, i.repeat, i.alarm,
            i.alarmDate, i.alarmTime, i.count, i.leap, ExtrasOf(i.extraAttributes)};
}

// What the writer puts in the file for these fields (kept attributes the reader gave are
// written as they are).
Fields Written(Fields f)
{
    f.title = StripXmlForbidden(f.title);
    f.type = StripXmlForbidden(f.type);
    f.memo = StripXmlForbidden(f.memo);
    return f;
}

std::vector<Fields> ReadFields(const QString& path, PlanReadResult* result = nullptr)
{
    std::vector<Fields> out;
    const PlanReadResult r = ReadPlanDocument(path, [&out](DDayItem&& item) {
        out.push_back(FieldsOf(item));
    });
    if (result)
        *result = r;
    return out;
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Texts with the characters the writer escapes or drops more often than chance gives them.
QString RandomText(FuzzedDataProvider& in, size_t most)
{
    static constexpr char16_t SPECIAL[] = {u'<', u'>', u'&', u'"', u'\'', u'\t', u'\n', u'\r',
                                           u' ', 0x01, 0x1F, 0xD800, 0xDC00, 0xFFFE, 0xFFFF,
                                           0xFEFF, 0xFFFD, u'가', 0x85, 0x2028};
    QString text;
    const size_t length = in.ConsumeIntegralInRange<size_t>(0, most);
    for (size_t i = 0; i < length && in.remaining_bytes() > 0; ++i) {
        const quint8 kind = in.ConsumeIntegral<quint8>();
        if (kind < 64)
            text += QChar(SPECIAL[kind % std::size(SPECIAL)]);
        else if (kind < 160)
            text += QChar(char16_t(0x20 + kind % 0x5F));
        else
            text += QChar(in.ConsumeIntegral<char16_t>());
    }
    return text;
}

// Kept attributes for one record: `sound` are ones the writer must keep (as the reader would
// give them back: namespace declarations first), and the record gets those and then others
// the writer must leave out.
void RandomExtras(FuzzedDataProvider& in, DDayItem& item, Extras& sound)
{
    static const char16_t* const LOCALS[] = {u"colour", u"메모2", u"\u3007x", u"_a.b-c", u"title",
                                             u"lang", u"z9"};
    QList<ExtraAttribute> list;
    QStringList prefixes;
    const auto add = [&list](const QString& name, const QString& value) {
        for (const ExtraAttribute& e : std::as_const(list)) {
            if (e.name == name)
                return;
        }
        list.append({name, value});
    };
    if (in.ConsumeBool()) {
        prefixes << QStringLiteral("p");
        add(QStringLiteral("xmlns:p"), QStringLiteral("urn:p") + RandomText(in, 4));
    }
    if (in.ConsumeBool()) {
        prefixes << QStringLiteral("q");
        add(QStringLiteral("xmlns:q"), QStringLiteral("urn:q") + RandomText(in, 4));
    }
    if (in.ConsumeBool())
        add(QStringLiteral("xmlns"), in.ConsumeBool() ? QString() : QStringLiteral("urn:d") + RandomText(in, 4));
    prefixes << QString() << QStringLiteral("xml");
    const int attributes = in.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < attributes; ++i) {
        const QString prefix = prefixes[in.ConsumeIntegralInRange<qsizetype>(0, prefixes.size() - 1)];
        QString local = QString::fromUtf16(LOCALS[in.ConsumeIntegralInRange<size_t>(0, std::size(LOCALS) - 1)]);
        if (prefix.isEmpty() && local == u"title")
            local = QStringLiteral("titles");
        if (prefix.isEmpty() && local == u"lang")
            local = QStringLiteral("language");
        const QString name = prefix.isEmpty() ? local : prefix + u':' + local;
        // Declarations may come after the attributes that use them.
        const qsizetype at = in.ConsumeIntegralInRange<qsizetype>(0, list.size());
        bool known = false;
        for (const ExtraAttribute& e : std::as_const(list))
            known = known || e.name == name;
        if (!known)
            list.insert(at, {name, RandomText(in, 8)});
    }
    for (const ExtraAttribute& e : std::as_const(list)) {
        if (e.name.startsWith(u"xmlns"))
            sound.emplace_back(e.name, StripXmlForbidden(e.value));
    }
    for (const ExtraAttribute& e : std::as_const(list)) {
        if (!e.name.startsWith(u"xmlns"))
            sound.emplace_back(e.name, StripXmlForbidden(e.value));
    }

    // Then ones that would break the file, each after every sound one.
    static const char16_t* const UNSOUND[] = {
        u"", u"two words", u"a=b", u"title", u"count", u"leap", u"z:undeclared", u"xmlns:xmlns",
        u"xmlns:", u":a", u"a:", u"a:b:c", u"1st", u"p:-b", u"b/><x", u"\u00A0", u"\U0001F600"};
    const int unsound = in.ConsumeIntegralInRange(0, 3);
    for (int i = 0; i < unsound; ++i) {
        const int pick = in.ConsumeIntegralInRange<int>(-2, int(std::size(UNSOUND)) - 1);
        if (pick == -2)
            list.append({QStringLiteral("xmlns:e"), QString(QChar(0x01))}); // empty once cleaned
        else if (pick == -1 && !sound.empty())
            list.append({sound.front().first, QStringLiteral("a repeated name")});
        else if (pick >= 0)
            list.append({QString::fromUtf16(UNSOUND[pick]), RandomText(in, 4)});
    }
    item.extraAttributes = list;
}

std::vector<DDayItem> RandomRecords(FuzzedDataProvider& in, std::vector<Fields>& expected)
{
    std::vector<DDayItem> records;
    const int count = in.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < count; ++i) {
        DDayItem item;
        item.title = RandomText(in, 24);
        item.type = RandomText(in, 8);
        item.memo = RandomText(in, 24);
        fuzz::ConsumeDateAndFlags(in, item);
        Extras sound;
        if (in.ConsumeBool())
            RandomExtras(in, item, sound);
        // A kept "count" or "leap" is a later version's value: written where the record uses
        // neither, unless it is one of ours, and read back after the other kept ones.
        const auto later = [&item, &sound](const QString& name, bool used,
                                           std::initializer_list<const char16_t*> ours) {
            for (const ExtraAttribute& e : std::as_const(item.extraAttributes)) {
                if (e.name != name)
                    continue;
                const QString value = StripXmlForbidden(e.value);
                if (!used && std::none_of(ours.begin(), ours.end(),
                                          [&value](const char16_t* v) { return value == v; }))
                    sound.emplace_back(name, value);
                return;
            }
        };
        later(QStringLiteral("count"), item.count != CountMode::Down, {u"up", u"milestone"});
        later(QStringLiteral("leap"), item.leap, {u"1", u"0"});
        Fields f = Written(FieldsOf(item));
        f.extras = sound;
        expected.push_back(f);
        records.push_back(item);
    }
    return records;
}

// Records of any kind, written and read back, are what went in; a file so written reads and
// saves unchanged.
void CheckWriterRoundTrip(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    std::vector<Fields> expected;
    const std::vector<DDayItem> records = RandomRecords(in, expected);
    const QString path = fuzz::WorkPath(QStringLiteral("records.xml"));
    PlanSaveError error;
    FUZZ_CHECK(WritePlanDocument(path, records, &error));
    PlanReadResult result;
    const std::vector<Fields> back = ReadFields(path, &result);
    if (result.status != PlanReadStatus::Complete)
        std::fprintf(stderr, "written records do not read back: %s\n", qPrintable(result.error));
    FUZZ_CHECK(result.status == PlanReadStatus::Complete);
    FUZZ_CHECK(back == expected);

    std::list<DDayItem> again;
    FUZZ_CHECK(ReadPlanDocument(path, [&again](DDayItem&& item) { again.push_back(item); }).status
               == PlanReadStatus::Complete);
    const QString resaved = fuzz::WorkPath(QStringLiteral("resaved.xml"));
    FUZZ_CHECK(WritePlanDocument(resaved, again, &error));
    FUZZ_CHECK(FileBytes(resaved) == FileBytes(path));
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
    if (item.count != CountMode::Down) {
        // From the record's own date: that date itself, or the next milestone from it.
        const QDate next(item.nextYear, item.nextMonth, item.nextDay);
        FUZZ_CHECK(next.isValid() && today.addDays(item.daysLeft) == next);
        const QDate first =
            item.lunar ? QDate() : QDate(item.year, item.month, 1).addDays(item.day - 1);
        if (item.count == CountMode::Up) {
            FUZZ_CHECK(item.lunar || next == first);
            return;
        }
        FUZZ_CHECK(item.daysLeft >= 0 && item.milestone > 0);
        if (item.nextKind == CountKind::FirstDay)
            FUZZ_CHECK(item.milestone == 1 && (item.lunar || next == first));
        else if (!item.lunar && item.nextKind == CountKind::Years)
            FUZZ_CHECK(next.year() == first.year() + item.milestone);
        else if (!item.lunar)
            FUZZ_CHECK(item.milestone % 100 == 0 && next == first.addDays(item.milestone - 1));
        return;
    }
    if (item.lunar) {
        FUZZ_CHECK(item.daysLeft >= 0);
        FUZZ_CHECK(QDate(item.nextYear, item.nextMonth, 1).isValid());
    } else if (item.repeat) {
        // This year's date or, once it has passed, next year's.
        // This year's date or, once it has passed, next year's, shown as the day it falls on.
        FUZZ_CHECK(item.daysLeft >= 0 && item.daysLeft <= 366 + 30);
        FUZZ_CHECK(item.nextYear == today.year() || item.nextYear == today.year() + 1);
        const QDate next(item.nextYear, item.nextMonth, item.nextDay);
        FUZZ_CHECK(next == QDate(item.nextYear, item.month, 1).addDays(item.day - 1));
        FUZZ_CHECK(next == today.addDays(item.daysLeft));
    } else {
        const QDate own = QDate(item.year, item.month, 1).addDays(item.day - 1);
        FUZZ_CHECK(QDate(item.nextYear, item.nextMonth, item.nextDay) == own);
        FUZZ_CHECK(item.daysLeft == today.daysTo(own));
    }
}

std::vector<std::pair<Fields, qint32>> ViewOf(const CDataMgr& store)
{
    std::vector<std::pair<Fields, qint32>> out;
    for (unsigned i = 0; i < store.GetCount(); ++i) {
        const std::optional<DDayItem> item = store.GetItem(int(i));
        FUZZ_CHECK(item.has_value());
        out.emplace_back(FieldsOf(*item), item->daysLeft);
    }
    FUZZ_CHECK(!store.GetItem(int(store.GetCount())));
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
    PlanReadResult direct;
    const std::vector<Fields> read = ReadFields(path, &direct);
    FUZZ_CHECK(direct.status != PlanReadStatus::Unreadable && direct.status != PlanReadStatus::NotFound);
    FUZZ_CHECK((direct.status == PlanReadStatus::Complete) == direct.error.isEmpty());

    store.SetFilter(false, QString());
    FUZZ_CHECK(store.LoadPlan());
    FUZZ_CHECK(store.Disk().ReadStatus() == direct.status);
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
    const bool partial = store.Disk().ReadStatus() == PlanReadStatus::Incomplete;
    FUZZ_CHECK(store.SavePlan());
    const QString backup = store.Disk().TakeBackupNotice();
    if (!backup.isEmpty()) {
        FUZZ_CHECK(partial);
        QFile kept(backup);
        FUZZ_CHECK(kept.open(QIODevice::ReadOnly));
        FUZZ_CHECK(kept.readAll() == bytes);
        kept.remove(); // no backup is ever replaced: each would stay for every later input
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
    // Byte for byte what the toolkit's own encoder makes of each text.
    const QByteArray typedBytes = FileBytes(typedPath);
    FUZZ_CHECK(typedBytes.contains(" title=\"" + WrittenAs(typed.title) + "\" year="));
    FUZZ_CHECK(typedBytes.contains(" type=\"" + WrittenAs(typed.type) + "\" LUNAR="));
    const QByteArray memo = WrittenAs(typed.memo);
    FUZZ_CHECK(memo.isEmpty() ? !typedBytes.contains(" memo=")
                              : typedBytes.contains(" memo=\"" + memo + "\" alarm="));
    PlanReadResult typedRead;
    const std::vector<Fields> typedBack = ReadFields(typedPath, &typedRead);
    if (typedRead.status != PlanReadStatus::Complete)
        std::fprintf(stderr, "written text does not read back: %s\n", qPrintable(typedRead.error));
    FUZZ_CHECK(typedRead.status == PlanReadStatus::Complete);
    FUZZ_CHECK(typedBack.size() == 1 && typedBack[0] == Written(FieldsOf(typed)));

    PlanReadResult again;
    const std::vector<Fields> reread = ReadFields(path, &again);
    if (again.status != PlanReadStatus::Complete)
        std::fprintf(stderr, "written file does not read back: %s\n", qPrintable(again.error));
    FUZZ_CHECK(again.status == PlanReadStatus::Complete);
    FUZZ_CHECK(reread.size() == sorted.size());
    for (size_t i = 0; i < reread.size(); ++i)
        FUZZ_CHECK(reread[i] == Written(sorted[i].first));

    CheckWriterRoundTrip(data, size);
    return 0;
}
