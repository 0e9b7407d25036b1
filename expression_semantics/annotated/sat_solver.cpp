#include "expression_semantics/annotated/sat_solver.hpp"

#include "common/vantrel_error.hpp"

#include <cryptominisat5/cryptominisat.h>

namespace Vantrel::ExpressionSemantics::Evaluator {

SatSolver::~SatSolver() = default;

namespace {

class CryptoMiniSatSolver final : public SatSolver {
public:
    CryptoMiniSatSolver() { _solver.set_num_threads(1); }

    void add_variables(std::size_t n) override {
        if (n == 0) return;
        _solver.new_vars(n);
        _variables += n;
    }
    std::size_t variable_count() const override { return _variables; }

    void add_clause(const std::vector<SatLiteral> &literals) override {
        _clause.clear();
        for (const SatLiteral &l : literals) {
            VANTREL_ASSERT(l.variable < _variables);
            _clause.emplace_back(l.variable, l.negated);
        }
        // A clause that makes the problem unsatisfiable is answered by the next solve.
        (void)_solver.add_clause(_clause);
    }

    bool solve(const std::vector<SatLiteral> &assumptions) override {
        _clause.clear();
        for (const SatLiteral &l : assumptions) {
            VANTREL_ASSERT(l.variable < _variables);
            _clause.emplace_back(l.variable, l.negated);
        }
        return _solver.solve(&_clause) == CMSat::l_True;
    }

    bool model_value(std::uint32_t variable) const override {
        const std::vector<CMSat::lbool> &model = _solver.get_model();
        VANTREL_ASSERT(variable < model.size());
        return model[variable] == CMSat::l_True;
    }

private:
    CMSat::SATSolver _solver;
    std::vector<CMSat::Lit> _clause;
    std::size_t _variables = 0;
};

} // namespace

std::unique_ptr<SatSolver> make_sat_solver() { return std::make_unique<CryptoMiniSatSolver>(); }

} // namespace Vantrel::ExpressionSemantics::Evaluator
