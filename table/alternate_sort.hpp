// Alternate sort order: a string column takes the order of another column (an integer column,
// or a string column in its own order). Its string table is renumbered so that string indices
// follow the sort values, and every string carries its sort value as its sort key:
// "p" + digits for an integer v >= 0, "m" + the digits of v + 2^63 for v < 0 (so negative
// values, nulls and errors sort first under natural ordering), the sort column's text for a
// string sort column, empty for a string that no visited row holds.
#pragma once

#include "table/raw_column.hpp"
#include "table/working_set.hpp"

#include "common/logger.hpp"
#include "common/name.hpp"

#include <unicode/coll.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Vantrel::Table {

// One string of the column being sorted.
struct alternate_sort_info {
    // The string's index before sorting.
    std::uint32_t index = 0;
    // C-allocated copies, handed to the new string table (which frees them).
    char *text = nullptr;
    char *sort_text = nullptr;
    // sort text, TAB, text: what the records are ordered by.
    std::string key;
};

// The records of every string of the column, in index order; they free their copies unless
// released.
class AlternateSortInfos {
public:
    AlternateSortInfos() = default;
    AlternateSortInfos(AlternateSortInfos &&other) noexcept : _infos(std::move(other._infos)) { other._infos.clear(); }
    AlternateSortInfos(const AlternateSortInfos &) = delete;
    AlternateSortInfos &operator=(const AlternateSortInfos &) = delete;
    ~AlternateSortInfos();

    std::vector<alternate_sort_info> &infos() { return _infos; }
    const std::vector<alternate_sort_info> &infos() const { return _infos; }
    // The copies now belong to someone else.
    void release() { _infos.clear(); }

private:
    std::vector<alternate_sort_info> _infos;
};

// Checks every visited row (the working set's, null for all) and builds the records. Raises the
// VantrelErrors of inconsistent sort values and of null or error sort texts; warns when a null
// or error string has a real sort value.
AlternateSortInfos make_alternate_sort_infos(const RawColumn &column, const RawColumn &sort_column,
                                             const WorkingSet *ws, const Logger &logger);

// Record order: by key under the collator, collator-equal keys by their bytes.
bool alternate_sort_less(const alternate_sort_info &a, const alternate_sort_info &b, const icu::Collator &collator);

// Gives the column the order of the sort column, looking at the working set's rows only (null:
// all rows). The column gets new cells in which every cell (of every row, so that rows outside
// the working set keep their texts) holds its string's new index, "_min_value"/"_max_value" of
// the new indices, and a new raw string table with sort keys; the ordering is lexical when the
// sort column's "Natural Sort" is present and not "True", else natural. The column is replaced
// only at the end: when anything fails it is left exactly as it was, and copies that share its
// old cells keep reading their old texts. Sorting a column on itself does nothing.
void _apply_alternate_sort(RawColumn &column, const RawColumn &sort_column, const WorkingSet *ws,
                           const Logger &logger);

// Alternate-sorts the column on the last column of `columns` that the name names, then removes
// the column's "Sort By" property.
void apply_sort_by_property(RawColumn &column, const Name &name, std::vector<RawColumn> &columns, const Logger &logger);
// apply_sort_by_property for every column with a "Sort By" property, in order.
void apply_sort_by_properties(std::vector<RawColumn> &columns, const Logger &logger);

} // namespace Vantrel::Table
