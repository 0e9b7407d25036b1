// The group fold of the summing, multiplying, minimum and maximum calls: argument 0 of a call
// folded over the rows of an interpreter column context's range (through the call's filter), and
// the one-pass fold of plain columns over many groups that the interpreted summaries use.
//
// Rules (the value model): an error value or error cell anywhere gives the error value; null
// values and null cells are skipped; a group in which nothing contributed gives null.
//
// Exactness and order: integer sums are kept exactly (128 bits) and integer products exactly
// (sign and magnitude), so the order in which rows are added cannot change them; a result outside
// the signed 64-bit numbers of the value model is the error value (never a wrapped number). Double
// sums add fixed blocks of FOLD_BLOCK_ROWS positions, each from left to right, and then the block
// sums in block order, so a fold gives the same bits on one thread or many.
#pragma once

#include "expression_semantics/annotated/annotated_expression.hpp"
#include "expression_semantics/annotated/interpreter_context.hpp"

#include <cstdint>
#include <vector>

namespace Vantrel::Table {
class RawColumn;
}

namespace Vantrel::ExpressionSemantics::Evaluator {

enum class FoldOperation : std::uint8_t { SUM, MIN, MAX, MUL };

inline constexpr std::uint32_t FOLD_BLOCK_ROWS = 65536;

// The largest and smallest regular (non-sentinel) values of an integer-like cell type: the start
// of a minimum and of a maximum. InternalError "Unreachable" for unsigned 8-byte cells.
std::int64_t largest_regular_value(const Table::ColumnType &type);
std::int64_t smallest_regular_value(const Table::ColumnType &type);

// The value of a 64-bit accumulator as a value of the interpretation: integers, fixed100s and
// datetimes as 64-bit encodings, dates and periods as 32-bit ones (periods with the calendar), so
// that an accumulator on a reserved null or error number becomes null or error.
Value value_of_accumulator(TypeInterpretation interpretation, std::int64_t accumulator,
                           const PeriodCalendarPtr &calendar = {});

// Argument 0 of the call folded over the context's range. Texts: the minimum and maximum by the
// environment's collator (ties by bytes), the sum appends in row order; products of texts are an
// internal error.
Value fold_group(InterpreterColumnContext &context, const AnnotatedFunctionCall &call, FoldOperation operation);

// The column that argument 0 of the call reads directly (value() of a column of the context's
// table with cells), or null.
const Table::RawColumn *plain_column_argument(const InterpreterColumnContext &context, const AnnotatedFunctionCall &call);

// The group number of every position of a range: 1, 2 or 4 bytes per position.
struct GroupNumbers {
    const void *numbers = nullptr;
    std::uint8_t width = 4;

    GroupNumbers() = default;
    explicit GroupNumbers(const std::vector<std::uint8_t> &v) : numbers(v.data()), width(1) {}
    explicit GroupNumbers(const std::vector<std::uint16_t> &v) : numbers(v.data()), width(2) {}
    explicit GroupNumbers(const std::vector<std::uint32_t> &v) : numbers(v.data()), width(4) {}
    std::uint32_t at(std::uint32_t position) const;
};

// One plain-column fold of the one-pass grouped fold: a sum, minimum or maximum of a column that
// is neither a string nor a boolean column, with the result type of the call.
struct ColumnFold {
    FoldOperation operation = FoldOperation::SUM;
    const Table::RawColumn *column = nullptr;
    Table::ColumnType result_type;
    // The value of a group that met an error cell.
    Value error_value;
};

// Every fold over every group in one pass over positions 0 .. position_count - 1 (rows through
// the working set when given): result[f][g]. Rows are split into blocks of fixed positions that
// run on oneTBB up to the environment's thread limit; the results do not depend on the number of
// threads. A group number at or beyond group_count fails "group number out of range".
std::vector<std::vector<Value>> fold_columns_by_group(const Env &env, const Table::WorkingSet *working_set,
                                                      std::uint32_t position_count, const GroupNumbers &groups,
                                                      std::uint32_t group_count, const std::vector<ColumnFold> &folds);

} // namespace Vantrel::ExpressionSemantics::Evaluator
