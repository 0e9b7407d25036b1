#include "expressions/summary_functions.hpp"

#include "expressions/expression_walks.hpp"

namespace Vantrel::ExpressionSemantics {

const std::set<std::string, std::less<>> &summary_function_names() {
    static const std::set<std::string, std::less<>> names = {
        "_squashmax", "_squashmin", "all",        "any",          "argmax",        "argmin",
        "average",    "const",      "count",      "dimaverage",   "dimcount",      "dimfirst",
        "dimgeomean", "dimintercept", "dimlast",  "dimmax",       "dimmedian",     "dimmin",
        "dimmode",    "dimpercentile", "dimslope", "dimstddev",   "dimstddevp",    "dimsum",
        "first",      "geomean",    "harmean",    "hyperloglog",  "info",          "intercept",
        "kahan_sum",  "kurtosis",   "last",       "max",          "median",        "min",
        "mode",       "mul",        "percentile", "rank",         "rank_in",       "row_count",
        "skewness",   "slope",      "some",       "squash",       "squash_right",  "stddev",
        "stddevp",    "string_agg", "sum",        "ucount",       "weighted_median", "weighted_percentile",
    };
    return names;
}

bool is_summary_function(std::string_view name) {
    const auto &names = summary_function_names();
    return names.find(name) != names.end();
}

bool contains_summary_call(const Expressions::Expression &expression) {
    using Expressions::BfsHowToProceed;
    bool found = false;
    Expressions::bfs(expression, [&](const Expressions::Expression &node) {
        const Expressions::FunctionCall *call = node.as_function_call();
        if (call && is_summary_function(call->name())) {
            found = true;
            return BfsHowToProceed::STOP;
        }
        return BfsHowToProceed::CONTINUE;
    });
    return found;
}

} // namespace Vantrel::ExpressionSemantics
