// "rotate": an operation that turns columns of its input into rows. It names a dimension column
// (a new column of strings), value columns (new columns) and the row definitions: each
// "row-out" gives one output row per input row, its dimension value in the dimension column and
// its source columns' values in the value columns, in order; each "auto-rows" stands for a run of
// adjacent input columns, one row-out per column, named after it.
//
//     rotate node-id=3 use-script-order=false {
//         dimension-column "Quarter"
//         row-out "Q1" "SalesQ1"
//         auto-rows from-exclusive="SalesQ1" to-inclusive="SalesQ4"
//         value-column "Sales"
//     }
//
// "use-script-order" absent means true (the dimension values rank by their first appearance).
#pragma once

#include "grammars/dfg/column_definition.hpp"
#include "grammars/dfg/node.hpp"

#include <optional>
#include <tuple>
#include <vector>

namespace Vantrel::Grammars::DFG {

class RotateAutoRows;
class RotateRowOut;

// The row definitions: "auto-rows" and "row-out".
class RotateRowSpec : public DfgFamily<RotateRowSpec> {
public:
    static constexpr std::uint32_t kind_number = RotateRowKind::row_spec;
    static constexpr const auto &kind_table = rotate_row_kinds;
    static constexpr const auto &keywords = rotate_row_keywords;
    using Concrete = std::tuple<RotateAutoRows, RotateRowOut>;
    static const std::vector<CastRow<RotateRowSpec>> &casts();
    using DfgFamily::DfgFamily;
};

// A run of adjacent input columns, from the first column (or the one named by "from-inclusive",
// or the one after "from-exclusive") to the last (or "to-inclusive", or the one before
// "to-exclusive").
class RotateAutoRows : public TagClass<RotateAutoRows, RotateRowSpec> {
public:
    static inline const std::string keyword = "auto-rows";
    static constexpr std::uint32_t kind_number = RotateRowKind::auto_rows;
    // The four bounds, strings.
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::optional<std::string> from_exclusive() const { return _text_attribute("from-exclusive"); }
    std::optional<std::string> from_inclusive() const { return _text_attribute("from-inclusive"); }
    std::optional<std::string> to_exclusive() const { return _text_attribute("to-exclusive"); }
    std::optional<std::string> to_inclusive() const { return _text_attribute("to-inclusive"); }

    // Each sets its bound (replacing one there is) or, given nothing, removes it.
    void set_from_exclusive(const std::optional<std::string> &bound);
    void set_from_inclusive(const std::optional<std::string> &bound);
    void set_to_exclusive(const std::optional<std::string> &bound);
    void set_to_inclusive(const std::optional<std::string> &bound);

    static std::unique_ptr<RotateAutoRows> create(Origin origin) { return _built(_new_tag(std::move(origin))); }
};

// One output row per input row: the dimension value, then the source columns, one per value
// column.
class RotateRowOut : public TagClass<RotateRowOut, RotateRowSpec> {
public:
    static inline const std::string keyword = "row-out";
    static constexpr std::uint32_t kind_number = RotateRowKind::row_out;
    // 'dimension-value', a string, then any number of 'source-column-names', strings.
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string dimension_value() const { return _text(0); }
    // The source column names (the values after the first), possibly none.
    std::vector<std::string> columns() const { return _texts(1); }

    // A row-out holding its dimension value; callers append the source columns as string values.
    static std::unique_ptr<RotateRowOut> create(Origin origin, const std::string &dimension_value);
};

class RotateDimensionColumn : public NamedColumn<RotateDimensionColumn> {
public:
    static inline const std::string keyword = "dimension-column";
    static constexpr std::uint32_t kind_number = ColumnKind::rotate_dimension;
    using NamedColumn::NamedColumn;
};

class RotateValueColumn : public NamedColumn<RotateValueColumn> {
public:
    static inline const std::string keyword = "value-column";
    static constexpr std::uint32_t kind_number = ColumnKind::rotate_value;
    using NamedColumn::NamedColumn;
};

class Rotate : public TagClass<Rotate, Operation> {
public:
    static inline const std::string keyword = "rotate";
    static constexpr std::uint32_t kind_number = NodeKind::rotate;
    // "use-script-order", a boolean; exactly one "dimension-column", any number of
    // "value-column", one or more row definitions ('rows').
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // A view of the first "dimension-column"; InternalError "Invalid tag state" when there is none.
    std::unique_ptr<RotateDimensionColumn> dimension_column() const { return _required_child<RotateDimensionColumn>(); }
    // The value columns, possibly none.
    std::vector<std::unique_ptr<RotateValueColumn>> value_columns() const { return _children_of<RotateValueColumn>(); }
    // The row definitions in document order, each as its class; at least one (asserted).
    std::vector<std::unique_ptr<RotateRowSpec>> rows() const;

    // Sets "use-script-order" (replacing one there is) or, given nothing, removes it.
    void set_use_script_order(const std::optional<bool> &use_script_order);
    // Puts the column's released tag right after the last "value-column", or at the end.
    void add_value_column(std::unique_ptr<RotateValueColumn> column);

    // The dimension column's released tag, then the row definitions' in order.
    static std::unique_ptr<Rotate> create(Origin origin, std::unique_ptr<RotateDimensionColumn> &&dimension_column,
                                          std::vector<std::unique_ptr<RotateRowSpec>> rows);
};

} // namespace Vantrel::Grammars::DFG
