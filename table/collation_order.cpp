#include "table/collation_order.hpp"

#include "common/collation_keys.hpp"
#include "common/parallelism.hpp"
#include "common/vantrel_error.hpp"

#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>
#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/parallel_sort.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <numeric>
#include <string_view>

namespace Vantrel::Table {

namespace {

// Sorting by collation keys eight bytes at a time: each position carries the big-endian word of
// its key at the current depth (bytes after the key's NUL read as zero, so words compare as the
// keys do). Positions are sorted by their words; each run of equal words is then sorted by the
// next word of its keys, until the keys end. Keys are read once per level instead of once per
// comparison, and a long prefix shared by all keys costs one pass per eight bytes.
struct KeyWord {
    std::uint64_t word;
    std::uint32_t index;
};

constexpr std::size_t SMALL_RUN = 32;
constexpr std::size_t PARALLEL_RUN = 50000;
constexpr std::ptrdiff_t KEYS_AHEAD = 16;

std::uint64_t word_at(const std::uint8_t *key, std::size_t depth) {
    std::uint64_t word = 0;
    const std::uint8_t *at = key + depth;
    for (int k = 0; k < 8; ++k) {
        const std::uint8_t byte = at[k];
        // A word that starts at the NUL is all padding (a shift by 64 bits would be undefined).
        if (byte == 0) return k == 0 ? 0 : word << (8 * (8 - k));
        word = (word << 8) | byte;
    }
    return word;
}

// The key ended within this word: its last byte is the NUL or padding after it.
bool key_ended(std::uint64_t word) { return (word & 0xFF) == 0; }

class KeySorter {
public:
    KeySorter(const std::vector<const std::uint8_t *> &keys, const std::vector<const char *> &ties, bool parallel)
        : _keys(keys), _ties(ties), _parallel(parallel) {}

    // Sorts positions whose words at `depth` are loaded.
    void sort(KeyWord *first, KeyWord *last, std::size_t depth) const {
        const auto n = static_cast<std::size_t>(last - first);
        if (n < 2) return;
        if (n <= SMALL_RUN) {
            std::sort(first, last, [&](const KeyWord &a, const KeyWord &b) { return _before(a, b, depth); });
            return;
        }
        // Words that all positions share (a prefix common to all keys) need no sort: the next
        // word is loaded at once, with the positions still in their order, so the keys are read
        // in that order too. The order that comes out is the same, as it is total.
        while (!key_ended(first->word) && _all_equal(first, last)) {
            depth += 8;
            _load(first, last, depth);
        }
        auto by_word = [](const KeyWord &a, const KeyWord &b) { return a.word < b.word; };
        const bool parallel = _parallel && n >= PARALLEL_RUN;
        if (parallel)
            oneapi::tbb::parallel_sort(first, last, by_word);
        else
            std::sort(first, last, by_word);
        // Runs of equal words, each sorted on its own.
        std::vector<std::pair<KeyWord *, KeyWord *>> runs;
        for (KeyWord *run = first; run != last;) {
            KeyWord *end = run + 1;
            while (end != last && end->word == run->word) ++end;
            if (end - run > 1) runs.emplace_back(run, end);
            run = end;
        }
        auto sort_run = [&](KeyWord *a, KeyWord *b) {
            if (key_ended(a->word)) {
                // Equal keys: the tie texts' bytes, then the positions.
                auto tie = [&](const KeyWord &x, const KeyWord &y) { return _tie_before(x.index, y.index); };
                if (_parallel && b - a >= static_cast<std::ptrdiff_t>(PARALLEL_RUN))
                    oneapi::tbb::parallel_sort(a, b, tie);
                else
                    std::sort(a, b, tie);
                return;
            }
            _load(a, b, depth + 8);
            sort(a, b, depth + 8);
        };
        if (parallel && !runs.empty()) {
            oneapi::tbb::parallel_for(oneapi::tbb::blocked_range<std::size_t>(0, runs.size()),
                                      [&](const oneapi::tbb::blocked_range<std::size_t> &range) {
                                          for (std::size_t r = range.begin(); r != range.end(); ++r)
                                              sort_run(runs[r].first, runs[r].second);
                                      });
        } else {
            for (const auto &[a, b] : runs) sort_run(a, b);
        }
    }

private:
    static bool _all_equal(const KeyWord *first, const KeyWord *last) {
        const std::uint64_t word = first->word;
        return std::all_of(first + 1, last, [&](const KeyWord &k) { return k.word == word; });
    }

    void _load(KeyWord *first, KeyWord *last, std::size_t depth) const {
        // Positions are in sorted order, so their keys lie scattered: each key is fetched ahead of
        // its word (its pointer twice as far ahead).
        auto fill = [&](KeyWord *a, KeyWord *b) {
            for (KeyWord *k = a; k != b; ++k) {
                if (b - k > 2 * KEYS_AHEAD) __builtin_prefetch(&_keys[k[2 * KEYS_AHEAD].index]);
                if (b - k > KEYS_AHEAD) __builtin_prefetch(_keys[k[KEYS_AHEAD].index] + depth);
                k->word = word_at(_keys[k->index], depth);
            }
        };
        if (_parallel && last - first >= static_cast<std::ptrdiff_t>(PARALLEL_RUN))
            oneapi::tbb::parallel_for(oneapi::tbb::blocked_range<KeyWord *>(first, last, 4096),
                                      [&](const oneapi::tbb::blocked_range<KeyWord *> &range) {
                                          fill(range.begin(), range.end());
                                      });
        else
            fill(first, last);
    }

    bool _tie_before(std::uint32_t x, std::uint32_t y) const {
        const int by_text = std::strcmp(_ties[x], _ties[y]);
        if (by_text != 0) return by_text < 0;
        return x < y;
    }

    // The whole order for a few positions: words, the rest of the keys, the tie texts, the positions.
    bool _before(const KeyWord &a, const KeyWord &b, std::size_t depth) const {
        if (a.word != b.word) return a.word < b.word;
        if (!key_ended(a.word)) {
            const int by_key = std::strcmp(reinterpret_cast<const char *>(_keys[a.index] + depth + 8),
                                           reinterpret_cast<const char *>(_keys[b.index] + depth + 8));
            if (by_key != 0) return by_key < 0;
        }
        return _tie_before(a.index, b.index);
    }

    const std::vector<const std::uint8_t *> &_keys;
    const std::vector<const char *> &_ties;
    bool _parallel;
};

} // namespace

std::vector<std::uint32_t> collation_order(const std::vector<const char *> &texts, const std::string &locale,
                                           StringOrdering ordering, const Env &env,
                                           const std::vector<const char *> *tie_texts) {
    VANTREL_ASSERT(texts.size() <= 0xFFFFFFFFu);
    const std::vector<const char *> &ties = tie_texts ? *tie_texts : texts;
    VANTREL_ASSERT(ties.size() == texts.size());
    const auto n = static_cast<std::uint32_t>(texts.size());
    std::vector<std::uint32_t> order(n);
    if (n < 2) {
        std::iota(order.begin(), order.end(), 0u);
        return order;
    }

    CollationKeys keys = make_coll_keys(
        n, locale, [&](std::uint32_t i) { return texts[i]; }, {}, nullptr, ordering, env);
    struct Buffers {
        std::vector<void *> &blocks;
        ~Buffers() {
            for (void *block : blocks) std::free(block);
        }
    } release{keys.buffers};

    // Ordered by key, equal keys by the tie texts' bytes (and identical ones by position, so the
    // order is the same on every run).
    const bool parallel = n >= 500 && max_thread_count(env) > 1;
    // Filled (and so first touched) by the chunks in parallel.
    std::unique_ptr<KeyWord[]> words(new KeyWord[n]);
    parallel_for_rows(n, env, [&](std::uint64_t, std::uint32_t first, std::uint32_t count) {
        for (std::uint32_t i = first; i < first + count; ++i) words[i] = {word_at(keys.keys[i], 0), i};
    });
    const KeySorter sorter(keys.keys, ties, parallel);
    sorter.sort(words.get(), words.get() + n, 0);
    parallel_for_rows(n, env, [&](std::uint64_t, std::uint32_t first, std::uint32_t count) {
        for (std::uint32_t p = first; p < first + count; ++p) order[p] = words[p].index;
    });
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

// From this many rows on, texts are hashed and grouped (on one thread too: each group's set stays
// small enough for the caches, and the list's order does not depend on the number of threads).
constexpr std::uint32_t GROUPED_DISTINCT_ROWS = 200000;
// Texts are read this many rows ahead of their hashing, so that reading them does not wait on memory.
constexpr std::uint32_t TEXTS_AHEAD = 16;
// Fixed, so that the list comes out in the same order whatever the number of threads.
constexpr std::uint32_t GROUPS = 64;

} // namespace

DistinctTexts distinct_texts(std::uint32_t n, const std::function<const char *(std::uint32_t)> &text, const Env &env) {
    DistinctTexts result;
    result.ids.assign(n, NULL_STRING_INDEX);
    if (n < GROUPED_DISTINCT_ROWS) {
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

    // Each text is read and hashed once, in parallel; each chunk of rows counts its texts per
    // group of hashes.
    std::vector<const char *> pointers(n);
    std::vector<std::size_t> hashes(n);
    auto group_of = [&](std::uint32_t i) { return static_cast<std::uint32_t>((hashes[i] >> 32) % GROUPS); };
    const std::uint64_t chunks = max_thread_count(env);
    std::vector<std::array<std::uint32_t, GROUPS>> counts(chunks, std::array<std::uint32_t, GROUPS>{});
    parallel_for_rows(n, env, [&](std::uint64_t chunk, std::uint32_t first, std::uint32_t count) {
        VANTREL_ASSERT(chunk < chunks);
        std::array<std::uint32_t, GROUPS> &counted = counts[chunk];
        const std::uint32_t end = first + count;
        for (std::uint32_t i = first; i < end; ++i) pointers[i] = text(i);
        for (std::uint32_t i = first; i < end; ++i) {
            if (i + TEXTS_AHEAD < end && pointers[i + TEXTS_AHEAD]) __builtin_prefetch(pointers[i + TEXTS_AHEAD]);
            if (pointers[i]) {
                hashes[i] = std::hash<std::string_view>()(std::string_view(pointers[i]));
                ++counted[group_of(i)];
            }
        }
    });
    // Equal texts have equal hashes, so each group of hashes can be made distinct on its own. The
    // rows of a group are listed in row order (chunk after chunk), each chunk writing its own part.
    std::array<std::uint64_t, GROUPS + 1> group_start{};
    std::vector<std::array<std::uint64_t, GROUPS>> chunk_start(chunks);
    std::uint64_t listed = 0;
    for (std::uint32_t g = 0; g < GROUPS; ++g) {
        group_start[g] = listed;
        for (std::uint64_t c = 0; c < chunks; ++c) {
            chunk_start[c][g] = listed;
            listed += counts[c][g];
        }
    }
    group_start[GROUPS] = listed;
    std::vector<std::uint32_t> members(listed);
    parallel_for_rows(n, env, [&](std::uint64_t chunk, std::uint32_t first, std::uint32_t count) {
        std::array<std::uint64_t, GROUPS> &next = chunk_start[chunk];
        for (std::uint32_t i = first; i < first + count; ++i)
            if (pointers[i]) members[next[group_of(i)]++] = i;
    });
    // A group's set holds the first row of each of its texts; the rows' hashes and texts are
    // looked up through the row.
    struct RowHash {
        using is_avalanching = void;
        const std::size_t *hashes;
        std::size_t operator()(std::uint32_t row) const noexcept { return hashes[row]; }
    };
    struct RowEqual {
        const char *const *pointers;
        const std::size_t *hashes;
        bool operator()(std::uint32_t a, std::uint32_t b) const noexcept {
            return hashes[a] == hashes[b] && std::strcmp(pointers[a], pointers[b]) == 0;
        }
    };
    using FirstRows = boost::unordered_flat_set<std::uint32_t, RowHash, RowEqual>;
    std::vector<std::vector<const char *>> group_texts(GROUPS);
    TaskList tasks;
    for (std::uint32_t g = 0; g < GROUPS; ++g) {
        tasks.push_back([&, g] {
            const std::uint64_t begin = group_start[g], end = group_start[g + 1];
            FirstRows first_rows(end - begin, RowHash{hashes.data()}, RowEqual{pointers.data(), hashes.data()});
            std::vector<const char *> &texts = group_texts[g];
            for (std::uint64_t m = begin; m < end; ++m) {
                // A row's hash and pointer are fetched ahead, then its text (compared with the
                // first row's when the hashes are equal).
                if (m + 2 * TEXTS_AHEAD < end) {
                    __builtin_prefetch(&hashes[members[m + 2 * TEXTS_AHEAD]]);
                    __builtin_prefetch(&pointers[members[m + 2 * TEXTS_AHEAD]]);
                }
                if (m + TEXTS_AHEAD < end) __builtin_prefetch(pointers[members[m + TEXTS_AHEAD]]);
                const std::uint32_t i = members[m];
                auto [it, inserted] = first_rows.insert(i);
                if (inserted) {
                    result.ids[i] = static_cast<std::uint32_t>(texts.size()); // the position within the group for now
                    texts.push_back(pointers[i]);
                } else {
                    result.ids[i] = result.ids[*it];
                }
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
    // Null entries (for the table to free what was copied if a copy fails); a large zeroed block
    // comes from the system untouched, so the chunks below touch its pages in parallel.
    auto **strings = static_cast<const char **>(std::calloc(std::max<std::size_t>(n, 1), sizeof(const char *)));
    if (!strings) throw std::bad_alloc();
    // The table owns the array and every copy made so far, and frees them if a copy fails.
    RawStringTable table(std::move(locale), n, StringOwnership::Owned, StringOrdering::natural, strings, nullptr);
    // Many copies are made on all cores; each goes to its own slot.
    // The texts are copied in collation order, so they are read from scattered places: each is
    // fetched ahead of its copy (its pointer twice as far ahead).
    parallel_for_rows(n, env, [&](std::uint64_t, std::uint32_t first, std::uint32_t count) {
        const std::uint32_t end = first + count;
        for (std::uint32_t p = first; p < end; ++p) {
            if (p + 2 * TEXTS_AHEAD < end) __builtin_prefetch(&texts[order[p + 2 * TEXTS_AHEAD]]);
            if (p + TEXTS_AHEAD < end) __builtin_prefetch(texts[order[p + TEXTS_AHEAD]]);
            strings[p] = ::strdup(texts[order[p]]);
            if (!strings[p]) throw std::bad_alloc();
        }
    });
    return table;
}

} // namespace Vantrel::Table
