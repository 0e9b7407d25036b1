#include "grammars/plov/sort_column.hpp"

#include "grammars/tag_values.hpp"

namespace Vantrel::Grammars::Plov {

const TagGrammar &SortColumn::grammar() {
    static const TagGrammar grammar =
        TagGrammar().value("name", ValueType::string).attribute("reverse", ValueType::boolean);
    return grammar;
}

std::unique_ptr<SortColumn> SortColumn::create(const std::string &name, std::optional<bool> reverse,
                                               const Origin &origin) {
    SDL::SDLTag tag = _new_tag(origin);
    tag.add_value(text_value(name));
    if (reverse) tag.set_attribute(SDL::SDLAttribute("reverse", SDL::SDLValue(Origin(), *reverse)));
    return _built(std::move(tag));
}

const TagGrammar &PrefixColumn::grammar() {
    static const TagGrammar grammar = TagGrammar().value("prefix", ValueType::string);
    return grammar;
}

std::unique_ptr<PrefixColumn> PrefixColumn::create(const std::string &prefix, const Origin &origin) {
    SDL::SDLTag tag = _new_tag(origin);
    tag.add_value(text_value(prefix));
    return _built(std::move(tag));
}

const TagGrammar &RelatedTo::grammar() {
    static const TagGrammar grammar =
        TagGrammar().value("name", ValueType::string).required_attribute("relationship", ValueType::string);
    return grammar;
}

std::unique_ptr<RelatedTo> RelatedTo::create(const std::string &name, const std::string &relationship,
                                             const Origin &origin) {
    SDL::SDLTag tag = _new_tag(origin);
    tag.add_value(text_value(name));
    tag.set_attribute(SDL::SDLAttribute("relationship", text_value(relationship)));
    return _built(std::move(tag));
}

} // namespace Vantrel::Grammars::Plov
