#include "table/lookup_internals.hpp"

#include "table/string_table_merge.hpp"

#include <algorithm>
#include <cmath>

namespace Vantrel::Table {

RangeConverter::~RangeConverter() = default;

namespace {

template <class T>
bool is_unknown_bound(T x) {
    if constexpr (std::is_same_v<T, double>)
        return std::isnan(x);
    else
        return x == KEY_UNKNOWN;
}

template <class T>
bool is_null_bound(T x) {
    if constexpr (std::is_same_v<T, double>)
        return x == CellSentinels<double>::null;
    else
        return x == KEY_NULL;
}

// Appends the cells of one bound column, widened by the column's signedness (sentinels as their
// raw numbers), through the working set when there is one.
template <class T>
void collect(std::vector<T> &values, const TableBase &table, unsigned column, const WorkingSet *ws) {
    const ColumnType type = table.column_type(column);
    const void *head = table.column_head(column);
    const std::uint32_t n = ws ? ws->size() : table.row_count();
    VANTREL_ASSERT(head || n == 0);
    values.reserve(values.size() + n);
    auto append = [&]<class Cell>(std::type_identity<Cell>) {
        for (std::uint32_t i = 0; i < n; ++i) {
            const Cell cell = load_cell<Cell>(head, ws ? (*ws)[i] : i);
            if constexpr (std::is_same_v<T, double>) {
                if (std::isnan(cell)) continue;
            }
            values.push_back(static_cast<T>(cell));
        }
    };
    if constexpr (std::is_same_v<T, double>) {
        VANTREL_ASSERT(type.is_double());
        append(std::type_identity<double>{});
    } else {
        if (type.width() == 8 && !type.is_signed()) VANTREL_ASSERT(false);
        if (type.width() == 8 && !ws) {
            // One block copy of the stored 8-byte cells.
            const std::size_t old = values.size();
            values.resize(old + n);
            if (n) std::memcpy(values.data() + old, head, std::size_t(n) * sizeof(std::int64_t));
            return;
        }
        dispatch_integer_cells(type, "invalid column type", append);
    }
}

} // namespace

template <class T>
RangeConverterImpl<T>::RangeConverterImpl(const TableBase &lookup_table, const WorkingSet *lookup_ws,
                                          const LookupRangeKey &key) {
    collect(_values, lookup_table, key.lookup_begin_column, lookup_ws);
    collect(_values, lookup_table, key.lookup_end_column, lookup_ws);
    _finalise();
}

template <class T>
void RangeConverterImpl<T>::_finalise() {
    std::sort(_values.begin(), _values.end());
    _values.erase(std::unique(_values.begin(), _values.end()), _values.end());
    _values.shrink_to_fit();
    // Positions run to 2n + 1 and must fit 32 bits.
    VANTREL_ASSERT(_values.size() < 0x7FFFFFFFu);
}

template <class T>
std::int64_t RangeConverterImpl<T>::convert(T x) const {
    if (is_unknown_bound(x)) return KEY_UNKNOWN;
    if (is_null_bound(x)) return -1;
    const auto it = std::lower_bound(_values.begin(), _values.end(), x);
    const std::int64_t i = it - _values.begin();
    return 2 * i + (it != _values.end() && *it == x ? 1 : 0);
}

template <class T>
std::pair<std::uint32_t, std::uint32_t> RangeConverterImpl<T>::position_range(T begin, T end) const {
    if (is_unknown_bound(begin) || is_unknown_bound(end)) return {0, 0};
    const std::int64_t c = is_null_bound(begin) ? 0 : convert(begin);
    const std::int64_t d = is_null_bound(end) ? 2 * std::int64_t(_values.size()) + 1 : convert(end) + 1;
    return {static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(d)};
}

template class RangeConverterImpl<std::int64_t>;
template class RangeConverterImpl<double>;

StringRangeConverter::StringRangeConverter(const TableBase &base_table, const TableBase &lookup_table,
                                           const LookupRangeKey &key) {
    const StringTable *tables[3] = {&base_table.string_table(key.base_column),
                                    &lookup_table.string_table(key.lookup_begin_column),
                                    &lookup_table.string_table(key.lookup_end_column)};
    const std::string locale = tables[0]->locale();
    StringOrdering ordering = tables[0]->ordering();
    for (int k = 1; k < 3; ++k) {
        const StringTable *t = tables[k];
        VANTREL_ASSERT(t->locale() == locale);
        const StringOrdering other = t->ordering();
        if (other == ordering) continue;
        const bool lexical_and_case_insensitive =
            (ordering == StringOrdering::lexical && other == StringOrdering::case_insensitive) ||
            (ordering == StringOrdering::case_insensitive && other == StringOrdering::lexical);
        if (!lexical_and_case_insensitive) throw VantrelError("Incompatible string ordering schemes on range keys.");
        ordering = StringOrdering::lexical;
    }
    std::optional<MergedStringTable> merged =
        merge_string_tables({tables[0], tables[1], tables[2]}, locale, ordering);
    std::vector<std::uint32_t> *maps[3] = {&_base_map, &_begin_map, &_end_map};
    for (int k = 0; k < 3; ++k) {
        if (merged) {
            *maps[k] = std::move(merged->index_maps[k]);
        } else {
            maps[k]->resize(tables[k]->string_count());
            for (std::uint32_t i = 0; i < maps[k]->size(); ++i) (*maps[k])[i] = i;
        }
    }
    _values.reserve(_begin_map.size() + _end_map.size());
    for (std::uint32_t v : _begin_map) _values.push_back(v);
    for (std::uint32_t v : _end_map) _values.push_back(v);
    _finalise();
}

} // namespace Vantrel::Table
