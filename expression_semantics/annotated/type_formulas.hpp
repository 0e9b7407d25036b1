// Type inference by satisfiability: the type constraints that nodes state are translated into
// propositional formulas over "type variable k has interpretation i", brought into clause form and
// handed to a SAT solver, which tells which interpretations a type variable can take.
//
// Type variable k owns the formula variables 8k .. 8k + 7: variable 8k + (code / 32 - 1) is true
// when k has the interpretation of that code (32 integer, 64 fixed100, ... 256 datetime).
#pragma once

#include "expression_semantics/annotated/typing.hpp"

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace Vantrel::ExpressionSemantics::Evaluator {

struct sat_not {};
struct sat_and {};
struct sat_or {};

// A formula: a variable, an equivalence of two variables, a negation, a conjunction or a
// disjunction, with its printed text computed once ("t17", "t3 = t11", "!t17", "t3 != t11",
// "!(...)", "and(a,b)", "or(a,b)"). Formulas with the same text are the same formula.
class sat_expr {
public:
    using Equivalence = std::pair<std::int32_t, std::int32_t>;
    using Kind = std::variant<std::int32_t, Equivalence, sat_not, sat_and, sat_or>;

    explicit sat_expr(std::int32_t variable);
    sat_expr(std::int32_t a, std::int32_t b);
    sat_expr(sat_not, sat_expr child);
    sat_expr(sat_and, std::vector<sat_expr> children);
    sat_expr(sat_and, sat_expr a, sat_expr b);
    sat_expr(sat_or, std::vector<sat_expr> children);
    sat_expr(sat_or, sat_expr a, sat_expr b);

    const Kind &kind() const { return _kind; }
    const std::vector<sat_expr> &children() const { return _children; }
    const std::string &text() const { return _text; }

    bool is_variable() const { return _kind.index() == 0; }
    bool is_equivalence() const { return _kind.index() == 1; }
    bool is_negation() const { return _kind.index() == 2; }
    bool is_conjunction() const { return _kind.index() == 3; }
    bool is_disjunction() const { return _kind.index() == 4; }
    std::int32_t variable() const { return std::get<0>(_kind); }

    // Calls exactly the handler of the formula's alternative.
    template <class OnVariable, class OnEquivalence, class OnNot, class OnAnd, class OnOr>
    void match(OnVariable &&on_variable, OnEquivalence &&on_equivalence, OnNot &&on_not, OnAnd &&on_and,
               OnOr &&on_or) const {
        switch (_kind.index()) {
        case 0: on_variable(std::get<0>(_kind)); break;
        case 1: on_equivalence(std::get<1>(_kind)); break;
        case 2: on_not(std::get<2>(_kind)); break;
        case 3: on_and(std::get<3>(_kind)); break;
        default: on_or(std::get<4>(_kind)); break;
        }
    }

private:
    void _join_text(const char *name);

    Kind _kind;
    std::vector<sat_expr> _children;
    std::string _text;
};

// The formula of a constraint: "has interpretation" is the variable of the interpretation and the
// negations of the seven others; "same type" the eight equivalences; all_of and one_of the
// conjunction and disjunction of the children's formulas (one child: its formula itself).
sat_expr from_type_constraint(const TypeConstraint &constraint);

// Names every conjunction and disjunction by a fresh variable x (taken from the counter before
// the children are transformed) with the definition "not x or the formula"; repeated
// sub-formulas are transformed once. The result: the conjunction of the definitions and the
// transformed formula, or the formula itself when nothing was named.
sat_expr introduce_definitions(const sat_expr &formula, std::uint64_t &counter);

// The conjunctive normal form by flattening, De Morgan's laws and distribution.
sat_expr to_cnf(const sat_expr &formula);

// The constraints on the types of a graph's nodes, all of which must hold.
struct TypeConstraintSet {
    std::uint64_t variable_count = 0;
    std::vector<TypeConstraint> constraints;

    // The interpretation codes (32 .. 256, ascending) that type variable k has in some assignment
    // in which every type variable has exactly one interpretation and every constraint holds.
    // Each interpretation is asked for under an assumption of its own, so the answer does not
    // depend on which models the solver happens to find. Empty when the constraints contradict.
    std::set<std::uint16_t> possible_types(std::uint64_t k) const;
};

} // namespace Vantrel::ExpressionSemantics::Evaluator
