// Writing a genesis table as a detail file.
#include "genesis/genesis_table.hpp"

#include "genesis/genesis_table_cells.hpp"

#include "chunk_table/string_chunk_vector.hpp"
#include "table/ledra_writer.hpp"

#include "common/parallelism.hpp"
#include "common/timer.hpp"


namespace Vantrel::Genesis {

using Table::ColumnProperties;
using Table::RawColumn;

void GenesisTable::write_detail(IO::FileSink &sink, Vantrel::Env &env, const std::string &path,
                                const Table::NameStringMap &name_map, bool, bool,
                                const std::optional<std::string> &previous_hash, std::function<void()> on_written) {
    std::lock_guard lock(_mutex);

    // Columns whose strings follow another column or a particular ordering are lifted, which
    // applies their alternate sort.
    for (std::uint32_t i = 0; i < _unlifted.properties.size(); ++i) {
        if (!_is_unlifted(i)) continue;
        const Table::NameStringMap &system = _unlifted.properties[i].system();
        if (system.has(ColumnProperties::SORT_BY_PROPERTY) || system.has(ColumnProperties::NATURAL_SORT_PROPERTY))
            lift_unlocked(i);
    }
    bool any_unlifted = false;
    for (const auto &vector : _unlifted.data) any_unlifted |= static_cast<bool>(vector);

    const std::uint32_t selected = _row_indirection.row_count();
    const bool identity_rows = selected == _physical_row_count();
    const bool all_rows = _row_indirection.index() == 1;

    // All rows in order and every column lifted: the raw table writer takes the columns as they are.
    if (all_rows && identity_rows && !any_unlifted) {
        Table::RawTable table(_properties, std::move(_raw_columns));
        _raw_columns.clear();
        Table::write_detail(std::move(table), sink, env, path, name_map, true, false, previous_hash,
                            std::move(on_written));
        return;
    }

    // Chunk columns stream straight into the file only while every row is written in order; the
    // others are lifted now, so that every string table is final before the writer lays out the
    // file.
    const bool streaming = all_rows && identity_rows;
    if (!streaming)
        for (std::uint32_t i = 0; i < _raw_columns.size(); ++i)
            if (_is_unlifted(i)) lift_unlocked(i);

    const std::size_t n = _raw_columns.size();
    std::vector<Table::ColumnToWrite> columns_to_write(n);
    std::vector<Table::RawStringTable> sorted_string_tables(n);
    std::vector<std::optional<std::vector<std::uint32_t>>> string_remaps(n);
    TaskList sort_tasks;
    const Logger &logger = env.logger;
    ChunkTable::StringSortProgress sort_progress(logger);
    const std::function<void(unsigned)> report_sort_progress = sort_progress.callback();

    auto write_lifted_column = [&](std::uint32_t i, Table::BytesWriters &out) {
        RawColumn &column = _raw_columns[i];
        if (all_rows && identity_rows && !string_remaps[i]) {
            column.update_min_max_properties(nullptr);
            out.write_bytes(std::uint64_t(column.row_count()) * column.width(), column.head());
            return;
        }
        RawColumn gathered = RawColumn::make_similar(column, column.type(), selected);
        detail::gather_cells(column, gathered, _row_indirection, nullptr, string_remaps[i] ? &*string_remaps[i] : nullptr);
        string_remaps[i].reset();
        gathered.update_min_max_properties(nullptr, column.properties());
        out.write_bytes(std::uint64_t(selected) * gathered.width(), gathered.head());
    };

    for (std::uint32_t i = 0; i < n; ++i) {
        Table::ColumnToWrite &record = columns_to_write[i];
        if (_is_unlifted(i)) {
            ChunkTable::TypedChunkVector &vector = *_unlifted.data[i];
            record.name = _unlifted.names[i];
            record.type = vector.ctype();
            record.column_properties = &_unlifted.properties[i];
            if (record.type.is_string()) {
                auto *strings = ChunkTable::chunk_vector_cast<ChunkTable::StringChunkVector>(&vector);
                VANTREL_ASSERT(strings);
                sort_progress.add_to_total(strings->string_count());
                record.string_table = &sorted_string_tables[i];
                sort_tasks.push_back([strings, &slot = sorted_string_tables[i], &name = _unlifted.names[i],
                                      &report_sort_progress] {
                    slot = ChunkTable::sort_strings_to_table(*strings, report_sort_progress, name);
                });
            }
            ColumnProperties *properties = &_unlifted.properties[i];
            record.write_cells = [&vector, properties, selected](Table::BytesWriters &out) {
                ChunkTable::write_chunks_recording_bounds(vector, out, *properties, selected);
            };
            continue;
        }
        RawColumn &column = _raw_columns[i];
        record.name = column.name();
        record.type = column.type();
        record.column_properties = &column.properties();
        if (column.type().is_string()) {
            // Only the strings the written rows use are written, renumbered in order. The
            // compaction works on a private copy: copies of the column handed out earlier keep
            // reading their strings.
            if (!identity_rows || column.properties().string_table_may_be_sparse()) {
                std::vector<std::uint32_t> map = detail::mark_used_strings(column, _row_indirection);
                Table::StringTable own = column.string_table().deep_copy();
                own.compact(map);
                column.set_string_table(std::move(own));
                column.properties().system().remove(ColumnProperties::STRING_TABLE_MAY_BE_SPARSE_PROPERTY);
                string_remaps[i] = std::move(map);
            }
            record.string_table = &column.string_table().raw_table();
        }
        record.write_cells = [&write_lifted_column, i](Table::BytesWriters &out) { write_lifted_column(i, out); };
    }

    if (!sort_tasks.empty()) {
        logger.info("Sorting strings...");
        TimerGuard timer;
        run_in_parallel(sort_tasks, env);
        timer.stop("Sorted string tables");
    }

    Table::write_detail_helper(selected, path, columns_to_write, _properties, name_map, true, false, previous_hash, sink,
                               env, std::move(on_written), env.logger);
}

} // namespace Vantrel::Genesis
