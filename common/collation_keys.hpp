// Collation keys of a whole column of strings, computed in parallel.
#pragma once

#include "common/env.hpp"
#include "common/unicode.hpp"

#include <boost/dynamic_bitset.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Vantrel {

struct CollationKeys {
    // One slot per possible chunk; each non-null slot is a malloc'ed block holding the keys of
    // one chunk. Whoever takes the result frees them with free().
    std::vector<void *> buffers;
    // Per string index: its zero-terminated ICU sort key inside one of the blocks, or null for
    // strings that were not selected.
    std::vector<const std::uint8_t *> keys;
};

// Index to a zero-terminated UTF-8 text.
using CollationTextFunction = std::function<const char *(std::uint32_t)>;
// Index to a zero-terminated UTF-8 prefix, or null for none.
using CollationPrefixFunction = std::function<const char *(std::uint32_t)>;

// Sort keys of n strings under the locale's collator (the tailoring of get_collator_rules); the
// key text is prefix, tab, text when there is a prefix, so strings sort by their prefix first.
// Only the indices set in `selection` get keys (all when it is null). Keys compare with strcmp.
CollationKeys make_coll_keys(std::uint32_t n, const std::string &locale, const CollationTextFunction &text,
                             const CollationPrefixFunction &prefix,
                             const boost::dynamic_bitset<std::uint64_t> *selection, StringOrdering ordering,
                             const Env &env);

} // namespace Vantrel
