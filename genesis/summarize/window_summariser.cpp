#include "genesis/summarize/window_summariser.hpp"

#include "genesis/summarize/summarize.hpp"
#include "genesis/summarize/summary_join.hpp"

#include <memory>
#include <utility>

namespace Vantrel::Genesis {

namespace {

// The join and cross breaks of one result, answering the window's questions about input rows.
class _CrossSummaryBreaks final : public SummaryBreaks {
public:
    explicit _CrossSummaryBreaks(CrossBreaks breaks) : _breaks(std::move(breaks)) {}

    std::vector<Table::WorkingSetContainer>
    join_rows(const std::vector<const Table::WorkingSetContainer *> &row_indirections,
              const Table::WorkingSet *selection, const Vantrel::Env &env) const override {
        return apply_join_breaks(row_indirections, _breaks.noncross_breaks, selection, std::nullopt, env);
    }

    std::vector<Table::WorkingSetContainer> cross_rows(const std::vector<Table::WorkingSetContainer> &row_indirections,
                                                       std::uint32_t cross_tuple_count,
                                                       const std::vector<std::uint32_t> &cross_tuple_ids,
                                                       const Table::WorkingSet *selection,
                                                       const Vantrel::Env &env) const override {
        return apply_cross_breaks(row_indirections, cross_tuple_count, cross_tuple_ids, _breaks, selection, env);
    }

private:
    const CrossBreaks _breaks;
};

} // namespace

WindowBaseTable window_base_table(CrossResult result) {
    WindowBaseTable base;
    base.dimension_columns = std::move(result.dimension_columns);
    base.summary_columns = std::move(result.summary_columns);
    base.totals_columns = std::move(result.total_columns);
    base.cross_columns = std::move(result.cross_columns);
    base.row_indirections = std::move(result.row_indirections);
    base.cross_tuple_count = result.cross_tuple_count;
    if (result.breaks) base.breaks = std::make_shared<const _CrossSummaryBreaks>(std::move(*result.breaks));
    return base;
}

void use_summariser(WindowServices &services) {
    services.cross = [](std::vector<GenesisInputWithWorkingSetMaterializers> inputs,
                        const std::vector<ColumnDefinition> &dimensions, const std::vector<ColumnDefinition> &summaries,
                        const std::vector<ColumnDefinition> &cross_dimensions,
                        const std::vector<ColumnDefinition> &cross_summaries, bool breaks_requested,
                        bool for_aux_table, bool want_totals, bool cross_flag, ExpressionSemantics::Env &env) {
        return window_base_table(cross(std::move(inputs), dimensions, summaries, cross_dimensions,
                                       cross_summaries, breaks_requested, for_aux_table, want_totals, cross_flag,
                                       env));
    };
    services.print = [](WindowBaseTable &base, ExpressionSemantics::Env &env) {
        // The columns visit a cross result for the printing and come back whatever happens.
        CrossResult result;
        result.dimension_columns = std::move(base.dimension_columns);
        result.summary_columns = std::move(base.summary_columns);
        result.cross_columns = std::move(base.cross_columns);
        struct Restore {
            WindowBaseTable &base;
            CrossResult &result;
            ~Restore() {
                base.dimension_columns = std::move(result.dimension_columns);
                base.summary_columns = std::move(result.summary_columns);
                base.cross_columns = std::move(result.cross_columns);
            }
        } restore{base, result};
        return print_cross_result(result, env);
    };
    services.summarize_single_dimension_with_filter = [](const GenesisInput &input, const Name &dimension,
                                                         const Expressions::Expression &filter,
                                                         ExpressionSemantics::Env &env) {
        return window_base_table(
            CrossResult(JoinResult(summarize_single_dimension_with_filter(input.table(), dimension, filter, env))));
    };
}

} // namespace Vantrel::Genesis
