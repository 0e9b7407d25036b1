// The date format object: sections, writing and reading DateValues, and the whole date range
// against Python's calendar.
#include "types/date_format.hpp"

#include "python_oracle.hpp"
#include "types/datetime_errors.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>

using namespace Vantrel;

namespace {

template <class Error>
std::string error_of(const std::function<void()> &action) {
    try {
        action();
    } catch (const Error &error) {
        return error.what();
    } catch (const std::exception &other) {
        return std::string("wrong error class: ") + other.what();
    }
    return "";
}

DateValue ymd(int year, int month, int day) { return DateValue::from_date_internal(year, month, day); }

} // namespace

TEST(DateParser, Sections) {
    struct Case {
        const char *format;
        const char *expected_format;
        const char *null_text;
        const char *unknown_text;
        bool default_format;
    };
    const Case cases[] = {
        {"", "YYYY/MM/DD", "", "<unknown>", true},
        {"YYYY/MM/DD", "YYYY/MM/DD", "", "<unknown>", true},
        {"yyyy/mm/dd", "yyyy/mm/dd", "", "<unknown>", false},
        {"DD.MM.YYYY", "DD.MM.YYYY", "", "<unknown>", false},
        {"YYYY/MM/DD;-;?", "YYYY/MM/DD", "-", "?", true},
        {"MMM D, YYYY;(none)", "MMM D, YYYY", "(none)", "<unknown>", false},
        {"YYYY;\"\";n/a", "YYYY", "", "n/a", false},
        {"YYYY;;n/a", "YYYY", "", "n/a", false},
        {";x;\"\"", "YYYY/MM/DD", "x", "", true},
        {"a\\;b", "a\\;b", "", "<unknown>", false},
    };
    for (const auto &c : cases) {
        const DateParser parser(c.format);
        EXPECT_EQ(parser.format(), c.expected_format) << c.format;
        EXPECT_EQ(parser.null_text(), c.null_text) << c.format;
        EXPECT_EQ(parser.unknown_text(), c.unknown_text) << c.format;
        EXPECT_EQ(parser.is_default_format(), c.default_format) << c.format;
        EXPECT_EQ(parser.pivot_year(), 1900);
        EXPECT_EQ(parser.config().datetime, 0);
        EXPECT_TRUE(parser.config().flag);
    }
    EXPECT_EQ(error_of<VantrelError>([] { DateParser("a;b;c;d"); }), "Too many semicolons in format string a;b;c;d");
}

TEST(DateParser, ConfigPermitsDateElementsOnly) {
    const DateParser parser("");
    std::string permitted;
    for (std::size_t k = 0; k < datetime_element_count; ++k) permitted += parser.config().permitted[k] ? '1' : '0';
    EXPECT_EQ(permitted, "1111101111000000");
    EXPECT_EQ(error_of<DateTimeFormatError>([] { DateParser("YYYY-W").check_format(); }),
              "At character 6: Token 'W' not permitted, data type doesn't have element week");
    EXPECT_EQ(DateParser("DD.MM.YYYY").check_format()[DateTimeElement::year], 4);
}

TEST(DateParser, FormatsSentinels) {
    EXPECT_EQ(DateParser("YYYY/MM/DD;--").format_date(DateValue::null()), "--");
    EXPECT_EQ(DateParser("YYYY/MM/DD;--").format_date(DateValue::unknown()), "<unknown>");
    EXPECT_EQ(DateParser("YYYY/MM/DD;\"\";\"\"").format_date(DateValue::null()), "");
    EXPECT_EQ(DateParser("YYYY/MM/DD;\"\";\"\"").format_date(DateValue::unknown()), "");
    // A raw word outside the date range is a damaged cell: it prints as unknown.
    EXPECT_EQ(DateParser(";;bad").format_date(DateValue::from_raw(DateValue::max_days + 1)), "bad");
    EXPECT_EQ(DateParser("DD.MM.YYYY;;bad").format_date(DateValue::from_raw(DateValue::min_days - 1)), "bad");
}

TEST(DateParser, FormatsDates) {
    struct Case {
        const char *format;
        DateValue value;
        const char *text;
    };
    const Case cases[] = {
        {"", ymd(2024, 3, 5), "2024/03/05"},
        {"", ymd(1400, 1, 1), "1400/01/01"},
        {"", ymd(9999, 12, 31), "9999/12/31"},
        {"yyyy/mm/dd", ymd(2024, 3, 5), "2024/03/05"},
        {"D.M.YY", ymd(1999, 11, 9), "9.11.99"},
        {"YYYY H T Q", ymd(2024, 3, 5), "2024 1 1 1"},
        {"YYYY H T Q", ymd(2024, 5, 31), "2024 1 2 2"},
        {"YYYY H T Q", ymd(2024, 11, 30), "2024 2 3 4"},
        {"AAAA, MMMM D, YYYY", ymd(2000, 1, 1), "Saturday, January 1, 2000"},
        {"aaa dd mmm gy", ymd(1970, 1, 1), "Thu 01 Jan 1970"},
        {"GY-GM", ymd(2024, 7, 1), "2024-7"},
    };
    for (const auto &c : cases) EXPECT_EQ(DateParser(c.format).format_date(c.value), c.text) << c.format;
}

TEST(DateParser, ParsesDates) {
    struct Case {
        const char *format;
        const char *text;
        DateValue value;
        int pivot = 1900;
    };
    const Case cases[] = {
        {"", "2024/03/05", ymd(2024, 3, 5)},
        {"DD/MM/YY", "05/03/24", ymd(1924, 3, 5)},
        {"DD/MM/YY", "05/03/24", ymd(2024, 3, 5), 1950},
        {"DD/MM/YY", "05/03/50", ymd(1950, 3, 5), 1950},
        {"D.M.YYYY", "7.3.2024", ymd(2024, 3, 7)},
        {"MMM D, YYYY", "mar 7, 2024", ymd(2024, 3, 7)},
        {"GY/GM/D", "2024/3/7", ymd(2024, 3, 7)},
        {"YYYY-MM-DD Q AAA", "2024-03-05 1 Tue", ymd(2024, 3, 5)},
        // Every year a DateValue holds reads back, the earliest and the latest too.
        {"", "1400/01/01", ymd(1400, 1, 1)},
        {"", "1499/12/31", ymd(1499, 12, 31)},
        {"", "4000/01/01", ymd(4000, 1, 1)},
        {"", "9999/12/31", ymd(9999, 12, 31)},
        {"", "2024/02/29", ymd(2024, 2, 29)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DateParser(c.format, c.pivot).parse_date(c.text), c.value) << c.format << " / " << c.text;
    EXPECT_TRUE(DateParser("YYYY;none").parse_date("").is_null());
}

TEST(DateParser, ParseErrors) {
    struct Case {
        const char *format;
        const char *text;
        const char *message;
    };
    const Case format_errors[] = {
        {"MM/DD", "03/05", "No year element"},
        {"YYYY/DD", "2024/05", "No month element"},
        {"YYYY/MM", "2024/05", "No day element"},
        {"Q", "1", "No year element"},
    };
    for (const auto &c : format_errors)
        EXPECT_EQ(error_of<DateTimeFormatError>([&] { DateParser(c.format).parse_date(c.text); }), c.message)
            << c.format;
    const Case parse_errors[] = {
        {"", "1399/12/31", "Date out of range"},
        {"", "2023/02/29", "Date out of range"},
        {"", "2024/13/01", "Date out of range"},
        {"", "2024/00/10", "Date out of range"},
        {"", "2024/04/31", "Date out of range"},
        {"", "0000/01/01", "Date out of range"},
        {"Y/M/D", "10000/1/1", "Date out of range"},
        {"Y/M/D", "67536/1/1", "Date out of range"},
        {"Y/M/D", "2024/65537/1", "Date out of range"},
        {"", "<unknown>", "Expected '/'"},
        {"DD.MM.YYYY", "<unknown>", "Failed at day element"},
        {"", "2024/03/05xyz", "Expected end of string at 'x'"},
        {"", "2024/03/05 ", "Expected end of string at ' '"},
        {"DD.MM.YYYY", "05.03.2024 12:00", "Expected end of string at ' '"},
        {"DD.MM.YYYY", "7.3.2024", "Failed at day element"},
    };
    for (const auto &c : parse_errors)
        EXPECT_EQ(error_of<DateTimeParseError>([&] { DateParser(c.format).parse_date(c.text); }), c.message)
            << c.format << " / " << c.text;
}

// Every date of the range writes and reads back through the fast default path and through the
// format language, and the two write the same text.
TEST(DateParser, EveryDateRoundTrips) {
    const DateParser fast("");
    const DateParser general("yyyy/mm/dd");
    const DateParser named("AAA D MMMM YYYY");
    ASSERT_FALSE(general.is_default_format());
    int failures = 0;
    for (int days = DateValue::min_days; days <= DateValue::max_days && failures < 5; ++days) {
        const DateValue value = DateValue::from_raw(days);
        const std::string text = fast.format_date(value);
        if (fast.parse_date(text) != value) ++failures, ADD_FAILURE() << "default " << text;
        // The format language for a sample of the days (it is slower, and the sanitizer build runs this).
        if (days % 17 != 0) continue;
        if (general.format_date(value) != text) ++failures, ADD_FAILURE() << "general " << text;
        if (general.parse_date(text) != value) ++failures, ADD_FAILURE() << "general parse " << text;
        const std::string long_text = named.format_date(value);
        if (named.parse_date(long_text) != value) ++failures, ADD_FAILURE() << "named " << long_text;
    }
    EXPECT_EQ(failures, 0);
}

// Weekdays and month names of dates across the range agree with Python's calendar.
TEST(DateParser, AgreesWithPythonCalendar) {
    VantrelTest::PythonOracle oracle(R"(
import datetime
start = datetime.date(2000, 1, 1)
for ordinal in range(datetime.date(1400, 1, 1).toordinal(), datetime.date(9999, 12, 31).toordinal() + 1, 101):
    d = datetime.date.fromordinal(ordinal)
    print((d - start).days, d.strftime('%a %A %b %B %d.%m.%Y'))
)");
    ASSERT_NE(oracle.stream(), nullptr);
    const DateParser parser("AAA AAAA MMM MMMM DD.MM.YYYY");
    char line[256];
    int lines = 0;
    while (std::fgets(line, sizeof line, oracle.stream())) {
        int days = 0;
        int consumed = 0;
        ASSERT_EQ(std::sscanf(line, "%d %n", &days, &consumed), 1) << line;
        std::string expected(line + consumed);
        while (!expected.empty() && expected.back() == '\n') expected.pop_back();
        const DateValue value = DateValue::from_raw(days);
        ASSERT_EQ(parser.format_date(value), expected) << days;
        ASSERT_EQ(parser.parse_date(expected), value) << expected;
        ++lines;
    }
    EXPECT_EQ(oracle.finish(), 0);
    EXPECT_EQ(lines, (DateValue::max_days - DateValue::min_days) / 101 + 1);
}

// Malformed formats and texts raise errors of the family and never crash (the sanitizer build
// runs this too).
TEST(DateParser, MalformedInputNeverCrashes) {
    const char *formats[] = {"", "YYYY/MM/DD", "D.M.Y", "DD/MM/YY", "MMM D, YYYY", "AAAA",
                             "\"x", "\\", "{zone}", "{", "GY/GM/D", "YYYYYYYYYYYYYYYYYY", "Y-Y-Y", "T Q H"};
    const std::string alphabet = "0123456789/.-, MmAaYyDd\"\\{}x";
    std::mt19937 random(12345);
    int internal_errors = 0;
    for (const char *format : formats) {
        const DateParser parser(format);
        for (int k = 0; k < 300; ++k) {
            std::string text;
            const std::size_t length = random() % 14;
            for (std::size_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
            try {
                const DateValue value = parser.parse_date(text);
                // A date that reads must write without error.
                parser.format_date(value);
            } catch (const InternalError &error) {
                ++internal_errors;
                ADD_FAILURE() << format << " / " << text << ": " << error.what();
            } catch (const VantrelError &) {
                // A parse or format error is the expected outcome for most of these texts.
            }
        }
    }
    EXPECT_EQ(internal_errors, 0);
}
