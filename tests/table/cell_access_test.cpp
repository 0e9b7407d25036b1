#include "table/cell_access.hpp"

#include "table/calendar/standard_calendars.hpp"
#include "table/column_vocabulary.hpp"
#include "table/raw_table.hpp"
#include "table/string_column_factory.hpp"

#include "tests/table/table_test_support.hpp"

#include "types/numeric_format.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace Vantrel;
using namespace Vantrel::Table;
using table_test::internal_message;

namespace {

// Every valid type code (period codes without calendar).
std::vector<ColumnType> all_types() {
    std::vector<ColumnType> types;
    for (std::uint16_t code = 32; code <= 287; ++code) {
        try {
            types.emplace_back(code);
        } catch (const InternalError &) {
        }
    }
    return types;
}

// The three kinds of cell a column of an encoding may hold.
enum class Kind { ERROR, NULL_, VALUE };

// A cell of the type's encoding: its error sentinel, its null sentinel or the value 5 (for doubles
// a quiet NaN, negative infinity and 5.0).
std::vector<unsigned char> cell(const ColumnType &type, Kind kind) {
    std::vector<unsigned char> bytes(type.width());
    if (type.is_double()) {
        const double v = kind == Kind::ERROR ? std::nan("") : kind == Kind::NULL_ ? -INFINITY : 5.0;
        std::memcpy(bytes.data(), &v, 8);
        return bytes;
    }
    const unsigned w = type.width();
    std::uint64_t v;
    if (kind == Kind::VALUE) {
        v = 5;
    } else if (type.is_signed()) {
        v = std::uint64_t(1) << (8 * w - 1); // the smallest value: error
        if (kind == Kind::NULL_) v += 1;
    } else {
        v = w == 8 ? ~std::uint64_t(0) : (std::uint64_t(1) << (8 * w)) - 1; // the largest value: null
        if (kind == Kind::ERROR) v -= 1;
    }
    std::memcpy(bytes.data(), &v, w);
    return bytes;
}

// The encodings each reader accepts, written out from the reader table independently of the code.
bool accepts(const std::string &reader, const ColumnType &t) {
    const unsigned w = t.width();
    const bool s = t.is_signed();
    if (reader == "raw") return true;
    if (reader == "boolean") return t.is_boolean();
    if (reader == "integer only" || reader == "integer any" || reader == "fixed100") {
        const bool interpretation_ok =
            reader == "integer only" ? t.is_integer() : reader == "fixed100" ? t.is_fixed100() : !t.is_double();
        return interpretation_ok && (w < 8 || s);
    }
    if (reader == "double") return t.is_double();
    if (reader == "date" || reader == "period")
        return (reader == "date" ? t.is_date() : t.is_period()) && (w <= 2 || (w == 4 && s));
    if (reader == "datetime") return t.is_datetime() && (w == 8 || w == 1);
    if (reader == "stringid") return t.is_string() && w <= 4;
    return false;
}

// The expected raw word of a mapped read (null and unknown words of the value type).
std::int64_t expected(Kind kind, std::int64_t null_raw, std::int64_t unknown_raw) {
    return kind == Kind::ERROR ? unknown_raw : kind == Kind::NULL_ ? null_raw : 5;
}

} // namespace

TEST(CellReaders, EveryTypeAgainstEveryReader) {
    const char *readers[] = {"raw", "boolean", "integer only", "integer any", "fixed100", "double",
                             "date", "period", "datetime", "stringid"};
    StringTable table(RawStringTable(std::vector<std::string>{"s0", "s1", "s2", "s3", "s4", "s5"}, "en_US"));
    int checked = 0;
    for (const ColumnType &type : all_types()) {
        for (const char *reader : readers) {
            for (Kind kind : {Kind::ERROR, Kind::NULL_, Kind::VALUE}) {
                const std::vector<unsigned char> bytes = cell(type, kind);
                const void *p = bytes.data();
                const std::string what = "type " + std::to_string(type.code()) + " read by " + reader;
                std::optional<std::int64_t> got;
                std::string error;
                try {
                    const std::string r = reader;
                    if (r == "raw") got = _get_raw(type, p);
                    else if (r == "boolean") got = _get_boolean(type, p).raw();
                    else if (r == "integer only") got = _get_integer(type, p, true).raw();
                    else if (r == "integer any") got = _get_integer(type, p, false).raw();
                    else if (r == "fixed100") got = _get_fixed100(type, p).raw();
                    else if (r == "double") {
                        const DoubleValue d = _get_double(type, p);
                        got = d.is_unknown() ? 1 : d.is_null() ? 2 : static_cast<std::int64_t>(d.raw());
                    } else if (r == "date") got = _get_date(type, p).raw();
                    else if (r == "period") got = _get_period(type, p).raw();
                    else if (r == "datetime") got = _get_datetime(type, p).raw();
                    else if (r == "stringid") {
                        got = _get_stringid(type, p).raw();
                        const StringValue s = _get_string(type, table, p);
                        EXPECT_EQ(s.is_unknown(), kind == Kind::ERROR) << what;
                        EXPECT_EQ(s.is_null(), kind == Kind::NULL_) << what;
                        if (kind == Kind::VALUE) {
                            EXPECT_STREQ(s.raw(), "s5") << what;
                        }
                    }
                } catch (const InternalError &e) {
                    error = e.what();
                }
                const bool accepted = accepts(reader, type);
                // A 1-byte datetime cell holds only its sentinels; any other value is refused.
                const bool refused_value = std::string(reader) == "datetime" && type.width() == 1 && kind == Kind::VALUE;
                if (!accepted || refused_value) {
                    const char *message = std::string(reader) == "datetime" && !type.is_datetime()
                                              ? "[internal error] called _get_datetime on non-datetime column"
                                              : "[internal error] invalid column type";
                    EXPECT_EQ(error, message) << what;
                    continue;
                }
                ASSERT_EQ(error, "") << what;
                ASSERT_TRUE(got.has_value());
                const std::string r = reader;
                const unsigned w = type.width();
                std::int64_t want;
                if (r == "raw") {
                    // As stored: sign-extended or zero-extended, never mapped.
                    std::int64_t v = 0;
                    std::memcpy(&v, bytes.data(), w);
                    if (type.is_signed() && w < 8 && (v >> (8 * w - 1)) & 1) v -= std::int64_t(1) << (8 * w);
                    want = v;
                } else if (r == "boolean") {
                    want = bytes[0];
                } else if (r == "double") {
                    want = kind == Kind::ERROR ? 1 : kind == Kind::NULL_ ? 2 : 5;
                } else if (r == "date" || r == "period") {
                    want = expected(kind, 0x80000001ll - 0x100000000ll, 0x80000000ll - 0x100000000ll);
                } else if (r == "stringid") {
                    want = expected(kind, -1, -2);
                } else {
                    want = expected(kind, std::numeric_limits<std::int64_t>::min() + 1, std::numeric_limits<std::int64_t>::min());
                }
                EXPECT_EQ(*got, want) << what << " kind " << int(kind);
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 300);
}

// A cell in storage of eight bytes: the readers' code for wider cells is then in bounds too,
// even where the column type rules it out.
template <class T>
std::array<std::uint8_t, 8> cell(T value) {
    std::array<std::uint8_t, 8> bytes{};
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

TEST(CellReaders, ExamplesOfTheMapping) {
    const ColumnType u1(0x20);
    const auto fe = cell<std::uint8_t>(0xFE), ff = cell<std::uint8_t>(0xFF), fd = cell<std::uint8_t>(0xFD);
    EXPECT_TRUE(_get_integer(u1, fe.data(), true).is_unknown());
    EXPECT_TRUE(_get_integer(u1, ff.data(), true).is_null());
    EXPECT_EQ(_get_integer(u1, fd.data(), true).raw(), 253);
    const ColumnType s2_date(0xAC);
    const auto low = cell<std::int16_t>(-32768), next = cell<std::int16_t>(-32767);
    EXPECT_EQ(_get_date(s2_date, low.data()).raw(), DateValue::unknown_raw);
    EXPECT_EQ(_get_date(s2_date, next.data()).raw(), DateValue::null_raw);
    const auto ffff = cell<std::uint16_t>(0xFFFF);
    EXPECT_EQ(_get_raw(ColumnType(0x28), ffff.data()), 65535);
    const auto day = cell<std::int16_t>(40);
    EXPECT_EQ(internal_message([&] { _get_integer(s2_date, day.data(), true); }), "invalid column type");
    EXPECT_EQ(_get_integer(s2_date, day.data(), false).raw(), 40);
    const auto seven = cell<std::uint32_t>(7), fffe = cell<std::uint32_t>(0xFFFFFFFE);
    EXPECT_EQ(_get_stringid(ColumnType(0x90), seven.data()).raw(), 7);
    EXPECT_EQ(_get_stringid(ColumnType(0x90), fffe.data()).raw(), -2);
    // Doubles: any NaN is the error, negative infinity null, positive infinity a value.
    const std::uint64_t negative_nan = 0xFFF8000000000001ull;
    EXPECT_TRUE(_get_double(ColumnType(0x7C), &negative_nan).is_unknown());
    const double inf = INFINITY;
    EXPECT_FALSE(_get_double(ColumnType(0x7C), &inf).is_null());
    EXPECT_FALSE(_get_double(ColumnType(0x7C), &inf).is_unknown());
}

TEST(CellReaders, IndexChecks) {
    EXPECT_EQ(internal_message([] { _table_check_index(3, 3, 0, 1); }), "row index out of bounds");
    EXPECT_EQ(internal_message([] { _table_check_index(2, 3, 1, 1); }), "column index out of bounds");
    EXPECT_EQ(internal_message([] { _table_check_index(3, 3, 1, 1); }), "row index out of bounds"); // row first
    EXPECT_EQ(internal_message([] { _column_check_index(0, 0); }), "row index out of bounds");
    EXPECT_EQ(internal_message([] { _table_check_index(0, 1, 0, 1); }), "");
}

TEST(CellWriters, NullSentinels) {
    struct Case { std::uint16_t code; const char *bytes; };
    const Case cases[] = {{0xE0, "FF"}, {0x7C, "00 00 00 00 00 00 F0 FF"}, {0xB4, "01 00 00 80"}, {0x24, "81"},
                          {0x2C, "01 80"}, {0x3C, "01 00 00 00 00 00 00 80"}, {0x88, "FF FF"}, {0x30, "FF FF FF FF"}};
    for (const Case &c : cases) {
        unsigned char bytes[8] = {};
        const ColumnType type(c.code);
        _column_set_null(type, bytes);
        EXPECT_EQ(table_test::hex(std::string(reinterpret_cast<char *>(bytes), type.width())), c.bytes) << c.code;
    }
}

TEST(CellReaders, RowAccessorsAndNullTests) {
    RawColumn dates(Name("d"), ColumnType(0xA4), 3);
    const std::int8_t cells[] = {-127, -128, 12};
    std::memcpy(dates.writable_head(), cells, 3);
    EXPECT_TRUE(dates.is_null(0));
    EXPECT_FALSE(dates.is_error(0));
    EXPECT_TRUE(dates.is_error(1));
    EXPECT_EQ(dates.get_integer(2).raw(), 12); // a RawColumn row accepts a date column
    RawTable table(TableProperties(), {dates});
    EXPECT_EQ(internal_message([&] { get_integer(table, 2, 0); }), "invalid column type"); // the table does not
    EXPECT_EQ(get_date(table, 2, 0).raw(), 12);
    EXPECT_EQ(get_raw(table, 1, 0), -128);
    EXPECT_TRUE(is_null(table, 0, 0));
    EXPECT_TRUE(is_error(table, 1, 0));
    EXPECT_EQ(internal_message([&] { get_raw(table, 3, 0); }), "row index out of bounds");
    EXPECT_EQ(internal_message([&] { get_raw(table, 0, 1); }), "column index out of bounds");
    EXPECT_EQ(internal_message([&] { dates.get_integer(3); }), "row index out of bounds");

    RawColumn doubles(Name("x"), ColumnType(0x7C), 3);
    const std::uint64_t bits[] = {0xFFF0000000000000ull, 0xFFF8000000000001ull, 0x7FF0000000000000ull};
    std::memcpy(doubles.writable_head(), bits, sizeof bits);
    EXPECT_TRUE(doubles.is_null(0));
    EXPECT_TRUE(doubles.is_error(1)); // a negative NaN is an error, not null
    EXPECT_FALSE(doubles.is_null(1));
    EXPECT_FALSE(doubles.is_null(2));
    EXPECT_FALSE(doubles.is_error(2));
    EXPECT_TRUE(std::isinf(doubles.get_double(2).raw()));
}

TEST(CellTexts, FormatsChosenForEachInterpretation) {
    EXPECT_EQ(_normalized_string_format(ColumnType(0x20)), "0");
    EXPECT_EQ(_normalized_string_format(ColumnType(0x7C)), "0.#######");
    EXPECT_EQ(_normalized_string_format(ColumnType(0xE0)), "True;False");
    EXPECT_EQ(_normalized_string_format(ColumnType(0x11C)), "YYYY/MM/DD hh:mm:ss");
    EXPECT_EQ(internal_message([] { _normalized_string_format(ColumnType(0x90)); }), "Assertion failed: !column_type.is_string()");
    EXPECT_EQ(internal_message([] { _normalized_string_format(ColumnType(0xC4)); }),
              "Assertion failed: column_type.period_calendar()");
    ColumnProperties props;
    EXPECT_EQ(_display_string_format(ColumnType(0x34), props), "#,0");
    props.set_format("0.0");
    EXPECT_EQ(_display_string_format(ColumnType(0x34), props), "0.0");
    EXPECT_EQ(internal_message([&] { _display_string_format(ColumnType(0x90), props); }),
              "Assertion failed: !column_type.is_string()");
    const std::int32_t v = 1;
    EXPECT_EQ(internal_message([&] { _format_string(ColumnType(0x34), props, &v, "", nullptr, "en_US"); }),
              "Assertion failed: !format_string.empty()");
}

TEST(CellTexts, DisplayAndNormalizedTexts) {
    // Integers: the default display format groups thousands; "Format" replaces it.
    RawColumn ints(Name("i"), ColumnType(0x35), 3);
    const std::int32_t cells[] = {1234567, std::numeric_limits<std::int32_t>::min() + 1, std::numeric_limits<std::int32_t>::min()};
    std::memcpy(ints.writable_head(), cells, sizeof cells);
    EXPECT_EQ(ints.get_display_string(0, "en_US"), "1,234,567");
    EXPECT_EQ(ints.get_normalized_string(0, "en_US"), "1234567");
    EXPECT_EQ(ints.get_display_string(1, "en_US"), "");
    EXPECT_EQ(ints.get_display_string(2, "en_US"), "<unknown>");
    ints.properties().set_format("0");
    EXPECT_EQ(ints.get_display_string(0, "en_US"), "1234567");
    // A duration column formats with the locale's duration format whatever "Format" says.
    ints.properties().set_duration(true);
    const std::string duration = NumericFormat::duration("en_US").format(IntegerValue::from_raw(1234567));
    EXPECT_EQ(ints.get_display_string(0, "en_US"), duration);
    EXPECT_NE(duration, "1234567");

    // Fixed100: the normalized text ignores "Format".
    RawColumn hundredths(Name("f"), ColumnType(0x5C), 1);
    const std::int64_t cents = 12345;
    std::memcpy(hundredths.writable_head(), &cents, 8);
    hundredths.properties().set_format("0.0000");
    EXPECT_EQ(hundredths.get_normalized_string(0, "en_US"), "123.45");
    EXPECT_EQ(hundredths.get_display_string(0, "en_US"), "123.4500");

    // Dates, booleans and datetimes in their default formats.
    RawColumn dates(Name("d"), ColumnType(0xB4), 1);
    const std::int32_t day = 31; // 2000-02-01
    std::memcpy(dates.writable_head(), &day, 4);
    EXPECT_EQ(dates.get_display_string(0, "en_US"), "2000/02/01");
    RawColumn flags(Name("b"), ColumnType(0xE3), 4);
    const std::uint8_t booleans[] = {1, 0, 0xFF, 0xFE};
    std::memcpy(flags.writable_head(), booleans, 4);
    EXPECT_EQ(flags.get_display_string(0, "en_US"), "True");
    EXPECT_EQ(flags.get_display_string(1, "en_US"), "False");
    EXPECT_EQ(flags.get_display_string(2, "en_US"), "");
    EXPECT_EQ(flags.get_display_string(3, "en_US"), "<unknown>");
    flags.properties().set_format("Yes;No");
    EXPECT_EQ(flags.get_display_string(1, "en_US"), "No");
    EXPECT_EQ(flags.get_normalized_string(0, "en_US"), "True");
    RawColumn times(Name("t"), ColumnType(0x11C), 1);
    const DateTimeValue noon = DateTimeValue::from_parts(2001, 2, 3, 12, 0, 0);
    std::memcpy(times.writable_head(), &noon, 8);
    EXPECT_EQ(times.get_normalized_string(0, "en_US"), "2001/02/03 12:00:00");
    times.properties().set_timezone("America/New_York");
    EXPECT_EQ(times.get_display_string(0, "en_US"), "2001/02/03 07:00:00"); // shown in the column's zone
    EXPECT_EQ(times.get_normalized_string(0, "en_US"), "2001/02/03 12:00:00"); // never in a zone

    // Strings: the texts of the string table.
    const RawColumn strings = make_column(Name("s"), {"x", "", "y"}, "en_US");
    EXPECT_EQ(strings.get_display_string(0, "en_US"), "x");
    EXPECT_EQ(strings.get_display_string(1, "en_US"), "");
    RawTable table(TableProperties(), {strings, ints});
    EXPECT_EQ(get_display_string(table, 0, 0, "en_US"), "x");
    EXPECT_EQ(get_normalized_string(table, 0, 1, "en_US"), duration); // a duration column is a duration everywhere
}

namespace {
// A month calendar that cannot place indices above 100.
class BoundedCalendar : public Calendar::StandardYearMonthPeriodCalendar {
protected:
    std::string _format_index(PeriodIndexValue::index_t index, const char *format) const override {
        if (index > 100) throw std::out_of_range("no such period");
        return StandardYearMonthPeriodCalendar::_format_index(index, format);
    }
};
} // namespace

TEST(CellTexts, Periods) {
    auto calendar = std::make_shared<const BoundedCalendar>();
    const ColumnType type(0xC5, calendar); // 1-byte signed period with nulls and errors
    RawColumn periods(Name("p"), type, 4);
    const std::int8_t cells[] = {13, -127, -128, 120};
    std::memcpy(periods.writable_head(), cells, 4);
    EXPECT_EQ(periods.get_display_string(0, "en_US"), calendar->format(PeriodIndexValue::from_index(13)));
    EXPECT_EQ(periods.get_normalized_string(0, "en_US"), calendar->format(PeriodIndexValue::from_index(13)));
    EXPECT_EQ(periods.get_display_string(1, "en_US"), "");
    EXPECT_EQ(periods.get_display_string(2, "en_US"), "<unknown>");
    EXPECT_EQ(periods.get_display_string(3, "en_US"), "<unknown>"); // the calendar cannot place it
    EXPECT_EQ(_format_period(*calendar, PeriodIndexValue::from_index(0), "YYYY-MM"), "2000-01");
}

TEST(StringColumnFactory, Create) {
    StringColumnFactory factory;
    factory.values = {std::string("b"), StringColumnFactory::NullCell{}, std::string("a"), std::string("b")};
    const RawColumn column = factory.create(Name("F"), "en_US");
    std::vector<std::uint32_t> cells(4);
    std::memcpy(cells.data(), column.head(), 16);
    EXPECT_EQ(cells, (std::vector<std::uint32_t>{1, 0xFFFFFFFF, 0, 1}));
    EXPECT_EQ(column.string_table().string_count(), 2u);
    EXPECT_STREQ(column.string_table().get(0), "a");
    EXPECT_TRUE(column.type().is_nullable());
    EXPECT_FALSE(column.type().is_unknowable());
    EXPECT_EQ(factory.values.size(), 4u); // create leaves the factory as it was

    factory.values.push_back(StringColumnFactory::UnknownCell{});
    factory.values.push_back(std::string("")); // the empty text is a text, not null
    const RawColumn more = factory.create(Name("G"), "en_US");
    EXPECT_TRUE(more.type().is_unknowable());
    EXPECT_EQ(more.get_string(4).is_unknown(), true);
    EXPECT_STREQ(more.get_string(5).raw(), "");
    EXPECT_STREQ(more.string_table().get(0), "");

    const RawColumn empty = StringColumnFactory().create(Name("E"), "en_US");
    EXPECT_EQ(empty.row_count(), 0u);
    EXPECT_EQ(empty.string_table().string_count(), 0u);
    EXPECT_EQ(empty.type().code(), 0x90);
}
