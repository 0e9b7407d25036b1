#include "types/numeric_format.hpp"

#include "common/vantrel_error.hpp"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <thread>

using namespace Vantrel;

namespace {

const std::string EN = "en_US";

std::string fmt_int(const std::string &format, std::int64_t v, const std::string &locale = EN) {
    return NumericFormat(locale, format).format(IntegerValue::from_value(v));
}
std::string fmt_fix(const std::string &format, std::int64_t h, const std::string &locale = EN) {
    return NumericFormat(locale, format).format(Fixed100Value::from_hundredths(h));
}
std::string fmt_dbl(const std::string &format, double v, const std::string &locale = EN) {
    return NumericFormat(locale, format).format(DoubleValue::from_value(v));
}

std::string error_of(const std::function<void()> &f) {
    try {
        f();
    } catch (const VantrelError &e) {
        return e.what();
    }
    ADD_FAILURE() << "no VantrelError";
    return "";
}

// Makes en_US ICU's default locale for one test.
class DefaultLocaleEnUs : public ::testing::Test {
protected:
    void SetUp() override {
        _saved = icu::Locale::getDefault();
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
    }
    void TearDown() override {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(_saved, status);
    }

private:
    icu::Locale _saved;
};

} // namespace

TEST(NumericFormatBase, Patterns) {
    struct Case { const char *format; double value; const char *text; };
    const Case cases[] = {
        {"#,##0.00", 1234.5, "1,234.50"},
        {"#,##0.00", -1234.5, "-1,234.50"},
        {"0.00", 1234.5, "1234.50"},
        {"0.0%", 0.256, "25.6%"},
        {"0.##", 2, "2"},
        {"0.##", 2.125, "2.13"},  // half up, not half even
        {"0.##", 2.135, "2.14"},
        {"0.#", 0.25, "0.3"},
        {"0.#", -0.25, "-0.3"},
        {"0", 2.5, "3"},
        {"0", 3.5, "4"},
        {"#,##0.0,,\" M\"", 1234567890, "1,234.6 M"},
        {"#,##0,,\" M\"", 1234567890, "1,235 M"},
        {"n/a", 12.5, "n/a"},
        {"0.00E0", 12345, "1.23E4"},
        {"0.00E+00", 12345, "1.23E+04"},
        {"0.00E+00", 0.00012345, "1.23E-04"},
        {"$#,##0.00", 1234.5, "$1,234.50"},
        {"0.00\" 0#\"", 1.5, "1.50 0#"},
        {"0.00' kg'", 1.5, "1.50 kg"},
        {"\\#0", 5, "#5"},
        {"0\\%", 5, "5%"},
        {"%0", 5, "%5"},            // a percent sign in the prefix is plain text
        {"000", 5, "005"},
        {"#", 0.4, "0"},
        {"0.0#", 1, "1.0"},
        {"0.0#", 1.256, "1.26"},
        {"#,##0.0######", 1234.5, "1,234.5"},
    };
    for (const auto &c : cases) {
        const NumericFormatBase base(c.format, EN);
        EXPECT_EQ(base.format_double(c.value), c.text) << c.format << " " << c.value;
    }
}

TEST(NumericFormatBase, EngineeringExponents) {
    const NumericFormatBase base("##0.###E0", EN);
    EXPECT_TRUE(base.exponent_grouping());
    struct Case { double value; const char *text; };
    const Case cases[] = {
        {12345, "12.345E3"}, {1234567, "1.235E6"}, {123, "123E0"}, {1.5, "1.5E0"}, {0.0012345, "1.235E-3"},
        {0.012345, "12.345E-3"},
    };
    for (const auto &c : cases) EXPECT_EQ(base.format_double(c.value), c.text) << c.value;
}

TEST(NumericFormatBase, IntegersAndFixed100) {
    const NumericFormatBase grouped("#,##0", EN);
    EXPECT_EQ(grouped.format_integer(9223372036854775807), "9,223,372,036,854,775,807"); // exact, not via double
    EXPECT_EQ(grouped.format_integer(-1234), "-1,234");
    const NumericFormatBase empty("", EN);
    EXPECT_TRUE(empty.default_text());
    EXPECT_EQ(empty.format_integer(-1234), "-1234");
    EXPECT_EQ(empty.format_fixed100(-5), "-0.05");
    EXPECT_EQ(empty.format_fixed100(0), "0");
    EXPECT_EQ(empty.format_fixed100(100), "1");
    EXPECT_EQ(empty.format_double(0.12345678), "0.1234568");
    EXPECT_EQ(NumericFormatBase("0.00", EN).format_fixed100(12345), "123.45");
    EXPECT_EQ(NumericFormatBase("0.0", EN).format_fixed100(125), "1.3");
    EXPECT_EQ(NumericFormatBase("#,##0,\"K\"", EN).format_integer(1500), "2K");
}

TEST(NumericFormatBase, GroupingSeparators) {
    // A locale that groups with the narrow no-break space writes the ordinary no-break space.
    const std::string text = NumericFormatBase("#,##0", "fr_FR").format_integer(1234567);
    EXPECT_EQ(text, "1\xc2\xa0" "234\xc2\xa0" "567");
    EXPECT_EQ(NumericFormatBase("#,##0.00", "de_DE").format_double(1234.5), "1.234,50");
    // The POSIX locale has no grouping size of its own; a grouping format still groups.
    EXPECT_EQ(NumericFormatBase("#,##0", "en_US_POSIX").format_integer(1234567), "1,234,567");
}

TEST(NumericFormatBase, Errors) {
    struct Case { const char *format; const char *message; };
    const Case cases[] = {
        {"0\"abc", "Unclosed quote in format string "},
        {"\"abc0", "Unclosed quote in format string "},
        {"'x0", "Unclosed quote in format string "},
        {"\"0\" 0 \"", "Unclosed quote in format string "},
        {"0.0.0", "Multiple decimal points in format string "},
        {"0.0E0E0", "Multiple exponent indicators in format string "},
        {"0x0", "Unexpected character x intermingled in numeric part of format string "},
        {"0#.0", "Unexpected # after 0 in predecimal part of format string "},
        {"0.0E+0", nullptr},
    };
    for (const auto &c : cases) {
        if (!c.message) {
            EXPECT_NO_THROW(NumericFormatBase(c.format, EN)) << c.format;
            continue;
        }
        EXPECT_EQ(error_of([&] { NumericFormatBase(c.format, EN); }), std::string(c.message) + c.format);
    }
    // A lone backslash at the end escapes nothing and stays as text.
    EXPECT_EQ(NumericFormatBase("0\\", EN).format_integer(5), "5\\");
    EXPECT_EQ(NumericFormatBase("\\", EN).format_integer(5), "\\");
}

TEST(NumericFormatBase, Escapes) {
    // A character after an odd run of backslashes is literal (the escaping backslash dropped);
    // after an even run it is itself, the run giving half as many backslashes.
    struct Case { const char *format; const char *text; };
    const Case cases[] = {
        {"0\\\\", "5\\"},
        {"0\\\\\\", "5\\\\"},
        {"0\\\\\\\\", "5\\\\"},
        {"0\\\\\\\\\\", "5\\\\\\"},
        {"0\\0", "50"},
        {"0\\%", "5%"},
        {"0\\\\%", "500\\%"},
        {"0\\,", "5,"},
        {"0\\\\,", "0\\"},
        {"0\"a\\\"b\"", "5a\\\"b"},
        {"0\"a\\\\\"", "5a\\\\"},
        {"0'x\\'y'", "5x\\'y"},
        {"0\\\"", "5\""},
        {"0\\\"\"q\"", "5\"q"},
        {"0 \\#", "5 #"},
        {"#\\0", "50"},
        {"0.0\\0", "5.00"},
        {"\\\\0", "\\5"},
        {"\\\\\\0", "\\0"},
        {"0\\E", "5E"},
        {"0'\\\\'", "5\\\\"},
        {"0\\'\\'", "5''"},
        {"0\\\\\"ab\"", "5\\ab"},
        {"0\"\\\\\\\"\"", "5\\\\\\\""},
    };
    for (const auto &c : cases) EXPECT_EQ(NumericFormatBase(c.format, EN).format_integer(5), c.text) << c.format;
    struct Refused { const char *format; const char *message; };
    const Refused refused[] = {
        {"0\\\\0", "Unexpected character \\ intermingled in numeric part of format string "},
        {"0\\.0", "Unexpected character \\ intermingled in numeric part of format string "},
        {"0\"\\\"", "Unclosed quote in format string "},
    };
    for (const auto &r : refused)
        EXPECT_EQ(error_of([&] { NumericFormatBase(r.format, EN); }), std::string(r.message) + r.format);
}

TEST(NumericFormatBase, LongEscapeRuns) {
    // A placeholder followed by a long run of backslashes: each escaped pair gives one.
    for (const std::size_t run : {std::size_t(160000), std::size_t(160001)}) {
        const std::string format = "0" + std::string(run, '\\');
        const std::string text = NumericFormatBase(format, EN).format_integer(5);
        EXPECT_EQ(text, "5" + std::string((run + 1) / 2, '\\')) << run;
        EXPECT_EQ(NumericFormat(EN, format).format(IntegerValue::from_raw(5)), text) << run;
    }
    // A quoted suffix holding many escaped quotes keeps them all, in order.
    std::string quoted = "0\"";
    std::string expected = "5";
    for (int i = 0; i < 50000; ++i) {
        quoted += "\\\"x";
        expected += "\\\"x";
    }
    quoted += "\"";
    EXPECT_EQ(NumericFormatBase(quoted, EN).format_integer(5), expected);
}

TEST(NumericFormat, SectionsAndSigns) {
    EXPECT_EQ(fmt_int("#,##0;(#,##0)", -1234), "(1,234)");
    EXPECT_EQ(fmt_int("#,##0;(#,##0)", 0), "0");
    EXPECT_EQ(fmt_int("#,##0;(#,##0)", 1234), "1,234");
    EXPECT_EQ(fmt_dbl("0.0", -0.04), "0.0");
    EXPECT_EQ(fmt_dbl("0.00", -0.04), "-0.04");
    EXPECT_EQ(fmt_fix("0.0", -4), "0.0");
    EXPECT_EQ(fmt_dbl("0", -0.4), "-0"); // not the text "-0.0": stays
    EXPECT_EQ(fmt_dbl("0;-0;\"nothing\"", -1e-17), "nothing");
    EXPECT_EQ(fmt_dbl("0;-0;\"nothing\"", 0), "nothing");
    EXPECT_EQ(fmt_int("0;-0;\"nothing\"", 0), "nothing");
    EXPECT_EQ(fmt_fix("0;-0;\"nothing\"", 0), "nothing");
    EXPECT_EQ(fmt_dbl("0.0", 1e-17), "0.0");
    EXPECT_EQ(fmt_int("", -1234), "-1234");
    EXPECT_EQ(fmt_dbl("", -1.5), "-1.5");
    EXPECT_EQ(fmt_fix("", -150), "-1.5");
}

TEST(NumericFormat, Ranges) {
    EXPECT_EQ(fmt_int("[<0]\"neg \"0;0", -5), "neg 5");
    EXPECT_EQ(fmt_int("[<10]\"small \"0;0", -5), "-small 5");
    EXPECT_EQ(fmt_int("[>=100]\"big\";[>=10]\"mid\";\"small\"", 100), "big");
    EXPECT_EQ(fmt_int("[>=100]\"big\";[>=10]\"mid\";\"small\"", 10), "mid");
    EXPECT_EQ(fmt_int("[>=100]\"big\";[>=10]\"mid\";\"small\"", 9), "small");
    EXPECT_EQ(fmt_fix("[>1.5]\"x\";0.00", 151), "x");
    EXPECT_EQ(fmt_fix("[>1.5]\"x\";0.00", 150), "1.50");
    EXPECT_EQ(fmt_dbl("[=0]\"zero\";0.0", 0), "zero");
    EXPECT_EQ(fmt_dbl("[<=-1]0.0;\"other\"", -1), "1.0");
    EXPECT_EQ(fmt_dbl("[>=1000000]#,##0.0,,\" M\";#,##0;(#,##0);\"zero\";n/a;?", 2500000), "2.5 M");
    EXPECT_EQ(fmt_dbl("[>=1000000]#,##0.0,,\" M\";#,##0;(#,##0);\"zero\";n/a;?", -2500), "(2,500)");
    // Duplicate conditions: the first section's pattern stays.
    EXPECT_EQ(fmt_int("[>0]\"first\";[>0]\"second\";0", 5), "first");
    // Every section a range section: section 1 is the empty pattern.
    EXPECT_EQ(fmt_int("[>0]\"pos\"", -7), "-7");
    const NumericFormat with_sentinels("", "[>1000000]0,,\"M\";#,##0;(#,##0);\"zero\";n/a;?");
    EXPECT_EQ(with_sentinels.format(IntegerValue::null()), "n/a");
    EXPECT_EQ(with_sentinels.format(IntegerValue::unknown()), "?");
}

TEST(NumericFormat, RangeErrors) {
    EXPECT_EQ(error_of([] { NumericFormat(EN, "[<0 0"); }), "Unclosed range specifier in format string [<0 0");
    EXPECT_EQ(error_of([] { NumericFormat(EN, "[~0]0"); }), "Malformed range specifier in format string [~0]0");
    EXPECT_EQ(error_of([] { NumericFormat(EN, "[=<0]0"); }), "Malformed range specifier in format string [=<0]0");
    EXPECT_EQ(error_of([] { NumericFormat(EN, "[<1e5]0"); }), "Malformed range specifier in format string [<1e5]0");
    EXPECT_EQ(error_of([] { NumericFormat(EN, "0;0;0;n;u;x"); }), "Too many semicolons in format string 0;0;0;n;u;x");
    EXPECT_NO_THROW(NumericFormat(EN, "[>0]0;[<0]0;0;0;0;n;u"));
    // A bound that is not a number is accepted and fails every write that reaches it.
    const NumericFormat invalid(EN, "[<]0");
    EXPECT_EQ(invalid.format(IntegerValue::null()), "");
    EXPECT_EQ(invalid.format(IntegerValue::unknown()), "<unknown>");
    for (const char *format : {"[<]0", "[<-]0", "[<.]0", "[>=-.]0"}) {
        try {
            NumericFormat(EN, format).format(IntegerValue::from_value(1));
            ADD_FAILURE() << "no error for " << format;
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), "invalid stod argument");
        }
    }
    const std::string huge = "[<" + std::string(400, '9') + "]0";
    EXPECT_THROW(NumericFormat(EN, huge).format(DoubleValue::from_value(1)), std::out_of_range);
    // Only conditions that are reached are converted.
    EXPECT_EQ(NumericFormat(EN, "[>5]\"big\";[<]0;0").format(IntegerValue::from_value(9)), "big");
    EXPECT_EQ(error_of([] { NumericFormat(EN, "[>0]0\"x"); }), "Unclosed quote in format string 0\"x");
}

TEST(NumericFormat, NullAndUnknownTexts) {
    const NumericFormat literal(EN, "0;;;\"\";?");
    EXPECT_EQ(literal.format(IntegerValue::null()), "\"\"");
    EXPECT_EQ(literal.format(IntegerValue::unknown()), "?");
    EXPECT_EQ(literal.format(DoubleValue::null()), "\"\"");
    EXPECT_EQ(literal.format(Fixed100Value::unknown()), "?");
    const NumericFormat plain(EN, "0");
    EXPECT_EQ(plain.format(IntegerValue::null()), "");
    EXPECT_EQ(plain.format(DoubleValue::unknown()), "<unknown>");
    EXPECT_EQ(plain.format(DoubleValue::from_raw(-std::nan(""))), "<unknown>");
    EXPECT_EQ(NumericFormat(EN, static_cast<const char *>(nullptr)).format(IntegerValue::from_value(-1234)), "-1234");
}

TEST(NumericFormat, Durations) {
    const NumericFormat d = NumericFormat::duration(EN);
    EXPECT_EQ(d.format(IntegerValue::from_value(3725)), "01:02:05");
    EXPECT_EQ(d.format(IntegerValue::from_value(-59)), "-00:00:59");
    EXPECT_EQ(d.format(IntegerValue::from_value(443045)), "123:04:05");
    EXPECT_EQ(d.format(IntegerValue::from_value(0)), "00:00:00");
    EXPECT_EQ(d.format(DoubleValue::from_value(3723.5)), "01:02:03.5");
    EXPECT_EQ(d.format(DoubleValue::from_value(-0.25)), "-00:00:00.25");
    EXPECT_EQ(d.format(Fixed100Value::from_hundredths(372350)), "01:02:03.5");
    EXPECT_EQ(d.format(IntegerValue::null()), "");
    EXPECT_EQ(d.format(IntegerValue::unknown()), "<unknown>");
    EXPECT_EQ(d.format(IntegerValue::from_value(-9223372036854775806)), "-2562047788015215:30:06");
    EXPECT_EQ(duration_text(std::int64_t(12 * 3600 + 5 * 60 + 9), EN), "12:05:09");
    EXPECT_EQ(&NumericFormat::duration(EN).data(), &d.data());
}

TEST(NumericFormat, PerThreadCache) {
    const NumericFormat a(EN, "#,##0.00"), b(EN, "#,##0.00"), c("de_DE", "#,##0.00");
    EXPECT_EQ(&a.data(), &b.data());
    EXPECT_NE(&a.data(), &c.data());
    const NumericFormatData *other = nullptr;
    std::string text;
    std::thread([&] {
        NumericFormat f(EN, "#,##0.00");
        other = &f.data();
        text = a.format(DoubleValue::from_value(1234.5)); // a handle used on another thread
    }).join();
    EXPECT_NE(other, &a.data());
    EXPECT_EQ(text, "1,234.50");
}

TEST_F(DefaultLocaleEnUs, CountsAndDecimals) {
    EXPECT_EQ(format_count(1234), "1,234");
    EXPECT_EQ(pluralize(1, "row"), "1 row");
    EXPECT_EQ(pluralize(0, "row"), "0 rows");
    EXPECT_EQ(pluralize(1234, "row"), "1,234 rows");
    EXPECT_EQ(pluralize(3, "entry", "entries"), "3 entries");
    EXPECT_EQ(pluralize(-1, "row"), "-1 rows");
    EXPECT_EQ(format_three_decimals(1234.5), "1,234.500");
    EXPECT_EQ(format_three_decimals(0.0005), "0.001");
    EXPECT_EQ(IntegerValue::from_value(-1234).to_string(), "-1234");
    try {
        format_count(IntegerValue::null_raw);
        ADD_FAILURE();
    } catch (const InternalError &e) {
        EXPECT_STREQ(e.what(), "[internal error] integer value out of range");
    }
    EXPECT_THROW(format_three_decimals(std::nan("")), InternalError);
    EXPECT_THROW(format_three_decimals(INFINITY), InternalError);
}
