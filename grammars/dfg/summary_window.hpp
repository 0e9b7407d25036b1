// "window": the summary window of a plov result, an external window with a required "totals" flag.
//
//     window id=1 totals=true node-id=9 {
//         column "Region"
//         column "Sales"
//     }
#pragma once

#include "grammars/dfg/window_base.hpp"

#include <optional>

namespace Vantrel::Grammars::DFG {

class SummaryWindow : public TagClass<SummaryWindow, ExternalWindow> {
public:
    static inline const std::string keyword = "window";
    static constexpr std::uint32_t kind_number = NodeKind::summary_window;
    // "totals", a required boolean.
    static const TagGrammar &grammar() {
        static const TagGrammar grammar = TagGrammar().required_attribute("totals", ValueType::boolean);
        return grammar;
    }
    using TagClass::TagClass;

    // The "totals" flag (a validated tag has it).
    std::optional<bool> totals() const { return _boolean_attribute("totals"); }

    // "id" (carrying the tag's origin) then "totals".
    static std::unique_ptr<SummaryWindow> create(Origin origin, const std::int64_t &id, const bool &totals) {
        SDL::SDLTag tag = _new_tag(std::move(origin));
        _init(tag, id);
        tag.set_attribute(SDL::SDLAttribute("totals", SDL::SDLValue(Origin(), totals)));
        return _built(std::move(tag));
    }
};

} // namespace Vantrel::Grammars::DFG
