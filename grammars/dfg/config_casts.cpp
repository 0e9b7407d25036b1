// The class of each configuration keyword.
#include "grammars/dfg/dfg_grammar.hpp"

namespace Vantrel::Grammars::DFG {

const std::vector<CastRow<ConfigOperation>> &ConfigOperation::casts() {
    static const std::vector<CastRow<ConfigOperation>> rows{
        cast_row<CalendarConfig>(),
        cast_row<DefaultCalendarOperation>(),
        cast_row<Locale>(),
    };
    return rows;
}

} // namespace Vantrel::Grammars::DFG
