#include "PlanFile.h"

#include "SafeFile.h"

#include "TextRules.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <QVarLengthArray>

#include <expat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstring>
#include <future>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// The attributes a record is read from and written as, in the order they are written.
enum Field : int {
    TITLE, YEAR, MONTH, DAY, TYPE, LUNAR, REPEAT, MEMO, ALARM, ALARM_DATE, ALARM_TIME,
    COUNT, LEAP, UID,
    FIELD_COUNT
};
constexpr std::array<std::string_view, FIELD_COUNT> FIELD_NAMES = {
    "title", "year", "month", "day", "type", "LUNAR", "repeat", "memo", "alarm",
    "alarmdate", "alarmtime", "count", "leap", "uid",
};

int FieldOf(std::string_view name)
{
    return int(std::find(FIELD_NAMES.begin(), FIELD_NAMES.end(), name) - FIELD_NAMES.begin());
}

constexpr std::string_view XML_NAMESPACE = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view XMLNS_NAMESPACE = "http://www.w3.org/2000/xmlns/";

// Reading

// Between the parts of a name in a namespace as expat hands it on: URI, local name, prefix.
// A control character, so it stands in no name and no attribute value.
constexpr XML_Char NAME_SEPARATOR = '\x01';

// The smallest piece of the file handed to the parser at a time, and the largest.
constexpr qint64 PIECE = 64 * 1024;
constexpr qint64 MAX_PIECE = qint64(1) << 30;
// Up to this size, a file is handed over whole: expat works out line and column after every
// piece but the last, a cost (a tenth of the whole parse) that a single piece does not pay.
constexpr qint64 WHOLE_UP_TO = 4 * 1024 * 1024;
// Up to this size, a file laid out as written here is read whole, without the parser.
constexpr qint64 SCAN_UP_TO = 64 * 1024 * 1024;

std::string_view LocalName(std::string_view name)
{
    const size_t separator = name.find(NAME_SEPARATOR);
    if (separator == std::string_view::npos)
        return name;
    const std::string_view rest = name.substr(separator + 1);
    return rest.substr(0, rest.find(NAME_SEPARATOR));
}

// Whether the NUL-terminated `s` (as expat hands names and values on) is `text`, without
// first measuring it.
bool Equals(const char* s, std::string_view text)
{
    for (const char c : text) {
        if (*s++ != c)
            return false;
    }
    return *s == '\0';
}

int FieldOf(const char* name)
{
    return int(std::find_if(FIELD_NAMES.begin(), FIELD_NAMES.end(),
                            [name](std::string_view field) { return Equals(name, field); })
               - FIELD_NAMES.begin());
}

bool Is(const char* value, std::string_view text)
{
    return value && Equals(value, text);
}

// A value of "count" or "leap" that this version reads as the default but does not write
// itself ("leap"="0" is the default as written): a later version's, kept for it.
bool IsLaterValue(Field field, QStringView value)
{
    if (field == COUNT)
        return value != u"up" && value != u"milestone";
    return field == LEAP && value != u"1" && value != u"0";
}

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

class Reader
{
public:
    // `encoding` overrides the one the document names; null lets the document say.
    Reader(const std::function<void(DDayItem&&)>& onItem, const char* encoding)
        : onItem(onItem)
        , parser(XML_ParserCreateNS(encoding, NAME_SEPARATOR))
    {
        if (!parser)
            return;
        XML_SetUserData(parser, this);
        XML_SetReturnNSTriplet(parser, XML_TRUE); // prefixes, to write kept attributes back
        XML_SetStartElementHandler(parser, &Reader::OnStart);
        XML_SetStartNamespaceDeclHandler(parser, &Reader::OnNamespace);
        // Declarations may define entities: nothing from the first one on is read, so no
        // entity is ever defined, let alone expanded.
        XML_SetStartDoctypeDeclHandler(parser, &Reader::OnDoctype);
        XML_SetEntityDeclHandler(parser, &Reader::OnEntity);
        XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
        XML_SetUnknownEncodingHandler(parser, &Reader::OnUnknownEncoding, this);
    }
    ~Reader()
    {
        if (parser)
            XML_ParserFree(parser);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Parses what `read(into, max, end)` gives: the count of bytes read (-1 on failure), `end`
    // set with the last of them. `size` is what the source is expected to hold. `whole`: the
    // source ends where the document does; when not, the records in it are read but the end
    // of the document is not looked for. True when the whole document was read.
    //
    // Pieces are at least PIECE bytes and as large as a token still open after the last one:
    // expat before 2.6 scans an open token again from its start with every piece, so fixed
    // pieces make one long token (a comment of many megabytes) quadratic, while pieces that
    // double as it grows keep the work linear.
    template <typename Read>
    bool Parse(Read&& read, qint64 size, bool whole)
    {
        if (!parser)
            return false;
        XML_Index fed = 0;
        qint64 open = size <= WHOLE_UP_TO ? size : 0;
        for (;;) {
            const int piece = int(std::clamp(open, PIECE, MAX_PIECE));
            void* buffer = XML_GetBuffer(parser, piece);
            if (!buffer)
                return false;
            bool end = false;
            const qint64 n = read(static_cast<char*>(buffer), qint64(piece), end);
            if (n < 0)
                return false;
            if (XML_ParseBuffer(parser, int(n), end && whole) != XML_STATUS_OK)
                return false;
            if (end)
                return whole;
            fed += n;
            const XML_Index at = XML_GetCurrentByteIndex(parser);
            open = at < 0 ? fed : fed - at;
        }
    }

    // The document's own encoding when expat does not read it itself (empty if none).
    const QByteArray& UnknownEncoding() const { return unknownEncoding; }

    // How a parse that ended (`finished`: at the end of the document) went. `fault` explains
    // an end that is neither a fault of the XML nor the end of the document.
    PlanReadResult Result(bool finished, const QString& fault = {}) const
    {
        if (doctypeLine > 0) {
            return {PlanReadStatus::Incomplete,
                    QStringLiteral("document type declaration at line %1").arg(doctypeLine)};
        }
        if (!parser)
            return {PlanReadStatus::Incomplete, QStringLiteral("out of memory")};
        const XML_Error code = XML_GetErrorCode(parser);
        if (code != XML_ERROR_NONE || (!finished && fault.isEmpty())) {
            return {PlanReadStatus::Incomplete,
                    QStringLiteral("%1 at line %2, column %3")
                        .arg(QString::fromUtf8(XML_ErrorString(code)))
                        .arg(XML_GetCurrentLineNumber(parser))
                        .arg(XML_GetCurrentColumnNumber(parser))};
        }
        if (!finished) {
            return {PlanReadStatus::Incomplete,
                    QStringLiteral("%1 at line %2, column %3")
                        .arg(fault)
                        .arg(XML_GetCurrentLineNumber(parser))
                        .arg(XML_GetCurrentColumnNumber(parser))};
        }
        return {PlanReadStatus::Complete, {}};
    }

private:
    static void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        Reader& reader = *static_cast<Reader*>(data);
        if (Equals(name, "item") || LocalName(name) == "item")
            reader.onItem(reader.ReadItem(attributes));
        reader.declarations.clear();
    }

    static void XMLCALL OnNamespace(void* data, const XML_Char* prefix, const XML_Char* uri)
    {
        Reader& reader = *static_cast<Reader*>(data);
        const QString name = prefix ? QStringLiteral("xmlns:") + reader.Text(prefix)
                                    : QStringLiteral("xmlns");
        reader.declarations.append({name, uri ? reader.Text(uri) : QString()});
    }

    static void XMLCALL OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*,
                                  int)
    {
        static_cast<Reader*>(data)->Stop();
    }

    static void XMLCALL OnEntity(void* data, const XML_Char*, int, const XML_Char*, int,
                                 const XML_Char*, const XML_Char*, const XML_Char*,
                                 const XML_Char*)
    {
        static_cast<Reader*>(data)->Stop();
    }

    static int XMLCALL OnUnknownEncoding(void* data, const XML_Char* name, XML_Encoding*)
    {
        static_cast<Reader*>(data)->unknownEncoding = name;
        return XML_STATUS_ERROR;
    }

    void Stop()
    {
        if (doctypeLine == 0)
            doctypeLine = qMax<XML_Size>(1, XML_GetCurrentLineNumber(parser));
        XML_StopParser(parser, XML_FALSE);
    }

    DDayItem ReadItem(const XML_Char** attributes)
    {
        // The first attribute of a name wins; the names are matched by their local part.
        std::array<const char*, FIELD_COUNT> values{};
        // Namespace declarations first (those made on the item, then those of the prefixes
        // it borrows from its parents), then the other attributes as they stand.
        QList<ExtraAttribute> extras = std::move(declarations);
        qsizetype declared = extras.size();
        int expected = 0; // written files give the attributes in order: try the next one first
        for (const XML_Char** a = attributes; *a; a += 2) {
            int field = expected < FIELD_COUNT && Equals(a[0], FIELD_NAMES[size_t(expected)])
                            ? expected
                            : FieldOf(a[0]);
            std::string_view name, local;
            size_t separator = std::string_view::npos;
            if (field == FIELD_COUNT) { // not a name of ours as it stands: a prefixed one?
                name = a[0];
                separator = name.find(NAME_SEPARATOR);
                local = LocalName(name);
                if (separator != std::string_view::npos)
                    field = FieldOf(local);
            }
            const bool prefixed = separator != std::string_view::npos;
            if (field < FIELD_COUNT) {
                expected = field + 1;
                if (!values[size_t(field)]) {
                    values[size_t(field)] = a[1];
                    continue;
                }
                if (!prefixed) // a name of ours: it is written from the field
                    continue;
            }
            if (!prefixed) {
                extras.append({Text(local), Text(a[1])});
                continue;
            }
            const std::string_view rest = name.substr(separator + 1);
            const size_t prefixAt = rest.find(NAME_SEPARATOR);
            if (prefixAt == std::string_view::npos)
                continue; // a namespace without a prefix: never so for an attribute
            const QString prefix = Text(rest.substr(prefixAt + 1));
            extras.append({prefix + u':' + Text(local), Text(a[1])});
            if (prefix == u"xml")
                continue; // bound without a declaration
            const QString declaration = QStringLiteral("xmlns:") + prefix;
            const auto first = extras.cbegin();
            if (std::none_of(first, first + declared,
                             [&](const ExtraAttribute& e) { return e.name == declaration; }))
                extras.insert(declared++, {declaration, Text(name.substr(0, separator))});
        }

        return make.Item(values, std::move(extras));
    }

    QString Text(std::string_view utf8) { return make.Text(utf8); }
    QString Text(const char* utf8) { return make.Text(utf8); }

    const std::function<void(DDayItem&&)>& onItem;
    XML_Parser parser;
    RecordMaker make;
    QList<ExtraAttribute> declarations; // made on the element about to start
    QByteArray unknownEncoding;
    XML_Size doctypeLine = 0;
};

// Reads the document in `bytes`, in the encoding `encoding`, through UTF-8. Bytes that are
// not valid in it end the document there; the records before them are read.
PlanReadResult ReadDecoded(const QByteArray& bytes, const QByteArray& encoding,
                           const std::function<void(DDayItem&&)>& onItem)
{
    QStringDecoder decoder(encoding.constData());
    if (!decoder.isValid()) {
        return {PlanReadStatus::Incomplete,
                QStringLiteral("encoding %1 is not supported at line 1")
                    .arg(QString::fromLatin1(encoding))};
    }
    QString text = decoder.decode(bytes);
    const bool valid = !decoder.hasError();
    if (!valid) {
        // Again, a tag at a time, up to the piece that holds the fault.
        QStringDecoder again(encoding.constData());
        text.clear();
        for (qsizetype at = 0; at < bytes.size();) {
            const qsizetype close = bytes.indexOf('>', at);
            const qsizetype end = close < 0 ? bytes.size() : close + 1;
            const QString piece = again.decode(QByteArrayView(bytes).sliced(at, end - at));
            if (again.hasError())
                break;
            text += piece;
            at = end;
        }
    }
    const QByteArray utf8 = text.toUtf8();
    text = QString();

    Reader reader(onItem, "UTF-8");
    qsizetype at = 0;
    const bool finished = reader.Parse(
        [&utf8, &at](char* into, qint64 max, bool& end) {
            const qint64 n = qMin(max, qint64(utf8.size() - at));
            std::memcpy(into, utf8.constData() + at, size_t(n));
            at += n;
            end = at == utf8.size();
            return n;
        },
        utf8.size(), valid);
    return reader.Result(finished, QStringLiteral("content not valid in the document's encoding"));
}

// The layout the writer below puts out, read without a parser, some three times faster: the
// elements as written (any blanks between them, a byte-order mark before them), the item's
// attributes among its own names, each once, their values plain UTF-8 with the references the
// writer makes. Anything else makes it give up, and the document goes to the parser.
class LayoutScanner
{
public:
    explicit LayoutScanner(std::string_view document)
        : at(document.data())
        , end(document.data() + document.size())
    {
    }

    // Walks the whole document, handing every record to `onItem` (made by `make`) when they
    // are given; false at the first thing the layout does not have.
    bool Scan(RecordMaker* make, const std::function<void(DDayItem&&)>* onItem)
    {
        bool empty = false;
        if (!Head(empty))
            return false;
        if (!empty) {
            for (;;) {
                Blanks();
                if (Take(CLOSE))
                    break;
                if (!Item(make, onItem))
                    return false;
            }
        }
        return Tail();
    }

    // The document up to its first item; `empty` when it holds none (and then up to the end
    // of the element that would hold them).
    bool Head(bool& empty)
    {
        Take("\xEF\xBB\xBF");
        if (!Take(DECLARATION))
            return false;
        Blanks();
        if (!Take("<WENDALY>"))
            return false;
        Blanks();
        if (!Take("<DDAY/>"))
            return false;
        Blanks();
        empty = Take("<anniversary/>");
        return empty || Take("<anniversary>");
    }

    // The document after the end of its items.
    bool Tail()
    {
        Blanks();
        if (!Take("</WENDALY>"))
            return false;
        Blanks();
        return at == end;
    }

    // Items with blanks between them, and nothing else, to the end.
    bool Items(RecordMaker* make, const std::function<void(DDayItem&&)>* onItem)
    {
        for (;;) {
            Blanks();
            if (at == end)
                return true;
            if (!Item(make, onItem))
                return false;
        }
    }

    // How far into `document` (the one given) the walk is.
    size_t Offset(std::string_view document) const { return size_t(at - document.data()); }

    static constexpr std::string_view DECLARATION = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    static constexpr std::string_view CLOSE = "</anniversary>";

private:
    bool Take(std::string_view text)
    {
        if (size_t(end - at) < text.size() || std::memcmp(at, text.data(), text.size()) != 0)
            return false;
        at += text.size();
        return true;
    }

    void Blanks()
    {
        while (at < end && (*at == ' ' || *at == '\n' || *at == '\r' || *at == '\t'))
            ++at;
    }

    bool Item(RecordMaker* make, const std::function<void(DDayItem&&)>* onItem)
    {
        if (!Take("<item"))
            return false;
        std::array<qsizetype, FIELD_COUNT> starts;
        starts.fill(-1);
        values.clear();
        for (;;) {
            const char* const before = at;
            Blanks();
            if (Take("/>"))
                break;
            if (at == before)
                return false; // attributes are apart
            const char* const name = at;
            while (at < end && ((*at >= 'a' && *at <= 'z') || (*at >= 'A' && *at <= 'Z')))
                ++at;
            const int field = FieldOf(std::string_view(name, size_t(at - name)));
            if (field == FIELD_COUNT || starts[size_t(field)] >= 0 || !Take("=\""))
                return false;
            starts[size_t(field)] = values.size();
            if (!Value(make != nullptr))
                return false;
        }
        if (make) {
            std::array<const char*, FIELD_COUNT> given{};
            for (size_t i = 0; i < FIELD_COUNT; ++i)
                given[i] = starts[i] < 0 ? nullptr : values.constData() + starts[i];
            (*onItem)(make->Item(given, {}));
        }
        return true;
    }

    // A value up to its closing quote, its references replaced, added to `values` with a NUL
    // after it when `keep`. No tab, CR or LF as they stand (a parser reads them as blanks),
    // no '<', no other control and no byte that is not part of an XML character in UTF-8.
    bool Value(bool keep)
    {
        for (;;) {
            const char* const run = at;
            while (at < end && PLAIN[uchar(*at)])
                ++at;
            qsizetype length = at - run;
            if (at == end)
                return false;
            const uchar c = uchar(*at);
            if (c >= 0x80) {
                const int size = CharacterSize();
                if (size == 0)
                    return false;
                at += size;
                length += size;
            }
            if (keep)
                values.append(run, length);
            if (c >= 0x80)
                continue;
            if (c == '"') {
                ++at;
                if (keep)
                    values.append('\0');
                return true;
            }
            if (c != '&')
                return false;
            char character = 0;
            for (const auto& [reference, meant] : REFERENCES) {
                if (Take(reference)) {
                    character = meant;
                    break;
                }
            }
            if (character == 0)
                return false;
            if (keep)
                values.append(character);
        }
    }

    // The bytes of the UTF-8 character at `at`, or 0 when they are none or one XML forbids
    // (surrogates, U+FFFE, U+FFFF).
    int CharacterSize() const
    {
        const auto byte = [this](qsizetype i) { return i < end - at ? uchar(at[i]) : 0; };
        const auto follows = [&byte](qsizetype i) { return (byte(i) & 0xC0) == 0x80; };
        const uchar lead = byte(0);
        if (lead >= 0xC2 && lead <= 0xDF)
            return follows(1) ? 2 : 0;
        if (lead >= 0xE0 && lead <= 0xEF) {
            const uchar second = byte(1);
            if (!follows(1) || !follows(2) || (lead == 0xE0 && second < 0xA0)
                || (lead == 0xED && second >= 0xA0)
                || (lead == 0xEF && second == 0xBF && byte(2) >= 0xBE))
                return 0;
            return 3;
        }
        if (lead >= 0xF0 && lead <= 0xF4) {
            const uchar second = byte(1);
            if (!follows(1) || !follows(2) || !follows(3) || (lead == 0xF0 && second < 0x90)
                || (lead == 0xF4 && second >= 0x90))
                return 0;
            return 4;
        }
        return 0;
    }

    // The bytes a value holds as they stand: ASCII but for controls, '"', '&' and '<'.
    static constexpr std::array<bool, 256> PLAIN = [] {
        std::array<bool, 256> plain{};
        for (int c = 0x20; c < 0x80; ++c)
            plain[size_t(c)] = c != '"' && c != '&' && c != '<';
        return plain;
    }();

    // What the writer escapes (and the predefined entity it never writes).
    static constexpr std::array<std::pair<std::string_view, char>, 8> REFERENCES = {{
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''},
        {"&#9;", '\t'}, {"&#10;", '\n'}, {"&#13;", '\r'},
    }};

    const char* at;
    const char* const end;
    QVarLengthArray<char, 512> values; // the item's values, one after another
};


// A document in the layout from this size on has its items read in pieces side by side.
constexpr size_t PIECES_FROM = 2 * 1024 * 1024;
constexpr unsigned MOST_PIECES = 4;
std::atomic<size_t> piecesFrom{PIECES_FROM};

// Reads the items of `document` in pieces at once, the records of each piece in `pieces`, in
// order; false when the document is not in the layout. Values hold no '<': every "<item" in
// a document in the layout starts an item, so it is cut before some, and it is in the layout
// exactly when each piece is.
bool ReadInPieces(std::string_view document, std::vector<std::vector<DDayItem>>& pieces)
{
    LayoutScanner head(document);
    bool empty = false;
    if (!head.Head(empty))
        return false;
    if (empty)
        return head.Tail();
    const size_t from = head.Offset(document);
    const size_t close = document.rfind(LayoutScanner::CLOSE);
    if (close == std::string_view::npos || close < from
        || !LayoutScanner(document.substr(close + LayoutScanner::CLOSE.size())).Tail())
        return false;
    const std::string_view items = document.substr(from, close - from);
    const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, MOST_PIECES);
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (unsigned i = 1; i < count; ++i) {
        const size_t cut = items.find("<item", std::max(start + 1, items.size() / count * i));
        if (cut == std::string_view::npos)
            break;
        parts.push_back(items.substr(start, cut - start));
        start = cut;
    }
    parts.push_back(items.substr(start));

    pieces.resize(parts.size());
    const auto read = [&parts, &pieces](size_t i) {
        std::vector<DDayItem>& records = pieces[i];
        records.reserve(parts[i].size() / 100);
        const std::function<void(DDayItem&&)> keep = [&records](DDayItem&& item) {
            records.push_back(std::move(item));
        };
        RecordMaker make;
        return LayoutScanner(parts[i]).Items(&make, &keep);
    };
    // Where no thread can be had, a piece is read when its result is asked for.
    std::vector<std::future<bool>> others;
    for (size_t i = 1; i < parts.size(); ++i)
        others.push_back(std::async(std::launch::async | std::launch::deferred, read, i));
    bool taken = read(0);
    for (std::future<bool>& other : others)
        taken = other.get() && taken;
    return taken;
}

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

void SetPiecesFromForTest(size_t bytes)
{
    piecesFrom.store(bytes ? bytes : PIECES_FROM, std::memory_order_relaxed);
}

bool ReadWrittenPlan(QByteArrayView document, const std::function<void(DDayItem&&)>& onItem)
{
    const std::string_view text(document.data(), size_t(document.size()));
    if (text.size() >= piecesFrom.load(std::memory_order_relaxed)) {
        std::vector<std::vector<DDayItem>> pieces;
        if (!ReadInPieces(text, pieces))
            return false;
        // Each piece is given back once handed on: the records are not held twice over.
        for (std::vector<DDayItem>& piece : pieces) {
            for (DDayItem& item : piece)
                onItem(std::move(item));
            std::vector<DDayItem>().swap(piece);
        }
        return true;
    }
    // Walked once to know it is all in the layout, so that no record is handed on from a
    // document that the parser is to read after all.
    if (!LayoutScanner(text).Scan(nullptr, nullptr))
        return false;
    RecordMaker make;
    return LayoutScanner(text).Scan(&make, &onItem);
}

PlanReadResult ReadPlanDocument(QFile& file, const std::function<void(DDayItem&&)>& onItem)
{
    // A file as written here (or by the Windows version) is read without the parser; beyond
    // SCAN_UP_TO, the parser's pieces hold less of it at once.
    const std::string_view declaration = LayoutScanner::DECLARATION;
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

PlanReadResult ParsePlanDocument(QFile& file, const std::function<void(DDayItem&&)>& onItem)
{
    if (file.size() == 0)
        return {PlanReadStatus::Complete, {}};

    // Expat reads UTF-8, UTF-16, ISO-8859-1 and ASCII. UTF-32 (known by its first bytes) and
    // the encodings a declaration may name beyond those are decoded to UTF-8 first.
    const std::optional<QStringConverter::Encoding> utf =
        QStringConverter::encodingForData(file.peek(4), u'<');
    if (utf == QStringConverter::Utf32LE || utf == QStringConverter::Utf32BE)
        return ReadDecoded(file.readAll(), QStringConverter::nameForEncoding(*utf), onItem);

    PlanReadResult result;
    QByteArray encoding;
    {
        Reader reader(onItem, nullptr);
        QString failure;
        const bool finished = reader.Parse(
            [&file, &failure](char* into, qint64 max, bool& end) {
                const qint64 n = file.read(into, max);
                if (n < 0)
                    failure = file.errorString();
                end = n < max || file.atEnd();
                return n;
            },
            file.size(), true);
        if (!finished && !reader.UnknownEncoding().isEmpty())
            encoding = reader.UnknownEncoding();
        else
            result = reader.Result(finished, failure);
    }
    if (encoding.isEmpty())
        return result;
    // Nothing was read: the declaration comes before everything else.
    if (!file.seek(0))
        return {PlanReadStatus::Incomplete, file.errorString()};
    return ReadDecoded(file.readAll(), encoding, onItem);
}

namespace {

// Writing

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
