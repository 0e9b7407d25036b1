// "column" of a window sort: one sort column, a column spec and an optional 'reverse' flag.
//
//     sort {
//         column "Revenue" reverse=true
//     }
#pragma once

#include "grammars/tag_class.hpp"
#include "grammars/tag_values.hpp"

#include <optional>
#include <string>

namespace Vantrel::Grammars::Plov {

class Column : public TagClass<Column> {
public:
    static inline const std::string keyword = "column";
    static const TagGrammar &grammar() {
        static const TagGrammar grammar =
            TagGrammar().value("spec", ValueType::string).attribute("reverse", ValueType::boolean);
        return grammar;
    }
    using TagClass::TagClass;

    std::string spec(const ParameterContext &context) const { return _text(0, context); }
    std::optional<bool> reverse() const { return _boolean_attribute("reverse"); }

    static std::unique_ptr<Column> create(const std::string &spec, std::optional<bool> reverse = std::nullopt,
                                          const Origin &origin = Origin()) {
        SDL::SDLTag tag = _new_tag(origin);
        tag.add_value(text_value(spec));
        if (reverse) tag.set_attribute(SDL::SDLAttribute("reverse", SDL::SDLValue(Origin(), *reverse)));
        return _built(std::move(tag));
    }
};

} // namespace Vantrel::Grammars::Plov
