// Helpers of the summarising tests: columns from vectors (std::nullopt is null), an environment
// whose log is kept, inputs over a table, and cells read back as text.
#pragma once

#include "expression_semantics/env.hpp"
#include "expressions/expression_parser.hpp"
#include "genesis/summarize/summarize.hpp"
#include "genesis/summarize/summary_routes.hpp"
#include "table/cell_dispatch.hpp"
#include "table/raw_column.hpp"
#include "table/raw_table.hpp"

#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace Vantrel::Genesis::Testing {

using Table::CellSentinels;
using Table::ColumnType;
using Table::RawColumn;
using Table::RawTable;
using Table::TypeInterpretation;
using Table::TypeSignedness;
using Table::TypeWidth;

// Restores the summariser's roads when the scope ends (tests replace them with stand-ins).
struct RouteGuard {
    SummaryRoutes saved = summary_routes();
    ~RouteGuard() { summary_routes() = saved; }
};

inline ExpressionSemantics::Env test_env() {
    return ExpressionSemantics::Env(Logger(Logger::Sink()), nullptr, std::string(), nullptr);
}

// Cells of type Cell; nullopt is the null code, `unknown` rows hold the unknown code.
template <class Cell>
RawColumn column_of(const std::string &name, ColumnType type, const std::vector<std::optional<Cell>> &values,
                    const std::vector<std::size_t> &unknown = {}) {
    bool has_null = false;
    for (const auto &v : values) has_null |= !v;
    if (has_null) type = type.with_nulls();
    if (!unknown.empty()) type = type.with_unknowns();
    RawColumn c(name, type, static_cast<std::uint32_t>(values.size()));
    if (values.empty()) return c;
    Cell *cells = static_cast<Cell *>(c.writable_head());
    for (std::size_t r = 0; r < values.size(); ++r) cells[r] = values[r] ? *values[r] : CellSentinels<Cell>::null;
    for (std::size_t r : unknown) cells[r] = CellSentinels<Cell>::error;
    return c;
}

inline ColumnType int_type(unsigned width) {
    return ColumnType(TypeInterpretation::INTEGER, ColumnType::convert_width(static_cast<std::uint8_t>(width)), TypeSignedness::SIGNED);
}
inline ColumnType fixed_type() { return ColumnType(TypeInterpretation::FIXED100, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED); }
inline ColumnType double_type() { return ColumnType(TypeInterpretation::DOUBLE, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED); }
inline ColumnType date_type() { return ColumnType::date_column(4, TypeSignedness::SIGNED); }

inline std::shared_ptr<RawTable> table_of(std::vector<RawColumn> columns) {
    return std::make_shared<RawTable>(Table::TableProperties(), std::move(columns));
}

// An input whose materializers give its top set.
inline GenesisInputWithWorkingSetMaterializers input_of(std::shared_ptr<const RawTable> table,
                                                        std::optional<std::vector<std::uint32_t>> rows = std::nullopt) {
    const std::uint32_t n = table->row_count();
    Table::WorkingSetContainer top = rows ? Table::WorkingSetContainer(Table::WorkingSet(rows->size(), rows->data()))
                                          : Table::WorkingSetContainer(n);
    GenesisInput input(Name("t"), std::move(table), std::move(top));
    auto current = [input] { return input.top_set(); };
    return {input, current, current};
}

inline ColumnDefinition dimension(const std::string &name) { return ColumnDefinition(Origin("t.dims", 1, 1), Name(name), std::nullopt); }
inline ColumnDefinition summary(const std::string &name, const std::string &text) {
    return ColumnDefinition(Origin("t.sums", 1, 1), Name(name), Expressions::parse_expression(text));
}

// A cell as text: "NULL", "ERR", the number, or the string.
inline std::string cell_text(const RawColumn &c, std::uint32_t r) {
    const ColumnType &t = c.type();
    if (t.is_double()) {
        double v;
        std::memcpy(&v, c.get_ptr(r), 8);
        if (v != v) return "ERR";
        if (v == CellSentinels<double>::null) return "NULL";
        std::ostringstream out;
        out.precision(17);
        out << v;
        return out.str();
    }
    std::int64_t v = 0;
    bool error = false, null = false;
    Table::dispatch_integer_cells(t, "cells", [&](auto tag) {
        using Cell = typename decltype(tag)::type;
        Cell x;
        std::memcpy(&x, c.get_ptr(r), sizeof x);
        error = x == CellSentinels<Cell>::error;
        null = x == CellSentinels<Cell>::null;
        v = static_cast<std::int64_t>(x);
    });
    if (error) return "ERR";
    if (null) return "NULL";
    if (t.is_string()) return c.string_table().get(static_cast<Table::StringIndex>(v));
    if (t.is_fixed100()) {
        std::ostringstream out;
        out << (v < 0 ? "-" : "") << (v < 0 ? -v : v) / 100 << "." << ((v < 0 ? -v : v) % 100 < 10 ? "0" : "")
            << (v < 0 ? -v : v) % 100;
        return out.str();
    }
    return std::to_string(v);
}

inline std::vector<std::string> column_texts(const RawColumn &c) {
    std::vector<std::string> out;
    for (std::uint32_t r = 0; r < c.row_count(); ++r) out.push_back(cell_text(c, r));
    return out;
}

} // namespace Vantrel::Genesis::Testing
