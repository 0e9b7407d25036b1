// The class of each data-input keyword: one row per data-input class.
#include "grammars/dfg/dfg_grammar.hpp"

namespace Vantrel::Grammars::DFG {

const std::vector<CastRow<DataInput>> &DataInput::casts() {
    static const std::vector<CastRow<DataInput>> rows{
        cast_row<LedraInput>(),
    };
    return rows;
}

} // namespace Vantrel::Grammars::DFG
