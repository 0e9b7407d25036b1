// Top-level extremes: top(max(value("c"))) and its sisters replaced by literals.
#include "genesis/summarize/top_extremes.hpp"

#include "expressions/expression_parser.hpp"
#include "summarize_test_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Vantrel;
using namespace Vantrel::Genesis;
using namespace Vantrel::Genesis::Testing;

namespace {

std::string rewritten(const Genesis::Env &env, const std::string &text, const std::vector<const RawTable *> &tables) {
    std::vector<TopInput> inputs;
    for (const RawTable *t : tables) inputs.emplace_back(t, Table::WorkingSetContainer(t->row_count()));
    return maybe_evaluate_top_max(env, Expressions::parse_expression(text), inputs).to_string();
}

} // namespace

TEST(TopExtremes, IntegerColumnsAcrossInputs) {
    auto env = test_env();
    // Without recorded bounds the cells are scanned; input 2 answers from its recorded bounds.
    auto t1 = table_of({column_of<std::int32_t>("x", int_type(4), {3, 9, std::nullopt})});
    RawColumn x2 = column_of<std::int64_t>("x", int_type(8), {12});
    x2.update_min_max_properties();
    auto t2 = table_of({x2});
    const std::vector<const RawTable *> both{t1.get(), t2.get()};
    EXPECT_EQ(rewritten(env, R"(top(max(value("x"))))", both), "12");
    EXPECT_EQ(rewritten(env, R"(top(min(value("x"))))", both), "3");
    EXPECT_EQ(rewritten(env, R"(top(_squashmax(value("X"))) + top(_squashmax(value("X"))))", both), "12 + 12");
    // Not recognised: the expression stays as it was.
    for (const char *text : {R"(top(max(value(1))))", R"(top(max(value("x"), 2)))", R"(max(value("x")))"})
        EXPECT_EQ(rewritten(env, text, both), Expressions::parse_expression(text).to_string()) << text;
    // No input has the column.
    try {
        rewritten(env, R"(top(max(value("nope"))))", both);
        FAIL();
    } catch (const VantrelError &e) {
        EXPECT_NE(std::string(e.what()).find("Column \"nope\" not found"), std::string::npos);
    }
}

TEST(TopExtremes, NullsErrorsDoublesStringsAndDates) {
    auto env = test_env();
    // A date column without selected rows: null of a date.
    auto dates = table_of({column_of<std::int32_t>("d", date_type(), {1, 2})});
    std::vector<TopInput> none;
    none.emplace_back(dates.get(), Table::WorkingSetContainer(Table::WorkingSet(std::uint64_t(0))));
    EXPECT_EQ(maybe_evaluate_top_max(env, Expressions::parse_expression(R"(top(max(value("d"))))"), none).to_string(),
              R"(_null_for(date("2001/01/01")))");
    // An integer column in input 1 and a double column in input 2: compared as doubles.
    auto ints = table_of({column_of<std::int32_t>("v", int_type(4), {7})});
    auto doubles = table_of({column_of<double>("v", double_type(), {2.5})});
    EXPECT_EQ(rewritten(env, R"(top(max(value("v"))))", {ints.get(), doubles.get()}), "7.000");
    // A NaN cell: an error of a double.
    auto nan = table_of({column_of<double>("v", double_type(), {1.0, std::numeric_limits<double>::quiet_NaN()})});
    EXPECT_EQ(rewritten(env, R"(top(min(value("v"))))", {nan.get()}), "_error_for(0.001)");
    // Strings by the collation: pear above apple; no values at all: null, not an empty text.
    auto pear = table_of({Table::make_column(Name("s"), {"pear", ""}, "en_US")});
    auto apple = table_of({Table::make_column(Name("s"), {"apple"}, "en_US")});
    EXPECT_EQ(rewritten(env, R"(top(max(value("s"))))", {pear.get(), apple.get()}), "\"pear\"");
    EXPECT_EQ(rewritten(env, R"(top(min(value("s"))))", {pear.get(), apple.get()}), "\"apple\"");
    auto empty = table_of({Table::make_column(Name("s"), {"", ""}, "en_US")});
    EXPECT_EQ(rewritten(env, R"(top(max(value("s"))))", {empty.get()}), "_null_for(\"\")");
}
