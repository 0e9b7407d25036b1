// "set-properties": an operation that passes its one input on with new table properties
// ("property", "custom-property") and new column properties ("column" children naming an input
// column, with the column-definition children).
//
//     set-properties node-id=2 {
//         property "Locale" "en_US"
//         custom-property "owner" "finance"
//         column "Sales" { label "Net sales"  format "#,##0" }
//     }
#pragma once

#include "grammars/dfg/column_definition.hpp"
#include "grammars/dfg/node.hpp"

#include <vector>

namespace Vantrel::Grammars::DFG {

class SetPropertiesColumnSpec : public NamedColumn<SetPropertiesColumnSpec> {
public:
    static inline const std::string keyword = "column";
    static constexpr std::uint32_t kind_number = ColumnKind::set_properties_column;
    using NamedColumn::NamedColumn;
};

class SetProperties : public TagClass<SetProperties, Operation> {
public:
    static inline const std::string keyword = "set-properties";
    static constexpr std::uint32_t kind_number = NodeKind::set_properties;
    // "custom-property", "property" and "column" children, any number of each, in any mix.
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    using TagBase::custom_properties;
    using TagBase::properties;
    // The "column" children, possibly none.
    std::vector<std::unique_ptr<SetPropertiesColumnSpec>> columns() const {
        return _children_of<SetPropertiesColumnSpec>();
    }

    // A "property" child holding the name and the value, right after the last "property", or at
    // the end.
    void add_property(const std::string &name, const SDL::SDLValue &value);
    // Replaces the "column" children by the columns' released tags, where the first stood.
    void set_columns(std::vector<std::unique_ptr<SetPropertiesColumnSpec>> columns) {
        _set_children(std::move(columns));
    }

    static std::unique_ptr<SetProperties> create(Origin origin) { return _built(_new_tag(std::move(origin))); }
};

} // namespace Vantrel::Grammars::DFG
