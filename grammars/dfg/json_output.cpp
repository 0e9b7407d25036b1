#include "grammars/dfg/json_output.hpp"

#include "grammars/dfg/tag_edits.hpp"
#include "grammars/tag_values.hpp"

namespace Vantrel::Grammars::DFG {

const TagGrammar &JsonOutput::grammar() {
    static const TagGrammar grammar =
        TagGrammar().value("path", ValueType::string).value_child("only-if-different", ValueType::boolean);
    return grammar;
}

std::optional<bool> JsonOutput::only_if_different() const { return detail::child_boolean(sdl(), "only-if-different"); }

void JsonOutput::set_only_if_different(const std::optional<bool> &only) {
    detail::set_value_child(_mutable_tag(), "only-if-different", detail::boolean_value(only));
}

std::unique_ptr<JsonOutput> JsonOutput::create(Origin origin, const std::string &path) {
    SDL::SDLTag tag = _new_tag(std::move(origin));
    tag.add_value(text_value(path));
    return _built(std::move(tag));
}

} // namespace Vantrel::Grammars::DFG
