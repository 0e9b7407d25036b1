// "in": the pairs a "for-pair" loop runs over, one anonymous line of two values each (the name,
// then the macro):
//
//     for-pair "name" "macro" {
//         in {
//             "North" "region = 'N'"
//             "South" `concat("region = ", "'S'")`
//         }
//         calc "$(name)" ...
//     }
#pragma once

#include "grammars/tag_class.hpp"

#include <string>
#include <vector>

namespace Vantrel::Grammars::Plov {

// One line: an anonymous tag (empty name) with the name and the macro, of any type.
class NameMacroEnumerationValue : public TagClass<NameMacroEnumerationValue> {
public:
    static inline const std::string keyword = "";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // Value 1 / value 2 through the value form of the context's `apply` (a string substituted,
    // an expression rewritten, others copied), each keeping its origin.
    SDL::SDLValue name(const ParameterContext &context) const { return _substituted_value(0, context); }
    SDL::SDLValue macro(const ParameterContext &context) const { return _substituted_value(1, context); }

    static std::unique_ptr<NameMacroEnumerationValue> create(const SDL::SDLValue &name, const SDL::SDLValue &macro,
                                                             const Origin &origin = Origin());
};

class NameMacroEnumeration : public TagClass<NameMacroEnumeration> {
public:
    static inline const std::string keyword = "in";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The lines, in document order (the order of the loop's iterations).
    std::vector<std::unique_ptr<NameMacroEnumerationValue>> enumeration_values() const {
        return _children_of<NameMacroEnumerationValue>();
    }

    static std::unique_ptr<NameMacroEnumeration> create(const Origin &origin = Origin());
    void add_value(std::unique_ptr<NameMacroEnumerationValue> value) {
        _add_child<NameMacroEnumerationValue>(std::move(value));
    }
};

} // namespace Vantrel::Grammars::Plov
