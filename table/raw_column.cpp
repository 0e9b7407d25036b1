#include "table/raw_column.hpp"

#include "table/cell_access.hpp"
#include "table/cell_dispatch.hpp"
#include "table/collation_order.hpp"
#include "table/column_vocabulary.hpp"
#include "table/table_base.hpp"

#include "common/env.hpp"
#include "common/input_stream.hpp"
#include "common/large_allocation.hpp"
#include "common/parallelism.hpp"
#include "common/timer.hpp"
#include "common/vantrel_error.hpp"

#include <boost/dynamic_bitset.hpp>
#include <boost/numeric/conversion/cast.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace Vantrel::Table {

namespace {

std::shared_ptr<std::byte[]> allocate_cells(std::uint32_t rows, unsigned width) {
    // Uninitialised, never null (0 bytes still give a distinct block); large blocks get huge
    // pages, which makes filling them and reading them in random order cheaper.
    return std::shared_ptr<std::byte[]>(static_cast<std::byte *>(allocate_large(std::size_t(rows) * width)),
                                        [](std::byte *cells) { std::free(cells); });
}

// Calls f(row) for every visited row: the working set's rows in its order, or all rows. Every
// row must lie in the column.
template <class F>
void for_each_row(const WorkingSet *ws, std::uint32_t row_count, F &&f) {
    if (!ws) {
        for (std::uint32_t r = 0; r < row_count; ++r) f(r);
        return;
    }
    const std::uint32_t *rows = ws->data();
    const std::uint32_t n = ws->size();
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint32_t r = rows[k];
        VANTREL_ASSERT(r < row_count);
        f(r);
    }
}

template <class Cell>
Cell load_cell(const std::byte *head, std::uint32_t row) {
    Cell value;
    std::memcpy(&value, head + std::size_t(row) * sizeof(Cell), sizeof(Cell));
    return value;
}

template <class Cell>
void store_cell(std::byte *head, std::uint32_t row, Cell value) {
    std::memcpy(head + std::size_t(row) * sizeof(Cell), &value, sizeof(Cell));
}

} // namespace

RawColumn::RawColumn() : _type(static_cast<std::uint16_t>(TypeInterpretation::INTEGER)) {}

RawColumn::RawColumn(Name name, ColumnType type, std::uint32_t row_count)
    : _name(std::move(name)), _type(std::move(type)), _row_count(row_count),
      _head_holder(allocate_cells(row_count, _type.width())), _head_ownership(HeadOwnership::DELETE_HEAD) {
    _head = _head_holder.get();
    VANTREL_ASSERT(_head);
}

RawColumn::RawColumn(Name name, ColumnType type, std::uint32_t row_count, StringTable string_table)
    : RawColumn(std::move(name), std::move(type), row_count) {
    _string_table = std::move(string_table);
}

RawColumn::RawColumn(Name name, ColumnType type, std::uint32_t row_count, void *head, HeadOwnership ownership)
    : _name(std::move(name)), _type(std::move(type)), _row_count(row_count), _head_ownership(ownership) {
    if (ownership == HeadOwnership::DELETE_HEAD && head)
        _head_holder = std::shared_ptr<std::byte[]>(static_cast<std::byte *>(head));
    _head = static_cast<const std::byte *>(head);
    VANTREL_ASSERT(_head);
}

RawColumn::RawColumn(Name name, ColumnType type, std::uint32_t row_count, const void *head, HeadOwnership)
    : _name(std::move(name)), _type(std::move(type)), _row_count(row_count),
      _head(static_cast<const std::byte *>(head)), _head_ownership(HeadOwnership::KEEP_HEAD) {
    VANTREL_ASSERT(_head);
}

void RawColumn::_take_from(RawColumn &other) noexcept {
    _properties = std::move(other._properties);
    _name = std::move(other._name);
    _type = std::move(other._type);
    // The handle is shared rather than moved, so that the source stays a valid (if headless)
    // column that may be assigned to or destroyed.
    _string_table = other._string_table;
    _row_count = other._row_count;
    _head_ownership = other._head_ownership;
    if (_head_ownership == HeadOwnership::DELETE_HEAD) {
        _head_holder = std::move(other._head_holder);
        _head = _head_holder.get();
    } else {
        _head_holder.reset();
        _head = other._head;
    }
}

RawColumn::RawColumn(RawColumn &&other) noexcept {
    _take_from(other);
    other._head = nullptr;
    VANTREL_ASSERT(!_row_count || _head);
}

RawColumn &RawColumn::operator=(RawColumn &&other) noexcept {
    if (this == &other) return *this;
    _take_from(other);
    VANTREL_ASSERT(!_row_count || _head);
    other._head = nullptr;
    other._head_ownership = HeadOwnership::KEEP_HEAD;
    return *this;
}

void RawColumn::_row_out_of_range() {
    throw_assertion_failure("r < _row_count", __FILE__, __LINE__, __PRETTY_FUNCTION__);
}

void *RawColumn::get_writable_ptr(std::uint32_t r) {
    VANTREL_ASSERT(_head_ownership == HeadOwnership::DELETE_HEAD);
    return const_cast<void *>(get_ptr(r));
}

void *RawColumn::writable_head() {
    VANTREL_ASSERT(_head_holder && _head_ownership == HeadOwnership::DELETE_HEAD);
    return _head_holder.get();
}

void RawColumn::shrink(std::uint32_t new_count) {
    if (new_count == _row_count) return;
    VANTREL_ASSERT(new_count <= row_count());
    _row_count = new_count;
    if (new_count == 0) {
        _head = nullptr;
        _head_holder.reset();
    }
    if (_type.is_string() && !_properties.system().is_true(ColumnProperties::STRING_TABLE_MAY_BE_SPARSE_PROPERTY))
        _properties.set_string_table_may_be_sparse();
}

void RawColumn::fill_with_null() {
    if (_row_count == 0) return;
    if (_type.is_double()) {
        auto *cells = static_cast<std::byte *>(writable_head());
        for (std::uint32_t r = 0; r < _row_count; ++r) store_cell(cells, r, CellSentinels<double>::null);
    } else if (!_type.is_signed() || _type.width() == 1) {
        if (!_type.is_signed() && _type.width() == 8) throw VANTREL_INTERNAL_ERROR("column type");
        // Every byte of these sentinels is the same byte.
        void *cells = writable_head();
        TimerGuard timer;
        std::memset(cells, _type.is_signed() ? 0x81 : 0xFF, std::size_t(_row_count) * _type.width());
        timer.stop("Fill with null using memset");
    } else {
        void *cells = writable_head();
        TimerGuard timer;
        dispatch_integer_cells(_type, "column type", [&]<class Cell>(std::type_identity<Cell>) {
            Cell *typed = static_cast<Cell *>(cells);
            std::fill(typed, typed + _row_count, CellSentinels<Cell>::null);
        });
        timer.stop("Fill with null using std::fill");
    }
    set_has_nulls();
}

void RawColumn::fill_with_unknown() {
    if (!_type.is_double() && !_type.is_signed() && _type.width() == 8) throw VANTREL_INTERNAL_ERROR("column type");
    if (_row_count != 0) {
        auto *cells = static_cast<std::byte *>(writable_head());
        dispatch_cells(_type, "column type", [&]<class Cell>(std::type_identity<Cell>) {
            for (std::uint32_t r = 0; r < _row_count; ++r) store_cell(cells, r, CellSentinels<Cell>::error);
        });
    }
    set_has_errors();
    clear_has_nulls();
}

std::pair<std::int64_t, std::int64_t> RawColumn::get_bounds() const {
    VANTREL_ASSERT(!type().is_double());
    const int code = ColumnType::add_signedness_code(ColumnType::width_code(_type.width()), _type.signedness());
    std::int64_t low, high;
    if (const std::string *text = _properties.system().find(ColumnProperties::MIN_VALUE_PROPERTY)) {
        low = std::strtoll(text->c_str(), nullptr, 10);
    } else {
        switch (code) {
        case 0: low = std::numeric_limits<std::int8_t>::min() + 2; break;
        case 2: low = std::numeric_limits<std::int16_t>::min() + 2; break;
        case 4: low = std::numeric_limits<std::int32_t>::min() + 2; break;
        case 6: low = std::numeric_limits<std::int64_t>::min() + 2; break;
        default: low = 0; break;
        }
    }
    if (const std::string *text = _properties.system().find(ColumnProperties::MAX_VALUE_PROPERTY)) {
        high = std::strtoll(text->c_str(), nullptr, 10);
    } else {
        switch (code) {
        case 0: high = std::numeric_limits<std::int8_t>::max(); break;
        case 1: high = std::numeric_limits<std::uint8_t>::max() - 2; break;
        case 2: high = std::numeric_limits<std::int16_t>::max(); break;
        case 3: high = std::numeric_limits<std::uint16_t>::max() - 2; break;
        case 4: high = std::numeric_limits<std::int32_t>::max(); break;
        case 5: high = std::numeric_limits<std::uint32_t>::max() - 2; break;
        case 6: high = std::numeric_limits<std::int64_t>::max(); break;
        default: VANTREL_ASSERT(false); unreachable();
        }
    }
    return {low, high};
}

void RawColumn::update_min_max_properties(const WorkingSet *ws, ColumnProperties &target) const {
    target.system().remove(ColumnProperties::MIN_VALUE_PROPERTY);
    target.system().remove(ColumnProperties::MAX_VALUE_PROPERTY);
    // Double cells have no integer bounds. Bounds left from an earlier integer content of the
    // column would mislead the readers that trust them (value-range shortcuts, group estimates),
    // so a double column keeps none.
    if (_type.is_double()) return;
    bool seen = false;
    std::int64_t low = 0, high = 0;
    dispatch_integer_cells(_type, "invalid column type", [&]<class Cell>(std::type_identity<Cell>) {
        Cell lo = std::numeric_limits<Cell>::max(), hi = std::numeric_limits<Cell>::min();
        for_each_row(ws, _row_count, [&](std::uint32_t r) {
            const Cell v = load_cell<Cell>(_head, r);
            if (CellSentinels<Cell>::is_sentinel(v)) return;
            seen = true;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        });
        low = static_cast<std::int64_t>(lo);
        high = static_cast<std::int64_t>(hi);
    });
    if (!seen) return;
    target.system().set(ColumnProperties::MIN_VALUE_PROPERTY, std::to_string(low));
    target.system().set(ColumnProperties::MAX_VALUE_PROPERTY, std::to_string(high));
}

void RawColumn::ensure_compact_string_table(const WorkingSet *ws) {
    if (!_type.is_string() || !_properties.string_table_may_be_sparse()) return;
    VANTREL_ASSERT(!_type.is_signed());
    const std::uint32_t string_count = _string_table.string_count();
    std::vector<std::uint32_t> used(string_count, 0);
    std::uint32_t n = 0;
    dispatch_string_cells(_type, "invalid column type", [&]<class Cell>(std::type_identity<Cell>) {
        for_each_row(ws, _row_count, [&](std::uint32_t r) {
            const Cell v = load_cell<Cell>(_head, r);
            if (CellSentinels<Cell>::is_sentinel(v)) return;
            VANTREL_ASSERT(v < string_count);
            if (!used[v]) {
                used[v] = 1;
                ++n;
            }
        });
    });
    if (n != string_count) {
        if (_head_ownership == HeadOwnership::KEEP_HEAD) {
            // Cells of someone else are never written: renumber a private copy.
            auto copy = allocate_cells(_row_count, _type.width());
            if (_row_count) std::memcpy(copy.get(), _head, std::size_t(_row_count) * _type.width());
            _head_holder = std::move(copy);
            _head = _head_holder.get();
            _head_ownership = HeadOwnership::DELETE_HEAD;
        }
        _string_table.compact(used);
        auto *cells = static_cast<std::byte *>(writable_head());
        // A working set may list a row more than once; each cell is renumbered exactly once.
        boost::dynamic_bitset<std::uint64_t> done;
        if (ws) done.resize(_row_count);
        dispatch_string_cells(_type, "invalid column type", [&]<class Cell>(std::type_identity<Cell>) {
            for_each_row(ws, _row_count, [&](std::uint32_t r) {
                if (ws) {
                    if (done.test(r)) return;
                    done.set(r);
                }
                const Cell v = load_cell<Cell>(cells, r);
                if (CellSentinels<Cell>::is_sentinel(v)) return;
                store_cell(cells, r, static_cast<Cell>(used[v]));
            });
        });
        if (n > 0) {
            _properties.system().set(ColumnProperties::MIN_VALUE_PROPERTY, "0");
            _properties.system().set(ColumnProperties::MAX_VALUE_PROPERTY, std::to_string(n - 1));
        } else {
            _properties.system().remove(ColumnProperties::MIN_VALUE_PROPERTY);
            _properties.system().remove(ColumnProperties::MAX_VALUE_PROPERTY);
        }
    }
    _properties.system().remove(ColumnProperties::STRING_TABLE_MAY_BE_SPARSE_PROPERTY);
}

RawColumn RawColumn::make_similar(const RawColumn &other, ColumnType type, std::uint32_t rows) {
    const bool fewer_strings = type.is_string() && rows < other._row_count;
    RawColumn column(other._name, std::move(type), rows, other._string_table);
    column._properties = other._properties;
    if (fewer_strings) column._properties.set_string_table_may_be_sparse();
    return column;
}

RawColumn RawColumn::make_similar(const RawColumn &other, std::uint32_t rows) {
    return make_similar(other, other._type, rows);
}

RawColumn RawColumn::make_similar(const TableBase &table, std::uint32_t c, ColumnType type, std::uint32_t rows) {
    RawColumn column(table.column_name(c), std::move(type), rows, table.string_table(c));
    column._properties = table.column_properties(c);
    if (table.column_type(c).is_string() && rows < table.row_count()) column._properties.set_string_table_may_be_sparse();
    return column;
}

RawColumn RawColumn::copy_with_cells() const {
    RawColumn column = make_similar(*this, _type, _row_count);
    if (_row_count) std::memcpy(column.writable_head(), _head, std::size_t(_row_count) * _type.width());
    return column;
}

RawColumn RawColumn::with_leading_null() const {
    const auto rows = boost::numeric_cast<std::uint32_t>(std::uint64_t(_row_count) + 1);
    RawColumn column = make_similar(*this, _type, rows);
    auto *cells = static_cast<std::byte *>(column.writable_head());
    _column_set_null(_type, cells);
    if (_row_count) std::memcpy(cells + _type.width(), _head, std::size_t(_row_count) * _type.width());
    return column;
}

RawColumn RawColumn::binread(IO::InputStream &stream, Name name, ColumnType type, std::uint32_t rows) {
    const unsigned width = type.width();
    if (const std::byte *cells = stream.read_const(width, rows))
        return RawColumn(std::move(name), std::move(type), rows, static_cast<const void *>(cells),
                         HeadOwnership::KEEP_HEAD);
    // Refuse a row count the stream cannot hold before allocating for it.
    stream.check_remaining(rows, width, "column cells");
    if (!stream.remaining_limit()) {
        // A stream of unknown length (a pipe): the cells are taken as they arrive, so a corrupt
        // row count cannot make the reader allocate more than the data that actually came.
        const std::vector<std::byte> bytes = IO::binread_vector<std::byte>(stream, std::uint64_t(rows) * width);
        RawColumn column(std::move(name), std::move(type), rows);
        if (rows) std::memcpy(column.writable_head(), bytes.data(), bytes.size());
        return column;
    }
    RawColumn column(std::move(name), std::move(type), rows);
    if (rows) stream.read(column.writable_head(), width, rows);
    return column;
}

// -----------------------------------------------------------------------------------------------
// Typed reads of one row

BooleanValue RawColumn::get_boolean(std::uint32_t row) const {
    _column_check_index(row, _row_count);
    return _get_boolean(_type, get_ptr(row));
}

StringValue RawColumn::get_string(std::uint32_t row) const {
    _column_check_index(row, _row_count);
    return _get_string(_type, _string_table, get_ptr(row));
}

namespace {
std::string string_cell_text(StringValue value) {
    if (value.is_unknown()) return UNKNOWN_DISPLAY_TEXT;
    if (value.is_null()) return std::string();
    return value.raw();
}
} // namespace

std::string RawColumn::get_normalized_string(std::uint32_t row, const std::string &locale) const {
    if (_type.is_string()) return string_cell_text(get_string(row));
    return _normalized_string(_type, _properties, get_ptr(row), locale);
}

std::string RawColumn::get_display_string(std::uint32_t row, const std::string &locale) const {
    if (_type.is_string()) return string_cell_text(get_string(row));
    return _display_string(_type, _properties, get_ptr(row), locale);
}

bool RawColumn::is_null(std::uint32_t row) const {
    _column_check_index(row, _row_count);
    if (_type.is_double()) return detail::load<double>(get_ptr(row)) == CellSentinels<double>::null;
    return _get_integer(_type, get_ptr(row), false).raw() == IntegerValue::null_raw;
}

bool RawColumn::is_error(std::uint32_t row) const {
    _column_check_index(row, _row_count);
    if (_type.is_double()) return std::isnan(detail::load<double>(get_ptr(row)));
    return _get_integer(_type, get_ptr(row), false).raw() == IntegerValue::unknown_raw;
}

// -----------------------------------------------------------------------------------------------

RawColumn make_column(Name name, const std::vector<std::string> &texts, const std::string &locale) {
    // The distinct non-empty texts, found by hashing; compared as C strings. An empty text is null.
    const Env env;
    const auto rows = boost::numeric_cast<std::uint32_t>(texts.size());
    // The texts are asked for in row order; each is fetched a few rows ahead, as reading its
    // first byte would otherwise wait on memory row after row.
    constexpr std::uint32_t AHEAD = 16;
    DistinctTexts distinct = distinct_texts(
        rows,
        [&](std::uint32_t i) {
            if (i + AHEAD < rows) __builtin_prefetch(texts[i + AHEAD].data());
            return texts[i][0] == '\0' ? nullptr : texts[i].c_str();
        },
        env);
    const std::vector<std::uint32_t> &cell_ids = distinct.ids;
    const std::vector<const char *> &string_set = distinct.texts;
    VANTREL_ASSERT(string_set.size() < std::numeric_limits<StringIndex>::max());
    const bool any_empty = std::find(cell_ids.begin(), cell_ids.end(), NULL_STRING_INDEX) != cell_ids.end();

    // Sorted under the natural collation of the locale, ties by bytes.
    const std::vector<std::uint32_t> order = collation_order(string_set, locale, StringOrdering::natural, env);
    std::unique_ptr<std::uint32_t[]> position(new std::uint32_t[order.size()]);
    parallel_for_rows(static_cast<std::uint32_t>(order.size()), env,
                      [&](std::uint64_t, std::uint32_t first, std::uint32_t count) {
                          for (std::uint32_t p = first; p < first + count; ++p) position[order[p]] = p;
                      });

    std::unique_ptr<std::byte[]> block(new std::byte[std::size_t(rows) * sizeof(std::uint32_t)]);
    auto *cells = reinterpret_cast<std::uint32_t *>(block.get());
    parallel_for_rows(rows, env, [&](std::uint64_t, std::uint32_t first, std::uint32_t count) {
        for (std::uint32_t r = first; r < first + count; ++r)
            cells[r] = cell_ids[r] == NULL_STRING_INDEX ? NULL_STRING_INDEX : position[cell_ids[r]];
    });

    ColumnType type = ColumnType::string_column(4);
    if (any_empty) type = type.as_nullable();
    RawColumn column(std::move(name), std::move(type), rows, static_cast<void *>(block.release()),
                     HeadOwnership::DELETE_HEAD);

    column.set_string_table(StringTable(ordered_string_table(string_set, order, locale, env)));
    return column;
}

void _column_set_stringid(RawColumn &column, std::uint32_t row, StringIndex i) {
    void *cell = column.get_writable_ptr(row);
    const ColumnType &type = column.type();
    const bool null = i == NULL_STRING_INDEX, error = i == ERROR_STRING_INDEX;
    if (type.width() == 8) throw VANTREL_INTERNAL_ERROR("invalid column type");
    if (type.is_signed() && type.width() == 4 && !null && !error)
        VANTREL_ASSERT(i <= (uint32_t)std::numeric_limits<int32_t>::max());
    dispatch_integer_cells(type, "invalid column type", [&]<class Cell>(std::type_identity<Cell>) {
        const Cell value = null ? CellSentinels<Cell>::null
                                : error ? CellSentinels<Cell>::error : static_cast<Cell>(i);
        std::memcpy(cell, &value, sizeof(Cell));
    });
}

} // namespace Vantrel::Table
