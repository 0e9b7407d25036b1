// Bytes of period-calendar records and the encodings they use.
#include "table/calendar/calendar_record.hpp"
#include "table/calendar/fiscal_calendars.hpp"
#include "table/calendar/iso8601_calendars.hpp"
#include "table/calendar/offset_calendars.hpp"
#include "table/calendar/standard_calendars.hpp"
#include "tests/table/calendar_test_support.hpp"

#include <gtest/gtest.h>

using namespace Vantrel;
using namespace Vantrel::Table::Calendar;
using Bytes = std::vector<std::uint8_t>;

namespace {
Bytes record(const PeriodCalendar &cal, std::uint32_t version) {
    MemoryRecordSink sink;
    cal.binary_write(sink, version);
    return sink.bytes();
}

Bytes text_bytes(std::string_view text) {
    Bytes out;
    const auto n = static_cast<std::uint32_t>(text.size() + 1);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
    return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
} // namespace

TEST(CalendarRecord, StandardQuarter) {
    const StandardYearQuarterPeriodCalendar quarter;
    EXPECT_EQ(record(quarter, 4),
              (Bytes{0x03, 0x00, 0x09, 0x00, 0x00, 0x00, 0x59, 0x59, 0x59, 0x59, 0x20, 0x5C, 0x51, 0x51, 0x00}));
    EXPECT_EQ(record(quarter, 3), (Bytes{0x03, 0x00}));
    // A stored format is what the record carries.
    quarter.set_format("QQ/YYYY");
    EXPECT_EQ(record(quarter, 6), concat({{0x03, 0x00}, text_bytes("QQ/YYYY")}));
}

TEST(CalendarRecord, OffsetAndIso) {
    EXPECT_EQ(record(OffsetYearQuarterPeriodCalendar(2), 3), (Bytes{0x10, 0x00, 0x02}));
    EXPECT_EQ(record(OffsetYearQuarterPeriodCalendar(7), 4), concat({{0x10, 0x00}, text_bytes("YYYY \\QQ"), {0x07}}));
    EXPECT_EQ(record(OffsetYearMonthPeriodCalendar(12), 3), (Bytes{0x05, 0x00, 0x0C}));
    EXPECT_EQ(record(Iso8601YearWeekPeriodCalendar(), 4), concat({{0x04, 0x00}, text_bytes("YYYY-\\WWW")}));
    EXPECT_EQ(record(Iso8601YearPeriodCalendar(), 3), (Bytes{0x07, 0x00}));
}

TEST(CalendarRecord, FiscalMonth) {
    FiscalYearMonthPeriodCalendar month("retail", "4-4-5");
    const Bytes expected = concat({{0x1D, 0x00}, text_bytes("YYYY \\MMM"), text_bytes("retail"), text_bytes("4-4-5"),
                                   text_bytes("sunday"), text_bytes("january"), {0x01, 0x00}});
    EXPECT_EQ(record(month, 4), expected);
    // The layout adds up to 62 bytes.
    EXPECT_EQ(expected.size(), 62u);
    month.set_start_day_of_week("Saturday");
    month.set_fiscal_start("OCTOBER", 30);
    month.set_fiscal_year_before(true);
    EXPECT_EQ(record(month, 3), concat({{0x1D, 0x00}, text_bytes("retail"), text_bytes("4-4-5"), text_bytes("saturday"),
                                        text_bytes("october"), {0x1E, 0x01}}));
}

TEST(CalendarRecord, Encodings) {
    MemoryRecordSink sink;
    write_small_number(sink, 300);
    write_small_number(sink, 0);
    write_small_number(sink, 4294967295u);
    write_string(sink, "abc");
    write_string(sink, "");
    EXPECT_EQ(sink.bytes(), (Bytes{0xAC, 0x02, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x04, 0x00, 0x00, 0x00, 0x61, 0x62,
                                   0x63, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}));
    MemoryRecordSource source(sink.bytes());
    EXPECT_EQ(read_small_number(source), 300u);
    EXPECT_EQ(read_small_number(source), 0u);
    EXPECT_EQ(read_small_number(source), 4294967295u);
    EXPECT_EQ(read_string(source), "abc");
    EXPECT_EQ(read_string(source), "");
    EXPECT_EQ(source.remaining(), 0u);
}

TEST(CalendarRecord, BlocksCarryTheirBodyLength) {
    MemoryRecordSink sink;
    sink.begin_block(32768);
    write_u16(sink, 7);
    sink.begin_block(0);
    write_u8(sink, 9);
    sink.end_block();
    sink.end_block();
    EXPECT_EQ(sink.bytes(), (Bytes{11, 0, 0, 0, 0, 0, 0, 0, 7, 0, 1, 0, 0, 0, 0, 0, 0, 0, 9}));
    MemoryRecordSource source(sink.bytes());
    source.begin_block();
    EXPECT_EQ(read_u16(source), 7);
    source.begin_block();
    source.end_block(); // skips what was not read
    EXPECT_EQ(source.remaining(), 0u);
    source.end_block();
}

TEST(CalendarRecord, CorruptInputIsRefused) {
    // Strings are read by the core library's binary string reader, with its texts.
    struct Case { Bytes bytes; const char *message; };
    const Case cases[] = {
        {{0x05, 0x00, 0x00, 0x00, 'a'}, "corrupt data: binary string of 5 bytes runs past the end (1 bytes left)"},
        {{0xFF, 0xFF, 0xFF, 0xFF}, "corrupt data: binary string of 4294967295 bytes runs past the end (0 bytes left)"},
        {{0x00, 0x00, 0x00, 0x00}, "corrupt data: binary string with a stored length of 0"},
        {{0x02, 0x00, 0x00, 0x00, 'a', 'b'}, "corrupt data: binary string without its terminating zero byte"},
        {{0x02, 0x00, 0x00}, "Calendar record is cut short"}, // the length itself is cut
    };
    for (const auto &c : cases) {
        MemoryRecordSource source(c.bytes);
        EXPECT_THROW_MESSAGE(read_string(source), VantrelError, c.message);
    }
    const Bytes long_number{0x80, 0x80, 0x80, 0x80, 0x80, 0x01};
    MemoryRecordSource numbers(long_number);
    EXPECT_THROW_MESSAGE(read_small_number(numbers), VantrelError, "Calendar record holds a number beyond 32 bits");
    const Bytes block{0x10, 0, 0, 0, 0, 0, 0, 0, 1};
    MemoryRecordSource blocks(block);
    EXPECT_THROW_MESSAGE(blocks.begin_block(), VantrelError, "block runs past the end of the data");
    const Bytes cut_block_length{0x10, 0, 0};
    MemoryRecordSource cut_blocks(cut_block_length);
    EXPECT_THROW_MESSAGE(cut_blocks.begin_block(), VantrelError, "Calendar record is cut short");
    // Cells: as many as the block holds, no more.
    const Bytes cells{4, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4};
    MemoryRecordSource whole(cells);
    whole.begin_block();
    EXPECT_EQ(read_cells(whole, 2, 2), (Bytes{1, 2, 3, 4}));
    MemoryRecordSource too_many(cells);
    too_many.begin_block();
    EXPECT_THROW_MESSAGE(read_cells(too_many, 4, 2), VantrelError, "Calendar record is cut short");
}
