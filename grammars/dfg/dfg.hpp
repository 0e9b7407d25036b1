// "dfg": the root of a data-flow graph script, and its "edge" tags.
//
//     dfg {
//         default-calendar "Gregorian"
//         input node-id=0 { ledra-input "data/sales.ledra" }
//         input-filter `Region = "North"` node-id=1
//         detail-window id=0 node-id=2 { other-columns }
//         edge from=0 to=1
//         edge from=1 to=2
//     }
//
// The root holds nodes (any node keyword), edges and configuration tags, in any order and number.
// Of the edges that lead into a node, the k-th in document order feeds the node's input k.
#pragma once

#include "grammars/tag_class.hpp"

#include <cstdint>
#include <vector>

namespace Vantrel::Grammars::DFG {

class ConfigOperation;
class Node;

// "edge": from the producing node to the consuming node, by their "node-id"s.
class Edge : public TagClass<Edge> {
public:
    static inline const std::string keyword = "edge";
    // "from" and "to", required integers; "label", a string nothing reads.
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::int64_t from() const;
    std::int64_t to() const;

    static std::unique_ptr<Edge> create(const std::int64_t &from, const std::int64_t &to);
};

class Dfg : public TagClass<Dfg> {
public:
    static inline const std::string keyword = "dfg";
    // Nodes, then edges, then configuration tags are validated, whatever their document order.
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // Views of the node children, in document order.
    std::vector<std::unique_ptr<Node>> nodes() const;
    std::vector<std::unique_ptr<Edge>> edges() const;
    std::vector<std::unique_ptr<ConfigOperation>> config() const;
    // The "from" ids of the edges into the node `to`, in input order (document order).
    std::vector<std::int64_t> input_ids(std::int64_t to) const;

    // Inserts the node right after the last node child, or at the end; the node must own its tag.
    void add_node(std::unique_ptr<Node> node);
    // Replaces the index-th node child (counting node children from 0) by the node, in the same
    // place; InternalError "index out of bounds" (and no change) when there are no more than
    // `index` nodes. The node must own its tag.
    void nodes_set(std::size_t index, std::unique_ptr<Node> node);
    // Builds an edge and inserts it right after the last edge, or at the end.
    void add_edge(const std::int64_t &from, const std::int64_t &to);
    // Replaces every configuration child by the given ones, where the first stood.
    void set_config(std::vector<std::unique_ptr<ConfigOperation>> config);
    // Inserts the configuration tag right after the last one, or at the end.
    void add_config(std::unique_ptr<ConfigOperation> config);

    // An empty document.
    static std::unique_ptr<Dfg> create();
};

} // namespace Vantrel::Grammars::DFG
