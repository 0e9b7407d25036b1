// Small run-time functions of compiled code: the control-chart constants, the stop of a failed
// bounds check, and the silencing of the log around code whose errors are caught.
#pragma once

#include "expression_semantics/runtime/runtime_values.hpp"

#include <cstdint>

namespace Vantrel::ExpressionSemantics {

// c4(n), d2(n) and d3(n) of a sample size n (NaN for n <= 1; c4 1.0 and d2, d3 NaN beyond their
// tables), from the process-wide tables, between table points linearly in n.
double control_chart_c4(std::int64_t n);
double control_chart_d2(std::int64_t n);
double control_chart_d3(std::int64_t n);

// A row index that is not below the row count: writes "Failed bounds check: tried to read row
// <row> of <count> rows." to standard error and fails the request with that message (the
// process goes on). Generated code must not read the row after this call returns through a
// callback-table entry: the entry keeps the error for the caller, which rethrows it.
void bounds_check_failed(std::uint32_t row_count, std::uint32_t row);

// Puts a new logger that discards what it gets into the slot and returns the one that was there.
Logger *logger_swap_out(Logger **slot);
// Puts the logger back and destroys the one in the slot (made by logger_swap_out), if any.
void logger_restore(Logger **slot, Logger *logger);

} // namespace Vantrel::ExpressionSemantics
