// The class of each node keyword: one row per node class.
#include "grammars/dfg/dfg_grammar.hpp"

namespace Vantrel::Grammars::DFG {

const std::vector<CastRow<Node>> &Node::casts() {
    static const std::vector<CastRow<Node>> rows{
        cast_row<Input>(),         cast_row<AddColumns>(),     cast_row<Align>(),         cast_row<Arrange>(),
        cast_row<Concat>(),        cast_row<Filter>(),         cast_row<InputFilter>(),   cast_row<ParentFilter>(),
        cast_row<LedraOutput>(),   cast_row<Drain>(),          cast_row<DetailWindow>(),  cast_row<SummaryWindow>(),
        cast_row<InternalWindow>(), cast_row<AuxTable>(),      cast_row<PrejoinWindow>(), cast_row<Summaries>(),
        cast_row<Within>(),
        cast_row<ReplaceColumns>(), cast_row<ApplyBreaks>(),   cast_row<MultiArrange>(),  cast_row<Break>(),
        cast_row<Chop>(),           cast_row<Expand>(),        cast_row<Gather>(),        cast_row<Join>(),
        cast_row<Jump>(),           cast_row<Keep>(),          cast_row<Lookup>(),        cast_row<Merge>(),
        cast_row<Metadata>(),       cast_row<SendBreaks>(),    cast_row<Prefix>(),        cast_row<RemoveColumns>(),
        cast_row<RenameColumns>(),  cast_row<Rotate>(),        cast_row<SetProperties>(), cast_row<Sort>(),
        cast_row<Unrotate>(),
        cast_row<External>(),       cast_row<JsonOutput>(),    cast_row<OdbcOutput>(),    cast_row<TextOutput>(),
    };
    return rows;
}

} // namespace Vantrel::Grammars::DFG
