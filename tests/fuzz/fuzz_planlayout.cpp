// The quick reader of the written layout against the XML parser: every document it takes is
// one the parser reads to its end, with the same records, field for field; one it refuses
// gets nothing handed on; and the plan-file reader gives what the parser gives either way.
// The documents come as the input's bytes, and (to land near the layout more often) as the
// writer writes records made of the input, then changed at a few places; half of them are
// read in pieces side by side as large files are, however small.
#include "FuzzSupport.h"
#include "PlanFile.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QFile>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <tuple>
#include <vector>

namespace {

// Every field the readers fill, kept attributes and uid included.
auto FieldsOf(const DDayItem& i)
{
    std::vector<std::pair<QString, QString>> extras;
    for (const ExtraAttribute& e : i.extraAttributes)
        extras.emplace_back(e.name, e.value);
    return std::tuple(i.title, i.title.isNull(), i.type, i.type.isNull(), i.memo, i.memo.isNull(),
                      i.year, i.month, i.day, i.lunar, i.repeat, i.alarm, i.alarmDate,
                      i.alarmTime, i.count, i.leap, i.uid, extras);
}
using Fields = decltype(FieldsOf(DDayItem()));

struct Read
{
    PlanReadResult result;
    std::vector<Fields> records;
};

using Reader = PlanReadResult (*)(QFile&, const std::function<void(DDayItem&&)>&);

Read ReadWith(const QString& path, Reader reader)
{
    Read read;
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    read.result = reader(file, [&read](DDayItem&& i) { read.records.push_back(FieldsOf(i)); });
    return read;
}

// Texts with the characters the writer escapes or drops, Hangul and odd code points.
QString RandomText(FuzzedDataProvider& in, size_t most)
{
    static constexpr char16_t SPECIAL[] = {u'<', u'>', u'&', u'"', u'\'', u'\t', u'\n', u'\r',
                                           u' ', 0x01, 0xFEFF, 0xFFFD, u'가', 0x85, 0x2028};
    QString text;
    const size_t length = in.ConsumeIntegralInRange<size_t>(0, most);
    for (size_t i = 0; i < length && in.remaining_bytes() > 0; ++i) {
        const quint8 kind = in.ConsumeIntegral<quint8>();
        if (kind < 64)
            text += QChar(SPECIAL[kind % std::size(SPECIAL)]);
        else if (kind < 200)
            text += QChar(char16_t(0x20 + kind % 0x5F));
        else
            text += QChar(in.ConsumeIntegral<char16_t>());
    }
    return text;
}

QByteArray WrittenAndChanged(FuzzedDataProvider& in, const QString& path)
{
    std::vector<DDayItem> records(in.ConsumeIntegralInRange(0, 5));
    for (DDayItem& item : records) {
        item.title = RandomText(in, 16);
        item.type = RandomText(in, 4);
        item.memo = RandomText(in, 8);
        fuzz::ConsumeDateAndFlags(in, item);
        if (in.ConsumeBool())
            item.uid = QUuid::fromRfc4122(QByteArray::fromStdString(in.ConsumeBytesAsString(16)));
        if (in.ConsumeIntegralInRange(0, 7) == 0)
            item.extraAttributes.append({QStringLiteral("colour"), RandomText(in, 4)});
    }
    PlanSaveError error;
    FUZZ_CHECK(WritePlanDocument(path, records, &error));
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    // Changes that turn a written document into one that is just not, or still is.
    static constexpr char SPLICE[] = {'"', '&', '<', '>', '/', ' ', '\t', '\n', '\r', '=', '#',
                                      ';', 'x', '1', '\0', '\x7f', '\x80', '\xbf', '\xc0',
                                      '\xed', '\xef', '\xf4', '\xff'};
    const int changes = in.ConsumeIntegralInRange(0, 3);
    for (int i = 0; i < changes && !bytes.isEmpty(); ++i) {
        const qsizetype at = in.ConsumeIntegralInRange<qsizetype>(0, bytes.size() - 1);
        const char c = in.ConsumeBool()
                           ? SPLICE[in.ConsumeIntegralInRange<size_t>(0, std::size(SPLICE) - 1)]
                           : char(in.ConsumeIntegral<quint8>());
        switch (in.ConsumeIntegralInRange(0, 2)) {
        case 0: bytes[at] = c; break;
        case 1: bytes.insert(at, c); break;
        default: bytes.remove(at, in.ConsumeIntegralInRange<qsizetype>(1, 8)); break;
        }
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::WorkPath(QStringLiteral("wendal.xml"));
    SetPiecesFromForTest(size > 0 && data[0] & 2 ? 1 : 0);
    QByteArray bytes;
    if (size > 0 && data[0] % 2 == 0) {
        bytes = QByteArray(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    } else {
        FuzzedDataProvider in(data + (size > 0 ? 1 : 0), size - (size > 0 ? 1 : 0));
        bytes = WrittenAndChanged(in, path);
    }
    fuzz::WriteBytes(path, bytes);

    std::vector<Fields> quick;
    const bool taken =
        ReadWrittenPlan(bytes, [&quick](DDayItem&& item) { quick.push_back(FieldsOf(item)); });
    const Read parsed = ReadWith(path, &ParsePlanDocument);
    if (taken) {
        if (parsed.result.status != PlanReadStatus::Complete)
            std::fprintf(stderr, "taken, but the parser says: %s\n",
                         qPrintable(parsed.result.error));
        FUZZ_CHECK(parsed.result.status == PlanReadStatus::Complete);
        FUZZ_CHECK(quick == parsed.records);
    } else {
        FUZZ_CHECK(quick.empty());
    }

    // Through whichever reader it takes, the plan file reads as the parser reads it.
    const Read read = ReadWith(path, &ReadPlanDocument);
    FUZZ_CHECK(read.result.status == parsed.result.status);
    FUZZ_CHECK(read.result.error == parsed.result.error);
    FUZZ_CHECK(read.records == parsed.records);
    return 0;
}
