#include "expression_semantics/runtime/summary_functions.hpp"

#include "table/column_type.hpp"
#include "table/percentile.hpp"

namespace Vantrel::ExpressionSemantics {

namespace {
Table::ColumnType _type(std::int16_t code) { return Table::ColumnType(static_cast<std::uint16_t>(code)); }
} // namespace

double percentile_of_cells(const void *values, std::uint32_t *rows, std::uint32_t count, std::int16_t type_code,
                           double percent, const Vantrel::Env *env) {
    return Table::percentile(values, rows, count, _type(type_code), percent, *env);
}

double weighted_percentile_of_cells(const void *values, std::int16_t value_type_code, const void *weights,
                                    std::int16_t weight_type_code, const std::uint32_t *rows, std::uint32_t count,
                                    double percent, const Vantrel::Env *) {
    return Table::weighted_percentile(values, _type(value_type_code), weights, _type(weight_type_code), rows, count,
                                      percent);
}

std::uint32_t mode_row_of_cells(const void *values, std::int16_t type_code, std::uint32_t column_rows,
                                const std::uint32_t *rows, std::uint32_t count, const Vantrel::Env *env) {
    return Table::mode_row(values, _type(type_code), column_rows, rows, count, *env);
}

void hyperloglog_init(std::int8_t precision, HyperLogLogSketch *sketch) {
    if (hyperloglog_create(precision, *sketch) != 0) *sketch = HyperLogLogSketch{};
}

void hyperloglog_add_bytes(HyperLogLogSketch *sketch, const void *bytes, std::int64_t length) {
    if (!sketch->registers || length < 0) return;
    hyperloglog_add(*sketch, bytes, static_cast<std::size_t>(length));
}

void hyperloglog_combine(HyperLogLogSketch *destination, const HyperLogLogSketch *source) {
    if (!source->registers) return;
    hyperloglog_merge(*destination, *source);
}

void hyperloglog_destroy(HyperLogLogSketch *sketch) {
    if (sketch->registers) hyperloglog_release(*sketch);
    *sketch = HyperLogLogSketch{};
}

double hyperloglog_size(const HyperLogLogSketch *sketch) {
    return sketch->registers ? hyperloglog_estimate(*sketch) : 0.0;
}

} // namespace Vantrel::ExpressionSemantics
