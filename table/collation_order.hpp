// Sorting many texts by a locale's collation: collation keys computed in parallel, then a sort on
// the keys with ties broken by the texts' bytes, so that only identical texts are equivalent and
// the order is the same on every run.
#pragma once

#include "common/env.hpp"
#include "common/unicode.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace Vantrel::Table {

// The positions 0 .. texts.size() - 1 ordered by the texts (NUL-terminated) under the collator
// of the locale and ordering; positions whose keys are equal are ordered by the unsigned bytes of
// tie_texts (the texts themselves when null). From 500 texts on the sort is parallel.
std::vector<std::uint32_t> collation_order(const std::vector<const char *> &texts, const std::string &locale,
                                           StringOrdering ordering, const Env &env,
                                           const std::vector<const char *> *tie_texts = nullptr);

} // namespace Vantrel::Table
