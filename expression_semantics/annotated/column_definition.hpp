// Calc column definitions and the side-table requests that summaries over other groupings
// of the rows ask the summarising layer to build.
#pragma once

#include "common/name.hpp"
#include "common/vantrel_error.hpp"
#include "expressions/expression.hpp"
#include "table/column_properties.hpp"
#include "table/column_type.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <variant>
#include <vector>

namespace Vantrel::ExpressionSemantics::Evaluator {

// A column whose periods are the periods of a calendar that the days of a date column fall in.
struct DateRollup {
    Name source_column;
    Table::PeriodCalendarPtr calendar;
};

// The result type of a date roll-up over a column of the given type: a signed 4-byte period of
// the roll-up's calendar. "Cannot perform date-rollup on non-date column <name>." at the origin
// for any other source type.
Table::ColumnType date_rollup_result_type(const Table::ColumnType &source_type, const Origin &origin,
                                          const DateRollup &rollup);

// The definition of one calc column: where it was written, its name, its expression (absent for
// a plain input column), an expression for totals rows and a sort expression (both optional), the
// always-sum-total flag, its properties and where its type comes from.
class ColumnDefinition {
public:
    // A fixed type (the open type until one is set) or a date roll-up.
    using TypeSource = std::variant<Table::ColumnType, DateRollup>;

    ColumnDefinition() = default;
    ColumnDefinition(Origin origin, Name name, std::optional<Expressions::Expression> expression,
                     std::optional<Expressions::Expression> expression_for_totals = std::nullopt,
                     Table::ColumnProperties properties = {});

    const Origin &origin() const { return _origin; }
    const Name &name() const { return _name; }
    const std::optional<Expressions::Expression> &expression() const { return _expression; }
    const std::optional<Expressions::Expression> &expression_for_totals() const { return _expression_for_totals; }
    const std::optional<Expressions::Expression> &sort_by() const { return _sort_by; }
    void set_sort_by(std::optional<Expressions::Expression> sort_by) { _sort_by = std::move(sort_by); }
    bool always_sum_total() const { return _always_sum_total; }
    void set_always_sum_total(bool value) { _always_sum_total = value; }
    const Table::ColumnProperties &properties() const { return _properties; }
    Table::ColumnProperties &properties() { return _properties; }

    // A copy whose expression is the given one.
    ColumnDefinition with_expression(Expressions::Expression expression) const;

    void set_type(Table::ColumnType type) { _type_source = std::move(type); }
    // Replaces a fixed type or an earlier roll-up.
    void set_date_rollup(Name source_column, Table::PeriodCalendarPtr calendar);
    // The roll-up (std::bad_variant_access for a fixed type).
    const DateRollup &date_rollup() const { return std::get<DateRollup>(_type_source); }
    const TypeSource &type_source() const { return _type_source; }
    // The fixed type, or the roll-up's type over a source column of the given type.
    Table::ColumnType column_type(const Table::ColumnType &source_type) const;

    // Same name key, the three expressions both absent or of the same canonical text, the same
    // flag, and equal property maps and ordered property list.
    friend bool operator==(const ColumnDefinition &a, const ColumnDefinition &b);

private:
    Table::ColumnProperties _properties;
    Origin _origin;
    Name _name;
    std::optional<Expressions::Expression> _expression;
    std::optional<Expressions::Expression> _expression_for_totals;
    std::optional<Expressions::Expression> _sort_by;
    bool _always_sum_total = false;
    TypeSource _type_source;
};

// Which working set a side table summarises: the current window's, the parent's or the top one.
enum class WorkingSetBehavior : std::int32_t { CURRENT = 0, PARENT = 1, TOP = 2 };

// A rank column of a side table: the summary column it ranks and the positions of the ranking
// columns among the typing job's dimension columns.
struct RankColumnEntry {
    Name name;
    std::uint32_t summary_index = 0;
    std::vector<std::uint32_t> positions;
};

// A rank-in column of a side table: its break-on and sort-on columns.
struct RankInColumnEntry {
    Name name;
    std::vector<ColumnDefinition> break_on;
    std::vector<ColumnDefinition> sort_on;
};

using SideTableColumn = std::variant<ColumnDefinition, RankColumnEntry, RankInColumnEntry>;

// The name of a side-table column entry.
const Name &side_table_column_name(const SideTableColumn &column);

// One side table to be built before evaluation: summaries of expressions grouped by columns,
// over a working set, possibly filtered, possibly computed from other side tables.
struct SideTableSpecification {
    // The requests that must be computed before this one; empty: from the detail table.
    std::set<std::uint64_t> dependencies;
    // Absent: group like the table being evaluated.
    std::optional<std::vector<ColumnDefinition>> grouping_columns;
    std::vector<SideTableColumn> columns;
    // The calc (or input) whose rows feed the table.
    std::optional<Name> calc_name;
    std::optional<Expressions::Expression> filter;
    WorkingSetBehavior working_set_behavior = WorkingSetBehavior::CURRENT;
    // The window columns the result is reshaped to.
    std::optional<std::vector<ColumnDefinition>> window_columns;
};

} // namespace Vantrel::ExpressionSemantics::Evaluator
