/*
 * Packs DDayItem values into small fixed records whose strings, attributes and reminders are
 * appended to one shared UTF-16 block, and unpacks them again on request. A record keeps only the
 * offset where its texts begin; its flags tell which optional parts follow, so writing, loading
 * and measuring must walk the parts in the same order. Replacing or erasing a record leaves its
 * old texts in the block and adds their size to a running count. Once that waste is large enough,
 * the live texts are copied into a new block and the offsets rewritten.
 */
#include "RecordStore.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Texts of fewer units than this are never worth moving to give the rest back.
constexpr size_t COMPACT_AT_LEAST = 64 * 1024;

// Low unit first: 70000 (0x11170) is written as 0x1170, then 0x0001. The length must fit in 32
// bits.
void PutLength(std::vector<char16_t>& to, size_t length)
{
    to.push_back(char16_t(length & 0xFFFF));
    to.push_back(char16_t(length >> 16));
}

void PutText(std::vector<char16_t>& to, const QString& text)
{
    PutLength(to, size_t(text.size()));
    const auto* const units = reinterpret_cast<const char16_t*>(text.utf16());
    to.insert(to.end(), units, units + text.size());
}

// Reads a length written by PutLength at `at`, moving `at` past it.
size_t TakeLength(const char16_t* base, size_t& at)
{
    const size_t length = size_t(base[at]) | size_t(base[at + 1]) << 16;
    at += 2;
    return length;
}

// Reads a text written by PutText at `at`, moving `at` past it.
QStringView TakeText(const char16_t* base, size_t& at)
{
    const size_t length = TakeLength(base, at);
    // The view points into the block itself, so it holds only until the block is next changed or
    // moved.
    const QStringView text(base + at, qsizetype(length));
    at += length;
    return text;
}

// `text` into `into`, reusing its room when it has its own.
void Assign(QString& into, QStringView text)
{
    if (text.isEmpty()) {
        into.clear();
        return;
    }
    into.resize(text.size());
    std::memcpy(into.data(), text.data(), size_t(text.size()) * sizeof(char16_t));
}

} // namespace

// Appends to `texts`, and to `types` for a new category, so the texts of a record being replaced
// have to be counted as unused separately.
CRecordStore::Packed CRecordStore::Pack(const DDayItem& item)
{
    Packed packed;
    packed.uid = item.uid;
    packed.id = item.id;
    packed.type = TypeIndex(item.type);
    packed.alarmDate = item.alarmDate;
    packed.alarmTime = item.alarmTime;
    packed.year = item.year;
    packed.month = item.month;
    packed.day = item.day;
    packed.flags = quint8((item.lunar ? LUNAR : 0) | (item.repeat ? REPEAT : 0)
                          | (item.alarm ? ALARM : 0) | (item.leap ? LEAP : 0)
                          | (item.memo.isEmpty() ? 0 : HAS_MEMO)
                          | (item.extraAttributes.isEmpty() ? 0 : HAS_EXTRAS)
                          | (item.reminders.isEmpty() ? 0 : HAS_REMINDERS));
    // Must come before PutCounted, which keeps this low nibble and fills in the high one.
    packed.modes = quint8(item.count);
    packed.text = AppendTexts(item);
    PutCounted(packed, item);
    return packed;
}

void CRecordStore::PutCounted(Packed& record, const DDayItem& counted)
{
    record.nextYear = counted.nextYear;
    record.nextMonth = counted.nextMonth;
    record.nextDay = counted.nextDay;
    record.daysLeft = counted.daysLeft;
    record.milestone = counted.milestone;
    // Each half is replaced without touching the other: a low nibble of 2 with a kind of 3 gives
    // 0x32. The flags below are treated alike, so a recount leaves the HAS_ bits, and with them
    // the text layout, as they were.
    record.modes = quint8((record.modes & 0x0F) | quint8(counted.nextKind) << 4);
    record.flags = quint8((record.flags & ~NEXT_IN_LEAP) | (counted.nextInLeap ? NEXT_IN_LEAP : 0));
}

// The title is written even when empty; the other parts only when they hold something, matching
// the HAS_ flags set in Pack. A title of 3 units with one extra reminder takes 2 + 3 + 2 + 2 = 9
// units.
quint32 CRecordStore::AppendTexts(const DDayItem& item)
{
    const size_t at = texts.size();
    // A plan file is bounded in size, so its texts are too; a store that was changed very
    // often gives back what it no longer holds long before this.
    Q_ASSERT(at < std::numeric_limits<quint32>::max());
    PutText(texts, item.title);
    if (!item.memo.isEmpty())
        PutText(texts, item.memo);
    if (!item.extraAttributes.isEmpty()) {
        PutLength(texts, size_t(item.extraAttributes.size()));
        for (const ExtraAttribute& extra : item.extraAttributes) {
            PutText(texts, extra.name);
            PutText(texts, extra.value);
        }
    }
    if (!item.reminders.isEmpty()) {
        PutLength(texts, size_t(item.reminders.size()));
        for (const ExtraReminder& reminder : item.reminders) {
            texts.push_back(char16_t(reminder.days));
            texts.push_back(char16_t(reminder.time));
        }
    }
    return quint32(at);
}

// An index stays valid until Clear, because a category is kept in the table even after its last
// record is gone. `types` and `typeIndex` have to grow together.
quint32 CRecordStore::TypeIndex(const QString& type)
{
    const auto known = typeIndex.constFind(type);
    if (known != typeIndex.cend())
        return *known;
    const auto index = quint32(types.size());
    types.push_back(type);
    typeIndex.insert(type, index);
    return index;
}

DDayItem CRecordStore::At(size_t at) const
{
    DDayItem item;
    Load(at, item);
    return item;
}

void CRecordStore::Load(size_t at, DDayItem& into) const
{
    const Packed& record = records[at];
    // The texts' room stays with `into`; the rest is taken whole.
    QString title = std::move(into.title);
    QString memo = std::move(into.memo);
    QList<ExtraAttribute> extras = std::move(into.extraAttributes);
    // This assignment overwrites every field of `into`, which is why the strings and the list are
    // moved out before it and back after it.
    into = Counted(at);
    into.title = std::move(title);
    into.memo = std::move(memo);
    into.extraAttributes = std::move(extras);
    into.uid = record.uid;
    into.type = types[record.type];
    size_t next = record.text;
    Assign(into.title, TakeText(texts.data(), next));
    if (record.flags & HAS_MEMO)
        Assign(into.memo, TakeText(texts.data(), next));
    else
        into.memo.clear();
    into.extraAttributes.clear();
    if (record.flags & HAS_EXTRAS) {
        const size_t count = TakeLength(texts.data(), next);
        into.extraAttributes.reserve(qsizetype(count));
        for (size_t i = 0; i < count; ++i) {
            const QStringView name = TakeText(texts.data(), next);
            const QStringView value = TakeText(texts.data(), next);
            into.extraAttributes.append({name.toString(), value.toString()});
        }
    }
    into.reminders.clear();
    if (record.flags & HAS_REMINDERS) {
        const size_t count = TakeLength(texts.data(), next);
        into.reminders.reserve(qsizetype(count));
        // Reminders are bare pairs of units with no length before each, so the loop itself steps
        // `next`.
        for (size_t i = 0; i < count; ++i, next += 2)
            into.reminders.append({quint16(texts[next]), quint16(texts[next + 1])});
    }
}

// The category and the reminders are left at their defaults too; nothing is read from `texts` or
// `types`.
DDayItem CRecordStore::Counted(size_t at) const
{
    const Packed& record = records[at];
    DDayItem item;
    item.id = record.id;
    item.alarmDate = record.alarmDate;
    item.alarmTime = record.alarmTime;
    item.year = record.year;
    item.month = record.month;
    item.day = record.day;
    item.lunar = record.flags & LUNAR;
    item.repeat = record.flags & REPEAT;
    item.alarm = record.flags & ALARM;
    item.leap = record.flags & LEAP;
    item.count = CountMode(record.modes & 0x0F);
    item.nextYear = record.nextYear;
    item.nextMonth = record.nextMonth;
    item.nextDay = record.nextDay;
    item.daysLeft = record.daysLeft;
    item.milestone = record.milestone;
    item.nextKind = CountKind(record.modes >> 4);
    item.nextInLeap = record.flags & NEXT_IN_LEAP;
    return item;
}

// Needs no flags, as the title always comes first. The view must not be kept across a call that
// appends, replaces, erases or compacts.
QStringView CRecordStore::Title(size_t at) const
{
    size_t next = records[at].text;
    return TakeText(texts.data(), next);
}

std::vector<quint32> CRecordStore::WithType(const QString& type) const
{
    std::vector<quint32> positions;
    const auto known = typeIndex.constFind(type);
    if (known == typeIndex.cend())
        return positions;
    // Comparing indices is enough, since each category is in the table once.
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].type == *known)
            positions.push_back(quint32(i));
    }
    positions.shrink_to_fit();
    return positions;
}

void CRecordStore::SetCounted(size_t at, const DDayItem& counted)
{
    PutCounted(records[at], counted);
}

void CRecordStore::Append(const DDayItem& item)
{
    records.push_back(Pack(item));
}

void CRecordStore::Set(size_t at, const DDayItem& item)
{
    // The old record must still be in place here: its offset and flags are what its texts are
    // measured by. Compacting comes last, so that it walks the new record as well.
    Forget(records[at]);
    records[at] = Pack(item);
    CompactIfWasteful();
}

// Later records move down by one position. Erasing the last one left also empties the category
// table.
void CRecordStore::Erase(size_t at)
{
    Forget(records[at]);
    records.erase(records.begin() + qsizetype(at));
    if (records.empty())
        Clear();
    else
        CompactIfWasteful();
}

void CRecordStore::Clear()
{
    // Swapping with an empty vector frees the memory, where clear() would keep the capacity.
    std::vector<Packed>().swap(records);
    std::vector<char16_t>().swap(texts);
    unusedTexts = 0;
    std::vector<QString>().swap(types);
    typeIndex = {};
}

// Drops spare capacity only; texts no longer held stay until compaction.
void CRecordStore::ShrinkToFit()
{
    records.shrink_to_fit();
    texts.shrink_to_fit();
}

void CRecordStore::Forget(const Packed& record)
{
    // To be called once per dropped record, so that `unusedTexts` stays equal to the block's size
    // less what the records hold.
    unusedTexts += TextsSize(record);
}

size_t CRecordStore::TextsSize(const Packed& record) const
{
    size_t next = record.text;
    TakeText(texts.data(), next);
    if (record.flags & HAS_MEMO)
        TakeText(texts.data(), next);
    if (record.flags & HAS_EXTRAS) {
        const size_t count = TakeLength(texts.data(), next);
        // A name and a value for each attribute, each with its own length.
        for (size_t i = 0; i < 2 * count; ++i)
            TakeText(texts.data(), next);
    }
    // The right side runs first, so `next` is already past the count when the two units per
    // reminder are added.
    if (record.flags & HAS_REMINDERS)
        next += 2 * TakeLength(texts.data(), next);
    return next - record.text;
}

void CRecordStore::CompactIfWasteful()
{
    // Both limits must be reached: of 200,000 units, 90,000 unused are left alone and 100,000 are
    // dropped. A compaction thus never copies more than it gives back.
    if (unusedTexts < COMPACT_AT_LEAST || unusedTexts * 2 < texts.size())
        return;
    std::vector<char16_t> kept;
    kept.reserve(texts.size() - unusedTexts);
    for (Packed& record : records) {
        // Measured through the old offset, so this has to precede the change of `record.text`; the
        // old block is replaced only after the loop.
        const size_t size = TextsSize(record);
        const auto from = texts.begin() + qsizetype(record.text);
        record.text = quint32(kept.size());
        kept.insert(kept.end(), from, from + qsizetype(size));
    }
    texts = std::move(kept);
    unusedTexts = 0;
}

// `positions[i]` is the old position of the record that goes to i: {2, 0, 1} puts the third record
// first. Texts stay where they are, as each record carries its offset along.
void CRecordStore::Reorder(const std::vector<quint32>& positions)
{
    Q_ASSERT(positions.size() == records.size());
    std::vector<Packed> ordered;
    ordered.reserve(records.size());
    for (const quint32 from : positions)
        ordered.push_back(records[from]);
    records = std::move(ordered);
}

size_t CRecordStore::BytesHeld() const
{
    // Capacity rather than size, since room not in use takes memory too.
    size_t bytes = records.capacity() * sizeof(Packed) + texts.capacity() * sizeof(char16_t);
    for (const QString& type : types)
        bytes += sizeof(QString) + size_t(type.capacity()) * sizeof(QChar);
    return bytes;
}
