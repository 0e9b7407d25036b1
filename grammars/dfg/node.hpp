// The graph nodes of a DFG script: the family roots `Node` (every node), `Operation` (every node
// but "input") and `Output` (the nodes that end a graph: file outputs, drains and windows).
//
// Every node may carry the integer attribute "node-id", by which the edges of its document name it:
//
//     input node-id=0 { ledra-input "sales.ledra" }
//     input-filter node-id=1 `Region = "North"`
//     edge from=0 to=1
//
// The kind numbers and keyword lists are in dfg_kinds.hpp; the class of each keyword in the cast
// table of node_casts.cpp.
#pragma once

#include "grammars/dfg/dfg_family.hpp"

#include <cstdint>
#include <optional>
#include <tuple>

namespace Vantrel::Grammars::DFG {

class Input;
class AddColumns;
class Align;
class Arrange;
class Concat;
class Filter;
class InputFilter;
class ParentFilter;
class LedraOutput;
class Drain;
class DetailWindow;
class SummaryWindow;
class InternalWindow;
class AuxTable;
class PrejoinWindow;
class Summaries;
class Within;
class ReplaceColumns;
class ApplyBreaks;
class MultiArrange;
class Break;
class Chop;
class Expand;
class Gather;
class Join;
class Jump;
class Keep;
class Lookup;
class Merge;
class Metadata;
class SendBreaks;
class Prefix;
class RemoveColumns;
class RenameColumns;
class Rotate;
class SetProperties;
class Sort;
class Unrotate;
class External;
class JsonOutput;
class OdbcOutput;
class TextOutput;

class Node : public DfgFamily<Node> {
public:
    static constexpr std::uint32_t kind_number = NodeKind::node;
    static constexpr const auto &kind_table = node_kinds;
    static constexpr const auto &keywords = node_keywords;
    // The concrete node classes, for `visit` (any order).
    using Concrete = std::tuple<Input, AddColumns, Align, Arrange, Concat, Filter, InputFilter, ParentFilter,
                                LedraOutput, Drain, DetailWindow, SummaryWindow, InternalWindow, AuxTable,
                                PrejoinWindow, Summaries, Within,
                                ReplaceColumns, ApplyBreaks, MultiArrange, Break, Chop, Expand, Gather, Join,
                                Jump, Keep, Lookup, Merge, Metadata, SendBreaks, Prefix, RemoveColumns,
                                RenameColumns, Rotate, SetProperties, Sort, Unrotate, External, JsonOutput,
                                OdbcOutput, TextOutput>;
    // The class of each node keyword (node_casts.cpp).
    static const std::vector<CastRow<Node>> &casts();

    // "node-id", an optional integer.
    static const TagGrammar &grammar();
    using DfgFamily::DfgFamily;

    // The "node-id" attribute, or nothing.
    std::optional<std::int64_t> node_id() const { return _integer_attribute("node-id"); }
    // Sets "node-id" (replacing one there is; the new one goes last) or, given nothing, removes it.
    void set_node_id(std::optional<std::int64_t> id);
};

// Every node but "input".
class Operation : public DfgFamily<Operation, Node> {
public:
    static constexpr std::uint32_t kind_number = NodeKind::operation;
    static constexpr const auto &keywords = operation_keywords;
    using DfgFamily::DfgFamily;
};

// The nodes that end a graph.
class Output : public DfgFamily<Output, Operation> {
public:
    static constexpr std::uint32_t kind_number = NodeKind::output;
    static constexpr const auto &keywords = output_keywords;
    using DfgFamily::DfgFamily;
};

} // namespace Vantrel::Grammars::DFG
