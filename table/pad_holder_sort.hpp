// Pad holders: the packed (key, row index) records that the quicksort arrangement sorts, and
// the routines that sort a range of them and group it into runs of equal keys.
//
// Every key column of an arrangement packs the key of each row together with the row's index
// into a pad holder of one common layout (PadHolderSettingsConcrete <holder bytes, key bytes,
// index bytes>). A range of holders is sorted by key; every run of two or more equal keys is
// handed to the next key column's arrange function, which overwrites the run's keys with its
// own and sorts the run again. The last key column orders each run of equal keys by row index,
// so the arrangement as a whole is the order of (first key, second key, ..., row index): it
// does not depend on the algorithm, the path taken or the number of threads.
//
// Two routines sort a range: pad_holder_quicksort, a three-way quicksort on the calling thread
// (small ranges), and sort_and_group_holders, which sorts large ranges with parallel radix
// passes and then hands their runs to the next key column in parallel.
#pragma once

#include "common/env.hpp"
#include "common/large_allocation.hpp"
#include "common/parallelism.hpp"
#include "common/vantrel_error.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <type_traits>
#include <vector>

namespace Vantrel::Table {

// How an arrange function reads its buffer.
enum class PackedPointerInterpretation : std::uint32_t {
    // Pad holders of the arrangement's layout whose index parts hold row indices.
    PadHolders = 0,
    // 32-bit row indices.
    RowIndices = 1,
    // 32-bit slots whose contents are ignored: the rows are 0 .. count - 1.
    AllRows = 2,
};

// The arrange function of one key column: (base, data, count, breaks, interpretation, env).
using ArrangeFunction = std::function<void(unsigned, void *, unsigned, std::vector<unsigned> *,
                                           PackedPointerInterpretation, const Env &)>;

// The layout of the pad holders of an arrangement: <4,2,2> and <4,1,3> pack key and row index
// into one 32-bit word (key in the high bits), <8,4,4> into a 64-bit word, <16,8,4> is a record
// of a 64-bit key word and a 32-bit row index.
template <int H, int K, int I>
struct PadHolderSettingsConcrete {
    static constexpr int HolderBytes = H;
    static constexpr int KeyBytes = K;
    static constexpr int IndexBytes = I;
};

using PadHolderSettings422 = PadHolderSettingsConcrete<4, 2, 2>;
using PadHolderSettings413 = PadHolderSettingsConcrete<4, 1, 3>;
using PadHolderSettings844 = PadHolderSettingsConcrete<8, 4, 4>;
using PadHolderSettings1684 = PadHolderSettingsConcrete<16, 8, 4>;

// The four layouts as a value, for code that reports or tests which one an arrangement chose.
enum class PadHolderLayout : std::uint8_t { S4_2_2, S4_1_3, S8_4_4, S16_8_4 };

// The 16-byte holder: the key word (for double keys the double's bits), the row index, and
// four bytes that carry nothing.
struct PadHolder16 {
    std::uint64_t key;
    std::uint32_t index;
    std::uint32_t unused;
};
static_assert(sizeof(PadHolder16) == 16);

template <class Settings>
using pad_holder_t =
    std::conditional_t<Settings::HolderBytes == 4, std::uint32_t,
                       std::conditional_t<Settings::HolderBytes == 8, std::uint64_t, PadHolder16>>;

template <class Holder>
using key_mask_t = std::conditional_t<std::is_same_v<Holder, std::uint32_t>, std::uint32_t, std::uint64_t>;

// The key mask of a layout: the bits of a holder that form its key.
template <class Settings>
constexpr key_mask_t<pad_holder_t<Settings>> pad_holder_key_mask() {
    if constexpr (Settings::HolderBytes == 4)
        return static_cast<std::uint32_t>(~std::uint32_t(0) << (8 * Settings::IndexBytes));
    else if constexpr (Settings::HolderBytes == 8)
        return 0xFFFFFFFF00000000ull;
    else
        return ~std::uint64_t(0);
}

// A range of holders handed to the sort: key mask, the position of begin within the whole
// arrangement, and the bounds.
template <class Holder>
struct PadHolderRange {
    key_mask_t<Holder> key_mask;
    std::uint32_t base;
    Holder *begin;
    Holder *end;
};

namespace detail {

// Key comparison and index access per holder kind. cmp is three-way in ascending sense on keys
// alone; double keys order NaN below every number, +0.0 equal to -0.0.
template <class Holder, bool IsDouble>
struct HolderOps;

template <class W>
struct WordHolderOps {
    using mask_t = W;
    static int cmp(W a, W b, W mask) {
        const W ka = a & mask, kb = b & mask;
        return ka < kb ? -1 : (kb < ka ? 1 : 0);
    }
    static bool med_less(W a, W b, W mask) { return (a & mask) < (b & mask); }
    static std::uint32_t index(W h, W mask) { return static_cast<std::uint32_t>(h & ~mask); }
    static bool index_less(W a, W b, W mask) { return (a & ~mask) < (b & ~mask); }
};

template <>
struct HolderOps<std::uint32_t, false> : WordHolderOps<std::uint32_t> {};
template <>
struct HolderOps<std::uint64_t, false> : WordHolderOps<std::uint64_t> {};

template <>
struct HolderOps<PadHolder16, false> {
    using mask_t = std::uint64_t;
    static int cmp(const PadHolder16 &a, const PadHolder16 &b, mask_t) {
        return a.key < b.key ? -1 : (b.key < a.key ? 1 : 0);
    }
    static bool med_less(const PadHolder16 &a, const PadHolder16 &b, mask_t) { return a.key < b.key; }
    static std::uint32_t index(const PadHolder16 &h, mask_t) { return h.index; }
    static bool index_less(const PadHolder16 &a, const PadHolder16 &b, mask_t) { return a.index < b.index; }
};

template <>
struct HolderOps<PadHolder16, true> {
    using mask_t = std::uint64_t;
    static double value(const PadHolder16 &h) { return std::bit_cast<double>(h.key); }
    static int cmp(const PadHolder16 &a, const PadHolder16 &b, mask_t) {
        const double x = value(a), y = value(b);
        const bool nx = x != x, ny = y != y;
        if (nx || ny) return nx == ny ? 0 : (nx ? -1 : 1);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    // The ordinary less-than (false whenever a NaN is involved), as the pivot choice uses it.
    static bool med_less(const PadHolder16 &a, const PadHolder16 &b, mask_t) { return value(a) < value(b); }
    static std::uint32_t index(const PadHolder16 &h, mask_t) { return h.index; }
    static bool index_less(const PadHolder16 &a, const PadHolder16 &b, mask_t) { return a.index < b.index; }
};

inline void append_break(std::vector<unsigned> *breaks, std::uint32_t position) {
    if (breaks) breaks->push_back(position);
}

// A final run of equal keys: handed to the next key column when there is one and it holds more
// than one holder, else put in row-index order and recorded.
template <class Holder, bool IsDouble>
void finish_run(std::vector<unsigned> *breaks, key_mask_t<Holder> mask, std::uint32_t base, Holder *run,
                std::size_t n, const ArrangeFunction &next, const Env &env) {
    using Ops = HolderOps<Holder, IsDouble>;
    if (n >= 2 && next) {
        next(base, run, static_cast<unsigned>(n), breaks, PackedPointerInterpretation::PadHolders, env);
        return;
    }
    if (n >= 2) {
        bool ordered = true;
        for (std::size_t i = 1; i < n && ordered; ++i) ordered = Ops::index_less(run[i - 1], run[i], mask);
        if (!ordered)
            std::sort(run, run + n, [mask](const Holder &a, const Holder &b) { return Ops::index_less(a, b, mask); });
    }
    append_break(breaks, base);
}

// Sorts the range by (key, row index) with a comparison sort and finishes each run; used when
// the quicksort's work budget runs out, so that no input takes quadratic time.
template <class Holder, bool IsDouble, bool Descending>
void sort_and_finish_runs(std::vector<unsigned> *breaks, key_mask_t<Holder> mask, std::uint32_t base, Holder *h,
                          std::size_t n, const ArrangeFunction &next, const Env &env) {
    using Ops = HolderOps<Holder, IsDouble>;
    std::sort(h, h + n, [mask](const Holder &a, const Holder &b) {
        const int c = Ops::cmp(a, b, mask);
        if (c != 0) return Descending ? c > 0 : c < 0;
        return Ops::index_less(a, b, mask);
    });
    std::size_t s = 0;
    while (s < n) {
        std::size_t e = s + 1;
        while (e < n && Ops::cmp(h[s], h[e], mask) == 0) ++e;
        finish_run<Holder, IsDouble>(breaks, mask, static_cast<std::uint32_t>(base + s), h + s, e - s, next, env);
        s = e;
    }
}

template <class Holder, bool IsDouble>
std::size_t med3(const Holder *h, std::size_t a, std::size_t b, std::size_t c, key_mask_t<Holder> mask) {
    using Ops = HolderOps<Holder, IsDouble>;
    if (Ops::med_less(h[a], h[b], mask)) {
        if (Ops::med_less(h[b], h[c], mask)) return b;
        if (Ops::med_less(h[a], h[c], mask)) return c;
        return a;
    }
    if (Ops::med_less(h[c], h[b], mask)) return b;
    if (Ops::med_less(h[c], h[a], mask)) return c;
    return a;
}

template <class Holder, bool IsDouble, bool Descending>
void quicksort_holders(std::vector<unsigned> *breaks, key_mask_t<Holder> mask, std::uint32_t base, Holder *h,
                       std::size_t n, const ArrangeFunction &next, const Env &env, int budget) {
    using Ops = HolderOps<Holder, IsDouble>;
    // The loop handles the larger part itself and recurses only into the smaller one, so the
    // call depth stays below log2(n); the budget bounds the work on unfavourable key orders.
    for (;;) {
        if (n == 1) {
            append_break(breaks, base);
            return;
        }
        if (budget-- <= 0) {
            sort_and_finish_runs<Holder, IsDouble, Descending>(breaks, mask, base, h, n, next, env);
            return;
        }
        // 1. Pivot.
        const std::size_t m = n / 2, l = n - 1;
        std::size_t p;
        if (n <= 40) {
            p = med3<Holder, IsDouble>(h, 0, m, l, mask);
        } else {
            const std::size_t s = n / 8;
            p = med3<Holder, IsDouble>(h, med3<Holder, IsDouble>(h, 0, s, 2 * s, mask),
                                       med3<Holder, IsDouble>(h, m - 2, m, m + 2, mask),
                                       med3<Holder, IsDouble>(h, l - 2 * s, l - s, l, mask), mask);
        }
        // 2. The pivot goes last.
        std::swap(h[p], h[l]);
        const Holder pivot = h[l];
        // 3. Three-way partition of 0 .. l - 1.
        std::size_t lo = 0, i = 0, hi = l;
        while (i < hi) {
            int c = Ops::cmp(h[i], pivot, mask);
            if constexpr (Descending) c = -c;
            if (c == 0) {
                ++i;
            } else if (c < 0) {
                std::swap(h[lo], h[i]);
                ++lo;
                ++i;
            } else {
                --hi;
                std::swap(h[hi], h[i]);
            }
        }
        // 4. The pivot joins the equal run.
        std::swap(h[hi], h[l]);
        const std::size_t n_front = lo, n_back = l - hi;
        bool front_left = false, back_left = false;
        // 5. Front part.
        if (n_front == 1) {
            append_break(breaks, base);
        } else if (n_front >= 2) {
            std::swap(h[0], h[n_front / 3]);
            if (n_front <= n_back)
                quicksort_holders<Holder, IsDouble, Descending>(breaks, mask, base, h, n_front, next, env, budget);
            else
                front_left = true;
        }
        // 6. Back part.
        if (n_back == 1) {
            append_break(breaks, static_cast<std::uint32_t>(base + l));
        } else if (n_back >= 2) {
            std::swap(h[l], h[l - n_back / 3]);
            if (front_left)
                quicksort_holders<Holder, IsDouble, Descending>(breaks, mask, static_cast<std::uint32_t>(base + hi + 1),
                                                                h + hi + 1, n_back, next, env, budget);
            else
                back_left = true;
        }
        // 7. The run equal to the pivot.
        finish_run<Holder, IsDouble>(breaks, mask, static_cast<std::uint32_t>(base + lo), h + lo, hi - lo + 1, next, env);
        if (front_left) {
            n = n_front;
        } else if (back_left) {
            base = static_cast<std::uint32_t>(base + hi + 1);
            h += hi + 1;
            n = n_back;
        } else {
            return;
        }
    }
}

} // namespace detail

// Sorts the holders of the range (at least one) by key, ascending or descending, three ways;
// hands every run of two or more equal keys to next (when it is not empty) and records the start
// position of every other final group in breaks (when not null). With no next key column a run
// of equal keys is put in row-index order. Runs on the calling thread; the call depth stays
// logarithmic.
template <class Holder, bool IsDouble, bool Descending>
void pad_holder_quicksort(std::vector<unsigned> *breaks, const PadHolderRange<Holder> &range,
                          const ArrangeFunction &next, const Env &env) {
    const std::size_t n = static_cast<std::size_t>(range.end - range.begin);
    if (n == 0) return;
    const int budget = 2 * static_cast<int>(std::bit_width(n)) + 16;
    detail::quicksort_holders<Holder, IsDouble, Descending>(breaks, range.key_mask, range.base, range.begin, n, next,
                                                            env, budget);
}

// -----------------------------------------------------------------------------------------------
// The parallel path: radix passes over holders whose keys have been made sortable as unsigned
// integers (double keys mapped to an order-preserving integer, descending keys complemented),
// so that ascending (key, row index) order is the arrangement's order.

namespace detail {

// Ranges at least this long take the radix path.
inline constexpr std::size_t RADIX_MIN_HOLDERS = std::size_t(1) << 14;

// The unsigned integer of a double that orders as the quicksort orders doubles: every NaN
// lowest (0), -0.0 as +0.0, then the numbers.
inline std::uint64_t sortable_double_bits(double x) {
    if (x != x) return 0;
    if (x == 0) x = 0.0;
    const std::uint64_t b = std::bit_cast<std::uint64_t>(x);
    const std::uint64_t v = (b & 0x8000000000000000ull) ? ~b : (b | 0x8000000000000000ull);
    return v == 0 ? 1 : v; // the bits of -NaN would give 0 too; numbers never do
}

// Key and index of holders in sortable form.
template <class Holder>
struct SortableView;

template <>
struct SortableView<std::uint32_t> {
    unsigned index_bits;
    std::uint64_t key(std::uint32_t h) const { return h >> index_bits; }
    std::uint32_t index(std::uint32_t h) const { return h & ((std::uint32_t(1) << index_bits) - 1); }
    bool less(std::uint32_t a, std::uint32_t b) const { return a < b; }
};

template <>
struct SortableView<std::uint64_t> {
    std::uint64_t key(std::uint64_t h) const { return h >> 32; }
    std::uint32_t index(std::uint64_t h) const { return static_cast<std::uint32_t>(h); }
    bool less(std::uint64_t a, std::uint64_t b) const { return a < b; }
};

template <>
struct SortableView<PadHolder16> {
    std::uint64_t key(const PadHolder16 &h) const { return h.key; }
    std::uint32_t index(const PadHolder16 &h) const { return h.index; }
    bool less(const PadHolder16 &a, const PadHolder16 &b) const {
        return a.key < b.key || (a.key == b.key && a.index < b.index);
    }
};

// Level 0 sorts by key, level 1 by row index.
template <int Level, class Holder>
inline std::uint64_t sort_value(const SortableView<Holder> &v, const Holder &h) {
    if constexpr (Level == 0)
        return v.key(h);
    else
        return v.index(h);
}

// Runs tasks through the parallelism control; a list of one runs inline.
inline void run_tasks(TaskList &tasks, const Env &env) {
    if (tasks.size() == 1) {
        tasks.front()();
        tasks.clear();
        return;
    }
    run_in_parallel(tasks, env);
}

// Calls body(first, count) over [0, n) in about `parts` consecutive blocks, in parallel.
template <class Body>
void for_blocks(std::size_t n, std::size_t parts, const Env &env, Body body) {
    if (parts <= 1 || n < 2 * parts) {
        body(std::size_t(0), n);
        return;
    }
    const std::size_t step = (n + parts - 1) / parts;
    TaskList tasks;
    for (std::size_t first = 0; first < n; first += step) {
        const std::size_t count = std::min(step, n - first);
        tasks.push_back([&body, first, count] { body(first, count); });
    }
    run_tasks(tasks, env);
}

struct RadixContext {
    const Env *env;
    std::size_t threads;
};

// Minimum and maximum sort value of a range.
template <int Level, class Holder>
std::pair<std::uint64_t, std::uint64_t> value_bounds(const SortableView<Holder> &v, const Holder *a, std::size_t n) {
    std::uint64_t lo = std::numeric_limits<std::uint64_t>::max(), hi = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t x = sort_value<Level>(v, a[i]);
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    return {lo, hi};
}

template <class Holder>
void insertion_sort(const SortableView<Holder> &v, Holder *a, std::size_t n, bool by_index) {
    // Stable by key; by (key, index) when by_index.
    auto before = [&](const Holder &x, const Holder &y) {
        const std::uint64_t kx = v.key(x), ky = v.key(y);
        if (kx != ky) return kx < ky;
        return by_index && v.index(x) < v.index(y);
    };
    for (std::size_t i = 1; i < n; ++i) {
        const Holder x = a[i];
        std::size_t j = i;
        while (j > 0 && before(x, a[j - 1])) {
            a[j] = a[j - 1];
            --j;
        }
        a[j] = x;
    }
}

// One stable counting pass on the digit (value - lo) >> shift of `bits` bits, from src to dst.
template <int Level, class Holder>
void counting_pass(const SortableView<Holder> &v, const Holder *src, Holder *dst, std::size_t n, std::uint64_t lo,
                   unsigned shift, unsigned bits) {
    const std::size_t buckets = std::size_t(1) << bits;
    const std::uint64_t digit_mask = buckets - 1;
    // At most 11 bits a pass; counts fit 32 bits for the cache-sized ranges this pass sorts.
    std::uint32_t counts[2048];
    std::fill(counts, counts + buckets, 0u);
    for (std::size_t i = 0; i < n; ++i) ++counts[((sort_value<Level>(v, src[i]) - lo) >> shift) & digit_mask];
    std::uint32_t sum = 0;
    for (std::size_t b = 0; b < buckets; ++b) {
        const std::uint32_t c = counts[b];
        counts[b] = sum;
        sum += c;
    }
    for (std::size_t i = 0; i < n; ++i) dst[counts[((sort_value<Level>(v, src[i]) - lo) >> shift) & digit_mask]++] = src[i];
}

// LSD radix sort of a cache-sized range: by the value bits of the level, preceded by the index
// bits when by_index is set (level 0 only). The result ends in a.
template <int Level, class Holder>
void lsd_sort(const SortableView<Holder> &v, Holder *a, Holder *t, std::size_t n, std::uint64_t lo, unsigned bits,
              bool by_index) {
    Holder *src = a, *dst = t;
    auto passes = [&]<int L>(std::uint64_t low, unsigned value_bits) {
        if (value_bits == 0) return;
        const unsigned pass_count = (value_bits + 10) / 11;
        const unsigned per_pass = (value_bits + pass_count - 1) / pass_count;
        for (unsigned shift = 0; shift < value_bits; shift += per_pass) {
            counting_pass<L>(v, src, dst, n, low, shift, std::min(per_pass, value_bits - shift));
            std::swap(src, dst);
        }
    };
    if constexpr (Level == 0) {
        if (by_index) {
            const auto [ilo, ihi] = value_bounds<1>(v, a, n);
            passes.template operator()<1>(ilo, static_cast<unsigned>(std::bit_width(ihi - ilo)));
        }
    }
    passes.template operator()<Level>(lo, bits);
    if (src != a) std::memcpy(static_cast<void *>(a), src, n * sizeof(Holder));
}

// Sorts a (n holders whose level values lie in [lo, lo + 2^bits)) by the level's value, then
// (level 0 with by_index) by row index; without by_index equal values keep their order. t is
// scratch of the same size; the result ends in a.
template <int Level, class Holder>
void msd_sort(const SortableView<Holder> &v, Holder *a, Holder *t, std::size_t n, std::uint64_t lo, unsigned bits,
              bool by_index, const RadixContext &ctx, bool parallel) {
    if (n <= 1) return;
    if (bits == 0) {
        if constexpr (Level == 0) {
            if (by_index) {
                const auto [ilo, ihi] = value_bounds<1>(v, a, n);
                msd_sort<1>(v, a, t, n, ilo, static_cast<unsigned>(std::bit_width(ihi - ilo)), false, ctx, parallel);
            }
        }
        return;
    }
    if (n <= 32) {
        insertion_sort(v, a, n, Level == 0 && by_index);
        return;
    }
    // Cache-sized ranges: least-significant-digit passes.
    if (n * sizeof(Holder) <= (std::size_t(1) << 19)) {
        lsd_sort<Level>(v, a, t, n, lo, bits, by_index);
        return;
    }

    // One most-significant-digit pass from a into t, then each bucket on its own.
    const unsigned digit_bits = std::min(bits, n >= (std::size_t(1) << 20) ? 11u : 8u);
    const unsigned shift = bits - digit_bits;
    const std::size_t buckets = std::size_t(1) << digit_bits;
    auto digit = [&](const Holder &h) { return static_cast<std::size_t>((sort_value<Level>(v, h) - lo) >> shift); };

    std::vector<std::size_t> bucket_start(buckets + 1, 0);
    const std::size_t blocks = parallel && ctx.threads > 1 && n >= (std::size_t(1) << 17) ? ctx.threads : 1;
    if (blocks == 1) {
        std::vector<std::size_t> pos(buckets, 0);
        for (std::size_t i = 0; i < n; ++i) ++pos[digit(a[i])];
        std::size_t sum = 0;
        for (std::size_t b = 0; b < buckets; ++b) {
            bucket_start[b] = sum;
            const std::size_t c = pos[b];
            pos[b] = sum;
            sum += c;
        }
        bucket_start[buckets] = sum;
        for (std::size_t i = 0; i < n; ++i) t[pos[digit(a[i])]++] = a[i];
    } else {
        // Stable in parallel: block j scatters its rows after those of blocks 0 .. j - 1.
        const std::size_t step = (n + blocks - 1) / blocks;
        std::vector<std::size_t> counts(blocks * buckets, 0);
        {
            TaskList tasks;
            for (std::size_t j = 0; j < blocks; ++j)
                tasks.push_back([&, j] {
                    std::size_t *c = counts.data() + j * buckets;
                    const std::size_t first = j * step, last = std::min(n, first + step);
                    for (std::size_t i = first; i < last; ++i) ++c[digit(a[i])];
                });
            run_tasks(tasks, *ctx.env);
        }
        std::size_t sum = 0;
        for (std::size_t b = 0; b < buckets; ++b) {
            bucket_start[b] = sum;
            for (std::size_t j = 0; j < blocks; ++j) {
                std::size_t &c = counts[j * buckets + b];
                const std::size_t k = c;
                c = sum;
                sum += k;
            }
        }
        bucket_start[buckets] = sum;
        TaskList tasks;
        for (std::size_t j = 0; j < blocks; ++j)
            tasks.push_back([&, j] {
                std::size_t *c = counts.data() + j * buckets;
                const std::size_t first = j * step, last = std::min(n, first + step);
                for (std::size_t i = first; i < last; ++i) t[c[digit(a[i])]++] = a[i];
            });
        run_tasks(tasks, *ctx.env);
    }

    // Each bucket is sorted in t (with its part of a as scratch) and copied back to a.
    auto sort_bucket = [&](std::size_t b, bool par) {
        const std::size_t first = bucket_start[b], count = bucket_start[b + 1] - first;
        if (count == 0) return;
        msd_sort<Level>(v, t + first, a + first, count, lo + (std::uint64_t(b) << shift), shift, by_index, ctx, par);
        std::memcpy(static_cast<void *>(a + first), t + first, count * sizeof(Holder));
    };
    if (blocks == 1) {
        for (std::size_t b = 0; b < buckets; ++b) sort_bucket(b, parallel);
        return;
    }
    // Large buckets run one after another with parallel passes of their own; the others are
    // grouped into tasks of similar size.
    const std::size_t large = std::max<std::size_t>(n / ctx.threads, std::size_t(1) << 20);
    TaskList tasks;
    const std::size_t target = std::max<std::size_t>(n / (ctx.threads * 8), 1);
    std::size_t group_first = 0, group_rows = 0;
    std::vector<std::size_t> large_buckets;
    for (std::size_t b = 0; b < buckets; ++b) {
        const std::size_t count = bucket_start[b + 1] - bucket_start[b];
        if (count >= large) {
            large_buckets.push_back(b);
            continue;
        }
        if (group_rows == 0) group_first = b;
        group_rows += count;
        if (group_rows >= target || b + 1 == buckets) {
            tasks.push_back([&, group_first, b] {
                for (std::size_t x = group_first; x <= b; ++x)
                    if (bucket_start[x + 1] - bucket_start[x] < large) sort_bucket(x, false);
            });
            group_rows = 0;
        }
    }
    if (group_rows > 0)
        tasks.push_back([&, group_first] {
            for (std::size_t x = group_first; x < buckets; ++x)
                if (bucket_start[x + 1] - bucket_start[x] < large) sort_bucket(x, false);
        });
    run_tasks(tasks, *ctx.env);
    for (std::size_t b : large_buckets) sort_bucket(b, true);
}

// Holds C-allocated scratch for the radix passes.
struct ScratchBuffer {
    void *memory = nullptr;
    explicit ScratchBuffer(std::size_t bytes) {
        memory = allocate_large(bytes);
    }
    ~ScratchBuffer() { std::free(memory); }
    ScratchBuffer(const ScratchBuffer &) = delete;
    ScratchBuffer &operator=(const ScratchBuffer &) = delete;
};

} // namespace detail

// Sorts holders in sortable form by (key, row index) with radix passes (in parallel within the
// environment's thread limit), then hands each run of two or more equal keys to next (or, with
// no next, records its start) and records the start of every single-holder group. Runs are
// handed on in parallel; breaks reach the vector in ascending order of their runs.
template <class Holder>
void sort_and_group_holders(std::vector<unsigned> *breaks, const detail::SortableView<Holder> &view,
                            std::uint32_t base, Holder *h, std::size_t n, const ArrangeFunction &next,
                            const Env &env) {
    using namespace detail;
    if (n == 0) return;
    const RadixContext ctx{&env, static_cast<std::size_t>(max_thread_count(env))};
    const bool parallel = ctx.threads > 1 && n >= (std::size_t(1) << 17);
    const std::size_t parts = parallel ? ctx.threads * 4 : 1;

    // Key bounds and whether the row indices already ascend (then equal keys keep their order).
    struct PartInfo {
        std::uint64_t lo = std::numeric_limits<std::uint64_t>::max(), hi = 0;
        bool ascending = true;
    };
    const std::size_t step = (n + parts - 1) / parts;
    std::vector<PartInfo> info((n + step - 1) / step);
    for_blocks(n, parts, env, [&](std::size_t first, std::size_t count) {
        PartInfo &p = info[first / step];
        std::uint64_t lo = p.lo, hi = p.hi;
        bool ascending = true;
        for (std::size_t i = first; i < first + count; ++i) {
            const std::uint64_t k = view.key(h[i]);
            lo = std::min(lo, k);
            hi = std::max(hi, k);
            if (i > first && !(view.index(h[i - 1]) < view.index(h[i]))) ascending = false;
        }
        p = {lo, hi, ascending};
    });
    PartInfo all;
    for (std::size_t p = 0; p < info.size(); ++p) {
        all.lo = std::min(all.lo, info[p].lo);
        all.hi = std::max(all.hi, info[p].hi);
        all.ascending = all.ascending && info[p].ascending;
        if (p > 0 && !(view.index(h[p * step - 1]) < view.index(h[p * step]))) all.ascending = false;
    }

    {
        ScratchBuffer scratch(n * sizeof(Holder));
        msd_sort<0>(view, h, static_cast<Holder *>(scratch.memory), n, all.lo,
                    static_cast<unsigned>(std::bit_width(all.hi - all.lo)), !all.ascending, ctx, parallel);
    }

    // Runs of equal keys. Part boundaries move forward to the start of a run, so that no run is
    // split; they are fixed before any run is handed on (next rewrites the keys of its run).
    std::vector<std::size_t> starts;
    for (std::size_t first = 0; first < n; first += step) {
        std::size_t s = first;
        while (s > 0 && s < n && view.key(h[s]) == view.key(h[s - 1])) ++s;
        if (starts.empty() || s > starts.back()) starts.push_back(s);
    }
    if (starts.back() != n) starts.push_back(n);
    const std::size_t chunk_count = starts.size() - 1;
    std::vector<std::vector<unsigned>> chunk_breaks(breaks ? chunk_count : 0);
    auto scan = [&](std::size_t c) {
        std::vector<unsigned> *out = breaks ? &chunk_breaks[c] : nullptr;
        std::size_t s = starts[c];
        const std::size_t end = starts[c + 1];
        while (s < end) {
            const std::uint64_t k = view.key(h[s]);
            std::size_t e = s + 1;
            while (e < end && view.key(h[e]) == k) ++e;
            if (e - s >= 2 && next)
                next(static_cast<unsigned>(base + s), h + s, static_cast<unsigned>(e - s), out,
                     PackedPointerInterpretation::PadHolders, env);
            else
                append_break(out, static_cast<std::uint32_t>(base + s));
            s = e;
        }
    };
    if (chunk_count == 1) {
        scan(0);
    } else {
        TaskList tasks;
        for (std::size_t c = 0; c < chunk_count; ++c) tasks.push_back([&scan, c] { scan(c); });
        run_tasks(tasks, env);
    }
    if (breaks)
        for (const auto &part : chunk_breaks) breaks->insert(breaks->end(), part.begin(), part.end());
}

} // namespace Vantrel::Table
