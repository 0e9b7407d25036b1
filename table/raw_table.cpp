#include "table/raw_table.hpp"

#include "table/cell_dispatch.hpp"
#include "table/collation_order.hpp"

#include "common/env.hpp"
#include "common/parallelism.hpp"
#include "common/timer.hpp"
#include "common/vantrel_error.hpp"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_set>

namespace Vantrel::Table {

namespace {
std::string quote(const std::string &text) { return "\"" + text + "\""; }
} // namespace

RawTable::RawTable(TableProperties properties, std::vector<RawColumn> columns)
    : _table_properties(std::move(properties)), _columns(std::move(columns)) {
    _validate();
}

RawTable::RawTable(ReleasedRawTable released)
    : _table_properties(std::move(released.table_properties)), _columns(std::move(released.columns)) {
    _validate();
}

RawTable::~RawTable() = default;

void RawTable::_validate() const {
    VANTREL_ASSERT(_columns.size() <= std::numeric_limits<ColumnIndex>::max());
    for (const RawColumn &col : _columns) VANTREL_ASSERT(col.row_count() == _columns.front().row_count());
}

void RawTable::_check_row_count(const RawColumn &column) const {
    VANTREL_ASSERT(_columns.empty() || column.row_count() == _columns.front().row_count());
}

const void *RawTable::column_head(unsigned int column) const {
    const void *head = _columns.at(column).head();
    VANTREL_ASSERT(row_count() == 0 || head);
    return head;
}

ReleasedRawTable RawTable::release() {
    ReleasedRawTable released(std::move(_table_properties), std::move(_columns));
    _table_properties = TableProperties();
    _columns.clear();
    return released;
}

void RawTable::add_column(RawColumn column) {
    _check_row_count(column);
    _columns.push_back(std::move(column));
}

void RawTable::replace_column(unsigned int where, RawColumn column) {
    VANTREL_ASSERT(where < _columns.size());
    _check_row_count(column);
    _columns[where] = std::move(column);
}

void RawTable::insert_column(unsigned int where, RawColumn column) {
    VANTREL_ASSERT(where <= _columns.size());
    _check_row_count(column);
    _columns.insert(_columns.begin() + where, std::move(column));
}

void RawTable::remove_column(unsigned int c) {
    VANTREL_ASSERT(c < _columns.size());
    _columns.erase(_columns.begin() + c);
}

void RawTable::remove_column(const Name &name) {
    for (std::size_t i = 0; i < _columns.size(); ++i) {
        if (_columns[i].name() == name) {
            _columns.erase(_columns.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
    throw VANTREL_INTERNAL_ERROR("Tried to remove column " + quote(name.text()) + " but it doesn't exist");
}

void RawTable::rename_column(unsigned int i, Name name) { _columns.at(i).set_name(std::move(name)); }

RawTable RawTable::from_table(const RawTable &source) {
    std::vector<RawColumn> columns;
    columns.reserve(source.column_count());
    for (unsigned int i = 0; i < source.column_count(); ++i) columns.push_back(source._columns.at(i));
    return RawTable(source.table_properties(), std::move(columns));
}

void RawTable::unshare_string_tables() {
    std::unordered_set<const RawStringTable *> met;
    for (RawColumn &column : _columns) {
        if (!column.type().is_string()) continue;
        const RawStringTable *raw = &column.string_table().raw_table();
        if (!met.insert(raw).second) {
            column.set_string_table(column.string_table().deep_copy());
            met.insert(&column.string_table().raw_table());
        }
    }
}

void RawTable::make_string_tables_owning() {
    for (RawColumn &column : _columns) column.string_table().make_owning();
}

namespace {

// The column re-sorted for the locale, or nothing when its strings keep their order.
std::optional<RawColumn> convert_column(const RawColumn &c, const std::string &locale, const Env &env) {
    const RawStringTable &raw = c.string_table().raw_table();
    const std::uint32_t n = raw.string_count();
    const char *const *strings = raw.raw_strings();
    const char *const *sort_keys = raw.raw_sort_keys();
    for (std::uint32_t si = 0; si < n; ++si)
        if (!strings[si]) throw_assertion_failure("reordered_strings.get()[si]", __FILE__, __LINE__, __PRETTY_FUNCTION__);

    // The collation text: the string, or its sort key, "_" and the string.
    std::vector<std::string> prefixed;
    std::vector<const char *> texts(strings, strings + n);
    const std::vector<const char *> ties(strings, strings + n);
    if (sort_keys) {
        prefixed.resize(n);
        for (std::uint32_t si = 0; si < n; ++si) {
            prefixed[si] = std::string(sort_keys[si] ? sort_keys[si] : "") + '_' + strings[si];
            texts[si] = prefixed[si].c_str();
        }
    }
    const std::vector<std::uint32_t> perm = collation_order(texts, locale, StringOrdering::natural, env, &ties);
    bool changed = false;
    std::vector<std::uint32_t> new_index(n);
    for (std::uint32_t p = 0; p < n; ++p) {
        new_index[perm[p]] = p;
        if (perm[p] != p) changed = true;
    }
    if (!changed) return std::nullopt;

    VANTREL_ASSERT(!c.type().is_signed());
    // The new table owns copies of the texts, so it does not depend on the table it replaces.
    // Sort keys move with their strings: the strings stay in their alternate order.
    RawStringTable table = raw.permuted_copy(perm, locale);

    RawColumn column = RawColumn::make_similar(c, c.type(), c.row_count());
    const std::uint32_t rows = c.row_count();
    auto *out = static_cast<std::byte *>(column.writable_head());
    const auto *in = static_cast<const std::byte *>(c.head());
    dispatch_string_cells(c.type(), "invalid column type", [&]<class Cell>(std::type_identity<Cell>) {
        // The two highest values of the width are the null and error sentinels.
        constexpr Cell first_sentinel = std::numeric_limits<Cell>::max() - 1;
        for (std::uint32_t r = 0; r < rows; ++r) {
            Cell v;
            std::memcpy(&v, in + std::size_t(r) * sizeof(Cell), sizeof(Cell));
            if (v < first_sentinel) {
                VANTREL_ASSERT(v < n);
                v = static_cast<Cell>(new_index[v]);
            }
            std::memcpy(out + std::size_t(r) * sizeof(Cell), &v, sizeof(Cell));
        }
    });
    column.set_string_table(StringTable(std::move(table)));
    return column;
}

} // namespace

void RawTable::convert_to_locale(const std::string &locale, const Env *env) {
    const Env fallback;
    const Env &environment = env ? *env : fallback;
    TimerGuard timer;
    const std::string name = "Converting from locale " + quote(_table_properties.locale()) + " to " + quote(locale);
    TaskList tasks;
    for (std::size_t i = 0; i < _columns.size(); ++i) {
        if (!_columns[i].type().is_string()) continue;
        tasks.push_back([this, i, &locale, &environment] {
            if (auto converted = convert_column(_columns[i], locale, environment)) _columns[i] = std::move(*converted);
        });
    }
    run_in_parallel(tasks, environment);
    _table_properties.set_locale(locale);
    timer.stop(name);
}

// -----------------------------------------------------------------------------------------------

std::optional<unsigned int> find_column(const TableBase &table, const Name &name) {
    for (unsigned int i = 0; i < table.column_count(); ++i)
        if (table.column_name(i) == name) return i;
    return std::nullopt;
}

bool identically_structured(const TableBase &a, const TableBase &b) {
    const unsigned int n = a.column_count();
    if (n != b.column_count()) return false;
    for (unsigned int i = 0; i < n; ++i) {
        const auto j = find_column(b, a.column_name(i));
        if (!j) return false;
        if (!ColumnType::accommodating_type(a.column_type(i), b.column_type(*j))) return false;
    }
    return true;
}

} // namespace Vantrel::Table
