#include "chunk_table/string_chunk_vector.hpp"

#include "table/collation_order.hpp"
#include "table/string_table.hpp"

#include "common/env.hpp"
#include "common/task_hand_over.hpp"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/parallel_sort.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <numeric>
#include <ostream>

namespace Vantrel::ChunkTable {

namespace {

// Distinct strings up to which every row is looked up as it arrives.
constexpr std::uint64_t ROW_BY_ROW_STRINGS = 65536;
// The batch starts at these limits and doubles with every resolution up to the maximum, so
// that the switch to batches costs little and a large column is resolved in large steps.
constexpr std::size_t FIRST_BATCH_ROWS = 4096;
constexpr std::size_t MAX_BATCH_ROWS = 131072;
constexpr std::size_t FIRST_STAGE_BYTES = std::size_t(128) << 10;
constexpr std::size_t MAX_STAGE_BYTES = std::size_t(4) << 20;
// Below this many rows a batch is resolved by one thread.
constexpr std::size_t PARALLEL_BATCH_ROWS = 4096;
// How many rows ahead a set's slots are fetched.
constexpr std::size_t PREFETCH_ROWS = 8;

// Calls body(first, end) over the ranges of 0 .. n - 1 on all cores, each at least `grain` long
// where n allows.
template <class Body>
void run_parallel(std::size_t n, std::size_t grain, Body &body) {
    auto ranges = [&body](const oneapi::tbb::blocked_range<std::size_t> &range) { body(range.begin(), range.end()); };
    const TaskHandOver hand_over;
    hand_over.around([&] {
        oneapi::tbb::parallel_for(oneapi::tbb::blocked_range<std::size_t>(0, n, grain), hand_over.task(ranges));
    });
}

} // namespace

StringChunkVector::StringChunkVector(const std::string &locale, StringOrdering ordering, bool unique)
    : _locale(locale), _ordering(ordering), _unique(unique) {}

StringChunkVector::~StringChunkVector() {
    // Non-unique mode owns its strings through the sets; unique mode through _strings (after the
    // preparation _strings of a non-unique column only repeats the sets' pointers).
    for (const StoredStringSet &set : _sets)
        set.for_each([](const StoredStringSet::Entry &e) { std::free(const_cast<char *>(e.text)); });
    if (_unique)
        for (char *text : _strings) std::free(text);
}

Table::ColumnType StringChunkVector::ctype() const {
    _resolve_pending();
    Table::ColumnType type = Table::ColumnType::string_column(_indices.width());
    if (_indices.null_count() != 0) type = type.with_nulls();
    if (_indices.error_count() != 0) type = type.with_unknowns();
    return type;
}

void StringChunkVector::_check_text(std::string_view text) {
    if (!is_valid_utf8_without_zero(text.data(), text.size())) throw StringDecodeError(STRING_DECODE_ERROR_MESSAGE);
}

char *StringChunkVector::_copy(std::string_view text) {
    (void)boost::numeric_cast<std::uint32_t>(text.size());
    char *copy = static_cast<char *>(std::malloc(text.size() + 1));
    if (!copy) throw std::bad_alloc();
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

void StringChunkVector::_note_length(const char *copy, std::uint32_t length) const {
    if (_nonempty_shortest_length == 0) {
        _nonempty_shortest_length = _nonempty_longest_length = length;
        _nonempty_shortest = _nonempty_longest = copy;
    } else if (length < _nonempty_shortest_length) {
        _nonempty_shortest_length = length;
        _nonempty_shortest = copy;
    } else if (length > _nonempty_longest_length) {
        _nonempty_longest_length = length;
        _nonempty_longest = copy;
    }
}

void StringChunkVector::_add_unique(std::string_view text) {
    _check_text(text);
    const auto length = boost::numeric_cast<std::uint32_t>(text.size());
    const auto index = boost::numeric_cast<std::uint32_t>(_strings.size());
    char *copy = _copy(text);
    try {
        _strings.push_back(copy);
    } catch (...) {
        std::free(copy);
        throw;
    }
    _note_length(copy, length);
    _indices.add(index);
}

void StringChunkVector::_add_at_once(std::string_view text) {
    const std::size_t hash = StringViewMurmurHash()(text);
    StoredStringSet &set = _sets[_shard_of(hash)];
    const std::uint32_t tag = _tag_of(hash);
    if (const StoredStringSet::Entry *found = set.find(text, tag)) {
        _last_string = std::string_view(found->text, found->length);
        _last_index = static_cast<std::uint32_t>(found->value);
        _indices.add(_last_index);
        return;
    }
    _check_text(text);
    const auto length = boost::numeric_cast<std::uint32_t>(text.size());
    const auto index = static_cast<std::uint32_t>(_string_total); // below ROW_BY_ROW_STRINGS
    char *copy = _copy(text);
    try {
        set.insert(copy, length, tag, index);
    } catch (...) {
        std::free(copy);
        throw;
    }
    ++_string_total;
    _note_length(copy, length);
    _last_string = std::string_view(copy, length);
    _last_index = index;
    _indices.add(index);
    if (_string_total >= ROW_BY_ROW_STRINGS) {
        _batched = true;
        _batch.limit = FIRST_BATCH_ROWS;
        _batch.stage.resize(FIRST_STAGE_BYTES);
    }
}

void StringChunkVector::_stage_text(std::string_view text) {
    _check_text(text);
    const auto length = boost::numeric_cast<std::uint32_t>(text.size());
    if (_batch.used + text.size() > _batch.stage.size()) {
        // The staged rows are resolved first, so that the stage never moves under them.
        _resolve_pending();
        if (text.size() > _batch.stage.size()) _batch.stage.resize(text.size());
    }
    const auto offset = static_cast<std::uint32_t>(_batch.used);
    std::memcpy(_batch.stage.data() + offset, text.data(), text.size());
    _batch.used += text.size();
    _last_string = std::string_view(_batch.stage.data() + offset, text.size());
    _queue(PendingRow{offset, length});
}

void StringChunkVector::_resolve_shard(std::size_t shard, const std::uint32_t *rows, std::size_t count) const {
    StoredStringSet &set = _sets[shard];
    // Room for every row of the batch, so that no growth moves the entries pointed at below.
    set.reserve(set.size() + count);
    const char *stage = _batch.stage.data();
    for (std::size_t k = 0; k < count; ++k) {
        // Two steps ahead: the slot a look-up starts at, then (once that is at hand) the bytes
        // of the string it holds when the tag agrees.
        if (k + 2 * PREFETCH_ROWS < count) set.prefetch(_tag_of(_row_hashes[rows[k + 2 * PREFETCH_ROWS]]));
        if (k + PREFETCH_ROWS < count) set.prefetch_text(_tag_of(_row_hashes[rows[k + PREFETCH_ROWS]]));
        const std::uint32_t row = rows[k];
        const PendingRow pending = _batch.rows[row];
        const std::string_view text(stage + pending.offset, pending.length);
        const std::uint32_t tag = _tag_of(_row_hashes[row]);
        if (const StoredStringSet::Entry *found = set.find(text, tag)) {
            // A numbered string, or one this batch stored at an earlier row.
            _row_results[row] = found->value;
            _row_copies[row] = found->text;
            continue;
        }
        char *copy = _copy(text);
        _row_results[row] = NEW_STRING;
        _row_entries[row] = set.insert(copy, pending.length, tag, UNNUMBERED | row); // no growth: reserved
        _row_copies[row] = copy;
    }
}

void StringChunkVector::_drop_batch() const noexcept {
    for (StoredStringSet &set : _sets) {
        set.erase_if([](const StoredStringSet::Entry &e) {
            if ((e.value & UNNUMBERED) == 0) return false;
            std::free(const_cast<char *>(e.text));
            return true;
        });
    }
    _batch.clear();
    // The last text may have been staged; the one-entry cache starts afresh.
    _last_string = std::string_view();
}

void StringChunkVector::_resolve_pending() const {
    const std::size_t n = _batch.rows.size();
    if (n == 0) return;
    const std::vector<PendingRow> &pending = _batch.rows;
    _row_hashes.resize(n);
    _row_results.resize(n);
    _row_entries.resize(n);
    _row_copies.resize(n);
    const bool parallel = n >= PARALLEL_BATCH_ROWS;
    const char *stage = _batch.stage.data();
    try {
        // 1. The hash of every staged text.
        auto hash_rows = [&](std::size_t first, std::size_t last) {
            for (std::size_t i = first; i < last; ++i) {
                const PendingRow row = pending[i];
                if (row.length != 0) _row_hashes[i] = StringViewMurmurHash()(std::string_view(stage + row.offset, row.length));
            }
        };
        if (parallel)
            run_parallel(n, 4096, hash_rows);
        else
            hash_rows(0, n);

        // 2. The staged rows of each set, in row order.
        std::array<std::uint32_t, SHARD_COUNT + 1> starts{};
        for (std::size_t i = 0; i < n; ++i)
            if (pending[i].length != 0) ++starts[_shard_of(_row_hashes[i]) + 1];
        for (std::size_t s = 0; s < SHARD_COUNT; ++s) starts[s + 1] += starts[s];
        _shard_rows.resize(starts[SHARD_COUNT]);
        std::array<std::uint32_t, SHARD_COUNT> fill{};
        for (std::size_t i = 0; i < n; ++i) {
            if (pending[i].length == 0) continue;
            const std::size_t shard = _shard_of(_row_hashes[i]);
            _shard_rows[starts[shard] + fill[shard]++] = static_cast<std::uint32_t>(i);
        }

        // 3. Each set finds or stores its rows' texts; the sets are independent of each other.
        auto resolve_shards = [&](std::size_t first, std::size_t end) {
            for (std::size_t shard = first; shard < end; ++shard)
                _resolve_shard(shard, _shard_rows.data() + starts[shard], starts[shard + 1] - starts[shard]);
        };
        if (parallel)
            run_parallel(SHARD_COUNT, 1, resolve_shards);
        else
            resolve_shards(0, SHARD_COUNT);

        // 4. In row order: a new string is numbered at the row that first brings it, a later
        // row of the batch takes the number of that row, and every row appends its index.
        // 5. The new strings' entries then receive their numbers (after a failure in 4, those
        // numbered so far).
        _new_rows.clear();
        auto number_entries = [&](std::size_t first, std::size_t end) {
            for (std::size_t k = first; k < end; ++k) {
                const std::uint32_t i = _new_rows[k];
                _row_entries[i]->value = _row_results[i];
            }
        };
        std::uint32_t last = _last_index;
        std::size_t last_text_row = n;
        try {
            for (std::size_t i = 0; i < n; ++i) {
                const PendingRow row = pending[i];
                if (row.length == 0) {
                    _indices.add(row.offset == NULL_ROW ? NULL_INT64 : row.offset == UNKNOWN_ROW ? ERROR_INT64 : last);
                    continue;
                }
                std::uint64_t &result = _row_results[i];
                if (result == NEW_STRING) {
                    if (_string_total > 0xFFFFFFFEu) throw boost::numeric::positive_overflow();
                    result = _string_total++;
                    _new_rows.push_back(static_cast<std::uint32_t>(i));
                    _note_length(_row_copies[i], row.length);
                } else if (result & UNNUMBERED) {
                    result = _row_results[result & ~UNNUMBERED];
                }
                last = static_cast<std::uint32_t>(result);
                last_text_row = i;
                _indices.add(last);
            }
        } catch (...) {
            number_entries(0, _new_rows.size());
            _last_index = last;
            throw;
        }
        if (parallel)
            run_parallel(_new_rows.size(), 4096, number_entries);
        else
            number_entries(0, _new_rows.size());

        _last_index = last;
        if (last_text_row != n) _last_string = std::string_view(_row_copies[last_text_row], pending[last_text_row].length);
    } catch (...) {
        _drop_batch();
        throw;
    }
    _batch.clear();
    _batch.limit = std::min(_batch.limit * 2, MAX_BATCH_ROWS);
    if (_batch.stage.size() < MAX_STAGE_BYTES) _batch.stage.resize(std::min(MAX_STAGE_BYTES, _batch.stage.size() * 2));
}

std::vector<std::string_view> StringChunkVector::strings_by_index() const {
    _resolve_pending();
    std::vector<std::string_view> views;
    if (_prepared) {
        // _strings is in release order; the renumbering gives each insertion index its place.
        VANTREL_ASSERT(_strings.size() == _index_order_vector.size());
        views.resize(_index_order_vector.size());
        for (std::size_t i = 0; i < _index_order_vector.size(); ++i)
            views[i] = _strings[static_cast<std::size_t>(_index_order_vector[i])];
    } else if (_unique) {
        views.assign(_strings.begin(), _strings.end());
    } else {
        views.resize(static_cast<std::size_t>(_string_total));
        for (const StoredStringSet &set : _sets)
            set.for_each([&views](const StoredStringSet::Entry &e) {
                views[static_cast<std::size_t>(e.value)] = std::string_view(e.text, e.length);
            });
    }
    return views;
}

std::uint32_t StringChunkVector::string_count() const {
    if (_unique) return boost::numeric_cast<std::uint32_t>(_strings.size());
    if (_prepared) return boost::numeric_cast<std::uint32_t>(_index_order_vector.size());
    _resolve_pending();
    return boost::numeric_cast<std::uint32_t>(_string_total);
}

const char *StringChunkVector::nonempty_shortest() const {
    _resolve_pending();
    VANTREL_ASSERT(_nonempty_shortest_length);
    return _nonempty_shortest;
}

const char *StringChunkVector::nonempty_longest() const {
    _resolve_pending();
    VANTREL_ASSERT(_nonempty_shortest_length);
    return _nonempty_longest;
}

std::vector<std::uint32_t> StringChunkVector::_sorted_order(const std::vector<const char *> &texts) const {
    if (_ordering != StringOrdering::case_insensitive) {
        const Env env;
        return Table::collation_order(texts, _locale, _ordering, env);
    }
    // Case-insensitive: the string tables' own comparison, with case variants ordered by bytes so
    // that the order is the same on every run.
    const auto n = static_cast<std::uint32_t>(texts.size());
    std::vector<std::string_view> views(n);
    for (std::uint32_t i = 0; i < n; ++i) views[i] = std::string_view(texts[i]);
    std::vector<std::uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    auto before = [&views](std::uint32_t a, std::uint32_t b) {
        const int folded = Table::compare_ascii_case_insensitive(views[a], views[b]);
        if (folded != 0) return folded < 0;
        return views[a] < views[b];
    };
    if (n < 500)
        std::sort(order.begin(), order.end(), before);
    else
        oneapi::tbb::parallel_sort(order.begin(), order.end(), before);
    return order;
}

void StringChunkVector::prepare_release(std::function<void(unsigned)> progress) {
    if (_prepared) return;
    _resolve_pending();

    std::vector<const char *> texts;
    if (_unique) {
        texts.assign(_strings.begin(), _strings.end());
    } else {
        texts.resize(static_cast<std::size_t>(_string_total));
        for (const StoredStringSet &set : _sets) {
            set.for_each([&texts](const StoredStringSet::Entry &e) {
                const std::pair<std::string_view, std::uint32_t> pair(std::string_view(e.text, e.length),
                                                                      static_cast<std::uint32_t>(e.value));
                VANTREL_ASSERT(pair.first.data() != nullptr);
                texts[pair.second] = pair.first.data();
            });
        }
    }
    const std::vector<std::uint32_t> ordered_index_map = _sorted_order(texts);

    VANTREL_ASSERT(_unique || ordered_index_map.size() == _string_total);
    VANTREL_ASSERT(_index_order_vector.empty());
    std::vector<char *> sorted;
    sorted.reserve(ordered_index_map.size());
    _index_order_vector.resize(ordered_index_map.size());
    for (std::size_t p = 0; p < ordered_index_map.size(); ++p) {
        const std::uint32_t index = ordered_index_map[p];
        _index_order_vector[index] = static_cast<std::int64_t>(p);
        sorted.push_back(const_cast<char *>(texts[index]));
    }
    // The same pointers in sorted order: in unique mode _strings keeps owning every string.
    _strings = std::move(sorted);

    if (_unique) {
        for (std::size_t p = 1; p < _strings.size(); ++p) {
            if (std::strcmp(_strings[p - 1], _strings[p]) == 0) {
                _index_order_vector.clear();
                throw VantrelError(std::string("Column was declared as unique but actually isn't unique. At least "
                                               "string \"") +
                                   _strings[p] + "\" occurs more than once.");
            }
        }
    }
    _prepared = true;
    if (progress) progress(static_cast<unsigned>(_strings.size()));
}

void StringChunkVector::release_raw(ChunkSink sink) {
    prepare_release({});
    _indices.release_raw_map(std::move(sink), _index_order_vector.data());
}

char **StringChunkVector::release_strings() {
    prepare_release({});
    const std::size_t n = _strings.size();
    auto **strings = static_cast<char **>(std::malloc(std::max<std::size_t>(n, 1) * sizeof(char *)));
    if (!strings) throw std::bad_alloc();
    std::copy(_strings.begin(), _strings.end(), strings);
    _strings.clear();
    for (StoredStringSet &set : _sets) set.clear();
    _last_string = std::string_view();
    // The strings belong to the caller now.
    _nonempty_shortest_length = _nonempty_longest_length = 0;
    _nonempty_shortest = _nonempty_longest = nullptr;
    return strings;
}

std::ostream &StringChunkVector::describe(std::ostream &out) const {
    _resolve_pending();
    out << "string ";
    _indices.impl().describe(out, false);
    const std::uint32_t count = string_count();
    if (count != 0) out << " uniquevals=" << count;
    if (_nonempty_shortest_length != 0) {
        if (_nonempty_shortest_length == _nonempty_longest_length)
            out << " nelen=" << _nonempty_shortest_length << " neval=" << _nonempty_shortest;
        else
            out << " nemin=" << _nonempty_shortest_length << " neminex=" << _nonempty_shortest
                << " nemax=" << _nonempty_longest_length << " nemaxex=" << _nonempty_longest;
    }
    return out;
}

} // namespace Vantrel::ChunkTable
