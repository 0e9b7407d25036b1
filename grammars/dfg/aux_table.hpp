// "aux-table": an internal window whose table becomes a named auxiliary table of the window that
// its out-edge leads to.
//
//     aux-table name="Totals" is-totals=true node-id=7 {
//         column "Sales"
//     }
#pragma once

#include "grammars/dfg/window_base.hpp"

#include <optional>

namespace Vantrel::Grammars::DFG {

class AuxTable : public TagClass<AuxTable, InternalWindow> {
public:
    static inline const std::string keyword = "aux-table";
    static constexpr std::uint32_t kind_number = NodeKind::aux_table;
    // "name", a required string; "is-totals", a boolean.
    static const TagGrammar &grammar() {
        static const TagGrammar grammar = TagGrammar()
                                              .required_attribute("name", ValueType::string)
                                              .attribute("is-totals", ValueType::boolean);
        return grammar;
    }
    using TagClass::TagClass;

    // The table's name.
    std::string name() const { return _required_text_attribute("name"); }
    std::optional<bool> is_totals() const { return _boolean_attribute("is-totals"); }

    static std::unique_ptr<AuxTable> create(const std::string &name) { return create(Origin(), name); }
    static std::unique_ptr<AuxTable> create(Origin origin, const std::string &name) {
        SDL::SDLTag tag = _new_tag(std::move(origin));
        tag.set_attribute(SDL::SDLAttribute("name", SDL::SDLValue(Origin(), name)));
        return _built(std::move(tag));
    }
};

} // namespace Vantrel::Grammars::DFG
