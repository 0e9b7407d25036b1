// The squash of a genesis table through the summariser: a summary window over the table itself.
#include "genesis/genesis_table.hpp"

#include "expression_semantics/utils/referenced_columns.hpp"
#include "genesis/plov_window_table.hpp"
#include "genesis/summarize/window_summariser.hpp"

namespace Vantrel::Genesis {

void GenesisTable::squash(const Origin &, std::vector<ColumnDefinition> dimensions,
                          std::vector<ColumnDefinition> summaries, ExpressionSemantics::Env &env) {
    auto checked = [&env](const std::vector<ColumnDefinition> &definitions) {
        std::vector<SquashDefinition> out;
        for (const ColumnDefinition &definition : definitions) {
            SquashDefinition squash{definition.name(), definition.origin(), definition.expression().has_value(), {}};
            if (definition.expression())
                for (const auto &[name, origin] : ExpressionSemantics::get_referenced_columns(env, *definition.expression()))
                    squash.referenced_columns.push_back(name);
            out.push_back(std::move(squash));
        }
        return out;
    };
    const std::vector<SquashDefinition> checked_dimensions = checked(dimensions);
    const std::vector<SquashDefinition> checked_summaries = checked(summaries);

    auto services = std::make_shared<WindowServices>();
    use_summariser(*services);
    squash_columns(checked_dimensions, checked_summaries,
                   [&](const std::shared_ptr<Table::RawTable> &table, Table::WorkingSetContainer rows) {
                       std::vector<Table::WorkingSetContainer> row_indirections;
                       row_indirections.push_back(std::move(rows));
                       PlovWindowTable window({GenesisInput(table)}, std::move(row_indirections), std::move(dimensions),
                                              std::move(summaries), {}, {}, false, std::nullopt, false, env,
                                              std::move(services));
                       return std::move(window.release_as_raw().release().columns);
                   });
}

} // namespace Vantrel::Genesis
