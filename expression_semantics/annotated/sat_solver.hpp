// The small satisfiability-solver interface that the type inference of previous-row output values
// uses, so that the solver library stays behind one file.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Vantrel::ExpressionSemantics::Evaluator {

// A literal: a variable (0, 1, 2 ...) or its negation.
struct SatLiteral {
    std::uint32_t variable = 0;
    bool negated = false;
};

class SatSolver {
public:
    virtual ~SatSolver();
    // Adds n variables after the existing ones.
    virtual void add_variables(std::size_t n) = 0;
    virtual std::size_t variable_count() const = 0;
    // The disjunction of the literals must hold; the empty clause makes the problem unsatisfiable.
    virtual void add_clause(const std::vector<SatLiteral> &literals) = 0;
    // Whether every clause can hold with the assumed literals true (no budget: runs to the end).
    virtual bool solve(const std::vector<SatLiteral> &assumptions = {}) = 0;
    // The value of a variable in the model of the last satisfiable solve.
    virtual bool model_value(std::uint32_t variable) const = 0;
};

// A solver with default options, on the calling thread.
std::unique_ptr<SatSolver> make_sat_solver();

} // namespace Vantrel::ExpressionSemantics::Evaluator
