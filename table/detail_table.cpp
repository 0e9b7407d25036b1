#include "table/detail_table.hpp"

#include "table/cell_dispatch.hpp"
#include "table/ledra_format.hpp"
#include "table/ledra_writer.hpp"

#include "types/numeric_format.hpp"

#include "common/binary_string.hpp"
#include "common/byte_stream.hpp"
#include "common/input_stream.hpp"
#include "common/parallelism.hpp"
#include "common/system_services.hpp"
#include "common/timer.hpp"
#include "common/vantrel_error.hpp"

#include <filesystem>

namespace Vantrel::Table {

namespace {

std::string quote(const std::string &text) { return "\"" + text + "\""; }

// Where a string-table block's content begins, and the column indexes that use it.
struct StoredStringTables {
    std::vector<const std::byte *> blocks;
    std::vector<const std::byte *> block_ends;
    std::vector<std::uint32_t> column_table; // per string column, in column order
};

void read_string_tables(IO::InputStream &stream, IO::MemorySource &source, std::uint16_t version,
                        const std::shared_ptr<MappedFile> &mapping, const Logger &logger, std::size_t string_columns,
                        StoredStringTables &out) {
    const bool has_ordering = version >= 5;
    stream.begin_block();
    const auto m = IO::binread<std::uint32_t>(stream);
    // Each table takes at least its block length and its count.
    stream.check_remaining(m, 16, "string tables");
    for (std::uint32_t j = 0; j < m; ++j) {
        stream.begin_block();
        if (stream.remaining_limit().value_or(0) < 8u + (has_ordering ? 1u : 0u) + 1u)
            throw IO::CorruptStreamError("corrupt data: string table block too short");
        const std::byte *block = source.pointer();
        const std::byte *block_end = block + *stream.remaining_limit();
        // Refuses a count above 32 bits and an unknown ordering byte now rather than on first use.
        DeferredStringTable check(std::string(), has_ordering, mapping, block, logger, block_end);
        out.blocks.push_back(block);
        out.block_ends.push_back(block_end);
        stream.end_block();
    }
    stream.check_remaining(string_columns, 4, "string table indexes");
    for (std::size_t c = 0; c < string_columns; ++c) {
        const auto index = IO::binread<std::uint32_t>(stream);
        if (index >= m) throw VANTREL_INTERNAL_ERROR("Bad string table index");
        out.column_table.push_back(index);
    }
    stream.end_block();
}

bool is_unsigned_four_bytes(std::uint16_t code) {
    return (code & ColumnType::SIGNED_BIT) == 0 && (code & ColumnType::WIDTH_MASK) == 0x10;
}

// Period cells that an older writer stored as unsigned 4-byte values, copied into signed 4-byte
// cells: the unsigned null and error sentinels become the signed ones, and a value too large for
// the signed width (no period index is) becomes the error value rather than a wrong period.
RawColumn signed_period_cells(const RawColumn &stored) {
    const std::uint32_t rows = stored.row_count();
    RawColumn column(stored.name(), stored.type(), rows);
    const auto *from = static_cast<const std::byte *>(stored.head());
    auto *to = static_cast<std::byte *>(column.writable_head());
    for (std::uint32_t r = 0; r < rows; ++r) {
        std::uint32_t v;
        std::memcpy(&v, from + std::size_t(r) * 4, 4);
        std::int32_t cell;
        if (v == 0xFFFFFFFFu)
            cell = CellSentinels<std::int32_t>::null;
        else if (v > 0x7FFFFFFFu)
            cell = CellSentinels<std::int32_t>::error;
        else
            cell = static_cast<std::int32_t>(v);
        std::memcpy(to + std::size_t(r) * 4, &cell, 4);
    }
    return column;
}

} // namespace

DetailTable::DetailTable(const std::string &path, Calendar::CalendarManager *manager, Logger logger) : _path(path) {
    try {
        attach(path, manager, std::move(logger), true);
    } catch (const VantrelError &e) {
        VantrelError error("Error reading " + quote(path) + ": " + e.what());
        for (const std::string &line : e.context()) error.add_context(line);
        throw error;
    } catch (const std::exception &e) {
        throw VantrelError("Error reading " + quote(path) + ": " + e.what());
    }
}

DetailTable::~DetailTable() = default;

void DetailTable::attach(const std::string &path, Calendar::CalendarManager *manager, Logger logger, bool) {
    // 1. A file at least as large as the machine's memory will page; the check never fails.
    try {
        const std::uint64_t size = std::filesystem::file_size(path);
        const std::optional<std::uint64_t> memory = total_physical_memory();
        if (memory && *memory <= size)
            logger.warning("The Ledra does not fit in memory. Performance will likely be bad.",
                           path + " is " + std::to_string(size >> 30) + "GB but the system has only " +
                               std::to_string(*memory >> 30) + "GB of memory");
    } catch (const std::exception &) {
    }

    // 2.
    _mapping = std::make_shared<MappedFile>(path, MappedFile::READ_ONLY);
    const std::byte *begin = _mapping->const_data();
    IO::MemorySource source(begin, _mapping->end());
    IO::InputStream stream(source, IO::Format::LOCAL);
    auto record = [&](const char *name, std::uint64_t from) {
        _section_sizes.emplace_back(name, static_cast<std::int64_t>(source.position() - from));
        return source.position();
    };

    // 3. Header.
    if (_mapping->size() < sizeof(std::uint64_t)) throw VantrelError(Ledra::NOT_A_LEDRA);
    const auto magic = IO::binread<std::uint64_t>(stream);
    if (magic == Ledra::MAGIC_SWAPPED) throw VantrelError(Ledra::DIFFERENT_HARDWARE);
    if (magic != Ledra::MAGIC) throw VantrelError(Ledra::NOT_A_LEDRA);
    _version = IO::binread<std::uint16_t>(stream);
    if (_version == 0) throw VantrelError(Ledra::INCOMPLETE);
    if (_version < Ledra::OLDEST_READABLE_VERSION) throw VantrelError(Ledra::TOO_OLD);
    if (_version > Ledra::VERSION) {
        VantrelError error(Ledra::TOO_NEW);
        error.add_context("Expected version " + std::to_string(Ledra::VERSION) + " or earlier, found version " +
                          std::to_string(_version));
        throw error;
    }
    (void)IO::binread<std::uint16_t>(stream);
    const auto column_count = IO::binread<std::uint32_t>(stream);
    const auto stored_rows = IO::binread<std::uint64_t>(stream);
    if (stored_rows >= Ledra::ROW_LIMIT) throw VantrelError(Ledra::TOO_MANY_ROWS);
    const auto rows = static_cast<std::uint32_t>(stored_rows);
    _warning_count = IO::binread<std::uint16_t>(stream);
    _error_count = IO::binread<std::uint16_t>(stream);

    // 4. Column list: a name of at least one byte and a code take 7 bytes.
    stream.check_remaining(column_count, 7, "column list");
    std::vector<Name> names;
    std::vector<ColumnType> types;
    bool badly_encoded_period = false;
    std::vector<bool> unsigned_period(column_count, false);
    std::size_t string_columns = 0;
    for (std::uint32_t c = 0; c < column_count; ++c) {
        Name name(IO::binread_string(stream));
        const auto code = IO::binread<std::uint16_t>(stream);
        const std::uint16_t interpretation = code & ColumnType::INTERPRETATION_MASK;
        if (interpretation == static_cast<std::uint16_t>(TypeInterpretation::DATE) && is_unsigned_four_bytes(code))
            throw VantrelError(Ledra::INVALID_DATE_COLUMN);
        if (_version >= 5 && (code & 0x8000))
            throw VantrelError("This Ledra is built by 7.2 or newer and column " + quoted(name) +
                               " is 128bit or wider. It cannot be used with this version.");
        // Older writers stored some period columns as unsigned 4-byte cells, which no column type
        // allows: such a column is read as the signed type with its cells re-encoded (below).
        const bool old_period =
            interpretation == static_cast<std::uint16_t>(TypeInterpretation::PERIOD) && is_unsigned_four_bytes(code);
        if (old_period) badly_encoded_period = unsigned_period[c] = true;
        types.emplace_back(old_period ? static_cast<std::uint16_t>(code | ColumnType::SIGNED_BIT) : code);
        if (types.back().is_string()) ++string_columns;
        names.push_back(std::move(name));
    }
    if (badly_encoded_period) logger.warning(Ledra::BAD_DATE_ENCODING_WARNING, std::string());
    std::uint64_t section_start = record("header", 0);

    // 5. Version 3 keeps its string tables in front of the calendars.
    StoredStringTables stored_tables;
    if (_version == 3) {
        read_string_tables(stream, source, _version, _mapping, logger, string_columns, stored_tables);
        section_start = record("strings", section_start);
    }

    // 6. Calendars.
    {
        std::unique_ptr<Calendar::CalendarManager> own_manager;
        if (!manager) {
            own_manager = std::make_unique<Calendar::CalendarManager>();
            manager = own_manager.get();
        }
        stream.begin_block();
        const auto n = IO::binread<std::uint32_t>(stream);
        stream.check_remaining(n, 8, "calendars");
        std::vector<PeriodCalendarPtr> calendars;
        for (std::uint32_t i = 0; i < n; ++i) {
            stream.begin_block();
            calendars.push_back(manager->binread_period_calendar(stream, _version));
            stream.end_block();
        }
        for (std::uint32_t c = 0; c < column_count; ++c) {
            if (!types[c].is_period()) continue;
            const auto index = IO::binread<std::uint32_t>(stream);
            if (index >= n) throw VANTREL_INTERNAL_ERROR("Bad calendar index");
            types[c] = ColumnType(types[c].code(), calendars[index]);
        }
        stream.end_block();
    }
    section_start = record("calendars", section_start);

    // 7, 8. Cells, in place in the mapping.
    stream.begin_block();
    stream.end_block();
    section_start = source.position();
    std::vector<RawColumn> columns;
    columns.reserve(column_count);
    stream.begin_block();
    for (std::uint32_t c = 0; c < column_count; ++c) {
        stream.begin_block();
        columns.push_back(RawColumn::binread(stream, names[c], types[c], rows));
        if (unsigned_period[c]) columns.back() = signed_period_cells(columns.back());
        stream.end_block();
    }
    stream.end_block();
    section_start = record("data", section_start);

    // 9.
    stream.begin_block();
    stream.end_block();
    if (_version >= 4) {
        read_string_tables(stream, source, _version, _mapping, logger, string_columns, stored_tables);
        section_start = record("strings", section_start);
    } else {
        section_start = source.position();
    }

    // 10. Properties; then the string tables, in the table's locale.
    stream.begin_block();
    TableProperties properties = TableProperties::binread(stream);
    if (!properties.system().has(TableProperties::LOCALE_PROPERTY)) throw VantrelError(Ledra::NO_LOCALE);
    for (RawColumn &column : columns) column.properties() = ColumnProperties::binread(stream);
    stream.end_block();
    section_start = record("properties", section_start);

    const std::string &locale = properties.locale();
    std::vector<StringTable> tables;
    tables.reserve(stored_tables.blocks.size());
    for (std::size_t j = 0; j < stored_tables.blocks.size(); ++j)
        tables.emplace_back(DeferredStringTable(locale, _version >= 5, _mapping, stored_tables.blocks[j], logger,
                                                stored_tables.block_ends[j]));
    std::size_t string_column = 0;
    for (RawColumn &column : columns) {
        if (!column.type().is_string()) continue;
        const StringTable &table = tables[stored_tables.column_table[string_column++]];
        table.set_name(column.name());
        column.set_string_table(table);
    }

    // 11. The diagnostics are parsed on request.
    _diagnostics = source.pointer();
    stream.begin_block();
    stream.end_block();
    record("diagnostics", section_start);
    record("total", 0);

    RawTable::operator=(RawTable(std::move(properties), std::move(columns)));
}

std::map<Name, const char *> DetailTable::diagnostics() const {
    std::map<Name, const char *> entries;
    if (!_diagnostics) return entries;
    IO::MemorySource source(_diagnostics, _mapping->end());
    IO::InputStream stream(source, IO::Format::LOCAL);
    stream.begin_block();
    const auto count = IO::binread<std::uint32_t>(stream);
    stream.check_remaining(count, 10, "diagnostics");
    for (std::uint32_t i = 0; i < count; ++i) {
        Name key(IO::binread_string(stream));
        const char *value = IO::binread_cstr_const(stream);
        entries.insert_or_assign(std::move(key), value);
    }
    stream.end_block();
    return entries;
}

// -----------------------------------------------------------------------------------------------
// write_detail

namespace {

// Clears the nulls and errors flags that no cell needs.
void narrow_flags(RawColumn &column) {
    const ColumnType &type = column.type();
    if (!type.is_nullable() && !type.is_unknowable()) return;
    bool nulls = false, errors = false;
    const std::uint32_t rows = column.row_count();
    dispatch_cells(type, "Unreachable", [&]<class Cell>(std::type_identity<Cell>) {
        const Cell *cells = column.cells<Cell>();
        for (std::uint32_t r = 0; r < rows && !(nulls && errors); ++r) {
            Cell v;
            std::memcpy(&v, cells + r, sizeof v);
            if constexpr (std::is_same_v<Cell, double>) {
                if (v != v)
                    errors = true;
                else if (v == CellSentinels<double>::null)
                    nulls = true;
            } else {
                if (v == CellSentinels<Cell>::null)
                    nulls = true;
                else if (v == CellSentinels<Cell>::error)
                    errors = true;
            }
        }
    });
    if (!nulls) column.clear_has_nulls();
    if (!errors) column.clear_has_errors();
}

} // namespace

void write_detail(RawTable &&table, IO::FileSink &sink, Env &env, const std::string &path,
                  const NameStringMap &diagnostics, bool, bool, const std::optional<std::string> &existing_hash,
                  std::function<void()> on_done) {
    // 1.
    table.unshare_string_tables();
    ReleasedRawTable released = table.release();
    std::vector<RawColumn> &columns = released.columns;

    // 2. Sparse string tables become compact copies.
    {
        TaskList tasks;
        for (RawColumn &column : columns) {
            if (!column.properties().string_table_may_be_sparse()) continue;
            tasks.push_back([&column] {
                column.set_string_table(column.string_table().deep_copy());
                column.ensure_compact_string_table(nullptr);
                column.properties().system().remove(ColumnProperties::STRING_TABLE_MAY_BE_SPARSE_PROPERTY);
            });
        }
        if (!tasks.empty()) {
            env.logger.info("Compacting sparse string tables");
            TimerGuard timer;
            const auto count = static_cast<std::int64_t>(tasks.size());
            run_in_parallel(tasks, env);
            timer.stop("Compacted " + pluralize(count, "string table"));
        }
    }

    // 3.
    std::uint32_t row_count = 0;
    for (const RawColumn &c : columns) {
        VANTREL_ASSERT(row_count == 0 || c.row_count() == row_count);
        row_count = c.row_count();
    }

    std::vector<ColumnToWrite> to_write;
    to_write.reserve(columns.size());
    for (RawColumn &column : columns) {
        // 4, 5.
        if (column.row_count() == 0) {
            column.clear_has_nulls();
            column.clear_has_errors();
        } else {
            narrow_flags(column);
        }
        column.update_min_max_properties(nullptr);
        // 6.
        ColumnToWrite c;
        c.name = column.name();
        c.type = column.type();
        if (column.type().is_string()) c.string_table = &column.string_table().raw_table();
        c.column_properties = &column.properties();
        const RawColumn *source = &column;
        c.write_cells = [source](BytesWriters &out) {
            out.write_bytes(std::uint64_t(source->row_count()) * source->width(), source->head());
        };
        to_write.push_back(std::move(c));
    }

    // 7.
    write_detail_helper(row_count, path, to_write, released.table_properties, diagnostics, true, false, existing_hash,
                        sink, env, std::move(on_done), env.logger);
}

} // namespace Vantrel::Table
