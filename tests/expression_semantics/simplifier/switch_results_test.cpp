// The switch rewrite changes no result: every switch() is evaluated by its call class over a
// table whose columns hold null, unknown, 0, the empty text, false and ordinary values, then
// simplified, printed, parsed again and evaluated; the two must agree row by row.
#include "../annotated/call_test_support.hpp"
#include "simplifier_test_support.hpp"

#include "expression_semantics/utils/evaluator_utilities.hpp"

#include <cmath>

namespace {

using namespace annotated_test;
namespace Support = Vantrel::ExpressionSemantics::Testing;

constexpr std::uint8_t T = 1, FA = 0, BN = 255, BE = 254;
constexpr std::int32_t DERR = Encoding::I32_ERROR;

// Rows: null, unknown, the value that stands for null in "=" (0, 0.00, 0.0, false, ""), and
// ordinary values, some equal to keys, some not.
RawTable subjects() {
    return make_table({
        int64_column("i", {NUL, ERR, 0, 1, 2, 3, 0, NUL}),
        int64_column("k", {0, 0, NUL, 1, NUL, 3, 0, NUL}),
        fixed100_column("f", {NUL, ERR, 0, 100, 250, 300, 0, NUL}),
        double_column("r", {Encoding::F64_NULL, std::nan(""), 0.0, 1.0, 2.5, 1e-11, -0.0, 3.0}),
        boolean_column("b", {BN, BE, FA, T, T, FA, BN, T}),
        string_column("s", {"", "<error>", "a", "b", "c", "z", "B", ""}),
        date_column("d", {DNUL, DERR, 0, 8766, 8767, 8766, DNUL, 1}),
        date_column("e", {DNUL, 0, DNUL, 8766, 8766, 1, 0, DNUL}),
    });
}

// value("<name>") typed by the table's column, literals as the simplifier tests type them.
Vantrel::ExpressionSemantics::ColumnTyper table_typer(const RawTable &table) {
    return [&table](const Name *name, const Expression &expression) -> ColumnType {
        if (const auto *call = expression.as_function_call(); call && call->name() == "value" && call->argument_count() == 1)
            if (const char *column = string_literal_text(call->arguments()[0]))
                for (const RawColumn &c : table.columns())
                    if (c.name().text() == column) return c.type();
        // A bare null fits any type; these tests give it the integer's.
        if (const auto *literal = expression.as_literal(); literal && literal->value().type() == Expressions::ExpressionValueType::EXPR_NULL)
            return type_of(TypeInterpretation::INTEGER, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED, true);
        return Support::test_type(name, expression);
    };
}

std::string simplified(const RawTable &table, const std::string &text) {
    Vantrel::ExpressionSemantics::Env env = Support::test_env();
    env.set_locale("en_US");
    return env.simplifier.simplify(Support::parse(text), table_typer(table)).to_string();
}

// A switch() and, where it holds the literal null (which the call class does not take), the same
// call with typed nulls in its place.
struct Case {
    std::string text;
    std::string reference = {};
};

void expect_same_results(const RawTable &table, const std::vector<Case> &cases) {
    for (const Case &c : cases) {
        const std::string &reference = c.reference.empty() ? c.text : c.reference;
        std::string rewritten;
        try {
            rewritten = simplified(table, c.text);
            EXPECT_EQ(run_both(table, reference).values, run_both(table, rewritten).values)
                << c.text << "\n  became " << rewritten;
        } catch (const std::exception &e) {
            ADD_FAILURE() << c.text << "\n  became " << rewritten << "\n  " << e.what();
        }
    }
}

TEST(SwitchResults, KeysThatEqualsTakesForNull) {
    const RawTable table = subjects();
    expect_same_results(table, {
        {R"(switch(value("i"), 0, "zero", 1, "one", "other"))"},
        {R"(switch(value("i"), 1, "one", 0, "zero", "other"))"},
        {R"(switch(value("i"), 0.00, "zero", 2, "two", "other"))"},
        {R"(switch(value("i"), 0.0, "zero", 2, "two", "other"))"},
        {R"(switch(value("i"), 0.00000000001, "zero", 2, "two", "other"))"},
        {R"(switch(value("i"), null, "none", 0, "zero", "other"))", R"(switch(value("i"), _null_for(1), "none", 0, "zero", "other"))"},
        {R"(switch(value("i"), 0, "zero", null, "none", "other"))", R"(switch(value("i"), 0, "zero", _null_for(1), "none", "other"))"},
        {R"(switch(value("i"), _null_for(1), "none", 3, "three", "other"))"},
        {R"(switch(value("i"), value("k"), "same", 2, "two", "other"))"},
        {R"(switch(value("i"), 1, "z", 0, "zero", "z"))"},
        {R"(switch(value("f"), 0, "zero", 1, "one", "other"))"},
        {R"(switch(value("f"), 2.50, "half", 0.00, "zero", "other"))"},
        {R"(switch(value("r"), 0, "zero", 2.5, "half", "other"))"},
        {R"(switch(value("r"), 1, 10, 0.0, 20, 2.5))"},
        {R"(switch(value("b"), false, "no", true, "yes", "other"))"},
        {R"(switch(value("b"), true, "yes", "other"))"},
        {R"(switch(value("d"), value("e"), "same", "other"))"},
        {R"(switch(value("d"), value("e"), "same", null, "none", "other"))", R"(switch(value("d"), value("e"), "same", _null_for(value("d")), "none", "other"))"},
        // Pairs whose value is the default: one test stays for the unknown subject.
        {R"(switch(value("i"), 1, "z", "z"))"},
        {R"(switch(value("i"), 0, "z", 1, "z", "z"))"},
        {R"(switch(value("i"), 1, 10, 2, 20, 0))"},
    });
}

TEST(SwitchResults, TextKeys) {
    const RawTable table = subjects();
    expect_same_results(table, {
        // The issue's examples: _stringswitch and a search tree with one "<" test.
        {R"(switch(value("s"), "a", "A", "b", "B", "?"))"},
        {R"(switch(value("s"), "a", "A", "b", "B", null))", R"(switch(value("s"), "a", "A", "b", "B", _null_for("")))"},
        {R"(switch(value("s"), "", "empty", "b", "B", "?"))"},
        {R"(switch(value("s"), "c", 3, "a", 1, "b", 2, 0))"},
        {R"(switch(value("s"), "", 0, "c", 3, "a", 1, "b", 2, 9))"},
        {R"(switch(value("s"), "B", 2, "a", 1, 0))"},
        {R"(switch(value("s"), "a", 1, value("s"), 2, 0))"},
        {R"(switch(value("s"), null, 1, "a", 2, 0))", R"(switch(value("s"), _null_for(""), 1, "a", 2, 0))"},
    });
}

TEST(SwitchResults, LiteralSubjects) {
    const RawTable table = subjects();
    expect_same_results(table, {
        {R"(switch("b", "a", 1, "b", 2, 0))"},
        {R"(switch("b", "a", null, "b", null, 5))", R"(switch("b", "a", _null_for(5), "b", _null_for(5), 5))"},
        {R"(switch(null, 0, "zero", "other"))", R"(switch(_null_for(0), 0, "zero", "other"))"},
        {R"(switch(null, "", "empty", "other"))", R"(switch(_null_for(""), "", "empty", "other"))"},
        {R"(switch(0, null, "none", "other"))", R"(switch(0, _null_for(0), "none", "other"))"},
        {R"(switch(0, null, "none", 0, "zero", "other"))", R"(switch(0, _null_for(0), "none", 0, "zero", "other"))"},
        {R"(switch(null, null, "none", "other"))", R"(switch(_null_for(0), _null_for(0), "none", "other"))"},
        // A key that is no literal leaves the others to the chain.
        {R"(switch(null, 0, "zero", value("k"), "same", null, "none", "other"))",
         R"(switch(_null_for(0), 0, "zero", value("k"), "same", _null_for(0), "none", "other"))"},
        {R"(switch(0, null, "none", value("k"), "same", 0, "zero", "other"))",
         R"(switch(0, _null_for(0), "none", value("k"), "same", 0, "zero", "other"))"},
        {R"(switch(false, value("b"), "same", false, "no", "other"))"},
        {R"(switch(0, value("k"), "same", "other"))"},
        {R"(switch(null, value("k"), "same", "other"))", R"(switch(_null_for(0), value("k"), "same", "other"))"},
    });
}

} // namespace
