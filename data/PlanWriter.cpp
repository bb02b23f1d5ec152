// The plan file written: the layout the Windows version writes, byte for byte, straight into
// a staged file of the file policy.
#include "PlanFile.h"

#include "PlanFields.h"
#include "SafeFile.h"

#include <QHash>
#include <QVarLengthArray>

#include <expat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <optional>
#include <string_view>

using namespace PlanFields;

namespace {

void XMLCALL OnNameProbe(void* data, const XML_Char*, const XML_Char** attributes)
{
    auto& probe = *static_cast<std::pair<QByteArray, bool>*>(data);
    probe.second = attributes[0] && !attributes[2] && probe.first == attributes[0];
}

// Whether `name` is a qualified name as readers that know namespaces see one: an XML name,
// or two joined by a colon. Asked of expat itself, as a name it refuses would make the whole
// file unreadable; the answers are kept for the rest of the save.
class NameCheck
{
public:
    bool operator()(QStringView name)
    {
        const qsizetype colon = name.indexOf(u':');
        if (colon < 0)
            return IsName(name);
        return IsName(name.first(colon)) && IsName(name.sliced(colon + 1));
    }

private:
    // An XML name without a colon.
    bool IsName(QStringView name)
    {
        if (name.contains(u':'))
            return false;
        const auto found = known.constFind(name.toString());
        if (found != known.constEnd())
            return *found;
        std::pair<QByteArray, bool> probe(name.toUtf8(), false);
        const QByteArray document = "<a " + probe.first + "=\"\"/>";
        XML_Parser parser = XML_ParserCreate("UTF-8");
        bool valid = false;
        if (parser) {
            XML_SetUserData(parser, &probe);
            XML_SetStartElementHandler(parser, &OnNameProbe);
            valid = XML_Parse(parser, document.constData(), int(document.size()), XML_TRUE)
                        == XML_STATUS_OK
                    && probe.second;
            XML_ParserFree(parser);
        }
        known.insert(name.toString(), valid);
        return valid;
    }

    QHash<QString, bool> known;
};

// Which of a record's kept attributes can be written back, in the order to write them:
// namespace declarations first, as the reader gives them, then the others. Real names, none of
// ours, none repeated, each prefix declared among them: anything else would make the file
// unreadable. What the reader kept always passes.
QVarLengthArray<qsizetype, 8> WritableExtras(const QList<ExtraAttribute>& extras, NameCheck& isName)
{
    struct Declaration
    {
        QStringView prefix;
        QString uri;
    };
    QVarLengthArray<Declaration, 4> declarations;
    QVarLengthArray<qsizetype, 8> out;
    const auto uriOf = [&declarations](QStringView prefix) -> const QString* {
        for (const Declaration& d : declarations) {
            if (d.prefix == prefix)
                return &d.uri;
        }
        return nullptr;
    };
    const QString xmlNamespace = QString::fromLatin1(XML_NAMESPACE);
    // Declarations first: an attribute may use a prefix declared after it.
    for (qsizetype i = 0; i < extras.size(); ++i) {
        const QString& name = extras[i].name;
        const bool isDefault = name == u"xmlns";
        if ((!isDefault && !name.startsWith(u"xmlns:")) || !isName(name))
            continue;
        const QStringView prefix = isDefault ? QStringView() : QStringView(name).sliced(6);
        if (uriOf(prefix))
            continue; // repeated
        QString uri = StripXmlForbidden(extras[i].value);
        if (!isDefault
            && (prefix == u"xmlns" || uri.isEmpty()
                || (prefix == u"xml") != (uri == xmlNamespace)))
            continue;
        if (uri == xmlNamespace ? prefix != u"xml" : uri == QLatin1StringView(XMLNS_NAMESPACE))
            continue;
        declarations.append({prefix, std::move(uri)});
        out.append(i);
    }
    declarations.append({u"xml", xmlNamespace});
    // Then the other attributes, told apart by namespace and local name as a reader does.
    QVarLengthArray<std::pair<const QString*, QStringView>, 8> names;
    for (qsizetype i = 0; i < extras.size(); ++i) {
        const QString& name = extras[i].name;
        if (name.startsWith(u"xmlns:") || name == u"xmlns" || !isName(name))
            continue;
        const qsizetype colon = name.indexOf(u':');
        const QStringView local = colon < 0 ? QStringView(name) : QStringView(name).sliced(colon + 1);
        const QString* uri = nullptr;
        if (colon >= 0) {
            uri = uriOf(QStringView(name).first(colon));
            if (!uri)
                continue;
        } else if (FieldOf(name.toStdString()) < FIELD_COUNT) {
            continue;
        }
        const auto same = [&](const auto& n) {
            return n.second == local && (n.first && uri ? *n.first == *uri : n.first == uri);
        };
        if (std::any_of(names.begin(), names.end(), same))
            continue;
        names.append({uri, local});
        out.append(i);
    }
    return out;
}

// Every ASCII character, for WRITTEN_AS to point into.
constexpr std::array<char, 0x80> ASCII = [] {
    std::array<char, 0x80> ascii{};
    for (size_t c = 0; c < ascii.size(); ++c)
        ascii[c] = char(c);
    return ascii;
}();

// What each ASCII character of a text is written as: itself, a reference, or nothing (a
// control XML cannot carry).
constexpr std::array<std::string_view, 0x80> WRITTEN_AS = [] {
    std::array<std::string_view, 0x80> written{};
    for (size_t c = 0x20; c < written.size(); ++c)
        written[c] = std::string_view(&ASCII[c], 1);
    written['<'] = "&lt;";
    written['>'] = "&gt;";
    written['&'] = "&amp;";
    written['"'] = "&quot;";
    written['\t'] = "&#9;";
    written['\n'] = "&#10;";
    written['\r'] = "&#13;";
    return written;
}();

// The document as UTF-8, handed to the file a block at a time (and to `onWritten` when given).
class Writer
{
public:
    Writer(QIODevice& file, const std::function<void(QByteArrayView)>& onWritten)
        : file(file)
        , onWritten(onWritten)
        , block(BLOCK, Qt::Uninitialized)
    {
    }

    void Put(std::string_view ascii)
    {
        std::memcpy(Room(qsizetype(ascii.size())), ascii.data(), ascii.size());
        used += qsizetype(ascii.size());
    }

    // The attribute with its value as Escaped writes it; when `leftOutEmpty`, nothing at all
    // when no character of the value is left.
    void Attribute(std::string_view name, QStringView value, bool leftOutEmpty = false)
    {
        // Room for the most it can take, so that it is written in one go and can be taken back.
        char* out = Name(Room(qsizetype(name.size()) + 4 + value.size() * MOST_PER_UNIT), name);
        char* const text = out;
        out = Escaped(out, value);
        if (leftOutEmpty && out == text)
            return;
        *out++ = '"';
        used = out - block.constData();
    }

    // The attribute with a value of characters that need no reference (a uid), as it stands.
    void Attribute(std::string_view name, QByteArrayView plain)
    {
        char* out = Name(Room(qsizetype(name.size()) + 4 + plain.size()), name);
        std::memcpy(out, plain.data(), size_t(plain.size()));
        out += plain.size();
        *out++ = '"';
        used = out - block.constData();
    }

    void Attribute(std::string_view name, int value)
    {
        char* out = Name(Room(qsizetype(name.size()) + 4 + 11), name);
        out = std::to_chars(out, out + 11, value).ptr;
        *out++ = '"';
        used = out - block.constData();
    }

    // Hands on what is gathered; false once a write has failed.
    bool Flush()
    {
        if (used > 0 && !failed) {
            if (onWritten)
                onWritten(QByteArrayView(block.constData(), used));
            failed = file.write(block.constData(), used) != used;
        }
        used = 0;
        return !failed;
    }

private:
    static constexpr qsizetype BLOCK = 64 * 1024;
    // The most bytes one UTF-16 code unit of a text is written as: "&quot;".
    static constexpr qsizetype MOST_PER_UNIT = 6;

    // Where the next `size` bytes go, the block handed on first when they do not fit.
    char* Room(qsizetype size)
    {
        if (used + size > block.size()) {
            Flush();
            if (size > block.size())
                block.resize(size);
        }
        return block.data() + used;
    }

    // ` name="` at `out`; where the value goes.
    static char* Name(char* out, std::string_view name)
    {
        *out++ = ' ';
        std::memcpy(out, name.data(), name.size());
        out += name.size();
        *out++ = '=';
        *out++ = '"';
        return out;
    }

    // `text` at `out` as UTF-8, with & < > " as entity references and tab, LF and CR as
    // character references (so that they survive the reader's normalisation of attribute
    // values), without the characters XML cannot carry (see StripXmlForbidden): one pass, with
    // no copy of the text. Where it ends.
    static char* Escaped(char* out, QStringView text)
    {
        const char16_t* p = text.utf16();
        const char16_t* const end = p + text.size();
        while (p < end) {
            const char16_t c = *p++;
            if (c < 0x80) {
                const std::string_view written = WRITTEN_AS[c];
                if (written.size() == 1)
                    *out++ = char(c);
                else
                    out = std::copy(written.begin(), written.end(), out);
            } else if (c < 0x800) {
                *out++ = char(0xC0 | (c >> 6));
                *out++ = char(0x80 | (c & 0x3F));
            } else if (!QChar::isSurrogate(c)) {
                if (c >= 0xFFFE)
                    continue;
                *out++ = char(0xE0 | (c >> 12));
                *out++ = char(0x80 | ((c >> 6) & 0x3F));
                *out++ = char(0x80 | (c & 0x3F));
            } else if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p)) {
                const char32_t u = QChar::surrogateToUcs4(c, *p++);
                *out++ = char(0xF0 | (u >> 18));
                *out++ = char(0x80 | ((u >> 12) & 0x3F));
                *out++ = char(0x80 | ((u >> 6) & 0x3F));
                *out++ = char(0x80 | (u & 0x3F));
            }
        }
        return out;
    }

    QIODevice& file;
    const std::function<void(QByteArrayView)>& onWritten;
    QByteArray block;
    qsizetype used = 0;
    bool failed = false;
};

void WriteItem(Writer& out, const DDayItem& item, NameCheck& isName)
{
    out.Put("        <item");
    out.Attribute(FIELD_NAMES[TITLE], item.title);
    out.Attribute(FIELD_NAMES[YEAR], item.year);
    out.Attribute(FIELD_NAMES[MONTH], item.month);
    out.Attribute(FIELD_NAMES[DAY], item.day);
    out.Attribute(FIELD_NAMES[TYPE], item.type);
    out.Attribute(FIELD_NAMES[LUNAR], item.lunar ? 1 : 0);
    out.Attribute(FIELD_NAMES[REPEAT], item.repeat ? 1 : 0);
    // Left out when empty as written (a memo of nothing but dropped characters too).
    out.Attribute(FIELD_NAMES[MEMO], item.memo, true);
    out.Attribute(FIELD_NAMES[ALARM], item.alarm ? 1 : 0);
    out.Attribute(FIELD_NAMES[ALARM_DATE], item.alarmDate);
    out.Attribute(FIELD_NAMES[ALARM_TIME], item.alarmTime);
    // Only beside a first reminder's fields, so a record with one or none is written as before.
    if (!item.reminders.isEmpty())
        out.Attribute(FIELD_NAMES[ALARMS], QByteArrayView(ExtraRemindersText(item.reminders)));
    // Written only when not the default, so a record that uses none is written as before; a
    // later version's value, read as the default, goes back as it came.
    const auto later = [&item](Field field) -> std::optional<QString> {
        const QLatin1StringView name(FIELD_NAMES[field].data(), qsizetype(FIELD_NAMES[field].size()));
        for (const ExtraAttribute& extra : item.extraAttributes) {
            if (extra.name == name) {
                QString value = StripXmlForbidden(extra.value);
                return IsLaterValue(field, value) ? std::optional(value) : std::nullopt;
            }
        }
        return std::nullopt;
    };
    if (item.count == CountMode::Up)
        out.Attribute(FIELD_NAMES[COUNT], u"up");
    else if (item.count == CountMode::Milestone)
        out.Attribute(FIELD_NAMES[COUNT], u"milestone");
    else if (const std::optional<QString> value = later(COUNT))
        out.Attribute(FIELD_NAMES[COUNT], *value);
    if (item.leap)
        out.Attribute(FIELD_NAMES[LEAP], 1);
    else if (const std::optional<QString> value = later(LEAP))
        out.Attribute(FIELD_NAMES[LEAP], *value);
    if (!item.uid.isNull())
        out.Attribute(FIELD_NAMES[UID], item.uid.toByteArray(QUuid::WithoutBraces));
    if (!item.extraAttributes.isEmpty()) {
        for (const qsizetype i : WritableExtras(item.extraAttributes, isName)) {
            const ExtraAttribute& extra = item.extraAttributes[i];
            const QByteArray name = extra.name.toUtf8();
            out.Attribute(std::string_view(name.constData(), size_t(name.size())), extra.value);
        }
    }
    out.Put("/>\n");
}

} // namespace

bool WritePlanItems(SafeFile& file, const std::function<const DDayItem*()>& next,
                    PlanSaveError* error, const std::function<void(QByteArrayView)>& onWritten)
{
    const auto failed = [&file, error](PlanSaveStep step) {
        if (error)
            *error = {step, file.Error(), file.ErrorString()};
        return false;
    };
    if (!file.Device().isOpen() && !file.Open())
        return failed(PlanSaveStep::Open);

    Writer out(file.Device(), onWritten);
    out.Put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<WENDALY>\n    <DDAY/>\n");
    const DDayItem* item = next();
    NameCheck isName;
    if (!item) {
        out.Put("    <anniversary/>\n");
    } else {
        out.Put("    <anniversary>\n");
        for (; item; item = next())
            WriteItem(out, *item, isName);
        out.Put("    </anniversary>\n");
    }
    out.Put("</WENDALY>\n");
    // The reason the device gave (a full disk, say), not that of the cancel.
    if (!out.Flush()) {
        if (error)
            *error = {PlanSaveStep::Write, file.Device().error(), file.Device().errorString()};
        file.Cancel();
        return false;
    }
    if (!file.Finish()) {
        failed(PlanSaveStep::Write);
        file.Cancel();
        return false;
    }
    return true;
}

bool WritePlanItems(const QString& path, const std::function<const DDayItem*()>& next,
                    PlanSaveError* error, const std::function<void(QByteArrayView)>& onWritten)
{
    SafeFile file(path);
    if (!WritePlanItems(file, next, error, onWritten))
        return false;
    if (!file.Commit()) {
        if (error)
            *error = {PlanSaveStep::Commit, file.Error(), file.ErrorString()};
        return false;
    }
    return true;
}
