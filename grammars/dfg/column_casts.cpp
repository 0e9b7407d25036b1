// The class of each column keyword within the column-definition family. Several classes share
// "column"; the casts of the families within choose by kind range.
#include "grammars/dfg/dfg_grammar.hpp"

namespace Vantrel::Grammars::DFG {

const std::vector<CastRow<ColumnDefinition>> &ColumnDefinition::casts() {
    static const std::vector<CastRow<ColumnDefinition>> rows{
        cast_row<AddColumnSpec>(),
        cast_row<ArrangeDimension>(),
        cast_row<SummaryColumnSpec>(),
        cast_row<WindowColumn>(),
        cast_row<BreakFirstColumn>(),
        cast_row<BreakIndexColumn>(),
        cast_row<BreakLastColumn>(),
        cast_row<BreakLevelColumn>(),
        cast_row<ChopOutputColumn>(),
        cast_row<ExpandOutputColumn>(),
        cast_row<JoinColumn>(),
        cast_row<JoinLeftColumn>(),
        cast_row<JoinRightColumn>(),
        cast_row<LookupColumn>(),
        cast_row<RotateDimensionColumn>(),
        cast_row<RotateValueColumn>(),
        cast_row<SetPropertiesColumnSpec>(),
    };
    return rows;
}

} // namespace Vantrel::Grammars::DFG
