#include "grammars/dfg/node.hpp"

#include "grammars/dfg/tag_edits.hpp"

namespace Vantrel::Grammars::DFG {

const TagGrammar &Node::grammar() {
    static const TagGrammar grammar = TagGrammar().attribute("node-id", ValueType::integer);
    return grammar;
}

void Node::set_node_id(std::optional<std::int64_t> id) {
    detail::set_attribute(_mutable_tag(), "node-id",
                          id ? std::optional<SDL::SDLValue>(SDL::SDLValue(Origin(), *id)) : std::nullopt);
}

} // namespace Vantrel::Grammars::DFG
