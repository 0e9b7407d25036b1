// The accumulator of the summary function string_agg: the distinct texts of a group, joined at the
// end in the order of the request locale's collation. The distinct texts may hold at most
// 10,485,760 bytes together.
#pragma once

#include "expression_semantics/runtime/runtime_values.hpp"

#include <boost/unordered/unordered_flat_set.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Vantrel::ExpressionSemantics {

// 0xA00000, "10 megabytes".
inline constexpr std::uint64_t STRING_AGG_LIMIT = 10485760;

struct StringAggAccumulator {
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>()(text); }
    };
    struct Equal {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const noexcept { return a == b; }
    };
    // The distinct texts (byte-wise equality).
    boost::unordered_flat_set<std::string, Hash, Equal> texts;
    // The sum of their byte lengths.
    std::uint64_t total_length = 0;
};

StringAggAccumulator *string_agg_new();
// Adds a text (never null). False, after the logged "string_agg() would produce a string longer
// than 10 megabytes", when the distinct texts pass the limit; the text stays either way.
std::int8_t string_agg_add(const Logger *logger, StringAggAccumulator *accumulator, const char *text);
// Moves every text of the source into the target and frees the source.
void string_agg_merge(StringAggAccumulator *target, StringAggAccumulator *source);
// The texts sorted by collation (then bytes) and joined: delimiter (null: ", ") between all but the
// last two, final_delimiter (null: the delimiter) before the last. With with_null_entry an empty
// text leads. Null for no texts; the unknown string past the limit (logged). Unlike the other text
// functions, a null and an empty delimiter differ: null is a delimiter left out, empty text puts
// nothing between the texts.
const char *string_agg_finish(const Env *env, StringAggAccumulator *accumulator, StringAllocations *record,
                              const char *delimiter, const char *final_delimiter, std::int8_t with_null_entry);
void string_agg_free(StringAggAccumulator *accumulator);

} // namespace Vantrel::ExpressionSemantics
