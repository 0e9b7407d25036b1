// "column" of a window: one output column of a detail or summary window, an internal window or
// an aux table, by name, with the column-definition children.
//
//     window id=1 totals=false {
//         column "Region" { label "Sales region" }
//     }
#pragma once

#include "grammars/dfg/column_definition.hpp"

namespace Vantrel::Grammars::DFG {

class WindowColumn : public TagClass<WindowColumn, ColumnDefinition> {
public:
    static inline const std::string keyword = "column";
    static constexpr std::uint32_t kind_number = ColumnKind::window_column;
    using TagClass::TagClass;

    static std::unique_ptr<WindowColumn> create(const std::string &name) {
        SDL::SDLTag tag = _new_tag();
        _init(tag, name);
        return _built(std::move(tag));
    }
};

} // namespace Vantrel::Grammars::DFG
