#include "grammars/dfg/prefix_column.hpp"

namespace Vantrel::Grammars::DFG {

const TagGrammar &PrefixColumn::grammar() {
    static const TagGrammar grammar = TagGrammar().value("prefix", ValueType::string);
    return grammar;
}

std::unique_ptr<PrefixColumn> PrefixColumn::create(Origin origin, const std::string &prefix) {
    SDL::SDLTag tag = _new_tag(std::move(origin));
    tag.add_value(SDL::SDLValue(Origin(), prefix));
    return _built(std::move(tag));
}

} // namespace Vantrel::Grammars::DFG
