#include "grammars/plov/input_operation.hpp"

namespace Vantrel::Grammars::Plov {

const TagGrammar &InputOperation::grammar() {
    static const TagGrammar grammar = TagGrammar().attribute("name", ValueType::string);
    return grammar;
}

// The rows in the order of the family's messages (alphabetical). An operation class joins by
// replacing its unbuilt row with built_row<InputOperation, TheClass>() (and its header's include
// above, and its name in InputOperation::Members).
const FamilyTable<InputOperation> &InputOperation::family_table() {
    using Row = FamilyTable<InputOperation>::Row;
    static const FamilyTable<InputOperation> table(std::vector<Row>{
        unbuilt_row<InputOperation>("add", InputOperationKind::add),
        unbuilt_row<InputOperation>("breaks", InputOperationKind::breaks),
        unbuilt_row<InputOperation>("chop", InputOperationKind::chop),
        unbuilt_row<InputOperation>("copy", InputOperationKind::copy),
        unbuilt_row<InputOperation>("expand", InputOperationKind::expand),
        unbuilt_row<InputOperation>("filter", InputOperationKind::filter),
        unbuilt_row<InputOperation>("join", InputOperationKind::join),
        unbuilt_row<InputOperation>("keep", InputOperationKind::keep),
        unbuilt_row<InputOperation>("lookup", InputOperationKind::lookup),
        unbuilt_row<InputOperation>("remove", InputOperationKind::remove),
        unbuilt_row<InputOperation>("rename", InputOperationKind::rename),
        unbuilt_row<InputOperation>("replace", InputOperationKind::replace),
        unbuilt_row<InputOperation>("rotate", InputOperationKind::rotate),
        unbuilt_row<InputOperation>("sort", InputOperationKind::sort),
        unbuilt_row<InputOperation>("squash", InputOperationKind::squash),
    });
    return table;
}

} // namespace Vantrel::Grammars::Plov
