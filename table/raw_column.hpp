// The column on which the engine computes: a named, typed, contiguous array of fixed-width cells
// (native byte order, 1, 2, 4 or 8 bytes, addressed as head + row x width) with the column's
// properties and, for string columns, its string table. Null and error values are in-band
// sentinels of the cell type; there is no validity bitmap.
#pragma once

#include "table/cell_access.hpp"
#include "table/column_properties.hpp"
#include "table/column_type.hpp"
#include "table/string_table.hpp"
#include "table/working_set.hpp"

#include "types/boolean_value.hpp"
#include "types/double_value.hpp"
#include "types/integer_value.hpp"
#include "types/string_value.hpp"

#include "common/name.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Vantrel {
struct Env;
}

namespace Vantrel::IO {
class InputStream;
}

namespace Vantrel::Table {

class TableBase;

enum class HeadOwnership : std::int32_t {
    // The column owns its cells (shared with its copies) and may write them.
    DELETE_HEAD = 0,
    // The cells belong to someone else (a mapping, a stream's memory, a caller's buffer), which
    // must keep them alive as long as the column and its copies.
    KEEP_HEAD = 1,
};

class RawColumn {
public:
    // No rows, no head, the 1-byte unsigned integer type, empty name and properties.
    RawColumn();
    // New, uninitialised, owned cells.
    RawColumn(Name name, ColumnType type, std::uint32_t row_count);
    RawColumn(Name name, ColumnType type, std::uint32_t row_count, StringTable string_table);
    // The caller's cells; DELETE_HEAD hands over a block allocated as new std::byte[].
    RawColumn(Name name, ColumnType type, std::uint32_t row_count, void *head, HeadOwnership ownership);
    // Read-only cells of someone else: always KEEP_HEAD.
    RawColumn(Name name, ColumnType type, std::uint32_t row_count, const void *head, HeadOwnership ownership);

    // Copies share the cells and the string table and copy the properties.
    RawColumn(const RawColumn &) = default;
    RawColumn &operator=(const RawColumn &) = default;
    // The source is left with a null head (and, after assignment, KEEP_HEAD). Moves never throw,
    // so that containers move columns instead of copying them; moving a moved-from column that
    // had rows breaks the invariant and its assertion "!_row_count || _head" ends the program.
    RawColumn(RawColumn &&other) noexcept;
    RawColumn &operator=(RawColumn &&other) noexcept;

    RawColumn clone() const { return *this; }

    const ColumnType &type() const { return _type; }
    std::uint32_t row_count() const { return _row_count; }
    const Name &name() const { return _name; }
    void set_name(Name name) { _name = std::move(name); }
    ColumnProperties &properties() { return _properties; }
    const ColumnProperties &properties() const { return _properties; }
    const StringTable &string_table() const { return _string_table; }
    void set_string_table(StringTable table) { _string_table = std::move(table); }
    HeadOwnership head_ownership() const { return _head_ownership; }
    const void *head() const { return _head; }
    unsigned width() const { return _type.width(); }

    // The cell of row r ("Assertion failed: r < _row_count" past the end).
    const void *get_ptr(std::uint32_t r) const {
        if (r >= _row_count) [[unlikely]]
            _row_out_of_range();
        return _head + std::size_t(r) * _type.width();
    }
    void *get_writable_ptr(std::uint32_t r);
    void *writable_head();

    // The cells as an array of their own type, for typed loops (no checks; cells over a mapped
    // file may be unaligned, so loops over such columns load through memcpy instead).
    template <class Cell>
    const Cell *cells() const {
        return reinterpret_cast<const Cell *>(_head);
    }

    void set_has_nulls() { _type = _type.as_nullable(); }
    void clear_has_nulls() { _type = _type.as_non_nullable(); }
    void set_has_errors() { _type = _type.as_unknowable(); }
    void clear_has_errors() { _type = _type.as_non_unknowable(); }

    // Fewer rows; the cells stay where they are (released at 0 rows). A string column is marked
    // as possibly using fewer strings than its table holds.
    void shrink(std::uint32_t new_count);
    // Every cell null, then the nulls flag; a column without rows is left alone.
    void fill_with_null();
    // Every cell the error value, then the errors flag set and the nulls flag cleared.
    void fill_with_unknown();
    // The declared value range (minimum, maximum) from "_min_value" and "_max_value", else the
    // legal range of the cell type.
    std::pair<std::int64_t, std::int64_t> get_bounds() const;
    // Drops the strings no visited cell uses and renumbers the visited cells, when the column is
    // marked as possibly sparse. Null: all rows.
    void ensure_compact_string_table(const WorkingSet *ws = nullptr);
    // Sets "_min_value"/"_max_value" to the smallest and largest non-sentinel value of the visited
    // cells (removes them when there is none, and always for a double column), in the target or
    // the column's own properties.
    void update_min_max_properties(const WorkingSet *ws, ColumnProperties &target) const;
    void update_min_max_properties(const WorkingSet *ws = nullptr) { update_min_max_properties(ws, _properties); }

    // New owned, uninitialised cells with the other column's name, string table and properties.
    static RawColumn make_similar(const RawColumn &other, ColumnType type, std::uint32_t rows);
    static RawColumn make_similar(const RawColumn &other, std::uint32_t rows);
    static RawColumn make_similar(const TableBase &table, std::uint32_t column, ColumnType type, std::uint32_t rows);
    // An owned copy of the cells; the string table stays shared.
    RawColumn copy_with_cells() const;
    // One row more: row 0 null, then the old cells.
    RawColumn with_leading_null() const;

    // rows x width bytes of cells: in place over a memory source (KEEP_HEAD), else copied.
    static RawColumn binread(IO::InputStream &stream, Name name, ColumnType type, std::uint32_t rows);

    // Typed reads of one row ("row index out of bounds" past the end).
    BooleanValue get_boolean(std::uint32_t row) const;
    IntegerValue get_integer(std::uint32_t row) const;
    DoubleValue get_double(std::uint32_t row) const;
    StringValue get_string(std::uint32_t row) const;
    std::string get_normalized_string(std::uint32_t row, const std::string &locale) const;
    std::string get_display_string(std::uint32_t row, const std::string &locale) const;
    bool is_null(std::uint32_t row) const;
    bool is_error(std::uint32_t row) const;

private:
    [[noreturn]] static void _row_out_of_range();
    void _take_from(RawColumn &other) noexcept;

    ColumnProperties _properties;
    Name _name;
    ColumnType _type;
    std::uint32_t _row_count = 0;
    const std::byte *_head = nullptr;
    std::shared_ptr<std::byte[]> _head_holder;
    HeadOwnership _head_ownership = HeadOwnership::KEEP_HEAD;
    StringTable _string_table;
};

static_assert(std::is_nothrow_move_constructible_v<RawColumn> && std::is_nothrow_move_assignable_v<RawColumn>);

// A 4-byte unsigned string column of the texts: the distinct non-empty texts sorted by the
// natural collation of the locale (ties by bytes) become the string table; an empty text is a
// null cell (and sets the nulls flag).
RawColumn make_column(Name name, const std::vector<std::string> &texts, const std::string &locale);

// Writes a string index (0xFFFFFFFF null, 0xFFFFFFFE error) into the row's cell at the column's
// width and signedness; the column must own its cells.
void _column_set_stringid(RawColumn &column, std::uint32_t row, StringIndex i);

// -----------------------------------------------------------------------------------------------
// The typed row reads that sit in inner loops are inline.

inline IntegerValue RawColumn::get_integer(std::uint32_t row) const {
    _column_check_index(row, _row_count);
    return _get_integer(_type, _head + std::size_t(row) * _type.width(), false);
}

inline DoubleValue RawColumn::get_double(std::uint32_t row) const {
    _column_check_index(row, _row_count);
    return _get_double(_type, _head + std::size_t(row) * _type.width());
}

} // namespace Vantrel::Table
