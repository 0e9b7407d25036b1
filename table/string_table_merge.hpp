// Merging the string tables of several parts of a string column into one sorted table without
// duplicates, with one map per part from its string indexes to the merged ones. Column alignment,
// rotate, joins and the string range keys of lookups share it.
#pragma once

#include "table/string_table.hpp"

#include "common/unicode.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Table {

struct MergedStringTable {
    StringTable table;
    // One map per part, in part order: string index in the part -> index in the merged table.
    std::vector<std::vector<std::uint32_t>> index_maps;
};

// The result of the k-way merge: malloc'ed arrays of pointers into the parts' texts (released
// with free unless handed on), the merged count and the index maps.
struct StringTableMergeResult {
    StringTableMergeResult() = default;
    StringTableMergeResult(StringTableMergeResult &&other) noexcept;
    StringTableMergeResult &operator=(StringTableMergeResult &&other) noexcept;
    ~StringTableMergeResult();

    const char **strings = nullptr;
    // Null unless the parts have an alternate sort; entries may be null.
    const char **sort_keys = nullptr;
    std::uint32_t count = 0;
    std::vector<std::vector<std::uint32_t>> index_maps;
};

// Merges the parts (at least one; each expected in the order of `ordering` already) into a table
// made with the given locale and ordering. Empty when every part holds the same strings at the
// same indexes (byte for byte) and the parts have no alternate sort. Orderings natural and lexical
// merge by ICU collation keys (strings equal only when their bytes are), case-insensitive by
// case-folded bytes (case variants become one string). A part whose texts the table owns makes
// the merged table own copies; otherwise it points into the parts, which must outlive it.
// VantrelError when the parts disagree about having an alternate sort, or when more than
// 4,294,967,294 distinct strings would result.
std::optional<MergedStringTable> merge_string_tables(const std::vector<const StringTable *> &parts,
                                                     const std::string &locale, StringOrdering ordering);

} // namespace Vantrel::Table
