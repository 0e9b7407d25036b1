#include "expression_semantics/annotated/column_definition.hpp"

namespace Vantrel::ExpressionSemantics::Evaluator {

using Expressions::Expression;

Table::ColumnType date_rollup_result_type(const Table::ColumnType &source_type, const Origin &origin,
                                          const DateRollup &rollup) {
    if (!source_type.is_date())
        throw VantrelError(origin, "Cannot perform date-rollup on non-date column " + rollup.source_column.text() + ".");
    Table::ColumnType type(Table::ColumnType::period_column(4, Table::TypeSignedness::SIGNED).code(), rollup.calendar);
    type.validate();
    return type;
}

ColumnDefinition::ColumnDefinition(Origin origin, Name name, std::optional<Expression> expression,
                                   std::optional<Expression> expression_for_totals, Table::ColumnProperties properties)
    : _properties(std::move(properties)), _origin(std::move(origin)), _name(std::move(name)),
      _expression(std::move(expression)), _expression_for_totals(std::move(expression_for_totals)) {}

ColumnDefinition ColumnDefinition::with_expression(Expression expression) const {
    ColumnDefinition copy = *this;
    copy._expression = std::move(expression);
    return copy;
}

void ColumnDefinition::set_date_rollup(Name source_column, Table::PeriodCalendarPtr calendar) {
    _type_source = DateRollup{std::move(source_column), std::move(calendar)};
}

Table::ColumnType ColumnDefinition::column_type(const Table::ColumnType &source_type) const {
    if (const auto *fixed = std::get_if<Table::ColumnType>(&_type_source)) return *fixed;
    return date_rollup_result_type(source_type, _origin, std::get<DateRollup>(_type_source));
}

namespace {
bool _same(const std::optional<Expression> &a, const std::optional<Expression> &b) {
    return a.has_value() == b.has_value() && (!a || *a == *b);
}
} // namespace

bool operator==(const ColumnDefinition &a, const ColumnDefinition &b) {
    return a._name == b._name && _same(a._expression, b._expression) &&
           _same(a._expression_for_totals, b._expression_for_totals) && _same(a._sort_by, b._sort_by) &&
           a._always_sum_total == b._always_sum_total && a._properties.system() == b._properties.system() &&
           a._properties.custom() == b._properties.custom() &&
           a._properties.ordered_properties() == b._properties.ordered_properties();
}

const Name &side_table_column_name(const SideTableColumn &column) {
    if (const auto *definition = std::get_if<ColumnDefinition>(&column)) return definition->name();
    if (const auto *rank = std::get_if<RankColumnEntry>(&column)) return rank->name;
    return std::get<RankInColumnEntry>(column).name;
}

} // namespace Vantrel::ExpressionSemantics::Evaluator
