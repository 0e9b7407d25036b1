#include "chunk_table/chunk_table.hpp"

#include "chunk_table/boolean_chunk_vector.hpp"
#include "chunk_table/date_chunk_vector.hpp"
#include "chunk_table/datetime_chunk_vector.hpp"
#include "chunk_table/double_chunk_vector.hpp"
#include "chunk_table/fixed100_chunk_vector.hpp"
#include "chunk_table/integer_chunk_vector.hpp"
#include "chunk_table/string_chunk_vector.hpp"

#include "table/alternate_sort.hpp"
#include "table/bytes_writers.hpp"
#include "table/ledra_writer.hpp"
#include "table/string_table.hpp"

#include "types/numeric_format.hpp"

#include "common/parallelism.hpp"
#include "common/timer.hpp"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace Vantrel::ChunkTable {

namespace {

// A raw column of the chunk vector's final type with room for row_count cells, not yet filled;
// a string column gets the vector's sorted strings as its string table.
Table::RawColumn as_uninitialized_raw_column(TypedChunkVector &vector, Name name, std::uint32_t row_count) {
    const Table::ColumnType type = vector.ctype();
    Table::RawColumn column(std::move(name), type, row_count);
    if ((type.code() & 0xFFE0) == 0x80) {
        auto *string_col = chunk_vector_cast<StringChunkVector>(&vector);
        VANTREL_ASSERT(string_col);
        const std::uint32_t count = string_col->string_count();
        char **strings = string_col->release_strings();
        column.set_string_table(Table::StringTable(Table::RawStringTable(
            string_col->locale(), count, Table::StringOwnership::Owned, string_col->ordering(),
            const_cast<const char **>(strings), nullptr)));
    }
    return column;
}

} // namespace

ChunkTable::Parts ChunkTable::take_apart() && {
    Parts parts;
    parts.table_properties = std::move(_data.table_properties);
    parts.column_names = std::move(_data.column_names);
    parts.column_data = std::move(_data.column_data);
    parts.column_properties = std::move(_data.column_properties);
    _data = Data{};
    return parts;
}

ChunkTable::ChunkTable(Table::TableProperties table_properties, std::vector<Name> column_names,
                       std::vector<std::unique_ptr<TypedChunkVector>> column_data,
                       std::vector<Table::ColumnProperties> column_properties) {
    VANTREL_ASSERT(table_properties.system().has(Table::TableProperties::LOCALE_PROPERTY));
    _data.table_properties = std::move(table_properties);
    _data.column_names = std::move(column_names);
    _data.column_data = std::move(column_data);
    _data.column_properties = std::move(column_properties);
    VANTREL_ASSERT(_data.column_names.size() == _data.column_data.size());
    VANTREL_ASSERT(_data.column_names.size() == _data.column_properties.size());
    _check_lengths();
}

void ChunkTable::_check_lengths() const {
    for (std::size_t i = 0; i < _data.column_data.size(); ++i) VANTREL_ASSERT(_data.column_data[i]);
    const std::uint32_t row_count = this->row_count();
    for (std::size_t i = 1; i < _data.column_data.size(); ++i) VANTREL_ASSERT(_data.column_data[i]->size() == row_count);
}

void ChunkTable::_check_column(unsigned column) const {
    if (column >= _data.column_data.size()) throw std::out_of_range("invalid vector subscript");
}

std::uint32_t ChunkTable::row_count() const {
    return _data.column_data.empty() ? 0 : _data.column_data.front()->size();
}

const Name &ChunkTable::column_name(unsigned column) const {
    _check_column(column);
    return _data.column_names[column];
}

Table::ColumnType ChunkTable::column_type(unsigned column) const {
    _check_column(column);
    return _data.column_data[column]->ctype();
}

Table::ColumnProperties &ChunkTable::column_properties(unsigned column) {
    _check_column(column);
    return _data.column_properties[column];
}

Table::ReleasedRawTable ChunkTable::release(const Env &env) {
    (void)env;
    // The vectors belong to this table, but a reader may still hold pointers to them.
    _check_lengths();
    const std::uint32_t row_count = this->row_count();
    std::vector<Table::RawColumn> columns;
    columns.reserve(_data.column_data.size());
    for (std::size_t i = 0; i < _data.column_data.size(); ++i) {
        columns.push_back(as_uninitialized_raw_column(*_data.column_data[i], _data.column_names[i], row_count));
        columns.back().properties() = _data.column_properties[i];
    }
    for (std::size_t j = 0; j < _data.column_data.size(); ++j) {
        Table::RawColumn &column = columns[j];
        const std::size_t total = std::size_t(row_count) * column.width();
        auto *cells = total != 0 ? static_cast<char *>(column.writable_head()) : nullptr;
        std::size_t written = 0;
        _data.column_data[j]->release_raw([&](void *chunk, unsigned bytes) {
            VANTREL_ASSERT(written + bytes <= total);
            std::memcpy(cells + written, chunk, bytes);
            written += bytes;
        });
        VANTREL_ASSERT(written == total);
        _data.column_data[j]->remove_cache();
        column.update_min_max_properties();
    }
    Table::apply_sort_by_properties(columns, env.logger);
    return Table::ReleasedRawTable(_data.table_properties, std::move(columns));
}

namespace {

// Appends each released chunk to the writers and finds the least and greatest value of its
// cells, nulls and unknown values counted apart.
struct IntegerCellScan {
    std::int64_t minimum = std::numeric_limits<std::int64_t>::max();
    std::int64_t maximum = std::numeric_limits<std::int64_t>::min();
    std::uint64_t nulls = 0;
    std::uint64_t unknowns = 0;

    template <class Cell>
    void scan(const Cell *cells, std::size_t count) {
        using Packed = PackedIntegerValue<Cell>;
        std::int64_t low = minimum, high = maximum;
        for (std::size_t i = 0; i < count; ++i) {
            const Cell cell = cells[i];
            if (cell == Packed::null_code) {
                ++nulls;
            } else if (cell == Packed::error_code) {
                ++unknowns;
            } else {
                const auto v = static_cast<std::int64_t>(cell);
                low = v < low ? v : low;
                high = v > high ? v : high;
            }
        }
        minimum = low;
        maximum = high;
    }
};

template <class Cell>
ChunkSink integer_cell_sink(Table::BytesWriters &out, IntegerCellScan &scan) {
    return [&out, &scan](void *cells, unsigned bytes) {
        out.write_bytes(bytes, cells);
        scan.scan(static_cast<const Cell *>(cells), bytes / sizeof(Cell));
    };
}

ChunkSink scanning_sink(const Table::ColumnType &type, Table::BytesWriters &out, IntegerCellScan &scan) {
    switch (type.width()) {
    case 1: return type.is_signed() ? integer_cell_sink<std::int8_t>(out, scan) : integer_cell_sink<std::uint8_t>(out, scan);
    case 2:
        return type.is_signed() ? integer_cell_sink<std::int16_t>(out, scan) : integer_cell_sink<std::uint16_t>(out, scan);
    case 4:
        return type.is_signed() ? integer_cell_sink<std::int32_t>(out, scan) : integer_cell_sink<std::uint32_t>(out, scan);
    default: return integer_cell_sink<std::int64_t>(out, scan);
    }
}

} // namespace

void ChunkTable::write_detail(IO::FileSink &sink, Env &env, const Table::NameStringMap &extra_properties,
                              const std::string &name, bool keep_log, bool, const std::optional<std::string> &expected_hash,
                              std::function<void()> when_written) {
    _check_lengths();
    const std::uint32_t row_count = this->row_count();
    const std::size_t n = _data.column_data.size();
    std::vector<Table::ColumnToWrite> columns(n);
    // One slot per column, sized once: the writer keeps pointers into it.
    std::vector<Table::RawStringTable> string_tables(n);
    std::atomic<std::uint64_t> strings_done{0};
    std::uint64_t strings_total = 0;
    const Logger &logger = env.logger;

    auto progress = [&strings_done, &strings_total, &logger](unsigned count) {
        const std::uint64_t done = strings_done.fetch_add(count) + count;
        if (!logger.progress_due()) return;
        const double share = strings_total ? double(done) * 100.0 / double(strings_total) : 100.0;
        char line[64];
        std::snprintf(line, sizeof line, "  %d%% (", static_cast<int>(share));
        logger.info(line + pluralize(static_cast<std::int64_t>(done), "string") + ")");
    };

    TaskList tasks;
    for (std::size_t i = 0; i < n; ++i) {
        TypedChunkVector &vector = *_data.column_data[i];
        Table::ColumnToWrite &c = columns[i];
        c.name = _data.column_names[i];
        c.type = vector.ctype();
        c.string_table = &string_tables[i];
        c.column_properties = &_data.column_properties[i];
        if ((c.type.code() & 0xFFE0) == 0x80) {
            auto *strings = chunk_vector_cast<StringChunkVector>(&vector);
            VANTREL_ASSERT(strings);
            strings_total += strings->string_count();
            tasks.push_back([strings, &slot = string_tables[i], &column_name = _data.column_names[i], &progress] {
                TimerGuard timer;
                strings->prepare_release(progress);
                const std::uint32_t count = strings->string_count();
                timer.stop("Sorted " + pluralize(count, "string") + " for column " + quoted(column_name));
                char **sorted = strings->release_strings();
                slot = Table::RawStringTable(strings->locale(), count, Table::StringOwnership::Owned,
                                             strings->ordering(), const_cast<const char **>(sorted), nullptr);
            });
        }
        Table::ColumnProperties *properties = &_data.column_properties[i];
        const Table::ColumnType type = c.type;
        c.write_cells = [&vector, type, properties, row_count](Table::BytesWriters &out) {
            if (type.is_double()) {
                vector.release_raw([&out](void *cells, unsigned bytes) { out.write_bytes(bytes, cells); });
                return;
            }
            IntegerCellScan scan;
            vector.release_raw(scanning_sink(type, out, scan));
            if (scan.nulls + scan.unknowns < row_count) {
                properties->system().set(Table::ColumnProperties::MIN_VALUE_PROPERTY, std::to_string(scan.minimum));
                properties->system().set(Table::ColumnProperties::MAX_VALUE_PROPERTY, std::to_string(scan.maximum));
            }
        };
    }

    logger.info("Sorting strings...");
    TimerGuard timer;
    run_in_parallel(tasks, env);
    timer.stop("Sorted string tables");

    for (Table::ColumnToWrite &c : columns)
        if ((c.type.code() & 0xFFE0) != 0x80) c.string_table = nullptr;

    auto completion = [this, when_written = std::move(when_written)] {
        if (!when_written) return;
        for (auto &vector : _data.column_data) vector->remove_cache();
        when_written();
    };
    Table::write_detail_helper(row_count, name, columns, _data.table_properties, extra_properties, keep_log, false,
                               expected_hash, sink, env, completion, logger);
}

ChunkVectorType parse_chunk_vector_type(const Origin &origin, const std::string &name) {
    static const char *const NAMES[] = {"boolean", "integer", "fixed100", "double",
                                        "string",  "date",    "period",   "datetime"};
    for (std::uint8_t i = 0; i < 8; ++i)
        if (name == NAMES[i]) return static_cast<ChunkVectorType>(i);
    throw VantrelError(origin, "'type' attribute value must be \"boolean\", \"integer\", \"fixed100\", \"double\", "
                               "\"string\", \"date\", \"datetime\", or \"period\"");
}

std::unique_ptr<TypedChunkVector> TypedChunkVector::generate(ChunkVectorType type, const std::string &locale,
                                                             StringOrdering ordering, bool unique) {
    switch (type) {
    case ChunkVectorType::boolean: return std::make_unique<BooleanChunkVector>();
    case ChunkVectorType::integer: return std::make_unique<IntegerChunkVector>();
    case ChunkVectorType::fixed100: return std::make_unique<Fixed100ChunkVector>();
    case ChunkVectorType::double_: return std::make_unique<DoubleChunkVector>();
    case ChunkVectorType::string: return std::make_unique<StringChunkVector>(locale, ordering, unique);
    case ChunkVectorType::date: return std::make_unique<DateChunkVector>();
    case ChunkVectorType::period: return std::make_unique<PeriodChunkVector>();
    case ChunkVectorType::datetime: return std::make_unique<DateTimeChunkVector>();
    }
    throw VANTREL_INTERNAL_ERROR("TypedChunkVector::generate ChunkVectorType " +
                                 std::to_string(static_cast<int>(type)));
}

} // namespace Vantrel::ChunkTable
