// Pigeonhole sorting: arranging rows by leading key columns with a small combined range of
// values, and grouping rows by a value looked up per distinct key (the projection), without
// comparing rows.
//
// Every row gets one bucket index that encodes all its pigeonhole keys (mixed radix, the first
// key most significant, each key's digit 0 for its unknown code, 1 for its null code, value -
// minimum + 2 otherwise). Workers drop the rows of consecutive chunks into buckets of their own;
// the buckets are then read back in index order by parallel tasks over spans of whole buckets,
// worker by worker and each bucket in push order, so the rows of one group keep the order they
// had on input whatever the number of workers. Groups of more than one row go on to the
// quicksort arrangement of the remaining keys.
#pragma once

#include "table/bucket.hpp"
#include "table/quicksort.hpp"
#include "table/raw_column.hpp"
#include "table/working_set.hpp"

#include "common/env.hpp"
#include "common/parallelism.hpp"

#include <cstdint>
#include <functional>
#include <new>
#include <utility>
#include <vector>

namespace Vantrel::Table {

// The pigeonhole stage of an arrangement: (next, working_set, rows_are_row_numbers, begin,
// count, breaks, env); next arranges each group of more than one row by the remaining keys.
using PigeonholeArrangeFunction =
    std::function<void(const WorkingSetArrangeFunction &, WorkingSet &, bool, std::uint32_t, std::uint32_t,
                       std::vector<std::uint32_t> *, const Env &)>;

// The value bounds a pigeonhole key is bucketed by: RawColumn::get_bounds of its column; for a
// key rolled up to a calendar, the periods of the smallest and largest day (within the days
// the calendar covers), since its digits are period indexes.
std::pair<std::int64_t, std::int64_t> pigeonhole_key_bounds(const ArrangeRowIndirectionColumn &key);
// max - min + 3 (the digits of a key), exact, saturating at 2^64 - 1; 0 for bounds that do not
// describe a range (max below min - 1).
std::uint64_t pigeonhole_key_factor(std::pair<std::int64_t, std::int64_t> bounds);
// The product of the factors of n keys, saturating at 2^64 - 1.
std::uint64_t pigeonhole_bucket_product(const ArrangeRowIndirectionColumn *first, std::uint32_t n);
// The width in bits of bucket indexes for a product P: 8 below 256, 16 below 65,536, else 32.
int pigeonhole_key_width(std::uint64_t product);

// The pigeonhole stage over the first n keys (ascending, without double or 8-byte unsigned
// columns).
PigeonholeArrangeFunction pigeonhole_sort_arrange_function(const ArrangeRowIndirectionColumn *first,
                                                           std::uint32_t n);

// -----------------------------------------------------------------------------------------------
// Key fetchers and the key reader.

// Maps rows to one key column's digits in the width of the composite index (Out: 8, 16 or 32
// bits). A value outside the column's bounds (stale recorded bounds) raises VantrelError instead
// of landing in a wrong or missing bucket.
template <class Out>
struct KeyFetcher {
    // Adds multiplier x digit of each row of a block to index[i]: the rows are rows[first + i],
    // or first + i when rows is null.
    using Accumulate = void (*)(const KeyFetcher &, const std::uint32_t *rows, std::uint32_t first, std::uint32_t n,
                                Out *index, Out multiplier);

    Out min;
    const void *data;
    // The key's roller when it rolls dates up to periods; null for an identity roller.
    const RollerBox *roller;
    std::int64_t bound_min;
    std::uint64_t factor;
    const RawColumn *column;
    Accumulate accumulate;

    Out operator()(std::uint32_t row) const {
        Out index = 0;
        accumulate(*this, nullptr, row, 1, &index, 1);
        return index;
    }
};

// The key reader of an arrangement: per key column its bounds and fetcher, and the number of
// composite bucket indexes (computed in Out's width).
template <class Out>
struct Reader {
    std::vector<std::pair<std::int64_t, std::int64_t>> bounds;
    std::vector<const ArrangeRowIndirectionColumn *> cols;
    Out bucket_count = 1;
    std::vector<KeyFetcher<Out>> fetchers;

    explicit Reader(std::vector<const ArrangeRowIndirectionColumn *> columns);

    // The composite bucket indexes of a block of rows (rows[first + i], or first + i).
    void indexes(const std::uint32_t *rows, std::uint32_t first, std::uint32_t n, Out *out) const;
    Out index_of(std::uint32_t row) const {
        Out index;
        indexes(nullptr, row, 1, &index);
        return index;
    }
};

extern template struct Reader<std::uint8_t>;
extern template struct Reader<std::uint16_t>;
extern template struct Reader<std::uint32_t>;

// -----------------------------------------------------------------------------------------------
// Gathering the buckets.

// Steps of the walk over bucket indexes, wrapping in the index width.
struct PlusPlus {
    explicit PlusPlus(bool reverse = false) { VANTREL_ASSERT(!reverse); }
    template <class Key>
    Key operator()(Key x) const {
        return static_cast<Key>(x + 1);
    }
};
struct MinusMinus {
    explicit MinusMinus(bool reverse = true) { VANTREL_ASSERT(reverse); }
    template <class Key>
    Key operator()(Key x) const {
        return static_cast<Key>(x - 1);
    }
};
struct DynamicIncrement {
    std::int8_t step = 1;
    template <class Key>
    Key operator()(Key x) const {
        return static_cast<Key>(x + step);
    }
};

// One span of the gathering: buckets from first up to (not including) end in walk order, whose
// rows go to positions start .. start + rows - 1.
template <class Key>
struct PigeonholeSpan {
    Key first;
    Key end;
    std::uint32_t start;
    std::uint32_t rows;
};

namespace detail {
template <class BucketArray>
std::size_t bucket_array_size(const BucketArray &array) {
    return array.size();
}
} // namespace detail

// Cuts the walk from `first` into spans of whole buckets of at least per_span rows each (the
// last may hold fewer), stopping once row_count rows are covered. Raises the assertions
// "row_count_for_current_span_of_buckets > 0", "thread_index < worker_count" and
// "pos == row_count" when the buckets do not hold row_count rows.
template <class Key, class Increment, class BucketArray>
std::vector<PigeonholeSpan<Key>> _plan_pigeonhole_spans(std::uint32_t row_count, std::uint64_t per_span,
                                                        const Increment &step, Key first,
                                                        const std::vector<BucketArray> &bucket_arrays) {
    const std::size_t worker_count = bucket_arrays.size();
    const std::size_t array_size = worker_count ? detail::bucket_array_size(bucket_arrays.front()) : 0;
    std::vector<PigeonholeSpan<Key>> spans;
    std::uint64_t pos = 0;
    std::size_t visited = 0;
    Key b = first;
    std::size_t thread_index = 0;
    while (pos < row_count) {
        std::uint64_t row_count_for_current_span_of_buckets = 0;
        Key e = b;
        for (;;) {
            if (pos + row_count_for_current_span_of_buckets >= row_count) break;
            // A walk that leaves the arrays finds no more rows.
            if (visited == array_size || static_cast<std::size_t>(e) >= array_size) break;
            for (const BucketArray &array : bucket_arrays) row_count_for_current_span_of_buckets += array[e].row_count();
            e = step(e);
            ++visited;
            if (row_count_for_current_span_of_buckets >= per_span) break;
        }
        VANTREL_ASSERT(row_count_for_current_span_of_buckets > 0);
        VANTREL_ASSERT(thread_index < worker_count);
        spans.push_back({b, e, static_cast<std::uint32_t>(pos), static_cast<std::uint32_t>(row_count_for_current_span_of_buckets)});
        ++thread_index;
        pos += row_count_for_current_span_of_buckets;
        b = e;
    }
    VANTREL_ASSERT(pos == row_count);
    return spans;
}

// Reads the buckets of all workers back into rows[0 .. row_count - 1] in walk order: each span
// of buckets is one task; within a bucket index worker 0's rows come first, each bucket in push
// order. A group of more than one row goes to next (when not empty) with its position in the
// working set; the start of every other group is appended to breaks (when not null) as
// break_base plus its offset from rows. Breaks reach `breaks` span by span, after any entries it
// already holds.
template <class Key, class Increment, class BucketArray>
void _pigeonhole_helper(WorkingSet &working_set, std::uint32_t *rows, std::uint32_t row_count,
                        std::vector<std::uint32_t> *breaks, Increment step, Key first,
                        std::vector<BucketArray> bucket_arrays, const WorkingSetArrangeFunction &next,
                        const Env &env, std::uint32_t break_base = 0) {
    if (row_count == 0) return;
    const std::size_t worker_count = bucket_arrays.size();
    const std::vector<PigeonholeSpan<Key>> spans =
        _plan_pigeonhole_spans(row_count, rows_per_thread(row_count, env), step, first, bucket_arrays);

    struct alignas(64) SpanBreaks {
        std::vector<std::uint32_t> positions;
    };
    std::vector<SpanBreaks> span_breaks(worker_count);
    // Groups handed on are placed by their position in the working set, which then holds rows.
    const std::uint32_t rows_offset = next ? static_cast<std::uint32_t>(rows - working_set.data()) : 0;

    TaskList tasks;
    for (std::size_t t = 0; t < spans.size(); ++t)
        tasks.push_back([&, t] {
            const PigeonholeSpan<Key> &span = spans[t];
            std::vector<std::uint32_t> *out = breaks ? &span_breaks[t].positions : nullptr;
            std::uint32_t p = span.start;
            Key x = span.first;
            do {
                const std::uint32_t start = p;
                for (BucketArray &array : bucket_arrays) p += array[x].drain_into(rows, p);
                if (p > start) {
                    if (next && p - start > 1)
                        next(working_set, true, rows_offset + start, p - start, out, env);
                    else if (out)
                        out->push_back(break_base + start);
                }
                x = step(x);
            } while (x != span.end);
        });
    run_in_parallel(tasks, env);
    if (breaks)
        for (const SpanBreaks &s : span_breaks) breaks->insert(breaks->end(), s.positions.begin(), s.positions.end());
}

// -----------------------------------------------------------------------------------------------
// The projection.

// Groups the container's rows by the output value of their key: unique_input_column lists the
// distinct keys, output_column (same row count) their output values. The rows are reordered in
// place (a row count becomes an owned working set) into groups of equal output value: the
// output's unknown code, its null code, then the values ascending; the result holds the start
// of every group and the row count. Input columns are 1, 2 or 4 bytes wide and hold no unknown
// code; outputs are any integer encoding but unsigned 8 bytes. A key outside [input_min,
// input_max], or an output value outside [output_min, output_max] for 4- and 8-byte outputs,
// raises InternalError instead of reading or writing out of bounds.
WorkingSetBreaks pigeonhole_project(WorkingSetContainer &container, const RawColumn &input_column,
                                    std::int64_t input_min, std::int64_t input_max,
                                    const RawColumn &unique_input_column, const RawColumn &output_column,
                                    std::int64_t output_min, std::int64_t output_max, const Env &env);

} // namespace Vantrel::Table
