#include "table/alternate_sort.hpp"

#include "table/cell_access.hpp"
#include "table/cell_dispatch.hpp"
#include "table/column_properties.hpp"

#include "common/unicode.hpp"
#include "common/vantrel_error.hpp"

#include <oneapi/tbb/parallel_sort.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace Vantrel::Table {

namespace {

std::string quote(const std::string &text) { return "\"" + text + "\""; }

char *copy_text(const char *text) {
    char *copy = strdup(text);
    if (!copy) throw std::bad_alloc();
    return copy;
}

// The string index of a row as an unsigned 32-bit value: 0xFFFFFFFF null, 0xFFFFFFFE error.
std::uint32_t string_index_at(const RawColumn &column, std::uint32_t row) {
    return static_cast<std::uint32_t>(_get_stringid(column.type(), column.get_ptr(row)).raw());
}

// The display text of a cell without the column's own format.
std::string cell_text(const RawColumn &column, std::uint32_t row, const std::string &locale) {
    if (column.type().is_string()) return column.get_display_string(row, locale);
    return _display_string(column.type(), ColumnProperties(), column.get_ptr(row), locale);
}

template <class F>
void for_each_visited_row(const WorkingSet *ws, std::uint32_t rows, F &&f) {
    if (ws) {
        for (std::uint32_t p = 0; p < ws->size(); ++p) {
            const std::uint32_t r = (*ws)[p];
            _column_check_index(r, rows);
            f(r);
        }
    } else {
        for (std::uint32_t r = 0; r < rows; ++r) f(r);
    }
}

std::string integer_sort_text(std::int64_t v) {
    if (v >= 0) return "p" + std::to_string(v);
    // v + 2^63, which fits an unsigned 64-bit value for every negative v.
    const std::uint64_t shifted = static_cast<std::uint64_t>(v) - (std::uint64_t(1) << 63);
    return "m" + std::to_string(shifted);
}

constexpr std::uint32_t NULL_INDEX = 0xFFFFFFFFu;
constexpr std::uint32_t ERROR_INDEX = 0xFFFFFFFEu;

} // namespace

AlternateSortInfos::~AlternateSortInfos() {
    for (alternate_sort_info &info : _infos) {
        std::free(info.text);
        std::free(info.sort_text);
    }
}

AlternateSortInfos make_alternate_sort_infos(const RawColumn &column, const RawColumn &sort_column,
                                             const WorkingSet *ws, const Logger &logger) {
    const RawStringTable &raw = column.string_table().raw_table();
    const std::uint32_t n = raw.string_count();
    const std::string &column_name = column.name().text();
    const std::string &sort_name = sort_column.name().text();
    const std::string locale = raw.locale;
    const bool string_sort = sort_column.type().is_string();

    // 1, 2: the first visited row of every string, checking each row on the way.
    std::vector<std::int32_t> first_row(n, -1);
    for_each_visited_row(ws, column.row_count(), [&](std::uint32_t a) {
        const std::uint32_t idx = string_index_at(column, a);
        if (idx == NULL_INDEX && !sort_column.is_null(a))
            logger.warning("Alternate sort of " + column_name + " on " + sort_name +
                               " requested to sort null as non-null on line " + std::to_string(a) +
                               ".  This is unsupported, so sorting as null!",
                           std::string());
        if (idx == ERROR_INDEX && !sort_column.is_error(a))
            logger.warning("Alternate sort of " + column_name + " on " + sort_name +
                               "  requested to sort unknown as non-unknown on line " + std::to_string(a) +
                               ".  This is unsupported, so sorting as unknown!",
                           std::string());
        if (string_sort) {
            const bool sort_null = sort_column.is_null(a), sort_error = sort_column.is_error(a);
            if ((sort_null && idx != NULL_INDEX) || (sort_error && idx != ERROR_INDEX)) {
                const char *what = sort_null ? "null" : "unkown";
                throw VantrelError("Alternate sort of " + column_name + " on " + sort_name + " failed at row " +
                                   std::to_string(a) + ". NOTE: only " + what + " can be treated as " + what +
                                   " during alternate sort.");
            }
        }
        if (idx == NULL_INDEX || idx == ERROR_INDEX) return;
        if (idx >= n) throw VANTREL_INTERNAL_ERROR("bad index");
        if (first_row[idx] == -1) {
            first_row[idx] = static_cast<std::int32_t>(a);
            return;
        }
        const auto first = static_cast<std::uint32_t>(first_row[idx]);
        if (sort_column.get_integer(first).raw() != sort_column.get_integer(a).raw())
            throw VantrelError("Column " + quote(column_name) + " cannot be alternate sorted on " + quote(sort_name) +
                               " because it has inconsistent sort values for value " +
                               quote(cell_text(column, a, locale)) + ": " + cell_text(sort_column, a, locale) +
                               " versus " + cell_text(sort_column, first, locale));
    });

    // 3, 4: one record per string.
    AlternateSortInfos records;
    auto &infos = records.infos();
    infos.reserve(n);
    const char *const *strings = raw.raw_strings();
    for (std::uint32_t i = 0; i < n; ++i) {
        std::string sort_text;
        if (first_row[i] != -1) {
            const auto row = static_cast<std::uint32_t>(first_row[i]);
            if (string_sort)
                sort_text = sort_column.get_string(row).value();
            else
                sort_text = integer_sort_text(sort_column.get_integer(row).raw());
        }
        if (!strings[i]) throw VANTREL_INTERNAL_ERROR("null string");
        alternate_sort_info info;
        info.index = i;
        info.key = sort_text + '\t' + strings[i];
        infos.push_back(std::move(info));
        infos.back().text = copy_text(strings[i]);
        infos.back().sort_text = copy_text(sort_text.c_str());
    }
    return records;
}

bool alternate_sort_less(const alternate_sort_info &a, const alternate_sort_info &b, const icu::Collator &collator) {
    if (a.key.empty()) return !b.key.empty();
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = collator.compareUTF8(a.key, b.key, status);
    if (U_FAILURE(status)) throw VANTREL_INTERNAL_ERROR("collation failed");
    if (result == UCOL_LESS) return true;
    if (result == UCOL_GREATER) return false;
    return a.key < b.key;
}

void _apply_alternate_sort(RawColumn &column, const RawColumn &sort_column, const WorkingSet *ws,
                           const Logger &logger) {
    // 1, 2.
    if (&column == &sort_column) return;
    VANTREL_ASSERT(column.type().is_string());
    VANTREL_ASSERT(sort_column.type().is_integer() || sort_column.type().is_string());
    VANTREL_ASSERT(sort_column.row_count() == column.row_count());

    // 3, 4.
    const RawStringTable &raw = column.string_table().raw_table();
    const std::uint32_t n = raw.string_count();
    const std::optional<bool> natural = sort_column.properties().natural_sort();
    const StringOrdering ordering = natural && !*natural ? StringOrdering::lexical : StringOrdering::natural;

    // 5, 6, 7: the records in their new order.
    AlternateSortInfos records = make_alternate_sort_infos(column, sort_column, ws, logger);
    auto &infos = records.infos();
    const std::shared_ptr<const icu::Collator> collator = get_collator(raw.locale, ordering);
    oneapi::tbb::parallel_sort(infos.begin(), infos.end(), [&](const alternate_sort_info &a, const alternate_sort_info &b) {
        return alternate_sort_less(a, b, *collator);
    });
    std::vector<std::uint32_t> new_index(n);
    for (std::uint32_t p = 0; p < n; ++p) new_index[infos[p].index] = p;

    // 8: new cells for every row, written into a column of their own.
    RawColumn sorted(column.name(), column.type(), column.row_count());
    sorted.properties() = column.properties();
    std::int64_t smallest = std::numeric_limits<std::int64_t>::max(), largest = -1;
    const std::uint32_t rows = column.row_count();
    if (rows) {
        dispatch_string_cells(column.type(), "invalid column type", [&]<class Cell>(std::type_identity<Cell>) {
            const auto *from = static_cast<const std::byte *>(column.head());
            auto *to = static_cast<std::byte *>(sorted.writable_head());
            for (std::uint32_t r = 0; r < rows; ++r) {
                Cell v;
                std::memcpy(&v, from + std::size_t(r) * sizeof(Cell), sizeof v);
                if (!CellSentinels<Cell>::is_sentinel(v)) {
                    if (v >= n) throw VANTREL_INTERNAL_ERROR("bad index");
                    const std::uint32_t moved = new_index[v];
                    v = static_cast<Cell>(moved);
                    if (moved < smallest) smallest = moved;
                    if (moved > largest) largest = moved;
                }
                std::memcpy(to + std::size_t(r) * sizeof(Cell), &v, sizeof v);
            }
        });
    }

    // 9.
    NameStringMap &system = sorted.properties().system();
    if (largest >= 0) {
        system.set(ColumnProperties::MIN_VALUE_PROPERTY, std::to_string(smallest));
        system.set(ColumnProperties::MAX_VALUE_PROPERTY, std::to_string(largest));
    } else {
        system.remove(ColumnProperties::MIN_VALUE_PROPERTY);
        system.remove(ColumnProperties::MAX_VALUE_PROPERTY);
    }

    // 10: the new string table takes the records' copies over.
    struct Arrays {
        const char **texts = nullptr;
        const char **sort_texts = nullptr;
        ~Arrays() {
            std::free(texts);
            std::free(sort_texts);
        }
    } arrays;
    arrays.texts = static_cast<const char **>(std::malloc(std::max<std::size_t>(n, 1) * sizeof(char *)));
    if (!arrays.texts) throw std::bad_alloc();
    arrays.sort_texts = static_cast<const char **>(std::malloc(std::max<std::size_t>(n, 1) * sizeof(char *)));
    if (!arrays.sort_texts) throw std::bad_alloc();
    for (std::uint32_t p = 0; p < n; ++p) {
        arrays.texts[p] = infos[p].text;
        arrays.sort_texts[p] = infos[p].sort_text;
    }
    RawStringTable table(raw.locale, n, StringOwnership::Owned, ordering, arrays.texts, arrays.sort_texts);
    arrays.texts = arrays.sort_texts = nullptr;
    records.release();
    sorted.set_string_table(StringTable(std::move(table)));

    // 11: only now does the column change.
    column = std::move(sorted);
}

void apply_sort_by_property(RawColumn &column, const Name &name, std::vector<RawColumn> &columns, const Logger &logger) {
    const std::string sort_by = quote("Sort By");
    if (!column.type().is_string())
        throw VantrelError("Column " + quoted(column.name()) + " cannot use the " + sort_by +
                           " property: Alternate sort can only be applied to string columns");
    RawColumn *sort_column = nullptr;
    for (RawColumn &candidate : columns)
        if (candidate.name() == name) sort_column = &candidate;
    if (!sort_column)
        throw VantrelError("No such column " + quoted(name) + ", referenced in the " + sort_by +
                           " property of column " + quoted(column.name()));
    if (!sort_column->type().is_string() && !sort_column->type().is_integer())
        throw VantrelError("Column " + quoted(sort_column->name()) + " cannot be used in the " + sort_by +
                           " property of column " + quoted(column.name()) + ": Sort columns must be integers or strings");
    _apply_alternate_sort(column, *sort_column, nullptr, logger);
    column.properties().set_sort_by(std::string());
}

void apply_sort_by_properties(std::vector<RawColumn> &columns, const Logger &logger) {
    for (RawColumn &column : columns) {
        const std::string *value = column.properties().system().find(ColumnProperties::SORT_BY_PROPERTY);
        if (!value) continue;
        const Name name(*value);
        if (name == column.name())
            throw VantrelError("Column " + quote(*value) + " cannot be used in its own " + quote("Sort By") +
                               " property");
        apply_sort_by_property(column, name, columns, logger);
    }
}

} // namespace Vantrel::Table
