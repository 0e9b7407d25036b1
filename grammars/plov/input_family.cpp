// The keyword table of the input family.
#include "grammars/plov/input.hpp"

#include "grammars/plov/datagen_input.hpp"
#include "grammars/plov/excel_input.hpp"
#include "grammars/plov/json_input.hpp"
#include "grammars/plov/ledra_input.hpp"
#include "grammars/plov/metadata_input.hpp"
#include "grammars/plov/osprel_input.hpp"
#include "grammars/plov/plov_input.hpp"
#include "grammars/plov/sql_input.hpp"
#include "grammars/plov/text_input.hpp"
#include "grammars/plov/tunnel_input.hpp"

namespace Vantrel::Grammars::Plov {

// The rows in the order of the family's messages. "input" is accepted by the owning casts but not
// named in their messages.
const FamilyTable<Input> &Input::family_table() {
    using Row = FamilyTable<Input>::Row;
    static const FamilyTable<Input> table(std::vector<Row>{
        built_row<Input, LedraInput>(),
        built_row<Input, LedraInputDeprecated>(false),
        built_row<Input, ConsolidateInput>(),
        built_row<Input, OsprelInput>(),
        built_row<Input, DatagenInput>(),
        built_row<Input, PlovInput>(),
        built_row<Input, ExcelInput>(),
        built_row<Input, FlowInput>(),
        built_row<Input, JsonInput>(),
        built_row<Input, MetadataInput>(),
        built_row<Input, MultilevelInput>(),
        built_row<Input, OdbcInput>(),
        built_row<Input, PgsqlInput>(),
        built_row<Input, PluginInput>(),
        built_row<Input, TextInput>(),
        built_row<Input, TextInputInline>(),
        built_row<Input, TunnelInput>(),
    });
    return table;
}

} // namespace Vantrel::Grammars::Plov
