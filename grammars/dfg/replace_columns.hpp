// "replace-columns": an add-columns whose calculated columns take the place of the input's columns
// of the same names. Same form as "add-columns".
//
//     replace-columns dont-fail-on-missing-columns=true {
//         column "Sales" `Sales * 1.1`
//     }
#pragma once

#include "grammars/dfg/add_columns.hpp"

namespace Vantrel::Grammars::DFG {

class ReplaceColumns : public TagClass<ReplaceColumns, AddColumns> {
public:
    static inline const std::string keyword = "replace-columns";
    static constexpr std::uint32_t kind_number = NodeKind::replace_columns;
    using TagClass::TagClass;

    static std::unique_ptr<ReplaceColumns> create(std::vector<std::unique_ptr<AddColumnSpec>> columns) {
        return create(Origin(), std::move(columns));
    }
    static std::unique_ptr<ReplaceColumns> create(Origin origin, std::vector<std::unique_ptr<AddColumnSpec>> columns) {
        SDL::SDLTag tag = _new_tag(std::move(origin));
        _init(tag, std::move(columns));
        return _built(std::move(tag));
    }
};

} // namespace Vantrel::Grammars::DFG
