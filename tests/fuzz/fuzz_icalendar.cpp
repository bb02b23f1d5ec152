// Feeds arbitrary bytes to the iCalendar reader with the shipped lunar table. Whatever it
// takes in must write out as a calendar it reads again without a fault, in lines of at most
// 75 octets, and that calendar read against the records it came from adds nothing.
#include "FuzzSupport.h"
#include "ICalendar.h"

#include <QDate>

#include <cstddef>
#include <cstdint>

namespace {

const DayCounter& Counter()
{
    static const DayCounter counter = [] {
        LunarTable table;
        LoadLunarTableFile(QStringLiteral(WENDALY_LUNAR_TABLE), table);
        return DayCounter(std::move(table));
    }();
    return counter;
}

const QDate TODAY(2026, 6, 15);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const ICalendarImport read = ReadICalendar(bytes, Counter(), {}, TODAY);
    if (!read.error.isEmpty()) {
        FUZZ_CHECK(read.records.empty());
        return 0;
    }
    for (const DDayItem& record : read.records)
        FUZZ_CHECK(!record.uid.isNull() && !record.title.isEmpty());

    const QByteArray written = WriteICalendar(read.records, Counter(), {TODAY.startOfDay(), 3, false});
    for (const QByteArray& line : written.split('\n'))
        FUZZ_CHECK(line.size() <= 76);
    const ICalendarImport again = ReadICalendar(written, Counter(), read.records, TODAY);
    FUZZ_CHECK(again.error.isEmpty());
    FUZZ_CHECK(again.records.empty());
    return 0;
}
