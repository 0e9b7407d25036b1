// The datetime format object: sections, the 12-hour clock, milliseconds, time zones and the
// strftime-like percent formats.
#include "types/datetime_format.hpp"

#include "types/datetime_errors.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <thread>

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

DateTimeValue at(int year, int month, int day, int hour, int minute, int second, int millisecond = 0) {
    return DateTimeValue::combine(DateValue::from_date_internal(year, month, day),
                                  TimeValue::from_parts(hour, minute, second, millisecond));
}

} // namespace

TEST(DateTimeParser, Construction) {
    const DateTimeParser plain("");
    EXPECT_EQ(plain.format(), "YYYY/MM/DD hh:mm:ss");
    EXPECT_TRUE(plain.is_default_format());
    EXPECT_FALSE(plain.is_percent_style());
    EXPECT_EQ(plain.zone(), nullptr);
    EXPECT_EQ(plain.config().datetime, 1);
    std::string permitted;
    for (std::size_t k = 0; k < datetime_element_count; ++k) permitted += plain.config().permitted[k] ? '1' : '0';
    EXPECT_EQ(permitted, "1111101111111111");

    const DateTimeParser sections("DD.MM.YYYY hh:mm;-;?", "Europe/Paris", 1950);
    EXPECT_EQ(sections.format(), "DD.MM.YYYY hh:mm");
    EXPECT_EQ(sections.null_text(), "-");
    EXPECT_EQ(sections.unknown_text(), "?");
    EXPECT_STREQ(sections.zone(), "Europe/Paris");
    EXPECT_EQ(sections.pivot_year(), 1950);
    EXPECT_FALSE(sections.is_default_format());

    EXPECT_EQ(error_of<VantrelError>([] { DateTimeParser("a;b;c;d"); }),
              "Too many semicolons in format string a;b;c;d");
    // The zone is looked up when a value is written, not when the parser is built.
    EXPECT_NO_THROW(DateTimeParser("hh:mm", "No/Such_Zone"));
}

TEST(DateTimeParser, PercentStyleAndZoneDetection) {
    struct Case {
        const char *format;
        bool percent;
        bool zone;
    };
    const Case cases[] = {
        {"%Y-%m-%d %H:%M", true, false},
        {"YYYY 100%", false, false},
        {"YYYY %1", false, false},
        {"YYYY \\%Y", false, false},
        {"YYYY;%Y", true, false},
        {"hh:mm {zone}", false, true},
        {"hh:mm {zone:long}", false, true},
        {"hh:mm \\{zone}", false, false},
        {"hh:mm {zones}", false, false},
        {"hh:mm {zone", false, false},
        {"\\", false, false},
    };
    for (const auto &c : cases) {
        const DateTimeParser parser(c.format);
        EXPECT_EQ(parser.is_percent_style(), c.percent) << c.format;
        EXPECT_EQ(parser.has_zone(), c.zone) << c.format;
        EXPECT_EQ(DateTimeParser::format_has_zone(c.format), c.zone) << c.format;
    }
}

TEST(DateTimeParser, FormatsValues) {
    struct Case {
        const char *format;
        DateTimeValue value;
        const char *text;
    };
    const Case cases[] = {
        {"", at(2024, 3, 5, 14, 7, 9), "2024/03/05 14:07:09"},
        {"", at(2024, 3, 5, 14, 7, 9, 999), "2024/03/05 14:07:09"},
        {"", at(1400, 1, 1, 0, 0, 0), "1400/01/01 00:00:00"},
        {"", at(2016, 12, 31, 23, 59, 60, 500), "2016/12/31 23:59:60"},
        {"YYYY/MM/DD hh:mm:s", at(2024, 3, 5, 14, 7, 9), "2024/03/05 14:07:09"},
        {"YYYY H T Q", at(2024, 3, 5, 1, 2, 3), "2024 1 1 1"},
        {"ii:mm p", at(2024, 3, 5, 0, 15, 0), "12:15 A"},
        {"ii:mm pp", at(2024, 3, 5, 12, 15, 0), "12:15 PM"},
        {"i:mm pp", at(2024, 3, 5, 13, 15, 0), "1:15 PM"},
        {"i:mm pp", at(2024, 3, 5, 11, 59, 0), "11:59 AM"},
        {"hh:mm:ss.uuu", at(2024, 3, 5, 10, 0, 0, 7), "10:00:00.007"},
        {"AAAA D MMMM YYYY, h:mm", at(2024, 3, 5, 9, 5, 0), "Tuesday 5 March 2024, 9:05"},
        {"x;null;unknown", DateTimeValue::null(), "null"},
        {"x;null;unknown", DateTimeValue::unknown(), "unknown"},
        // A day part equal to a date sentinel reads as that sentinel.
        {"x;null;unknown", DateTimeValue::combine(DateValue::null(), TimeValue::from_parts(1, 0, 0, 0)), "null"},
        {"x;null;unknown", DateTimeValue::combine(DateValue::unknown(), TimeValue::from_parts(1, 0, 0, 0)), "unknown"},
        // Damaged words (parts outside their ranges) print as unknown.
        {"x;null;unknown", DateTimeValue::combine(DateValue::from_raw(DateValue::max_days + 1), TimeValue::from_raw(0)),
         "unknown"},
        {"x;null;unknown", DateTimeValue::combine(DateValue::from_raw(0), TimeValue::from_raw(86401000)), "unknown"},
        {"", DateTimeValue::null(), ""},
        {"", DateTimeValue::unknown(), "<unknown>"},
    };
    for (const auto &c : cases) EXPECT_EQ(DateTimeParser(c.format).format_datetime(c.value), c.text) << c.format;
}

TEST(DateTimeParser, TwelveHourClock) {
    const DateTimeParser parser("YYYY/MM/DD ii:mm p");
    EXPECT_EQ(parser.parse_datetime("2024/03/05 12:15 AM"), at(2024, 3, 5, 0, 15, 0));
    EXPECT_EQ(parser.parse_datetime("2024/03/05 12:15 PM"), at(2024, 3, 5, 12, 15, 0));
    EXPECT_EQ(parser.parse_datetime("2024/03/05 01:15 p.m."), at(2024, 3, 5, 13, 15, 0));
    EXPECT_EQ(parser.parse_datetime("2024/03/05 11:15 a"), at(2024, 3, 5, 11, 15, 0));
    for (const char *text : {"2024/03/05 13:15 PM", "2024/03/05 00:15 AM", "2024/03/05 99:15 PM"})
        EXPECT_EQ(error_of<DateTimeParseError>([&] { parser.parse_datetime(text); }),
                  "Invalid hour element (using 12-hour clock)")
            << text;
    // Without AM/PM the 12-hour hour gives no time of day.
    EXPECT_EQ(error_of<DateTimeParseError>([] { DateTimeParser("YYYY/MM/DD ii:mm").parse_datetime("2024/03/05 10:15"); }),
              "hours out of range: -1");
    // Both hours: the 24-hour one wins.
    EXPECT_EQ(DateTimeParser("YYYY/MM/DD hh ii:mm").parse_datetime("2024/03/05 22 10:15"), at(2024, 3, 5, 22, 15, 0));
}

TEST(DateTimeParser, ParsesValues) {
    struct Case {
        const char *format;
        const char *text;
        DateTimeValue value;
        int pivot = 1900;
    };
    const Case cases[] = {
        {"", "2024/03/05 14:07:09", at(2024, 3, 5, 14, 7, 9)},
        {"", "2016/12/31 23:59:60", at(2016, 12, 31, 23, 59, 60)},
        {"", "1400/01/01 00:00:00", at(1400, 1, 1, 0, 0, 0)},
        {"", "9999/12/31 23:59:59", at(9999, 12, 31, 23, 59, 59)},
        {"DD.MM.YY hh:mm", "05.03.24 10:30", at(2024, 3, 5, 10, 30, 0), 1950},
        {"YYYY-MM-DD h:m", "2024-03-05 7:05", at(2024, 3, 5, 7, 5, 0)},
        // Milliseconds read by the format are kept.
        {"YYYY/MM/DD hh:mm:ss.uuu", "2024/03/05 10:00:00.250", at(2024, 3, 5, 10, 0, 0, 250)},
        {"YYYY/MM/DD hh:mm:ss.u", "2024/03/05 23:59:60.999", at(2024, 3, 5, 23, 59, 60, 999)},
        {"MMM D YYYY hh:mm", "Mar 5 2024 10:00", at(2024, 3, 5, 10, 0, 0)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DateTimeParser(c.format, nullptr, c.pivot).parse_datetime(c.text), c.value)
            << c.format << " / " << c.text;
    EXPECT_TRUE(DateTimeParser("").parse_datetime("").is_null());
}

TEST(DateTimeParser, ParseErrors) {
    struct Case {
        const char *format;
        const char *text;
        const char *message;
    };
    const Case format_errors[] = {
        {"MM/DD hh:mm", "03/05 10:00", "No year element"},
        {"YYYY/DD hh:mm", "2024/05 10:00", "No month element"},
        {"YYYY/MM hh:mm", "2024/03 10:00", "No day element"},
        {"YYYY/MM/DD", "2024/03/05", "No hour element"},
        {"YYYY/MM/DD mm", "2024/03/05 10", "No hour element"},
        {"YYYY/MM/DD hh:mm p", "2024/03/05 10:00 PM", "AM/PM doesn't work with 24-hour clock"},
        {"YYYY/MM/DD hh", "2024/03/05 10", "No minute element"},
    };
    for (const auto &c : format_errors)
        EXPECT_EQ(error_of<DateTimeFormatError>([&] { DateTimeParser(c.format).parse_datetime(c.text); }), c.message)
            << c.format;
    const Case parse_errors[] = {
        {"", "1399/12/31 10:00:00", "Date out of range"},
        {"", "2023/02/29 10:00:00", "Date out of range"},
        {"", "2024/03/05 24:00:00", "hours out of range: 24"},
        {"", "2024/03/05 10:60:00", "minutes out of range: 60"},
        {"", "2024/03/05 10:00:60", "seconds out of range: 60"},
        // The time is checked before the date, as the value classes do.
        {"", "2023/02/29 24:00:00", "hours out of range: 24"},
        {"", "2024/03/05 10:00:00 junk", "Expected end of string at ' '"},
        {"hh:mm YYYY-MM-DD", "10:00 2024-03-05x", "Expected end of string at 'x'"},
        {"YYYY/MM/DD hh:mm:ss.uuuu", "2024/03/05 10:00:00.1000", "milliseconds out of range: 1000"},
        {"YYYY/MM/DD hh:mm {zone}", "2024/03/05 10:00 Nowhere/Else", "Unknown timezone: Nowhere/Else"},
    };
    for (const auto &c : parse_errors)
        EXPECT_EQ(error_of<DateTimeParseError>([&] { DateTimeParser(c.format).parse_datetime(c.text); }), c.message)
            << c.format << " / " << c.text;
    // An unknown zone is still an UnknownTimezoneError after the parser rethrows it.
    EXPECT_THROW(DateTimeParser("hh:mm YYYY-MM-DD {zone}").parse_datetime("10:00 2024-03-05 Nowhere"),
                 UnknownTimezoneError);
}

TEST(DateTimeParser, TimeZones) {
    // Etc/GMT-1 is one hour ahead of GMT (the sign of these names is inverted).
    const DateTimeParser ahead("YYYY-MM-DD hh:mm {zone:short-gmt}", "Etc/GMT-1");
    EXPECT_EQ(ahead.format_datetime(at(2024, 1, 1, 12, 0, 0)), "2024-01-01 13:00 +0100");
    const DateTimeParser paris("YYYY-MM-DD hh:mm:ss.uuu AAA {zone:long-gmt}", "Europe/Paris");
    EXPECT_EQ(paris.format_datetime(at(2024, 7, 1, 12, 0, 0, 5)), "2024-07-01 14:00:00.005 Mon GMT+02:00");
    EXPECT_EQ(paris.format_datetime(at(2024, 12, 31, 23, 30, 0)), "2025-01-01 00:30:00.000 Wed GMT+01:00");
    // Moved past the end of the date range by the zone, a value is still written.
    EXPECT_EQ(ahead.format_datetime(at(9999, 12, 31, 23, 30, 0)), "10000-01-01 00:30 +0100");
    // The weekday in a zone is that of the proleptic Gregorian calendar, also before 1582.
    EXPECT_EQ(DateTimeParser("YYYY-MM-DD AAAA", "GMT").format_datetime(at(1500, 3, 1, 12, 0, 0)),
              DateTimeParser("YYYY-MM-DD AAAA").format_datetime(at(1500, 3, 1, 12, 0, 0)));
    EXPECT_EQ(DateTimeParser("YYYY-MM-DD", "GMT").format_datetime(at(1400, 1, 1, 0, 0, 0)), "1400-01-01");

    // An unknown zone fails when a value is written, but null and unknown still print.
    const DateTimeParser unknown_zone("hh:mm;n;u", "No/Such_Zone");
    EXPECT_EQ(unknown_zone.format_datetime(DateTimeValue::null()), "n");
    EXPECT_EQ(unknown_zone.format_datetime(DateTimeValue::unknown()), "u");
    EXPECT_EQ(error_of<UnknownTimezoneError>([&] { unknown_zone.format_datetime(at(2024, 1, 1, 12, 0, 0)); }),
              "Unknown timezone: No/Such_Zone");
    // Percent formats ignore the zone.
    EXPECT_EQ(DateTimeParser("%Y-%m-%d %H:%M", "No/Such_Zone").format_datetime(at(2024, 1, 1, 12, 0, 0)),
              "2024-01-01 12:00");
    // {zone} needs a zone to show.
    EXPECT_EQ(error_of<DateTimeFormatError>([] { DateTimeParser("hh:mm {zone}").format_datetime(at(2024, 1, 1, 12, 0, 0)); }),
              "TimeZone not provided.");
    EXPECT_EQ(error_of<DateTimeFormatError>([] {
                  DateTimeParser("hh:mm {zone:tiny}", "GMT").format_datetime(at(2024, 1, 1, 12, 0, 0));
              }),
              "Bad zone argument.");

    // A text naming its zone is converted to GMT; the parser's own zone is not used for reading.
    const DateTimeParser reader("YYYY-MM-DD hh:mm {zone}", "Asia/Tokyo");
    EXPECT_EQ(reader.parse_datetime("2024-07-01 14:00 +02:00"), at(2024, 7, 1, 12, 0, 0));
    EXPECT_EQ(reader.parse_datetime("2024-07-01 14:00 Europe/Paris"), at(2024, 7, 1, 12, 0, 0));
    EXPECT_EQ(reader.parse_datetime("2024-01-01 00:30 Europe/Paris"), at(2023, 12, 31, 23, 30, 0));
    EXPECT_EQ(DateTimeParser("YYYY-MM-DD hh:mm", "Asia/Tokyo").parse_datetime("2024-07-01 14:00"),
              at(2024, 7, 1, 14, 0, 0));
    // Moved before the start of the date range by its zone, a text is out of range.
    EXPECT_EQ(error_of<DateTimeParseError>([&] { reader.parse_datetime("1400-01-01 00:30 +02:00"); }),
              "Date out of range");
}

TEST(DateTimeParser, PercentFormats) {
    const DateTimeParser parser("%Y-%m-%d %H:%M:%S");
    // The check of the format language does not apply to percent formats ("%d" would be refused).
    EXPECT_EQ(parser.check_format().widths, DateTimeCheckResult().widths);
    EXPECT_EQ(DateTimeParser("%d.%m.%Y").format_datetime(at(2024, 3, 5, 14, 7, 9)), "05.03.2024");
    EXPECT_THROW(DateTimeParser("YYYY-MM-dd").check_format(), DateTimeFormatError);
    EXPECT_EQ(parser.format_datetime(at(2024, 3, 5, 14, 7, 9)), "2024-03-05 14:07:09");
    EXPECT_EQ(parser.parse_datetime("2024-03-05 14:07:09"), at(2024, 3, 5, 14, 7, 9));
    const DateTimeParser fraction("%Y-%m-%d %H:%M:%S%F");
    EXPECT_EQ(fraction.format_datetime(at(2024, 3, 5, 14, 7, 9, 250)), "2024-03-05 14:07:09.250000");
    EXPECT_EQ(fraction.parse_datetime("2024-03-05 14:07:09.250"), at(2024, 3, 5, 14, 7, 9, 250));
    for (const char *text : {"xyz", "2024-13-05 14:07:09", "2024-03-05 14:07:09 and more", "2024-03-05 14:07:09Z"})
        EXPECT_EQ(error_of<DateTimeParseError>([&] { parser.parse_datetime(text); }),
                  std::string("Unable to parse datetime string ") + text)
            << text;
    EXPECT_TRUE(parser.parse_datetime("").is_null());
    // A text that ends early is read as far as it goes, as the facet does.
    EXPECT_EQ(parser.parse_datetime("2024-03-05"), at(2024, 3, 5, 0, 0, 0));
}

// Values across the range write and read back through formats with every time element.
TEST(DateTimeParser, RoundTrips) {
    const DateTimeParser fast("");
    const DateTimeParser general("YYYY/MM/DD hh:mm:s");
    const DateTimeParser full("AAAA, D MMMM YYYY ii:mm:ss.uuu pp");
    std::mt19937_64 random(7);
    for (int k = 0; k < 20000; ++k) {
        const int days = DateValue::min_days + static_cast<int>(random() % (DateValue::max_days - DateValue::min_days + 1));
        const auto ms = static_cast<std::uint32_t>(random() % 86400000u);
        const DateTimeValue value = DateTimeValue::combine(DateValue::from_raw(days), TimeValue::from_raw(ms));
        const DateTimeValue whole_seconds =
            DateTimeValue::combine(DateValue::from_raw(days), TimeValue::from_raw(ms / 1000 * 1000));
        const std::string text = fast.format_datetime(value);
        ASSERT_EQ(general.format_datetime(value), text);
        ASSERT_EQ(fast.parse_datetime(text), whole_seconds) << text;
        ASSERT_EQ(general.parse_datetime(text), whole_seconds) << text;
        const std::string long_text = full.format_datetime(value);
        ASSERT_EQ(full.parse_datetime(long_text), value) << long_text;
    }
}

TEST(DateTimeParser, MalformedInputNeverCrashes) {
    const char *formats[] = {"", "YYYY/MM/DD hh:mm:ss", "D.M.Y h:m", "ii:mm p", "hh:mm {zone}", "{zone",
                             "%Y-%m-%d %H:%M", "\"x", "MMM D YYYY hh:mm:ss.uuu", "Y h:m:s.u"};
    const std::string alphabet = "0123456789/.-:, ApPmMZ+\"\\{}x";
    std::mt19937 random(99);
    int internal_errors = 0;
    for (const char *format : formats) {
        const DateTimeParser parser(format);
        for (int k = 0; k < 300; ++k) {
            std::string text;
            const std::size_t length = random() % 24;
            for (std::size_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
            try {
                parser.format_datetime(parser.parse_datetime(text));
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

// One parser serves many threads at once: each thread gets the texts and values a lone thread gets.
TEST(DateTimeParser, SharedBetweenThreads) {
    const DateTimeParser percent("%Y-%m-%d %H:%M:%S");
    const DateTimeParser named("AAAA, D MMMM YYYY ii:mm:ss.uuu pp");
    std::vector<DateTimeValue> values;
    for (int k = 0; k < 200; ++k) values.push_back(at(1400 + k * 37, 1 + k % 12, 1 + k % 28, k % 24, k % 60, k % 60, k));
    std::vector<std::string> expected;
    for (const auto value : values) expected.push_back(percent.format_datetime(value) + "|" + named.format_datetime(value));
    std::vector<int> mismatches(8, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < mismatches.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                for (std::size_t k = 0; k < values.size(); ++k) {
                    const std::string a = percent.format_datetime(values[k]);
                    const std::string b = named.format_datetime(values[k]);
                    if (a + "|" + b != expected[k] || named.parse_datetime(b) != values[k] ||
                        percent.parse_datetime(a) != DateTimeValue::combine(values[k].date_part(),
                                                                            TimeValue::from_raw(values[k].time_part().raw() / 1000 * 1000)))
                        ++mismatches[t];
                }
            }
        });
    }
    for (auto &thread : threads) thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(mismatches.size(), 0));
}
