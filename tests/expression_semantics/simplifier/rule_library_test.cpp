#include "expression_semantics/simplifier/rule_library.hpp"
#include "expressions/expression_walks.hpp"
#include "simplifier_test_support.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace Vantrel::ExpressionSemantics;
using namespace Vantrel::ExpressionSemantics::Testing;
using Vantrel::LogLevel;
using Vantrel::Expressions::Expression;
using Vantrel::Expressions::PatternRewriter;

namespace {

std::set<std::string> metavariables(const Expression &expression) {
    std::set<std::string> names;
    Vantrel::Expressions::bfs(expression, [&names](const Expression &node) {
        if (const auto *metavar = node.as_metavar()) names.insert(metavar->name());
        return Vantrel::Expressions::BfsHowToProceed::CONTINUE;
    });
    return names;
}

std::string rewritten(const PatternRewriter &library, const std::string &text, const Vantrel::Logger &logger) {
    std::optional<Expression> result = library.optional_rewrite(parse(text), logger);
    return result ? result->to_string() : "(nothing)";
}

} // namespace

TEST(RuleLibrary, RulesPerFunctionName) {
    const PatternRewriter library = make_library_rewriter();
    const std::map<std::string, std::size_t> expected = {
        {"add", 1}, {"age", 1}, {"average", 1}, {"_between_inclusive", 1}, {"_between_ordered", 1}, {"build_timestamp", 1},
        {"ceil", 1}, {"_central_moment", 1}, {"count", 1}, {"day", 2}, {"day_name", 1}, {"_decrement_magnitude", 1},
        {"_dimval", 1}, {"elapsed_time_in_seconds", 1}, {"extract_timestamp", 1}, {"harmean", 1}, {"hours", 1}, {"if", 1},
        {"insert_decimal", 1}, {"intercept", 1}, {"is_error", 1}, {"is_in", 1}, {"is_null", 1}, {"isnull", 1},
        {"kurtosis", 1}, {"lymtd", 3}, {"lytd", 3}, {"median", 1}, {"minutes", 1}, {"month", 2}, {"month_name", 1},
        {"mtd", 3}, {"normalize_space", 1}, {"parent", 1}, {"parse_double", 1}, {"pct_var", 1}, {"percentile", 2},
        {"period", 1}, {"period_calendar", 1}, {"period_today", 1}, {"period_type", 1}, {"pow", 1}, {"quarter", 2},
        {"rolling", 3}, {"rsubstr", 1}, {"same_period", 2}, {"seconds", 1}, {"sign", 1}, {"skewness", 1}, {"slope", 1},
        {"startswith", 1}, {"stddev", 1}, {"stddevp", 1}, {"tan", 1}, {"time_value", 2}, {"timevalue", 1}, {"top", 2},
        {"total", 1}, {"ts_current_day", 2}, {"ts_current_half", 3}, {"ts_current_month", 3}, {"_ts_current_period", 2},
        {"ts_current_quarter", 3}, {"ts_current_tertile", 3}, {"ts_current_week", 3}, {"ts_current_year", 3},
        {"ts_half", 3}, {"ts_half_to_date", 3}, {"ts_month", 3}, {"ts_month_to_date", 3}, {"ts_offset", 3},
        {"_ts_period", 2}, {"_ts_period_to_date", 2}, {"ts_quarter", 3}, {"ts_quarter_to_date", 3}, {"ts_recent_day", 2},
        {"ts_recent_half", 3}, {"ts_recent_month", 3}, {"_ts_recent_period", 2}, {"ts_recent_quarter", 3},
        {"ts_recent_tertile", 3}, {"ts_recent_week", 3}, {"ts_recent_year", 3}, {"ts_rolling_days", 2},
        {"ts_rolling_halves", 3}, {"ts_rolling_months", 3}, {"_ts_rolling_period", 2}, {"_ts_rolling_period_dates", 2},
        {"ts_rolling_quarters", 3}, {"ts_rolling_tertiles", 3}, {"ts_rolling_weeks", 3}, {"ts_rolling_years", 3},
        {"ts_same_month", 3}, {"ts_same_quarter", 3}, {"ts_same_year", 3}, {"ts_tertile", 3}, {"ts_tertile_to_date", 3},
        {"ts_week_to_date", 3}, {"ts_year_to_date", 3}, {"value", 1}, {"week_date", 1}, {"weighted_median", 1},
        {"year", 2}, {"year_day", 2}, {"ytd", 3},
    };
    std::map<std::string, std::size_t> actual;
    std::size_t rules = 0;
    for (const auto &[name, list] : library.data().rules) {
        actual[name] = list.size();
        rules += list.size();
    }
    EXPECT_EQ(rules, 197u);
    EXPECT_EQ(actual.size(), 105u);
    EXPECT_EQ(actual, expected);
}

TEST(RuleLibrary, EveryRuleIsACallPatternWhoseReplacementUsesOnlyItsVariables) {
    const PatternRewriter library = make_library_rewriter();
    std::map<std::string, std::string> messages;
    for (const auto &[name, list] : library.data().rules) {
        for (const PatternRewriter::Rule &rule : list) {
            const auto *call = rule.pattern.as_function_call();
            ASSERT_NE(call, nullptr) << rule.pattern.to_string();
            EXPECT_EQ(call->name(), name);
            const std::set<std::string> bound = metavariables(rule.pattern);
            for (const std::string &used : metavariables(rule.replacement))
                EXPECT_TRUE(bound.count(used)) << used << " in " << rule.replacement.to_string();
            // The texts are built under the generated origin.
            EXPECT_TRUE(rule.pattern.origin().is_generated());
            // The printed replacement reads back as the same tree.
            EXPECT_EQ(Vantrel::Expressions::parse_expression(rule.replacement.to_string()), rule.replacement);
            if (!rule.message.empty()) messages[rule.pattern.to_string()] = rule.message;
        }
    }
    // Only the nine ts_same_* rules warn.
    const std::map<std::string, std::string> expected = {
        {"ts_same_year('DATE, 'ANCHOR, 'YEAROFFSET)", "ts_same_year() is deprecated, use ts_current_year() with offset() instead"},
        {"ts_same_year('DATE, 'ANCHOR)", "ts_same_year() is deprecated, use ts_current_year() instead"},
        {"ts_same_year('DATE)", "ts_same_year() is deprecated, use ts_current_year() instead"},
        {"ts_same_quarter('DATE, 'ANCHOR, 'YEAROFFSET)",
         "ts_same_quarter() is deprecated, use ts_current_quarter() with offset() instead"},
        {"ts_same_quarter('DATE, 'ANCHOR)", "ts_same_quarter() is deprecated, use ts_current_quarter() instead"},
        {"ts_same_quarter('DATE)", "ts_same_quarter() is deprecated, use ts_current_quarter() instead"},
        {"ts_same_month('DATE, 'ANCHOR, 'YEAROFFSET)",
         "ts_same_month() is deprecated, use ts_current_month() with offset() instead"},
        {"ts_same_month('DATE, 'ANCHOR)", "ts_same_month() is deprecated, use ts_current_month() instead"},
        {"ts_same_month('DATE)", "ts_same_month() is deprecated, use ts_current_month() instead"},
    };
    EXPECT_EQ(messages, expected);
}

TEST(RuleLibrary, RewritesOfOneCall) {
    const PatternRewriter &library = library_rewriter();
    EXPECT_EQ(&library, &library_rewriter());
    Vantrel::Logger logger{Vantrel::Logger::Sink()};
    // Two rules in one call, each warning at the call as written, in the order they fire.
    EXPECT_EQ(rewritten(library, R"(ts_same_year(value("d")))", logger),
              R"(year(ts_offset("year", -0, value("d"), today())) = year(_convert_date(value("d"), today())))");
    EXPECT_EQ(log_messages(logger, LogLevel::WARNING),
              (std::vector<std::string>{"t.calc:1:1: ts_same_year() is deprecated, use ts_current_year() instead",
                                        "t.calc:1:1: ts_same_year() is deprecated, use ts_current_year() with offset() instead"}));
    // Three rules in one call, ending in row 46's "and", which no rule matches.
    Expression month = *library.optional_rewrite(parse(R"(ts_current_month(value("d")))"), logger);
    EXPECT_EQ(month.to_string(),
              R"(value("d") >= _convert_date(value("d"), period_start(_convert_date(value("d"), today()), "month")) and )"
              R"(value("d") <= _convert_date(value("d"), period_end(_convert_date(value("d"), today()), "month")))");
    ASSERT_NE(month.as_binary_operation(), nullptr);
    EXPECT_EQ(month.as_binary_operation()->op(), Vantrel::Expressions::BinaryOperator::AND);
    // The new nodes carry the origin of the call as written.
    EXPECT_EQ(month.origin().to_string(), "t.calc:1:1");

    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"(pow(value("x"), 2))", R"(double(value("x")) * double(value("x")))"},
        {R"(pow(value("x"), 3))", "(nothing)"},
        {R"(pow(value("x"), 2.0))", "(nothing)"},
        {R"(year(value("a"), value("b"), value("c")))", "(nothing)"},
        {R"(if(notnull(null), value("a"), value("b")))", R"(value("b"))"},
        {R"(if(notnull(value("c")), value("a"), value("b")))", "(nothing)"},
        {R"(top(top(value("x"))))", R"(top(value("x")))"},
        {R"(top(parent(value("x"))))", R"(parent(value("x")))"},
        {R"(parent(top(value("x"))))", R"(top(value("x")))"},
        {"count()", "coalesce(sum(1), 0)"},
        {R"(is_in(value("x"), "a"))", R"(value("x") = "a")"},
        {R"(is_in(value("x"), "a", "b"))", "(nothing)"},
        // Only members that no null equals: x = 0 holds for a null x, is_in(x, 0) does not.
        {R"(is_in(value("x"), 2))", R"(value("x") = 2)"},
        {R"(is_in(value("x"), ""))", R"(value("x") = "")"},
        {R"(is_in(value("x"), true))", R"(value("x") = true)"},
        {R"(is_in(value("x"), 0))", "(nothing)"},
        {R"(is_in(value("x"), 0.00))", "(nothing)"},
        {R"(is_in(value("x"), null))", "(nothing)"},
        {R"(is_in(value("x"), false))", "(nothing)"},
        {R"(is_in(value("x"), value("y")))", "(nothing)"},
        {R"(slope(value("y"), value("x")))",
         R"(sum((value("x") - average(value("x"))) * (value("y") - average(value("y")))) / )"
         R"(sum((value("x") - average(value("x"))) * (value("x") - average(value("x")))))"},
        {R"(elapsed_time_in_seconds(value("a"), 1, 2, 3, value("e"), 4, 5, 6))",
         R"(if(86400 * date_number(value("a")) + 3600 * 1 + 60 * 2 + 3 < 86400 * date_number(value("e")) + 3600 * 4 + )"
         R"(60 * 5 + 6, 86400 * date_number(value("e")) + 3600 * 4 + 60 * 5 + 6 - (86400 * date_number(value("a")) + )"
         R"(3600 * 1 + 60 * 2 + 3), -(86400 * date_number(value("a")) + 3600 * 1 + 60 * 2 + 3) + (86400 * )"
         R"(date_number(value("e")) + 3600 * 4 + 60 * 5 + 6)))"},
        {R"(week_date(value("d")))",
         R"(format_period(period("iso8601 week", value("d")), "YYYY-\\WWW") + "-" + format_date(offset(value("d"), "day", -1), "A"))"},
        {R"(normalize_space(value("s")))", R"(trim(regexp_subst(value("s"), "\\s+", " ", false)))"},
        {R"(ts_recent_week(1, value("d")))",
         R"(value("d") >= _convert_date(value("d"), period_start(ts_offset("week", -1, value("d"), today()), "week")) and )"
         R"(value("d") <= _convert_date(value("d"), period_end(ts_offset("week", -1, value("d"), today()), "week")))"},
    };
    for (const auto &[input, output] : cases) EXPECT_EQ(rewritten(library, input, logger), output) << input;
    // None of these warns.
    EXPECT_EQ(log_messages(logger, LogLevel::WARNING).size(), 2u);
}
