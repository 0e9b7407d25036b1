// Computed strings into string columns: while a column is filled, the texts its cells get receive
// provisional ids in order of first appearance; at the end the texts are sorted by collation, the
// column gets them as its string table, and every provisional id is rewritten to its final id, so
// that comparing ids compares texts.
#pragma once

#include "table/string_table.hpp"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Vantrel {
struct Env;
}

namespace Vantrel::Table {
class RawColumn;
class WorkingSet;
} // namespace Vantrel::Table

namespace Vantrel::ExpressionSemantics::Evaluator {

using StringIndex = std::uint32_t;

class StringTranslator {
public:
    StringTranslator() = default;
    // Frees every text still held.
    ~StringTranslator();
    StringTranslator(const StringTranslator &) = delete;
    StringTranslator &operator=(const StringTranslator &) = delete;

    // The provisional id of the text, added when new (0, 1, 2 ... in order of first appearance);
    // the empty text is the null id 4294967295 and adds nothing. Safe from several threads.
    StringIndex use_string(const char *text);
    // The text of a provisional id, valid until the translator is finalised or destroyed. Not to
    // run while use_string runs. "Assertion failed: id >= 0 && id < ..." for an id it never gave.
    const char *get_string(StringIndex id) const;
    std::size_t size() const { return _string_table.size(); }

private:
    friend void finalize_string_column(const Vantrel::Env &env, StringTranslator &translator, Table::RawColumn &column,
                                       const Table::WorkingSet *rows, Table::RawColumn *second_column,
                                       std::string locale);
    // Bernstein's hash: 5381, then for every byte: times 33, xor the byte as a signed char.
    struct _Hash {
        std::size_t operator()(std::string_view text) const noexcept;
    };

    // Heap copies (C allocator) of the texts; the provisional id is the position.
    std::vector<char *> _string_table;
    std::unordered_map<std::string_view, StringIndex, _Hash> _index;
    mutable std::mutex _mutex;
};

// Replaces every provisional id in the column's cells (1, 2 or 4 bytes; the reserved null and
// error values left alone) by its final id, for the listed rows or all rows. InternalError "Bad
// column size" for other widths; an id the translator never gave is an internal error, not a read
// outside new_ids.
void _rewrite_strings(Table::RawColumn &column, const Table::WorkingSet *rows, const std::vector<unsigned> &new_ids);

// Sorts the translator's texts by the collation of the locale (lexical when the column's "Natural
// Sort" property is present and not "True", else natural; ties by bytes), gives them to the column
// as its string table (and, without owning them, to the second column), rewrites the ids of the
// column for the rows (all when null) and of the second column for all its rows, and empties the
// translator.
void finalize_string_column(const Vantrel::Env &env, StringTranslator &translator, Table::RawColumn &column,
                            const Table::WorkingSet *rows, Table::RawColumn *second_column, std::string locale);

} // namespace Vantrel::ExpressionSemantics::Evaluator
