#include "grammars/dfg/column_set.hpp"

#include "grammars/dfg/tag_edits.hpp"

namespace Vantrel::Grammars::DFG {

std::unique_ptr<ModifiedColumn> ModifiedColumn::create(Origin origin, const std::string &name) {
    SDL::SDLTag tag = _new_tag(std::move(origin));
    tag.add_value(SDL::SDLValue(Origin(), name));
    return _built(std::move(tag));
}

const TagGrammar &IncludeOtherColumns::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .attribute("suggested-dimension", ValueType::boolean)
                                          .attribute("type", ValueType::string)
                                          .attribute("summary-type", ValueType::string);
    return grammar;
}

void IncludeOtherColumns::set_type(const std::optional<std::string> &type) {
    detail::set_attribute(_mutable_tag(), "type", detail::string_value(type));
}

void IncludeOtherColumns::set_suggested_dimension(const std::optional<bool> &suggested) {
    detail::set_attribute(_mutable_tag(), "suggested-dimension", detail::boolean_value(suggested));
}

} // namespace Vantrel::Grammars::DFG
