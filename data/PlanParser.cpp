// The plan file read through an XML parser (expat), whatever its layout: what another program
// wrote, what an older version left, what a hand edit made of it.
#include "PlanFile.h"

#include "PlanFields.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <QVarLengthArray>

#include <expat.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

using namespace PlanFields;

namespace {

// Between the parts of a name in a namespace as expat hands it on: URI, local name, prefix.
// A control character, so it stands in no name and no attribute value.
constexpr XML_Char NAME_SEPARATOR = '\x01';

// The smallest piece of the file handed to the parser at a time, and the largest.
constexpr qint64 PIECE = 64 * 1024;
constexpr qint64 MAX_PIECE = qint64(1) << 30;
// Up to this size, a file is handed over whole: expat works out line and column after every
// piece but the last, a cost (a tenth of the whole parse) that a single piece does not pay.
constexpr qint64 WHOLE_UP_TO = 4 * 1024 * 1024;

std::string_view LocalName(std::string_view name)
{
    const size_t separator = name.find(NAME_SEPARATOR);
    if (separator == std::string_view::npos)
        return name;
    const std::string_view rest = name.substr(separator + 1);
    return rest.substr(0, rest.find(NAME_SEPARATOR));
}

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


} // namespace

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

