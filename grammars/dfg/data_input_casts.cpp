// The class of each data-input keyword: one row per data-input class.
#include "grammars/dfg/dfg_grammar.hpp"

namespace Vantrel::Grammars::DFG {

const std::vector<CastRow<DataInput>> &DataInput::casts() {
    static const std::vector<CastRow<DataInput>> rows{
        cast_row<LedraInput>(),  cast_row<DatagenInput>(), cast_row<ExcelInput>(),      cast_row<JsonInput>(),
        cast_row<OdbcInput>(),   cast_row<PgsqlInput>(),   cast_row<SqliteInput>(),     cast_row<TextInput>(),
        cast_row<TextInputInline>(), cast_row<TunnelInput>(), cast_row<PluginInput>(),
    };
    return rows;
}

} // namespace Vantrel::Grammars::DFG
