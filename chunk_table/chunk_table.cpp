#include "chunk_table/chunk_table.hpp"

#include "chunk_table/boolean_chunk_vector.hpp"
#include "chunk_table/date_chunk_vector.hpp"
#include "chunk_table/datetime_chunk_vector.hpp"
#include "chunk_table/double_chunk_vector.hpp"
#include "chunk_table/fixed100_chunk_vector.hpp"
#include "chunk_table/integer_chunk_vector.hpp"
#include "chunk_table/string_chunk_vector.hpp"

#include "table/string_table.hpp"

#include <cstring>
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
    return Table::ReleasedRawTable(_data.table_properties, std::move(columns));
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
