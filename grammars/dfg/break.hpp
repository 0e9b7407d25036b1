// "break": an operation that breaks its input into groups by one or more break columns and may add
// derived columns that mark each group's first and last row, number the rows within a group and
// give the level of the break.
//
//     break node-id=3 {
//         break-column "Region"
//         break-column "Store"
//         first-column "IsFirst" { label "First of its store" }
//         index-column "RowInStore"
//     }
//
// "apply-breaks" applies a working set to the breaks of a join and passes on the rows of one of
// the two join inputs, named by its 0-based position:
//
//     apply-breaks 1
#pragma once

#include "grammars/dfg/column_definition.hpp"
#include "grammars/dfg/node.hpp"

#include <vector>

namespace Vantrel::Grammars::DFG {

class ApplyBreaks : public TagClass<ApplyBreaks, Operation> {
public:
    static inline const std::string keyword = "apply-breaks";
    static constexpr std::uint32_t kind_number = NodeKind::apply_breaks;
    // 'input', one integer.
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The position of the join input whose rows pass on.
    std::int64_t input() const { return _value(0).integer_value(); }

    static std::unique_ptr<ApplyBreaks> create(Origin origin, const std::int64_t &input);
};

// One column a break groups by.
class BreakColumn : public TagClass<BreakColumn> {
public:
    static inline const std::string keyword = "break-column";
    // 'name', one string.
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string name() const { return _text(0); }

    static std::unique_ptr<BreakColumn> create(const std::string &name);
};

// The four derived columns of a break: one class each, alike but for keyword and kind.

// 1 on the first row of each group.
class BreakFirstColumn : public NamedColumn<BreakFirstColumn> {
public:
    static inline const std::string keyword = "first-column";
    static constexpr std::uint32_t kind_number = ColumnKind::break_first;
    using NamedColumn::NamedColumn;
};

// The row's position within its group.
class BreakIndexColumn : public NamedColumn<BreakIndexColumn> {
public:
    static inline const std::string keyword = "index-column";
    static constexpr std::uint32_t kind_number = ColumnKind::break_index;
    using NamedColumn::NamedColumn;
};

// 1 on the last row of each group.
class BreakLastColumn : public NamedColumn<BreakLastColumn> {
public:
    static inline const std::string keyword = "last-column";
    static constexpr std::uint32_t kind_number = ColumnKind::break_last;
    using NamedColumn::NamedColumn;
};

// The level of the break that starts a group.
class BreakLevelColumn : public NamedColumn<BreakLevelColumn> {
public:
    static inline const std::string keyword = "level-column";
    static constexpr std::uint32_t kind_number = ColumnKind::break_level;
    using NamedColumn::NamedColumn;
};

class Break : public TagClass<Break, Operation> {
public:
    static inline const std::string keyword = "break";
    static constexpr std::uint32_t kind_number = NodeKind::break_;
    // One or more "break-column" children; at most one of each derived column.
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The break columns in document order; at least one (asserted).
    std::vector<std::unique_ptr<BreakColumn>> break_column() const;
    // The first derived column of each kind, or null.
    std::unique_ptr<BreakFirstColumn> first_column() const { return _first_child<BreakFirstColumn>(); }
    std::unique_ptr<BreakLastColumn> last_column() const { return _first_child<BreakLastColumn>(); }
    std::unique_ptr<BreakIndexColumn> index_column() const { return _first_child<BreakIndexColumn>(); }
    std::unique_ptr<BreakLevelColumn> level_column() const { return _first_child<BreakLevelColumn>(); }

    // Each replaces the children of its keyword by the column's released tag, where the first
    // stood (at the end when there was none); a null column only removes. The column must own its
    // tag and stays a view of the new child.
    void set_first_column(const std::unique_ptr<BreakFirstColumn> &column) { _set_single_child(column); }
    void set_last_column(const std::unique_ptr<BreakLastColumn> &column) { _set_single_child(column); }
    void set_index_column(const std::unique_ptr<BreakIndexColumn> &column) { _set_single_child(column); }
    void set_level_column(const std::unique_ptr<BreakLevelColumn> &column) { _set_single_child(column); }

    // The break columns' released tags as children, in the given order.
    static std::unique_ptr<Break> create(Origin origin, std::vector<std::unique_ptr<BreakColumn>> columns);
};

} // namespace Vantrel::Grammars::DFG
