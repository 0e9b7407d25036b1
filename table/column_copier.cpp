#include "table/column_copier.hpp"

#include "table/raw_column.hpp"
#include "table/table_base.hpp"

#include "common/vantrel_error.hpp"

#include <cstring>

namespace Vantrel::Table {

StorageKind storage_kind(const ColumnType &type) {
    if (type.is_double()) return StorageKind::Double;
    const unsigned width_code = (type.code() & ColumnType::WIDTH_MASK) >> 3;
    return static_cast<StorageKind>(1 + 2 * width_code + (type.is_signed() ? 0 : 1));
}

std::uint64_t string_hash(const char *text) {
    std::uint64_t h = 5381;
    for (const char *p = text; *p; ++p)
        h = (h * 33) ^ static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int8_t>(*p)));
    return h;
}

std::vector<std::uint64_t> string_hashes(const TableBase &table, unsigned column) {
    std::vector<std::uint64_t> hashes;
    if (!table.column_type(column).is_string()) return hashes;
    const StringTable &strings = table.string_table(column);
    hashes.reserve(strings.string_count());
    // The count is read again at every step: the table is shared and read under its own lock.
    for (std::uint32_t i = 0; i < strings.string_count(); ++i) {
        const char *text = strings.get(i);
        hashes.push_back(string_hash(text ? text : ""));
    }
    return hashes;
}

namespace FastGetters {

namespace {

std::uint8_t width_code_of(const ColumnType &type) {
    return static_cast<std::uint8_t>((type.code() & ColumnType::WIDTH_MASK) >> 3);
}

bool is_signed_kind(StorageKind kind) {
    return kind == StorageKind::Int8 || kind == StorageKind::Int16 || kind == StorageKind::Int32 ||
           kind == StorageKind::Int64;
}

template <class T>
T load_at(const void *cells, unsigned row) {
    T value;
    std::memcpy(&value, static_cast<const std::byte *>(cells) + std::size_t(row) * sizeof(T), sizeof(T));
    return value;
}

template <class T>
void store_at(void *cells, unsigned row, T value) {
    std::memcpy(static_cast<std::byte *>(cells) + std::size_t(row) * sizeof(T), &value, sizeof(T));
}

// A source cell read as a value or as one of the two codes.
struct IntegerCell {
    enum State { Value, Null, Unknown } state;
    std::int64_t value;
};

template <class T>
IntegerCell classify(T v) {
    if (v == CellSentinels<T>::null) return {IntegerCell::Null, 0};
    if (v == CellSentinels<T>::error) return {IntegerCell::Unknown, 0};
    return {IntegerCell::Value, static_cast<std::int64_t>(v)};
}

IntegerCell read_integer(const FlexibleColumnSource &source, unsigned row) {
    switch (source.kind) {
    case StorageKind::Int8: return classify(load_at<std::int8_t>(source.cells, row));
    case StorageKind::UInt8: return classify(load_at<std::uint8_t>(source.cells, row));
    case StorageKind::Int16: return classify(load_at<std::int16_t>(source.cells, row));
    case StorageKind::UInt16: return classify(load_at<std::uint16_t>(source.cells, row));
    case StorageKind::Int32: return classify(load_at<std::int32_t>(source.cells, row));
    case StorageKind::UInt32: return classify(load_at<std::uint32_t>(source.cells, row));
    case StorageKind::Int64: return classify(load_at<std::int64_t>(source.cells, row));
    default: unreachable();
    }
}

template <class T>
void write_integer(void *cells, unsigned row, const IntegerCell &cell) {
    switch (cell.state) {
    case IntegerCell::Null: store_at<T>(cells, row, CellSentinels<T>::null); break;
    case IntegerCell::Unknown: store_at<T>(cells, row, CellSentinels<T>::error); break;
    case IntegerCell::Value: store_at<T>(cells, row, static_cast<T>(cell.value)); break;
    }
}

void write_null(const FlexibleColumnDestination &destination, unsigned row) {
    switch (destination.kind) {
    case StorageKind::Double: store_at<double>(destination.cells, row, CellSentinels<double>::null); break;
    case StorageKind::Int8: store_at<std::int8_t>(destination.cells, row, CellSentinels<std::int8_t>::null); break;
    case StorageKind::UInt8: store_at<std::uint8_t>(destination.cells, row, CellSentinels<std::uint8_t>::null); break;
    case StorageKind::Int16: store_at<std::int16_t>(destination.cells, row, CellSentinels<std::int16_t>::null); break;
    case StorageKind::UInt16:
        store_at<std::uint16_t>(destination.cells, row, CellSentinels<std::uint16_t>::null);
        break;
    case StorageKind::Int32: store_at<std::int32_t>(destination.cells, row, CellSentinels<std::int32_t>::null); break;
    case StorageKind::UInt32:
        store_at<std::uint32_t>(destination.cells, row, CellSentinels<std::uint32_t>::null);
        break;
    case StorageKind::Int64: store_at<std::int64_t>(destination.cells, row, CellSentinels<std::int64_t>::null); break;
    default: unreachable();
    }
}

} // namespace

FlexibleColumnSource::FlexibleColumnSource(const TableBase &table, unsigned column)
    : cells(table.column_head(column)), kind(storage_kind(table.column_type(column))),
      width_code(width_code_of(table.column_type(column))) {}

FlexibleColumnDestination::FlexibleColumnDestination(RawColumn &column)
    : cells(column.row_count() ? column.writable_head() : nullptr), kind(storage_kind(column.type())),
      width_code(width_code_of(column.type())) {}

FlexibleColumnSourceAndDestination::FlexibleColumnSourceAndDestination(const TableBase &source_table,
                                                                       unsigned source_column_index,
                                                                       RawColumn &dest_column)
    : _source(source_table, source_column_index), _destination(dest_column) {
    VANTREL_ASSERT(dest_column.type().is_double() == source_table.column_type(source_column_index).is_double());
    VANTREL_ASSERT(dest_column.type().is_signed() || !source_table.column_type(source_column_index).is_signed());
    VANTREL_ASSERT(dest_column.type().width() >= source_table.column_type(source_column_index).width());
}

void FlexibleColumnSourceAndDestination::copy(unsigned source_row, unsigned destination_row) {
    const StorageKind from = _source.kind, to = _destination.kind;
    if (from == to) {
        const std::size_t width = std::size_t(1) << _source.width_code;
        std::memcpy(static_cast<std::byte *>(_destination.cells) + destination_row * width,
                    static_cast<const std::byte *>(_source.cells) + source_row * width, width);
        return;
    }
    if (from == StorageKind::Double || to == StorageKind::Double)
        throw InternalError("Cannot copy between integers and non-integers");
    // A value fits only a strictly wider kind, and a signed one only a signed kind.
    if (_destination.width_code <= _source.width_code || (is_signed_kind(from) && !is_signed_kind(to)))
        throw InternalError("Cannot copy to smaller integer type.");
    const IntegerCell cell = read_integer(_source, source_row);
    switch (to) {
    case StorageKind::Int16: write_integer<std::int16_t>(_destination.cells, destination_row, cell); break;
    case StorageKind::UInt16: write_integer<std::uint16_t>(_destination.cells, destination_row, cell); break;
    case StorageKind::Int32: write_integer<std::int32_t>(_destination.cells, destination_row, cell); break;
    case StorageKind::UInt32: write_integer<std::uint32_t>(_destination.cells, destination_row, cell); break;
    case StorageKind::Int64: write_integer<std::int64_t>(_destination.cells, destination_row, cell); break;
    default: unreachable();
    }
}

void FlexibleColumnSourceAndDestination::copy_rows_repeated(unsigned destination_start,
                                                            const unsigned *source_rows_begin,
                                                            const unsigned *source_rows_end, unsigned times) {
    if (times == 0) return;
    if (source_rows_begin == source_rows_end) {
        for (unsigned k = 0; k < times; ++k) set_null(destination_start + k);
        return;
    }
    const std::size_t n = static_cast<std::size_t>(source_rows_end - source_rows_begin);
    for (std::size_t k = 0; k < n; ++k)
        copy(source_rows_begin[k], destination_start + static_cast<unsigned>(k));
    // The finished block is repeated by block copies, each directly after the previous one.
    const std::size_t block = n << _destination.width_code;
    auto *start = static_cast<std::byte *>(_destination.cells) + (std::size_t(destination_start) << _destination.width_code);
    for (unsigned r = 1; r < times; ++r) std::memcpy(start + r * block, start, block);
}

void FlexibleColumnSourceAndDestination::set_null(unsigned destination_row) {
    write_null(_destination, destination_row);
    _wrote_nulls = true;
}

} // namespace FastGetters

} // namespace Vantrel::Table
