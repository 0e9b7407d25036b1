// Writing Ledra detail-table files from column descriptions (the byte layout is in
// ledra_format.hpp). Cells and string tables are written by parallel tasks into byte ranges
// reserved for them in advance; everything else is written in file order by the caller's thread.
#pragma once

#include "table/bytes_writers.hpp"
#include "table/column_properties.hpp"
#include "table/column_type.hpp"
#include "table/string_table.hpp"
#include "table/table_properties.hpp"

#include "common/env.hpp"
#include "common/file_sink.hpp"
#include "common/logger.hpp"
#include "common/name.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Table {

// One column as the writer takes it.
struct ColumnToWrite {
    Name name;
    // Read again after the cells are written: a cell writer may still change it (for example
    // clear a flag once the cells are known), and the final code is the one stored.
    ColumnType type;
    // Set for string columns: sorted under its ordering (by its sort keys when it has them).
    const RawStringTable *string_table = nullptr;
    // May be null (empty properties).
    const ColumnProperties *column_properties = nullptr;
    // Writes exactly row count x cell width bytes, in row order.
    std::function<void(BytesWriters &)> write_cells;
};

// Writes one file into the sink and commits the sink unless the content hash equals the
// existing hash (then the target keeps its old content). The completion callback runs after the
// commit or the skip; an exception leaves the sink uncommitted and the callback uncalled.
//
// The content hash (the "hash" diagnostics entry, BLAKE3, 64 hexadecimal digits) takes, in this
// order: the header after the version field (column count, row count, warning and error
// counts); per distinct period calendar its description (and the table hash of a file or wired
// custom calendar's table), then the calendars block's content; per column the BLAKE3 of its
// name, cells and final type code; per string table the BLAKE3 of its whole block content, then
// the string-table count and the per-column indexes; the properties block's content as it would
// be written without any "Build Timestamp" map entry. So every byte of the file but the version
// field, the build timestamp and the diagnostics decides whether a rebuild replaces the file.
void write_detail_helper(unsigned int row_count, const std::string &path, const std::vector<ColumnToWrite> &columns,
                         const TableProperties &table_properties, const NameStringMap &diagnostics, bool store_log,
                         bool unused_flag, const std::optional<std::string> &existing_hash, IO::FileSink &sink, Env &env,
                         std::function<void()> on_done, Logger logger);

// The byte size of a string table's block content: count, ordering byte, each string's length
// varint and bytes with NUL, the sort-key flag, and with sort keys each key's varint and bytes.
std::uint64_t string_table_block_size(const RawStringTable &table);

} // namespace Vantrel::Table
