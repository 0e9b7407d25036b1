#include "expression_semantics/runtime/support_functions.hpp"

#include "expressions/statistical_tables.hpp"

#include <cstdio>
#include <iostream>

namespace Vantrel::ExpressionSemantics {

double control_chart_c4(std::int64_t n) { return _c4(n); }
double control_chart_d2(std::int64_t n) { return _d2(n); }
double control_chart_d3(std::int64_t n) { return _d3(n); }

void bounds_check_failed(std::uint32_t row_count, std::uint32_t row) {
    char message[128];
    std::snprintf(message, sizeof message, "Failed bounds check: tried to read row %u of %u rows.", row, row_count);
    std::cerr << message << '\n' << std::flush;
    // An internal inconsistency of generated code: the request fails, the engine serves on.
    throw VANTREL_INTERNAL_ERROR(message);
}

Logger *logger_swap_out(Logger **slot) {
    Logger *previous = *slot;
    *slot = new Logger(Logger::Sink(&Logger::discard_sink));
    return previous;
}

void logger_restore(Logger **slot, Logger *logger) {
    Logger *silent = *slot;
    *slot = logger;
    delete silent;
}

} // namespace Vantrel::ExpressionSemantics
