#include "grammars/plov/name_macro_enumeration.hpp"

namespace Vantrel::Grammars::Plov {

const TagGrammar &NameMacroEnumerationValue::grammar() {
    static const TagGrammar grammar = TagGrammar().value("name", ValueType::any).value("macro", ValueType::any);
    return grammar;
}

std::unique_ptr<NameMacroEnumerationValue> NameMacroEnumerationValue::create(const SDL::SDLValue &name,
                                                                             const SDL::SDLValue &macro,
                                                                             const Origin &origin) {
    SDL::SDLTag tag = _new_tag(origin);
    tag.add_value(name);
    tag.add_value(macro);
    return _built(std::move(tag));
}

const TagGrammar &NameMacroEnumeration::grammar() {
    static const TagGrammar grammar = TagGrammar().child(NameMacroEnumerationValue::child_rule());
    return grammar;
}

std::unique_ptr<NameMacroEnumeration> NameMacroEnumeration::create(const Origin &origin) {
    return _built(_new_tag(origin));
}

} // namespace Vantrel::Grammars::Plov
