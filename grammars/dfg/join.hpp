// "join": an operation that joins its two inputs (the base input in slot 0, the join input in
// slot 1) on key columns.
//
//     join node-id=5 {
//         join-type "left outer"
//         join-column "Region" {
//             from-left-column "RegionName"
//             from-right-column "Region"
//         }
//         left-column "Sales"
//         right-column "TargetSales" { from-column "Sales" }
//         include-other-right-columns
//     }
//
// "join-type" names the join in one of six texts (see `Join::join_kind`). A key matches the base
// column "from-left-column" (else its name) with the join column "from-right-column" (else its
// name) and is named by its name in the result; a side column takes "from-column" (else its name)
// from its side.
#pragma once

#include "grammars/dfg/column_definition.hpp"
#include "grammars/dfg/node.hpp"
#include "grammars/join_rules.hpp"

#include <optional>
#include <vector>

namespace Vantrel::Grammars::DFG {

class JoinColumn : public NamedColumn<JoinColumn> {
public:
    static inline const std::string keyword = "join-column";
    static constexpr std::uint32_t kind_number = ColumnKind::join_column;
    // "from-left-column" and "from-right-column", one string each, at most once each.
    static const TagGrammar &grammar();
    using NamedColumn::NamedColumn;

    std::optional<std::string> from_left_column() const;
    std::optional<std::string> from_right_column() const;
    // Replace the child (where the first stood) or, given nothing, remove it.
    void set_from_left_column(const std::optional<std::string> &column);
    void set_from_right_column(const std::optional<std::string> &column);
};

class JoinLeftColumn;
class JoinRightColumn;

// "left-column" and "right-column": a column taken from the base or the join input.
class JoinSideColumn : public DfgFamily<JoinSideColumn, ColumnDefinition> {
public:
    static constexpr std::uint32_t kind_number = ColumnKind::join_side;
    static constexpr const auto &keywords = join_side_column_keywords;
    // "from-column", one string, at most once.
    static const TagGrammar &grammar();
    using DfgFamily::DfgFamily;

    std::optional<std::string> from_column() const;
    void set_from_column(const std::optional<std::string> &column);
};

class JoinLeftColumn : public NamedColumn<JoinLeftColumn, JoinSideColumn> {
public:
    static inline const std::string keyword = "left-column";
    static constexpr std::uint32_t kind_number = ColumnKind::join_left;
    using NamedColumn::NamedColumn;
};

class JoinRightColumn : public NamedColumn<JoinRightColumn, JoinSideColumn> {
public:
    static inline const std::string keyword = "right-column";
    static constexpr std::uint32_t kind_number = ColumnKind::join_right;
    using NamedColumn::NamedColumn;
};

class Join : public TagClass<Join, Operation> {
public:
    static inline const std::string keyword = "join";
    static constexpr std::uint32_t kind_number = NodeKind::join;
    // Exactly one "join-type" (one string); "join-column" and side columns, any number; the flags
    // "include-other-left-columns" and "include-other-right-columns".
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The text of the first "join-type" child, as written; InternalError "Invalid tag state" when
    // there is none.
    std::string join_type() const;
    // The join that text names (`parse_join_type`: VantrelError "Invalid join type: <text>" for
    // any other text than the six).
    JoinType join_kind() const { return parse_join_type(join_type()); }
    // The keys, possibly none.
    std::vector<std::unique_ptr<JoinColumn>> join_columns() const { return _children_of<JoinColumn>(); }
    // The "left-column" and "right-column" children in document order, each as its class.
    std::vector<std::unique_ptr<JoinSideColumn>> side_columns() const { return _children_of<JoinSideColumn>(); }
    bool include_other_left_columns() const;
    bool include_other_right_columns() const;

    // Puts the key's released tag right after the last "join-column", or at the end.
    void add_join_column(std::unique_ptr<JoinColumn> column);
    void set_include_other_left_columns(bool include);
    void set_include_other_right_columns(bool include);

    // A join with its "join-type" child (at the join's origin).
    static std::unique_ptr<Join> create(Origin origin, const std::string &join_type);
};

} // namespace Vantrel::Grammars::DFG
