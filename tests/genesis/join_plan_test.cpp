#include "genesis/join_plan.hpp"

#include "expressions/expression_parser.hpp"
#include "table/raw_table.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace Vantrel;
using namespace Vantrel::Genesis;
using ColumnDefinition = JoinPlan::ColumnDefinition;

namespace {

ExpressionSemantics::Env quiet_env() {
    return ExpressionSemantics::Env(Logger(Logger::Sink()), nullptr, std::string(), nullptr);
}

// Parsed at t:1:1, so that every node carries its own column.
Expressions::Expression parse(const std::string &text) { return Expressions::parse_expression(text, Origin("t", 1, 1)); }

// "name=expression" definitions; a definition without "=" is a plain column.
std::vector<ColumnDefinition> definitions(const std::vector<std::string> &texts) {
    std::vector<ColumnDefinition> result;
    for (const std::string &text : texts) {
        const auto equals = text.find('=');
        if (equals == std::string::npos)
            result.emplace_back(Origin("t", 1, 1), Name(text), std::nullopt);
        else
            result.emplace_back(Origin("t", 1, 1), Name(text.substr(0, equals)), parse(text.substr(equals + 1)));
    }
    return result;
}

// Two inputs A (columns a, k, c, d) and B (columns b, k, c, d) unless a case says otherwise.
std::vector<PlannerInput> two_inputs() {
    return {{Name("A"), {Name("a"), Name("k"), Name("c"), Name("d")}},
            {Name("B"), {Name("b"), Name("k"), Name("c"), Name("d")}}};
}

// The plan text of the summaries, or "error: " and the full message (with its origin).
std::string plan_text(const std::vector<PlannerInput> &inputs, const std::vector<std::string> &summaries,
                      const std::vector<std::string> &dimensions = {}) {
    ExpressionSemantics::Env env = quiet_env();
    try {
        return JoinPlan(inputs, definitions(dimensions), definitions(summaries), env).to_string();
    } catch (const VantrelError &e) {
        return "error: " + e.full_message();
    }
}

// The plan text built from its parts: per input its "name: expression" lines, then the post-join
// lines.
std::string text_of(const std::vector<std::vector<std::string>> &prejoin, const std::vector<std::string> &post) {
    std::string text = "PREJOIN INPUT SUMMARIES\n";
    for (std::size_t i = 0; i < prejoin.size(); ++i) {
        text += "  INPUT " + std::to_string(i) + ":\n";
        for (const std::string &line : prejoin[i]) text += "    " + line + "\n";
    }
    text += "END PREJOIN INPUT SUMMARIES\nPREJOIN SIDE TABLE SUMMARIES\nEND PREJOIN SIDE TABLE SUMMARIES\n";
    text += "POST JOIN SUMMARIES\n";
    for (const std::string &line : post) text += "  " + line + "\n";
    return text + "POST JOIN SUMMARIES\n";
}

Table::ColumnType integer_type() {
    return Table::ColumnType(Table::TypeInterpretation::INTEGER, Table::TypeWidth::FOUR_BYTES,
                             Table::TypeSignedness::SIGNED);
}
Table::ColumnType double_type() {
    return Table::ColumnType(Table::TypeInterpretation::DOUBLE, Table::TypeWidth::EIGHT_BYTES,
                             Table::TypeSignedness::SIGNED);
}

// A table of empty columns of the given names and types.
Table::RawTable table_of(const std::vector<std::pair<std::string, Table::ColumnType>> &columns) {
    std::vector<Table::RawColumn> raw;
    for (const auto &[name, type] : columns) raw.emplace_back(Name(name), type, 0);
    return Table::RawTable(Table::TableProperties(), std::move(raw));
}

} // namespace

// The examples of the planner's behaviour, with the whole plan text byte for byte.
TEST(JoinPlan, ExamplesGiveTheExactPlanText) {
    struct Case {
        const char *what;
        std::vector<std::string> summaries;
        const char *text;
    };
    const std::vector<Case> cases = {
        {"a summary over one input's column moves whole, with no post-join summary",
         {"S=sum(value(\"a\"))"},
         "PREJOIN INPUT SUMMARIES\n"
         "  INPUT 0:\n"
         "    S: sum(value(\"a\"))\n"
         "  INPUT 1:\n"
         "END PREJOIN INPUT SUMMARIES\n"
         "PREJOIN SIDE TABLE SUMMARIES\n"
         "END PREJOIN SIDE TABLE SUMMARIES\n"
         "POST JOIN SUMMARIES\n"
         "POST JOIN SUMMARIES\n"},
        {"sum(a)/sum(b) over two inputs",
         {"S=sum(value(\"a\")) / sum(value(\"b\"))"},
         "PREJOIN INPUT SUMMARIES\n"
         "  INPUT 0:\n"
         "    __kx_m_1: sum(value(\"a\"))\n"
         "  INPUT 1:\n"
         "    __kx_m_2: sum(value(\"b\"))\n"
         "END PREJOIN INPUT SUMMARIES\n"
         "PREJOIN SIDE TABLE SUMMARIES\n"
         "END PREJOIN SIDE TABLE SUMMARIES\n"
         "POST JOIN SUMMARIES\n"
         "  S: value(\"__kx_m_1\") / value(\"__kx_m_2\")\n"
         "POST JOIN SUMMARIES\n"},
        {"a column both inputs hold goes to the first; input() names the other",
         {"S=sum(value(\"k\")) - sum(input(\"B\", value(\"k\")))"},
         "PREJOIN INPUT SUMMARIES\n"
         "  INPUT 0:\n"
         "    __kx_m_1: sum(value(\"k\"))\n"
         "  INPUT 1:\n"
         "    __kx_m_2: sum(input(\"B\", value(\"k\")))\n"
         "END PREJOIN INPUT SUMMARIES\n"
         "PREJOIN SIDE TABLE SUMMARIES\n"
         "END PREJOIN SIDE TABLE SUMMARIES\n"
         "POST JOIN SUMMARIES\n"
         "  S: value(\"__kx_m_1\") - value(\"__kx_m_2\")\n"
         "POST JOIN SUMMARIES\n"},
        {"the same subexpression in two summaries is one prejoin summary; names run on",
         {"S=sum(value(\"a\")) / sum(value(\"b\"))", "T=sum(value(\"a\")) * 2 + sum(value(\"k\") * 3)"},
         "PREJOIN INPUT SUMMARIES\n"
         "  INPUT 0:\n"
         "    __kx_m_1: sum(value(\"a\"))\n"
         "    __kx_m_3: sum(value(\"k\") * 3)\n"
         "  INPUT 1:\n"
         "    __kx_m_2: sum(value(\"b\"))\n"
         "END PREJOIN INPUT SUMMARIES\n"
         "PREJOIN SIDE TABLE SUMMARIES\n"
         "END PREJOIN SIDE TABLE SUMMARIES\n"
         "POST JOIN SUMMARIES\n"
         "  S: value(\"__kx_m_1\") / value(\"__kx_m_2\")\n"
         "  T: value(\"__kx_m_1\") * 2 + value(\"__kx_m_3\")\n"
         "POST JOIN SUMMARIES\n"},
        {"_squashmax over a column of both inputs: max per input, combined after the join",
         {"S=_squashmax(value(\"k\"))"},
         "PREJOIN INPUT SUMMARIES\n"
         "  INPUT 0:\n"
         "    __kx_m_1: max(value(\"k\"))\n"
         "  INPUT 1:\n"
         "    __kx_m_2: max(value(\"k\"))\n"
         "END PREJOIN INPUT SUMMARIES\n"
         "PREJOIN SIDE TABLE SUMMARIES\n"
         "END PREJOIN SIDE TABLE SUMMARIES\n"
         "POST JOIN SUMMARIES\n"
         "  S: max(value(\"__kx_m_1\"), value(\"__kx_m_2\"))\n"
         "POST JOIN SUMMARIES\n"},
        {"_squashmax over one input's column: max computed on that input",
         {"S=_squashmax(value(\"b\"))"},
         "PREJOIN INPUT SUMMARIES\n"
         "  INPUT 0:\n"
         "  INPUT 1:\n"
         "    __kx_m_1: max(value(\"b\"))\n"
         "END PREJOIN INPUT SUMMARIES\n"
         "PREJOIN SIDE TABLE SUMMARIES\n"
         "END PREJOIN SIDE TABLE SUMMARIES\n"
         "POST JOIN SUMMARIES\n"
         "  S: value(\"__kx_m_1\")\n"
         "POST JOIN SUMMARIES\n"},
        {"top keeps its wrapper after the join, parent does not; a whole top() moves",
         {"S=top(sum(value(\"a\"))) + 1", "P=parent(sum(value(\"b\"))) + 1", "W=top(sum(value(\"k\")))"},
         "PREJOIN INPUT SUMMARIES\n"
         "  INPUT 0:\n"
         "    __kx_m_1: top(sum(value(\"a\")))\n"
         "    W: top(sum(value(\"k\")))\n"
         "  INPUT 1:\n"
         "    __kx_m_2: parent(sum(value(\"b\")))\n"
         "END PREJOIN INPUT SUMMARIES\n"
         "PREJOIN SIDE TABLE SUMMARIES\n"
         "END PREJOIN SIDE TABLE SUMMARIES\n"
         "POST JOIN SUMMARIES\n"
         "  S: top(value(\"__kx_m_1\")) + 1\n"
         "  P: value(\"__kx_m_2\") + 1\n"
         "POST JOIN SUMMARIES\n"},
        {"count() stays as written; two inputs without prejoin summaries",
         {"N=count()"},
         "PREJOIN INPUT SUMMARIES\n"
         "  INPUT 0:\n"
         "  INPUT 1:\n"
         "END PREJOIN INPUT SUMMARIES\n"
         "PREJOIN SIDE TABLE SUMMARIES\n"
         "END PREJOIN SIDE TABLE SUMMARIES\n"
         "POST JOIN SUMMARIES\n"
         "  N: count()\n"
         "POST JOIN SUMMARIES\n"},
        {"sum(1) becomes _error_for(0)",
         {"S=sum(1) + sum(value(\"a\"))"},
         "PREJOIN INPUT SUMMARIES\n"
         "  INPUT 0:\n"
         "    __kx_m_1: sum(value(\"a\"))\n"
         "  INPUT 1:\n"
         "END PREJOIN INPUT SUMMARIES\n"
         "PREJOIN SIDE TABLE SUMMARIES\n"
         "END PREJOIN SIDE TABLE SUMMARIES\n"
         "POST JOIN SUMMARIES\n"
         "  S: _error_for(0) + value(\"__kx_m_1\")\n"
         "POST JOIN SUMMARIES\n"},
        {"sum(2) references no column", {"S=sum(2)"},
         "error: t:1:1: No columns referenced in this subexpression, cannot run it with multiple inputs.  Try "
         "specifying one with input()."},
        {"input() with a number for a name", {"S=input(1, sum(value(\"a\")))"},
         "error: t:1:1: Input name must be a literal string"},
    };
    for (const Case &c : cases) EXPECT_EQ(plan_text(two_inputs(), c.summaries), c.text) << c.what;
}

TEST(JoinPlan, SourcesAndListsOfSumOverSum) {
    ExpressionSemantics::Env env = quiet_env();
    const JoinPlan plan(two_inputs(), {},
                        definitions({"S=sum(value(\"a\")) / sum(value(\"b\"))", "M=sum(value(\"a\"))",
                                     "T=sum(value(\"b\") + value(\"k\")) * 2"}),
                        env);
    // M's expression is S's first half: it moves whole, under its own name, while S is planned.
    ASSERT_EQ(plan.prejoin_input_summaries().size(), 2u);
    ASSERT_EQ(plan.prejoin_input_summaries()[0].size(), 1u);
    EXPECT_EQ(plan.prejoin_input_summaries()[0][0].name().text(), "M");
    EXPECT_EQ(plan.prejoin_input_summaries()[0][0].expression()->to_string(), "sum(value(\"a\"))");
    ASSERT_EQ(plan.prejoin_input_summaries()[1].size(), 2u);
    EXPECT_EQ(plan.prejoin_input_summaries()[1][0].name().text(), "__kx_m_1");
    EXPECT_EQ(plan.prejoin_input_summaries()[1][1].name().text(), "__kx_m_2");
    EXPECT_EQ(plan.prejoin_input_summaries()[1][1].expression()->to_string(), "sum(value(\"b\") + value(\"k\"))");
    EXPECT_EQ(plan.prejoin_summary_sources(), (std::vector<std::vector<std::size_t>>{{0}, {0, 2}}));
    ASSERT_EQ(plan.post_join_summaries().size(), 2u);
    EXPECT_EQ(plan.post_join_summaries()[0].name().text(), "S");
    EXPECT_EQ(plan.post_join_summaries()[0].expression()->to_string(), "value(\"M\") / value(\"__kx_m_1\")");
    EXPECT_EQ(plan.post_join_summaries()[1].name().text(), "T");
    EXPECT_EQ(plan.post_join_summaries()[1].expression()->to_string(), "value(\"__kx_m_2\") * 2");
    EXPECT_TRUE(plan.prejoin_side_table_summaries().empty());
    EXPECT_TRUE(plan.column_type_checks().empty());
}

TEST(JoinPlan, PostJoinSummaryKeepsOriginAndPropertiesOnly) {
    ExpressionSemantics::Env env = quiet_env();
    std::vector<ColumnDefinition> summaries = definitions({"S=sum(value(\"a\")) / sum(value(\"b\"))"});
    summaries[0].properties().system().set(Table::ColumnProperties::LABEL_PROPERTY, "Ratio");
    summaries[0].set_always_sum_total(true);
    const JoinPlan plan(two_inputs(), {}, summaries, env);
    ASSERT_EQ(plan.post_join_summaries().size(), 1u);
    const ColumnDefinition &post = plan.post_join_summaries()[0];
    EXPECT_EQ(post.origin(), Origin("t", 1, 1));
    EXPECT_EQ(post.properties(), summaries[0].properties());
    EXPECT_FALSE(post.always_sum_total());
    EXPECT_FALSE(post.expression_for_totals().has_value());
}

// One case per rule of the split: the plan as (per input: prejoin lines; post-join lines), or the
// error with the origin it is raised at.
TEST(JoinPlan, EachRuleOfTheSplit) {
    struct Case {
        const char *rule;
        std::vector<std::string> summaries;
        std::vector<std::string> dimensions;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"operators and other calls are rebuilt over their split operands",
         {"S=-abs(sum(value(\"a\"))) - sum(value(\"b\"))"},
         {},
         text_of({{"__kx_m_1: sum(value(\"a\"))"}, {"__kx_m_2: sum(value(\"b\"))"}},
                 {"S: -abs(value(\"__kx_m_1\")) - value(\"__kx_m_2\")"})},
        {"let references are followed; a prejoin summary keeps the bindings it needs",
         {"S=_let(\"x\", value(\"a\"), _let(\"y\", value(\"b\"), sum(_letref(\"x\")) / sum(_letref(\"y\"))))"},
         {},
         text_of({{"__kx_m_1: _let(\"x\", value(\"a\"), sum(_letref(\"x\")))"},
                  {"__kx_m_2: _let(\"y\", value(\"b\"), sum(_letref(\"y\")))"}},
                 {"S: value(\"__kx_m_1\") / value(\"__kx_m_2\")"})},
        {"a let-bound summary over one input's column moves whole",
         {"S=_let(\"x\", value(\"b\"), sum(_letref(\"x\")))"},
         {},
         text_of({{}, {"S: _let(\"x\", value(\"b\"), sum(_letref(\"x\")))"}}, {})},
        {"a reference to an unbound name", {"S=sum(value(\"a\")) + _letref(\"nowhere\")"}, {},
         "error: t:1:19: Unknown binding \"nowhere\""},
        {"squash stays unsplit", {"S=squash(sum(value(\"a\")) / sum(value(\"b\")))"}, {},
         text_of({{}, {}}, {"S: squash(sum(value(\"a\")) / sum(value(\"b\")))"})},
        {"value outside a summary", {"S=sum(value(\"a\")) + value(\"b\")"}, {},
         "error: t:1:19: 'value' function call should be wrapped by a summary function"},
        {"input: the whole call on the named input",
         {"S=input(\"b\", sum(value(\"k\"))) + sum(value(\"k\"))"},
         {},
         text_of({{"__kx_m_2: sum(value(\"k\"))"}, {"__kx_m_1: input(\"b\", sum(value(\"k\")))"}},
                 {"S: value(\"__kx_m_1\") + value(\"__kx_m_2\")"})},
        {"input with one argument", {"S=input(\"B\")"}, {}, "error: t:1:1: input() must have two arguments"},
        {"input with an empty name", {"S=input(\"\", sum(value(\"a\")))"}, {},
         "error: t:1:1: Input name must not be the empty string"},
        {"input of no such name", {"S=1 + input(\"C\", sum(value(\"a\")))"}, {},
         "error: t:1:5: No input is named \"C\""},
        {"filter answered by one input: the whole call there",
         {"S=filter(sum(value(\"a\")), value(\"a\") > 0) / sum(value(\"b\"))"},
         {},
         text_of({{"__kx_m_1: filter(sum(value(\"a\")), value(\"a\") > 0)"}, {"__kx_m_2: sum(value(\"b\"))"}},
                 {"S: value(\"__kx_m_1\") / value(\"__kx_m_2\")"})},
        {"filter over several inputs: every prejoin summary below obeys the predicate",
         {"S=filter(sum(value(\"a\")) / sum(value(\"b\")), value(\"k\") > 0 and value(\"c\") < 9)"},
         {},
         text_of({{"__kx_m_1: filter(sum(value(\"a\")), value(\"k\") > 0 and value(\"c\") < 9)"},
                  {"__kx_m_2: filter(sum(value(\"b\")), value(\"k\") > 0 and value(\"c\") < 9)"}},
                 {"S: value(\"__kx_m_1\") / value(\"__kx_m_2\")"})},
        {"nested filters are and-ed in order",
         {"S=filter(filter(sum(value(\"a\")) / sum(value(\"b\")), value(\"k\") > 0), value(\"c\") < 9)"},
         {},
         text_of({{"__kx_m_1: filter(sum(value(\"a\")), value(\"c\") < 9 and value(\"k\") > 0)"},
                  {"__kx_m_2: filter(sum(value(\"b\")), value(\"c\") < 9 and value(\"k\") > 0)"}},
                 {"S: value(\"__kx_m_1\") / value(\"__kx_m_2\")"})},
        {"filter predicate naming two inputs",
         {"S=filter(sum(value(\"a\")) / sum(value(\"b\")), input(\"A\", value(\"k\")) > input(\"B\", value(\"k\")))"},
         {},
         "error: t:1:1: filter() predicates cannot use multiple inputs"},
        {"filter predicate's columns in another input than the summary's",
         {"S=filter(sum(value(\"a\")) / sum(value(\"b\")), value(\"a\") > 0)"},
         {},
         "error: t:1:26: No inputs have all the columns required for this expression."},
        {"_legacy_calc_filter: each input obeys the conjuncts it can evaluate",
         {"S=_legacy_calc_filter(sum(value(\"a\")) / sum(value(\"b\")), value(\"a\") > 0 and "
          "and(value(\"b\") > 1, value(\"k\") > 2))"},
         {},
         text_of({{"__kx_m_1: filter(sum(value(\"a\")), value(\"a\") > 0 and value(\"k\") > 2)"},
                  {"__kx_m_2: filter(sum(value(\"b\")), value(\"b\") > 1 and value(\"k\") > 2)"}},
                 {"S: value(\"__kx_m_1\") / value(\"__kx_m_2\")"})},
        {"info over a column of both inputs: per input, combined by _info_helper",
         {"S=info(value(\"k\"))"},
         {},
         text_of({{"__kx_m_1: info(value(\"k\"))"}, {"__kx_m_2: info(value(\"k\"))"}},
                 {"S: _info_helper(value(\"__kx_m_1\"), value(\"__kx_m_2\"))"})},
        {"info over a column no input has", {"S=info(value(\"z\"))"}, {},
         "error: t:1:1: No inputs have the specified column(s)."},
        {"_squashmin over columns of no single input stays for after the join",
         {"S=_squashmin(value(\"a\") + value(\"b\"))"},
         {},
         text_of({{}, {}}, {"S: min(value(\"a\") + value(\"b\"))"})},
        {"_squashmin whose named input is not its candidate combines over the inputs holding all its columns",
         {"S=_squashmin(value(\"a\") + input(\"B\", value(\"b\")))"},
         {},
         "error: t:1:1: No inputs have the specified column(s)."},
        {"dimcount over the window's dimensions, on every input that holds them",
         {"S=dimcount(\"c\")"},
         {"d", "e=_let(\"t\", value(\"k\"), _letref(\"t\") * 2)"},
         text_of({{"__kx_m_1: _let(\"t\", value(\"k\"), _squashcount(\"d\", _letref(\"t\") * 2, \"c\", true))"},
                  {"__kx_m_2: _let(\"t\", value(\"k\"), _squashcount(\"d\", _letref(\"t\") * 2, \"c\", true))"}},
                 {"S: coalesce(value(\"__kx_m_1\"), value(\"__kx_m_2\"))"})},
        {"dimcount with a predicate, a dimension of one name once, a column of one input",
         {"S=dimcount(\"b\", value(\"k\") > 0)"},
         {"d", "D"},
         text_of({{}, {"__kx_m_1: _squashcount(\"d\", \"b\", value(\"k\") > 0)"}}, {"S: coalesce(value(\"__kx_m_1\"))"})},
        {"dimcount under a legacy filter obeys all its conjuncts",
         {"S=_legacy_calc_filter(dimcount(\"b\"), value(\"k\") > 0)"},
         {"d"},
         text_of({{}, {"__kx_m_1: filter(_squashcount(\"d\", \"b\", true), value(\"k\") > 0 and value(\"k\") > 0)"}},
                 {"S: coalesce(value(\"__kx_m_1\"))"})},
        {"dimcount of a column no input has", {"S=dimcount(\"nowhere\") + 1"}, {"d"},
         "error: t:1:1: Dimension \"nowhere\" not found in any input"},
        {"dimcount whose columns no single input holds is computed on the first input",
         {"S=dimcount(\"b\")"},
         {"a"},
         text_of({{"__kx_m_1: _squashcount(\"a\", \"b\", true)"}, {}}, {"S: value(\"__kx_m_1\")"})},
        {"summary: the input named inside wins over the first candidate",
         {"S=sum(input(\"B\", value(\"k\"))) + max(value(\"k\"))"},
         {},
         text_of({{"__kx_m_2: max(value(\"k\"))"}, {"__kx_m_1: sum(input(\"B\", value(\"k\")))"}},
                 {"S: value(\"__kx_m_1\") + value(\"__kx_m_2\")"})},
        {"summary whose first argument names a column: an input that holds it answers",
         {"S=rank_in(\"b\", \"d\") + rank_in(\"k\", \"d\")"},
         {},
         text_of({{"__kx_m_2: rank_in(\"k\", \"d\")"}, {"__kx_m_1: rank_in(\"b\", \"d\")"}},
                 {"S: value(\"__kx_m_1\") + value(\"__kx_m_2\")"})},
        {"summary whose first argument names a column no input has", {"S=rank_in(\"z\", \"d\")"}, {},
         "error: t:1:1: No inputs have all the columns required for this expression."},
        {"min and max with several arguments are ordinary calls",
         {"S=max(sum(value(\"a\")), min(value(\"b\")), 3)"},
         {},
         text_of({{"__kx_m_1: sum(value(\"a\"))"}, {"__kx_m_2: min(value(\"b\"))"}},
                 {"S: max(value(\"__kx_m_1\"), value(\"__kx_m_2\"), 3)"})},
        {"summary over columns of no single input", {"S=sum(value(\"a\") * value(\"b\"))"}, {},
         "error: t:1:1: No inputs have all the columns required for this expression."},
        {"summary over two named inputs",
         {"S=sum(input(\"A\", value(\"k\")) + input(\"B\", value(\"k\")))"},
         {},
         "error: t:1:1: The expression being summed uses more than one input."},
        {"an unknown input inside a summary", {"S=sum(input(\"Z\", value(\"k\")))"}, {},
         "error: t:1:5: Unknown input \"Z\""},
        {"an input() name that is no string, inside a summary", {"S=sum(input(value(\"k\"), value(\"k\")))"}, {},
         "error: t:1:5: Argument to input() must be a string literal."},
        {"filter with one argument", {"S=filter(sum(value(\"a\")))"}, {},
         "error: [internal error] Assertion failed: x->arguments().size() == 2"},
    };
    for (const Case &c : cases) {
        std::string got = plan_text(two_inputs(), c.summaries, c.dimensions);
        // An assertion failure's message goes on with where it was raised.
        if (c.expected.find("Assertion failed") != std::string::npos) got = got.substr(0, c.expected.size());
        EXPECT_EQ(got, c.expected) << c.rule;
    }
}

TEST(JoinPlan, AMetavariableIsAnInternalError) {
    ExpressionSemantics::Env env = quiet_env();
    const Expressions::ExprGen gen(Origin("t", 1, 1));
    std::vector<ColumnDefinition> summaries;
    summaries.emplace_back(Origin("t", 1, 1), Name("S"),
                           gen.make_function_call("abs", {Expressions::Expression(Expressions::Metavar(Origin(), "m"))}));
    try {
        JoinPlan(two_inputs(), {}, summaries, env);
        FAIL() << "no error";
    } catch (const InternalError &e) {
        EXPECT_EQ(std::string(e.what()), "[internal error] expression type");
    }
}

// A requested summary moves before the join once: when a second input computes the same
// expression, it gets a generated name, so two inputs never bring columns of one name.
TEST(JoinPlan, ARequestedSummaryMovesToOneInputOnly) {
    EXPECT_EQ(plan_text(two_inputs(), {"S=dimcount(\"c\")", "Q=_squashcount(\"c\", true)"}),
              text_of({{"Q: _squashcount(\"c\", true)"}, {"__kx_m_1: _squashcount(\"c\", true)"}},
                      {"S: coalesce(value(\"Q\"), value(\"__kx_m_1\"))"}));
}

// Prejoin summaries that combine over several inputs obey the filters they stand under.
TEST(JoinPlan, CombinedPrejoinSummariesObeyTheirFilters) {
    EXPECT_EQ(plan_text(two_inputs(),
                        {"S=filter(_squashmax(value(\"k\")) + sum(value(\"a\")) / sum(value(\"b\")), value(\"c\") > 0)"}),
              text_of({{"__kx_m_1: filter(max(value(\"k\")), value(\"c\") > 0)",
                        "__kx_m_3: filter(sum(value(\"a\")), value(\"c\") > 0)"},
                       {"__kx_m_2: filter(max(value(\"k\")), value(\"c\") > 0)",
                        "__kx_m_4: filter(sum(value(\"b\")), value(\"c\") > 0)"}},
                      {"S: max(value(\"__kx_m_1\"), value(\"__kx_m_2\")) + value(\"__kx_m_3\") / value(\"__kx_m_4\")"}));
    // A filter that one input answers whole moves there whole.
    EXPECT_EQ(plan_text(two_inputs(), {"S=filter(_squashmax(value(\"k\")) + sum(value(\"a\")), value(\"c\") > 0)"}),
              text_of({{"S: filter(_squashmax(value(\"k\")) + sum(value(\"a\")), value(\"c\") > 0)"}, {}}, {}));
}

// ---- column types ----

TEST(JoinPlan, PlannerInputsOfTablesKeepTheFirstColumnOfAName) {
    const Table::RawTable first = table_of({{"a", integer_type()}, {"A", Table::ColumnType::string_column(4)}});
    const Table::RawTable second = table_of({{"b", double_type()}});
    const auto [inputs, maps] = planner_inputs_of({{Name("one"), &first}, {Name(""), &second}});
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0].first.text(), "one");
    EXPECT_EQ(inputs[0].second, (std::unordered_set<Name>{Name("a")}));
    EXPECT_EQ(inputs[1].first.text(), "");
    EXPECT_EQ(inputs[1].second, (std::unordered_set<Name>{Name("b")}));
    ASSERT_EQ(maps.size(), 2u);
    EXPECT_EQ(maps[0].first.text(), "one");
    ASSERT_EQ(maps[0].second.size(), 1u);
    EXPECT_EQ(maps[0].second.at(Name("A")).code(), integer_type().code());
    EXPECT_EQ(maps[1].second.at(Name("b")).code(), double_type().code());
}

// info() over a column that several inputs hold checks that its interpretation is the same in
// all of them; only the interpretation counts, not width or sign.
TEST(JoinPlan, InfoChecksColumnInterpretationsAcrossInputs) {
    struct Case {
        const char *what;
        std::vector<std::pair<std::string, Table::ColumnType>> types; // of column x, per input
        std::vector<std::string> names;
        const char *error; // empty: the plan is made
    };
    const Table::ColumnType narrow_int(Table::TypeInterpretation::INTEGER, Table::TypeWidth::ONE_BYTE,
                                       Table::TypeSignedness::UNSIGNED);
    const std::vector<Case> cases = {
        {"integer against string", {{"x", integer_type()}, {"x", Table::ColumnType::string_column(2)}}, {"A", "B"},
         "t:1:5: Column \"x\" is integer in input \"A\" but is string in input \"B\"."},
        {"an input without a name is named by its number",
         {{"x", integer_type()}, {"x", double_type()}}, {"A", ""},
         "t:1:5: Column \"x\" is integer in input \"A\" but is double in input \"2\"."},
        {"the first input that differs from the first one is named",
         {{"x", double_type()}, {"x", double_type()}, {"x", integer_type()}}, {"", "B", "C"},
         "t:1:5: Column \"x\" is double in input \"1\" but is integer in input \"C\"."},
        {"widths and signs do not matter", {{"x", integer_type()}, {"x", narrow_int}}, {"A", "B"}, ""},
        {"an input without the column is no candidate",
         {{"x", integer_type()}, {"y", Table::ColumnType::string_column(1)}, {"x", integer_type()}}, {"A", "B", "C"},
         ""},
    };
    for (const Case &c : cases) {
        std::vector<Table::RawTable> tables;
        for (const auto &column : c.types) tables.push_back(table_of({column}));
        std::vector<NamedTable> inputs;
        for (std::size_t i = 0; i < tables.size(); ++i) inputs.push_back({Name(c.names[i]), &tables[i]});
        ExpressionSemantics::Env env = quiet_env();
        try {
            const JoinPlan plan(inputs, {}, definitions({"S=1 + info(value(\"x\"))"}), env);
            EXPECT_EQ(std::string(c.error), "") << c.what;
            EXPECT_EQ(plan.column_type_checks().size(), 1u) << c.what;
        } catch (const VantrelError &e) {
            EXPECT_EQ(e.full_message(), c.error) << c.what;
        }
    }
}

TEST(JoinPlan, ColumnTypeChecksRunLaterWithTheGivenMaps) {
    ExpressionSemantics::Env env = quiet_env();
    const JoinPlan plan(two_inputs(), {}, definitions({"S=info(value(\"k\")) + info(value(\"c\") + value(\"d\"))"}),
                        env);
    // One check per referenced column, in column-name order: k, then c and d.
    ASSERT_EQ(plan.column_type_checks().size(), 3u);
    ColumnTypeMaps maps = {{Name("A"), {{Name("k"), integer_type()}, {Name("c"), integer_type()}, {Name("d"), double_type()}}},
                           {Name("B"), {{Name("k"), integer_type()}, {Name("c"), integer_type()}, {Name("d"), double_type()}}}};
    EXPECT_NO_THROW(plan.check_column_types(maps));
    maps[1].second[Name("d")] = Table::ColumnType::string_column(4);
    maps[1].second[Name("c")] = double_type();
    try {
        plan.check_column_types(maps);
        FAIL() << "no error";
    } catch (const VantrelError &e) {
        // c comes before d: the first failing check raises.
        EXPECT_EQ(e.full_message(), "t:1:20: Column \"c\" is integer in input \"A\" but is double in input \"B\".");
    }
    maps.pop_back();
    try {
        plan.check_column_types(maps);
        FAIL() << "no error";
    } catch (const AssertionFailureError &e) {
        EXPECT_EQ(std::string(e.what()), "[internal error] Assertion failed: input_idx < column_type_maps.size()");
    }
    ColumnTypeMaps lacking = {{Name("A"), {{Name("c"), integer_type()}}}, {Name("B"), {{Name("c"), integer_type()}}}};
    EXPECT_THROW(plan.check_column_types(lacking), InternalError);
}

namespace {

// Stand-ins for the genesis inputs: a table by reference or by shared handle.
struct InputByReference {
    Name input_name;
    Table::RawTable raw;
    const Name &name() const { return input_name; }
    const Table::TableBase &table() const { return raw; }
};
struct InputByHandle {
    std::string input_name;
    std::shared_ptr<Table::RawTable> raw;
    std::string name() const { return input_name; }
    std::shared_ptr<const Table::TableBase> table() const { return raw; }
};

} // namespace

TEST(JoinPlan, GenesisInputsGiveNamesColumnsAndTypeChecks) {
    ExpressionSemantics::Env env = quiet_env();
    std::vector<InputByReference> by_reference;
    by_reference.push_back({Name("Sales"), table_of({{"a", integer_type()}, {"k", integer_type()}})});
    by_reference.push_back({Name("Costs"), table_of({{"b", integer_type()}, {"k", integer_type()}})});
    const JoinPlan plan(by_reference, {}, definitions({"S=sum(input(\"costs\", value(\"k\"))) / sum(value(\"a\"))"}), env);
    EXPECT_EQ(plan.to_string(), text_of({{"__kx_m_2: sum(value(\"a\"))"}, {"__kx_m_1: sum(input(\"costs\", value(\"k\")))"}},
                                        {"S: value(\"__kx_m_1\") / value(\"__kx_m_2\")"}));

    std::vector<InputByHandle> by_handle;
    by_handle.push_back({"", std::make_shared<Table::RawTable>(table_of({{"k", integer_type()}}))});
    by_handle.push_back({"", std::make_shared<Table::RawTable>(table_of({{"k", Table::ColumnType::string_column(1)}}))});
    try {
        JoinPlan(by_handle, {}, definitions({"S=info(value(\"k\"))"}), env);
        FAIL() << "no error";
    } catch (const VantrelError &e) {
        EXPECT_EQ(e.full_message(), "t:1:1: Column \"k\" is integer in input \"1\" but is string in input \"2\".");
    }
}
