// The records of a store in a compact form: a store may hold a hundred thousand, and a
// DDayItem of its own for each (three strings, a list, padding) takes well over twice the
// memory of what it holds. Each record here is a small fixed part; its texts (title, memo,
// kept attributes) lie in one shared block of UTF-16, the form a QString takes them back in,
// and its category is an index into a table of the categories held. Records are handed out
// as values, made on the spot.
#pragma once

#include "DDayItem.h"

#include <QHash>
#include <QString>
#include <QUuid>

#include <vector>

class CRecordStore
{
public:
    size_t size() const { return records.size(); }
    bool empty() const { return records.empty(); }

    // The record at `at` (0 .. size()-1), whole.
    DDayItem At(size_t at) const;
    // The same into `into`, whose strings' room is reused: for a pass over every record.
    void Load(size_t at, DDayItem& into) const;
    // The record without its texts and uid: its date, how it counts and what it counted to.
    DDayItem Counted(size_t at) const;

    void Append(const DDayItem& item);
    // Replaces the record at `at`, its id included.
    void Set(size_t at, const DDayItem& item);
    void Erase(size_t at);
    void Clear();
    // Room for `count` records, so that reading them moves none.
    void Reserve(size_t count) { records.reserve(count); }
    // Gives back the room that is not used.
    void ShrinkToFit();

    quint32 Id(size_t at) const { return records[at].id; }
    void SetId(size_t at, quint32 id) { records[at].id = id; }
    qint32 DaysLeft(size_t at) const { return records[at].daysLeft; }
    bool HasAlarm(size_t at) const { return records[at].flags & ALARM; }
    const QUuid& Uid(size_t at) const { return records[at].uid; }
    void SetUid(size_t at, const QUuid& uid) { records[at].uid = uid; }
    QStringView Title(size_t at) const;
    const QString& Type(size_t at) const { return types[records[at].type]; }
    // The positions of the records whose category is `type`, in order, with no room over.
    std::vector<quint32> WithType(const QString& type) const;
    // Takes the fields CDataMgr::CalcDDay fills in from `counted`.
    void SetCounted(size_t at, const DDayItem& counted);

    // Puts the records in the order of `positions`, a permutation of 0 .. size()-1.
    void Reorder(const std::vector<quint32>& positions);

    // Heap bytes held, for measuring.
    size_t BytesHeld() const;

private:
    enum Flag : quint8 {
        LUNAR = 1,
        REPEAT = 2,
        ALARM = 4,
        LEAP = 8,
        NEXT_IN_LEAP = 16,
        HAS_MEMO = 32,
        HAS_EXTRAS = 64,
        HAS_REMINDERS = 128,
    };
    struct Packed
    {
        QUuid uid;
        quint32 id = 0;
        quint32 text = 0; // where its texts begin in `texts`
        quint32 type = 0; // into `types`
        qint32 alarmDate = 0;
        qint32 alarmTime = 0;
        qint32 daysLeft = 0;
        quint16 year = 0;
        quint16 month = 0;
        quint16 day = 0;
        quint16 nextYear = 0;
        quint16 nextMonth = 0;
        quint16 nextDay = 0;
        quint16 milestone = 0;
        quint8 flags = 0;
        quint8 modes = 0; // CountMode in the low nibble, CountKind in the high one
    };

    Packed Pack(const DDayItem& item);
    // The fields CDataMgr::CalcDDay fills in, from `counted` into `record`.
    static void PutCounted(Packed& record, const DDayItem& counted);
    // Writes the record's texts at the end of `texts`; where they begin.
    quint32 AppendTexts(const DDayItem& item);
    quint32 TypeIndex(const QString& type);
    // Counts the texts of `record`, no longer held, as unused.
    void Forget(const Packed& record);
    // Gives back the unused texts once they are half of all.
    void CompactIfWasteful();
    // The length of the texts of `record`, in UTF-16 units, with their lengths.
    size_t TextsSize(const Packed& record) const;

    std::vector<Packed> records;
    // The records' texts, each record's one after the other: the title, then the memo
    // and the kept attributes where it has them, each after its length (two units), then its
    // reminders after the first where it has them: their count, then days and time of each.
    std::vector<char16_t> texts;
    size_t unusedTexts = 0; // units of `texts` no record holds any more
    std::vector<QString> types;
    QHash<QString, quint32> typeIndex;
};
