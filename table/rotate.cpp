#include "table/rotate.hpp"

#include "table/alternate_sort.hpp"
#include "table/cell_widening.hpp"
#include "table/column_copier.hpp"
#include "table/column_rewrite.hpp"
#include "table/key_cells.hpp"
#include "table/string_column_factory.hpp"
#include "table/string_table_merge.hpp"

#include "types/numeric_format.hpp"

#include "common/parallelism.hpp"

#include <optional>

namespace Vantrel::Table {

namespace {

// The rotate's plan: the rotate rows, the type of each value column and its string table with one
// index map per rotate row (when the sources' tables had to be merged).
class RotateJob {
public:
    RotateJob(const Origin &origin, const RotateTask &task, const TableBase &input)
        : _origin(origin), _task(task), _input(input), _value_types(task.value_column_names.size()) {
        for (const auto &spec : task.row_specs) {
            if (const RotateRow *row = std::get_if<RotateRow>(&spec))
                add_row(*row);
            else
                add_rows(std::get<RotateAutoRows>(spec));
        }
        for (std::size_t j = 0; j < _value_types.size(); ++j) _prepare_strings(j);
    }

    void add_row(const RotateRow &row) {
        VANTREL_ASSERT(row.value_columns.size() == _task.value_column_names.size());
        for (std::size_t j = 0; j < row.value_columns.size(); ++j) {
            const unsigned source = row.value_columns[j];
            const std::optional<ColumnType> type =
                ColumnType::accommodating_type(_value_types[j], _input.column_type(source));
            if (!type)
                throw VantrelError(_origin, "The column " + quoted(_input.column_name(source)) +
                                                " does not have a compatible type for the rotate.");
            _value_types[j] = *type;
        }
        _rows.push_back(row);
    }

    void add_rows(const RotateAutoRows &rows) {
        VANTREL_ASSERT(_task.value_column_names.size() == 1);
        for (std::uint64_t c = rows.first_column; c <= rows.last_column; ++c)
            add_row(RotateRow{_input.column_name(static_cast<unsigned>(c)).text(), {static_cast<std::uint32_t>(c)}});
    }

    const std::vector<RotateRow> &rows() const { return _rows; }
    const ColumnType &value_type(std::size_t j) const { return _value_types[j]; }
    const StringTable &value_strings(std::size_t j) const { return _value_strings[j]; }
    // Null when the value column needs no remapping.
    const std::vector<std::vector<std::uint32_t>> *index_maps(std::size_t j) const {
        return _index_maps[j] ? &*_index_maps[j] : nullptr;
    }

    // A 4-byte string column of the rotate rows' dimension values, one row per rotate row, sorted in
    // the order of first appearance when the task asks for the script's order.
    RawColumn get_dimension_values_column(const Env &env) const {
        StringColumnFactory factory;
        for (const RotateRow &row : _rows) factory.values.emplace_back(row.dimension_value);
        RawColumn column = factory.create(_task.dimension_column_name, _input.table_properties().locale());
        if (_task.use_script_order) {
            const auto count = static_cast<std::uint32_t>(_rows.size());
            RawColumn sort(Name("sort"), ColumnType(TypeInterpretation::INTEGER, TypeWidth::FOUR_BYTES, TypeSignedness::UNSIGNED),
                           count);
            auto *ranks = static_cast<std::uint32_t *>(sort.writable_head());
            const std::uint32_t unique_string_count = column.string_table().string_count();
            if (unique_string_count == count) {
                for (std::uint32_t k = 0; k < count; ++k) ranks[k] = k;
            } else {
                std::vector<std::uint32_t> rank_of(unique_string_count, NULL_STRING_INDEX);
                std::uint32_t next_string_index = 0;
                for (std::uint32_t k = 0; k < count; ++k) {
                    const std::uint32_t index = load_cell<std::uint32_t>(column.head(), k);
                    if (rank_of[index] == NULL_STRING_INDEX) rank_of[index] = next_string_index++;
                    ranks[k] = rank_of[index];
                }
                VANTREL_ASSERT(unique_string_count == next_string_index);
            }
            _apply_alternate_sort(column, sort, nullptr, env.logger);
        }
        return column;
    }

private:
    void _prepare_strings(std::size_t j) {
        _value_strings.emplace_back();
        _index_maps.emplace_back();
        if (!_value_types[j].is_string()) return;
        std::vector<const StringTable *> parts;
        for (const RotateRow &row : _rows) parts.push_back(&_input.string_table(row.value_columns[j]));
        if (parts.empty()) return;
        const StringOrdering ordering = parts.front()->ordering();
        for (const StringTable *part : parts)
            if (part->ordering() != ordering)
                throw VantrelError(_origin, "String tables in rotate disagree about string ordering");
        std::optional<MergedStringTable> merged =
            merge_string_tables(parts, _input.table_properties().locale(), ordering);
        if (merged) {
            merged->table.make_owning();
            _value_strings.back() = merged->table;
            _index_maps.back() = std::move(merged->index_maps);
        } else {
            _value_strings.back() = *parts.front();
        }
    }

    const Origin &_origin;
    const RotateTask &_task;
    const TableBase &_input;
    std::vector<RotateRow> _rows;
    std::vector<ColumnType> _value_types;
    std::vector<StringTable> _value_strings;
    std::vector<std::optional<std::vector<std::vector<std::uint32_t>>>> _index_maps;
};

// The type a value column is filled in: booleans as they are; strings, dates and periods 4 bytes
// wide (dates and periods signed); everything else 8 bytes wide and signed.
ColumnType filled_type(const ColumnType &t) {
    if (t.is_boolean()) return t;
    if (t.is_string() || t.is_date() || t.is_period()) return t.with_width(TypeWidth::FOUR_BYTES);
    return t.with_width(TypeWidth::EIGHT_BYTES);
}

// The cells of an input column: contiguous, or one at a time through get_ptr.
struct InputCells {
    InputCells(const TableBase &table, unsigned column)
        : table(table), column(column), head(static_cast<const std::byte *>(table.column_head(column))),
          width(table.column_type(column).width()) {}

    const std::byte *at(std::uint32_t row) const {
        return head ? head + std::size_t(row) * width : static_cast<const std::byte *>(table.get_ptr(row, column));
    }

    const TableBase &table;
    unsigned column;
    const std::byte *head;
    unsigned width;
};

} // namespace

RawTable rotate(const Origin &origin, const RotateTask &task, const TableBase &input, Env &env,
                const WorkingSetContainer &wsc) {
    const RotateJob job(origin, task, input);
    const auto R = static_cast<std::uint32_t>(job.rows().size());
    const std::uint32_t S = wsc.row_count();
    // The product in 64 bits: a table holds at most MAX_ROWS rows.
    const std::uint64_t total = std::uint64_t(R) * S;
    if (total > MAX_ROWS)
        throw VantrelError(origin, "The rotated table would have " + format_count(static_cast<std::int64_t>(total)) +
                                       " rows, which is more than the maximum of " + format_count(MAX_ROWS) + " rows");
    const auto N = static_cast<std::uint32_t>(total);

    std::vector<bool> is_source(input.column_count(), false);
    for (const RotateRow &row : job.rows())
        for (const std::uint32_t src_index : row.value_columns) {
            VANTREL_ASSERT(src_index < input.column_count());
            is_source[src_index] = true;
        }
    const bool sparse = wsc.index() >= 2 || S == 0;

    std::vector<RawColumn> columns;
    TaskList tasks;
    // Kept columns: each selected row's cell repeated on its R output rows.
    std::vector<unsigned> kept;
    for (unsigned c = 0; c < input.column_count(); ++c)
        if (!is_source[c]) kept.push_back(c);
    columns.reserve(kept.size() + 1 + task.value_column_names.size());
    for (const unsigned c : kept) {
        columns.push_back(RawColumn::make_similar(input, c, input.column_type(c), N));
        if (input.column_type(c).is_string() && sparse) columns.back().properties().set_string_table_may_be_sparse();
    }
    for (std::size_t i = 0; i < kept.size(); ++i) {
        tasks.emplace_back([&, i] {
            const InputCells source(input, kept[i]);
            RawColumn &out = columns[i];
            if (N == 0) return;
            dispatch_width(source.width, [&]<class Cell>(std::type_identity<Cell>) {
                auto *cells = static_cast<Cell *>(out.writable_head());
                for (std::uint32_t s = 0; s < S; ++s) {
                    const Cell value = load_cell<Cell>(source.at(wsc.row(s)), 0);
                    for (std::uint32_t k = 0; k < R; ++k) cells[std::size_t(s) * R + k] = value;
                }
            });
        });
    }
    run_in_parallel(tasks, env);
    tasks.clear();

    // The dimension column.
    const RawColumn dimension = job.get_dimension_values_column(env);
    {
        RawColumn out = RawColumn::make_similar(dimension, N);
        if (N) {
            auto *cells = static_cast<std::uint32_t *>(out.writable_head());
            for (std::uint32_t s = 0; s < S; ++s)
                for (std::uint32_t k = 0; k < R; ++k)
                    cells[std::size_t(s) * R + k] = load_cell<std::uint32_t>(dimension.head(), k);
        }
        columns.push_back(std::move(out));
    }

    // The value columns, filled at their widest, then narrowed.
    const std::size_t first_value = columns.size();
    for (std::size_t j = 0; j < task.value_column_names.size(); ++j) {
        const ColumnType type = filled_type(job.value_type(j));
        type.validate();
        columns.emplace_back(task.value_column_names[j], type, N, job.value_strings(j));
    }
    for (std::size_t j = 0; j < task.value_column_names.size(); ++j) {
        tasks.emplace_back([&, j] {
            RawColumn &out = columns[first_value + j];
            if (N == 0) return;
            const FastGetters::FlexibleColumnDestination destination(out);
            const std::vector<std::vector<std::uint32_t>> *maps = job.index_maps(j);
            for (std::uint32_t k = 0; k < R; ++k) {
                const InputCells source(input, job.rows()[k].value_columns[j]);
                const std::vector<std::uint32_t> *map = maps ? &(*maps)[k] : nullptr;
                dispatch_cell_copy(storage_kind(input.column_type(source.column)), destination.kind,
                                   [&]<class Src, class Dst>(std::type_identity<Src>, std::type_identity<Dst>) {
                    Dst *cells = static_cast<Dst *>(destination.cells);
                    for (std::uint32_t s = 0; s < S; ++s) {
                        const Src v = load_cell<Src>(source.at(wsc.row(s)), 0);
                        Dst out_cell;
                        if constexpr (std::is_integral_v<Src>) {
                            if (map && !CellSentinels<Src>::is_sentinel(v) && static_cast<std::uint64_t>(v) < map->size())
                                out_cell = static_cast<Dst>((*map)[static_cast<std::size_t>(v)]);
                            else
                                out_cell = widen_cell<Src, Dst>(v);
                        } else {
                            out_cell = widen_cell<Src, Dst>(v);
                        }
                        cells[std::size_t(s) * R + k] = out_cell;
                    }
                });
            }
        });
    }
    run_in_parallel(tasks, env);
    tasks.clear();
    for (std::size_t j = 0; j < task.value_column_names.size(); ++j) {
        tasks.emplace_back([&, j] {
            RawColumn &out = columns[first_value + j];
            if (std::optional<RawColumn> narrowed = narrow_column(out)) {
                narrowed->set_string_table(out.string_table());
                out = std::move(*narrowed);
            }
            if (out.type().is_string()) out.properties().set_string_table_may_be_sparse();
        });
    }
    run_in_parallel(tasks, env);
    tasks.clear();

    TableProperties properties = input.table_properties();
    return RawTable(std::move(properties), std::move(columns));
}

} // namespace Vantrel::Table
