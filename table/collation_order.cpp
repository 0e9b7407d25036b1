#include "table/collation_order.hpp"

#include "common/collation_keys.hpp"
#include "common/parallelism.hpp"
#include "common/vantrel_error.hpp"

#include <boost/unordered/unordered_flat_map.hpp>
#include <oneapi/tbb/parallel_sort.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <numeric>
#include <string_view>

namespace Vantrel::Table {

std::vector<std::uint32_t> collation_order(const std::vector<const char *> &texts, const std::string &locale,
                                           StringOrdering ordering, const Env &env,
                                           const std::vector<const char *> *tie_texts) {
    VANTREL_ASSERT(texts.size() <= 0xFFFFFFFFu);
    const std::vector<const char *> &ties = tie_texts ? *tie_texts : texts;
    VANTREL_ASSERT(ties.size() == texts.size());
    const auto n = static_cast<std::uint32_t>(texts.size());
    std::vector<std::uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    if (n < 2) return order;

    CollationKeys keys = make_coll_keys(
        n, locale, [&](std::uint32_t i) { return texts[i]; }, {}, nullptr, ordering, env);
    struct Buffers {
        std::vector<void *> &blocks;
        ~Buffers() {
            for (void *block : blocks) std::free(block);
        }
    } release{keys.buffers};

    auto before = [&](std::uint32_t x, std::uint32_t y) {
        const int by_key = std::strcmp(reinterpret_cast<const char *>(keys.keys[x]),
                                       reinterpret_cast<const char *>(keys.keys[y]));
        if (by_key != 0) return by_key < 0;
        return std::strcmp(ties[x], ties[y]) < 0;
    };
    if (n < 500 || max_thread_count(env) == 1)
        std::sort(order.begin(), order.end(), before);
    else
        oneapi::tbb::parallel_sort(order.begin(), order.end(), before);
    return order;
}

namespace {

// A text with its hash computed once.
struct HashedText {
    std::string_view text;
    std::size_t hash;
    friend bool operator==(const HashedText &a, const HashedText &b) { return a.text == b.text; }
};
struct StoredHash {
    std::size_t operator()(const HashedText &t) const noexcept { return t.hash; }
};
using Interner = boost::unordered_flat_map<HashedText, std::uint32_t, StoredHash>;

constexpr std::uint32_t PARALLEL_DISTINCT_ROWS = 200000;
// Fixed, so that the list comes out in the same order whatever the number of threads.
constexpr std::uint32_t GROUPS = 64;

} // namespace

DistinctTexts distinct_texts(std::uint32_t n, const std::function<const char *(std::uint32_t)> &text, const Env &env) {
    DistinctTexts result;
    result.ids.assign(n, NULL_STRING_INDEX);
    if (n < PARALLEL_DISTINCT_ROWS || max_thread_count(env) == 1) {
        Interner interner;
        for (std::uint32_t i = 0; i < n; ++i) {
            const char *t = text(i);
            if (!t) continue;
            const std::string_view view(t);
            auto [it, inserted] = interner.try_emplace(HashedText{view, std::hash<std::string_view>()(view)},
                                                       static_cast<std::uint32_t>(result.texts.size()));
            if (inserted) result.texts.push_back(t);
            result.ids[i] = it->second;
        }
        return result;
    }

    // Each text is read and hashed once, in parallel.
    std::vector<const char *> pointers(n);
    std::vector<std::size_t> hashes(n);
    parallel_for_rows(n, env, [&](std::uint64_t, std::uint32_t first, std::uint32_t count) {
        for (std::uint32_t i = first; i < first + count; ++i) {
            pointers[i] = text(i);
            if (pointers[i]) hashes[i] = std::hash<std::string_view>()(std::string_view(pointers[i]));
        }
    });
    // Equal texts have equal hashes, so each group of hashes can be made distinct on its own.
    auto group_of = [&](std::uint32_t i) { return static_cast<std::uint32_t>((hashes[i] >> 32) % GROUPS); };
    std::vector<std::vector<std::uint32_t>> members(GROUPS);
    for (std::uint32_t i = 0; i < n; ++i)
        if (pointers[i]) members[group_of(i)].push_back(i);
    std::vector<std::vector<const char *>> group_texts(GROUPS);
    TaskList tasks;
    for (std::uint32_t g = 0; g < GROUPS; ++g) {
        tasks.push_back([&, g] {
            Interner interner;
            std::vector<const char *> &texts = group_texts[g];
            for (std::uint32_t i : members[g]) {
                auto [it, inserted] = interner.try_emplace(HashedText{std::string_view(pointers[i]), hashes[i]},
                                                           static_cast<std::uint32_t>(texts.size()));
                if (inserted) texts.push_back(pointers[i]);
                result.ids[i] = it->second; // the position within the group for now
            }
        });
    }
    run_in_parallel(tasks, env);
    std::vector<std::uint64_t> offsets(GROUPS + 1, 0);
    for (std::uint32_t g = 0; g < GROUPS; ++g) offsets[g + 1] = offsets[g] + group_texts[g].size();
    VANTREL_ASSERT(offsets[GROUPS] < NULL_STRING_INDEX);
    result.texts.reserve(offsets[GROUPS]);
    for (const auto &texts : group_texts) result.texts.insert(result.texts.end(), texts.begin(), texts.end());
    parallel_for_rows(n, env, [&](std::uint64_t, std::uint32_t first, std::uint32_t count) {
        for (std::uint32_t i = first; i < first + count; ++i)
            if (pointers[i]) result.ids[i] += static_cast<std::uint32_t>(offsets[group_of(i)]);
    });
    return result;
}

RawStringTable ordered_string_table(const std::vector<const char *> &texts, const std::vector<std::uint32_t> &order,
                                    std::string locale, const Env &env) {
    VANTREL_ASSERT(order.size() == texts.size());
    const auto n = static_cast<std::uint32_t>(order.size());
    auto **strings = static_cast<const char **>(std::malloc(std::max<std::size_t>(n, 1) * sizeof(const char *)));
    if (!strings) throw std::bad_alloc();
    for (std::uint32_t p = 0; p < n; ++p) strings[p] = nullptr;
    // The table owns the array and every copy made so far, and frees them if a copy fails.
    RawStringTable table(std::move(locale), n, StringOwnership::Owned, StringOrdering::natural, strings, nullptr);
    // Many copies are made on all cores; each goes to its own slot.
    parallel_for_rows(n, env, [&](std::uint64_t, std::uint32_t first, std::uint32_t count) {
        for (std::uint32_t p = first; p < first + count; ++p) {
            strings[p] = ::strdup(texts[order[p]]);
            if (!strings[p]) throw std::bad_alloc();
        }
    });
    return table;
}

} // namespace Vantrel::Table
