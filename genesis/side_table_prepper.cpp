#include "genesis/side_table_prepper.hpp"

#include "common/vantrel_error.hpp"
#include "expression_semantics/utils/let_bindings.hpp"
#include "expressions/expression_walks.hpp"
#include "types/numeric_format.hpp"

namespace Vantrel::Genesis {

using Expressions::BfsHowToProceed;
using Expressions::Expression;

std::vector<Table::RawTable>
prep_side_tables(const std::vector<ExpressionSemantics::Evaluator::SideTableSpecification> &specifications,
                 const std::vector<GenesisInputWithWorkingSetMaterializers> &inputs, std::uint64_t,
                 const std::vector<Table::RawColumn> *, ExpressionSemantics::Env &) {
    VANTREL_ASSERT(!inputs.empty());
    if (specifications.empty()) return {};
    throw VantrelError("This expression needs " + pluralize(std::int64_t(specifications.size()), "side table") +
                       " (summaries over other groupings of the rows), which cannot be computed yet");
}

namespace {

bool _is_resolved_top_call(const Expression &e) {
    const Expressions::FunctionCall *call = e.as_function_call();
    if (!call || call->name() != "top" || call->argument_count() == 0) return false;
    const Expressions::FunctionCall *inner = call->arguments()[0].as_function_call();
    if (!inner) return true;
    const std::string &name = inner->name();
    return name == "min" || name == "max" || name == "_squashmin" || name == "_squashmax";
}

} // namespace

// Weak: a program that links the summariser gets its resolver (genesis/summarize/side_tables.cpp),
// which computes the top() values instead of refusing them.
[[gnu::weak]] void resolve_top_calls(const std::vector<GenesisInputWithWorkingSetMaterializers> &,
                                     std::vector<Expression> &expressions, ExpressionSemantics::Env &) {
    for (const Expression &expression : expressions) {
        const Expression body = ExpressionSemantics::strip_let_bindings(expression).second;
        std::optional<Expression> found;
        Expressions::bfs(body, [&](const Expression &node) {
            if (node == body) return BfsHowToProceed::CONTINUE;
            if (!_is_resolved_top_call(node)) return BfsHowToProceed::CONTINUE;
            found = node;
            return BfsHowToProceed::STOP;
        });
        if (found)
            throw VantrelError(found->origin(), "Cannot compute " + found->to_string() +
                                                    " over all rows of the input here yet: top() of a minimum or "
                                                    "maximum inside a larger expression is not supported");
    }
}

} // namespace Vantrel::Genesis
