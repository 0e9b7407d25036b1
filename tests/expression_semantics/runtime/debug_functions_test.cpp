// Printers, the info consistency check, integer counters, sorted lookups and small computations.
#include "tests/expression_semantics/runtime/runtime_test_support.hpp"

#include "expression_semantics/runtime/calendar_functions.hpp"
#include "expression_semantics/runtime/debug_functions.hpp"

#include "genesis/env.hpp"

#include <cmath>
#include <numbers>
#include <sstream>

using namespace runtime_test;
using Table::Calendar::PeriodElement;

namespace {

template <class F>
std::string stderr_of(F &&f) {
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    f();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "") << "standard output carries the engine's protocol only";
    return testing::internal::GetCapturedStderr();
}

} // namespace

TEST(DebugPrinters, LinesInTheLog) {
    TestEnv t;
    const Logger *l = t.logger();
    debug_boolean(l, "x", 5);
    debug_boolean(l, "b", -1);
    debug_boolean(l, "b", -2);
    debug_boolean(l, "b", 1);
    debug_boolean(l, "b", 0);
    debug_date(l, "d", DATE_NULL);
    debug_date(l, "d", DATE_UNKNOWN);
    debug_date(l, "d", day(2024, 5, 15));
    debug_integer(l, "i", 42);
    debug_integer(l, "i", INTEGER_NULL);
    debug_integer(l, "i", INTEGER_UNKNOWN);
    debug_double(l, "f", 0.5);
    debug_double(l, "f", DOUBLE_NULL);
    debug_double(l, "f", DOUBLE_UNKNOWN);
    debug_fixed100(l, "m", 1234);
    debug_string(l, "s", nullptr);
    debug_string(l, "s", "a");
    const auto calendar = standard_calendar();
    const auto quarters = calendar->period_calendar(PeriodElement::YEAR_QUARTER);
    debug_period(l, "p", quarters->period(DateValue::from_raw(day(2024, 5, 15))).raw(), address_of(*quarters));
    debug_period(l, "p", PERIOD_UNKNOWN, address_of(*quarters));
    const std::vector<std::string> expected = {
        "DEBUG: x: BAD!",     "DEBUG: b: NULL",       "DEBUG: b: ERROR",        "DEBUG: b: True",
        "DEBUG: b: False",    "DEBUG: d: '<null>'",   "DEBUG: d: '<unknown>'",  "DEBUG: d: '2024/05/15'",
        "DEBUG: i: 42",       "DEBUG: i: NULL",       "DEBUG: i: ERROR",        "DEBUG: f: 0.500000",
        "DEBUG: f: NULL",     "DEBUG: f: ERROR",      "DEBUG: m: 12.340000",    "DEBUG: s: <null>",
        "DEBUG: s: 'a'",      "DEBUG: p: 2024 Q2",    "DEBUG: p: ERROR"};
    EXPECT_EQ(t.messages(LogLevel::INFO), expected);
    // Below INFO nothing is logged.
    TestEnv quiet;
    quiet.env.logger.set_level(LogLevel::WARNING);
    debug_integer(quiet.logger(), "i", 1);
    EXPECT_TRUE(quiet.env.logger.entries().empty());
}

TEST(DumpPrinters, StandardErrorOnly) {
    const std::string written = stderr_of([] {
        dump_boolean("b", 1);
        dump_date("d", day(2024, 5, 15));
        dump_date("d", DATE_NULL);
        dump_datetime("t", DATETIME_NULL);
        dump_datetime("t", DATETIME_UNKNOWN);
        dump_datetime("t", DateTimeValue::from_parts(2024, 5, 15, 5, 4, 3).raw());
        dump_double("f", 2.0);
        dump_fixed100("m", -50);
        dump_integer("i", INTEGER_NULL);
        dump_message("hello");
        dump_pointer("at", nullptr);
        dump_string("s", nullptr);
        dump_string("s", UNKNOWN_STRING);
        dump_string("s", "x");
    });
    EXPECT_EQ(written, "DEBUG: b: True\n"
                       "DEBUG: d: '2024/05/15'\n"
                       "DEBUG: d: ''\n"
                       "DEBUG: t: '<null>'\n"
                       "DEBUG: t: '<unknown>'\n"
                       "DEBUG: t: '2024/05/15 05:04:03'\n"
                       "DEBUG: f: 2.000000\n"
                       "DEBUG: m: -0.500000\n"
                       "DEBUG: i: NULL\n"
                       "hello\n"
                       "at: (nil)\n"
                       "DEBUG: s: <null>\n"
                       "DEBUG: s: <unknown>\n"
                       "DEBUG: s: 'x'\n");
}

TEST(InfoHelper, OneValueForAllRows) {
    TestEnv t;
    const std::int64_t same[] = {INTEGER_NULL, 5, INTEGER_NULL, 5};
    EXPECT_EQ(info_helper_integer(&t.env, NO_ROW, NO_COLUMN, same, 4), 5);
    const std::int64_t nulls[] = {INTEGER_NULL, INTEGER_NULL};
    EXPECT_EQ(info_helper_integer(&t.env, NO_ROW, NO_COLUMN, nulls, 2), INTEGER_NULL);
    EXPECT_EQ(info_helper_integer(&t.env, NO_ROW, NO_COLUMN, nullptr, 0), INTEGER_NULL);
    EXPECT_TRUE(t.errors().empty());
    const std::int64_t differ[] = {5, 7};
    EXPECT_EQ(info_helper_integer(&t.env, NO_ROW, NO_COLUMN, differ, 2), INTEGER_UNKNOWN);
    EXPECT_EQ(t.errors(), std::vector<std::string>{"_info_helper() error: string 5 != 7"});

    TestEnv u;
    StringAllocations r;
    const char *texts[] = {nullptr, "a", "a", nullptr};
    EXPECT_EQ(text_of(info_helper_string(&u.env, NO_ROW, NO_COLUMN, &r, texts, 4)), "a");
    const char *none[] = {nullptr};
    EXPECT_EQ(text_of(info_helper_string(&u.env, NO_ROW, NO_COLUMN, &r, none, 1)), "<NULL>");
    const char *empty[] = {"", ""};
    EXPECT_EQ(text_of(info_helper_string(&u.env, NO_ROW, NO_COLUMN, &r, empty, 2)), "<NULL>");
    const char *empty_and_a[] = {"", "a", nullptr, "a", ""}; // empty texts are nulls
    EXPECT_EQ(text_of(info_helper_string(&u.env, NO_ROW, NO_COLUMN, &r, empty_and_a, 5)), "a");
    EXPECT_TRUE(u.errors().empty());
    const char *two[] = {"a", "b"};
    EXPECT_EQ(text_of(info_helper_string(&u.env, NO_ROW, NO_COLUMN, &r, two, 2)), "<UNKNOWN>");
    EXPECT_EQ(u.errors(), std::vector<std::string>{"_info_helper() error: string \"a\" != \"b\""});
}

TEST(IntegerCounters, DistinctValuesPerWidth) {
    IntegerCounter *small = integer_counter_new(2);
    for (std::int16_t v : {1, 1, 2}) integer_counter_add_int16(small, v);
    EXPECT_EQ(integer_counter_read(small), 2);
    IntegerCounter *other = integer_counter_new(2);
    for (std::int16_t v : {2, 3, -32768}) integer_counter_add_int16(other, v);
    integer_counter_combine(small, other);
    EXPECT_EQ(integer_counter_read(small), 4);
    EXPECT_EQ(integer_counter_read(other), 3); // unchanged
    IntegerCounter *wide = integer_counter_new(8);
    integer_counter_add_int64(wide, INTEGER_NULL);
    integer_counter_add_int64(wide, 1LL << 40);
    EXPECT_EQ(integer_counter_read(wide), 2);
    EXPECT_THROW(integer_counter_add_int32(wide, 1), std::bad_variant_access);
    try {
        integer_counter_combine(small, wide);
        FAIL();
    } catch (const AssertionFailureError &error) {
        EXPECT_STREQ(error.what(), "[internal error] Assertion failed: a->index() == b->index()");
    }
    try {
        integer_counter_new(3);
        FAIL();
    } catch (const AssertionFailureError &error) {
        EXPECT_STREQ(error.what(), "[internal error] Assertion failed: false");
    }
    IntegerCounter *bytes = integer_counter_new(1);
    for (int v = -128; v < 128; ++v) integer_counter_add_int8(bytes, static_cast<std::int8_t>(v));
    EXPECT_EQ(integer_counter_read(bytes), 256);
    IntegerCounter *words = integer_counter_new(4);
    integer_counter_add_int32(words, 7);
    EXPECT_EQ(integer_counter_read(words), 1);
    for (IntegerCounter *c : {small, other, wide, bytes, words}) integer_counter_free(c);
    integer_counter_free(nullptr);
}

TEST(SortedLookups, Int64AndBytes) {
    const std::int64_t values[] = {-9, -1, 0, 4, 4, 100};
    for (std::int64_t v : std::initializer_list<std::int64_t>{-9, -1, 0, 4, 100}) EXPECT_EQ(sorted_int64_contains(values, 6, v), 1) << v;
    for (std::int64_t v : std::initializer_list<std::int64_t>{-10, 1, 5, 101, INTEGER_UNKNOWN}) EXPECT_EQ(sorted_int64_contains(values, 6, v), 0) << v;
    EXPECT_EQ(sorted_int64_contains(nullptr, 0, 4), 0);
    const char keys[] = "aaa" "abc" "abd" "b\0\0" "zzz";
    for (const char *key : {"aaa", "abd", "zzz"}) EXPECT_EQ(sorted_bytes_contains(keys, key, 5, 3), 1) << key;
    const char b_key[3] = {'b', '\0', '\0'};
    EXPECT_EQ(sorted_bytes_contains(keys, b_key, 5, 3), 1);
    for (const char *key : {"aab", "abe", "zzy", "\xff\xff\xff"}) EXPECT_EQ(sorted_bytes_contains(keys, key, 5, 3), 0) << key;
    EXPECT_EQ(sorted_bytes_contains(keys, "aaa", 0, 3), 0);
}

TEST(Ages, WithoutACalendar) {
    EXPECT_EQ(age_years(day(2000, 2, 29), day(2001, 2, 28)), 0);
    EXPECT_EQ(age_years(day(2000, 2, 29), day(2001, 3, 1)), 1);
    EXPECT_EQ(age_years(day(1990, 6, 15), day(2024, 6, 15)), 34);
    EXPECT_EQ(age_years(day(2030, 1, 1), day(2024, 1, 1)), 0);
    EXPECT_EQ(age_years(DATE_NULL, day(2024, 1, 1)), -1);
    EXPECT_EQ(age_years(day(2024, 1, 1), DATE_NULL), -1);
}

TEST(GreatCircle, KilometresAgainstPython) {
    EXPECT_EQ(great_circle_km(0, 0, 0, 0), 0.0);
    // The law of cosines in doubles leaves a few centimetres for identical points elsewhere.
    EXPECT_LT(great_circle_km(10, 20, 10, 20), 1e-3);
    EXPECT_DOUBLE_EQ(great_circle_km(0, 0, 0, 180), 6371.0 * std::numbers::pi);
    const char *points[] = {"51.5,-0.12,40.7,-74.0", "0,0,0,180", "-33.9,151.2,35.7,139.7", "90,0,-90,0",
                            "12.5,7.25,12.5000001,7.25"};
    std::string arguments = "great_circle";
    for (const char *p : points) arguments += std::string(" ") + p;
    const auto lines = oracle_lines(arguments);
    ASSERT_EQ(lines.size(), std::size(points));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        double v[4];
        std::istringstream in(std::string(points[i]));
        char comma;
        in >> v[0] >> comma >> v[1] >> comma >> v[2] >> comma >> v[3];
        EXPECT_NEAR(great_circle_km(v[0], v[1], v[2], v[3]), std::stod(lines[i]), 1e-9) << points[i];
    }
}

TEST(RequestTime, NowIsTheEnvironmentsTime) {
    Genesis::Env env(Logger(Logger::Sink()), nullptr, "", nullptr);
    EXPECT_EQ(now(&env), env.now.raw());
    EXPECT_EQ(now(&env), now(&env));
    EXPECT_EQ(DateTimeValue::from_raw(now(&env)).time_part().raw() % 1000, 0u); // whole seconds
}

TEST(NamedCounters, IncrementAndTake) {
    EXPECT_EQ(named_counter_take("runtime-test-counter"), 0u);
    for (int i = 0; i < 3; ++i) named_counter_increment("runtime-test-counter");
    EXPECT_EQ(named_counter_take("runtime-test-counter"), 3u);
    EXPECT_EQ(named_counter_take("runtime-test-counter"), 0u);
}

TEST(TestError, Throws) {
    try {
        raise_test_error();
        FAIL();
    } catch (const std::logic_error &error) {
        EXPECT_STREQ(error.what(), "HEY THERE");
    }
}
