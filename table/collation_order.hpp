// Sorting many texts by a locale's collation: collation keys computed in parallel, then a sort on
// the keys with ties broken by the texts' bytes, so that only identical texts are equivalent and
// the order is the same on every run.
#pragma once

#include "table/string_table.hpp"

#include "common/env.hpp"
#include "common/unicode.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Vantrel::Table {

// The positions 0 .. texts.size() - 1 ordered by the texts (NUL-terminated) under the collator
// of the locale and ordering; positions whose keys are equal are ordered by the unsigned bytes of
// tie_texts (the texts themselves when null). From 500 texts on the sort is parallel.
std::vector<std::uint32_t> collation_order(const std::vector<const char *> &texts, const std::string &locale,
                                           StringOrdering ordering, const Env &env,
                                           const std::vector<const char *> *tie_texts = nullptr);

// The distinct texts among n items and, per item, the position of its text in that list. Texts
// are compared as C strings (up to their first NUL) and are not copied. text(i) gives the text of
// item i, or null for an item without text, whose id is then NULL_STRING_INDEX; it is called once
// per item, in item order within each chunk of items (so it may fetch the texts of later items
// ahead). Inputs of 200,000 items or more are hashed and grouped, in parallel where threads are
// allowed; their list's order is fixed by the texts and does not depend on the number of threads.
struct DistinctTexts {
    std::vector<const char *> texts;
    std::vector<std::uint32_t> ids;
};
DistinctTexts distinct_texts(std::uint32_t n, const std::function<const char *(std::uint32_t)> &text, const Env &env);

// An owned raw table (natural ordering, no sort keys) of copies of texts[order[0]],
// texts[order[1]], ...; many copies are made in parallel.
RawStringTable ordered_string_table(const std::vector<const char *> &texts, const std::vector<std::uint32_t> &order,
                                    std::string locale, const Env &env);

} // namespace Vantrel::Table
