#include "table/string_table_merge.hpp"

#include "common/collation_keys.hpp"
#include "common/env.hpp"
#include "common/parallelism.hpp"
#include "common/timer.hpp"
#include "common/vantrel_error.hpp"

#include "types/numeric_format.hpp"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <queue>
#include <utility>

namespace Vantrel::Table {

StringTableMergeResult::StringTableMergeResult(StringTableMergeResult &&other) noexcept
    : strings(std::exchange(other.strings, nullptr)), sort_keys(std::exchange(other.sort_keys, nullptr)),
      count(std::exchange(other.count, 0)), index_maps(std::move(other.index_maps)) {}

StringTableMergeResult &StringTableMergeResult::operator=(StringTableMergeResult &&other) noexcept {
    if (this != &other) {
        std::free(strings);
        std::free(sort_keys);
        strings = std::exchange(other.strings, nullptr);
        sort_keys = std::exchange(other.sort_keys, nullptr);
        count = std::exchange(other.count, 0);
        index_maps = std::move(other.index_maps);
    }
    return *this;
}

StringTableMergeResult::~StringTableMergeResult() {
    std::free(strings);
    std::free(sort_keys);
}

namespace {

// The raw arrays of one part, read once.
struct PartView {
    std::uint32_t count = 0;
    const char *const *strings = nullptr;
    const char *const *sort_keys = nullptr;
    // The part's collation keys (collation path only), one per string index.
    const std::vector<const std::uint8_t *> *collation_keys = nullptr;

    // A missing entry of a sparse table merges as the empty text.
    const char *string(std::uint32_t i) const { return strings[i] ? strings[i] : ""; }
    const char *sort_key(std::uint32_t i) const { return sort_keys ? sort_keys[i] : nullptr; }
};

struct QueueEntry {
    std::uint64_t part;
    std::uint32_t index;
    // The sort key (empty text when absent) with an alternate sort, else the string.
    const char *merge_key;
    const char *string;
    const char *collation_key;
};

// Orders by collation key, then merge key, then string: only byte-identical entries are equal.
struct merge_element_less_using_collationkeys {
    bool operator()(const QueueEntry &a, const QueueEntry &b) const {
        if (int c = std::strcmp(a.collation_key, b.collation_key)) return c < 0;
        if (int c = std::strcmp(a.merge_key, b.merge_key)) return c < 0;
        return std::strcmp(a.string, b.string) < 0;
    }
};

// Orders by case-folded merge key; with an alternate sort, entries whose sort keys fold alike are
// ordered by their case-folded strings, so that they become one string only when those agree too.
struct merge_element_less_using_strcasecmp {
    bool operator()(const QueueEntry &a, const QueueEntry &b) const {
        if (int c = ::strcasecmp(a.merge_key, b.merge_key)) return c < 0;
        return ::strcasecmp(a.string, b.string) < 0;
    }
};

// The priority queue's order is reversed, so that the smallest entry comes out first.
template <class Less>
struct Greater {
    bool operator()(const QueueEntry &a, const QueueEntry &b) const { return Less()(b, a); }
};

template <class Less>
StringTableMergeResult merge_string_tables_main_loop(const std::vector<PartView> &parts, bool has_alternate_sort) {
    const Less less;
    std::priority_queue<QueueEntry, std::vector<QueueEntry>, Greater<Less>> queue;
    std::vector<std::uint32_t> position(parts.size(), 0);
    auto entry_of = [&](std::uint64_t p) {
        const PartView &part = parts[p];
        const std::uint32_t i = position[p];
        const char *sort_key = part.sort_key(i);
        const char *string = part.string(i);
        const char *merge_key = has_alternate_sort ? (sort_key ? sort_key : "") : string;
        const char *collation_key = part.collation_keys ? reinterpret_cast<const char *>((*part.collation_keys)[i]) : "";
        return QueueEntry{p, i, merge_key, string, collation_key};
    };
    auto advance = [&](std::uint64_t p) {
        if (++position[p] < parts[p].count) queue.push(entry_of(p));
    };

    StringTableMergeResult result;
    std::vector<const char *> merged_strings, merged_sort_keys;
    {
        TimerGuard timer;
        for (std::uint64_t p = 0; p < parts.size(); ++p)
            if (parts[p].count) queue.push(entry_of(p));
        result.index_maps.resize(parts.size());
        for (std::size_t p = 0; p < parts.size(); ++p) result.index_maps[p].assign(parts[p].count, 0);

        std::uint32_t count = 0;
        while (!queue.empty()) {
            const QueueEntry taken = queue.top();
            queue.pop();
            if (count > 4294967293u) throw VantrelError("Too many unique strings found when merging column.");
            const std::uint32_t n = count++;
            merged_strings.push_back(parts[taken.part].strings[taken.index]);
            if (has_alternate_sort) merged_sort_keys.push_back(parts[taken.part].sort_key(taken.index));
            result.index_maps[taken.part][taken.index] = n;
            advance(taken.part);
            while (!queue.empty() && !less(queue.top(), taken) && !less(taken, queue.top())) {
                const QueueEntry same = queue.top();
                queue.pop();
                result.index_maps[same.part][same.index] = n;
                advance(same.part);
            }
        }
        if (count >= 500000) timer.stop("Merged a string table with " + pluralize(count, "string"));
        result.count = count;
    }

    TimerGuard timer;
    auto to_array = [&](const std::vector<const char *> &items) {
        auto *array = static_cast<const char **>(std::malloc(std::max<std::size_t>(items.size(), 1) * sizeof(char *)));
        if (!array) throw std::bad_alloc();
        if (!items.empty()) std::memcpy(array, items.data(), items.size() * sizeof(char *));
        return array;
    };
    result.strings = to_array(merged_strings);
    if (has_alternate_sort) {
        VANTREL_ASSERT(merged_strings.size() == merged_sort_keys.size());
        result.sort_keys = to_array(merged_sort_keys);
    }
    timer.stop("Constructed the final string table");
    return result;
}

// Frees the collation-key blocks of every part when the merge ends, successfully or not.
struct CollationKeyHolder {
    std::vector<CollationKeys> keys;
    ~CollationKeyHolder() {
        for (CollationKeys &k : keys)
            for (void *buffer : k.buffers) std::free(buffer);
    }
};

} // namespace

std::optional<MergedStringTable> merge_string_tables(const std::vector<const StringTable *> &parts,
                                                     const std::string &locale, StringOrdering ordering) {
    VANTREL_ASSERT(!parts.empty());
    // Agreement about the alternate sort among the parts that have strings, and whether any part
    // owns its texts (then the merged table owns copies).
    std::optional<bool> alternate;
    bool copy = false;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const StringTable &part = *parts[k];
        if (part.string_count() == 0) continue;
        const bool has = part.has_sort_keys();
        if (!alternate) {
            alternate = has;
        } else if (*alternate != has) {
            const std::string number = std::to_string(k + 1);
            throw VantrelError(*alternate ? "Cannot merge string tables because the first part has an alternate sort and part " +
                                                number + " does not"
                                          : "Cannot merge string tables because the first part does not have an alternate "
                                            "sort and part " +
                                                number + " does");
        }
    }
    const bool has_alternate_sort = alternate.value_or(false);

    std::vector<PartView> views(parts.size());
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const RawStringTable &raw = parts[k]->raw_table();
        if (raw.ownership() == StringOwnership::Owned) copy = true;
        views[k].count = raw.string_count();
        views[k].strings = raw.raw_strings();
        views[k].sort_keys = raw.raw_sort_keys();
    }

    if (!has_alternate_sort) {
        bool identical = true;
        const PartView &first = views.front();
        for (std::size_t k = 1; k < views.size() && identical; ++k) {
            if (views[k].count != first.count) {
                identical = false;
                break;
            }
            for (std::uint32_t i = 0; i < first.count; ++i)
                if (std::strcmp(views[k].string(i), first.string(i)) != 0) {
                    identical = false;
                    break;
                }
        }
        if (identical) return std::nullopt;
    }

    StringTableMergeResult merged;
    CollationKeyHolder holder;
    if (ordering == StringOrdering::case_insensitive) {
        merged = merge_string_tables_main_loop<merge_element_less_using_strcasecmp>(views, has_alternate_sort);
    } else {
        // Collation keys of every part, one task per part. All parts are keyed under the merged
        // table's locale and ordering, so that keys of different parts compare byte for byte.
        const Env env;
        std::uint64_t total = 0;
        for (const PartView &view : views) total += view.count;
        holder.keys.resize(views.size());
        TimerGuard timer;
        TaskList tasks;
        for (std::size_t k = 0; k < views.size(); ++k) {
            tasks.push_back([&, k] {
                const PartView &view = views[k];
                holder.keys[k] = make_coll_keys(
                    view.count, locale, [&](std::uint32_t i) { return view.string(i); },
                    [&](std::uint32_t i) { return view.sort_key(i); }, nullptr, ordering, env);
            });
        }
        run_in_parallel(tasks, env);
        timer.stop("Made " + pluralize(static_cast<std::int64_t>(total), "collation key"));
        for (std::size_t k = 0; k < views.size(); ++k) views[k].collation_keys = &holder.keys[k].keys;
        merged = merge_string_tables_main_loop<merge_element_less_using_collationkeys>(views, has_alternate_sort);
    }

    RawStringTable raw(locale, merged.count, StringOwnership::Borrowed, ordering, std::exchange(merged.strings, nullptr),
                       std::exchange(merged.sort_keys, nullptr));
    if (copy) raw.make_owning();
    return MergedStringTable{StringTable(std::move(raw)), std::move(merged.index_maps)};
}

} // namespace Vantrel::Table
