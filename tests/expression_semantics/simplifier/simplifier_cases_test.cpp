// One table of cases over the simplifier as a whole: an expression text in, the simplified text
// (or the error) and the warnings out. Columns are value("<name>"); the typer knows the columns i
// (integer), f (fixed100), r (double), s and t (strings), d (date) and b (boolean).
#include "expression_semantics/project_files.hpp"
#include "simplifier_test_support.hpp"

#include <gtest/gtest.h>

using Vantrel::LogLevel;
using namespace Vantrel::ExpressionSemantics;
using namespace Vantrel::ExpressionSemantics::Testing;

namespace {

struct Case {
    const char *input;
    const char *output; // the printed result, or "error: " and the message
    std::vector<std::string> warnings = {};
};

void run(const std::vector<Case> &cases, Env &env) {
    for (const Case &c : cases) {
        const std::size_t before = log_messages(env.logger, LogLevel::WARNING).size();
        EXPECT_EQ(simplified_text(env, c.input), c.output) << c.input;
        std::vector<std::string> warnings = log_messages(env.logger, LogLevel::WARNING);
        warnings.erase(warnings.begin(), warnings.begin() + static_cast<std::ptrdiff_t>(before));
        EXPECT_EQ(warnings, c.warnings) << c.input;
    }
}

} // namespace

TEST(SimplifierCases, OperatorRules) {
    Env env = test_env();
    const std::vector<Case> cases = {
        // Disjunction grouping: the name as written in the last comparison, the values in order.
        {R"(value("A") = 1 or value("A") = 2 or value("a") = 3)", R"(is_in(value("a"), 1, 2, 3))"},
        {R"(value("A") = 1 or value("B") = 2 or value("A") = 3)", R"(or(is_in(value("A"), 1, 3), value("B") = 2))"},
        {R"(value("A") = 1 or value("B") = 2)", R"(value("A") = 1 or value("B") = 2)"},
        {R"((isnull(value("i")) or value("A") = 1) or value("A") = 2)",
         R"(or(is_in(value("A"), 1, 2), not notnull(value("i")) or value("A") = 1))"},
        {R"((value("i") > 0 or value("A") = 1) or value("A") = 2)", R"(or(is_in(value("A"), 1, 2), value("i") > 0))"},
        {R"(value("A") = 1 or value("A") = 1 or value("A") = 2)", R"(is_in(value("A"), 1, 2))"},
        // Comparisons that hold for a null value stay comparisons: x = 0 holds for a null x,
        // is_in(x, 0) does not. So do comparisons with something other than a literal.
        {R"(value("A") = 0 or value("A") = 1 or value("A") = 2)", R"(or(is_in(value("A"), 1, 2), value("A") = 0))"},
        {R"(value("A") = 1 or value("A") = 0.0 or value("A") = 2)",
         R"(or(value("A") = 2, value("A") = 1 or value("A") = 0.00))"},
        {R"(value("A") = "" or value("A") = "x" or value("A") = "y")", R"(or(is_in(value("A"), "x", "y"), value("A") = ""))"},
        {R"(value("A") = false or value("A") = true or value("A") = true)",
         R"(or(value("A") = true, value("A") = false))"},
        {R"(value("A") = null or value("A") = 1 or value("A") = 2)", R"(or(is_in(value("A"), 1, 2), value("A") = null))"},
        {R"(value("A") = value("B") or value("A") = 1 or value("A") = 2)",
         R"(or(is_in(value("A"), 1, 2), value("A") = value("B")))"},
        {R"(value("A") = 0 or value("A") = 0 or value("A") = 0)",
         R"(value("A") = 0 or value("A") = 0 or value("A") = 0)"},
        // Nested dimcount: the inner count becomes if(c, 1, 0), which the comparison then removes.
        {R"(dimcount("Region", dimcount("Region", value("i") > 0) > 0))", R"(dimcount("Region", value("i") > 0))"},
        {R"(dimcount("Region", dimcount(value("Region"), value("i") > 0) > 1))", R"(dimcount("Region", false))"},
        {R"(dimcount("Region", dimcount("Product", value("i") > 0) > 0))",
         R"(dimcount("Region", dimcount("Product", value("i") > 0) > 0))"},
        // Negation folding.
        {"-5", "-5"},
        {"-1.50", "-1.5"},
        {"-(-5)", "--5"},
        {"-true", "-true"},
        // If comparisons, the condition a comparison (never null).
        {R"(if(value("i") > 0, 1, 0) = 0)", R"(not (value("i") > 0))"},
        {R"(if(value("i") > 0, 1, 0) = 1)", R"(value("i") > 0)"},
        {R"(if(value("i") > 0, 1, 0) >= 2)", "false"},
        {R"(if(value("i") > 0, 1, 0) != 1)", R"(not (value("i") > 0))"},
        {R"(if(value("i") > 0, 1, 0) < 2)", "true"},
        {R"(if(value("i") > 0, 1, 0) > -1)", R"(if(value("i") > 0, 1, 0) > -1)"},
        // A condition that may be null keeps the comparison: the if() is 0 there, not X null.
        {R"(if(value("b"), 1, 0) = 0)", R"(if(value("b"), 1, 0) = 0)"},
        {R"(if(value("b"), 1, 0) >= 2)", "false"},
        {R"(if(value("i") = 0, null, value("i")) > 0)", R"(value("i") > 0)"},
        {R"(if(value("i") = 0, null, value("f")) > 0)", R"(if(value("i") = 0, null, value("f")) > 0)"},
        // With another first branch the rule would change the result where i = 0.
        {R"(if(value("i") = 0, 5, value("i")) > 0)", R"(if(value("i") = 0, 5, value("i")) > 0)"},
        // Lower-case equality.
        {R"(lower(value("s")) = lower("123"))", R"(value("s") = "123")"},
        {R"(lower(value("s")) = lower("abc"))", R"(lower(value("s")) = lower("abc"))"},
        // If-equality.
        {R"(if(value("i") > 0, "yes", "no") = "no")", R"(not (value("i") > 0))"},
        {R"(if(value("i") > 0, "yes", "no") = "yes")", R"(value("i") > 0)"},
        {R"(if(value("i") > 0, "yes", "yes") = "yes")", R"(if(value("i") > 0, "yes", "yes") = "yes")"},
        {R"(if(value("i") > 0, "yes", "no") = "maybe")", R"(if(value("i") > 0, "yes", "no") = "maybe")"},
        {R"(if(value("b"), "yes", "no") = "no")", R"(if(value("b"), "yes", "no") = "no")"},
        // And-flattening.
        {R"((value("i") > 0 and value("f") > 0) and value("r") > 0)",
         R"(and(value("i") > 0, value("f") > 0, value("r") > 0))"},
        {R"(value("i") > 0 and (value("f") > 0 and value("r") > 0))",
         R"(and(value("i") > 0, value("f") > 0, value("r") > 0))"},
        {R"(value("i") > 0 and value("f") > 0)", R"(value("i") > 0 and value("f") > 0)"},
        {R"(((value("i") > 0 and value("f") > 0) and value("r") > 0) and value("b"))",
         R"(and(value("i") > 0, value("f") > 0, value("r") > 0) and value("b"))"},
        // Double negation.
        {R"(not not value("b"))", R"(value("b"))"},
        {R"(not not not value("b"))", R"(not value("b"))"},
        // _nosimpl hands its argument through untouched.
        {R"(_nosimpl(value("i") + 0))", R"(value("i") + 0)"},
        {R"(_nosimpl(pow(value("i"), 2)))", R"(pow(value("i"), 2))"},
        {"_nosimpl()", "error: [internal error] Assertion failed: args.size() == 1"},
        {"_nosimpl(1, 2)", "error: [internal error] Assertion failed: args.size() == 1"},
        // _previous simplifies only its second argument.
        {R"(_previous(pow(value("i"), 2), pow(value("i"), 2), pow(value("i"), 2)))",
         R"(_previous(pow(value("i"), 2), double(value("i")) * double(value("i")), pow(value("i"), 2)))"},
        {R"(_previous(value("i")))", "error: [internal error] Assertion failed: args.size() == 2 || args.size() == 3"},
        // The catalogue check runs before the arguments are looked at.
        {R"(avrage(case(1)))", "error: t.calc:1:1: The 'avrage' function is not known. Did you mean 'average'?"},
    };
    run(cases, env);
}

TEST(SimplifierCases, ConditionalRewrites) {
    Env env = test_env();
    const std::vector<Case> cases = {
        {R"(case(value("b"), 1, 2))", R"(if(value("b"), 1, 2))"},
        {R"(case(value("i") > 1, 1, value("i") > 2, 2, 3))", R"(if(value("i") > 1, 1, if(value("i") > 2, 2, 3)))"},
        {R"(case(value("i") > 1, 1, value("i") > 2, 2))", "error: t.calc:1:1: case() takes an odd number of arguments"},
        {R"(match(value("s"), "a"))", R"(if(value("s") = "a", 1, 0))"},
        {R"(match(value("s"), "a", "b"))", R"(if(value("s") = "a", 1, if(value("s") = "b", 2, 0)))"},
        {R"(coalesce(value("i"), value("f")))", R"(coalesce_nth(1, value("i"), value("f")))"},
        {R"(if(1 = 1, value("i"), value("f")))", R"(value("i"))"},
        {R"(if(1 = 2, value("i"), value("f")))", R"(value("f"))"},
        // Literals compare as "=" compares them: 1 = 1.0 holds.
        {R"(if(1 = 1.000, value("i"), value("f")))", R"(value("i"))"},
        {R"(if(2 = 2.00, value("i"), value("f")))", R"(value("i"))"},
        {R"(if("a" = "A", value("s"), value("t")))", R"(value("t"))"},
        {R"(if(1 = 1, null, value("i")))", R"(if(1 = 1, null, value("i")))"},
        {R"(if(null = 1, value("i"), value("f")))", R"(if(null = 1, value("i"), value("f")))"},
        {R"(if(1 = 1, "s", 2))", R"(if(1 = 1, "s", 2))"},
        {R"(if(1 = "1", value("i"), value("f")))", R"(if(1 = "1", value("i"), value("f")))"},
        {R"(if(value("i") = 1, value("i"), value("f")))", R"(if(value("i") = 1, value("i"), value("f")))"},
        // An error of the typer reaches the caller.
        {R"(if(1 = 1, value("x"), value("y")))", "error: t.calc:1:11: untyped"},
        {R"(if(notnull(null), value("i"), value("f")))", R"(value("f"))"},
    };
    run(cases, env);
}

TEST(SimplifierCases, StringAndListRewrites) {
    Env env = test_env();
    RequestUser user{"alice", {"sales", "hr"}};
    env.user = &user;
    const std::vector<Case> cases = {
        {R"(concat(value("s")))", R"(value("s"))"},
        {R"(concat(value("i")))", R"(value("i"))"},
        {R"(concat(value("s"), "x"))", R"(value("s") + "x")"},
        {R"(concat("a", "b", "c", "d", "e"))", R"("a" + "b" + "c" + ("d" + "e"))"},
        {R"(concat(value("s"), value("i"), value("f")))", "error: t.calc:1:20: Argument to `concat()` must be a string"},
        // An argument the typer cannot type goes unchecked.
        {R"(concat(value("x"), value("s")))", R"(value("x") + value("s"))"},
        {R"(is_in_list(value("s"), "a, b,c"))", R"(is_in(value("s"), "a", "b", "c"))"},
        {R"(is_in_list(value("s"), "a,,b"))", R"(is_in(value("s"), "a", "", "b"))"},
        {R"(is_in_list(value("s"), "a,"))", R"(is_in(value("s"), "a", ""))"},
        {R"(is_in_list(value("s"), ""))", R"(value("s") = "")"},
        {R"(is_in_list(value("s"), "a;b", ";"))", R"(is_in(value("s"), "a", "b"))"},
        {R"(is_in_list(value("s"), "a b  c", " "))", R"(is_in(value("s"), "a", "b", "", "c"))"},
        {R"(is_in_list(value("s"), value("t")))",
         "error: t.calc:1:24: The second argument to is_in_list() must simplify to a literal string"},
        {R"(is_in_list(value("s"), value("t"), value("s")))",
         "error: t.calc:1:36: The third argument to is_in_list() must simplify to a literal string"},
        // An invalid delimiter is the user's error, at the delimiter.
        {R"(is_in_list(value("s"), "a(b", "("))",
         "error: t.calc:1:31: Invalid delimiter in is_in_list(): Unmatched marking parenthesis ( or \\(.  The error "
         "occurred while parsing the regular expression: '(>>>HERE>>>'."},
        {"_verbose(1)", "1"},
        {"_verbose(abs(1))", "_debug(abs(1))"},
        {"_verbose(abs(1) + 2)", "_debug(_debug(abs(1)) + 2)"},
        {R"(group_match(value("s")))", R"(is_in(value("s"), "sales", "hr"))"},
        // Without a length, rsubstr() runs from its start (counted from the end) to the first
        // character; with one, the library rule takes it.
        {R"(rsubstr(value("s"), value("i")))",
         R"(if(not notnull(value("i")), error("Null start index"), substr(value("s"), 1, length(value("s")) - value("i") + 1)))"},
        {R"(rsubstr(value("s"), 2, 1))",
         R"(if(not notnull(2), error("Null start index"), substr(value("s"), length(value("s")) - 2 - 1 + 2, 1)))"},
    };
    run(cases, env);

    RequestUser loner{"bob", {}};
    env.user = &loner;
    run({{R"(group_match(value("s")))", "_null_for(true)"}}, env);
}

TEST(SimplifierCases, WithoutATyperNoBranchIsChosen) {
    // An empty typer knows no types: if() keeps both branches, switch() with a literal subject
    // stays a call, concat() checks nothing.
    Env env = test_env();
    EXPECT_EQ(simplified_text(env, R"(if(1 = 1, value("i"), value("f")))", ColumnTyper()),
              R"(if(1 = 1, value("i"), value("f")))");
    EXPECT_EQ(simplified_text(env, R"(switch(1, 1, "a", 2, "b", "c"))", ColumnTyper()), R"(switch(1, 1, "a", 2, "b", "c"))");
    EXPECT_EQ(simplified_text(env, R"(concat(value("s"), value("i")))", ColumnTyper()), R"(value("s") + value("i"))");
}

TEST(SimplifierCases, EnvironmentAndCalendarRewrites) {
    Env env = test_env();
    RequestUser user{"alice", {}};
    env.user = &user;
    const std::vector<Case> cases = {
        {"current_user()", R"("alice")"},
        {"today()", R"(date("2024/05/17"))"},
        {"current_file()", R"("")"},
        {R"(eval("1 + 2"))", "1 + 2"},
        {R"~(eval("abs(" + "value(\"i\"))"))~", R"(abs(value("i")))"},
        {R"(eval(""))", "error: t.calc:1:1: The argument to eval() must evaluate to a non-empty literal string"},
        {R"(eval(null))", "error: t.calc:1:1: The argument to eval() must evaluate to a non-empty literal string"},
        {R"(eval(1 / 0 + "x"))", "error: t.calc:1:12: Type error in expression `1 / 0 + \"x\"`: Can't add string to non-string"},
        {R"~(eval(lower("VALUE(") + "\"s\")"))~", R"(value("s"))"},
        // A syntax error is reported where the text stands, counted from the call.
        {R"(eval("1 +"))", "error: t.calc:1:4: Unexpected end of expression"},
        // Text that a request computes does not reach the internal functions.
        {R"~(eval("_throw_logic_error()"))~", "error: t.calc:1:1: eval() cannot call the internal function '_throw_logic_error'"},
        {R"(fname("abs", -1))", "abs(-1)"},
        {R"(fname("ab" + "s", value("i")))", R"(abs(value("i")))"},
        {R"(fname("today"))", R"(date("2024/05/17"))"},
        {R"(fname(""))", "error: t.calc:1:1: The argument to fname() must evaluate to a non-empty string"},
        {R"(fname("_throw_logic_error"))", "error: t.calc:1:1: fname() cannot call the internal function '_throw_logic_error'"},
        {R"(fname("abz", 1))", "error: t.calc:1:1: The 'abz' function is not known. Did you mean 'abs'?"},
        // Calendar rewrites.
        {R"(weekday(value("d")))", R"(weekday(value("d")))"},
        {R"(weekday("fiscal", value("d")))", R"(weekday("fiscal", value("d")))"},
        {R"(weekday(value("d"), "fiscal"))", R"(weekday("fiscal", value("d")))"},
        // The swapped call is rewritten again: its calendar must evaluate to a text.
        {R"(weekday(date("2024/01/01"), lower("Fiscal")))", R"(weekday(lower("Fiscal"), date("2024/01/01")))"},
        {R"(weekday(date("2024/01/01"), value("c")))", "error: t.calc:1:1: Ambiguous call to `weekday()`."},
        {R"(weekday(upper("fiscal"), value("d")))", R"(weekday(upper("fiscal"), value("d")))"},
        {R"(weekday(value("i") + 1, value("c")))", "error: t.calc:1:1: Ambiguous call to `weekday()`."},
        {R"(weekday(value("i") * 1.5, value("c")))", "error: t.calc:1:1: Ambiguous call to `weekday()`."},
        // A number the catalogue check refuses before the rewrite sees it.
        {R"(weekday(1, value("c")))", "error: t.calc:1:9: Error in call to weekday(): Argument is integer but expected date or string"},
        {R"(weekday(value("x"), value("c")))", "error: t.calc:1:1: Ambiguous call to `weekday()`."},
        {R"(weekday(today(), lower("Fiscal")))", R"(weekday(lower("Fiscal"), date("2024/05/17")))"},
    };
    run(cases, env);
}

TEST(SimplifierCases, SwitchRewrite) {
    Env env = test_env();
    env.set_locale("en_US");
    const std::vector<Case> cases = {
        // A literal subject decides the call.
        {R"(switch("b", "a", 1, "b", 2, 0))", "2"},
        {R"(switch("c", "a", 1, "b", 2, 0))", "0"},
        {R"(switch("b", "a", null, "b", null, 5))", "_null_for(5)"},
        {R"(switch("b", "a", null, "b", null, null))", "null"},
        {R"(switch("b", "a", 1, "b", null, 0))", "_null_for(1)"},
        {R"(switch(1, "a", 1, 2, 2, 0))", R"(switch(1, "a", 1, 2, 2, 0))"},
        // The chain if(1 = value("i"), 10, if(1 = 1, 20, 0)), whose inner if() is decided in turn.
        {R"(switch(1, value("i"), 10, 1, 20, 0))", R"(if(1 = value("i"), 10, 20))"},
        // Literals compare as "=" compares them: 1 = 1.0 holds, so the key 1.0 matches.
        {R"(switch(1, 1.000, "one", 2, "two", "other"))", R"("one")"},
        {R"(switch(2.50, 1, "one", 2.5, "two", "other"))", R"("two")"},
        // A subject "=" would not compare with a key is left to the comparisons (and to typing).
        {R"(switch("1", 1, "one", 2, "two", "other"))", R"(if("1" = 1, "one", if("1" = 2, "two", "other")))"},
        // All text: _stringswitch.
        {R"(switch(value("s"), "a", "A", "b", "B", "?"))", R"(_stringswitch(value("s"), "a", "A", "b", "B", "?"))"},
        {R"(switch(value("s"), "a", "A", "b", "B", null))", R"(_stringswitch(value("s"), "a", "A", "b", "B", null))"},
        // Text keys: a search tree in collation order.
        {R"(switch(value("s"), "a", 1, "b", 2, 0))", R"(if(value("s") = "a", 1, if(value("s") = "b", 2, 0)))"},
        {R"(switch(value("s"), "c", 3, "a", 1, "b", 2, 0))",
         R"(if(value("s") < "b", if(value("s") = "a", 1, 0), if(value("s") = "b", 2, if(value("s") = "c", 3, 0))))"},
        {R"(switch(value("s"), "B", 2, "a", 1, 0))", R"(if(value("s") = "a", 1, if(value("s") = "B", 2, 0)))"},
        {R"(switch(value("s"), "a", value("i"), "b", 2, value("f")))",
         R"(if(value("s") = "a", value("i"), if(value("s") = "b", 2, value("f"))))"},
        // Of two equal keys only the first can match.
        {R"(switch(value("s"), "b", 1, "a", 2, "b", 3, 0))", R"(if(value("s") = "a", 2, if(value("s") = "b", 1, 0)))"},
        // Other keys: a chain of comparisons.
        {R"(switch(value("s"), "a", 1, value("t"), 2, 0))", R"(if(value("s") = "a", 1, if(value("s") = value("t"), 2, 0)))"},
        {R"(switch(value("i"), 1, "z", 2, "b", "z"))", R"(if(value("i") = 2, "b", "z"))"},
        // A pair whose value is the default stays where a later key could match the same subject.
        {R"(switch(value("i"), 1, "z", 1.000, "b", "z"))", R"(if(value("i") = 1, "z", if(value("i") = 1.000, "b", "z")))"},
        // A null meets only a null in a switch, where "=" takes a null number for 0 and a null
        // boolean for false: notnull() tests keep such keys from meeting a null subject.
        {R"(switch(value("i"), 1, "z", value("f"), "b", "z"))",
         R"(if(value("i") = 1, "z", if(if(notnull(value("i")), notnull(value("f")) and value("i") = value("f"), not notnull(value("f"))), "b", "z")))"},
        {R"(switch(value("i"), 1, "b", 2, "z", "z"))", R"(if(value("i") = 1, "b", "z"))"},
        {R"(switch(value("i"), 0, "zero", 1, "one", "other"))",
         R"(if(notnull(value("i")) and value("i") = 0, "zero", if(value("i") = 1, "one", "other")))"},
        {R"(switch(value("r"), 0.0, "zero", "other"))", R"(if(notnull(value("r")) and value("r") = 0.00, "zero", "other"))"},
        {R"(switch(value("b"), false, "no", true, "yes", "other"))",
         R"(if(notnull(value("b")) and value("b") = false, "no", if(value("b") = true, "yes", "other")))"},
        {R"(switch(value("i"), null, "none", 1, "one", "other"))", R"(if(not notnull(value("i")), "none", if(value("i") = 1, "one", "other")))"},
        {R"(switch(0, value("i"), "same", "other"))", R"(if(notnull(value("i")) and 0 = value("i"), "same", "other"))"},
        {R"(switch(null, value("i"), "same", 0, "zero", "other"))", R"(if(not notnull(value("i")), "same", "other"))"},
        {R"(switch(null, 0, "zero", "other"))", R"("other")"},
        {R"(switch(null, "", "empty", "other"))", R"("empty")"},
        // Texts and dates compare a null as the switch does: "=" alone.
        {R"(switch(value("d"), value("d"), 1, 0))", R"(if(value("d") = value("d"), 1, 0))"},
        {R"(switch(value("s"), value("t"), 1, 0))", R"(if(value("s") = value("t"), 1, 0))"},
        // One test stays, so that an unknown subject gives an unknown value.
        {R"(switch(value("i"), 1, "z", 2, "z", "z"))", R"(if(value("i") = 1, "z", "z"))"},
        {R"(switch(value("i"), 1, 2, 3, 4))", "error: t.calc:1:1: switch() takes an even number of arguments"},
    };
    run(cases, env);
}

TEST(SimplifierCases, BooleanRewrites) {
    Env env = test_env();
    auto contains = [](const std::string &column, const std::string &text) {
        return "index(lower(value(\"" + column + "\")), lower(\"" + text + "\")) != 0";
    };
    auto or_of = [](const std::vector<std::string> &arguments) {
        std::string text = "or(";
        for (std::size_t i = 0; i < arguments.size(); ++i) text += (i ? ", " : "") + arguments[i];
        return text + ")";
    };
    std::vector<std::string> ten, nine;
    for (int i = 0; i < 10; ++i) ten.push_back(contains("s", i == 0 ? "a.b" : i == 1 ? "a{2}" : "t" + std::to_string(i)));
    nine.assign(ten.begin(), ten.begin() + 9);
    std::vector<std::string> two_columns = ten;
    two_columns[3] = contains("t", "x");
    two_columns[5] = R"(value("i") > 1)";
    const std::string ten_or = or_of(ten), nine_or = or_of(nine), two_or = or_of(two_columns);

    const std::vector<Case> cases = {
        {R"(or(value("b"), true, value("i") > 0))", "true"},
        {R"(and(value("b"), false, value("i") > 0))", "false"},
        {R"(or(value("b"), false))", R"(or(value("b"), false))"},
        {R"(and(value("b"), true))", R"(and(value("b"), true))"},
        {R"(or(value("i") = 1, value("i") = 2, value("i") = 3))", R"(is_in(value("i"), 1, 2, 3))"},
        {R"(or(value("i") = 1))", R"(value("i") = 1)"},
        {R"(or(value("i") = 1, value("f") = 2))", R"(or(value("i") = 1, value("f") = 2))"},
        {R"(or(value("i") = 1, value("i") > 2))", R"(or(value("i") = 1, value("i") > 2))"},
        // As with the chains: a comparison that holds for a null value stays one.
        {R"(or(value("i") = 0, value("i") = 2))", R"(or(value("i") = 0, value("i") = 2))"},
        {R"(or(value("s") = "", value("s") = "a"))", R"(or(value("s") = "", value("s") = "a"))"},
        {R"(or(value("i") = value("f"), value("i") = 2))", R"(or(value("i") = value("f"), value("i") = 2))"},
        {R"(or(_period_match(value("p"), 1), value("b"), _period_match(value("p"), 2)))",
         R"(or(value("b"), _period_match(value("p"), 1, 2)))"},
        {R"(or(_period_match(value("p"), 1), _period_match(value("p"), 2)))", R"(_period_match(value("p"), 1, 2))"},
        // Ten contains tests on one text become one regexp; braces are escaped like the other
        // characters that mean something in a pattern, so a{2} matches only the text a{2}.
        {ten_or.c_str(), R"(regexp(value("s"), "a\\.b|a\\{2\\}|t2|t3|t4|t5|t6|t7|t8|t9", true))"},
        {nine_or.c_str(), nine_or.c_str()},
        {two_or.c_str(), R"(or(value("i") > 1, regexp(value("s"), "a\\.b|a\\{2\\}|t2|t4|t6|t7|t8|t9", true), )"
                         R"(regexp(value("t"), "x", true)))"},
    };
    run(cases, env);
}

TEST(SimplifierCases, RuleLibraryAndCalendarForms) {
    Env env = test_env();
    const std::string same_year_row_33 = "ts_same_year() is deprecated, use ts_current_year() with offset() instead";
    const std::string same_year_rows_34_35 = "ts_same_year() is deprecated, use ts_current_year() instead";
    const std::vector<Case> cases = {
        // Each factor is converted first: an integer beyond 3.04e9 squares without overflowing.
        {R"(pow(value("i"), 2))", R"(double(value("i")) * double(value("i")))"},
        {R"(pow(value("i"), 3))", R"(pow(value("i"), 3))"},
        {R"(pow(value("i"), 2.00))", R"(pow(value("i"), 2.00))"},
        {"count()", "coalesce_nth(1, sum(1), 0)"},
        {R"(is_in(value("s"), "a"))", R"(value("s") = "a")"},
        {R"(is_in(value("s"), "a", "b"))", R"(is_in(value("s"), "a", "b"))"},
        {R"(top(top(value("i"))))", R"(top(value("i")))"},
        {R"(parent(top(value("i"))))", R"(top(value("i")))"},
        {R"(top(parent(value("i"))))", R"(parent(value("i")))"},
        {R"(if(notnull(null), value("i"), value("f")))", R"(value("f"))"},
        {R"(isnull(value("i")))", R"(not notnull(value("i")))"},
        {R"(year(value("d")))", R"(extract(value("d"), "year"))"},
        {R"(ts_current_day(value("d")))", R"(value("d") = date("2024/05/17"))"},
        // The deprecated rules warn each time they fire, at the call as written.
        {R"(ts_same_year(value("d")))",
         R"(extract(period_start(offset(_convert_date(value("d"), date("2024/05/17")), "year", 0)), "year") = )"
         R"(extract(_convert_date(value("d"), date("2024/05/17")), "year"))",
         {"t.calc:1:1: " + same_year_rows_34_35, "t.calc:1:1: " + same_year_row_33}},
        // Calendar forms of period().
        {R"(period(period_calendar(value("p")), value("s"), "YYYY"))",
         R"(period(period_calendar(value("p")), period_type(value("p")), value("s"), "YYYY"))"},
        {R"(period(period_calendar(value("p")), "Month", value("s")))",
         R"(period(period_calendar(value("p")), "Month", value("s")))"},
        {R"(period(period_calendar(value("p")), "monthly", value("s")))",
         R"(period(period_calendar(value("p")), period_type(value("p")), "monthly", value("s")))"},
        {R"(period("fiscal", value("s"), "YYYY"))", R"(period("fiscal", value("s"), "YYYY"))"},
    };
    run(cases, env);
}
