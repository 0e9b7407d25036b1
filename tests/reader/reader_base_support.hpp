// Helpers of the reader-base tests: an environment with a chosen locale, the cells of a finished
// column as texts, and a reader fixture.
#pragma once

#include "reader/reader_base.hpp"

#include "tests/reader/reader_test_support.hpp"

#include "table/raw_column.hpp"
#include "table/raw_table.hpp"

#include "types/date_value.hpp"
#include "types/datetime_value.hpp"

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace VantrelTest {

// An environment whose locale is set explicitly.
struct LocaleEnv : Vantrel::Env {
    LocaleEnv(Vantrel::Logger logger_, std::string locale) : Vantrel::Env(std::move(logger_)) { _locale = std::move(locale); }
};

// A cell as text: "<null>", "<error>", integers and period indexes in decimal, fixed100 as
// "f:<hundredths>", doubles as "d:<shortest text>", dates and datetimes in the default format,
// booleans as true/false, strings as they are.
inline std::string cell_text(const Vantrel::Table::RawColumn &column, std::uint32_t row) {
    using namespace Vantrel;
    const auto &type = column.type();
    const void *cell = column.get_ptr(row);
    if (type.is_string()) {
        const StringValue v = column.get_string(row);
        if (v.is_unknown()) return "<error>";
        if (v.is_null()) return "<null>";
        return v.raw();
    }
    if (type.is_double()) {
        const double x = Table::_get_double(type, cell).raw();
        if (std::isnan(x)) return "<error>";
        if (x == -HUGE_VAL) return "<null>";
        std::ostringstream out;
        out.precision(17);
        out << "d:" << x;
        return out.str();
    }
    if (type.is_boolean()) {
        const auto raw = Table::_get_boolean(type, cell).raw();
        return raw == BooleanValue::null_raw ? "<null>" : raw == BooleanValue::unknown_raw ? "<error>" : raw ? "true" : "false";
    }
    if (column.is_error(row)) return "<error>";
    if (column.is_null(row)) return "<null>";
    if (type.is_integer()) return std::to_string(Table::_get_integer(type, cell, true).raw());
    if (type.is_fixed100()) return "f:" + std::to_string(Table::_get_fixed100(type, cell).raw());
    if (type.is_date()) return Table::_get_date(type, cell).to_string();
    if (type.is_period()) return "p:" + std::to_string(Table::_get_period(type, cell).raw());
    if (type.is_datetime()) return Table::_get_datetime(type, cell).to_string();
    return "?";
}

inline std::vector<std::string> column_texts(const Vantrel::Table::RawColumn &column) {
    std::vector<std::string> texts;
    for (std::uint32_t r = 0; r < column.row_count(); ++r) texts.push_back(cell_text(column, r));
    return texts;
}

// The chunk table released into raw columns.
inline Vantrel::Table::ReleasedRawTable release_table(Vantrel::ChunkTable::ChunkTable &table) {
    Vantrel::Env env(quiet_logger());
    return table.release(env);
}

} // namespace VantrelTest
