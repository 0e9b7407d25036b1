#include "grammars/dfg/ledra_input.hpp"

namespace Vantrel::Grammars::DFG {

const TagGrammar &LedraInput::grammar() {
    static const TagGrammar grammar = TagGrammar().value("path", ValueType::string);
    return grammar;
}

std::unique_ptr<LedraInput> LedraInput::create(const std::string &path) { return create(Origin(), path); }

std::unique_ptr<LedraInput> LedraInput::create(Origin origin, const std::string &path) {
    SDL::SDLTag tag = _new_tag(std::move(origin));
    tag.add_value(SDL::SDLValue(Origin(), path));
    return _built(std::move(tag));
}

} // namespace Vantrel::Grammars::DFG
