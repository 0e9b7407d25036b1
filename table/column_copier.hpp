// Copying cells between columns whose cells are stored at other widths, and the string hashes that
// let rows of two tables compare string cells by value. A column's cell storage is reduced to a
// one-byte StorageKind once, so per-cell work is a switch on the kind with no virtual call.
#pragma once

#include "table/column_type.hpp"

#include <cstdint>
#include <vector>

namespace Vantrel::Table {

class RawColumn;
class TableBase;

// How the cells of a column are stored. Every interpretation but double is stored as the integer
// of its width and signedness (string indexes, dates and booleans included).
enum class StorageKind : std::uint8_t {
    Double = 0,
    Int8 = 1,
    UInt8 = 2,
    Int16 = 3,
    UInt16 = 4,
    Int32 = 5,
    UInt32 = 6,
    Int64 = 7,
    // No valid column type stores its cells this way.
    UInt64 = 8,
};

StorageKind storage_kind(const ColumnType &type);

// One 64-bit hash per string of a string column's string table, indexed by string code; empty
// for a column of any other interpretation. The hash: h = 5381, then per byte h = h * 33 XOR the
// byte sign-extended from 8 bits ("abc" -> 193409669, "" -> 5381).
std::vector<std::uint64_t> string_hashes(const TableBase &table, unsigned column);
// The hash of one text, as string_hashes makes it.
std::uint64_t string_hash(const char *text);

namespace FastGetters {

// The read side of one column of a table: its first cell and its storage kind.
struct FlexibleColumnSource {
    FlexibleColumnSource(const TableBase &table, unsigned column);

    const void *cells;
    StorageKind kind;
    std::uint8_t width_code;
};

// The write side of a raw column, which must own its cells and have all the rows written to it.
struct FlexibleColumnDestination {
    explicit FlexibleColumnDestination(RawColumn &column);

    void *cells;
    StorageKind kind;
    std::uint8_t width_code;
};

// Copies cells of a table column into a raw column that can hold them (as wide or wider, the same
// double-ness, no signed source into an unsigned destination). Small and trivially copyable:
// threads writing disjoint destination rows each use their own copy and combine wrote_nulls.
class FlexibleColumnSourceAndDestination {
public:
    // AssertionFailureError for a pair the destination cannot hold (double-ness, signedness,
    // width, checked in that order).
    FlexibleColumnSourceAndDestination(const TableBase &source_table, unsigned source_column_index,
                                       RawColumn &dest_column);

    // One cell; narrower cells are widened with their null and unknown codes translated.
    // InternalError "Cannot copy to smaller integer type." for an unsigned source into the signed
    // kind of its own width.
    void copy(unsigned source_row, unsigned destination_row);
    // The listed source rows into consecutive destination rows from destination_start, the block
    // then repeated until it stands `times` times; an empty list writes `times` null cells.
    void copy_rows_repeated(unsigned destination_start, const unsigned *source_rows_begin,
                            const unsigned *source_rows_end, unsigned times);
    void set_null(unsigned destination_row);

    bool wrote_nulls() const { return _wrote_nulls; }
    const FlexibleColumnSource &source() const { return _source; }
    const FlexibleColumnDestination &destination() const { return _destination; }

private:
    FlexibleColumnSource _source;
    FlexibleColumnDestination _destination;
    bool _wrote_nulls = false;
};

} // namespace FastGetters

} // namespace Vantrel::Table
