#include "expression_semantics/annotated/summary_calls.hpp"

#include "expression_semantics/annotated/annotated_expression_graph.hpp"
#include "expression_semantics/annotated/batch.hpp"
#include "expression_semantics/annotated/interpreter_context.hpp"
#include "expression_semantics/annotated/logic_calls.hpp"
#include "expression_semantics/annotated/node_making.hpp"
#include "expression_semantics/annotated/value_semantics.hpp"
#include "expression_semantics/annotated/type_errors.hpp"
#include "table/hyperloglog.hpp"
#include "table/percentile.hpp"
#include "table/working_set.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace Vantrel::ExpressionSemantics::Evaluator {

using Expressions::Expression;
using Table::ColumnType;
using Table::TypeSignedness;
using Table::TypeWidth;

namespace {

ColumnType _double_type() { return ColumnType(TypeInterpretation::DOUBLE, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED); }

PeriodCalendarPtr _calendar_of(const AnnotatedExpression &node) {
    return node.type().is_period() ? node.type().period_calendar() : PeriodCalendarPtr();
}

// Visits the counted rows of the context batch by batch: the call's filter (when it has one) is
// computed on the batch, and the arguments then on the rows where it is true; the visitor gets
// the batch, the counted positions and one vector per argument. An unknown filter value sets
// `unknown`.
template <class Visit>
void _for_each_counted_batch(InterpreterColumnContext &context, const AnnotatedExpression &call,
                             const std::vector<const AnnotatedExpression *> &arguments, bool &unknown, Visit &&visit) {
    if (context.position_count <= 0) return;
    const AnnotatedExpression *filter = call.extra_argument();
    const std::int32_t saved_index = context.current_index;
    BatchContext batch(context);
    BatchContext::SelectionScratch kept(batch);
    std::vector<BatchContext::Scratch> vectors;
    vectors.reserve(arguments.size());
    for (const AnnotatedExpression *argument : arguments) vectors.emplace_back(batch, argument->interpretation());
    const auto first = static_cast<std::uint32_t>(context.first_position);
    const auto end = first + static_cast<std::uint32_t>(context.position_count);
    try {
        for (std::uint32_t start = first; start < end; start += BATCH_ROWS) {
            batch.start_batch(start, std::min(BATCH_ROWS, end - start));
            Selection rows = batch.all();
            if (filter) {
                BatchContext::Scratch keep(batch, TypeInterpretation::BOOLEAN);
                filter->evaluate_batch(batch, rows, *keep);
                std::uint32_t n = 0;
                rows.for_each([&](std::uint32_t i) {
                    const std::uint8_t k = keep->at<std::uint8_t>(i);
                    if (k == Encoding::BOOL_ERROR) unknown = true;
                    else if (k == 1) kept.positions[n++] = static_cast<std::uint16_t>(i);
                });
                rows = Selection{n, kept.positions};
            }
            if (!rows.count) continue;
            for (std::size_t a = 0; a < arguments.size(); ++a) arguments[a]->evaluate_batch(batch, rows, vectors[a].vector);
            visit(batch, rows, vectors);
        }
    } catch (...) {
        context.current_index = saved_index;
        throw;
    }
    context.current_index = saved_index;
}

// The number at position i of a numeric vector as a double; NaN for unknown, minus infinity for
// null.
double _number_at(const BatchVector &v, std::uint32_t i) {
    switch (v.interpretation) {
    case TypeInterpretation::INTEGER: return Semantics::integer_as_double(v.at<std::int64_t>(i));
    case TypeInterpretation::FIXED100: return Semantics::fixed100_as_double(v.at<std::int64_t>(i));
    case TypeInterpretation::DOUBLE: return v.at<double>(i);
    default: unreachable();
    }
}

// Appends the numbers of the counted positions of a numeric vector as doubles; an unknown one
// sets the flag, nulls are skipped.
void _append_numbers(const BatchVector &v, const Selection &rows, std::vector<double> &out, bool &unknown) {
    switch (v.interpretation) {
    case TypeInterpretation::DOUBLE:
        rows.for_each([&](std::uint32_t i) {
            const double x = v.at<double>(i);
            if (x != x) unknown = true;
            else if (x != Encoding::F64_NULL) out.push_back(x);
        });
        return;
    case TypeInterpretation::INTEGER:
    case TypeInterpretation::FIXED100: {
        const double scale = v.interpretation == TypeInterpretation::FIXED100 ? 100.0 : 1.0;
        rows.for_each([&](std::uint32_t i) {
            const std::int64_t x = v.at<std::int64_t>(i);
            if (x == Encoding::I64_ERROR) unknown = true;
            else if (x != Encoding::I64_NULL) out.push_back(static_cast<double>(x) / scale);
        });
        return;
    }
    default: unreachable();
    }
}

// The percent argument, read once: a null or unknown percent is no percent (NaN).
double _percent(InterpreterColumnContext &context, const AnnotatedExpression &argument) {
    const Value p = argument.evaluate(context);
    if (p.is_special()) return std::numeric_limits<double>::quiet_NaN();
    return p.as_double();
}

bool _numeric(const AnnotatedExpression &node) {
    const ColumnType &t = node.type();
    return t.is_integer() || t.is_fixed100() || t.is_double();
}

std::uint32_t _position_count(const InterpreterColumnContext &context) {
    return context.position_count > 0 ? static_cast<std::uint32_t>(context.position_count) : 0;
}

} // namespace

// ---- first, last ----

AnnotatedFirstLastCall::AnnotatedFirstLastCall(AnnotatedExpressionGraph &graph, Vertex vertex, Expression expression,
                                               std::int32_t function_id, const BuiltinFunction *entry, int window_level,
                                               bool is_first)
    : AnnotatedFunctionCall(graph, vertex, std::move(expression), function_id, entry, window_level), _is_first(is_first) {}

void AnnotatedFirstLastCall::type_functioncall(AnnotationBaton &baton) {
    type_like_argument(0);
    if (type().is_boolean())
        raise_type_error(baton, *this, _is_first ? "first() does not work on booleans" : "last() does not work on booleans");
    mark_as_summary();
}

Value AnnotatedFirstLastCall::evaluate_impl(InterpreterColumnContext &context) const {
    constexpr std::uint32_t NO_ROW = 4294967294u;
    bool unknown = false;
    std::uint32_t best_row = NO_ROW;
    Value best = null_result();
    const AnnotatedExpression *value = argument(0);
    const PeriodCalendarPtr calendar = _calendar_of(*value);
    _for_each_counted_batch(context, *this, {value}, unknown,
                            [&](BatchContext &batch, const Selection &rows, std::vector<BatchContext::Scratch> &v) {
                                const BatchVector &values = v[0].vector;
                                rows.for_each([&](std::uint32_t i) {
                                    if (is_error_at(values, i)) return void(unknown = true);
                                    const std::uint32_t row = batch.row(i);
                                    const bool better = best_row == NO_ROW || (_is_first ? row < best_row : row > best_row);
                                    if (!better) return;
                                    best_row = row;
                                    best = convert_to_result_type(load_value(values, i, calendar));
                                });
                            });
    return unknown ? unknown_result() : best;
}

// ---- geomean ----

void AnnotatedGeomeanCall::type_functioncall(AnnotationBaton &) {
    set_type(_double_type());
    mark_as_summary();
}

Value AnnotatedGeomeanCall::evaluate_impl(InterpreterColumnContext &context) const {
    bool unknown = false, zero = false;
    double sum = 0.0;
    std::uint64_t count = 0;
    _for_each_counted_batch(context, *this, {argument(0)}, unknown,
                            [&](BatchContext &, const Selection &rows, std::vector<BatchContext::Scratch> &v) {
                                const BatchVector &values = v[0].vector;
                                rows.for_each([&](std::uint32_t i) {
                                    const double x = _number_at(values, i);
                                    if (x != x) return void(unknown = true);
                                    if (x == Encoding::F64_NULL) return;
                                    const bool is_zero = values.interpretation == TypeInterpretation::DOUBLE
                                                             ? std::fabs(x) < 1e-10
                                                             : x == 0.0;
                                    if (is_zero) return void(zero = true);
                                    sum += std::log(x);
                                    ++count;
                                });
                            });
    if (unknown) return unknown_result();
    if (count == 0) return null_result();
    if (zero) return Value::from_double(0.0);
    // The logarithm of a negative number is NaN: the result is unknown.
    return Value::from_double(std::exp(sum / static_cast<double>(count)));
}

// ---- kahan_sum ----

void AnnotatedKahanSumCall::type_functioncall(AnnotationBaton &) {
    set_type(_double_type());
    mark_as_summary();
}

Value AnnotatedKahanSumCall::evaluate_impl(InterpreterColumnContext &context) const {
    bool unknown = false, any = false;
    double sum = 0.0, c = 0.0;
    _for_each_counted_batch(context, *this, {argument(0)}, unknown,
                            [&](BatchContext &, const Selection &rows, std::vector<BatchContext::Scratch> &v) {
                                const BatchVector &values = v[0].vector;
                                rows.for_each([&](std::uint32_t i) {
                                    const double x = _number_at(values, i);
                                    if (x != x) return void(unknown = true);
                                    if (x == Encoding::F64_NULL) return;
                                    any = true;
                                    // In exactly this order: the compensation carries what the sum lost.
                                    const double y = x - c;
                                    const double t = sum + y;
                                    c = (t - sum) - y;
                                    sum = t;
                                });
                            });
    if (unknown) return unknown_result();
    if (!any) return null_result();
    return Value::from_double(sum);
}

// ---- hyperloglog ----

void AnnotatedHyperloglogCall::type_functioncall(AnnotationBaton &baton) {
    set_type(ColumnType(TypeInterpretation::INTEGER, TypeWidth::FOUR_BYTES, TypeSignedness::UNSIGNED));
    mark_as_summary();
    const auto &sources = call_expression().arguments();
    const auto *precision = sources.at(0).as_literal();
    if (!precision || precision->value().type() != Expressions::ExpressionValueType::EXPR_INTEGER)
        raise_type_error(baton, *this, "The precision argument must be a constant integer");
    const std::int64_t p = precision->value().integer_value();
    if (p < HYPERLOGLOG_MIN_PRECISION || p > HYPERLOGLOG_MAX_PRECISION)
        raise_type_error(baton, *this, "The precision argument must be between 4 and 18");
    for (std::size_t i = 1; i < sources.size(); ++i)
        if (sources[i].as_literal()) throw VantrelError(sources[i].origin(), "The argument must not be a literal.");
}

std::string hyperloglog_key(const std::vector<Value> &values) {
    bool all_null = true;
    for (const Value &v : values) all_null = all_null && v.is_null();
    if (all_null) return std::string();
    if (values.size() == 1) return values.front().to_string();
    std::string key;
    for (const Value &v : values) {
        const std::string text = v.is_null() ? std::string() : v.to_string();
        key += std::to_string(text.size());
        key += ':';
        key += text;
    }
    return key;
}

Value AnnotatedHyperloglogCall::evaluate_impl(InterpreterColumnContext &context) const {
    const std::vector<AnnotatedExpression *> &args = arguments();
    const Value precision = args.at(0)->evaluate(context);
    const int p = precision.is_normal() ? static_cast<int>(precision.integer_value() & 0xFF) : 0;
    struct Sketch {
        HyperLogLogSketch sketch;
        ~Sketch() { hyperloglog_release(sketch); }
    } owned;
    if (hyperloglog_create(p, owned.sketch) != 0) return unknown_result();
    bool unknown = false;
    std::vector<const AnnotatedExpression *> values(args.begin() + 1, args.end());
    std::vector<PeriodCalendarPtr> calendars;
    for (const AnnotatedExpression *v : values) calendars.push_back(_calendar_of(*v));
    std::vector<Value> row(values.size());
    _for_each_counted_batch(context, *this, values, unknown,
                            [&](BatchContext &, const Selection &rows, std::vector<BatchContext::Scratch> &v) {
                                rows.for_each([&](std::uint32_t i) {
                                    for (std::size_t a = 0; a < values.size(); ++a) {
                                        row[a] = load_value(v[a].vector, i, calendars[a]);
                                        // An unknown argument adds nothing of its own.
                                        if (row[a].is_unknown()) {
                                            unknown = true;
                                            row[a] = Value::null_of(row[a].interpretation());
                                        }
                                    }
                                    const std::string key = hyperloglog_key(row);
                                    if (!key.empty()) hyperloglog_add(owned.sketch, key.data(), key.size());
                                });
                            });
    if (unknown) return unknown_result();
    return Value::integer(static_cast<std::int64_t>(hyperloglog_estimate(owned.sketch)));
}

// ---- info ----

void AnnotatedInfoCall::type_functioncall(AnnotationBaton &) {
    type_like_argument(0);
    mark_as_summary();
    mutable_typing().type = type().with_unknowns();
    set_uses_string_translator(true);
}

Value AnnotatedInfoCall::evaluate_impl(InterpreterColumnContext &context) const {
    const AnnotatedExpression *filter = extra_argument();
    const AnnotatedExpression *value = argument(0);
    std::optional<Value> reference;
    const auto first = static_cast<std::uint32_t>(std::max(context.first_position, 0));
    const std::uint32_t end = first + _position_count(context);
    // Row by row: the walk stops at the first disagreement, and later rows are not computed.
    for (std::uint32_t p = first; p < end; ++p) {
        InterpreterRowContext row{&context, context.row_at(p)};
        if (filter) {
            const Value keep = filter->evaluate(row);
            if (!keep.is_normal() || !keep.boolean_value()) continue;
        }
        Value v = value->evaluate(row);
        if (v.is_unknown()) return unknown_result();
        if (v.is_null()) continue;
        if (!reference) reference = std::move(v);
        else if (!(v == *reference)) return unknown_result();
    }
    return reference ? convert_to_result_type(*reference) : null_result();
}

// ---- mode ----

void AnnotatedModeCall::type_functioncall(AnnotationBaton &) {
    type_like_argument(0);
    mark_as_summary();
    mutable_typing().type = type().with_nulls();
}

namespace {

// The entries of mode(): one cell per counted row (the null cell for a null), and the type the
// mode routine reads them as. The type has neither the nullable nor the unknowable bit, so that a
// null counts as a value like any other.
template <class Cell>
struct ModeCells {
    std::vector<Cell> cells;
    ColumnType type;
};

template <class Cell>
std::uint32_t _mode_of(const ModeCells<Cell> &m, const Env &env) {
    const auto n = static_cast<std::uint32_t>(m.cells.size());
    return Table::mode_row(m.cells.data(), m.type, n, nullptr, n, env);
}

} // namespace

Value AnnotatedModeCall::evaluate_impl(InterpreterColumnContext &context) const {
    const AnnotatedExpression *value = argument(0);
    const TypeInterpretation kind = value->interpretation();
    bool unknown = false;
    const std::uint32_t reserve = _position_count(context);
    auto signed_type = [](TypeWidth width) { return ColumnType(TypeInterpretation::INTEGER, width, TypeSignedness::SIGNED); };
    switch (kind) {
    case TypeInterpretation::INTEGER:
    case TypeInterpretation::FIXED100:
    case TypeInterpretation::DATETIME: {
        ModeCells<std::int64_t> m{{}, signed_type(TypeWidth::EIGHT_BYTES)};
        m.cells.reserve(reserve);
        _for_each_counted_batch(context, *this, {value}, unknown,
                                [&](BatchContext &, const Selection &rows, std::vector<BatchContext::Scratch> &v) {
                                    rows.for_each([&](std::uint32_t i) {
                                        const std::int64_t x = v[0]->at<std::int64_t>(i);
                                        if (x == Encoding::I64_ERROR) unknown = true;
                                        else m.cells.push_back(x);
                                    });
                                });
        if (unknown) return unknown_result();
        const std::uint32_t row = _mode_of(m, context.env);
        if (row == Table::NO_ROW) return null_result();
        return Value::from_i64(kind, m.cells[row]);
    }
    case TypeInterpretation::DOUBLE: {
        ModeCells<double> m{{}, _double_type()};
        m.cells.reserve(reserve);
        _for_each_counted_batch(context, *this, {value}, unknown,
                                [&](BatchContext &, const Selection &rows, std::vector<BatchContext::Scratch> &v) {
                                    rows.for_each([&](std::uint32_t i) {
                                        const double x = v[0]->at<double>(i);
                                        if (x != x) unknown = true;
                                        else m.cells.push_back(x);
                                    });
                                });
        if (unknown) return unknown_result();
        const std::uint32_t row = _mode_of(m, context.env);
        if (row == Table::NO_ROW) return null_result();
        return Value::from_double(m.cells[row]);
    }
    case TypeInterpretation::DATE:
    case TypeInterpretation::PERIOD: {
        ModeCells<std::int32_t> m{{}, signed_type(TypeWidth::FOUR_BYTES)};
        m.cells.reserve(reserve);
        _for_each_counted_batch(context, *this, {value}, unknown,
                                [&](BatchContext &, const Selection &rows, std::vector<BatchContext::Scratch> &v) {
                                    rows.for_each([&](std::uint32_t i) {
                                        const std::int32_t x = v[0]->at<std::int32_t>(i);
                                        if (x == Encoding::I32_ERROR) unknown = true;
                                        else m.cells.push_back(x);
                                    });
                                });
        if (unknown) return unknown_result();
        const std::uint32_t row = _mode_of(m, context.env);
        if (row == Table::NO_ROW) return null_result();
        return Value::from_i32(kind, m.cells[row], _calendar_of(*value));
    }
    case TypeInterpretation::BOOLEAN: {
        // 1 true, 0 false, the byte 129 null.
        constexpr std::int8_t NULL_CELL = -127;
        ModeCells<std::int8_t> m{{}, signed_type(TypeWidth::ONE_BYTE)};
        m.cells.reserve(reserve);
        _for_each_counted_batch(context, *this, {value}, unknown,
                                [&](BatchContext &, const Selection &rows, std::vector<BatchContext::Scratch> &v) {
                                    rows.for_each([&](std::uint32_t i) {
                                        const std::uint8_t x = v[0]->at<std::uint8_t>(i);
                                        if (x == Encoding::BOOL_ERROR) unknown = true;
                                        else m.cells.push_back(x == Encoding::BOOL_NULL ? NULL_CELL : static_cast<std::int8_t>(x));
                                    });
                                });
        if (unknown) return unknown_result();
        const std::uint32_t row = _mode_of(m, context.env);
        if (row == Table::NO_ROW || m.cells[row] == NULL_CELL) return null_result();
        return Value::boolean(m.cells[row] == 1);
    }
    case TypeInterpretation::STRING: {
        // Texts become ids in the order they first appear; the routine groups the ids.
        ModeCells<std::uint32_t> m{{}, ColumnType(TypeInterpretation::INTEGER, TypeWidth::FOUR_BYTES, TypeSignedness::UNSIGNED)};
        m.cells.reserve(reserve);
        std::unordered_map<std::string, std::uint32_t> ids;
        std::vector<std::string> texts;
        _for_each_counted_batch(context, *this, {value}, unknown,
                                [&](BatchContext &, const Selection &rows, std::vector<BatchContext::Scratch> &v) {
                                    rows.for_each([&](std::uint32_t i) {
                                        const char *x = v[0]->at<const char *>(i);
                                        if (x == Encoding::TEXT_ERROR) return void(unknown = true);
                                        std::string text = x ? x : "";
                                        auto [found, added] = ids.emplace(text, static_cast<std::uint32_t>(texts.size()));
                                        if (added) texts.push_back(std::move(text));
                                        m.cells.push_back(found->second);
                                    });
                                });
        if (unknown) return unknown_result();
        const std::uint32_t row = _mode_of(m, context.env);
        if (row == Table::NO_ROW) return null_result();
        return Value::string(texts[m.cells[row]]);
    }
    }
    unreachable();
}

// ---- percentile ----

void AnnotatedPercentileCall::type_functioncall(AnnotationBaton &baton) {
    set_type(_double_type());
    column_name_argument(baton);
    if (!_numeric(*argument(0))) raise_type_error(baton, *this, "Can't take a percentile of a non-numeric column.");
    const AnnotatedExpression &percent = *argument(1);
    if (!_numeric(percent)) raise_type_error(baton, *this, "The percentile argument must be numeric");
    if (percent.mode() == EvaluationMode::ROW)
        raise_type_error(baton, *this, "The percentile argument can't be a row expression");
    // Null without values, unknown for a percent out of range.
    mutable_typing().type = type().with_nulls().with_unknowns();
}

Value AnnotatedPercentileCall::evaluate_impl(InterpreterColumnContext &context) const {
    const double percent = _percent(context, *argument(1));
    std::vector<double> values;
    values.reserve(_position_count(context));
    bool unknown = false;
    _for_each_counted_batch(context, *this, {argument(0)}, unknown,
                            [&](BatchContext &, const Selection &rows, std::vector<BatchContext::Scratch> &v) {
                                _append_numbers(v[0].vector, rows, values, unknown);
                            });
    if (unknown) return unknown_result();
    // No values give minus infinity (null); a percent outside 0 .. 100 NaN (unknown).
    return Value::from_double(
        Table::percentile(values.data(), nullptr, static_cast<std::uint32_t>(values.size()), _double_type(), percent,
                          context.env));
}

// ---- weighted_percentile ----

void AnnotatedWeightedPercentileCall::type_functioncall(AnnotationBaton &) {
    set_type(_double_type());
    // Null without values, unknown for a null percent.
    mutable_typing().type = type().with_nulls().with_unknowns();
}

Value AnnotatedWeightedPercentileCall::evaluate_impl(InterpreterColumnContext &context) const {
    const double percent = _percent(context, *argument(2));
    std::vector<double> values, weights;
    values.reserve(_position_count(context));
    weights.reserve(_position_count(context));
    bool unknown = false;
    _for_each_counted_batch(context, *this, {argument(0), argument(1)}, unknown,
                            [&](BatchContext &, const Selection &rows, std::vector<BatchContext::Scratch> &v) {
                                rows.for_each([&](std::uint32_t i) {
                                    const double x = _number_at(v[0].vector, i), w = _number_at(v[1].vector, i);
                                    if (x != x || w != w) return void(unknown = true);
                                    if (x == Encoding::F64_NULL || w == Encoding::F64_NULL) return;
                                    values.push_back(x);
                                    weights.push_back(w);
                                });
                            });
    if (unknown) return unknown_result();
    if (values.empty()) return null_result();
    // A null percent is no percent: unknown, not the smallest value.
    if (percent != percent) return unknown_result();
    return Value::from_double(Table::weighted_percentile(values.data(), _double_type(), weights.data(), _double_type(),
                                                         nullptr, static_cast<std::uint32_t>(values.size()), percent));
}

void register_summary_call_classes(AnnotatedCallFactories &factories) {
    register_call_class(factories, "first", &make_annotated_call<AnnotatedFirstCall>);
    register_call_class(factories, "last", &make_annotated_call<AnnotatedLastCall>);
    register_call_class(factories, "geomean", &make_annotated_call<AnnotatedGeomeanCall>);
    register_call_class(factories, "kahan_sum", &make_annotated_call<AnnotatedKahanSumCall>);
    register_call_class(factories, "hyperloglog", &make_annotated_call<AnnotatedHyperloglogCall>);
    register_call_class(factories, "info", &make_annotated_call<AnnotatedInfoCall>);
    register_call_class(factories, "mode", &make_annotated_call<AnnotatedModeCall>);
    register_call_class(factories, "percentile", &make_annotated_call<AnnotatedPercentileCall>);
    register_call_class(factories, "weighted_percentile", &make_annotated_call<AnnotatedWeightedPercentileCall>);
}

} // namespace Vantrel::ExpressionSemantics::Evaluator
