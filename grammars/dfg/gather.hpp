// "gather": an operation that brings columns lying on several inputs onto one. Without "from"
// children it passes on every column of every input, in input order; each "from" child takes the
// named columns of the input in slot 'id' (the slot of one of the node's in-edges).
//
//     gather node-id=9 {
//         from 0 "Region" "Sales"
//         from 1 "Budget"
//     }
#pragma once

#include "grammars/dfg/node.hpp"

#include <vector>

namespace Vantrel::Grammars::DFG {

class GatherClause : public TagClass<GatherClause> {
public:
    static inline const std::string keyword = "from";
    // 'id', an integer, then one or more 'names', strings.
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The input slot the columns come from.
    std::int64_t id() const { return _value(0).integer_value(); }
    // The column names; at least one (asserted).
    std::vector<std::string> names() const;

    static std::unique_ptr<GatherClause> create(Origin origin, const std::int64_t &id, std::vector<std::string> names);
};

class Gather : public TagClass<Gather, Operation> {
public:
    static inline const std::string keyword = "gather";
    static constexpr std::uint32_t kind_number = NodeKind::gather;
    // Any number of "from" children.
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The "from" children, possibly none.
    std::vector<std::unique_ptr<GatherClause>> clauses() const { return _children_of<GatherClause>(); }
    // Replaces the "from" children by the clauses' released tags, where the first stood.
    void set_clauses(std::vector<std::unique_ptr<GatherClause>> clauses) { _set_children(std::move(clauses)); }

    static std::unique_ptr<Gather> create(Origin origin) { return _built(_new_tag(std::move(origin))); }
};

} // namespace Vantrel::Grammars::DFG
