// The plan file in the layout the writer puts out, read without a parser, some three times
// faster, in pieces side by side when it is large.
#include "PlanFile.h"

#include "PlanFields.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstring>
#include <future>
#include <string_view>
#include <thread>
#include <vector>

using namespace PlanFields;

namespace {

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

    static constexpr std::string_view DECLARATION = WRITTEN_DECLARATION;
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

