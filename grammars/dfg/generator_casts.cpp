// The class of each data-generator keyword: one row per generator class.
#include "grammars/dfg/dfg_grammar.hpp"

namespace Vantrel::Grammars::DFG {

const std::vector<CastRow<DatagenGenerator>> &DatagenGenerator::casts() {
    static const std::vector<CastRow<DatagenGenerator>> rows{
        cast_row<DatagenCity>(),     cast_row<DatagenDate>(),     cast_row<DatagenDatetime>(),
        cast_row<DatagenDouble>(),   cast_row<DatagenFirstName>(), cast_row<DatagenFixed100>(),
        cast_row<DatagenInteger>(),  cast_row<DatagenLastName>(), cast_row<DatagenName>(),
        cast_row<DatagenSequence>(), cast_row<DatagenState>(),    cast_row<DatagenString>(),
        cast_row<DatagenWord>(),
    };
    return rows;
}

} // namespace Vantrel::Grammars::DFG
