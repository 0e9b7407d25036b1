// The class of each input-column keyword within the input-column family. Three classes share
// "column"; each input reads its columns through its own column class.
#include "grammars/dfg/dfg_grammar.hpp"

namespace Vantrel::Grammars::DFG {

const std::vector<CastRow<InputColumnBase>> &InputColumnBase::casts() {
    static const std::vector<CastRow<InputColumnBase>> rows{
        cast_row<ExcelInputColumn>(),
        cast_row<InputColumn>(),
        cast_row<JsonIdColumn>(),
        cast_row<JsonInputColumn>(),
    };
    return rows;
}

} // namespace Vantrel::Grammars::DFG
