#include "expression_semantics/utils/call_arguments.hpp"
#include "expression_semantics/utils/evaluator_utilities.hpp"
#include "test_catalogue.hpp"

#include <gtest/gtest.h>

using namespace Vantrel;
using namespace Vantrel::Expressions;
using namespace Vantrel::ExpressionSemantics;
using namespace Vantrel::ExpressionSemantics::Testing;

namespace {

using T = DFAToken;

// The token of the only argument of f(<argument>).
ArgumentToken token_of(const std::string &argument, const Table::TableInfoForCalcCompiler *table_info) {
    const Expression call = parse("f(" + argument + ")");
    ArgumentTokens tokens = tokenize_arguments(call_of(call), table_info, test_catalogue());
    EXPECT_EQ(tokens.size(), 1u);
    return tokens.at(0);
}

// The index of the overload the call takes in its entry, -1 for none.
int overload_index(const std::string &text, const FunctionSpecIndex &index = test_catalogue()) {
    const Expression call = parse(text);
    const HoistedFunction *signature = find_overload(call_of(call), index);
    if (!signature) return -1;
    const BuiltinFunction *entry = index.find(call_of(call).name());
    return static_cast<int>(signature - entry->signatures.data());
}

struct Visited {
    std::string column;
    std::string origin;
    std::string function;
    std::size_t position;
    bool operator==(const Visited &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Visited &v) {
    return out << v.column << "@" << v.origin << " " << v.function << "#" << v.position;
}

std::vector<Visited> visit(ExpressionSemantics::Env &env, const std::string &text, std::string *error = nullptr) {
    std::vector<Visited> seen;
    const Expression call = parse(text);
    try {
        visit_column_name_arguments(
            env, call_of(call),
            [&seen](Name column, Origin origin, const HoistedFunction &signature, std::size_t position) {
                seen.push_back({column.text(), origin.to_string(), signature.name, position});
            },
            test_catalogue());
    } catch (const VantrelError &e) {
        if (!error) throw;
        *error = e.full_message();
    }
    return seen;
}

// A stand-in for the simplifier and interpreter: concat() of string literals gives their text;
// fail() is a user error and broken() an internal one. It logs through the environment it gets.
int evaluations = 0;
std::optional<std::string> stand_in_evaluator(ExpressionSemantics::Env &env, const Expression &argument) {
    ++evaluations;
    env.logger.warning("evaluating " + argument.to_string());
    const FunctionCall *call = argument.as_function_call();
    if (!call) return std::nullopt;
    if (call->name() == "fail") throw VantrelError(argument.origin(), "cannot evaluate");
    if (call->name() == "broken") throw VANTREL_INTERNAL_ERROR("broken invariant");
    if (call->name() != "concat") return std::nullopt;
    std::string text;
    for (const Expression &piece : call->arguments()) {
        const char *part = string_literal_text(piece);
        if (!part) return std::nullopt;
        text += part;
    }
    return text;
}

// Installs an evaluator for the life of the object and puts the previous one back.
struct InstalledEvaluator {
    explicit InstalledEvaluator(ConstantStringEvaluator evaluator)
        : previous(install_constant_string_evaluator(evaluator)) {}
    ~InstalledEvaluator() { install_constant_string_evaluator(previous); }
    ConstantStringEvaluator previous;
};

} // namespace

TEST(TokenizeArguments, TokenTable) {
    const Table::TableInfoForCalcCompiler *table = &typed_table_info();
    struct Case {
        const char *argument;
        bool with_table;
        T token;
        bool literal;
    };
    const std::vector<Case> cases = {
        {"true", false, T::Boolean, false},
        {"17", false, T::Integer, false},
        {"1.5", false, T::Fixed100, false},
        {"1.234", false, T::Double, false},
        {"null", false, T::Unknown, false},
        {"\"day\"", false, T::Day, true},
        {"\"half\"", false, T::Half, true},
        {"\"hour\"", false, T::Hour, true},
        {"\"minute\"", false, T::Minute, true},
        {"\"month\"", false, T::Month, true},
        {"\"quarter\"", false, T::Quarter, true},
        {"\"second\"", false, T::Second, true},
        {"\"tertile\"", false, T::Tertile, true},
        {"\"week\"", false, T::Week, true},
        {"\"year\"", false, T::Year, true},
        {"\"year_day\"", false, T::YearDay, true},
        {"\"Day\"", false, T::String, true},
        {"\"days\"", false, T::String, true},
        {"\"\"", false, T::String, true},
        {"-g()", false, T::Unknown, false},
        {"not g()", false, T::Unknown, false},
        {"g() / 2", false, T::Double, false},
        {"g() > 2", false, T::Boolean, false},
        {"g() < 2", false, T::Boolean, false},
        {"g() >= 2", false, T::Boolean, false},
        {"g() <= 2", false, T::Boolean, false},
        {"g() = 2", false, T::Boolean, false},
        {"g() != 2", false, T::Boolean, false},
        {"g() and h()", false, T::Boolean, false},
        {"g() or h()", false, T::Boolean, false},
        {"g() * 2", false, T::Unknown, false},
        {"g() + 2", false, T::Unknown, false},
        {"g() - 2", false, T::Unknown, false},
        {"'X", false, T::Unknown, false},
        {"value(\"d\")", true, T::Date, false},
        {"value(\"D\")", true, T::Date, false},
        {"value(\"dt\")", true, T::DateTime, false},
        {"value(\"i\")", true, T::Integer, false},
        {"value(\"f\")", true, T::Fixed100, false},
        {"value(\"x\")", true, T::Double, false},
        {"value(\"s\")", true, T::String, false},
        {"value(\"p\")", true, T::Period, false},
        {"value(\"b\")", true, T::Boolean, false},
        {"value(\"nope\")", true, T::Unknown, false},
        {"value(g())", true, T::Unknown, false},
        {"value(\"d\")", false, T::Unknown, false}, // without table info: value's result kind (any)
        {"abs(1)", false, T::Double, false},
        {"date(\"2024/01/02\")", false, T::Date, false},
        {"count()", false, T::Integer, false},
        {"period(\"year\", \"2024\")", false, T::Period, false},
        {"now()", false, T::Unknown, false}, // a datetime result is not told apart before typing
        {"dimsum(g(), \"a\")", false, T::Unknown, false},
        {"previous(1, 2)", false, T::Unknown, false},
        {"nosuchfunction(1)", false, T::Unknown, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(token_of(c.argument, c.with_table ? table : nullptr), ArgumentToken(c.token, c.literal)) << c.argument;

    EXPECT_TRUE(tokenize_arguments(call_of(parse("f()")), table, test_catalogue()).empty());
    const Expression three = parse("f(\"a\", 2, \"year\")");
    EXPECT_EQ(tokenize_arguments(call_of(three), nullptr, test_catalogue()),
              (ArgumentTokens{{T::String, true}, {T::Integer, false}, {T::Year, true}}));
}

TEST(TokenizeArguments, BrokenInvariants) {
    try {
        token_of("value(\"open\")", &typed_table_info());
        FAIL();
    } catch (const AssertionFailureError &e) {
        EXPECT_EQ(std::string(e.what()), "[internal error] Assertion failed: false");
    }
    const BuiltinFunction hollow(std::vector<HoistedFunction>{});
    const FunctionSpecIndex index({{"hollow", &hollow}});
    try {
        tokenize_arguments(call_of(parse("f(hollow())")), nullptr, index);
        FAIL();
    } catch (const AssertionFailureError &e) {
        EXPECT_EQ(std::string(e.what()), "[internal error] Assertion failed: !fs.empty()");
    }
    EXPECT_THROW(token_of("value()", &typed_table_info()), InternalError);
}

TEST(FindOverload, SingleSignaturesWithoutAWalkOthersByTheAutomaton) {
    struct Case {
        const char *call;
        int overload;
    };
    for (const Case &c : {Case{"abs(\"x\")", 0}, Case{"abs()", 0}, Case{"count(1, 2)", 0}, Case{"date(1, 2, 3)", 3},
                          Case{"date(1, 2)", -1}, Case{"date()", -1}, Case{"date(\"x\")", 0},
                          Case{"date(value(\"d\"))", 0}, // no table info here: value() is of unknown kind
                          Case{"dimcount(\"a\")", 0}, Case{"dimcount(\"a\", true)", 1}, Case{"dimcount(2)", 2},
                          Case{"dimcount(g(), h() > 1)", 1}, Case{"period(\"year\", \"2024\")", 0},
                          Case{"period(period(\"y\", \"2024\"), \"x\")", 7}, Case{"nosuch(1)", -1}})
        for (const auto &[catalogue, index] : both_catalogues())
            EXPECT_EQ(overload_index(c.call, *index), c.overload) << c.call << " in the " << catalogue;

    // Without arguments the answer is whether the start state accepts.
    const BuiltinFunction optional_first({HoistedFunction("opt", BuiltinValueKind::Integer,
                                                          {BuiltinParameter{.optional = true, .name = "x",
                                                                            .value_kind = BuiltinValueKind::Integer}}),
                                          HoistedFunction("opt", BuiltinValueKind::Integer,
                                                          {BuiltinParameter{.name = "s", .value_kind = BuiltinValueKind::String}})});
    const FunctionSpecIndex index({{"opt", &optional_first}, {"date", &test_entry("date")}});
    EXPECT_EQ(overload_index("opt()", index), 0);
    EXPECT_EQ(overload_index("opt(\"s\")", index), 1);
    EXPECT_EQ(overload_index("date()", index), -1);
}

TEST(ColumnNameArgumentIndices, RolesAndARepeatingColumnName) {
    struct Case {
        const char *call;
        std::vector<std::size_t> positions;
    };
    const std::vector<Case> cases = {
        {"rank(g(), \"a\", \"b\", \"c\", \"d\")", {1, 2, 3, 4}},
        {"rank(g())", {}},
        {"dimsum(g(), \"a\", \"b\")", {1, 2}},
        {"dimsum(g(), 1)", {}}, // the second overload: its "..." takes expressions
        {"value(\"a\")", {0}},
        {"value()", {}},
        {"dimcount(\"a\", true)", {0}},
        {"dimcount(2, true)", {}},
        {"extract(\"cal\", g(), \"year\")", {}},
        {"nosuch(\"a\")", {}},
    };
    for (const Case &c : cases) {
        const Expression call = parse(c.call);
        for (const auto &[catalogue, index] : both_catalogues())
            EXPECT_EQ(column_name_argument_indices(call_of(call), nullptr, *index), c.positions)
                << c.call << " in the " << catalogue;
    }
    // A given signature is used as it is.
    const Expression call = parse("dimcount(2, true)");
    EXPECT_EQ(column_name_argument_indices(call_of(call), &test_entry("dimcount").signatures[0], test_catalogue()),
              std::vector<std::size_t>{0});
}

TEST(VisitColumnNameArguments, LiteralsAndValueCalls) {
    ExpressionSemantics::Env env = quiet_env();
    std::string error;
    EXPECT_EQ(visit(env, "value(\"a\")"), (std::vector<Visited>{{"a", "t.calc:1:7", "value", 0}}));
    // A name in value() is reported at the value() call.
    EXPECT_EQ(visit(env, "dimsum(g(), \"a\", value(\"b\"))"),
              (std::vector<Visited>{{"a", "t.calc:1:13", "dimsum", 1}, {"b", "t.calc:1:18", "dimsum", 2}}));
    EXPECT_EQ(visit(env, "_squashcount(\"a\", g(), \"b\", 3)"),
              (std::vector<Visited>{{"a", "t.calc:1:14", "_squashcount", 0}, {"b", "t.calc:1:24", "_squashcount", 2}}));
    EXPECT_TRUE(visit(env, "value()").empty());
    EXPECT_TRUE(visit(env, "dimsum(g())").empty()); // fewer arguments than the overload needs
    EXPECT_TRUE(visit(env, "dimcount(2)").empty());
    EXPECT_TRUE(visit(env, "nosuch(\"a\")").empty());

    EXPECT_TRUE(visit(env, "value(1)", &error).empty());
    EXPECT_EQ(error, "t.calc:1:7: Column name argument must be a literal string");
    EXPECT_TRUE(visit(env, "value(value(true))", &error).empty());
    EXPECT_EQ(error, "t.calc:1:7: Column name argument must be a literal string");
    // Names before the offending argument have been passed on already.
    EXPECT_EQ(visit(env, "rank(g(), \"a\", 3)", &error), (std::vector<Visited>{{"a", "t.calc:1:11", "rank", 1}}));
    EXPECT_EQ(error, "t.calc:1:16: Column name argument must be a literal string");
    EXPECT_TRUE(env.logger.entries().empty());
}

TEST(VisitColumnNameArguments, ConstantExpressionsGoThroughTheInstalledEvaluator) {
    ExpressionSemantics::Env env = quiet_env();
    {
        InstalledEvaluator none(nullptr);
        EXPECT_TRUE(visit(env, "value(concat(\"a\", \"b\"))").empty());
    }
    InstalledEvaluator installed(&stand_in_evaluator);
    evaluations = 0;
    EXPECT_EQ(visit(env, "value(concat(\"a\", \"b\"))"), (std::vector<Visited>{{"ab", "t.calc:1:7", "value", 0}}));
    EXPECT_EQ(visit(env, "rank(g(), concat(\"x\", \"y\"), \"z\")"),
              (std::vector<Visited>{{"xy", "t.calc:1:11", "rank", 1}, {"z", "t.calc:1:29", "rank", 2}}));
    EXPECT_EQ(evaluations, 2);
    // Around a calc call nothing is evaluated.
    EXPECT_TRUE(visit(env, "value(concat(\"a\", calc(\"b\")))").empty());
    EXPECT_EQ(evaluations, 2);
    // A user error while evaluating means no column; an internal error goes on.
    EXPECT_TRUE(visit(env, "value(fail())").empty());
    EXPECT_EQ(evaluations, 3);
    EXPECT_THROW(visit(env, "value(broken())"), InternalError);
    // The evaluator logs into a copy of the environment that drops everything.
    EXPECT_TRUE(env.logger.entries().empty());
}
