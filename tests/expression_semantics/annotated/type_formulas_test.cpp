// Type inference by satisfiability: the printed formulas of constraints, the definitions and the
// clause form, and the interpretations a type variable can take, checked against enumerating
// every assignment.
#include "expression_semantics/annotated/type_formulas.hpp"

#include "expression_semantics/annotated/sat_solver.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

using namespace Vantrel::ExpressionSemantics::Evaluator;
using Vantrel::Table::TypeInterpretation;

sat_expr v(std::int32_t n) { return sat_expr(n); }
sat_expr neg(sat_expr f) { return sat_expr(sat_not{}, std::move(f)); }
sat_expr all(std::vector<sat_expr> c) { return sat_expr(sat_and{}, std::move(c)); }
sat_expr any(std::vector<sat_expr> c) { return sat_expr(sat_or{}, std::move(c)); }

TEST(TypeFormulas, PrintedForms) {
    EXPECT_EQ(v(17).text(), "t17");
    EXPECT_EQ(sat_expr(3, 11).text(), "t3 = t11");
    EXPECT_EQ(neg(v(17)).text(), "!t17");
    EXPECT_EQ(neg(sat_expr(3, 11)).text(), "t3 != t11");
    EXPECT_EQ(neg(all({v(1), v(2)})).text(), "!(and(t1,t2))");
    EXPECT_EQ(all({}).text(), "and()");
    EXPECT_EQ(any({}).text(), "or()");
    EXPECT_EQ(sat_expr(sat_or{}, v(1), neg(v(2))).text(), "or(t1,!t2)");
}

TEST(TypeFormulas, MatchCallsTheHandlerOfTheAlternative) {
    std::string seen;
    auto tell = [&](const sat_expr &f) {
        f.match([&](std::int32_t n) { seen += "v" + std::to_string(n); },
                [&](const sat_expr::Equivalence &e) { seen += "e" + std::to_string(e.first) + std::to_string(e.second); },
                [&](sat_not) { seen += "n"; }, [&](sat_and) { seen += "a"; }, [&](sat_or) { seen += "o"; });
    };
    for (const sat_expr &f : {v(4), sat_expr(1, 2), neg(v(1)), all({}), any({})}) tell(f);
    EXPECT_EQ(seen, "v4e12nao");
}

TEST(TypeFormulas, FormulasOfConstraints) {
    EXPECT_EQ(from_type_constraint(TypeConstraint::is(2, TypeInterpretation::STRING)).text(),
              "and(t19,!t16,!t17,!t18,!t20,!t21,!t22,!t23)");
    EXPECT_EQ(from_type_constraint(TypeConstraint::same(0, 1)).text(),
              "and(t0 = t8,t1 = t9,t2 = t10,t3 = t11,t4 = t12,t5 = t13,t6 = t14,t7 = t15)");
    const TypeConstraint one = TypeConstraint::is(0, TypeInterpretation::INTEGER);
    EXPECT_EQ(from_type_constraint(TypeConstraint::all_of({one})).text(), from_type_constraint(one).text());
    EXPECT_EQ(from_type_constraint(TypeConstraint::one_of({one})).text(), from_type_constraint(one).text());
    EXPECT_EQ(from_type_constraint(TypeConstraint::all_of({})).text(), "and()");
    EXPECT_EQ(from_type_constraint(TypeConstraint::one_of({})).text(), "or()");
    EXPECT_EQ(from_type_constraint(TypeConstraint::one_of({TypeConstraint::is(1, TypeInterpretation::DATETIME),
                                                            TypeConstraint::same(0, 1)}))
                  .text(),
              "or(and(t15,!t8,!t9,!t10,!t11,!t12,!t13,!t14),and(t0 = t8,t1 = t9,t2 = t10,t3 = t11,t4 = t12,t5 = "
              "t13,t6 = t14,t7 = t15))");
}

TEST(TypeFormulas, Definitions) {
    std::uint64_t counter = 16;
    EXPECT_EQ(introduce_definitions(v(3), counter).text(), "t3");
    EXPECT_EQ(counter, 16u);
    EXPECT_EQ(introduce_definitions(neg(v(3)), counter).text(), "!t3");
    EXPECT_EQ(counter, 16u);

    // The outer conjunction takes 16, the inner disjunction 17; the inner definition comes first.
    EXPECT_EQ(introduce_definitions(all({any({v(0), v(8)}), v(1)}), counter).text(),
              "and(or(!t17,or(t0,t8)),or(!t16,and(t17,t1)),t16)");
    EXPECT_EQ(counter, 18u);

    // A repeated sub-formula is transformed once; its second occurrence is the rebuilt formula.
    counter = 16;
    EXPECT_EQ(introduce_definitions(all({any({v(0), v(1)}), any({v(0), v(1)})}), counter).text(),
              "and(or(!t17,or(t0,t1)),or(!t16,and(t17,or(t0,t1))),t16)");
    EXPECT_EQ(counter, 18u);
}

TEST(TypeFormulas, ClauseForm) {
    const std::pair<sat_expr, const char *> cases[] = {
        {v(5), "t5"},
        {sat_expr(3, 11), "and(or(!t3,t11),or(!t11,t3))"},
        {any({v(1), all({v(2), v(3)})}), "and(or(t1,t2),or(t1,t3))"},
        {any({all({v(1), v(2)}), all({v(3), v(4)})}), "and(or(t1,t3),or(t1,t4),or(t2,t3),or(t2,t4))"},
        {any({}), "or()"},
        {any({v(1), all({})}), "and()"},
        {neg(all({v(1), v(2)})), "or(!t1,!t2)"},
        {neg(any({v(1), v(2)})), "and(!t1,!t2)"},
        {neg(neg(v(1))), "t1"},
        {all({all({v(1), v(2)}), any({v(3), any({v(4), neg(v(5))})}), neg(v(6))}), "and(t1,t2,or(t3,t4,!t5),!t6)"},
        // t1 != t2: the negations of the two implications, distributed.
        {neg(sat_expr(1, 2)), "and(or(t1,t2),or(t1,!t1),or(!t2,t2),or(!t2,!t1))"},
    };
    for (const auto &[formula, text] : cases) EXPECT_EQ(to_cnf(formula).text(), text) << formula.text();
    // A conjunction member in clause form is flattened into the outer conjunction.
    EXPECT_EQ(to_cnf(all({neg(sat_expr(1, 2)), v(7)})).text(), "and(or(t1,t2),or(t1,!t1),or(!t2,t2),or(!t2,!t1),t7)");
}

TEST(TypeFormulas, SolverInterface) {
    auto solver = make_sat_solver();
    solver->add_variables(3);
    EXPECT_EQ(solver->variable_count(), 3u);
    solver->add_clause({{0, false}, {1, false}});
    solver->add_clause({{0, true}});
    ASSERT_TRUE(solver->solve());
    EXPECT_FALSE(solver->model_value(0));
    EXPECT_TRUE(solver->model_value(1));
    EXPECT_FALSE(solver->solve({{1, true}}));
    EXPECT_TRUE(solver->solve({{2, true}}));
    solver->add_clause({});
    EXPECT_FALSE(solver->solve());
}

std::set<std::uint16_t> codes(std::initializer_list<int> list) {
    std::set<std::uint16_t> out;
    for (int c : list) out.insert(static_cast<std::uint16_t>(c));
    return out;
}

TEST(TypeFormulas, PossibleTypes) {
    {
        TypeConstraintSet set{2, {TypeConstraint::is(0, TypeInterpretation::FIXED100), TypeConstraint::same(0, 1)}};
        EXPECT_EQ(set.possible_types(1), codes({64}));
    }
    {
        TypeConstraintSet set{1, {TypeConstraint::one_of({TypeConstraint::is(0, TypeInterpretation::INTEGER),
                                                          TypeConstraint::is(0, TypeInterpretation::STRING)})}};
        EXPECT_EQ(set.possible_types(0), codes({32, 128}));
    }
    {
        TypeConstraintSet set{1, {TypeConstraint::one_of({TypeConstraint::is(0, TypeInterpretation::DOUBLE),
                                                          TypeConstraint::is(0, TypeInterpretation::STRING)})}};
        EXPECT_EQ(set.possible_types(0), codes({96, 128}));
    }
    {
        TypeConstraintSet set{1, {TypeConstraint::is(0, TypeInterpretation::INTEGER),
                                  TypeConstraint::is(0, TypeInterpretation::STRING)}};
        EXPECT_TRUE(set.possible_types(0).empty());
    }
    {
        // A variable no constraint mentions can be anything (the first model found may leave it
        // without an interpretation; the answer asks each interpretation on its own).
        TypeConstraintSet set{2, {TypeConstraint::is(0, TypeInterpretation::DATE)}};
        EXPECT_EQ(set.possible_types(1), codes({32, 64, 96, 128, 160, 192, 224, 256}));
        EXPECT_EQ(TypeConstraintSet{}.possible_types(0), codes({32, 64, 96, 128, 160, 192, 224, 256}));
    }
    {
        // one_of with no alternatives is false: nothing is consistent.
        TypeConstraintSet set{1, {TypeConstraint::one_of({})}};
        EXPECT_TRUE(set.possible_types(0).empty());
    }
}

// Whether the constraint holds when type variable i has interpretation index types[i].
bool holds(const TypeConstraint &c, const std::vector<int> &types) {
    switch (c.kind) {
    case TypeConstraint::Kind::IS: return types[c.variable] == static_cast<int>(c.interpretation) / 32 - 1;
    case TypeConstraint::Kind::SAME: return types[c.variable] == types[c.other_variable];
    case TypeConstraint::Kind::ALL_OF:
        for (const TypeConstraint &a : c.alternatives)
            if (!holds(a, types)) return false;
        return true;
    case TypeConstraint::Kind::ONE_OF:
        for (const TypeConstraint &a : c.alternatives)
            if (holds(a, types)) return true;
        return false;
    }
    return false;
}

// Random constraint sets over three type variables: the answer is exactly what enumerating all
// 512 assignments finds, whatever the solver's search order.
TEST(TypeFormulas, PossibleTypesEqualTheAssignmentsThatSatisfy) {
    std::mt19937 random(20240611);
    const TypeInterpretation kinds[] = {TypeInterpretation::INTEGER, TypeInterpretation::FIXED100,
                                        TypeInterpretation::DOUBLE,  TypeInterpretation::STRING,
                                        TypeInterpretation::DATE,    TypeInterpretation::PERIOD,
                                        TypeInterpretation::BOOLEAN, TypeInterpretation::DATETIME};
    std::function<TypeConstraint(int)> make = [&](int depth) {
        const int pick = static_cast<int>(random() % (depth > 1 ? 2 : 4));
        const auto var = [&] { return static_cast<std::int64_t>(random() % 3); };
        if (pick == 0) return TypeConstraint::is(var(), kinds[random() % 8]);
        if (pick == 1) return TypeConstraint::same(var(), var());
        std::vector<TypeConstraint> children;
        const int n = static_cast<int>(random() % 4);
        for (int i = 0; i < n; ++i) children.push_back(make(depth + 1));
        return pick == 2 ? TypeConstraint::all_of(std::move(children)) : TypeConstraint::one_of(std::move(children));
    };
    for (int round = 0; round < 60; ++round) {
        TypeConstraintSet set;
        set.variable_count = 3;
        const int n = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < n; ++i) set.constraints.push_back(make(0));
        for (std::uint64_t k = 0; k < 3; ++k) {
            std::set<std::uint16_t> expected;
            std::vector<int> types(3);
            for (int a = 0; a < 512; ++a) {
                types = {a % 8, (a / 8) % 8, a / 64};
                bool ok = true;
                for (const TypeConstraint &c : set.constraints) ok = ok && holds(c, types);
                if (ok) expected.insert(static_cast<std::uint16_t>((types[k] + 1) * 32));
            }
            EXPECT_EQ(set.possible_types(k), expected) << "round " << round << " variable " << k;
        }
    }
}

} // namespace
