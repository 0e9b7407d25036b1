#include "expression_semantics/annotated/group_fold.hpp"

#include "common/parallelism.hpp"
#include "expression_semantics/annotated/annotated_expression_graph.hpp"
#include "expression_semantics/annotated/batch.hpp"
#include "expression_semantics/annotated/core_calls.hpp"
#include "expression_semantics/annotated/value_semantics.hpp"
#include "table/raw_column.hpp"
#include "table/working_set.hpp"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace Vantrel::ExpressionSemantics::Evaluator {

using Table::ColumnType;

// ---- cell ranges and accumulators ----

std::int64_t largest_regular_value(const ColumnType &type) {
    const unsigned bits = 8 * type.width();
    if (type.is_signed()) return bits == 64 ? std::numeric_limits<std::int64_t>::max() : (std::int64_t{1} << (bits - 1)) - 1;
    if (bits == 64) unreachable();
    return (std::int64_t{1} << bits) - 3;
}

std::int64_t smallest_regular_value(const ColumnType &type) {
    const unsigned bits = 8 * type.width();
    if (type.is_signed())
        return bits == 64 ? std::numeric_limits<std::int64_t>::min() + 2 : -(std::int64_t{1} << (bits - 1)) + 2;
    if (bits == 64) unreachable();
    return 0;
}

Value value_of_accumulator(TypeInterpretation interpretation, std::int64_t accumulator, const PeriodCalendarPtr &calendar) {
    switch (interpretation) {
    case TypeInterpretation::INTEGER:
    case TypeInterpretation::FIXED100:
    case TypeInterpretation::DATETIME: return Value::from_i64(interpretation, accumulator);
    case TypeInterpretation::DATE:
    case TypeInterpretation::PERIOD:
        if (accumulator < std::numeric_limits<std::int32_t>::min() || accumulator > std::numeric_limits<std::int32_t>::max())
            return Value::unknown_of(interpretation, calendar);
        return Value::from_i32(interpretation, static_cast<std::int32_t>(accumulator), calendar);
    case TypeInterpretation::BOOLEAN: return Value::boolean(accumulator != 0);
    default: unreachable();
    }
}

std::uint32_t GroupNumbers::at(std::uint32_t position) const {
    switch (width) {
    case 1: return static_cast<const std::uint8_t *>(numbers)[position];
    case 2: return static_cast<const std::uint16_t *>(numbers)[position];
    default: return static_cast<const std::uint32_t *>(numbers)[position];
    }
}

namespace {

// What an integer-like fold keeps: an exact sum, an extreme, or an exact product (a zero seen;
// else the sign and the magnitude, which only grows, with an overflow flag); fixed100 products
// truncate to hundredths after every step, in row order.
struct IntegerState {
    __int128 sum = 0;
    std::int64_t extreme = 0;
    bool zero = false;
    bool negative = false;
    bool overflow = false;
    std::uint64_t magnitude = 1;
    std::int64_t hundredths = 100;
};

using Int128 = __int128;
constexpr Int128 I64_REGULAR_MIN = static_cast<Int128>(Encoding::I64_NULL) + 1;
constexpr Int128 I64_REGULAR_MAX = std::numeric_limits<std::int64_t>::max();

// The accumulator of one fold: the integer-like, double or text state, with the error and seen
// flags. Double sums close a block at every FOLD_BLOCK_ROWS positions (`end_block`).
class Accumulator {
public:
    Accumulator(FoldOperation operation, const ColumnType &result_type, const icu::Collator *collator)
        : _operation(operation), _kind(physical_kind(result_type.interpretation())),
          _fixed100(result_type.interpretation() == TypeInterpretation::FIXED100), _collator(collator) {
        if (_kind == PhysicalKind::F64) {
            _double = operation == FoldOperation::MIN   ? std::numeric_limits<double>::infinity()
                      : operation == FoldOperation::MAX ? -std::numeric_limits<double>::infinity()
                      : operation == FoldOperation::MUL ? 1.0
                                                        : 0.0;
        } else if (_kind != PhysicalKind::TEXT) {
            if (operation == FoldOperation::MIN) _integer.extreme = largest_regular_value(result_type);
            if (operation == FoldOperation::MAX) _integer.extreme = smallest_regular_value(result_type);
        } else if (operation == FoldOperation::MUL) {
            unreachable();
        }
    }

    void error() { _error = true; }
    bool has_error() const { return _error; }

    void add_integer(std::int64_t v) {
        _seen = true;
        IntegerState &s = _integer;
        switch (_operation) {
        case FoldOperation::SUM: s.sum += v; break;
        case FoldOperation::MIN: s.extreme = v < s.extreme ? v : s.extreme; break;
        case FoldOperation::MAX: s.extreme = v > s.extreme ? v : s.extreme; break;
        case FoldOperation::MUL:
            if (_fixed100) {
                if (s.overflow) break;
                const Int128 p = static_cast<Int128>(s.hundredths) * v / 100;
                if (p < I64_REGULAR_MIN || p > I64_REGULAR_MAX) s.overflow = true;
                else s.hundredths = static_cast<std::int64_t>(p);
            } else if (v == 0) {
                s.zero = true;
            } else {
                if (v < 0) s.negative = !s.negative;
                const std::uint64_t m = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
                std::uint64_t product;
                if (s.overflow || __builtin_mul_overflow(s.magnitude, m, &product)) s.overflow = true;
                else s.magnitude = product;
            }
            break;
        }
    }

    void add_double(double v) {
        _seen = true;
        switch (_operation) {
        case FoldOperation::SUM: _block += v; break;
        case FoldOperation::MIN: _double = v < _double ? v : _double; break;
        case FoldOperation::MAX: _double = v > _double ? v : _double; break;
        case FoldOperation::MUL: _double *= v; break;
        }
    }

    void add_text(const char *text) {
        if (!_text) {
            _text.emplace(text);
            return;
        }
        switch (_operation) {
        case FoldOperation::SUM: *_text += text; break;
        case FoldOperation::MIN:
            if (Semantics::text_order(text, _text->c_str(), _collator) < 0) *_text = text;
            break;
        case FoldOperation::MAX:
            if (Semantics::text_order(text, _text->c_str(), _collator) > 0) *_text = text;
            break;
        case FoldOperation::MUL: unreachable();
        }
    }

    void end_block() {
        _double += _block;
        _block = 0.0;
    }

    // The fold's value: error, null when nothing contributed, else the accumulator.
    Value result(const AnnotatedFunctionCall &call, const Value &error_value) {
        end_block();
        if (_error) return error_value;
        const TypeInterpretation interpretation = call.interpretation();
        if (_kind == PhysicalKind::TEXT) return _text ? Value::string(std::move(*_text)) : call.null_result();
        if (!_seen) return call.null_result();
        if (_kind == PhysicalKind::F64) return Value::from_double(_double);
        const PeriodCalendarPtr calendar = call.type().is_period() ? call.type().period_calendar() : PeriodCalendarPtr();
        std::optional<Int128> exact;
        switch (_operation) {
        case FoldOperation::SUM: exact = _integer.sum; break;
        case FoldOperation::MIN:
        case FoldOperation::MAX: exact = _integer.extreme; break;
        case FoldOperation::MUL:
            if (_fixed100) {
                if (!_integer.overflow) exact = _integer.hundredths;
            } else if (_integer.zero) {
                exact = 0;
            } else if (!_integer.overflow) {
                exact = _integer.negative ? -static_cast<Int128>(_integer.magnitude) : static_cast<Int128>(_integer.magnitude);
            }
            break;
        }
        // Beyond the numbers of the value model: the error value, never a wrapped number.
        if (!exact || *exact < I64_REGULAR_MIN || *exact > I64_REGULAR_MAX) return call.unknown_result();
        return value_of_accumulator(interpretation, static_cast<std::int64_t>(*exact), calendar);
    }

private:
    FoldOperation _operation;
    PhysicalKind _kind;
    bool _fixed100;
    const icu::Collator *_collator;
    bool _error = false;
    bool _seen = false;
    IntegerState _integer;
    double _double = 0.0;
    double _block = 0.0;
    std::optional<std::string> _text;
};

// Adds entry i of a vector in the encoding of the argument's interpretation to the fold of the
// result's kind (integers become hundredths for a fixed100 fold and doubles for a double fold,
// fixed100s doubles).
void _add_entry(Accumulator &acc, PhysicalKind fold_kind, TypeInterpretation fold_interpretation,
                TypeInterpretation argument, const BatchVector &v, std::uint32_t i) {
    switch (physical_kind(argument)) {
    case PhysicalKind::I64: {
        const std::int64_t x = v.at<std::int64_t>(i);
        if (Encoding::is_error(x)) return acc.error();
        if (Encoding::is_null(x)) return;
        if (fold_kind == PhysicalKind::F64)
            return acc.add_double(argument == TypeInterpretation::FIXED100 ? static_cast<double>(x) / 100.0
                                                                            : static_cast<double>(x));
        if (fold_interpretation == TypeInterpretation::FIXED100 && argument == TypeInterpretation::INTEGER) {
            const std::int64_t h = Semantics::integer_as_hundredths(x);
            if (Encoding::is_error(h)) return acc.error();
            return acc.add_integer(h);
        }
        return acc.add_integer(x);
    }
    case PhysicalKind::I32: {
        const std::int32_t x = v.at<std::int32_t>(i);
        if (Encoding::is_error(x)) return acc.error();
        if (Encoding::is_null(x)) return;
        return acc.add_integer(x);
    }
    case PhysicalKind::F64: {
        const double x = v.at<double>(i);
        if (Encoding::is_error(x)) return acc.error();
        if (Encoding::is_null(x)) return;
        if (fold_kind != PhysicalKind::F64) unreachable();
        return acc.add_double(x);
    }
    case PhysicalKind::BOOL: {
        const std::uint8_t x = v.at<std::uint8_t>(i);
        if (Encoding::is_error(x)) return acc.error();
        if (Encoding::is_null(x)) return;
        return acc.add_integer(x);
    }
    case PhysicalKind::TEXT: {
        const char *x = v.at<const char *>(i);
        if (Encoding::is_error(x)) return acc.error();
        if (Encoding::is_null(x)) return;
        if (fold_kind != PhysicalKind::TEXT) unreachable();
        return acc.add_text(x);
    }
    }
}

// Whether the batch path computes the sub-graph exactly as the row path does inside a summary:
// side-table reads and previous-row calls look at the context's current index, which the batch
// path moves per row; those sub-graphs go row by row.
bool _batch_safe(const AnnotatedExpression &node) {
    bool safe = true;
    walk_subtree(node, [&](const AnnotatedExpression &n) {
        if (n.has_preevaluated_value()) return 1;
        const auto *call = dynamic_cast<const AnnotatedFunctionCall *>(n.is_typed() ? &n : nullptr);
        if (n.uses_side_table() || (call && call->form() && call->form()->order_dependent)) {
            safe = false;
            return 2;
        }
        return 0;
    });
    return safe;
}

// The raw cell of a column at a row as the batch encoding of its interpretation, into entry i.
void _cell_into(BatchContext &batch, BatchVector &out, std::uint32_t i, const Table::RawColumn &column, std::uint32_t row) {
    store_value(batch, out, i, Value::from_cell(column, row));
}

} // namespace

const Table::RawColumn *plain_column_argument(const InterpreterColumnContext &context, const AnnotatedFunctionCall &call) {
    if (call.num_sub_expressions() == 0) return nullptr;
    const auto *value = dynamic_cast<const AnnotatedValueCall *>(call.argument(0));
    if (!value || !value->is_typed() || value->has_preevaluated_value()) return nullptr;
    if (value->column_index() >= context.table.column_count()) return nullptr;
    const Table::RawColumn &column = context.table.column(value->column_index());
    if (column.type() != value->type() && column.type().code() != value->type().code()) return nullptr;
    if (!column.head() && column.row_count() != 0) return nullptr;
    return &column;
}

// ---- the one-pass fold of plain columns ----

namespace {

template <class Cell>
struct CellRules {
    static bool regular(Cell v) { return !Table::CellSentinels<Cell>::is_sentinel(v); }
    static bool error(Cell v) {
        if constexpr (std::is_floating_point_v<Cell>) return v != v;
        else return v == Table::CellSentinels<Cell>::error;
    }
};

// The partial result of one group in one block.
template <class T>
struct Part {
    T value{};
    std::uint8_t seen = 0;
    std::uint8_t error = 0;
};

// The largest of n numbers (a loop that vectorises); 0 for none.
template <class T>
T _largest(const T *values, std::uint32_t n) {
    T m = 0;
    for (std::uint32_t i = 0; i < n; ++i) m = values[i] > m ? values[i] : m;
    return m;
}

// One block of positions [first, end): each group's partial sum or extreme of the column. The row
// numbers and group numbers of the block are checked once, before the cells are read.
template <FoldOperation Op, class Cell, class Acc, class GroupNumber, bool HasRows, bool HasGroups>
void _fold_block(const Cell *cells, std::uint32_t row_count, const std::uint32_t *rows, std::uint32_t first,
                 std::uint32_t end, const GroupNumber *groups, std::uint32_t group_count, Part<Acc> *parts, Acc start) {
    for (std::uint32_t g = 0; g < group_count; ++g) parts[g].value = start;
    if (first >= end) return;
    if constexpr (HasRows) {
        const std::uint32_t largest = _largest(rows + first, end - first);
        if (largest >= row_count) Table::_column_check_index(largest, row_count);
    }
    if constexpr (HasGroups) {
        if (static_cast<std::uint32_t>(_largest(groups + first, end - first)) >= group_count)
            throw VANTREL_INTERNAL_ERROR("group number out of range");
    }
    for (std::uint32_t p = first; p < end; ++p) {
        std::uint32_t row = p;
        if constexpr (HasRows) row = rows[p];
        std::uint32_t g = 0;
        if constexpr (HasGroups) g = static_cast<std::uint32_t>(groups[p]);
        Cell v;
        std::memcpy(&v, cells + row, sizeof(Cell));
        Part<Acc> &part = parts[g];
        if (CellRules<Cell>::regular(v)) [[likely]] {
            const Acc x = static_cast<Acc>(v);
            if constexpr (Op == FoldOperation::SUM) part.value += x;
            else if constexpr (Op == FoldOperation::MIN) part.value = x < part.value ? x : part.value;
            else part.value = x > part.value ? x : part.value;
            part.seen = 1;
        } else if (CellRules<Cell>::error(v)) {
            part.error = 1;
        }
    }
}

template <FoldOperation Op, class Cell, class Acc, class GroupNumber>
void _fold_block(const Cell *cells, std::uint32_t row_count, const std::uint32_t *rows, std::uint32_t first,
                 std::uint32_t end, const GroupNumber *groups, std::uint32_t group_count, Part<Acc> *parts, Acc start) {
    if (rows) {
        if (groups) _fold_block<Op, Cell, Acc, GroupNumber, true, true>(cells, row_count, rows, first, end, groups, group_count, parts, start);
        else _fold_block<Op, Cell, Acc, GroupNumber, true, false>(cells, row_count, rows, first, end, groups, group_count, parts, start);
    } else {
        if (groups) _fold_block<Op, Cell, Acc, GroupNumber, false, true>(cells, row_count, rows, first, end, groups, group_count, parts, start);
        else _fold_block<Op, Cell, Acc, GroupNumber, false, false>(cells, row_count, rows, first, end, groups, group_count, parts, start);
    }
}

// Positions [first, first + count) in blocks of a fixed size (never below FOLD_BLOCK_ROWS; larger
// when there are many groups, so that the partial results stay small); the blocks run in
// parallel, each group's partials are combined in block order.
template <FoldOperation Op, class Cell, class Acc>
std::vector<Value> _fold_column(const Env &env, const Table::RawColumn &column, const Table::WorkingSet *working_set,
                                std::uint32_t first, std::uint32_t count, const GroupNumbers &groups,
                                std::uint32_t group_count, const ColumnFold &fold) {
    const Cell *cells = static_cast<const Cell *>(column.head());
    const std::uint32_t row_count = column.row_count();
    const std::uint32_t *rows = working_set ? working_set->data() : nullptr;
    if (!rows && count && std::uint64_t(first) + count > row_count) Table::_column_check_index(first + count - 1, row_count);
    std::uint64_t block = FOLD_BLOCK_ROWS;
    constexpr std::uint64_t most_partials = std::uint64_t{1} << 24;
    if (group_count > 1 && std::uint64_t(count) / block * group_count > most_partials)
        block = std::max<std::uint64_t>(block, std::uint64_t(count) * group_count / most_partials + 1);
    const std::uint64_t blocks = count == 0 ? 0 : (count + block - 1) / block;
    std::vector<Part<Acc>> parts(static_cast<std::size_t>(blocks * group_count));

    Acc start{};
    if constexpr (Op == FoldOperation::MIN) {
        if constexpr (std::is_floating_point_v<Acc>) start = std::numeric_limits<double>::infinity();
        else start = largest_regular_value(fold.result_type);
    } else if constexpr (Op == FoldOperation::MAX) {
        if constexpr (std::is_floating_point_v<Acc>) start = -std::numeric_limits<double>::infinity();
        else start = smallest_regular_value(fold.result_type);
    }
    auto run = [&](std::uint64_t b0, std::uint64_t b1) {
        for (std::uint64_t b = b0; b < b1; ++b) {
            const auto begin = static_cast<std::uint32_t>(first + b * block);
            const auto end = static_cast<std::uint32_t>(std::min<std::uint64_t>(first + (b + 1) * block, std::uint64_t(first) + count));
            Part<Acc> *out = parts.data() + b * group_count;
            switch (groups.numbers ? groups.width : 0) {
            case 0:
                _fold_block<Op, Cell, Acc, std::uint8_t>(cells, row_count, rows, begin, end, nullptr, group_count, out, start);
                break;
            case 1:
                _fold_block<Op>(cells, row_count, rows, begin, end, static_cast<const std::uint8_t *>(groups.numbers),
                                group_count, out, start);
                break;
            case 2:
                _fold_block<Op>(cells, row_count, rows, begin, end, static_cast<const std::uint16_t *>(groups.numbers),
                                group_count, out, start);
                break;
            default:
                _fold_block<Op>(cells, row_count, rows, begin, end, static_cast<const std::uint32_t *>(groups.numbers),
                                group_count, out, start);
                break;
            }
        }
    };
    const std::uint64_t threads = max_thread_count(env);
    if (threads <= 1 || blocks <= 1) {
        run(0, blocks);
    } else {
        oneapi::tbb::task_arena arena(static_cast<int>(std::min<std::uint64_t>(threads, blocks)));
        arena.execute([&] {
            oneapi::tbb::parallel_for(oneapi::tbb::blocked_range<std::uint64_t>(0, blocks, 1),
                                      [&](const oneapi::tbb::blocked_range<std::uint64_t> &r) { run(r.begin(), r.end()); },
                                      oneapi::tbb::simple_partitioner());
        });
    }

    const TypeInterpretation interpretation = fold.result_type.interpretation();
    const PeriodCalendarPtr calendar =
        fold.result_type.is_period() ? fold.result_type.period_calendar() : PeriodCalendarPtr();
    std::vector<Value> results(group_count);
    for (std::uint32_t g = 0; g < group_count; ++g) {
        bool error = false, seen = false;
        std::conditional_t<std::is_floating_point_v<Acc>, double, Int128> total{};
        if constexpr (Op != FoldOperation::SUM) total = start;
        for (std::uint64_t b = 0; b < blocks; ++b) {
            const Part<Acc> &part = parts[b * group_count + g];
            error = error || part.error;
            if (!part.seen) continue;
            seen = true;
            if constexpr (Op == FoldOperation::SUM) total += part.value;
            else if constexpr (Op == FoldOperation::MIN) total = part.value < total ? part.value : total;
            else total = part.value > total ? part.value : total;
        }
        if (error) results[g] = fold.error_value;
        else if (!seen) results[g] = Value::null_of(interpretation, calendar);
        else if constexpr (std::is_floating_point_v<Acc>) results[g] = Value::from_double(total);
        else if (total < I64_REGULAR_MIN || total > I64_REGULAR_MAX) results[g] = Value::unknown_of(interpretation, calendar);
        else results[g] = value_of_accumulator(interpretation, static_cast<std::int64_t>(total), calendar);
    }
    return results;
}

template <FoldOperation Op>
std::vector<Value> _fold_column_by_cell(const Env &env, const Table::WorkingSet *working_set, std::uint32_t first,
                                        std::uint32_t count, const GroupNumbers &groups, std::uint32_t group_count,
                                        const ColumnFold &fold) {
    const Table::RawColumn &column = *fold.column;
    const ColumnType &type = column.type();
    const auto go = [&](auto cell, auto acc) {
        using Cell = decltype(cell);
        using Acc = decltype(acc);
        return _fold_column<Op, Cell, Acc>(env, column, working_set, first, count, groups, group_count, fold);
    };
    if (type.is_double()) return go(double(), double());
    // Sums of cells up to 4 bytes fit 64 bits within a block; 8-byte cells are summed in 128.
    switch (type.code() & 0x1C) {
    case 0x00: return go(std::uint8_t(), std::int64_t());
    case 0x04: return go(std::int8_t(), std::int64_t());
    case 0x08: return go(std::uint16_t(), std::int64_t());
    case 0x0C: return go(std::int16_t(), std::int64_t());
    case 0x10: return go(std::uint32_t(), std::int64_t());
    case 0x14: return go(std::int32_t(), std::int64_t());
    case 0x1C:
        if constexpr (Op == FoldOperation::SUM) return go(std::int64_t(), Int128());
        else return go(std::int64_t(), std::int64_t());
    default: unreachable();
    }
}

std::vector<Value> _fold_column_range(const Env &env, const Table::WorkingSet *working_set, std::uint32_t first,
                                      std::uint32_t count, const GroupNumbers &groups, std::uint32_t group_count,
                                      const ColumnFold &fold) {
    VANTREL_ASSERT(fold.column && !fold.column->type().is_string());
    switch (fold.operation) {
    case FoldOperation::SUM: return _fold_column_by_cell<FoldOperation::SUM>(env, working_set, first, count, groups, group_count, fold);
    case FoldOperation::MIN: return _fold_column_by_cell<FoldOperation::MIN>(env, working_set, first, count, groups, group_count, fold);
    case FoldOperation::MAX: return _fold_column_by_cell<FoldOperation::MAX>(env, working_set, first, count, groups, group_count, fold);
    case FoldOperation::MUL: break;
    }
    unreachable();
}

} // namespace

std::vector<std::vector<Value>> fold_columns_by_group(const Env &env, const Table::WorkingSet *working_set,
                                                      std::uint32_t position_count, const GroupNumbers &groups,
                                                      std::uint32_t group_count, const std::vector<ColumnFold> &folds) {
    std::vector<std::vector<Value>> results;
    results.reserve(folds.size());
    for (const ColumnFold &fold : folds)
        results.push_back(_fold_column_range(env, working_set, 0, position_count, groups, group_count, fold));
    return results;
}

// ---- the fold of one call ----

Value fold_group(InterpreterColumnContext &context, const AnnotatedFunctionCall &call, FoldOperation operation) {
    if (context.position_count <= 0) return call.null_result();
    const ColumnType &result_type = call.type();
    const Table::RawColumn *column = plain_column_argument(context, call);
    const AnnotatedExpression *filter = call.extra_argument();
    const auto first = static_cast<std::uint32_t>(context.first_position);
    const auto count = static_cast<std::uint32_t>(context.position_count);

    // A plain column read directly: a raw error cell gives the error of a type that may hold
    // errors, else its null.
    const Value raw_error = result_type.is_unknowable() ? call.unknown_result() : call.null_result();
    if (column && !filter && operation != FoldOperation::MUL && !column->type().is_string() &&
        !column->type().is_boolean() && column->type().interpretation() == result_type.interpretation()) {
        ColumnFold fold{operation, column, result_type, raw_error};
        return _fold_column_range(context.env, context.working_set, first, count, GroupNumbers(), 1, fold).front();
    }

    const AnnotatedExpression *argument = call.argument(0);
    const std::shared_ptr<const icu::Collator> collator =
        physical_kind(result_type.interpretation()) == PhysicalKind::TEXT ? context.env.collator() : nullptr;
    Accumulator acc(operation, result_type, collator.get());
    const PhysicalKind fold_kind = physical_kind(result_type.interpretation());
    const TypeInterpretation argument_interpretation = argument->interpretation();
    const Value &error_value = column ? raw_error : call.unknown_result();

    if (!_batch_safe(*argument) || (filter && !_batch_safe(*filter))) {
        // Row by row, with the block boundaries of the batch path.
        BatchContext batch(context);
        BatchContext::Scratch one(batch, argument_interpretation);
        for (std::uint32_t done = 0; done < count;) {
            InterpreterRowContext row{&context, context.row_at(first + done)};
            bool take = true;
            if (filter) {
                const Value keep = filter->evaluate(row);
                if (keep.is_unknown()) acc.error();
                take = keep.is_normal() && keep.boolean_value();
            }
            if (take) {
                batch.start_batch(first + done, 1);
                store_value(batch, *one, 0, argument->evaluate(row));
                _add_entry(acc, fold_kind, result_type.interpretation(), argument_interpretation, *one, 0);
            }
            if (++done % FOLD_BLOCK_ROWS == 0) acc.end_block();
        }
        return acc.result(call, error_value);
    }

    BatchContext batch(context);
    BatchContext::Scratch values(batch, argument_interpretation);
    std::optional<BatchContext::Scratch> keep;
    if (filter) keep.emplace(batch, TypeInterpretation::BOOLEAN);
    BatchContext::SelectionScratch passing(batch);
    for (std::uint32_t done = 0; done < count;) {
        const std::uint32_t size = std::min(BATCH_ROWS, count - done);
        batch.start_batch(first + done, size);
        Selection selection = batch.all();
        if (filter) {
            filter->evaluate_batch(batch, selection, **keep);
            std::uint32_t n = 0;
            for (std::uint32_t i = 0; i < size; ++i) {
                const std::uint8_t k = (*keep)->at<std::uint8_t>(i);
                if (k == Encoding::BOOL_ERROR) acc.error();
                else if (k == 1) passing.positions[n++] = static_cast<std::uint16_t>(i);
            }
            selection = Selection{n, passing.positions};
        }
        if (column) {
            values->writable<std::uint8_t>();
            selection.for_each([&](std::uint32_t i) { _cell_into(batch, *values, i, *column, batch.row(i)); });
        } else if (selection.count) {
            argument->evaluate_batch(batch, selection, *values);
        }
        selection.for_each(
            [&](std::uint32_t i) { _add_entry(acc, fold_kind, result_type.interpretation(), argument_interpretation, *values, i); });
        done += size;
        if (done % FOLD_BLOCK_ROWS == 0) acc.end_block();
    }
    return acc.result(call, error_value);
}

} // namespace Vantrel::ExpressionSemantics::Evaluator
