// The words by which requests and data-flow graphs name a join type and the way a lookup resolves
// several matching rows, and the settings they stand for. Every reader of those words (the plov
// and DFG grammars, the graph executor, the table join and lookup) goes through these two
// functions, so the accepted words and the messages are the same everywhere.
#pragma once

#include <cstdint>
#include <string>

namespace Vantrel::Table {

// The four joins of two tables; the numbers are kept and passed by callers.
enum class JoinType : std::uint32_t {
    LeftOuter = 0,  // matching pairs, and every left row that matches nothing
    RightOuter = 1, // matching pairs, and every right row that matches nothing
    Inner = 2,      // matching pairs only
    Outer = 3,      // matching pairs, and every row of either side that matches nothing
};

// "left outer" and "left-outer", "right outer" and "right-outer", "inner", "outer", compared
// exactly (case and spacing matter). Any other text: VantrelError "Invalid join type: <text>".
JoinType parse_join_type(const std::string &text);

// How a lookup resolves several lookup rows that match one base key; the numbers are kept and
// passed by callers.
enum class LookupSummary : std::uint32_t {
    default_last = 0,   // what internal callers pass; resolves as `last`
    first = 1,          // the first matching lookup row wins
    last = 2,           // the last matching lookup row wins
    strict = 3,         // all matching cells must be equal, else the cell is unknown
    cross = 4,          // what build operations pass to a join (which ignores it); no word gives it
                        // and a lookup refuses it
    default_strict = 5, // a lookup without a resolve-duplicates word; resolves as `strict`
};

inline const std::string LOOKUP_SUMMARY_MESSAGE =
    "Lookup resolve-duplicates tag must be 'any', 'first', 'last', or 'strict'";

// "first" 1, "last" and "any" 2, "strict" 3, compared exactly. Any other text, "cross" included
// (it names no resolution a lookup can run), is VantrelError "Lookup resolve-duplicates tag must
// be 'any', 'first', 'last', or 'strict'". Callers without a word use `default_strict`.
LookupSummary parse_lookup_summary(const std::string &text);

} // namespace Vantrel::Table
