#include "genesis/table_ops.hpp"

#include "common/timer.hpp"
#include "expression_semantics/annotated/entry_points.hpp"
#include "expression_semantics/annotated/string_translator.hpp"
#include "expression_semantics/utils/referenced_columns.hpp"
#include "expressions/expression_walks.hpp"
#include "expressions/summary_functions.hpp"
#include "genesis/genesis_util.hpp"
#include "genesis/summarize/side_tables.hpp"
#include "table/alternate_sort.hpp"
#include "table/cell_access.hpp"
#include "table/cell_dispatch.hpp"
#include "table/calendar/period_calendar.hpp"
#include "table/table_info_for_calc_compiler.hpp"
#include "types/numeric_format.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <mutex>
#include <set>
#include <unordered_set>

namespace Vantrel::Genesis {

using Expressions::BinaryOperator;
using Expressions::Expression;
using Expressions::ExpressionValueType;
using Expressions::ExprGen;
using Expressions::FunctionCall;
using ExpressionSemantics::Evaluator::ColumnDefinition;
using ExpressionSemantics::Evaluator::SideTableMaker;
using ExpressionSemantics::Evaluator::SideTableSpecification;
using ExpressionSemantics::Evaluator::StringTranslator;
using ExpressionSemantics::Evaluator::Value;
using Table::ColumnType;
using Table::RawColumn;
using Table::RawTable;
using Table::TypeInterpretation;
using Table::WorkingSet;
using Table::WorkingSetContainer;

namespace {

// Fewer selected rows than this interpret the simple filter shapes instead of compiling them.
constexpr std::uint32_t INTERPRET_SIMPLE_FILTERS_BELOW = 5000000;
// Translators holding more strings than this announce their sort.
constexpr std::size_t ANNOUNCED_STRING_SORT = 1000000;

template <class Cell>
Cell _load(const void *cell) {
    Cell value;
    std::memcpy(&value, cell, sizeof(Cell));
    return value;
}

// Both materializers give the rows the function returns, taken when they are called.
GenesisInputWithWorkingSetMaterializers _with_rows(const GenesisInput &input,
                                                  std::function<WorkingSetContainer()> rows) {
    return GenesisInputWithWorkingSetMaterializers(input, rows, rows);
}

// top() over the input's whole top set.
void _resolve_top_calls(const GenesisInput &input, std::vector<Expression> &expressions,
                        ExpressionSemantics::Env &env) {
    std::vector<GenesisInputWithWorkingSetMaterializers> inputs;
    inputs.push_back(_with_rows(input, [&input] { return input.top_set(); }));
    resolve_top_calls(inputs, expressions, env);
}

// The evaluators' row list for a selection: none for all rows of the table; the rows 0 .. n - 1
// made into a set (kept in `holder`) for a count that is not the table's row count.
const WorkingSet *_listed_rows(const WorkingSetContainer &rows, const RawTable &table, const Env &env,
                               std::optional<WorkingSet> &holder) {
    if (rows.index() == 1 && rows.row_count() != table.row_count() && rows.row_count() != 0) {
        holder.emplace(WorkingSet::identity(rows.row_count(), env));
        return &*holder;
    }
    return rows.maybe_readonly_working_set();
}

bool _is_call_of(const Expression &e, const char *name) {
    const FunctionCall *call = e.as_function_call();
    return call && call->name() == name;
}

bool _is_string_literal(const Expression &e) {
    const Expressions::Literal *literal = e.as_literal();
    return literal && literal->value().type() == ExpressionValueType::EXPR_STRING;
}

// value(...) = "text"
bool _is_shape_a(const Expression &e) {
    const Expressions::BinaryOperation *op = e.as_binary_operation();
    return op && op->op() == BinaryOperator::EQ && _is_call_of(op->lhs(), "value") && _is_string_literal(op->rhs());
}

// is_in(value("column"), literal or _parse_as(literal, "column") ...) over a column of the table;
// _parse_as members only over a string column.
bool _is_shape_b(const Expression &e, const Table::TableBase &table) {
    const FunctionCall *call = e.as_function_call();
    if (!call || call->name() != "is_in") return false;
    const Expression subject = call->argument(0);
    const FunctionCall *value_call = subject.as_function_call();
    if (!value_call || value_call->name() != "value") return false;
    const Expression column_argument = value_call->argument(0);
    const Expressions::Literal *column_literal = column_argument.as_literal();
    if (!column_literal) return false;
    const std::optional<unsigned> column = find_column(table, Name(column_literal->value().string_value()));
    if (!column) return false;
    const bool string_column = table.column_type(*column).is_string();
    for (std::size_t i = 1; i < call->argument_count(); ++i) {
        const Expression &member = call->arguments()[i];
        if (member.as_literal()) continue;
        const FunctionCall *parse = member.as_function_call();
        if (!parse || parse->name() != "_parse_as" || parse->argument_count() != 2 || !string_column ||
            !parse->arguments()[0].as_literal() || parse->arguments()[1] != column_argument)
            return false;
    }
    return true;
}

ExpressionSemantics::ColumnTyper _typer(ExpressionSemantics::Env &env, const Table::TableInfoForCalcCompiler &info) {
    return ExpressionSemantics::Evaluator::make_column_type_function(&env, &info, {});
}

} // namespace

// ---- filters ----

FilterRoute filter_route(const GenesisInput &input, const WorkingSetContainer &rows, const Expression &expression,
                         const Genesis::Env &env) {
    if (env.use_interpreter) return FilterRoute::INTERPRETER;
    if (rows.row_count() < INTERPRET_SIMPLE_FILTERS_BELOW &&
        (_is_shape_a(expression) || _is_shape_b(expression, input.table())))
        return FilterRoute::INTERPRETER;
    return FilterRoute::COMPILED;
}

WorkingSet run_filter_function(const WorkingSetFilterFunction &function, const std::uint32_t *input, std::uint32_t n,
                               const Env &env) {
    return WorkingSet::generate(n, [&](WorkingSet &ws, std::uint32_t &cursor) {
        std::uint32_t *output = ws.data();
        if (!function.can_parallelize) {
            cursor = n ? function.entry(input, output, 0, n, n) : 0;
            return;
        }
        fold_reduce<std::uint32_t>(
            n, env, {},
            [&](std::uint32_t start, std::uint32_t length, std::uint32_t &kept) {
                const std::uint32_t count = std::min(length, n - start);
                kept = count ? function.entry(input, output, start, count, n) : 0;
            },
            [&](std::vector<std::uint32_t> &kept) {
                // Part i wrote its rows from position i * rpt on: move them down behind the rows
                // kept before it.
                const std::uint64_t rpt = rows_per_thread(n, env);
                std::uint32_t length = kept[0];
                for (std::size_t i = 1; i < kept.size() && i * rpt < n; ++i) {
                    std::memmove(output + length, output + i * rpt, std::size_t(kept[i]) * sizeof(std::uint32_t));
                    length += kept[i];
                }
                cursor = length;
            });
    });
}

namespace {

// The interpreter's filter behind the calling convention of compiled filters: it runs once over
// all positions, and needs its side tables prepared when it runs.
WorkingSetFilterFunction _compile_filter(const GenesisInput &input, const Expression &simplified,
                                         const SideTableMaker &make_side_tables, ExpressionSemantics::Env &env) {
    WorkingSetFilterFunction function;
    function.can_parallelize = false;
    function.entry = [&input, simplified, &make_side_tables, &env](const std::uint32_t *rows, std::uint32_t *output,
                                                                   std::uint32_t start, std::uint32_t count,
                                                                   std::uint32_t total) -> std::uint32_t {
        VANTREL_ASSERT(start == 0 && count == total);
        std::optional<WorkingSet> listed;
        if (rows) listed.emplace(count, rows);
        WorkingSet kept;
        ExpressionSemantics::Evaluator::filter(env, &env.simplifier, input.table(), simplified, make_side_tables,
                                               listed ? &*listed : nullptr, kept);
        if (kept.size()) std::memcpy(output, kept.data(), std::size_t(kept.size()) * sizeof(std::uint32_t));
        return kept.size();
    };
    return function;
}

} // namespace

void filter(const GenesisInput &input, WorkingSetContainer &rows, Expression expression,
            ExpressionSemantics::Env &env) {
    const bool ascending = rows.index() == 1 ? true : rows.working_set().ascending();
    if (const Expressions::Literal *literal = expression.as_literal();
        literal && literal->value().type() == ExpressionValueType::EXPR_BOOLEAN) {
        if (!literal->value().boolean_value()) rows = WorkingSetContainer(std::uint32_t(0));
        return;
    }
    if (rows.empty()) return;

    std::vector<Expression> expressions{std::move(expression)};
    _resolve_top_calls(input, expressions, env);
    const Expression &resolved = expressions.front();
    const FilterRoute route = filter_route(input, rows, resolved, env);

    const Table::TableInfoForCalcCompiler info(input.table());
    const Expression simplified = env.simplifier.simplify(resolved, _typer(env, info));
    // Side tables summarise the selected rows (as they are before this filter).
    const std::vector<GenesisInputWithWorkingSetMaterializers> side_inputs{
        _with_rows(input, [&rows] { return rows.shared_copy(); })};
    const SideTableMaker make_side_tables = side_table_maker(side_inputs, 0, nullptr, env);

    TimerGuard overall;
    // The rows are read from `rows` while the kept rows are written to their own set; `rows` takes
    // that set over at the end.
    std::optional<WorkingSet> identity;
    const WorkingSet *selected = _listed_rows(rows, input.table(), env, identity);
    WorkingSet kept;
    if (route == FilterRoute::INTERPRETER) {
        TimerGuard interpreting;
        ExpressionSemantics::Evaluator::filter(env, &env.simplifier, input.table(), simplified, make_side_tables,
                                               selected, kept);
        interpreting.stop("Filtering using interpreter");
    } else {
        const std::uint32_t n = rows.row_count();
        const WorkingSetFilterFunction function = _compile_filter(input, simplified, make_side_tables, env);
        TimerGuard running;
        kept = run_filter_function(function, selected ? selected->data() : nullptr, n, env);
        kept.assert_structural_invariants();
        running.stop("Ran filter expression");
    }
    kept.set_ascending(ascending);
    rows = WorkingSetContainer(std::move(kept));
    overall.stop("Ran " + pluralize(1, "filter expression"));
}

// ---- always-sum totals ----

namespace {

struct Total {
    std::int64_t integer = 0;
    double real = 0.0;
    bool seen = false;
};

// Adds the non-sentinel cells of the listed rows (all rows when there is no list).
template <class Cell>
void _add_cells(const RawColumn &column, const WorkingSet *rows, Total &total) {
    const auto *cells = static_cast<const std::byte *>(column.head());
    const std::uint32_t count = rows ? rows->size() : column.row_count();
    for (std::uint32_t p = 0; p < count; ++p) {
        const std::uint32_t row = rows ? (*rows)[p] : p;
        Table::_column_check_index(row, column.row_count());
        const Cell cell = _load<Cell>(cells + std::size_t(row) * sizeof(Cell));
        if (Table::CellSentinels<Cell>::is_sentinel(cell)) continue;
        if constexpr (std::is_same_v<Cell, double>) total.real += cell;
        else total.integer = std::int64_t(std::uint64_t(total.integer) + std::uint64_t(std::int64_t(cell)));
        total.seen = true;
    }
}

void _add_column(const RawColumn &column, const WorkingSet *rows, bool double_body, Total &total) {
    if (double_body) {
        if (!column.type().is_double() || column.width() != 8) Table::detail::raise_invalid_column_type();
        return _add_cells<double>(column, rows, total);
    }
    if (column.type().is_double()) Table::detail::raise_invalid_column_type();
    Table::dispatch_integer_cells(column.type(), "Unreachable", [&]<class Cell>(std::type_identity<Cell>) {
        _add_cells<Cell>(column, rows, total);
    });
}

} // namespace

void always_sum_total_helper(const RawColumn &body_column, const WorkingSet *body_rows,
                             const std::vector<const RawColumn *> &further_columns, RawColumn &output_column,
                             std::uint32_t output_row) {
    VANTREL_ASSERT(&body_column != &output_column);
    const bool double_body = body_column.type().is_double();
    Total total;
    _add_column(body_column, body_rows, double_body, total);
    for (const RawColumn *column : further_columns) _add_column(*column, nullptr, double_body, total);
    void *cell = output_column.get_writable_ptr(output_row);
    if (double_body) {
        const double value = total.seen ? total.real : Table::CellSentinels<double>::null;
        std::memcpy(cell, &value, 8);
        return;
    }
    const ColumnType &type = output_column.type();
    if (!type.is_signed() && type.width() == 8) VANTREL_ASSERT(false);
    Table::dispatch_integer_cells(type, "Unreachable", [&]<class Cell>(std::type_identity<Cell>) {
        const Cell value = total.seen ? static_cast<Cell>(total.integer) : Table::CellSentinels<Cell>::null;
        std::memcpy(cell, &value, sizeof(Cell));
    });
}

// ---- filters from cells ----

namespace {

Expression _column_reference(const ExprGen &gen, const Table::TableBase &table, std::uint32_t column) {
    return gen.make_function_call("value", {gen.make_string_literal(table.column_name(column).text())});
}

Expression _date_literal(const ExprGen &gen, DateValue date) {
    return gen.make_function_call("date", {gen.make_string_literal(date.to_string())});
}

Expression _cell_literal(const ExprGen &gen, const Table::TableBase &table, std::uint32_t row, std::uint32_t column) {
    const ColumnType type = table.column_type(column);
    const void *cell = table.get_ptr(row, column);
    switch (type.interpretation()) {
    case TypeInterpretation::INTEGER: {
        const IntegerValue value = Table::_get_integer(type, cell, false);
        return value.is_null() ? gen.make_null_literal() : gen.make_integer_literal(value.value());
    }
    case TypeInterpretation::FIXED100: {
        const Fixed100Value value = Table::_get_fixed100(type, cell);
        if (value.is_null()) return gen.make_null_literal();
        // An error cell raises the value's internal error, as for the other interpretations.
        return gen.make_fixed100_literal(Fixed100Value::from_raw(value.hundredths()));
    }
    case TypeInterpretation::DOUBLE: {
        const DoubleValue value = Table::_get_double(type, cell);
        return value.is_null() ? gen.make_null_literal() : gen.make_double_literal(value.value());
    }
    case TypeInterpretation::STRING: {
        const StringValue value = Table::_get_string(type, table.string_table(column), cell);
        return value.is_null() ? gen.make_null_literal() : gen.make_string_literal(value.value());
    }
    case TypeInterpretation::DATE: {
        const DateValue value = Table::_get_date(type, cell);
        if (value.is_null()) return gen.make_null_literal();
        return _date_literal(gen, DateValue::from_raw(value.days_2000()));
    }
    case TypeInterpretation::PERIOD: throw VANTREL_INTERNAL_ERROR("jump period");
    default: throw VANTREL_INTERNAL_ERROR("column type");
    }
}

// Two comparisons: first and second; more: and(...).
Expression _all_of(const ExprGen &gen, std::vector<Expression> comparisons) {
    if (comparisons.size() == 1) return comparisons.front();
    if (comparisons.size() == 2) return gen.make_binary_operation(BinaryOperator::AND, comparisons[0], comparisons[1]);
    return gen.make_function_call("and", std::move(comparisons));
}

Expression _row_condition(const ExprGen &gen, const Table::TableBase &table, std::uint32_t row,
                          const std::vector<std::uint32_t> &columns) {
    std::vector<Expression> comparisons;
    for (const std::uint32_t column : columns) {
        const ColumnType type = table.column_type(column);
        const Expression reference = _column_reference(gen, table, column);
        if (!type.is_period()) {
            comparisons.push_back(
                gen.make_binary_operation(BinaryOperator::EQ, reference, _cell_literal(gen, table, row, column)));
            continue;
        }
        const PeriodIndexValue period = Table::_get_period(type, table.get_ptr(row, column));
        if (period.is_null()) {
            comparisons.push_back(gen.make_binary_operation(BinaryOperator::EQ, reference, gen.make_null_literal()));
            continue;
        }
        const Table::PeriodCalendarPtr &calendar = type.period_calendar();
        const Expression start = gen.make_binary_operation(
            BinaryOperator::EQ, gen.make_function_call("period_start", {reference}),
            _date_literal(gen, calendar->first(period)));
        const Expression end =
            gen.make_binary_operation(BinaryOperator::EQ, gen.make_function_call("period_end", {reference}),
                                      _date_literal(gen, calendar->last(period)));
        comparisons.push_back(gen.make_binary_operation(BinaryOperator::AND, start, end));
    }
    return _all_of(gen, std::move(comparisons));
}

// Expressions in order of first occurrence, each once.
class DistinctExpressions {
public:
    void add(Expression e) {
        if (_seen.insert(e).second) _list.push_back(std::move(e));
    }
    std::vector<Expression> &list() { return _list; }

private:
    std::unordered_set<Expression> _seen;
    std::vector<Expression> _list;
};

} // namespace

Expression make_filter_for_columns(const Origin &origin, const Table::TableBase &table, const WorkingSet *rows,
                                   const std::vector<std::uint32_t> &columns) {
    const ExprGen gen(origin);
    const std::uint32_t count = rows ? rows->size() : table.row_count();
    auto row_at = [&](std::uint32_t p) { return rows ? (*rows)[p] : p; };

    if (columns.size() == 1 && !table.column_type(columns[0]).is_period()) {
        DistinctExpressions literals;
        for (std::uint32_t p = 0; p < count; ++p) literals.add(_cell_literal(gen, table, row_at(p), columns[0]));
        std::vector<Expression> arguments{_column_reference(gen, table, columns[0])};
        for (Expression &literal : literals.list()) arguments.push_back(std::move(literal));
        return gen.make_function_call("is_in", std::move(arguments));
    }
    const bool some_not_string = std::any_of(columns.begin(), columns.end(), [&](std::uint32_t column) {
        return !table.column_type(column).is_string();
    });
    if (some_not_string) {
        DistinctExpressions conditions;
        for (std::uint32_t p = 0; p < count; ++p) conditions.add(_row_condition(gen, table, row_at(p), columns));
        std::vector<Expression> &list = conditions.list();
        if (list.size() == 1) return list.front();
        if (list.size() == 2) return gen.make_binary_operation(BinaryOperator::OR, list[0], list[1]);
        return gen.make_function_call("or", std::move(list));
    }
    std::vector<Expression> arguments;
    for (const std::uint32_t column : columns) arguments.push_back(_column_reference(gen, table, column));
    for (std::uint32_t p = 0; p < count; ++p)
        for (const std::uint32_t column : columns) arguments.push_back(_cell_literal(gen, table, row_at(p), column));
    return gen.make_function_call("_multiselect", std::move(arguments));
}

// ---- calc columns ----

namespace {

// What the calcs of one add_columns call share.
struct CalcWork {
    const GenesisInput &input;
    const WorkingSetContainer &rows;
    ExpressionSemantics::Env &env;
    const Table::TableInfoForCalcCompiler info;
    std::vector<const ColumnDefinition *> definitions;
    std::vector<Expression> expressions;
    std::uint32_t output_row_count = 0;
    // The input over the selected rows, which side tables summarise (the maker refers to it).
    const std::vector<GenesisInputWithWorkingSetMaterializers> side_inputs;
    const SideTableMaker make_side_tables;
    // The rows of a count that is not the table's row count, made into a set.
    std::optional<WorkingSet> identity;
    // Null for all rows; the empty set for a count of 0.
    const WorkingSet *working_set = nullptr;

    CalcWork(const CalcWork &) = delete;
    CalcWork(const GenesisInput &input_, const WorkingSetContainer &rows_, ExpressionSemantics::Env &env_)
        : input(input_), rows(rows_), env(env_), info(input_.table()),
          side_inputs{_with_rows(input_, [&rows_] { return rows_.shared_copy(); })},
          make_side_tables(side_table_maker(side_inputs, 0, nullptr, env_)),
          working_set(_listed_rows(rows_, input_.table(), env_, identity)) {}
};

// Every row of a table with columns; one more than the largest selected row of a table without.
std::uint32_t _output_row_count(const RawTable &table, const WorkingSetContainer &rows) {
    if (table.column_count() > 0) return table.row_count();
    if (rows.index() == 1) return std::max<std::uint32_t>(rows.row_count(), 1);
    const WorkingSet &ws = rows.working_set();
    if (ws.size() == 0) return 1;
    return *std::max_element(ws.data(), ws.data() + ws.size()) + 1;
}

// The column named by value("name") when the calc is exactly that and the column is not a string
// column with a raw string table.
const RawColumn *_copied_column(const RawTable &table, const Expression &e) {
    const FunctionCall *call = e.as_function_call();
    if (!call || call->name() != "value" || call->argument_count() != 1 || !_is_string_literal(call->arguments()[0]))
        return nullptr;
    const std::optional<unsigned> column =
        find_column(table, Name(call->arguments()[0].as_literal()->value().string_value()));
    if (!column) return nullptr;
    const RawColumn &source = table.column(*column);
    if (source.type().is_string() && source.string_table().table_type() == Table::StringTableType::Raw) return nullptr;
    return &source;
}

RawColumn _copy_column(const RawColumn &source, const ColumnDefinition &definition, bool temporary) {
    RawColumn column;
    if (temporary) {
        column = source.clone();
    } else {
        column = RawColumn::make_similar(source, source.type(), source.row_count());
        if (source.row_count())
            std::memcpy(column.writable_head(), source.head(), std::size_t(source.row_count()) * source.width());
    }
    column.properties() = definition.properties();
    if (!temporary && source.properties().system().has(Table::ColumnProperties::STRING_TABLE_MAY_BE_SPARSE_PROPERTY))
        column.properties().system().set(Table::ColumnProperties::STRING_TABLE_MAY_BE_SPARSE_PROPERTY, "True");
    column.set_name(definition.name());
    return column;
}

// Sorts the translator's strings into the column (the rows listed, or all).
void _finish_strings(ExpressionSemantics::Env &env, StringTranslator &translator, RawColumn &column,
                     const WorkingSet *rows) {
    const std::size_t n = translator.size();
    const std::string phrase = pluralize(std::int64_t(n), "string") + " for column " + column.name().text();
    if (n > ANNOUNCED_STRING_SORT && env.logger.level() >= LogLevel::INFO) env.logger.info("Sorting " + phrase);
    TimerGuard sorting;
    ExpressionSemantics::Evaluator::finalize_string_column(env, translator, column, rows, nullptr, env.locale());
    sorting.stop("Sorted " + phrase);
}

// Rows of a new calc column that the selection leaves out get a defined cell, so that no result
// depends on what the allocation held: the null code when the type is nullable (and has one),
// else zero bytes. Nothing to do when every row is computed.
void _fill_unselected_rows(RawColumn &column, const WorkingSet *rows) {
    const std::uint32_t row_count = column.row_count();
    if (!rows || rows->size() == row_count || row_count == 0) return;
    const ColumnType &type = column.type();
    if (type.is_nullable() && (type.is_signed() || type.width() != 8 || type.is_double())) {
        column.fill_with_null();
        return;
    }
    std::memset(column.writable_head(), 0, std::size_t(row_count) * type.width());
}

// The calc evaluated by the interpreter over the listed rows (all rows of the table when there is
// no list) into a column of `row_count` rows. The interpreter's batches are stored as they come,
// from several tasks at once, each value as store_value stores it.
RawColumn _interpret(const ColumnDefinition &definition, const RawTable &table, const WorkingSet *rows,
                     std::uint32_t row_count, const SideTableMaker &make_side_tables, ExpressionSemantics::Env &env) {
    RawColumn column;
    std::unique_ptr<StringTranslator> translator;
    std::byte *head = nullptr;
    unsigned width = 0;
    const auto make_column = [&](const ColumnType &type) -> RawColumn & {
        column = RawColumn(definition.name(), type, row_count);
        _fill_unselected_rows(column, rows);
        column.properties() = definition.properties();
        if (type.is_string()) translator = std::make_unique<StringTranslator>();
        head = row_count ? static_cast<std::byte *>(column.writable_head()) : nullptr;
        width = type.width();
        return column;
    };
    const ExpressionSemantics::Evaluator::BatchSink store =
        [&](ExpressionSemantics::Evaluator::BatchContext &batch, std::uint32_t first, std::uint32_t count,
            const ExpressionSemantics::Evaluator::BatchVector &values) {
            // Values the interpreter wrote into the cells themselves are in place already.
            if (batch.contiguous_rows() && values.data == head + std::size_t(first) * width && !values.constant) return;
            store_batch(batch, values, count, head, column.type(), translator.get());
        };
    const auto string_lookup = [&](unsigned code) -> std::string {
        if (code > 0xFFFFFFFDu) return std::string();
        return translator->get_string(code);
    };
    ExpressionSemantics::Evaluator::fill_calc_column(definition, table, rows, make_side_tables, env, &env.simplifier,
                                                     make_column, store, string_lookup);
    if (column.type().is_string() && translator) {
        _finish_strings(env, *translator, column, rows);
        column.properties().system().set(Table::ColumnProperties::STRING_TABLE_MAY_BE_SPARSE_PROPERTY, "True");
    }
    column.update_min_max_properties(rows);
    return column;
}

// Whether the expression calls top() or another function that reads rows other than its own.
bool _calls_outside_the_row(const Expression &e) {
    bool found = false;
    Expressions::bfs(e, [&](const Expression &node) {
        const FunctionCall *call = node.as_function_call();
        if (call && (call->name() == "top" || call->name().rfind("_previous", 0) == 0 || call->name() == "previous" ||
                     call->name() == "on_previous_row" || call->name() == "row_number" || call->name() == "parent")) {
            found = true;
            return Expressions::BfsHowToProceed::STOP;
        }
        return Expressions::BfsHowToProceed::CONTINUE;
    });
    return found;
}

std::optional<std::int64_t> _integer_property(const Table::ColumnProperties &properties, const Name &name) {
    const std::string *text = properties.system().find(name);
    if (!text) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
}

} // namespace

RawColumn value_range_column(const RawColumn &key, std::int64_t min, std::int64_t max) {
    const ColumnType &type = key.type();
    const std::uint64_t range = std::uint64_t(max - min) + 1;
    const std::uint32_t rows = std::uint32_t(range + type.is_nullable() + type.is_unknowable());
    RawColumn values(key.name(), type, rows, key.string_table());
    values.properties() = key.properties();
    if (!type.is_signed() && type.width() == 8) unreachable();
    Table::dispatch_integer_cells(type, "Unreachable", [&]<class Cell>(std::type_identity<Cell>) {
        Cell *cells = static_cast<Cell *>(values.writable_head());
        std::uint32_t r = 0;
        if (type.is_nullable()) cells[r++] = Table::CellSentinels<Cell>::null;
        for (std::int64_t v = min; v <= max; ++v) cells[r++] = static_cast<Cell>(v);
        if (type.is_unknowable()) cells[r++] = Table::CellSentinels<Cell>::error;
    });
    return values;
}

namespace {

// The smallest and largest non-sentinel values written (integer-coded cells only).
struct WrittenRange {
    std::int64_t min = std::numeric_limits<std::int64_t>::max();
    std::int64_t max = std::numeric_limits<std::int64_t>::min();

    void merge(const WrittenRange &other) {
        min = std::min(min, other.min);
        max = std::max(max, other.max);
    }
};

// out[row] = computed[position of key[row] in the value table] for the selected rows; false when a
// key lies outside the recorded bounds (or is a sentinel the value table lacks). Keys of one or two
// bytes go through tables over every possible cell, without branches; wider keys compute their
// position.
template <class Key, class Out>
bool _map_through_values(const RawColumn &key, const WorkingSet *rows, std::uint32_t count, std::int64_t min,
                         std::int64_t max, bool nullable, bool unknowable, const RawColumn &computed, RawColumn &out,
                         WrittenRange &written, const Env &env) {
    const auto *keys = static_cast<const std::byte *>(key.head());
    const Out *values = static_cast<const Out *>(computed.head());
    Out *cells = static_cast<Out *>(out.writable_head());
    const std::uint32_t positions = computed.row_count();
    const std::uint64_t span = std::uint64_t(max - min);
    // The position of a key in the value table, or -1.
    const auto position_of = [&](Key k) -> std::int64_t {
        if (k == Table::CellSentinels<Key>::null) return nullable ? 0 : -1;
        if (k == Table::CellSentinels<Key>::error) return unknowable ? std::int64_t(positions) - 1 : -1;
        const std::uint64_t distance = std::uint64_t(std::int64_t(k) - min);
        return distance > span ? -1 : std::int64_t(nullable) + std::int64_t(distance);
    };
    constexpr bool RANGED = !std::is_same_v<Out, double>;
    const auto plain = [](Out v) {
        if constexpr (RANGED) return !Table::CellSentinels<Out>::is_sentinel(v);
        else return false;
    };
    std::mutex merge;
    std::atomic<bool> outside{false};
    if constexpr (sizeof(Key) <= 2) {
        using Bits = std::make_unsigned_t<Key>;
        constexpr std::size_t DOMAIN = std::size_t(1) << (8 * sizeof(Key));
        std::vector<Out> mapped(DOMAIN);
        std::vector<std::uint8_t> invalid(DOMAIN);
        std::vector<std::int64_t> low(DOMAIN), high(DOMAIN);
        for (std::size_t u = 0; u < DOMAIN; ++u) {
            const std::int64_t at = position_of(static_cast<Key>(static_cast<Bits>(u)));
            invalid[u] = at < 0;
            mapped[u] = at < 0 ? Out{} : values[at];
            const bool counts = at >= 0 && plain(mapped[u]);
            low[u] = counts ? std::int64_t(mapped[u]) : std::numeric_limits<std::int64_t>::max();
            high[u] = counts ? std::int64_t(mapped[u]) : std::numeric_limits<std::int64_t>::min();
        }
        parallel_for_rows(count, env, [&](std::uint64_t, std::uint32_t first, std::uint32_t n) {
            const auto *bits = reinterpret_cast<const Bits *>(keys);
            const std::uint32_t *listed = rows ? rows->data() : nullptr;
            std::uint8_t bad = 0;
            WrittenRange range;
            const auto one = [&](std::uint32_t row) {
                const Bits k = _load<Bits>(bits + row);
                cells[row] = mapped[k];
                bad |= invalid[k];
                if constexpr (RANGED) {
                    range.min = std::min(range.min, low[k]);
                    range.max = std::max(range.max, high[k]);
                }
            };
            if (listed)
                for (std::uint32_t p = first; p < first + n; ++p) one(listed[p]);
            else
                for (std::uint32_t row = first; row < first + n; ++row) one(row);
            const std::lock_guard lock(merge);
            if (bad) outside = true;
            written.merge(range);
        });
    } else {
        parallel_for_rows(count, env, [&](std::uint64_t, std::uint32_t first, std::uint32_t n) {
            bool bad = false;
            WrittenRange range;
            for (std::uint32_t p = first; p < first + n; ++p) {
                const std::uint32_t row = rows ? (*rows)[p] : p;
                const std::int64_t at = position_of(_load<Key>(keys + std::size_t(row) * sizeof(Key)));
                // An out-of-range position is never read: the whole mapping is then abandoned.
                if (at < 0) {
                    bad = true;
                    break;
                }
                const Out v = values[at];
                cells[row] = v;
                if (plain(v)) {
                    range.min = std::min(range.min, std::int64_t(v));
                    range.max = std::max(range.max, std::int64_t(v));
                }
            }
            const std::lock_guard lock(merge);
            if (bad) outside = true;
            written.merge(range);
        });
    }
    return !outside;
}

// The calc of one column over that column's recorded value range: evaluated once per value of the
// range (and for the null and error codes), then mapped to the selected rows by their keys. Taken
// when the calc reads exactly one column, does not depend on the order of the rows, the column
// records "_min_value" and "_max_value" (not a period of a custom calendar) and more than twice as
// many rows are selected as the range holds values. Nothing when it does not apply, or when a
// selected key lies outside the recorded bounds (the calc is then evaluated row by row).
std::optional<RawColumn> _calc_over_value_range(CalcWork &work, const ColumnDefinition &definition) {
    ExpressionSemantics::Env &env = work.env;
    const Expression &e = *definition.expression();
    const ExpressionSemantics::ReferencedColumns referenced = ExpressionSemantics::get_referenced_columns(env, e);
    // Calcs that read other rows (order, summaries, top(), side tables) would see the value table's
    // rows instead of the input's.
    if (referenced.size() != 1 || ExpressionSemantics::has_order_dependence(e) ||
        ExpressionSemantics::contains_summary_call(e) || _calls_outside_the_row(e))
        return std::nullopt;
    const RawTable &table = work.input.table();
    const std::optional<unsigned> key_index = find_column(table, referenced.begin()->first);
    if (!key_index) return std::nullopt;
    const RawColumn &key = table.column(*key_index);
    const ColumnType &key_type = key.type();
    if (key_type.is_double() || key_type.is_datetime()) return std::nullopt;
    if (key_type.is_period() && key_type.period_calendar() &&
        key_type.period_calendar()->calendar_type() == Table::Calendar::CalendarType::CUSTOM)
        return std::nullopt;
    const std::optional<std::int64_t> min =
        _integer_property(key.properties(), Table::ColumnProperties::MIN_VALUE_PROPERTY);
    const std::optional<std::int64_t> max =
        _integer_property(key.properties(), Table::ColumnProperties::MAX_VALUE_PROPERTY);
    if (!min || !max || *max < *min) return std::nullopt;
    const std::uint64_t range = std::uint64_t(*max - *min) + 1;
    const std::uint32_t selected = work.rows.row_count();
    if (range >= std::uint64_t(1) << 31 || std::uint64_t(selected) <= 2 * range) return std::nullopt;

    // The calc over the value table.
    std::vector<RawColumn> value_columns;
    value_columns.push_back(value_range_column(key, *min, *max));
    const RawTable values(table.table_properties(), std::move(value_columns));
    // A calc that needs side tables summarises rows of the input: the value table cannot stand in.
    struct NeedsSideTables {};
    const SideTableMaker no_side_tables = [](const std::vector<SideTableSpecification> &requests) {
        if (!requests.empty()) throw NeedsSideTables{};
        return std::vector<RawTable>();
    };
    RawColumn computed;
    try {
        computed = _interpret(definition, values, nullptr, values.row_count(), no_side_tables, env);
    } catch (const NeedsSideTables &) {
        return std::nullopt;
    }
    if (computed.row_count() != values.row_count()) return std::nullopt;

    RawColumn out(definition.name(), computed.type(), work.output_row_count, computed.string_table());
    _fill_unselected_rows(out, work.working_set);
    bool mapped = true;
    WrittenRange written;
    if (selected) {
        Table::dispatch_integer_cells(key_type, "Unreachable", [&]<class Key>(std::type_identity<Key>) {
            Table::dispatch_cells(computed.type(), "Unreachable", [&]<class Out>(std::type_identity<Out>) {
                mapped = _map_through_values<Key, Out>(key, work.working_set, selected, *min, *max,
                                                       key_type.is_nullable(), key_type.is_unknowable(), computed, out,
                                                       written, env);
            });
        });
    }
    if (!mapped) {
        if (env.logger.level() >= LogLevel::DEBUG)
            env.logger.debug("Column " + quoted(key.name()) +
                             " holds values outside its recorded bounds; calc evaluated row by row");
        return std::nullopt;
    }
    if (env.logger.level() >= LogLevel::DEBUG)
        env.logger.debug("Calc " + quoted(definition.name()) + " evaluated over the " +
                         pluralize(std::int64_t(values.row_count()), "value") + " of column " + quoted(key.name()));
    out.properties() = definition.properties();
    if (out.type().is_string())
        out.properties().system().set(Table::ColumnProperties::STRING_TABLE_MAY_BE_SPARSE_PROPERTY, "True");
    // The bounds of the values the selected rows got (none for doubles).
    Table::NameStringMap &system = out.properties().system();
    if (!out.type().is_double() && written.min <= written.max) {
        system.set(Table::ColumnProperties::MIN_VALUE_PROPERTY, std::to_string(written.min));
        system.set(Table::ColumnProperties::MAX_VALUE_PROPERTY, std::to_string(written.max));
    } else {
        system.remove(Table::ColumnProperties::MIN_VALUE_PROPERTY);
        system.remove(Table::ColumnProperties::MAX_VALUE_PROPERTY);
    }
    return out;
}

// Calc j by the interpreter: simplified, over its column's value range when that applies, else row
// by row.
RawColumn _interpreted_calc(CalcWork &work, std::size_t j) {
    const Expression simplified = work.env.simplifier.simplify(work.expressions[j], _typer(work.env, work.info));
    const ColumnDefinition definition = work.definitions[j]->with_expression(simplified);
    if (std::optional<RawColumn> column = _calc_over_value_range(work, definition)) return std::move(*column);
    return _interpret(definition, work.input.table(), work.working_set, work.output_row_count, work.make_side_tables,
                      work.env);
}

// The task of a compiled calc. Without a code generator the calc is interpreted in the task.
Task _compiled_calc_task(CalcWork &work, std::size_t j, std::vector<RawColumn> &result) {
    return [&work, j, &result] {
        TimerGuard task;
        result[j] = _interpreted_calc(work, j);
        task.stop("Added column " + quoted(work.definitions[j]->name()));
    };
}

} // namespace

std::vector<RawColumn> add_columns(const GenesisInput &input, const WorkingSetContainer &rows,
                                   const std::vector<ColumnDefinition> &calcs, ExpressionSemantics::Env &env) {
    TimerGuard overall;
    std::vector<RawColumn> result(calcs.size());
    CalcWork work(input, rows, env);
    for (const ColumnDefinition &calc : calcs) work.definitions.push_back(&calc);

    std::vector<ColumnDefinition> sort_calcs;
    for (const ColumnDefinition &calc : calcs)
        if (calc.sort_by())
            sort_calcs.emplace_back(calc.sort_by()->origin(), Name("Temporary sort column for " + quoted(calc.name())),
                                    *calc.sort_by());
    for (const ColumnDefinition &calc : sort_calcs) {
        work.definitions.push_back(&calc);
        result.emplace_back();
    }

    for (const ColumnDefinition *definition : work.definitions) {
        VANTREL_ASSERT(definition->expression().has_value());
        work.expressions.push_back(*definition->expression());
    }
    _resolve_top_calls(input, work.expressions, env);
    work.output_row_count = _output_row_count(input.table(), rows);

    TaskList tasks;
    for (std::size_t j = 0; j < work.definitions.size(); ++j) {
        if (const RawColumn *source = _copied_column(input.table(), work.expressions[j])) {
            result[j] = _copy_column(*source, *work.definitions[j], j >= calcs.size());
            continue;
        }
        if (env.use_interpreter) result[j] = _interpreted_calc(work, j);
        else tasks.push_back(_compiled_calc_task(work, j, result));
    }
    if (!tasks.empty()) run_in_parallel(tasks, env);

    std::size_t k = 0;
    for (std::size_t j = 0; j < calcs.size(); ++j)
        if (calcs[j].sort_by())
            Table::_apply_alternate_sort(result[j], result[calcs.size() + k++], work.working_set, env.logger);
    result.resize(calcs.size());
    overall.stop("Added " + pluralize(std::int64_t(result.size()), "column"));
    return result;
}

} // namespace Vantrel::Genesis
