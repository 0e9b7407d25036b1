#include "table/count_values.hpp"

#include "table/column_type.hpp"
#include "table/parallel_accumulate.hpp"

#include "common/parallelism.hpp"
#include "common/vantrel_error.hpp"

#include <sys/mman.h>

#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace Vantrel::Table {

namespace {

template <class U>
U cell_at(const U *cells, std::uint32_t row) {
    U v;
    std::memcpy(&v, cells + row, sizeof v);
    return v;
}

// ---------------------------------------------------------------------------------------------
// Three-way partitioning: each step takes out every row equal to the median-of-three pivot at
// once and counts that value; the shorter side is counted by recursion, the longer one by the
// next turn of the loop, so the recursion stays within log2(count) levels.

template <class U>
std::uint32_t count_by_partitioning(const U *cells, std::uint32_t *rows, std::int64_t start, std::int64_t n) {
    auto v = [&](std::int64_t position) { return cell_at(cells, rows[position]); };
    auto ascend = [&](std::int64_t a, std::int64_t b) {
        if (v(b) < v(a)) std::swap(rows[a], rows[b]);
    };
    std::uint32_t counter = 0;
    while (n >= 2) {
        const std::int64_t middle = start + n / 2;
        const std::int64_t last = start + n - 1;
        ascend(start, middle);
        ascend(start, last);
        ascend(middle, last);
        std::swap(rows[middle], rows[last]);
        const U pivot = v(last);
        std::int64_t i = start, k = start, j = last - 1;
        while (j >= i) {
            const U x = v(i);
            if (x < pivot) {
                std::swap(rows[k], rows[i]);
                ++i;
                ++k;
            } else if (pivot < x) {
                std::swap(rows[i], rows[j]);
                --j;
            } else {
                ++i;
            }
        }
        std::swap(rows[i], rows[last]);
        ++counter;
        // [start, k) smaller values, [k, i] the pivot's, [i + 1, start + n) larger values.
        std::int64_t small_start = start, small_n = k - start;
        std::int64_t large_start = j + 2, large_n = start + n - j - 2;
        // Only which rows the next median of three sees changes here, not the count.
        if (small_n >= 2) std::swap(rows[small_start], rows[small_start + small_n / 3]);
        if (large_n >= 2) std::swap(rows[large_start + large_n - 1], rows[large_start + (2 * large_n) / 3]);
        if (small_n > large_n) {
            std::swap(small_start, large_start);
            std::swap(small_n, large_n);
        }
        if (small_n >= 2)
            counter += count_by_partitioning(cells, rows, small_start, small_n);
        else
            counter += static_cast<std::uint32_t>(small_n);
        start = large_start;
        n = large_n;
    }
    return counter + static_cast<std::uint32_t>(n);
}

// ---------------------------------------------------------------------------------------------
// Parallel forms.

// Every value of a 1- or 2-byte cell has its bit; the parts' bitmaps are joined.
template <class U>
std::uint32_t count_by_bitmap(const U *cells, const std::uint32_t *rows, std::uint32_t count, const Env &env) {
    constexpr std::size_t WORDS = (std::size_t(1) << (8 * sizeof(U))) / 64;
    using Bitmap = std::vector<std::uint64_t>;
    std::uint32_t distinct = 0;
    parallel_accumulate<std::uint32_t, Bitmap>(
        distinct, count, env, [](Bitmap &b) { b.assign(WORDS, 0); },
        [&](std::uint32_t first, std::uint32_t length, Bitmap &b) {
            for (std::uint32_t p = first; p < first + length; ++p) {
                const U x = cell_at(cells, rows[p]);
                b[x >> 6] |= std::uint64_t(1) << (x & 63);
            }
        },
        [](std::uint32_t &out, std::vector<Bitmap> &states) {
            for (std::size_t w = 0; w < WORDS; ++w) {
                std::uint64_t word = 0;
                for (const Bitmap &b : states) word |= b[w];
                out += static_cast<std::uint32_t>(std::popcount(word));
            }
        });
    return distinct;
}

// Invertible mixes: distinct cells give distinct hashes, whose bits are evenly spread.
inline std::uint32_t mix(std::uint32_t h) {
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

inline std::uint64_t mix(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ULL;
    h ^= h >> 33;
    return h;
}

constexpr unsigned PARTITION_BITS = 8;
constexpr std::size_t PARTITIONS = std::size_t(1) << PARTITION_BITS;

// Distinct hashes of one partition through an open-addressing set (0 marks a free slot, so the
// hash 0 is noted apart). The set is kept between partitions of one task.
template <class U>
class HashCounter {
public:
    std::uint32_t count(const U *hashes, std::size_t n) {
        // Small to start with: partitions of many repeats need few slots; the set doubles as
        // it fills.
        std::size_t capacity = 1024;
        while (capacity < 2 * n && capacity < INITIAL_LIMIT) capacity *= 2;
        _slots.assign(capacity, 0);
        _mask = capacity - 1;
        _used = 0;
        bool zero = false;
        for (std::size_t i = 0; i < n; ++i) {
            const U h = hashes[i];
            if (h == 0) {
                zero = true;
                continue;
            }
            if (_insert(h) && 2 * ++_used > _slots.size()) _grow();
        }
        return static_cast<std::uint32_t>(_used + (zero ? 1 : 0));
    }

private:
    static constexpr std::size_t INITIAL_LIMIT = std::size_t(1) << 12;

    bool _insert(U h) {
        std::size_t at = static_cast<std::size_t>(h) & _mask;
        for (;;) {
            const U slot = _slots[at];
            if (slot == h) return false;
            if (slot == 0) {
                _slots[at] = h;
                return true;
            }
            at = (at + 1) & _mask;
        }
    }
    void _grow() {
        std::vector<U> old(2 * _slots.size(), 0);
        old.swap(_slots);
        _mask = _slots.size() - 1;
        for (U h : old)
            if (h != 0) _insert(h);
    }

    std::vector<U> _slots;
    std::size_t _mask = 0;
    std::size_t _used = 0;
};

// An uninitialised array of n elements for the partitioned hashes. Large arrays are asked for in
// 2 MiB pages where the system offers them: the scatter then takes a few hundred page faults
// instead of hundreds of thousands.
template <class U>
class ScatterBuffer {
public:
    explicit ScatterBuffer(std::size_t n) {
        constexpr std::size_t HUGE_PAGE = std::size_t(2) << 20;
        const std::size_t bytes = std::max<std::size_t>(n * sizeof(U), 1);
        if (bytes >= HUGE_PAGE) {
            const std::size_t rounded = (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
            _data = static_cast<U *>(std::aligned_alloc(HUGE_PAGE, rounded));
            if (_data) ::madvise(_data, rounded, MADV_HUGEPAGE);
        } else {
            _data = static_cast<U *>(std::malloc(bytes));
        }
        if (!_data) throw std::bad_alloc();
    }
    ScatterBuffer(const ScatterBuffer &) = delete;
    ScatterBuffer &operator=(const ScatterBuffer &) = delete;
    ~ScatterBuffer() { std::free(_data); }
    U *get() const { return _data; }

private:
    U *_data = nullptr;
};

// Radix partition of the mixed cells by their top bits (a histogram pass, then a scatter pass
// over the same chunks), then one distinct count per partition, partitions shared out among the
// tasks.
template <class U>
std::uint32_t count_by_partition(const U *cells, const std::uint32_t *rows, std::uint32_t count, const Env &env) {
    constexpr unsigned SHIFT = sizeof(U) * 8 - PARTITION_BITS;
    using Histogram = std::vector<std::uint64_t>;
    std::vector<Histogram> histograms;
    parallel_accumulate<std::vector<Histogram>, Histogram>(
        histograms, count, env, [](Histogram &h) { h.assign(PARTITIONS, 0); },
        [&](std::uint32_t first, std::uint32_t length, Histogram &h) {
            for (std::uint32_t p = first; p < first + length; ++p) ++h[mix(cell_at(cells, rows[p])) >> SHIFT];
        },
        [](std::vector<Histogram> &out, std::vector<Histogram> &states) { out = std::move(states); });

    // Partition b holds the hashes of chunk 0, then chunk 1, ...: chunk c writes from offsets[c][b].
    std::vector<std::uint64_t> starts(PARTITIONS + 1, 0);
    std::vector<Histogram> offsets(histograms.size(), Histogram(PARTITIONS));
    std::uint64_t at = 0;
    for (std::size_t b = 0; b < PARTITIONS; ++b) {
        starts[b] = at;
        for (std::size_t c = 0; c < histograms.size(); ++c) {
            offsets[c][b] = at;
            at += histograms[c][b];
        }
    }
    starts[PARTITIONS] = at;
    VANTREL_ASSERT(at == count);

    // Left uninitialised: the scatter writes every element.
    ScatterBuffer<U> hashes(count);
    parallel_for_rows(count, env, [&](std::uint64_t chunk, std::uint32_t first, std::uint32_t length) {
        Histogram &next = offsets[chunk];
        for (std::uint32_t p = first; p < first + length; ++p) {
            const U h = mix(cell_at(cells, rows[p]));
            hashes.get()[next[h >> SHIFT]++] = h;
        }
    });

    const std::size_t task_count = static_cast<std::size_t>(max_thread_count(env));
    std::vector<std::uint64_t> distinct(task_count, 0);
    std::atomic<std::size_t> next_partition{0};
    TaskList tasks;
    for (std::size_t t = 0; t < task_count; ++t) {
        tasks.push_back([&, t] {
            HashCounter<U> counter;
            for (std::size_t b = next_partition++; b < PARTITIONS; b = next_partition++)
                distinct[t] += counter.count(hashes.get() + starts[b], starts[b + 1] - starts[b]);
        });
    }
    run_in_parallel(tasks, env);
    std::uint64_t total = 0;
    for (std::uint64_t d : distinct) total += d;
    return static_cast<std::uint32_t>(total);
}

template <class U>
std::uint32_t count_unique(const void *cells, std::uint32_t *rows, std::uint32_t count, const Env *env) {
    const auto *typed = static_cast<const U *>(cells);
    if (!env || count < PARALLEL_ROWS_THRESHOLD) return count_by_partitioning(typed, rows, 0, count);
    if constexpr (sizeof(U) <= 2)
        return count_by_bitmap(typed, rows, count, *env);
    else
        return count_by_partition(typed, rows, count, *env);
}

template <class F>
std::uint32_t dispatch_width(std::uint16_t type_code, F &&f) {
    switch (ColumnType(type_code).width()) {
    case 1: return f(std::type_identity<std::uint8_t>{});
    case 2: return f(std::type_identity<std::uint16_t>{});
    case 4: return f(std::type_identity<std::uint32_t>{});
    case 8: return f(std::type_identity<std::uint64_t>{});
    default: VANTREL_ASSERT(0); return 0;
    }
}

std::uint32_t count_unique_values_impl(const void *cells, std::uint32_t *ws, std::uint32_t count,
                                       std::uint16_t type_code, const Env *env) {
    VANTREL_ASSERT(ws != nullptr);
    if (count < 2) return count;
    return dispatch_width(type_code, [&]<class U>(std::type_identity<U>) { return count_unique<U>(cells, ws, count, env); });
}

} // namespace

std::uint32_t count_unique_values(const void *cells, std::uint32_t *rows, std::uint32_t, std::uint32_t count,
                                  std::uint16_t type_code, std::uint64_t, std::uint64_t, const Env &env) {
    return count_unique_values_impl(cells, rows, count, type_code, &env);
}

std::uint32_t _count_unique_values_by_partitioning(const void *cells, std::uint32_t *rows, std::uint32_t count,
                                                   std::uint16_t type_code) {
    return count_unique_values_impl(cells, rows, count, type_code, nullptr);
}

} // namespace Vantrel::Table
