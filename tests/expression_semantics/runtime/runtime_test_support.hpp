// Helpers of the run-time function tests: a log that keeps its entries, calendars, and the Python
// oracle (runtime_oracle.py, run by the interpreter ctest names in PYTHON3).
#pragma once

#include "expression_semantics/runtime/callback_table.hpp"
#include "expression_semantics/runtime/runtime_values.hpp"

#include "table/calendar/calendar.hpp"
#include "tests/expression_semantics/oracle_script.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace runtime_test {

using namespace Vantrel;
using namespace Vantrel::ExpressionSemantics;

// The callback-table entry of the id, as a function of type F (compiled code's view of it).
template <class F>
F entry(Vantrel::Doziv::CallbackID id) {
    return reinterpret_cast<F>(Vantrel::Doziv::callback_table()[static_cast<std::size_t>(id)]);
}

// A request environment whose log keeps every entry and prints nothing.
struct TestEnv {
    Vantrel::Env env{Logger(Logger::Sink())};
    const Logger *logger() const { return &env.logger; }
    // The messages logged at error level, in order.
    std::vector<std::string> errors() const {
        std::vector<std::string> out;
        for (const LogEntry &entry : env.logger.entries())
            if (entry.level == LogLevel::ERROR) out.push_back(entry.message);
        return out;
    }
    std::vector<std::string> messages(LogLevel level) const {
        std::vector<std::string> out;
        for (const LogEntry &entry : env.logger.entries())
            if (entry.level == level) out.push_back(entry.message);
        return out;
    }
};

inline std::int32_t day(int year, int month, int day_of_month) { return days_from_civil_2000(year, month, day_of_month); }

// A text result as a string ("<NULL>" for the null string, "<UNKNOWN>" for the unknown one).
inline std::string text_of(const char *text) {
    if (text == nullptr) return "<NULL>";
    if (is_unknown_string(text)) return "<UNKNOWN>";
    return text;
}

// The lines the oracle prints for the arguments.
inline std::vector<std::string> oracle_lines(const std::string &arguments) {
    return expression_semantics_test::oracle_script_lines("runtime/runtime_oracle.py", arguments);
}

// The oracle's lines as rows of integers.
inline std::vector<std::vector<std::int64_t>> oracle_rows(const std::string &arguments) {
    std::vector<std::vector<std::int64_t>> rows;
    for (const std::string &line : oracle_lines(arguments)) {
        std::vector<std::int64_t> row;
        const char *p = line.c_str();
        char *end = nullptr;
        for (;;) {
            const long long v = std::strtoll(p, &end, 10);
            if (end == p) break;
            row.push_back(v);
            p = end;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// A calendar of the standard kind whose week starts on the given day.
inline std::unique_ptr<Table::Calendar::Calendar> standard_calendar(const char *week_start = "sunday") {
    auto calendar = std::make_unique<Table::Calendar::Calendar>(Name("Standard"));
    calendar->set_first_day_of_week(Name(week_start));
    return calendar;
}

} // namespace runtime_test
