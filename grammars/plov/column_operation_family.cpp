// The keyword table of the column operations.
#include "grammars/plov/column_operation.hpp"

#include "grammars/plov/calc.hpp"
#include "grammars/plov/calc_loop.hpp"
#include "grammars/plov/dimension.hpp"
#include "grammars/plov/import_calcs.hpp"
#include "grammars/plov/time_series.hpp"

namespace Vantrel::Grammars::Plov {

// The rows in the order of the family's messages.
const FamilyTable<ColumnOperation> &ColumnOperation::family_table() {
    using Row = FamilyTable<ColumnOperation>::Row;
    static const FamilyTable<ColumnOperation> table(std::vector<Row>{
        built_row<ColumnOperation, Calc>(),
        built_row<ColumnOperation, Dimension>(),
        built_row<ColumnOperation, ForCalcs>(),
        built_row<ColumnOperation, ForFile>(),
        built_row<ColumnOperation, ForFileDeprecated>(),
        built_row<ColumnOperation, ForPair>(),
        built_row<ColumnOperation, ForValues>(),
        built_row<ColumnOperation, ImportCalcs>(),
        built_row<ColumnOperation, TimeSeries>(),
    });
    return table;
}

} // namespace Vantrel::Grammars::Plov
