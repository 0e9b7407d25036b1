#include "reader/reader_patterns.hpp"

#include <gtest/gtest.h>

#include <unicode/locid.h>

using namespace Vantrel::Reader;

TEST(ReaderPatterns, DateFormatFollowsTheCountry) {
    struct Case {
        const char *locale;
        const char *format;
    };
    for (const Case c : {Case{"en_US", "M/D/YYYY"}, Case{"en_GB", "DD/MM/YYYY"}, Case{"de_DE", "DD/MM/YYYY"},
                         Case{"es_US", "M/D/YYYY"}, Case{"en", "DD/MM/YYYY"}})
        EXPECT_EQ(spreadsheet_date_format_for_country(icu::Locale(c.locale).getCountry()), c.format) << c.locale;
    EXPECT_EQ(spreadsheet_date_format_for_country("us"), "M/D/YYYY");
    EXPECT_EQ(spreadsheet_date_format_for_country("uS"), "M/D/YYYY");
    EXPECT_EQ(spreadsheet_date_format_for_country("USA"), "DD/MM/YYYY");
    EXPECT_EQ(spreadsheet_date_format_for_country(""), "DD/MM/YYYY");
}

TEST(ReaderPatterns, DateFormatIsTakenOnceAtStart) {
    const std::string at_start = default_spreadsheet_date_format();
    const icu::Locale before = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    const bool us = at_start == "M/D/YYYY";
    icu::Locale::setDefault(icu::Locale(us ? "en_GB" : "en_US"), status);
    EXPECT_EQ(default_spreadsheet_date_format(), at_start);
    icu::Locale::setDefault(before, status);
}

TEST(ReaderPatterns, FractionPatternNeedsNumberSignAndBlank) {
    for (const char *code : {"# ?/?", "0 # ?\?/16", "# ?\?/100", "#,##0 # ?/?"})
        EXPECT_TRUE(boost::regex_search(std::string(code), fraction_format_pattern())) << code;
    for (const char *code : {"#,##0.00", "?/?", "#?/?", "# /?", "# ?/", "0.00%"})
        EXPECT_FALSE(boost::regex_search(std::string(code), fraction_format_pattern())) << code;
}

TEST(ReaderPatterns, SectionPatternsMatchWholeCodes) {
    struct Case {
        const char *code;
        bool two, three, four;
    };
    for (const Case c : {Case{"0.00;(0.00)", true, false, false}, Case{"0;-0;", false, false, false},
                         Case{"0;-0;\"zero\"", false, true, false}, Case{"a;b;c;d", false, false, true},
                         Case{"0.00", false, false, false}, Case{";0", false, false, false},
                         Case{"a;b;c;d;e", false, false, false}}) {
        const std::string code = c.code;
        EXPECT_EQ(boost::regex_match(code, two_section_pattern()), c.two) << code;
        EXPECT_EQ(boost::regex_match(code, three_section_pattern()), c.three) << code;
        EXPECT_EQ(boost::regex_match(code, four_section_pattern()), c.four) << code;
    }
    boost::smatch match;
    const std::string code = "x;y;z";
    ASSERT_TRUE(boost::regex_match(code, match, three_section_pattern()));
    EXPECT_EQ(match[1].str(), "x");
    EXPECT_EQ(match[2].str(), "y");
    EXPECT_EQ(match[3].str(), "z");
}
