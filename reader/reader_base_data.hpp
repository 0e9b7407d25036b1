// The state of a reader base, shared by the files that implement it (columns, value intake,
// finishing and combining). Not for readers: they use reader_base.hpp.
#pragma once

#include "reader/reader_base.hpp"

#include "chunk_table/string_chunk_vector.hpp"

#include "types/boolean_format.hpp"
#include "types/date_format.hpp"
#include "types/datetime_format.hpp"

#include <unordered_map>
#include <variant>

namespace Vantrel::Reader {

struct ReaderBaseColumnData {
    ReaderBaseColumnData(Name name_, std::uint64_t colid_, Origin origin_, ReaderBaseColumn settings_);

    Name name;
    std::uint64_t colid;
    Origin origin;
    ReaderBaseColumn settings;
    bool dropped = false;
    std::unique_ptr<ChunkTable::TypedChunkVector> typed;
    std::unique_ptr<ChunkTable::DynamicChunkVector> untyped;
    std::variant<std::monostate, BooleanFormat, DateParser, DateTimeParser> parser;
    std::string period_format;
    ChunkTable::ChunkWarningSink warn;
    // Cells the storage is known to hold at least: a value added while `row_count` records are
    // ended makes at least `row_count` + 1 (every live column holds a cell for each ended record),
    // so ending a record need not ask the storage for its size.
    std::uint32_t known_rows = 0;

    // The storage's cell count.
    std::uint32_t size() const;
};

struct ConstantColumn {
    Name name;
    std::uint64_t colid;
    Origin origin;
    std::unique_ptr<ChunkTable::TypedChunkVector> data;
};

struct ReaderBase::ReaderBaseData {
    ReaderBaseData(std::string source_name_, ReaderBaseOptions options_, Logger logger_, CalendarManager &manager);

    std::string source_name;
    ReaderBaseOptions options;
    std::string locale;
    Logger logger;
    std::uint32_t row_count = 0;
    CalendarManager &calendar_manager;
    bool no_declarations = true;
    std::vector<ReaderBaseColumnData> columns_data;
    std::unordered_map<Name, std::uint64_t> name_to_column;
    std::unordered_map<Name, Origin> dropped_names;
    std::optional<std::pair<Origin, ReaderBaseColumn>> other_columns;
    std::vector<ConstantColumn> constant_columns;

    // Creates a column unconditionally.
    std::uint64_t add_column(const Name &name, const Origin &origin, ReaderBaseColumn settings);
    ReaderBaseColumnData &get_column(std::uint64_t colid);
    const ReaderBaseColumnData &get_column(std::uint64_t colid) const;
    // The live column of that name, or null.
    ReaderBaseColumnData *find_column(const Name &name);
    // "In column " and the quoted name, unless the options' context function gives the context.
    std::string column_context(const ReaderBaseColumnData &column) const;
    std::uint32_t final_row_count() const;
    std::uint64_t add_constant_column(const Name &name, const Origin &origin,
                                      std::unique_ptr<ChunkTable::TypedChunkVector> data);
    // Throws the "Too many columns" error when `count` columns exist already.
    static void check_column_limit(std::uint64_t count);
    // The string ordering of a column's string storage.
    StringOrdering string_ordering(const ReaderBaseColumn &settings) const;
    // Logs an error about a column's value: its context, ": " and the text.
    void value_error(const ReaderBaseColumnData &column, const std::string &text) const;
};

} // namespace Vantrel::Reader
