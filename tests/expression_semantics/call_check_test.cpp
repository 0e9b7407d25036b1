#include "expression_semantics/catalogue/function_call_validator.hpp"
#include "test_catalogue.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>

using namespace Vantrel;
using namespace Vantrel::Expressions;
using namespace Vantrel::ExpressionSemantics;
using namespace Vantrel::ExpressionSemantics::Testing;

namespace {

// The message of validate_calls (origin in front), "" when the expression passes.
std::string checked(const std::string &text, const Table::TableInfoForCalcCompiler *table_info,
                    const FunctionSpecIndex &index = test_catalogue()) {
    try {
        FunctionCallValidator::validate_calls(parse(text), table_info, index);
    } catch (const VantrelError &e) {
        return e.full_message();
    }
    return "";
}

} // namespace

TEST(ValidateCalls, MessageTable) {
    const Table::TableInfoForCalcCompiler *table = &typed_table_info();
    struct Case {
        const char *expression;
        bool with_table;
        const char *message;
        // Where the real catalogue answers otherwise (a different suggestion), its message.
        const char *real_message = nullptr;
    };
    const std::vector<Case> cases = {
        // internal functions are not checked
        {"_anything(1, 2, 3)", false, ""},
        {"_previous(1)", false, ""},
        // unknown names
        {"avrage(1)", false, "t.calc:1:1: The 'avrage' function is not known. Did you mean 'average'?"},
        {"ab(1)", false, "t.calc:1:1: The 'ab' function is not known. Did you mean 'abs'?"},
        {"Abs(1)", false, "t.calc:1:1: The 'Abs' function is not known. Did you mean 'abs'?"},
        {"rnak(g(), \"a\")", false, "t.calc:1:1: The 'rnak' function is not known. Did you mean 'rank'?"},
        {"zzzzzzz(1)", false, "t.calc:1:1: The 'zzzzzzz' function is not known."},
        // three edits away, but no closer than the name's own length
        {"qq()", false, "t.calc:1:1: The 'qq' function is not known."},
        {"extractt(1)", false, "t.calc:1:1: The 'extractt' function is not known. Did you mean 'extract'?"},
        {"xtrcat(1)", false, "t.calc:1:1: The 'xtrcat' function is not known. Did you mean 'extract'?"},
        {"extracttttt(1)", false, "t.calc:1:1: The 'extracttttt' function is not known."}, // four edits
        // argument counts and kinds
        {"abs()", false, "t.calc:1:1: Not enough arguments in call to abs()"},
        {"abs(1, 2)", false, "t.calc:1:8: Too many arguments in call to abs()"},
        {"abs(\"x\")", false, "t.calc:1:5: Error in call to abs(): Argument is string but expected double or fixed100 or integer"},
        {"abs(true)", false, "t.calc:1:5: Error in call to abs(): Argument is boolean but expected double or fixed100 or integer"},
        {"abs(\"day\")", false,
         "t.calc:1:5: Error in call to abs(): Argument is a literal \"day\" but expected double or fixed100 or integer"},
        {"abs(value(\"s\"))", true,
         "t.calc:1:5: Error in call to abs(): Argument is string but expected double or fixed100 or integer"},
        {"abs(value(\"s\"))", false, ""},
        {"abs(1.5) + abs(2.125) + abs(value(\"i\"))", true, ""},
        {"now(1)", false, "t.calc:1:5: Too many arguments in call to now()"},
        {"previous(1, 2, 3)", false, "t.calc:1:16: Too many arguments in call to previous()"},
        {"previous(1)", false, "t.calc:1:1: Not enough arguments in call to previous()"},
        // arguments of unknown kind fit every parameter
        {"abs(null)", false, ""},
        {"abs('X)", false, ""},
        {"abs(g() * 2)", false, "t.calc:1:5: The 'g' function is not known."},
        {"date(null, null, null)", false, ""},
        // the keyword state of extract
        {"extract(value(\"d\"), \"days\")", true,
         "t.calc:1:21: Error in call to extract(): Argument is string but expected a literal \"day\" or a literal "
         "\"half\" or a literal \"month\" or a literal \"quarter\" or string or a literal \"tertile\" or a literal "
         "\"week\" or a literal \"year\" or a literal \"year_day\""},
        {"extract(value(\"d\"), \"day\")", true, ""},
        {"extract(value(\"p\"), \"year_day\")", true, ""},
        // without table info value() could be the calendar: no keyword is demanded
        {"extract(value(\"d\"), \"days\")", false, ""},
        {"extract(value(\"s\"), value(\"d\"), \"week\")", true, ""},
        {"extract(value(\"i\"), \"day\")", true,
         "t.calc:1:9: Error in call to extract(): Argument is integer but expected date or datetime or period or string"},
        {"offset(value(\"d\"), \"fiscal\", 1)", true,
         "t.calc:1:20: Error in call to offset(): Argument is string but expected a literal \"day\" or a literal "
         "\"half\" or a literal \"hour\" or a literal \"minute\" or a literal \"month\" or a literal \"quarter\" or a "
         "literal \"second\" or string or a literal \"tertile\" or a literal \"week\" or a literal \"year\""},
        {"offset(value(\"d\"), \"year\", 1)", true, ""},
        {"period_end(value(\"p\"), \"hour\")", true, ""},
        {"dimcount(\"a\", true) + dimcount(value(\"i\"))", true, ""},
        {"dimcount(\"a\", 1)", false,
         "t.calc:1:15: Error in call to dimcount(): Argument is integer but expected boolean"},
        // the first failing call in pre-order, left to right
        {"abs(sqrt(avrage(1)))", false, "t.calc:1:10: The 'avrage' function is not known. Did you mean 'average'?"},
        {"abs(abs(\"x\")) + avrage(1)", false,
         "t.calc:1:9: Error in call to abs(): Argument is string but expected double or fixed100 or integer"},
        {"-sqrt(1) = 1 or not sqrt()", false, "t.calc:1:21: Not enough arguments in call to sqrt()"},
        {"avrage(abs())", false, "t.calc:1:1: The 'avrage' function is not known. Did you mean 'average'?"},
    };
    // The same calls against the real catalogue, whose entries of these functions have the same
    // overloads.
    for (const auto &[catalogue, index] : both_catalogues()) {
        SCOPED_TRACE(catalogue);
        for (const Case &c : cases) {
            const bool real = index == &real_catalogue();
            EXPECT_EQ(checked(c.expression, c.with_table ? table : nullptr, *index),
                      real && c.real_message ? c.real_message : c.message)
                << c.expression;
        }
    }
}

TEST(ValidateCall, ChecksOnlyTheCallItself) {
    const Expression call = parse("abs(nosuch(\"x\"))");
    EXPECT_NO_THROW(FunctionCallValidator::validate_call(call_of(call), nullptr, test_catalogue()));
    EXPECT_EQ(checked("abs(nosuch(\"x\"))", nullptr), "t.calc:1:5: The 'nosuch' function is not known.");
}

// Of several names at the same smallest distance, the first in catalogue order is suggested.
TEST(ValidateCall, SuggestionTiesFollowCatalogueOrder) {
    EXPECT_EQ(checked("tin(1)", nullptr), "t.calc:1:1: The 'tin' function is not known. Did you mean 'sin'?");
    const FunctionSpecIndex tan_first({{"tan", &test_entry("tan")}, {"sin", &test_entry("sin")}});
    EXPECT_EQ(checked("tin(1)", nullptr, tan_first), "t.calc:1:1: The 'tin' function is not known. Did you mean 'tan'?");
    // In the real catalogue min (number 153) comes before sin and tan, each one edit away.
    EXPECT_EQ(checked("tin(1)", nullptr, real_catalogue()),
              "t.calc:1:1: The 'tin' function is not known. Did you mean 'min'?");
    // Without any catalogue there is nothing to suggest.
    EXPECT_EQ(checked("tin(1)", nullptr, FunctionSpecIndex()), "t.calc:1:1: The 'tin' function is not known.");
}

TEST(EditDistance, OptimalStringAlignmentCases) {
    struct Case {
        const char *a;
        const char *b;
        std::size_t distance;
    };
    for (const Case &c : {Case{"ca", "abc", 3}, Case{"abc", "ca", 3}, Case{"kitten", "sitting", 3}, Case{"", "abc", 3},
                          Case{"abc", "", 3}, Case{"", "", 0}, Case{"ab", "ba", 1}, Case{"abcdef", "abdcef", 1},
                          Case{"avrage", "average", 1}, Case{"Abs", "abs", 1}, Case{"a", "a", 0}, Case{"ab", "ab", 0}})
        EXPECT_EQ(FunctionCallValidator::distance(c.a, c.b), c.distance) << c.a << " / " << c.b;
}

// Random pairs over a small alphabet (many repeats and adjacent swaps) against a textbook
// implementation in Python; one scratch buffer serves all pairs, long and short.
TEST(EditDistance, AgreesWithPythonReference) {
    const char *python = std::getenv("PYTHON3");
    if (!python || !*python) GTEST_SKIP() << "PYTHON3 not set (run through ctest)";
    std::mt19937 random(2024);
    std::vector<std::pair<std::string, std::string>> pairs = {
        {"ca", "abc"}, {"avrage", "average"}, {"period_start", "period_end"}, {"ts_rolling_days", "ts_rolling_weeks"}};
    const std::string alphabet = "abc_";
    for (int n = 0; n < 600; ++n) {
        std::string a, b;
        const std::size_t la = random() % 9;
        const std::size_t lb = random() % 9;
        for (std::size_t i = 0; i < la; ++i) a += alphabet[random() % alphabet.size()];
        for (std::size_t i = 0; i < lb; ++i) b += alphabet[random() % alphabet.size()];
        pairs.emplace_back(a, b);
    }
    pairs.emplace_back(std::string(40, 'x') + "ab", "ba" + std::string(38, 'x'));
    const std::string input = ::testing::TempDir() + "osa_pairs.txt";
    const std::string output = ::testing::TempDir() + "osa_distances.txt";
    {
        std::ofstream file(input, std::ios::binary);
        for (const auto &[a, b] : pairs) file << a << '\t' << b << '\n';
    }
    const std::string command = std::string(python) + " " + VANTREL_SOURCE_DIR +
                                "/tests/expression_semantics/osa_distance_oracle.py " + input + " > " + output;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream result(output);
    std::vector<std::size_t> scratch;
    for (const auto &[a, b] : pairs) {
        std::size_t expected = 0;
        ASSERT_TRUE(result >> expected);
        EXPECT_EQ(FunctionCallValidator::distance(a, b, scratch), expected) << a << " / " << b;
    }
}
