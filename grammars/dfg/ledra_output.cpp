#include "grammars/dfg/ledra_output.hpp"

#include "grammars/dfg/diagnostic.hpp"
#include "grammars/dfg/tag_edits.hpp"
#include "grammars/property.hpp"

namespace Vantrel::Grammars::DFG {

const TagGrammar &LedraOutput::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value("path", ValueType::string)
                                          .child(Diagnostic::child_rule())
                                          .child(CustomProperty::child_rule())
                                          .child(Property::child_rule())
                                          .value_child("not-if-cache-entries-older-than", ValueType::string)
                                          .value_child("hash-of-existing-ledra", ValueType::string);
    return grammar;
}

std::vector<std::unique_ptr<Diagnostic>> LedraOutput::diagnostics() const { return _children_of<Diagnostic>(); }

std::optional<std::string> LedraOutput::not_if_cache_entries_older_than() const {
    return detail::child_string(sdl(), "not-if-cache-entries-older-than");
}

std::optional<std::string> LedraOutput::hash_of_existing_ledra() const {
    return detail::child_string(sdl(), "hash-of-existing-ledra");
}

void LedraOutput::add_custom_property(std::unique_ptr<CustomProperty> property) {
    const std::size_t position = detail::after_last(sdl(), &CustomProperty::is_keyword);
    _mutable_tag().insert_child(position, property->release());
}

void LedraOutput::add_property(std::unique_ptr<Property> property) {
    const std::size_t position = detail::after_last(sdl(), &Property::is_keyword);
    _mutable_tag().insert_child(position, property->release());
}

std::unique_ptr<LedraOutput> LedraOutput::create(Origin origin, const std::string &path) {
    SDL::SDLTag tag = _new_tag(std::move(origin));
    tag.add_value(SDL::SDLValue(Origin(), path));
    return _built(std::move(tag));
}

} // namespace Vantrel::Grammars::DFG
