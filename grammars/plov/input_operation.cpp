#include "grammars/plov/input_operation.hpp"

#include "grammars/plov/input_add.hpp"
#include "grammars/plov/input_breaks.hpp"
#include "grammars/plov/input_filter.hpp"
#include "grammars/plov/input_join.hpp"
#include "grammars/plov/input_rotate.hpp"

namespace Vantrel::Grammars::Plov {

const TagGrammar &InputOperation::grammar() {
    static const TagGrammar grammar = TagGrammar().attribute("name", ValueType::string);
    return grammar;
}

// The rows in the order of the family's messages (alphabetical).
const FamilyTable<InputOperation> &InputOperation::family_table() {
    using Row = FamilyTable<InputOperation>::Row;
    static const FamilyTable<InputOperation> table(std::vector<Row>{
        built_row<InputOperation, InputAdd>(),
        built_row<InputOperation, InputBreaks>(),
        built_row<InputOperation, InputChop>(),
        built_row<InputOperation, InputCopy>(),
        built_row<InputOperation, InputExpand>(),
        built_row<InputOperation, InputFilter>(),
        built_row<InputOperation, InputJoin>(),
        built_row<InputOperation, InputKeep>(),
        built_row<InputOperation, InputLookup>(),
        built_row<InputOperation, InputRemove>(),
        built_row<InputOperation, InputRename>(),
        built_row<InputOperation, InputReplace>(),
        built_row<InputOperation, InputRotate>(),
        built_row<InputOperation, InputSort>(),
        built_row<InputOperation, InputSquash>(),
    });
    return table;
}

} // namespace Vantrel::Grammars::Plov
