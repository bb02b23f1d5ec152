// What the plan file's readers and its writer share: the attributes a record is stored in,
// and how a record is made of the values read.
#pragma once

#include "DDayItem.h"
#include "TextRules.h"

#include <QStringDecoder>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <string_view>

namespace PlanFields {

// The attributes a record is read from and written as, in the order they are written.
enum Field : int {
    TITLE, YEAR, MONTH, DAY, TYPE, LUNAR, REPEAT, MEMO, ALARM, ALARM_DATE, ALARM_TIME,
    ALARMS, COUNT, LEAP, UID,
    FIELD_COUNT
};
constexpr std::array<std::string_view, FIELD_COUNT> FIELD_NAMES = {
    "title", "year", "month", "day", "type", "LUNAR", "repeat", "memo", "alarm",
    "alarmdate", "alarmtime", "alarms", "count", "leap", "uid",
};

inline int FieldOf(std::string_view name)
{
    return int(std::find(FIELD_NAMES.begin(), FIELD_NAMES.end(), name) - FIELD_NAMES.begin());
}

constexpr std::string_view XML_NAMESPACE = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view XMLNS_NAMESPACE = "http://www.w3.org/2000/xmlns/";

// Whether the NUL-terminated `s` (as expat hands names and values on) is `text`, without
// first measuring it.
inline bool Equals(const char* s, std::string_view text)
{
    for (const char c : text) {
        if (*s++ != c)
            return false;
    }
    return *s == '\0';
}

inline int FieldOf(const char* name)
{
    return int(std::find_if(FIELD_NAMES.begin(), FIELD_NAMES.end(),
                            [name](std::string_view field) { return Equals(name, field); })
               - FIELD_NAMES.begin());
}

inline bool Is(const char* value, std::string_view text)
{
    return value && Equals(value, text);
}

// A value of "count" or "leap" that this version reads as the default but does not write
// itself ("leap"="0" is the default as written): a later version's, kept for it.
inline bool IsLaterValue(Field field, QStringView value)
{
    if (field == COUNT)
        return value != u"up" && value != u"milestone";
    return field == LEAP && value != u"1" && value != u"0";
}

// The declaration the writer puts first; a file that starts with it may be in its layout.
constexpr std::string_view WRITTEN_DECLARATION = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Makes records of the attribute values of item elements, as UTF-8 (NUL-terminated, as expat
// hands them on): whichever reader found them, a record is made the same way.
class RecordMaker
{
public:
    // A value as a string of its own size (QString::fromUtf8 keeps room for one code unit a
    // byte, three times what Korean text needs).
    QString Text(std::string_view utf8)
    {
        if (utf8.empty())
            return {};
        scratch.resize(utf8Decoder.requiredSpace(qsizetype(utf8.size())));
        QChar* const start = reinterpret_cast<QChar*>(scratch.data());
        const QChar* end =
            utf8Decoder.appendToBuffer(start, QByteArrayView(utf8.data(), qsizetype(utf8.size())));
        return QString(start, end - start);
    }
    QString Text(const char* utf8) { return utf8 ? Text(std::string_view(utf8)) : QString(); }

    // A category: most records share one of a few, and share its string too.
    QString Category(const char* utf8)
    {
        if (!utf8 || !*utf8)
            return {};
        for (const auto& [bytes, text] : categories) {
            if (Equals(utf8, std::string_view(bytes.constData(), size_t(bytes.size()))))
                return text;
        }
        QString text = Text(utf8);
        if (categories.size() < MAX_CATEGORIES)
            categories.append({QByteArray(utf8), text});
        return text;
    }

    // The record of `values` (null where an attribute is absent) with the kept attributes
    // `extras`.
    DDayItem Item(const std::array<const char*, FIELD_COUNT>& values,
                  QList<ExtraAttribute>&& extras)
    {
        DDayItem item;
        item.title = Text(values[TITLE]);
        item.year = quint16(Number(values[YEAR]));
        item.month = quint16(Number(values[MONTH]));
        item.day = quint16(Number(values[DAY]));
        item.type = Category(values[TYPE]);
        item.lunar = Is(values[LUNAR], "1");
        item.repeat = !Is(values[REPEAT], "0");
        item.memo = Text(values[MEMO]);
        item.alarm = Is(values[ALARM], "1");
        item.alarmDate = Number(values[ALARM_DATE]);
        item.alarmTime = Number(values[ALARM_TIME]);
        if (values[ALARMS])
            item.reminders = ParseExtraReminders(Text(values[ALARMS]));
        item.count = Is(values[COUNT], "up")          ? CountMode::Up
                     : Is(values[COUNT], "milestone") ? CountMode::Milestone
                                                      : CountMode::Down;
        item.leap = Is(values[LEAP], "1");
        // Anything but a UUID is no uid of ours: the record is given one when next written.
        if (values[UID])
            item.uid = QUuid::fromString(QLatin1StringView(values[UID]));
        // A value a later version may give them is counted as the default here, and kept as
        // it was, so that the later version finds it again.
        for (const Field field : {COUNT, LEAP}) {
            if (values[field] && IsLaterValue(field, Text(values[field])))
                extras.append({Text(FIELD_NAMES[field]), Text(values[field])});
        }
        item.extraAttributes = std::move(extras);
        return item;
    }

private:
    static int Number(const char* value)
    {
        if (!value)
            return 0;
        size_t length = 0; // a few digits: quicker counted here than by strlen
        while (value[length])
            ++length;
        return LeadingInt(std::string_view(value, length));
    }

    static constexpr qsizetype MAX_CATEGORIES = 32;

    // Stateless, and a U+FEFF at the start of a value is part of it, not a byte-order mark.
    QStringDecoder utf8Decoder{QStringConverter::Utf8, QStringConverter::Flag::Stateless
                                                     | QStringConverter::Flag::ConvertInitialBom};
    QVarLengthArray<char16_t, 256> scratch;
    QVarLengthArray<std::pair<QByteArray, QString>, MAX_CATEGORIES> categories;
};

} // namespace PlanFields
