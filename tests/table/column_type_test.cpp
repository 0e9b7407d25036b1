#include "table/column_type.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <functional>

using namespace Vantrel;
using namespace Vantrel::Table;
using Calendar::CalendarType;

namespace {

// The least concrete calendar: a kind, a description and a default format.
class TestCalendar : public Calendar::PeriodCalendar {
public:
    TestCalendar(CalendarType type, std::string description, std::string default_format)
        : PeriodCalendar(type), _description(std::move(description)), _default(std::move(default_format)) {}
    std::string describe() const override { return _description; }
    std::string default_format() const override { return _default; }

private:
    std::string _description, _default;
};

PeriodCalendarPtr quarters(std::string format = "YYYY \\QQ") {
    return std::make_shared<TestCalendar>(CalendarType::STANDARD_YEAR_QUARTER, "standard year-quarter", format);
}

template <typename E>
std::string message_of(const std::function<void()> &f) {
    try {
        f();
    } catch (const E &e) {
        return e.what();
    } catch (const std::exception &e) {
        ADD_FAILURE() << "wrong exception type: " << e.what();
        return "";
    }
    ADD_FAILURE() << "no exception";
    return "";
}

std::string internal(const std::string &message) { return "[internal error] " + message; }

constexpr std::uint16_t INT = 32, FIX = 64, DBL = 96, STR = 128, DATE = 160, PER = 192, BOOL = 224, DT = 256;
constexpr std::uint16_t W1 = 0, W2 = 8, W4 = 16, W8 = 24, S = 4, N = 1, U = 2;

} // namespace

TEST(ColumnType, CodeFields) {
    const ColumnType t(INT | W4 | S | N);
    EXPECT_EQ(t.code(), 0x35);
    EXPECT_EQ(t.interpretation(), TypeInterpretation::INTEGER);
    EXPECT_EQ(t.width(), 4u);
    EXPECT_TRUE(t.is_signed());
    EXPECT_TRUE(t.is_nullable());
    EXPECT_FALSE(t.is_unknowable());
    EXPECT_TRUE(t.is_integer());
    EXPECT_FALSE(t.is_fixed100());
    const ColumnType d(DT | W8 | S | U);
    EXPECT_TRUE(d.is_datetime());
    EXPECT_FALSE(d.is_date()); // 256 is not 160 plus flags
    EXPECT_EQ(d.width(), 8u);
    EXPECT_TRUE(d.is_unknowable());
    EXPECT_TRUE(ColumnType().is_open());
    EXPECT_EQ(ColumnType(TypeInterpretation::DATE, TypeWidth::TWO_BYTES, TypeSignedness::UNSIGNED).code(), DATE | W2);
}

TEST(ColumnType, Validation) {
    // Valid codes of every interpretation.
    for (std::uint16_t code : {INT | W1, INT | W8 | S, FIX | W2 | S | N | U, DBL | W8 | S, STR | W1, STR | W4,
                               DATE | W2, DATE | W4 | S, PER | W2, PER | W1 | S, BOOL | W1 | N | U, DT | W1,
                               DT | W4, DT | W8 | S}) {
        EXPECT_NO_THROW(ColumnType{code}) << code;
    }
    struct Case { std::uint16_t code; const char *message; };
    const Case bad[] = {
        {DBL | W4 | S, "invalid column type: double (32 bits)"},                 // rule 1
        {DBL | W8, "invalid column type: double (64 bits)"},                     // rule 3 (0x78)
        {BOOL | W2, "invalid column type: boolean"},                             // rule 2
        {BOOL | W1 | S | N, "invalid column type: boolean (nulls)"},             // rule 2
        {INT | W8, "invalid column type: integer (64 bits, unsigned)"},          // rule 3
        {DATE | W4, "invalid column type: date (32 bits, unsigned)"},            // rule 4 (0xB0)
        {DATE | W8 | S, "invalid column type: date (64 bits, signed)"},          // rule 4
        {STR | W1 | S, "invalid column type: string (8 bits, signed)"},          // rule 5
        {STR | W8, "invalid column type: string (64 bits, unsigned)"},           // rule 3 before rule 5
        {STR | W8 | S | N, "invalid column type: string (64 bits, signed, nulls)"}, // rule 5
    };
    for (const auto &c : bad)
        EXPECT_EQ(message_of<InternalError>([&] { ColumnType{c.code}; }), internal(c.message)) << c.code;
    for (std::uint16_t code : {0x0000, 0x0018, 0x0120, 0xFFFF}) {
        EXPECT_EQ(message_of<InternalError>([&] { ColumnType{code}; }), internal("invalid column type interpretation"))
            << code;
    }
    // Through the calendar constructor the open type can be built.
    EXPECT_TRUE(ColumnType(0, nullptr).is_open());
}

TEST(ColumnType, Describe) {
    struct Case { std::uint16_t code; const char *text; };
    const Case cases[] = {
        {INT | W4 | S | N, "integer (32 bits, signed, nulls)"},
        {0x3D, "integer (64 bits, signed, nulls)"},
        {0x7D, "double (64 bits, nulls)"},
        {DBL | W8 | S | N | U, "double (64 bits, nulls, errors)"},
        {0x90, "string (32 bits, unsigned)"},
        {0xE3, "boolean (nulls, errors)"},
        {BOOL | W1 | U, "boolean (errors)"},
        {BOOL | W1, "boolean"},
        {FIX | W2 | U, "fixed100 (16 bits, unsigned, errors)"},
        {DT | W8 | S, "datetime (64 bits, signed)"},
        {DATE | W1 | N, "date (8 bits, unsigned, nulls)"},
    };
    for (const auto &c : cases) EXPECT_EQ(ColumnType(c.code).describe(), c.text);
    EXPECT_EQ(ColumnType(PER | W2 | S | N, quarters()).describe(),
              "period (standard year-quarter, 16 bits, signed, nulls)");
    EXPECT_EQ(message_of<AssertionFailureError>([] { ColumnType(PER | W2).describe(); }),
              internal("Assertion failed: period_calendar()"));
    EXPECT_EQ(message_of<InternalError>([] { ColumnType(5, nullptr).describe(); }), internal("invalid column type 5"));
    EXPECT_EQ(ColumnType(STR | W2).describe_interpretation(), "string");
}

TEST(ColumnType, DefaultFormat) {
    struct Case { std::uint16_t code; const char *format; };
    const Case cases[] = {
        {INT | W4 | S, "#,0"}, {FIX | W8 | S, "#,##0.0#"}, {DBL | W8 | S, "#,##0.0######"}, {STR | W4, ""},
        {DATE | W4 | S, "YYYY/MM/DD"}, {BOOL | W1, "True;False"}, {DT | W8 | S, "YYYY/MM/DD hh:mm:ss"},
    };
    for (const auto &c : cases) EXPECT_EQ(ColumnType(c.code).default_format(), c.format);
    const PeriodCalendarPtr calendar = quarters();
    const ColumnType period(PER | W2, calendar);
    EXPECT_EQ(period.default_format(), "YYYY \\QQ");
    calendar->set_format("YYYY-Q");
    EXPECT_EQ(period.default_format(), "YYYY-Q"); // the calendar's current format, copied
    EXPECT_EQ(message_of<AssertionFailureError>([] { ColumnType(PER | W2).default_format(); }),
              internal("Assertion failed: period_calendar()"));
    EXPECT_EQ(message_of<InternalError>([] { ColumnType(0, nullptr).default_format(); }),
              internal("invalid column type 0"));
}

TEST(ColumnType, Makers) {
    EXPECT_EQ(ColumnType::string_column(2).code(), STR | W2);
    EXPECT_EQ(ColumnType::date_column(4, TypeSignedness::SIGNED).code(), DATE | W4 | S);
    EXPECT_EQ(ColumnType::datetime_column(8, TypeSignedness::SIGNED).code(), DT | W8 | S);
    const ColumnType p = ColumnType::period_column(2, TypeSignedness::UNSIGNED);
    EXPECT_EQ(p.code(), PER | W2);
    EXPECT_EQ(p.period_calendar(), nullptr);

    struct Case { std::function<void()> make; bool assertion; const char *message; };
    const Case cases[] = {
        {[] { ColumnType::string_column(8); }, true, "Assertion failed: width <= sizeof(StringIndex)"},
        {[] { ColumnType::string_column(0); }, false, "Unreachable"},
        {[] { ColumnType::string_column(3); }, false, "Unreachable"},
        {[] { ColumnType::date_column(8, TypeSignedness::SIGNED); }, true,
         "Assertion failed: width <= sizeof(DateValue::raw_t)"},
        {[] { ColumnType::date_column(3, TypeSignedness::SIGNED); }, false, "invalid column width 3"},
        {[] { ColumnType::date_column(4, TypeSignedness::UNSIGNED); }, false,
         "invalid column type: date (32 bits, unsigned)"},
        {[] { ColumnType::period_column(8, TypeSignedness::SIGNED); }, true,
         "Assertion failed: width <= sizeof(PeriodIndexValue::index_t)"},
        {[] { ColumnType::period_column(0, TypeSignedness::SIGNED); }, false, "invalid column width 0"},
        {[] { ColumnType::datetime_column(4, TypeSignedness::SIGNED); }, true,
         "Assertion failed: width == sizeof(DateTimeValue::raw_t)"},
        {[] { ColumnType::datetime_column(8, TypeSignedness::UNSIGNED); }, false,
         "invalid column type: datetime (64 bits, unsigned)"},
    };
    for (const auto &c : cases) {
        if (c.assertion)
            EXPECT_EQ(message_of<AssertionFailureError>(c.make), internal(c.message));
        else
            EXPECT_EQ(message_of<InternalError>(c.make), internal(c.message));
    }
}

TEST(ColumnType, ConvertWidth) {
    EXPECT_EQ(ColumnType::convert_width(1), TypeWidth::ONE_BYTE);
    EXPECT_EQ(ColumnType::convert_width(2), TypeWidth::TWO_BYTES);
    EXPECT_EQ(ColumnType::convert_width(4), TypeWidth::FOUR_BYTES);
    EXPECT_EQ(ColumnType::convert_width(8), TypeWidth::EIGHT_BYTES);
    for (std::uint8_t bad : {0, 3, 5, 16, 255})
        EXPECT_EQ(message_of<InternalError>([&] { ColumnType::convert_width(bad); }),
                  internal("invalid column width " + std::to_string(bad)));
}

TEST(ColumnType, FlagVariants) {
    const PeriodCalendarPtr calendar = quarters();
    const ColumnType p(PER | W2, calendar);
    const ColumnType all = p.with_nulls().with_unknowns().with_sign();
    EXPECT_EQ(all.code(), PER | W2 | N | U | S);
    EXPECT_EQ(all.period_calendar(), calendar); // shared, not copied
    EXPECT_EQ(all.as_non_nullable().as_non_unknowable().as_unsigned(), p);
    EXPECT_EQ(p.code(), PER | W2); // unchanged
    EXPECT_EQ(message_of<InternalError>([] { ColumnType(STR | W1).with_sign(); }),
              internal("invalid column type: string (8 bits, signed)"));
    EXPECT_EQ(message_of<InternalError>([] { ColumnType(DBL | W8 | S).as_unsigned(); }),
              internal("invalid column type: double (64 bits)"));
}

TEST(ColumnType, Widening) {
    EXPECT_EQ(ColumnType(INT | W4).as_wider_type().code(), INT | W8 | S);
    EXPECT_EQ(ColumnType(INT | W1).as_wider_type().code(), INT | W2);
    EXPECT_EQ(ColumnType(INT | W2 | S | N).as_wider_type().code(), INT | W4 | S | N);
    EXPECT_EQ(ColumnType(DATE | W1 | S).as_wider_type().code(), DATE | W2 | S);
}

TEST(ColumnType, WideningFailures) {
    EXPECT_EQ(message_of<AssertionFailureError>([] { ColumnType(DBL | W8 | S).as_wider_type(); }),
              internal("Assertion failed: !is_double()"));
    EXPECT_EQ(message_of<AssertionFailureError>([] { ColumnType(INT | W8 | S).as_wider_type(); }),
              internal("Assertion failed: width() < 8"));
    // An unsigned 2-byte date keeps its sign and becomes the refused unsigned 4-byte date.
    EXPECT_EQ(message_of<InternalError>([] { ColumnType(DATE | W2).as_wider_type(); }),
              internal("invalid column type: date (32 bits, unsigned)"));
    EXPECT_EQ(message_of<InternalError>([] { ColumnType(STR | W4).as_wider_type(); }),
              internal("invalid column type: string (64 bits, signed)"));
    EXPECT_EQ(message_of<InternalError>([] { ColumnType(DATE | W4 | S).as_wider_type(); }),
              internal("invalid column type: date (64 bits, signed)"));
}

TEST(ColumnType, WidenedAndWithWidth) {
    const PeriodCalendarPtr calendar = quarters();
    EXPECT_EQ(ColumnType(BOOL | W1 | N).widened().code(), BOOL | W1 | N);
    EXPECT_EQ(ColumnType(STR | W1 | U).widened().code(), STR | W4 | U);
    EXPECT_EQ(ColumnType(DATE | W1).widened().code(), DATE | W4 | S);
    EXPECT_EQ(ColumnType(PER | W2, calendar).widened(), ColumnType(PER | W4 | S, calendar));
    EXPECT_EQ(ColumnType(INT | W1 | N).widened().code(), INT | W8 | S | N);
    EXPECT_EQ(ColumnType(DT | W1).widened().code(), DT | W8 | S);
    EXPECT_EQ(ColumnType(FIX | W2).with_width(TypeWidth::EIGHT_BYTES).code(), FIX | W8 | S);
    EXPECT_EQ(ColumnType(FIX | W2).with_width(TypeWidth::ONE_BYTE).code(), FIX | W1);
    EXPECT_EQ(ColumnType(DATE | W1).with_width(TypeWidth::FOUR_BYTES).code(), DATE | W4 | S);
    EXPECT_EQ(ColumnType(PER | W1, calendar).with_width(TypeWidth::TWO_BYTES).period_calendar(), calendar);
}

TEST(ColumnType, AccommodatingType) {
    const auto acc = [](std::uint16_t a, std::uint16_t b) {
        return ColumnType::accommodating_type(ColumnType(a), ColumnType(b));
    };
    EXPECT_EQ(acc(INT | W1, INT | W1 | S)->code(), INT | W2 | S);
    EXPECT_EQ(acc(INT | W1 | S, INT | W1)->code(), INT | W2 | S);
    EXPECT_EQ(acc(INT | W4, INT | W2 | S)->code(), INT | W8 | S);
    EXPECT_EQ(acc(INT | W2 | S, INT | W4 | S)->code(), INT | W4 | S);
    EXPECT_EQ(acc(INT | W2, INT | W1)->code(), INT | W2); // two unsigned stay unsigned
    EXPECT_EQ(acc(INT | W4 | S | N, INT | W8 | S)->code(), INT | W8 | S | N);
    EXPECT_EQ(acc(INT | W8 | S | U, INT | W1)->code(), INT | W8 | S | U);
    EXPECT_EQ(acc(DBL | W8 | S, DBL | W8 | S | N)->code(), DBL | W8 | S | N);
    EXPECT_FALSE(acc(INT | W2, STR | W1).has_value());
    EXPECT_FALSE(acc(INT | W2, DATE | W2).has_value());
    EXPECT_EQ(ColumnType::accommodating_type(ColumnType(), ColumnType(DATE | W4 | S | N))->code(), DATE | W4 | S | N);
    EXPECT_EQ(ColumnType::accommodating_type(ColumnType(DATE | W2), ColumnType())->code(), DATE | W2);
    // Equal widths give the second, with its calendar.
    const PeriodCalendarPtr first = quarters(), second = quarters();
    const auto same = ColumnType::accommodating_type(ColumnType(PER | W2, first), ColumnType(PER | W2 | N, second));
    ASSERT_TRUE(same);
    EXPECT_EQ(same->period_calendar(), second);
    EXPECT_TRUE(same->is_nullable());
}

TEST(ColumnType, AccommodatingPeriodTypes) {
    const auto a = ColumnType(PER | W2, quarters());
    const auto other_format = ColumnType(PER | W2, quarters("YYYY-Q"));
    const auto other_kind = ColumnType(
        PER | W2, std::make_shared<TestCalendar>(CalendarType::STANDARD_YEAR_MONTH, "months", "YYYY \\QQ"));
    EXPECT_TRUE(ColumnType::accommodating_type(a, ColumnType(PER | W1 | S, quarters())).has_value());
    EXPECT_FALSE(ColumnType::accommodating_type(a, other_format).has_value());
    EXPECT_FALSE(ColumnType::accommodating_type(a, other_kind).has_value());
    // A period type without calendar does not reconcile with one that has a calendar.
    EXPECT_FALSE(ColumnType::accommodating_type(a, ColumnType(PER | W2)).has_value());
}

TEST(ColumnType, AccommodatingList) {
    EXPECT_EQ(message_of<AssertionFailureError>([] { ColumnType::accommodating_type(std::vector<ColumnType>{}); }),
              internal("Assertion failed: !ts.empty()"));
    EXPECT_EQ(ColumnType::accommodating_type({ColumnType(INT | W1)})->code(), INT | W1);
    EXPECT_EQ(ColumnType::accommodating_type({ColumnType(INT | W1), ColumnType(INT | W1 | S), ColumnType(INT | W2 | N)})
                  ->code(),
              INT | W4 | S | N);
    EXPECT_FALSE(ColumnType::accommodating_type(
                     {ColumnType(INT | W1), ColumnType(STR | W1), ColumnType(INT | W1)})
                     .has_value());
}

TEST(ColumnType, InterpretationNames) {
    struct Case { TypeInterpretation i; const char *name; };
    const Case cases[] = {
        {TypeInterpretation::INTEGER, "integer"}, {TypeInterpretation::FIXED100, "fixed100"},
        {TypeInterpretation::DOUBLE, "double"},   {TypeInterpretation::STRING, "string"},
        {TypeInterpretation::DATE, "date"},       {TypeInterpretation::PERIOD, "period"},
        {TypeInterpretation::BOOLEAN, "boolean"}, {TypeInterpretation::DATETIME, "datetime"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ColumnType::interpretation_name(c.i), c.name);
        EXPECT_EQ(ColumnType::interpretation_to_string(c.i), c.name);
        EXPECT_EQ(parse_interpretation(c.name), c.i);
    }
    EXPECT_EQ(parse_interpretation("datetime"), TypeInterpretation::DATETIME);
    for (const char *bad : {"Integer", "", "date ", "dat", "DATE"}) {
        EXPECT_EQ(message_of<AssertionFailureError>([&] { parse_interpretation(bad); }),
                  internal("Assertion failed: false")) << bad;
    }
    EXPECT_EQ(message_of<InternalError>([] { ColumnType::interpretation_name(static_cast<TypeInterpretation>(40)); }),
              internal("Unreachable"));
}

TEST(ColumnType, CellSentinels) {
    static_assert(CellSentinels<std::int8_t>::null == -127 && CellSentinels<std::int8_t>::error == -128);
    static_assert(CellSentinels<std::int16_t>::null == -32767 && CellSentinels<std::int16_t>::error == -32768);
    static_assert(static_cast<std::uint32_t>(CellSentinels<std::int32_t>::null) == 0x80000001u);
    static_assert(static_cast<std::uint64_t>(CellSentinels<std::int64_t>::null) == 0x8000000000000001u);
    static_assert(static_cast<std::uint64_t>(CellSentinels<std::int64_t>::error) == 0x8000000000000000u);
    static_assert(CellSentinels<std::uint8_t>::null == 0xFF && CellSentinels<std::uint8_t>::error == 0xFE);
    static_assert(CellSentinels<std::uint16_t>::null == 0xFFFF && CellSentinels<std::uint16_t>::error == 0xFFFE);
    static_assert(CellSentinels<std::uint32_t>::null == 0xFFFFFFFFu && CellSentinels<std::uint32_t>::error == 0xFFFFFFFEu);
    EXPECT_TRUE(CellSentinels<double>::is_sentinel(-std::numeric_limits<double>::infinity()));
    EXPECT_TRUE(CellSentinels<double>::is_sentinel(-std::nan("")));
    EXPECT_FALSE(CellSentinels<double>::is_sentinel(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(CellSentinels<std::int16_t>::is_sentinel(-32766));
}

TEST(ColumnType, DispatchCodes) {
    EXPECT_EQ(ColumnType::width_code(1), 0);
    EXPECT_EQ(ColumnType::width_code(8), 3);
    EXPECT_EQ(ColumnType::add_signedness_code(2, TypeSignedness::SIGNED), 4);
    EXPECT_EQ(ColumnType::add_signedness_code(2, TypeSignedness::UNSIGNED), 5);
    EXPECT_EQ(message_of<InternalError>([] { ColumnType::width_code(3); }), internal("Bad value!"));
    EXPECT_EQ(message_of<InternalError>([] { ColumnType::add_signedness_code(4, TypeSignedness::SIGNED); }),
              internal("Bad value!"));
    EXPECT_EQ(message_of<InternalError>(
                  [] { ColumnType::add_signedness_code(0, static_cast<TypeSignedness>(2)); }),
              internal("Bad value!"));
}

TEST(ColumnType, TypedIntegerPointer) {
    const std::int64_t cell = -5;
    const void *p = &cell;
    struct Case { std::uint16_t code; std::size_t alternative; };
    const Case cases[] = {
        {INT | W1, 0}, {INT | W2, 1}, {DATE | W4 | S, 5}, {STR | W4, 2},
        {INT | W1 | S, 3}, {PER | W2 | S, 4}, {DT | W8 | S, 6},
    };
    for (const auto &c : cases) {
        const ColumnType type = c.code == (PER | W2 | S) ? ColumnType(c.code, quarters()) : ColumnType(c.code);
        EXPECT_EQ(typed_integer_pointer(p, type).index(), c.alternative) << c.code;
    }
    EXPECT_EQ(*std::get<const std::int64_t *>(typed_integer_pointer(p, ColumnType(INT | W8 | S))), -5);
    // The one unsigned 8-byte code a type can carry is the open type of width 8 (code 24).
    EXPECT_EQ(message_of<InternalError>([&] { typed_integer_pointer(p, ColumnType(W8, nullptr)); }),
              internal("invalid column type 24"));
}

TEST(ColumnType, BinaryForm) {
    for (IO::Format format : {IO::Format::LOCAL, IO::Format::REMOTE}) {
        std::ostringstream bytes;
        {
            IO::StdSink sink(bytes);
            IO::OutputStream stream(sink, format);
            ColumnType(INT | W4 | S | N).binwrite(stream);
            ColumnType(PER | W2 | S, quarters()).binwrite(stream); // the calendar is not written
            ColumnType(DT | W8 | S | U).binwrite(stream);
        }
        EXPECT_EQ(bytes.str(), std::string("\x35\x00\xcc\x00\x1e\x01", 6));
    }
}
