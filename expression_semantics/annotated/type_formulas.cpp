#include "expression_semantics/annotated/type_formulas.hpp"

#include "common/vantrel_error.hpp"
#include "expression_semantics/annotated/sat_solver.hpp"

#include <map>

namespace Vantrel::ExpressionSemantics::Evaluator {

// ---- formulas ----

sat_expr::sat_expr(std::int32_t variable) : _kind(variable), _text("t" + std::to_string(variable)) {}

sat_expr::sat_expr(std::int32_t a, std::int32_t b)
    : _kind(Equivalence{a, b}), _text("t" + std::to_string(a) + " = t" + std::to_string(b)) {}

sat_expr::sat_expr(sat_not tag, sat_expr child) : _kind(tag) {
    if (child.is_variable()) _text = "!" + child._text;
    else if (child.is_equivalence())
        _text = "t" + std::to_string(std::get<1>(child._kind).first) + " != t" +
                std::to_string(std::get<1>(child._kind).second);
    else _text = "!(" + child._text + ")";
    _children.push_back(std::move(child));
}

sat_expr::sat_expr(sat_and tag, std::vector<sat_expr> children) : _kind(tag), _children(std::move(children)) {
    _join_text("and");
}

sat_expr::sat_expr(sat_and tag, sat_expr a, sat_expr b) : _kind(tag) {
    _children.push_back(std::move(a));
    _children.push_back(std::move(b));
    _join_text("and");
}

sat_expr::sat_expr(sat_or tag, std::vector<sat_expr> children) : _kind(tag), _children(std::move(children)) {
    _join_text("or");
}

sat_expr::sat_expr(sat_or tag, sat_expr a, sat_expr b) : _kind(tag) {
    _children.push_back(std::move(a));
    _children.push_back(std::move(b));
    _join_text("or");
}

void sat_expr::_join_text(const char *name) {
    std::size_t length = std::char_traits<char>::length(name) + 2;
    for (const sat_expr &c : _children) length += c._text.size() + 1;
    _text.reserve(length);
    _text = name;
    _text += '(';
    for (std::size_t i = 0; i < _children.size(); ++i) {
        if (i) _text += ',';
        _text += _children[i]._text;
    }
    _text += ')';
}

namespace {

constexpr std::uint16_t interpretation_codes[8] = {32, 64, 96, 128, 160, 192, 224, 256};

std::int32_t _formula_variable(std::int64_t type_variable, std::uint16_t code) {
    // Computed in 32 bits, as the formula variables are.
    return static_cast<std::int32_t>(8 * static_cast<std::int32_t>(type_variable) + (code / 32 - 1));
}

} // namespace

sat_expr from_type_constraint(const TypeConstraint &constraint) {
    std::vector<sat_expr> members;
    for (const TypeConstraint &child : constraint.alternatives) members.push_back(from_type_constraint(child));
    switch (constraint.kind) {
    case TypeConstraint::Kind::IS: {
        const auto code = static_cast<std::uint16_t>(constraint.interpretation);
        members.emplace_back(_formula_variable(constraint.variable, code));
        for (std::uint16_t other : interpretation_codes)
            if (other != code) members.emplace_back(sat_not{}, sat_expr(_formula_variable(constraint.variable, other)));
        return sat_expr(sat_and{}, std::move(members));
    }
    case TypeConstraint::Kind::SAME:
        for (std::int32_t i = 0; i < 8; ++i)
            members.emplace_back(static_cast<std::int32_t>(8 * constraint.variable + i),
                                 static_cast<std::int32_t>(8 * constraint.other_variable + i));
        return sat_expr(sat_and{}, std::move(members));
    case TypeConstraint::Kind::ALL_OF:
        if (members.size() == 1) return std::move(members.front());
        return sat_expr(sat_and{}, std::move(members));
    case TypeConstraint::Kind::ONE_OF:
        if (members.size() == 1) return std::move(members.front());
        return sat_expr(sat_or{}, std::move(members));
    }
    unreachable();
}

// ---- definitions ----

namespace {

class Definitions {
public:
    explicit Definitions(std::uint64_t &counter) : _counter(counter) {}

    sat_expr define(const sat_expr &g) {
        if (auto found = _memo.find(g.text()); found != _memo.end()) return found->second;
        std::optional<sat_expr> result;
        g.match([&](std::int32_t) { result = g; }, [&](const sat_expr::Equivalence &) { result = g; },
                [&](sat_not) { result = sat_expr(sat_not{}, define(g.children().front())); },
                [&](sat_and) { result = _name(g, true); }, [&](sat_or) { result = _name(g, false); });
        return std::move(*result);
    }

    std::vector<sat_expr> definitions;

private:
    sat_expr _name(const sat_expr &g, bool conjunction) {
        const auto x = static_cast<std::int32_t>(_counter++);
        std::vector<sat_expr> transformed;
        transformed.reserve(g.children().size());
        for (const sat_expr &c : g.children()) transformed.push_back(define(c));
        sat_expr a = conjunction ? sat_expr(sat_and{}, std::move(transformed)) : sat_expr(sat_or{}, std::move(transformed));
        _memo.emplace(g.text(), a);
        definitions.emplace_back(sat_or{}, sat_expr(sat_not{}, sat_expr(x)), std::move(a));
        return sat_expr(x);
    }

    std::uint64_t &_counter;
    std::map<std::string, sat_expr> _memo;
};

} // namespace

sat_expr introduce_definitions(const sat_expr &formula, std::uint64_t &counter) {
    Definitions d(counter);
    sat_expr r = d.define(formula);
    if (d.definitions.empty()) return formula;
    std::vector<sat_expr> members = std::move(d.definitions);
    members.push_back(std::move(r));
    return sat_expr(sat_and{}, std::move(members));
}

// ---- clause form ----

namespace {

[[noreturn]] void _unreachable_shape() { unreachable(); }

void _check_literal(const sat_expr &negation) {
    if (!negation.children().front().is_variable()) _unreachable_shape();
}

sat_expr _negated(const sat_expr &f) { return sat_expr(sat_not{}, f); }

} // namespace

sat_expr to_cnf(const sat_expr &f) {
    std::optional<sat_expr> result;
    f.match(
        [&](std::int32_t) { result = f; },
        [&](const sat_expr::Equivalence &e) {
            result = to_cnf(sat_expr(sat_and{}, sat_expr(sat_or{}, _negated(sat_expr(e.first)), sat_expr(e.second)),
                                     sat_expr(sat_or{}, _negated(sat_expr(e.second)), sat_expr(e.first))));
        },
        [&](sat_not) {
            const sat_expr y = to_cnf(f.children().front());
            y.match([&](std::int32_t) { result = f; },
                    [&](const sat_expr::Equivalence &) { _unreachable_shape(); },
                    [&](sat_not) { result = y.children().front(); },
                    [&](sat_and) {
                        std::vector<sat_expr> negations;
                        for (const sat_expr &m : y.children()) negations.push_back(_negated(m));
                        result = to_cnf(sat_expr(sat_or{}, std::move(negations)));
                    },
                    [&](sat_or) {
                        std::vector<sat_expr> negations;
                        for (const sat_expr &m : y.children()) negations.push_back(_negated(m));
                        result = to_cnf(sat_expr(sat_and{}, std::move(negations)));
                    });
        },
        [&](sat_and) {
            std::vector<sat_expr> members;
            for (const sat_expr &child : f.children()) {
                sat_expr t = to_cnf(child);
                t.match([&](std::int32_t) { members.push_back(t); },
                        [&](const sat_expr::Equivalence &) { _unreachable_shape(); },
                        [&](sat_not) {
                            _check_literal(t);
                            members.push_back(t);
                        },
                        [&](sat_and) {
                            for (const sat_expr &m : t.children()) members.push_back(m);
                        },
                        [&](sat_or) { members.push_back(t); });
            }
            result = sat_expr(sat_and{}, std::move(members));
        },
        [&](sat_or) {
            std::vector<sat_expr> disjuncts;
            for (const sat_expr &child : f.children()) {
                sat_expr t = to_cnf(child);
                if (t.is_disjunction())
                    for (const sat_expr &m : t.children()) disjuncts.push_back(m);
                else disjuncts.push_back(std::move(t));
            }
            std::vector<std::vector<sat_expr>> groups;
            for (const sat_expr &d : disjuncts) {
                d.match([&](std::int32_t) { groups.push_back({d}); },
                        [&](const sat_expr::Equivalence &) { _unreachable_shape(); },
                        [&](sat_not) {
                            _check_literal(d);
                            groups.push_back({d});
                        },
                        [&](sat_and) { groups.push_back(d.children()); }, [&](sat_or) { _unreachable_shape(); });
            }
            std::size_t n = 1;
            for (const auto &g : groups) n *= g.size();
            std::vector<sat_expr> built;
            for (std::size_t i = 0; i < n; ++i) {
                std::vector<sat_expr> members;
                std::size_t p = n;
                for (const auto &g : groups) {
                    p /= g.size();
                    members.push_back(g[(i / p) % g.size()]);
                }
                built.emplace_back(sat_or{}, std::move(members));
            }
            if (built.size() == 1) result = std::move(built.front());
            else result = to_cnf(sat_expr(sat_and{}, std::move(built)));
        });
    return std::move(*result);
}

// ---- enumeration ----

namespace {

void _append_literal(const sat_expr &f, std::vector<SatLiteral> &clause) {
    if (f.is_variable()) {
        clause.push_back(SatLiteral{static_cast<std::uint32_t>(f.variable()), false});
    } else if (f.is_negation() && f.children().front().is_variable()) {
        clause.push_back(SatLiteral{static_cast<std::uint32_t>(f.children().front().variable()), true});
    } else {
        unreachable();
    }
}

void _load_clause(const sat_expr &member, SatSolver &solver) {
    std::vector<SatLiteral> clause;
    member.match([&](std::int32_t) { _append_literal(member, clause); },
                 [&](const sat_expr::Equivalence &) { unreachable(); },
                 [&](sat_not) { _append_literal(member, clause); },
                 [&](sat_and) { unreachable(); },
                 [&](sat_or) {
                     for (const sat_expr &m : member.children()) {
                         if (m.is_disjunction())
                             for (const sat_expr &inner : m.children()) _append_literal(inner, clause);
                         else _append_literal(m, clause);
                     }
                 });
    solver.add_clause(clause);
}

} // namespace

std::set<std::uint16_t> TypeConstraintSet::possible_types(std::uint64_t k) const {
    const sat_expr all = from_type_constraint(TypeConstraint::all_of(constraints));
    // Fresh variables follow the blocks of every type variable (the asked one included, should it
    // lie beyond the count).
    const std::uint64_t type_variables = std::max(variable_count, k + 1);
    std::uint64_t counter = 8 * type_variables;
    const sat_expr normal = to_cnf(introduce_definitions(all, counter));
    std::unique_ptr<SatSolver> solver = make_sat_solver();
    solver->add_variables(static_cast<std::size_t>(std::max(counter, 8 * type_variables)));
    if (normal.is_conjunction())
        for (const sat_expr &member : normal.children()) _load_clause(member, *solver);
    else _load_clause(normal, *solver);
    // Every type variable has exactly one interpretation: at least one, and no two at once.
    for (std::uint64_t v = 0; v < type_variables; ++v) {
        std::vector<SatLiteral> at_least_one;
        for (std::uint32_t i = 0; i < 8; ++i) at_least_one.push_back(SatLiteral{static_cast<std::uint32_t>(8 * v + i), false});
        solver->add_clause(at_least_one);
        for (std::uint32_t i = 0; i < 8; ++i)
            for (std::uint32_t j = i + 1; j < 8; ++j)
                solver->add_clause({SatLiteral{static_cast<std::uint32_t>(8 * v + i), true},
                                    SatLiteral{static_cast<std::uint32_t>(8 * v + j), true}});
    }
    std::set<std::uint16_t> answer;
    for (std::uint32_t i = 0; i < 8; ++i)
        if (solver->solve({SatLiteral{static_cast<std::uint32_t>(8 * k + i), false}})) answer.insert(interpretation_codes[i]);
    return answer;
}

} // namespace Vantrel::ExpressionSemantics::Evaluator
