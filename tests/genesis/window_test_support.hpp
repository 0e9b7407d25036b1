// Services for the window tests: a stand-in summariser (one input, plain dimension columns,
// sum(value("x")) and max(value("x")) summaries, totals, breaks, crosses) beside the genesis
// filter, add_columns and always-sum totals that windows use by default (counted, and add_columns
// made to fail at a chosen call). Enough to drive every window operation on tables whose expected
// results SQLite computes independently.
#pragma once

#include "genesis/plov_window_table.hpp"

#include "expressions/expression_parser.hpp"
#include "table/cell_access.hpp"
#include "table/raw_column.hpp"
#include "table/raw_table.hpp"

#include "common/vantrel_error.hpp"

#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace window_test {

using namespace Vantrel;
using Genesis::ColumnDefinition;
using Genesis::PlovWindowSortColumn;
using Genesis::PlovWindowTable;
using Table::ColumnType;
using Table::RawColumn;
using Table::RawTable;
using Table::WorkingSet;
using Table::WorkingSetContainer;

inline constexpr std::int64_t NUL64 = std::numeric_limits<std::int64_t>::min() + 1;
inline constexpr std::int32_t NUL32 = -2147483647;

inline ColumnType int64_type() {
    return ColumnType(Table::TypeInterpretation::INTEGER, Table::TypeWidth::EIGHT_BYTES, Table::TypeSignedness::SIGNED)
        .as_nullable();
}
inline ColumnType int32_type() {
    return ColumnType(Table::TypeInterpretation::INTEGER, Table::TypeWidth::FOUR_BYTES, Table::TypeSignedness::SIGNED)
        .as_nullable();
}

inline RawColumn int_column(const std::string &name, const std::vector<std::int32_t> &values) {
    RawColumn column(Name(name), int32_type(), static_cast<std::uint32_t>(values.size()));
    if (!values.empty()) std::memcpy(column.writable_head(), values.data(), values.size() * 4);
    return column;
}

inline RawColumn string_column(const std::string &name, const std::vector<std::string> &texts) {
    return Table::make_column(Name(name), texts, "en_US");
}

inline RawTable table_of(std::vector<RawColumn> columns) {
    Table::TableProperties properties;
    properties.set_locale("en_US");
    return RawTable(std::move(properties), std::move(columns));
}

inline Expressions::Expression parse(const std::string &text) {
    return Expressions::parse_expression(text, Origin("t.plov", 1, 1));
}

inline ColumnDefinition plain(const std::string &name) { return ColumnDefinition(Origin(), Name(name), std::nullopt); }
inline ColumnDefinition calc(const std::string &name, const std::string &expression) {
    return ColumnDefinition(Origin(), Name(name), parse(expression));
}

// The value of a cell as a 64-bit integer (string cells: their string index); nothing for null.
inline std::optional<std::int64_t> cell_value(const RawColumn &column, std::uint32_t row) {
    if (column.is_null(row)) return std::nullopt;
    if (column.type().interpretation() == Table::TypeInterpretation::STRING)
        return Table::_get_stringid(column.type(), column.get_ptr(row)).raw();
    return Table::_get_integer(column.type(), column.get_ptr(row), false).raw();
}

// Window cells read through the table interface (row by row, through the row indirection).
inline std::vector<std::optional<std::int64_t>> window_values(const Table::TableBase &table, unsigned column) {
    std::vector<std::optional<std::int64_t>> out;
    const ColumnType type = table.column_type(column);
    for (unsigned r = 0; r < table.row_count(); ++r) {
        const void *cell = table.get_ptr(r, column);
        if (type.interpretation() == Table::TypeInterpretation::STRING) {
            const auto id = Table::_get_stringid(type, cell).raw();
            out.push_back(id == -1 ? std::nullopt : std::optional<std::int64_t>(id));
        } else {
            const IntegerValue v = Table::_get_integer(type, cell, false);
            out.push_back(v.is_null() ? std::nullopt : std::optional<std::int64_t>(v.raw()));
        }
    }
    return out;
}

inline std::vector<std::string> window_texts(const Table::TableBase &table, unsigned column) {
    std::vector<std::string> out;
    for (unsigned r = 0; r < table.row_count(); ++r) {
        const StringValue value = Table::get_string(table, r, column);
        out.push_back(value.is_null() ? "<null>" : std::string(value.raw()));
    }
    return out;
}

inline std::vector<std::string> column_names(const Table::TableBase &table) {
    std::vector<std::string> out;
    for (unsigned c = 0; c < table.column_count(); ++c) out.push_back(table.column_name(c).text());
    return out;
}

inline std::vector<std::uint32_t> rows_of(const WorkingSetContainer &rows) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t i = 0; i < rows.row_count(); ++i) out.push_back(rows.row(i));
    return out;
}

inline void write_int64(RawColumn &column, std::uint32_t row, std::optional<std::int64_t> value) {
    const std::int64_t cell = value ? *value : NUL64;
    std::memcpy(column.get_writable_ptr(row), &cell, 8);
}

// ---- the stand-in summariser ----

class StandinBreaks : public Genesis::SummaryBreaks {
public:
    // Group g covers positions [starts[g], starts[g + 1]) of the row indirection; tuple_of gives
    // the cross tuple of the input row at each position (crosstabs only).
    StandinBreaks(std::vector<std::uint32_t> starts, std::vector<std::uint32_t> tuple_of)
        : _starts(std::move(starts)), _tuple_of(std::move(tuple_of)) {}

    mutable int join_calls = 0, cross_calls = 0;

    std::vector<WorkingSetContainer> join_rows(const std::vector<const WorkingSetContainer *> &row_indirections,
                                               const WorkingSet *selection, const Env &) const override {
        ++join_calls;
        std::vector<WorkingSetContainer> out;
        for (const WorkingSetContainer *rows : row_indirections) out.push_back(_rows(*rows, selection, nullptr));
        return out;
    }
    std::vector<WorkingSetContainer> cross_rows(const std::vector<WorkingSetContainer> &row_indirections,
                                                std::uint32_t, const std::vector<std::uint32_t> &tuple_ids,
                                                const WorkingSet *selection, const Env &) const override {
        ++cross_calls;
        const std::set<std::uint32_t> tuples(tuple_ids.begin(), tuple_ids.end());
        std::vector<WorkingSetContainer> out;
        for (const WorkingSetContainer &rows : row_indirections) out.push_back(_rows(rows, selection, &tuples));
        return out;
    }

private:
    WorkingSetContainer _rows(const WorkingSetContainer &rows, const WorkingSet *selection,
                              const std::set<std::uint32_t> *tuples) const {
        if (!selection && !tuples) return rows.shared_copy();
        WorkingSet ws;
        const std::uint32_t groups = static_cast<std::uint32_t>(_starts.size() - 1);
        const std::uint32_t n = selection ? selection->size() : groups;
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t g = selection ? (*selection)[i] : i;
            for (std::uint32_t p = _starts[g]; p < _starts[g + 1]; ++p)
                if (!tuples || tuples->count(_tuple_of[p])) ws.push_back(rows.row(p));
        }
        return WorkingSetContainer(std::move(ws));
    }

    std::vector<std::uint32_t> _starts;
    std::vector<std::uint32_t> _tuple_of;
};

struct Standin {
    // Failure injection: the n-th call (counted from 1) of the named service throws.
    int add_columns_calls = 0, fail_add_columns_at = 0;
    int cross_calls = 0, fail_cross_at = 0;
    int filter_calls = 0, print_calls = 0;
    // The input of the last filter.
    std::optional<Genesis::GenesisInput> last_filter_input;
    std::shared_ptr<const StandinBreaks> last_breaks;

    static std::optional<std::int64_t> sum_of(const RawColumn &column, const std::vector<std::uint32_t> &rows) {
        std::optional<std::int64_t> total;
        for (std::uint32_t r : rows)
            if (const auto v = cell_value(column, r)) total = total.value_or(0) + *v;
        return total;
    }

    // sum(value("c")) or max(value("c")) over the rows; anything else null.
    static std::optional<std::int64_t> summary_value(const ColumnDefinition &definition, const RawTable &table,
                                                     const std::vector<std::uint32_t> &rows) {
        const auto *call = definition.expression() ? definition.expression()->as_function_call() : nullptr;
        if (!call || (call->name() != "sum" && call->name() != "max")) return std::nullopt;
        const std::string name = call->argument(0).as_function_call()->argument(0).as_literal()->value().string_value();
        const RawColumn &column = table.column(*Table::find_column(table, Name(name)));
        if (call->name() == "sum") return sum_of(column, rows);
        std::optional<std::int64_t> best;
        for (std::uint32_t r : rows)
            if (const auto v = cell_value(column, r); v && (!best || *v > *best)) best = v;
        return best;
    }

    static RawColumn summary_column(const ColumnDefinition &definition, const RawTable &table,
                                    const std::vector<std::vector<std::uint32_t>> &groups) {
        RawColumn out(definition.name(), int64_type(), static_cast<std::uint32_t>(groups.size()));
        for (std::size_t g = 0; g < groups.size(); ++g)
            write_int64(out, static_cast<std::uint32_t>(g), summary_value(definition, table, groups[g]));
        return out;
    }

    using Key = std::vector<std::pair<int, std::int64_t>>;
    // Null first, then ascending values (string indexes follow collation order).
    static Key key_of(const std::vector<const RawColumn *> &columns, std::uint32_t row) {
        Key key;
        for (const RawColumn *column : columns) {
            const auto v = cell_value(*column, row);
            key.emplace_back(v ? 1 : 0, v.value_or(0));
        }
        return key;
    }
    static std::vector<const RawColumn *> columns_of(const RawTable &table, const std::vector<ColumnDefinition> &defs) {
        std::vector<const RawColumn *> out;
        for (const ColumnDefinition &d : defs) {
            if (d.expression()) continue;
            const auto index = Table::find_column(table, d.name());
            if (!index) throw VantrelError("No such dimension " + quoted(d.name()));
            out.push_back(&table.column(*index));
        }
        return out;
    }

    Genesis::WindowBaseTable summarise(const Genesis::GenesisInput &input, const WorkingSetContainer &selected,
                                       const std::vector<ColumnDefinition> &dimensions,
                                       const std::vector<ColumnDefinition> &summaries, bool want_totals,
                                       const std::vector<ColumnDefinition> &cross_dimensions = {},
                                       const std::vector<ColumnDefinition> &cross_summaries = {}) {
        const RawTable &table = input.table();
        const std::vector<const RawColumn *> keys = columns_of(table, dimensions);
        const std::vector<const RawColumn *> cross_keys = columns_of(table, cross_dimensions);
        std::map<Key, std::vector<std::uint32_t>> grouped;
        std::map<Key, std::uint32_t> tuple_index;
        const auto rows = rows_of(selected);
        for (std::uint32_t r : rows) {
            grouped[key_of(keys, r)].push_back(r);
            if (!cross_keys.empty()) tuple_index[key_of(cross_keys, r)] = 0;
        }
        std::uint32_t t = 0;
        std::vector<Key> tuples;
        for (auto &[key, index] : tuple_index) {
            index = t++;
            tuples.push_back(key);
        }
        std::vector<std::vector<std::uint32_t>> groups;
        for (auto &[key, members] : grouped) groups.push_back(members);

        Genesis::WindowBaseTable base;
        const auto n = static_cast<std::uint32_t>(groups.size());
        for (const RawColumn *source : keys) {
            RawColumn out(source->name(), source->type(), n, source->string_table());
            for (std::uint32_t g = 0; g < n; ++g)
                std::memcpy(out.get_writable_ptr(g), source->get_ptr(groups[g].front()), source->width());
            base.dimension_columns.push_back(std::move(out));
        }
        for (const ColumnDefinition &s : summaries) base.summary_columns.push_back(summary_column(s, table, groups));
        if (want_totals)
            for (const ColumnDefinition &s : summaries) base.totals_columns.push_back(summary_column(s, table, {rows}));
        // Cross columns, tuple-major: one per tuple and cross summary.
        for (std::uint32_t ti = 0; ti < tuples.size(); ++ti) {
            for (const ColumnDefinition &s : cross_summaries) {
                std::string label;
                Table::ColumnProperties::OrderedProperties entries;
                for (std::size_t k = 0; k < cross_keys.size(); ++k) {
                    const std::string text = tuples[ti][k].first ? std::to_string(tuples[ti][k].second) : "<null>";
                    entries.emplace_back(cross_keys[k]->name(), text);
                    label += "|" + text;
                }
                std::vector<std::vector<std::uint32_t>> cells(n);
                for (std::uint32_t g = 0; g < n; ++g)
                    for (std::uint32_t r : groups[g])
                        if (key_of(cross_keys, r) == tuples[ti]) cells[g].push_back(r);
                RawColumn column(Name(s.name().text() + label), int64_type(), n);
                for (std::uint32_t g = 0; g < n; ++g)
                    write_int64(column, g, cells[g].empty() ? std::nullopt : summary_value(s, table, cells[g]));
                column.properties().set_cross_tuple_id(std::to_string(ti));
                column.properties().set_cross_summary_name(s.name().text());
                column.properties().ordered_properties() = entries;
                base.cross_columns.push_back(std::move(column));
            }
        }
        base.cross_tuple_count = static_cast<std::uint32_t>(tuples.size());
        WorkingSet arranged;
        std::vector<std::uint32_t> starts{0}, tuple_of;
        bool identity = true;
        for (const auto &group : groups) {
            for (std::uint32_t r : group) {
                identity = identity && r == arranged.size();
                arranged.push_back(r);
                tuple_of.push_back(cross_keys.empty() ? 0 : tuple_index[key_of(cross_keys, r)]);
            }
            starts.push_back(arranged.size());
        }
        // Every row of the table in row order: all rows.
        if (identity && arranged.size() == table.row_count())
            base.row_indirections.emplace_back(arranged.size());
        else
            base.row_indirections.emplace_back(std::move(arranged));
        auto breaks = std::make_shared<StandinBreaks>(std::move(starts), std::move(tuple_of));
        last_breaks = breaks;
        base.breaks = breaks;
        return base;
    }

    std::shared_ptr<const Genesis::WindowServices> services() {
        auto services = std::make_shared<Genesis::WindowServices>();
        services->cross = [this](std::vector<Genesis::GenesisInputWithWorkingSetMaterializers> inputs,
                                 const std::vector<ColumnDefinition> &dimensions,
                                 const std::vector<ColumnDefinition> &summaries,
                                 const std::vector<ColumnDefinition> &cross_dimensions,
                                 const std::vector<ColumnDefinition> &cross_summaries, bool, bool, bool want_totals,
                                 bool, ExpressionSemantics::Env &) {
            if (++cross_calls == fail_cross_at) throw VantrelError("injected summariser failure");
            if (inputs.size() != 1) throw VantrelError("stand-in summariser: one input");
            return summarise(inputs.front().input, inputs.front().current_materializer(), dimensions, summaries,
                             want_totals, cross_dimensions, cross_summaries);
        };
        services->print = [this](Genesis::WindowBaseTable &base, ExpressionSemantics::Env &) {
            ++print_calls;
            return std::to_string(base.dimension_columns.size()) + " dimension columns";
        };
        services->summarize_single_dimension_with_filter = [this](const Genesis::GenesisInput &input,
                                                                  const Name &dimension,
                                                                  const Expressions::Expression &filter,
                                                                  ExpressionSemantics::Env &env) {
            WorkingSetContainer rows(input.table().row_count());
            Genesis::filter(input, rows, filter, env);
            return summarise(input, rows, {ColumnDefinition(Origin(), dimension, std::nullopt)}, {}, false);
        };
        // The genesis operations, counted.
        services->filter = [this, genesis = services->filter](const Genesis::GenesisInput &input,
                                                               WorkingSetContainer &rows,
                                                               Expressions::Expression expression,
                                                               ExpressionSemantics::Env &env) {
            ++filter_calls;
            last_filter_input = input;
            genesis(input, rows, std::move(expression), env);
        };
        services->add_columns = [this, genesis = services->add_columns](
                                    const Genesis::GenesisInput &input, const WorkingSetContainer &rows,
                                    const std::vector<ColumnDefinition> &definitions, ExpressionSemantics::Env &env) {
            if (++add_columns_calls == fail_add_columns_at) throw VantrelError("injected evaluation failure");
            return genesis(input, rows, definitions, env);
        };
        return services;
    }
};

// The message of the error the call raises, of the given kind ("" when it raises none); internal
// errors without their "[internal error] " prefix.
template <class E = VantrelError, class F>
std::string error_of(F &&call) {
    try {
        call();
    } catch (const E &e) {
        std::string text = e.what();
        const std::string prefix = "[internal error] ";
        if (text.rfind(prefix, 0) == 0) text.erase(0, prefix.size());
        return text;
    }
    return "";
}

inline std::unique_ptr<ExpressionSemantics::Env> quiet_env() {
    return std::make_unique<ExpressionSemantics::Env>(Logger(Logger::Sink()), nullptr, std::string(), nullptr);
}

} // namespace window_test
