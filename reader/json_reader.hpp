// The JSON reader: JSON inputs (one document, or several one after another such as one object per
// line) into columns. Columns are declared with JSON paths (items.*.price); the paths of all
// columns form a key tree that the fields of each record are looked up in. A wildcard level turns
// each element of an array into a row of its own; keys no path covers can become columns of their
// own; the keys of an object of records fill an id column. A source is read whole into memory and
// parsed in place with simdjson's on-demand interface.
#pragma once

#include "reader/read_split_result.hpp"
#include "reader/reader_base.hpp"

#include "chunk_table/chunk_table.hpp"

#include "common/byte_stream.hpp"
#include "common/env.hpp"
#include "common/logger.hpp"
#include "common/name.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Reader {

struct JsonReaderOptions {
    std::optional<std::string> locale;
    // The most rows read; a record that expands to several rows may carry the count past it.
    std::uint32_t limit_rows = 4294967295u;
    std::uint64_t cache_memory = 0;
    std::string cache_directory;
    std::uint64_t cache_chunk_size = 0;
    // The JSON path of the array or object inside each document that holds the records.
    std::optional<std::string> parent;
    bool trim = true;
};

struct ModifiedColumnSettings {
    Name name;
    // Seconds since 1970-01-01 00:00; none: the null datetime.
    std::optional<std::int64_t> seconds;
};

class JsonReader {
public:
    struct JsonReaderData;

    // The origin is where the input was declared; the path names the input (normally its file).
    JsonReader(Origin origin, std::string path, JsonReaderOptions options, Logger logger,
               CalendarManager &calendar_manager);

    // The key is the column's JSON path; without one the column takes the first top-level key of
    // its name (letter case ignored) that a read meets.
    void declare_column(const Name &name, const Origin &origin, ReaderBaseColumn settings,
                        std::optional<std::string> key = std::nullopt);
    void drop_key(const std::string &key, const Origin &origin);
    void declare_id_column(const Name &name, const Origin &origin, ReaderBaseColumn settings);
    void drop_id_column(const Origin &origin);
    void include_other_columns(const Origin &origin, ReaderBaseColumn settings);
    void set_filename_column(Name name);
    void set_modified_column(Name name, std::optional<std::int64_t> seconds);
    void set_single_row_object();

    // Reads one source into parts of columns; the reader base is released, so a reader reads once.
    ReadSplitResult read_split(IO::Source &source) const;
    // Joins one column's parts from several reads (readers configured alike), settling its type.
    CombinedSplitResultColumn combine_read_split_result_column(std::vector<ReadSplitResultColumn> bits, Env &env,
                                                               CalendarManager &calendar_manager) const;
    // read_split and one combine per column: the finished table.
    ChunkTable::ChunkTable read(IO::Source &source, Env &env, CalendarManager &calendar_manager, Logger logger) const;

private:
    std::shared_ptr<JsonReaderData> _data;
};

} // namespace Vantrel::Reader
