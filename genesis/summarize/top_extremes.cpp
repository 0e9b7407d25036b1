#include "genesis/summarize/top_extremes.hpp"

#include "expressions/expression_walks.hpp"
#include "table/cell_dispatch.hpp"
#include "types/date_value.hpp"
#include "types/datetime_value.hpp"

#include <unicode/coll.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>

namespace Vantrel::Genesis {

using Expressions::Expression;
using Expressions::ExprGen;
using Table::CellSentinels;
using Table::RawColumn;

namespace {

constexpr std::int64_t NO_VALUE = std::numeric_limits<std::int64_t>::min() + 1;
constexpr std::int64_t UNKNOWN = std::numeric_limits<std::int64_t>::min();

struct TopCall {
    Name column;
    bool largest = false;
};

// top(max|min|_squashmax|_squashmin(value("<column>"))), each call with exactly one argument.
std::optional<TopCall> _recognise(const Expression &e) {
    const Expressions::FunctionCall *top = e.as_function_call();
    if (!top || top->name() != "top" || top->argument_count() != 1) return std::nullopt;
    const Expressions::FunctionCall *extreme = top->arguments()[0].as_function_call();
    if (!extreme || extreme->argument_count() != 1) return std::nullopt;
    const std::string &f = extreme->name();
    if (f != "_squashmax" && f != "max" && f != "_squashmin" && f != "min") return std::nullopt;
    const Expressions::FunctionCall *value = extreme->arguments()[0].as_function_call();
    if (!value || value->name() != "value" || value->argument_count() != 1) return std::nullopt;
    const Expressions::Literal *literal = value->arguments()[0].as_literal();
    if (!literal || literal->value().type() != Expressions::ExpressionValueType::EXPR_STRING) return std::nullopt;
    return TopCall{Name(literal->value().string_value()), f.find("max") != std::string::npos};
}

const RawColumn *_find(const Table::RawTable &table, const Name &name) {
    for (const RawColumn &c : table.columns())
        if (c.name() == name) return &c;
    return nullptr;
}

// The extreme of the cells over the selected rows; NO_VALUE without a non-null cell, UNKNOWN as
// soon as an unknown cell is met.
template <class Cell, bool Largest>
std::int64_t _scan(const RawColumn &column, const Table::WorkingSetContainer &rows) {
    const Cell *cells = column.cells<Cell>();
    const Table::WorkingSet *ws = rows.maybe_readonly_working_set();
    const std::uint32_t n = ws ? ws->size() : rows.row_count();
    bool found = false;
    Cell best{};
    for (std::uint32_t p = 0; p < n; ++p) {
        const Cell v = cells[ws ? (*ws)[p] : p];
        if (v == CellSentinels<Cell>::error) return UNKNOWN;
        if (v == CellSentinels<Cell>::null) continue;
        if (!found || (Largest ? v > best : v < best)) best = v;
        found = true;
    }
    return found ? static_cast<std::int64_t>(best) : NO_VALUE;
}

std::int64_t _extreme_of_input(const TopInput &input, const Name &name, bool largest) {
    const RawColumn *column = _find(*input.first, name);
    if (!column) return NO_VALUE;
    if (input.second.holds_nonzero_count()) {
        const Name &property = largest ? Table::ColumnProperties::MAX_VALUE_PROPERTY
                                       : Table::ColumnProperties::MIN_VALUE_PROPERTY;
        if (const std::string *text = column->properties().system().find(property)) {
            std::int64_t v = 0;
            const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), v);
            if (ec == std::errc() && end == text->data() + text->size()) return v;
        }
    }
    return Table::dispatch_integer_cells(column->type(), "Unreachable", [&](auto tag) {
        using Cell = typename decltype(tag)::type;
        return largest ? _scan<Cell, true>(*column, input.second) : _scan<Cell, false>(*column, input.second);
    });
}

Expression _double_extreme(const Name &name, bool largest, const std::vector<TopInput> &inputs) {
    const ExprGen gen{Origin()};
    double t = -std::numeric_limits<double>::infinity();
    auto better = [&](double x) {
        if (t == -std::numeric_limits<double>::infinity()) return true;
        return largest ? x > t : x < t;
    };
    for (const TopInput &input : inputs) {
        if (std::isnan(t)) break;
        const RawColumn *column = _find(*input.first, name);
        if (!column) continue;
        if (column->type().is_double()) {
            const double *cells = column->cells<double>();
            const Table::WorkingSet *ws = input.second.maybe_readonly_working_set();
            const std::uint32_t n = ws ? ws->size() : input.second.row_count();
            for (std::uint32_t p = 0; p < n && !std::isnan(t); ++p) {
                const double x = cells[ws ? (*ws)[p] : p];
                if (std::isnan(x)) t = x;
                else if (x != -std::numeric_limits<double>::infinity() && better(x)) t = x;
            }
            continue;
        }
        const std::int64_t v = _extreme_of_input(input, name, largest);
        if (v == NO_VALUE) continue;
        if (v == UNKNOWN) {
            t = std::numeric_limits<double>::quiet_NaN();
            break;
        }
        if (better(static_cast<double>(v))) t = static_cast<double>(v);
    }
    if (std::isnan(t)) return gen.make_function_call("_error_for", {gen.make_double_literal(0.001)});
    if (t == -std::numeric_limits<double>::infinity())
        return gen.make_function_call("_null_for", {gen.make_double_literal(0.001)});
    return gen.make_double_literal(t);
}

Expression _string_extreme(const Env &env, const Name &name, bool largest, const std::vector<TopInput> &inputs) {
    const ExprGen gen{Origin()};
    const std::shared_ptr<const icu::Collator> collator = env.collator();
    std::optional<std::string> best;
    for (const TopInput &input : inputs) {
        const std::int64_t v = _extreme_of_input(input, name, largest);
        if (v == NO_VALUE) continue;
        if (v == UNKNOWN) return gen.make_function_call("_error_for", {gen.make_string_literal("")});
        const RawColumn *column = _find(*input.first, name);
        std::string candidate = column->string_table().get(static_cast<std::uint32_t>(v));
        if (!best) {
            best = std::move(candidate);
            continue;
        }
        UErrorCode err = U_ZERO_ERROR;
        const UCollationResult order = collator->compareUTF8(candidate, *best, err);
        if (largest ? order == UCOL_GREATER : order == UCOL_LESS) best = std::move(candidate);
    }
    // No input has a value: null, as for every other type (not an empty text, which is a value).
    if (!best) return gen.make_function_call("_null_for", {gen.make_string_literal("")});
    return gen.make_string_literal(*best);
}

Expression _integer_extreme(const Name &name, bool largest, const std::vector<TopInput> &inputs,
                            const Table::ColumnType &type) {
    const ExprGen gen{Origin()};
    std::int64_t best = NO_VALUE;
    for (const TopInput &input : inputs) {
        const std::int64_t v = _extreme_of_input(input, name, largest);
        if (best == NO_VALUE || v == UNKNOWN) best = v;
        else if (v != NO_VALUE && (largest ? v > best : v < best)) best = v;
        if (best == UNKNOWN) break;
    }
    auto period_call = [&](std::int32_t index) {
        const auto &calendar = *type.period_calendar();
        return gen.make_function_call("period", {gen.make_string_literal(calendar.calendar_name()),
                                                 gen.make_string_literal(calendar.period_type()),
                                                 gen.make_string_literal(
                                                     calendar.format(PeriodIndexValue::from_index(index)))});
    };
    if (best == NO_VALUE || best == UNKNOWN) {
        Expression sample;
        if (type.is_integer()) sample = gen.make_integer_literal(0);
        else if (type.is_fixed100()) sample = gen.make_fixed100_literal(Fixed100Value::from_hundredths(0));
        else if (type.is_date()) sample = gen.make_function_call("date", {gen.make_string_literal("2001/01/01")});
        else if (type.is_period()) sample = period_call(0);
        else if (type.is_boolean()) sample = gen.make_boolean_literal(true);
        else if (type.is_datetime())
            sample = gen.make_function_call("datetime",
                                            {gen.make_string_literal(DateTimeValue::from_raw(0).to_string())});
        else unreachable();
        return gen.make_function_call(best == UNKNOWN ? "_error_for" : "_null_for", {sample});
    }
    if (type.is_integer()) return gen.make_integer_literal(best);
    if (type.is_fixed100()) return gen.make_fixed100_literal(Fixed100Value::from_hundredths(best));
    if (type.is_boolean()) return gen.make_boolean_literal(best != 0);
    if (type.is_date())
        return gen.make_function_call(
            "date", {gen.make_string_literal(DateValue::from_raw(static_cast<std::int32_t>(best)).to_string())});
    if (type.is_datetime())
        return gen.make_function_call("datetime", {gen.make_string_literal(DateTimeValue::from_raw(best).to_string())});
    if (type.is_period()) return period_call(static_cast<std::int32_t>(best));
    unreachable();
}

} // namespace

Expression maybe_evaluate_top_max(const Env &env, const Expression &expression, const std::vector<TopInput> &inputs) {
    VANTREL_ASSERT(std::all_of(inputs.begin(), inputs.end(), [](const auto &p) { return p.first; }));
    std::vector<std::pair<Expression, TopCall>> calls;
    std::unordered_map<Expression, std::size_t> seen;
    Expressions::bfs(expression, [&](const Expression &node) {
        std::optional<TopCall> call = _recognise(node);
        if (!call) return Expressions::BfsHowToProceed::CONTINUE;
        if (seen.emplace(node, calls.size()).second) calls.emplace_back(node, std::move(*call));
        return Expressions::BfsHowToProceed::SKIP_CHILDREN;
    });
    if (calls.empty()) return expression;
    std::unordered_map<Expression, Expression> results;
    for (const auto &[node, call] : calls) {
        std::optional<Table::ColumnType> type;
        bool is_double = false, is_string = false;
        for (const TopInput &input : inputs) {
            const RawColumn *column = _find(*input.first, call.column);
            if (!column) continue;
            type = column->type();
            if (type->is_double()) {
                is_double = true;
                break;
            }
            if (type->is_string()) {
                is_string = true;
                break;
            }
        }
        if (!type) throw VantrelError(node.origin(), "Column " + quoted(call.column) + " not found");
        Expression result = is_double   ? _double_extreme(call.column, call.largest, inputs)
                            : is_string ? _string_extreme(env, call.column, call.largest, inputs)
                                        : _integer_extreme(call.column, call.largest, inputs, *type);
        results.emplace(node, std::move(result));
    }
    return Expressions::transformed(expression, [&](const Expression &node) -> std::optional<Expression> {
        auto it = results.find(node);
        if (it == results.end()) return std::nullopt;
        return it->second;
    });
}

} // namespace Vantrel::Genesis
