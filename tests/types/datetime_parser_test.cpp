// The date and time format language: tokens, the check, the parse and format engines, the
// default readers and the section splitter.
#include "types/datetime_parser.hpp"

#include "common/vantrel_error.hpp"
#include "types/datetime_errors.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace Vantrel;
using E = DateTimeElement;

namespace {

DateTimeConfig date_config() {
    DateTimeConfig config;
    config.datetime = 0;
    for (E e : {E::year, E::half_year, E::tertile, E::quarter, E::month, E::day, E::weekday, E::gregorian_year,
                E::gregorian_month})
        config.permitted[element_index(e)] = true;
    return config;
}

DateTimeConfig datetime_config() {
    DateTimeConfig config;
    config.datetime = 1;
    config.permitted.fill(true);
    config.permitted[element_index(E::week)] = false;
    return config;
}

// The message of the error `action` raises, checking its class; "" when it raises none.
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

std::map<E, int> given(const DateTimeElements &elements) {
    std::map<E, int> result;
    for (std::size_t k = 0; k < datetime_element_count; ++k)
        if (elements.values[k] != -1) result[static_cast<E>(k)] = elements.values[k];
    return result;
}

std::map<E, int> parse(const DateTimeConfig &config, const char *format, std::string_view text, int pivot = 1900) {
    DateTimeElements out;
    datetime_parse(config, out, format, text, pivot);
    return given(out);
}

} // namespace

TEST(DateTimeFormatLanguage, DescribeElement) {
    EXPECT_EQ(describe_element(E::year), "year");
    EXPECT_EQ(describe_element(E::gregorian_month), "gregorian month");
    EXPECT_EQ(describe_element(E::hour12), "hour");
    EXPECT_EQ(describe_element(E::hour24), "hour");
    EXPECT_EQ(describe_element(E::millisecond), "millisecond");
    // Tertile and AM/PM have texts of their own, so errors about them stay user errors.
    EXPECT_EQ(describe_element(E::tertile), "tertile");
    EXPECT_EQ(describe_element(E::am_pm), "AM/PM");
    EXPECT_EQ(error_of<InternalError>([] { describe_element(static_cast<E>(16)); }), "[internal error] DateTimeElement 16");
    EXPECT_EQ(error_of<InternalError>([] { describe_element(static_cast<E>(-1)); }), "[internal error] DateTimeElement -1");
}

// Every format error of the token rules, with its exact text, in the three engines.
TEST(DateTimeFormatLanguage, FormatErrors) {
    struct Case {
        bool datetime;
        const char *format;
        const char *message;
        const char *text = "2024-03-05 10:11:12"; // what the parse engine reads up to the error
    };
    const Case cases[] = {
        {true, "YYYY \"abc", "At character 5: Unterminated quote"},
        {true, "\"abc", "At character 5: Unterminated quote"},
        {true, "YYYY\\", "At character 7: Unterminated escape sequence"},
        {true, "G", "At character 1: Expected token after 'G'"},
        {true, "YYYY G1", "At character 6: Expected token after 'G'"},
        {false, "YYY", "Invalid 3 digit year element"},
        {false, "GYYY", "Invalid 3 digit year element"},
        {false, "YMD", "At character 2: 'M' unexpected; separator character required after 'Y'"},
        {false, "ymd", "At character 2: 'm' unexpected; separator character required after 'Y'"},
        {true, "hh:mm Y{zone}", "At character 8: '{' unexpected; separator character required after 'Y'", "10:11 2024"},
        {false, "YYYY-WW", "At character 6: Token 'WW' not permitted, data type doesn't have element week"},
        {true, "GW", "At character 1: Token 'GW' not permitted, data type doesn't have element week"},
        {true, "YYYY-MM-dd",
         "At character 9: Unrecognized token 'dd' - note that case is important for datetime format strings"},
        {true, "yy", "At character 1: Unrecognized token 'yy' - note that case is important for datetime format strings"},
        {true, "SS", "At character 1: Unrecognized token 'SS' - note that case is important for datetime format strings"},
        {true, "hh:mm P", "At character 7: Unrecognized token 'P' - note that case is important for datetime format strings", "10:11 x"},
        {false, "DD ss", "At character 4: Unrecognized token 'SS' - note that case is important for datetime format strings"},
        {false, "DD i", "At character 4: Unrecognized token 'I'"},
        {true, "XXXXXXXXXXX", "At character 1: Unrecognized token 'XXXXXXXXX'"},
        {true, "GX", "At character 1: Unrecognized token 'X'"},
        {false, "YYYY {zone}", "Time zone format specifier \"{zone}\" cannot be used in a date format string"},
        {true, "{zonex}", "Unknown brace argument: zonex"},
        {true, "{}", "Unknown brace argument: "},
    };
    DateTimeElements plausible;
    plausible.values = {2024, 1, 1, 1, 3, 10, 5, 3, 2024, 3, 10, 10, 11, 12, 0, 0};
    for (const auto &c : cases) {
        const DateTimeConfig config = c.datetime ? datetime_config() : date_config();
        EXPECT_EQ(error_of<DateTimeFormatError>([&] { datetime_check_format(config, c.format); }), c.message)
            << "check " << c.format;
        EXPECT_EQ(error_of<DateTimeFormatError>([&] {
                      DateTimeElements out;
                      datetime_parse(config, out, c.format, c.text, 1900);
                  }),
                  c.message)
            << "parse " << c.format;
        // The format engine words the brace error its own way.
        const std::string format_message = std::string(c.message).starts_with("Unknown brace")
                                               ? "Invalid brace-enclosed argument."
                                               : c.message;
        EXPECT_EQ(error_of<DateTimeFormatError>([&] { datetime_format(config, plausible, c.format, nullptr); }),
                  format_message)
            << "format " << c.format;
    }
}

TEST(DateTimeFormatLanguage, MissingClosingBraceAndNullFormat) {
    EXPECT_EQ(error_of<VantrelError>([] { datetime_check_format(datetime_config(), "hh {zone"); }),
              "Missing end parenthesis: }");
    EXPECT_EQ(error_of<AssertionFailureError>([] { datetime_check_format(datetime_config(), nullptr); }),
              "[internal error] Assertion failed: format");
    EXPECT_EQ(error_of<AssertionFailureError>([] {
                  DateTimeElements out;
                  datetime_parse(datetime_config(), out, nullptr, "", 1900);
              }),
              "[internal error] Assertion failed: format");
    EXPECT_EQ(error_of<AssertionFailureError>([] { datetime_format(datetime_config(), {}, nullptr, nullptr); }),
              "[internal error] Assertion failed: format");
}

TEST(DateTimeFormatLanguage, CheckReportsWidths) {
    const auto result = datetime_check_format(datetime_config(), "YYYY/MM/D hh:m:s.u ii pp AAA MMMM GY {zone}");
    EXPECT_EQ(result[E::year], 4);
    EXPECT_EQ(result[E::month], 2);
    EXPECT_EQ(result[E::day], 1);
    EXPECT_EQ(result[E::hour24], 2);
    EXPECT_EQ(result[E::minute], 2);
    EXPECT_EQ(result[E::second], 2);
    EXPECT_EQ(result[E::millisecond], 3);
    EXPECT_EQ(result[E::hour12], 2);
    EXPECT_EQ(result[E::am_pm], 2);
    EXPECT_EQ(result[E::weekday], 3);
    EXPECT_EQ(result[E::gregorian_month], 4);
    EXPECT_EQ(result[E::gregorian_year], 1);
    EXPECT_EQ(result[E::quarter], 0);
    EXPECT_EQ(result[E::week], 0);

    // A date format is case-insensitive: the lower-case form is its upper-case form.
    const auto lower = datetime_check_format(date_config(), "yyyy/mm/dd hh q");
    const auto upper = datetime_check_format(date_config(), "YYYY/MM/DD HH Q");
    EXPECT_EQ(lower.widths, upper.widths);
    EXPECT_EQ(lower[E::half_year], 2);
    // The last token naming an element gives its width; runs longer than nine start a new token.
    EXPECT_EQ(datetime_check_format(date_config(), "YYYY-Y")[E::year], 1);
    EXPECT_EQ(datetime_check_format(date_config(), "YYYYYYYYYY")[E::year], 1);
}

TEST(DateTimeFormatLanguage, TertileRefusedAsAFormatError) {
    // A type without tertiles refuses T with a format error that names the element.
    DateTimeConfig config = date_config();
    config.permitted[element_index(E::tertile)] = false;
    EXPECT_EQ(error_of<DateTimeFormatError>([&] { datetime_check_format(config, "YYYY T"); }),
              "At character 6: Token 'T' not permitted, data type doesn't have element tertile");
    // And a text that does not fit a T element is a parse error, not an internal one.
    EXPECT_EQ(error_of<DateTimeParseError>([] { parse(date_config(), "YYYY T", "2024 x"); }),
              "Failed at tertile element");
}

TEST(DateTimeFormatLanguage, ParseReadsElements) {
    struct Case {
        bool datetime;
        const char *format;
        const char *text;
        std::map<E, int> expected;
        int pivot = 1900;
    };
    const Case cases[] = {
        {false, "D.M.YYYY", "7.3.2024", {{E::day, 7}, {E::month, 3}, {E::year, 2024}}},
        {false, "YYYYMMDD", "20240305", {{E::year, 2024}, {E::month, 3}, {E::day, 5}}},
        {false, "yyyy/mm/dd", "2024/03/05", {{E::year, 2024}, {E::month, 3}, {E::day, 5}}},
        {false, "DD/MM/YY", "05/03/24", {{E::day, 5}, {E::month, 3}, {E::year, 1924}}},
        {false, "YY", "49", {{E::year, 2049}}, 1950},
        {false, "YY", "50", {{E::year, 1950}}, 1950},
        {false, "YY", "99", {{E::year, 1999}}, 1900},
        {false, "GYY-GM", "07-12", {{E::gregorian_year, 2007}, {E::gregorian_month, 12}}, 1990},
        {false, "Y Q H T A", "2024 1 1 1 3",
         {{E::year, 2024}, {E::quarter, 1}, {E::half_year, 1}, {E::tertile, 1}, {E::weekday, 3}}},
        {false, "Y", "99999", {{E::year, 99999}}},
        {true, "MMM DD", "mar 07", {{E::gregorian_month, 3}, {E::day, 7}}},
        {true, "MMMM D, YYYY", "DECEMBER 1, 2024", {{E::gregorian_month, 12}, {E::day, 1}, {E::year, 2024}}},
        {true, "AAAA AAA", "Tuesday tue", {{E::weekday, 3}}},
        {true, "ii:mm p", "09:30 P.M.", {{E::hour12, 9}, {E::minute, 30}, {E::am_pm, 1}}},
        {true, "ii:mm p", "09:30 am", {{E::hour12, 9}, {E::minute, 30}, {E::am_pm, 0}}},
        {true, "i:mp", "9:30p", {{E::hour12, 9}, {E::minute, 30}, {E::am_pm, 1}}},
        {true, "hh:mm:ss.uuu", "23:59:60.250", {{E::hour24, 23}, {E::minute, 59}, {E::second, 60}, {E::millisecond, 250}}},
        {true, "YYYY-YYYY", "2024-2024", {{E::year, 2024}}},
        {true, "YYYY MM", "2024 \t\r\n 03", {{E::year, 2024}, {E::month, 3}}},
        {true, "YYYY MM", "202403", {{E::year, 2024}, {E::month, 3}}},
        {true, "YYYY\"T\"MM\\Q", "2024T03Q", {{E::year, 2024}, {E::month, 3}}},
        {true, "h:m {zone}", "9:05 Europe/Paris", {{E::hour24, 9}, {E::minute, 5}}},
        {true, "h:m{zone:long}", "9:05 +02:00", {{E::hour24, 9}, {E::minute, 5}}},
    };
    for (const auto &c : cases) {
        const DateTimeConfig config = c.datetime ? datetime_config() : date_config();
        EXPECT_EQ(parse(config, c.format, c.text, c.pivot), c.expected) << c.format << " / " << c.text;
    }
}

TEST(DateTimeFormatLanguage, ParseReadsZoneText) {
    DateTimeElements out;
    datetime_parse(datetime_config(), out, "h:m {zone}", "9:05 Europe/Paris", 1900);
    EXPECT_EQ(out.zone, "Europe/Paris");
    datetime_parse(datetime_config(), out, "h:m{zone}", "9:05 +02:00", 1900);
    EXPECT_EQ(out.zone, "+02:00");
    // Parsing starts from a clean set of elements.
    datetime_parse(datetime_config(), out, "h:m", "9:05", 1900);
    EXPECT_EQ(out.zone, "");
}

TEST(DateTimeFormatLanguage, ParseErrors) {
    struct Case {
        bool datetime;
        const char *format;
        const char *text;
        const char *message;
    };
    const Case cases[] = {
        {false, "DD.MM.YYYY", "7.3.2024", "Failed at day element"},
        {false, "D.M.YYYY", ".3.2024", "Failed at day element"},
        {false, "Y", "123456", "Failed at year element"},
        {false, "YYYY", "202", "Failed at year element"},
        {false, "YY", "7", "Failed at year element"},
        {false, "GYY", "x7", "Failed at gregorian year element"},
        {false, "YYYY", "2024x", "Expected end of string at 'x'"},
        {false, "YY", "245", "Expected end of string at '5'"},
        {false, "YYYY/MM", "2024-03", "Expected '/' at '-'"},
        {false, "YYYY/MM", "2024", "Expected '/' but got end of string"},
        {true, "YYYY\"T\"MM", "2024X03", "Expected 'T'"},
        {true, "YYYY\"T\"", "2024", "Expected 'T'"},
        {true, "YYYY\\Q", "2024R", "Expected 'Q'"},
        {true, "YYYY-YYYY", "2024-2025", "Inconsistent values for year element: 2024 and 2025"},
        {true, "MMM", "Mrz", "Failed at gregorian month element"},
        {true, "YYYY MMM", "2024 ", "Failed at gregorian month element"},
        {true, "AAA", "Xyz", "Failed at weekday element"},
        {true, "ii:mm p", "09:30 X", "Missing AM/PM element"},
        {true, "ii:mm p", "09:30 ", "Missing AM/PM element"},
        {true, "hh:mm {zone}", "10:00 ", "Expected timezone specifier. Found empty string."},
        {true, "hh:mm:ss.uuu", "10:00:00.25", "Failed at millisecond element"},
    };
    for (const auto &c : cases) {
        const DateTimeConfig config = c.datetime ? datetime_config() : date_config();
        EXPECT_EQ(error_of<DateTimeParseError>([&] { parse(config, c.format, c.text); }), c.message)
            << c.format << " / " << c.text;
    }
    EXPECT_EQ(error_of<DateTimeFormatError>([] { parse(datetime_config(), "AAAAA", "T"); }),
              "Cannot parse single-letter weekday abbreviations ('AAAAA'), they are ambiguous");
    EXPECT_EQ(error_of<DateTimeFormatError>([] { parse(datetime_config(), "MMMMM", "M"); }),
              "Cannot parse single-letter month abbreviations ('MMMMM'), they are ambiguous");
    // The permission of an element is a format error, found when its value is stored.
    EXPECT_EQ(error_of<DateTimeFormatError>([] { parse(datetime_config(), "YYYY W", "2024 3"); }),
              "At character 6: Token 'W' not permitted, data type doesn't have element week");
}

TEST(DateTimeFormatLanguage, FormatWritesElements) {
    DateTimeElements elements;
    elements[E::year] = 2024;
    elements[E::month] = 3;
    elements[E::gregorian_month] = 3;
    elements[E::day] = 5;
    elements[E::weekday] = 3;
    elements[E::hour24] = 14;
    elements[E::hour12] = 2;
    elements[E::minute] = 7;
    elements[E::second] = 9;
    elements[E::millisecond] = 45;
    elements[E::am_pm] = 1;
    struct Case {
        const char *format;
        const char *text;
    };
    const Case cases[] = {
        {"YYYY/MM/DD hh:mm:ss", "2024/03/05 14:07:09"},
        {"DDD", "005"},
        {"D.M.Y", "5.3.2024"},
        {"m s u", "07 09 045"},
        {"YY", "24"},
        {"ii:mm p|pp|ppp|", "02:07 P|PM||"},
        {"MMM MMMM MMMMM", "Mar March M"},
        {"AAA AAAA AAAAA", "Tue Tuesday T"},
        {"\"Y\\\" \\Y", "Y\\ Y"},
        {"YYYY\t#", "2024\t#"},
        {"YYYYYY", "002024"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(datetime_format(datetime_config(), elements, c.format, nullptr), c.text) << c.format;

    elements[E::year] = 12345;
    EXPECT_EQ(datetime_format(datetime_config(), elements, "YYYY", nullptr), "12345");
    elements[E::year] = 1905;
    EXPECT_EQ(datetime_format(datetime_config(), elements, "YY", nullptr), "05");
    elements[E::am_pm] = 0;
    EXPECT_EQ(datetime_format(datetime_config(), elements, "p pp", nullptr), "A AM");
}

TEST(DateTimeFormatLanguage, FormatErrorsOfValues) {
    DateTimeElements elements;
    elements[E::month] = 123;
    elements[E::gregorian_month] = 13;
    elements[E::weekday] = 0;
    EXPECT_EQ(error_of<DateTimeFormatError>([&] { datetime_format(datetime_config(), elements, "MM", nullptr); }),
              "Element can't fit in 2 digits");
    EXPECT_EQ(datetime_format(datetime_config(), elements, "MMMMMMM", nullptr), "0000123");
    EXPECT_EQ(error_of<AssertionFailureError>([&] { datetime_format(datetime_config(), elements, "DD", nullptr); }),
              "[internal error] Assertion failed: value >= 0");
    EXPECT_EQ(datetime_format(datetime_config(), elements, "D", nullptr), "-1");
    EXPECT_EQ(error_of<DateTimeFormatError>([&] { datetime_format(datetime_config(), elements, "MMM", nullptr); }),
              "Month number out of range: 13");
    EXPECT_EQ(error_of<DateTimeFormatError>([&] { datetime_format(datetime_config(), elements, "AAAA", nullptr); }),
              "Weekday number out of range: 0");
    EXPECT_EQ(error_of<DateTimeFormatError>([&] { datetime_format(datetime_config(), elements, "{zone}", nullptr); }),
              "TimeZone not provided.");
    // The format's own rules are checked before the value is written: a week token in a datetime
    // format is refused as not permitted, not as a broken invariant about the missing value.
    EXPECT_EQ(error_of<DateTimeFormatError>([&] { datetime_format(datetime_config(), elements, "WW", nullptr); }),
              "At character 1: Token 'WW' not permitted, data type doesn't have element week");
}

TEST(DateTimeFormatLanguage, GetNum) {
    struct Case {
        const char *text;
        std::size_t start;
        int digits;
        bool ok;
        int value;
        std::size_t end;
    };
    const Case cases[] = {
        {"2024/03", 0, 4, true, 2024, 4},
        {"202", 0, 4, false, 202, 3},
        {"20x4", 0, 4, false, 20, 2},
        {"12345678", 2, 2, true, 34, 4},
        {"7.3", 0, -1, true, 7, 1},
        {"12345", 0, -1, true, 12345, 5},
        {"123456", 0, -1, false, 123456, 6},
        {"x1", 0, -1, false, 0, 0},
        {"", 0, 2, false, -7, 0},
        {"12", 2, -1, false, -7, 2},
    };
    for (const auto &c : cases) {
        std::size_t pos = c.start;
        int value = -7;
        EXPECT_EQ(get_num(c.text, pos, value, c.digits), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(pos, c.end) << c.text;
    }
    std::size_t pos = 0;
    int value = 0;
    EXPECT_EQ(error_of<AssertionFailureError>([&] { get_num("1", pos, value, 0); }),
              "[internal error] Assertion failed: digits == -1 || digits > 0");
}

TEST(DateTimeFormatLanguage, DefaultReaders) {
    DateTimeElements out;
    read_default_date(out, "2024/03/05");
    EXPECT_EQ(given(out), (std::map<E, int>{{E::year, 2024}, {E::month, 3}, {E::day, 5}}));
    read_default_datetime(out, "1400/01/01 23:59:60");
    EXPECT_EQ(given(out), (std::map<E, int>{{E::year, 1400}, {E::month, 1}, {E::day, 1}, {E::hour24, 23},
                                           {E::minute, 59}, {E::second, 60}}));

    struct Case {
        bool datetime;
        const char *text;
        const char *message;
    };
    const Case cases[] = {
        // Text after the value is refused, as the format language refuses it.
        {false, "2024/03/05xyz", "Expected end of string at 'x'"},
        {false, "2024/03/05 10:00:00", "Expected end of string at ' '"},
        {false, "2024", "Expected digit"},
        {false, "2024-03-05", "Expected '/'"},
        {false, "2024/03-05", "Expected '/'"},
        {false, "2024/03", "Expected digit"},
        {false, "2024/0x/05", "Expected digit"},
        {false, "20x4/03/05", "Expected digit"},
        {true, "2024/03/05 10:00:00.250", "Expected end of string at '.'"},
        {true, "2024/03/05 10:00:00Z", "Expected end of string at 'Z'"},
        {true, "2024/03", "Expected digit"},
        {true, "2024-03-05 10:00:00", "Expected '/'"},
        {true, "2024/03/05 10-00-00", "Expected ':'"},
        {true, "2024/03/05 10:00", "Expected digit"},
        {true, "2024/03/05T10:00:00", "Expected digit"},
        {true, "2024/03/05 1x:00:00", "Expected digit"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(error_of<DateTimeParseError>([&] {
                      DateTimeElements elements;
                      if (c.datetime)
                          read_default_datetime(elements, c.text);
                      else
                          read_default_date(elements, c.text);
                  }),
                  c.message)
            << c.text;
    }
}

TEST(DateTimeFormatLanguage, SplitFormatSections) {
    using Sections = std::vector<std::string>;
    EXPECT_EQ(split_format_sections(""), Sections{""});
    EXPECT_EQ(split_format_sections("YYYY"), Sections{"YYYY"});
    EXPECT_EQ(split_format_sections("a;b;c;d"), (Sections{"a", "b", "c", "d"}));
    EXPECT_EQ(split_format_sections("a\\;b;c"), (Sections{"a\\;b", "c"}));
    EXPECT_EQ(split_format_sections(";;"), (Sections{"", "", ""}));
    EXPECT_EQ(split_format_sections("a;"), (Sections{"a", ""}));

    std::size_t pos = 0;
    const std::string format = "x;y";
    EXPECT_EQ(next_format_section(format, pos), "x");
    EXPECT_EQ(pos, 2u);
    EXPECT_EQ(next_format_section(format, pos), "y");
    EXPECT_EQ(pos, std::string::npos);
}

TEST(DateTimeFormatLanguage, FindClosingBrace) {
    const char *text = "{a{b}c}d";
    EXPECT_EQ(find_closing_brace(text + 1), text + 6);
    const char *escaped = "{a\\}b}";
    EXPECT_EQ(find_closing_brace(escaped + 1), escaped + 5);
    const char *escaped_backslash = "{a\\\\}b}";
    EXPECT_EQ(find_closing_brace(escaped_backslash + 1), escaped_backslash + 4);
    EXPECT_EQ(error_of<VantrelError>([] { find_closing_brace("{abc" + 1); }), "Missing end parenthesis: }");
}
