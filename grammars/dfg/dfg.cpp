#include "grammars/dfg/dfg.hpp"

#include "grammars/dfg/config_operation.hpp"
#include "grammars/dfg/node.hpp"
#include "grammars/dfg/tag_edits.hpp"

namespace Vantrel::Grammars::DFG {

using SDL::SDLAttribute;
using SDL::SDLTag;
using SDL::SDLValue;

const TagGrammar &Edge::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .required_attribute("from", ValueType::integer)
                                          .required_attribute("to", ValueType::integer)
                                          .attribute("label", ValueType::string);
    return grammar;
}

std::int64_t Edge::from() const { return detail::required_integer_attribute(sdl(), "from"); }

std::int64_t Edge::to() const { return detail::required_integer_attribute(sdl(), "to"); }

std::unique_ptr<Edge> Edge::create(const std::int64_t &from, const std::int64_t &to) {
    SDLTag tag = _new_tag();
    tag.set_attribute(SDLAttribute("from", SDLValue(Origin(), from)));
    tag.set_attribute(SDLAttribute("to", SDLValue(Origin(), to)));
    return _built(std::move(tag));
}

const TagGrammar &Dfg::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .child(Node::child_rule("node"))
                                          .child(Edge::child_rule())
                                          .child(ConfigOperation::child_rule("config"));
    return grammar;
}

std::vector<std::unique_ptr<Node>> Dfg::nodes() const { return _children_of<Node>(); }

std::vector<std::unique_ptr<Edge>> Dfg::edges() const { return _children_of<Edge>(); }

std::vector<std::unique_ptr<ConfigOperation>> Dfg::config() const { return _children_of<ConfigOperation>(); }

std::vector<std::int64_t> Dfg::input_ids(std::int64_t to) const {
    std::vector<std::int64_t> ret;
    for (const std::unique_ptr<Edge> &edge : edges())
        if (edge->to() == to) ret.push_back(edge->from());
    return ret;
}

void Dfg::add_node(std::unique_ptr<Node> node) {
    const std::size_t position = detail::after_last(sdl(), &Node::is_keyword);
    _mutable_tag().insert_child(position, node->release());
}

void Dfg::nodes_set(std::size_t index, std::unique_ptr<Node> node) {
    const std::vector<SDLTag> &children = sdl().children();
    std::size_t count = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (!Node::is_keyword(children[i].name())) continue;
        if (count++ == index) {
            _mutable_tag().set_child(i, node->release());
            return;
        }
    }
    throw VANTREL_INTERNAL_ERROR("index out of bounds");
}

void Dfg::add_edge(const std::int64_t &from, const std::int64_t &to) {
    std::unique_ptr<Edge> edge = Edge::create(from, to);
    const std::size_t position = detail::after_last(sdl(), &Edge::is_keyword);
    _mutable_tag().insert_child(position, edge->release());
}

void Dfg::set_config(std::vector<std::unique_ptr<ConfigOperation>> config) { _set_children(std::move(config)); }

void Dfg::add_config(std::unique_ptr<ConfigOperation> config) {
    const std::size_t position = detail::after_last(sdl(), &ConfigOperation::is_keyword);
    _mutable_tag().insert_child(position, config->release());
}

std::unique_ptr<Dfg> Dfg::create() { return _built(_new_tag()); }

} // namespace Vantrel::Grammars::DFG
