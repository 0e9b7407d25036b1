#include "table/pigeonhole_sort.hpp"

#include "table/cell_dispatch.hpp"

#include <algorithm>
#include <limits>
#include <type_traits>

namespace Vantrel::Table {

namespace {

constexpr std::uint64_t SATURATED = std::numeric_limits<std::uint64_t>::max();
// The largest product of key factors a pigeonhole stage takes (the arranger's cap).
constexpr std::uint64_t MAX_BUCKET_PRODUCT = 0x100000;

} // namespace

std::pair<std::int64_t, std::int64_t> pigeonhole_key_bounds(const ArrangeRowIndirectionColumn &key) {
    const auto [low, high] = key.column->get_bounds();
    if (key.roller.is_identity()) return {low, high};
    // The digits of a rolled-up key are period indexes. Periods never decrease as days
    // increase, so the periods of the smallest and largest day the calendar covers bound them.
    std::int64_t cover_low = DateValue::min_days, cover_high = DateValue::max_days;
    if (const FastGenericDateLookup<0> *bounded = key.roller.bounded()) {
        cover_low = bounded->minimum_day();
        cover_high = static_cast<std::int64_t>(bounded->maximum_day()) - 1; // the closing row ends the table
    }
    const std::int64_t first_day = std::max(low, cover_low), last_day = std::min(high, cover_high);
    if (first_day > last_day) return {0, 0}; // every row is a reserved code or an uncovered day
    return {key.roller.lookup(static_cast<std::int32_t>(first_day)),
            key.roller.lookup(static_cast<std::int32_t>(last_day))};
}

std::uint64_t pigeonhole_key_factor(std::pair<std::int64_t, std::int64_t> bounds) {
    const __int128 factor = static_cast<__int128>(bounds.second) - bounds.first + 3;
    if (factor < 2) return 0;
    if (factor > static_cast<__int128>(SATURATED)) return SATURATED;
    return static_cast<std::uint64_t>(factor);
}

std::uint64_t pigeonhole_bucket_product(const ArrangeRowIndirectionColumn *first, std::uint32_t n) {
    unsigned __int128 product = 1;
    for (std::uint32_t i = 0; i < n; ++i) {
        product *= pigeonhole_key_factor(pigeonhole_key_bounds(first[i]));
        if (product > SATURATED) return SATURATED;
    }
    return static_cast<std::uint64_t>(product);
}

int pigeonhole_key_width(std::uint64_t product) {
    if (product < 256) return 8;
    if (product < 65536) return 16;
    return 32;
}

// -----------------------------------------------------------------------------------------------
// Fetchers

namespace {

[[noreturn]] void value_out_of_bounds(const RawColumn *column) {
    throw VantrelError("Column \"" + column->name().text() +
                       "\" holds a value outside its recorded range (\"_min_value\", \"_max_value\")");
}

// RollerKind: 0 identity, 1 full-range lookup, 2 bounded lookup.
template <class T, class Out, int RollerKind>
void accumulate_digits(const KeyFetcher<Out> &f, const std::uint32_t *rows, std::uint32_t first, std::uint32_t n,
                       Out *index, Out multiplier) {
    const T *cells = static_cast<const T *>(f.data);
    const FastGenericDateLookup<1> *full = nullptr;
    const FastGenericDateLookup<0> *bounded = nullptr;
    if constexpr (RollerKind == 1) full = f.roller->full_range();
    if constexpr (RollerKind == 2) bounded = f.roller->bounded();
    const std::uint64_t low = static_cast<std::uint64_t>(f.bound_min);
    const std::uint64_t span = f.factor - 2;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t r = rows ? rows[first + i] : first + i;
        const T v = cells[r];
        std::uint64_t digit;
        if (v == CellSentinels<T>::error) {
            digit = 0;
        } else if (v == CellSentinels<T>::null) {
            digit = 1;
        } else {
            std::int64_t value;
            if constexpr (RollerKind == 0) {
                value = static_cast<std::int64_t>(v);
            } else {
                // A day (the low 32 bits of an 8-byte cell) rolled up to its period.
                const auto day = static_cast<std::int32_t>(v);
                const std::int32_t p = RollerKind == 1 ? full->lookup(day) : bounded->lookup(day);
                value = p;
            }
            if (RollerKind != 0 && value == PeriodIndexValue::UNKNOWN_RAW) {
                digit = 0;
            } else if (RollerKind != 0 && value == PeriodIndexValue::NULL_RAW) {
                digit = 1;
            } else {
                digit = static_cast<std::uint64_t>(value) - low + 2;
                if (digit - 2 >= span) [[unlikely]]
                    value_out_of_bounds(f.column);
            }
        }
        index[i] = static_cast<Out>(index[i] + multiplier * static_cast<Out>(digit));
    }
}

template <class T, class Out>
typename KeyFetcher<Out>::Accumulate accumulate_for(const RollerBox *roller) {
    if (!roller) return &accumulate_digits<T, Out, 0>;
    switch (roller->kind()) {
    case RollerBox::FULL_RANGE: return &accumulate_digits<T, Out, 1>;
    case RollerBox::BOUNDED: return &accumulate_digits<T, Out, 2>;
    default: throw std::bad_variant_access();
    }
}

template <class Out>
KeyFetcher<Out> make_fetcher(const ArrangeRowIndirectionColumn &key, std::pair<std::int64_t, std::int64_t> bounds,
                             std::uint64_t factor) {
    const ColumnType &type = key.column->type();
    VANTREL_ASSERT(!type.is_double());
    KeyFetcher<Out> f{};
    f.min = static_cast<Out>(bounds.first);
    f.data = key.column->head();
    f.roller = key.roller.is_identity() ? nullptr : &key.roller;
    f.bound_min = bounds.first;
    f.factor = factor;
    f.column = key.column;
    const bool s = type.is_signed();
    switch (type.width()) {
    case 1: f.accumulate = s ? accumulate_for<std::int8_t, Out>(f.roller) : accumulate_for<std::uint8_t, Out>(f.roller); break;
    case 2: f.accumulate = s ? accumulate_for<std::int16_t, Out>(f.roller) : accumulate_for<std::uint16_t, Out>(f.roller); break;
    case 4: f.accumulate = s ? accumulate_for<std::int32_t, Out>(f.roller) : accumulate_for<std::uint32_t, Out>(f.roller); break;
    case 8:
        // An unsigned 8-byte key has no reserved codes to bucket.
        if (!s) VANTREL_ASSERT(false);
        f.accumulate = accumulate_for<std::int64_t, Out>(f.roller);
        break;
    default: throw VANTREL_INTERNAL_ERROR("Bad value!");
    }
    return f;
}

} // namespace

template <class Out>
Reader<Out>::Reader(std::vector<const ArrangeRowIndirectionColumn *> columns) : cols(std::move(columns)) {
    bucket_count = 1;
    for (const ArrangeRowIndirectionColumn *key : cols) {
        const auto b = pigeonhole_key_bounds(*key);
        bounds.push_back(b);
        // Bounds that describe no value leave only the unknown and null digits.
        const std::uint64_t factor = std::max<std::uint64_t>(pigeonhole_key_factor(b), 2);
        bucket_count = static_cast<Out>(bucket_count * static_cast<Out>(factor));
        fetchers.push_back(make_fetcher<Out>(*key, b, factor));
    }
    VANTREL_ASSERT(bounds.size() == cols.size());
    VANTREL_ASSERT(cols.size() == fetchers.size());
}

template <class Out>
void Reader<Out>::indexes(const std::uint32_t *rows, std::uint32_t first, std::uint32_t n, Out *out) const {
    std::fill(out, out + n, Out(0));
    Out multiplier = 1;
    for (std::size_t j = fetchers.size(); j-- > 0;) {
        fetchers[j].accumulate(fetchers[j], rows, first, n, out, multiplier);
        multiplier = static_cast<Out>(multiplier * static_cast<Out>(fetchers[j].factor));
    }
}

template struct Reader<std::uint8_t>;
template struct Reader<std::uint16_t>;
template struct Reader<std::uint32_t>;

// -----------------------------------------------------------------------------------------------
// The arrangement

namespace {

template <class Out>
using BucketArrayOf = std::conditional_t<std::is_same_v<Out, std::uint8_t>, Generic::ConstructibleArray<Bucket, 256>,
                                         std::vector<Bucket>>;

// The state of one worker of a first phase: its buckets (256 inline, or a vector of the given
// count), what it reads keys with (its own copy of the arrangement's Reader; the projection's
// read-only context) and the pool its buckets take chunks from. Each starts on its own cache line.
template <class BucketArray, class Context>
struct alignas(64) PigeonholeWorkerState {
    BucketArray buckets;
    Context context;
    BucketPool pool;

    PigeonholeWorkerState(Context context_, std::size_t bucket_slots) : context(std::move(context_)) {
        if constexpr (!std::is_same_v<BucketArray, Generic::ConstructibleArray<Bucket, 256>>)
            buckets.assign(bucket_slots, Bucket{});
    }
};

template <class Out>
void pigeonhole_arrange(const ArrangeRowIndirectionColumn *first, std::uint32_t n,
                        const WorkingSetArrangeFunction &next, WorkingSet &working_set, bool rows_are_row_numbers,
                        std::uint32_t begin, std::uint32_t count, std::vector<std::uint32_t> *breaks,
                        const Env &env) {
    std::vector<const ArrangeRowIndirectionColumn *> cols;
    for (std::uint32_t i = 0; i < n; ++i) cols.push_back(first + i);
    const Reader<Out> reader(std::move(cols));
    if (count == 0) return;
    std::uint32_t *rows = working_set.data() + begin;

    const std::size_t workers = max_thread_count(env);
    std::size_t slots = 256;
    if constexpr (std::is_same_v<Out, std::uint16_t>) slots = 65536;
    if constexpr (std::is_same_v<Out, std::uint32_t>) slots = reader.bucket_count;
    using State = PigeonholeWorkerState<BucketArrayOf<Out>, Reader<Out>>;
    std::vector<State> states;
    states.reserve(workers);
    for (std::size_t w = 0; w < workers; ++w) states.emplace_back(reader, slots);

    // First phase: chunk c of consecutive rows goes into worker c's buckets, in row order.
    parallel_for_rows(count, env, [&](std::uint64_t chunk, std::uint32_t s, std::uint32_t k) {
        State &state = states[chunk];
        constexpr std::uint32_t BLOCK = 1024;
        Out index[BLOCK];
        for (std::uint32_t offset = 0; offset < k; offset += BLOCK) {
            const std::uint32_t m = std::min(BLOCK, k - offset);
            const std::uint32_t at = s + offset;
            state.context.indexes(rows_are_row_numbers ? rows : nullptr, at, m, index);
            for (std::uint32_t i = 0; i < m; ++i) {
                const std::uint32_t r = rows_are_row_numbers ? rows[at + i] : at + i;
                state.buckets[index[i]].push(r, state.pool);
            }
        }
    });

    std::vector<BucketArrayOf<Out>> arrays;
    arrays.reserve(states.size());
    for (State &state : states) arrays.push_back(std::move(state.buckets));
    if constexpr (std::is_same_v<Out, std::uint8_t>)
        _pigeonhole_helper<std::uint8_t>(working_set, rows, count, breaks, DynamicIncrement{1}, std::uint8_t(0),
                                         std::move(arrays), next, env, begin);
    else if constexpr (std::is_same_v<Out, std::uint16_t>)
        _pigeonhole_helper<std::uint16_t>(working_set, rows, count, breaks, PlusPlus(false), std::uint16_t(0),
                                          std::move(arrays), next, env, begin);
    else
        _pigeonhole_helper<std::uint64_t>(working_set, rows, count, breaks, PlusPlus(false), std::uint64_t(0),
                                          std::move(arrays), next, env, begin);
    // The worker states (and their pools, which hold the bucket chunks) go last.
}

} // namespace

PigeonholeArrangeFunction pigeonhole_sort_arrange_function(const ArrangeRowIndirectionColumn *first,
                                                           std::uint32_t n) {
    // Buckets are read back in ascending order only.
    for (std::uint32_t i = 0; i < n; ++i) VANTREL_ASSERT(!first[i].descending);
    const std::uint64_t product = pigeonhole_bucket_product(first, n);
    // The bucket arrays are sized by the product: it must stay within the arranger's cap.
    VANTREL_ASSERT(product <= MAX_BUCKET_PRODUCT);
    switch (pigeonhole_key_width(product)) {
    case 8:
        return [first, n](const WorkingSetArrangeFunction &next, WorkingSet &ws, bool filled, std::uint32_t begin,
                          std::uint32_t count, std::vector<std::uint32_t> *breaks, const Env &env) {
            pigeonhole_arrange<std::uint8_t>(first, n, next, ws, filled, begin, count, breaks, env);
        };
    case 16:
        return [first, n](const WorkingSetArrangeFunction &next, WorkingSet &ws, bool filled, std::uint32_t begin,
                          std::uint32_t count, std::vector<std::uint32_t> *breaks, const Env &env) {
            pigeonhole_arrange<std::uint16_t>(first, n, next, ws, filled, begin, count, breaks, env);
        };
    default:
        return [first, n](const WorkingSetArrangeFunction &next, WorkingSet &ws, bool filled, std::uint32_t begin,
                          std::uint32_t count, std::vector<std::uint32_t> *breaks, const Env &env) {
            pigeonhole_arrange<std::uint32_t>(first, n, next, ws, filled, begin, count, breaks, env);
        };
    }
}

// -----------------------------------------------------------------------------------------------
// The projection

namespace {

template <class OutputT>
struct OutputBuckets {
    static constexpr bool NARROW = sizeof(OutputT) <= 2;
    using Key = std::conditional_t<sizeof(OutputT) == 1, std::uint8_t,
                                   std::conditional_t<sizeof(OutputT) == 2, std::uint16_t, std::uint64_t>>;
    using Array = std::conditional_t<sizeof(OutputT) == 1, Generic::ConstructibleArray<Bucket, 256>,
                                     std::vector<Bucket>>;
    // The bucket walk starts at the unknown code's bucket.
    static Key first_bucket() {
        if constexpr (NARROW)
            return static_cast<Key>(CellSentinels<OutputT>::error);
        else
            return 0;
    }
};

// Bucket index of an output value, or INVALID for a value outside [output_min, output_max].
template <class OutputT>
struct BucketOf {
    static constexpr std::uint64_t INVALID = std::numeric_limits<std::uint64_t>::max();
    std::int64_t output_min, output_max;
    std::uint64_t operator()(OutputT o) const {
        if constexpr (OutputBuckets<OutputT>::NARROW) {
            return static_cast<std::make_unsigned_t<OutputT>>(o);
        } else {
            if (o == CellSentinels<OutputT>::error) return 0;
            if (o == CellSentinels<OutputT>::null) return 1;
            const auto v = static_cast<std::int64_t>(o);
            if (v < output_min || v > output_max) return INVALID;
            return static_cast<std::uint64_t>(v - output_min) + 2;
        }
    }
};

template <class InputT, class OutputT>
struct TypedProjection {
    const InputT *input_cells;
    std::int64_t input_min;
    std::int64_t output_min;
    std::int64_t output_max;
    // Per key value (key - input_min), the bucket index of its output value.
    std::vector<std::uint64_t> bucket_for_input;
    std::uint64_t bucket_for_null_input;

    void project(WorkingSetContainer &rows, std::vector<std::uint32_t> *breaks, const Env &env) const {
        using Buckets = OutputBuckets<OutputT>;
        using Array = typename Buckets::Array;
        // The workers share this projection (its value map is read-only) instead of copying it.
        using State = PigeonholeWorkerState<Array, const TypedProjection *>;
        const std::size_t workers = max_thread_count(env);
        std::size_t slots = 256;
        if constexpr (sizeof(OutputT) == 2) slots = 65536;
        if constexpr (sizeof(OutputT) >= 4) slots = static_cast<std::size_t>(output_max - output_min) + 3;
        std::vector<State> states;
        states.reserve(workers);
        for (std::size_t w = 0; w < workers; ++w) states.emplace_back(this, slots);

        const std::uint32_t n = rows.row_count();
        const WorkingSet *selection = rows.index() == 1 ? nullptr : &rows.working_set();
        const std::uint64_t map_size = bucket_for_input.size();
        parallel_for_rows(n, env, [&](std::uint64_t chunk, std::uint32_t s, std::uint32_t k) {
            State &state = states[chunk];
            const std::uint32_t *selected = selection ? selection->data() : nullptr;
            for (std::uint32_t i = s; i < s + k; ++i) {
                const std::uint32_t r = selected ? selected[i] : i;
                const InputT v = input_cells[r];
                std::uint64_t b;
                if (v == CellSentinels<InputT>::null) {
                    b = bucket_for_null_input;
                } else {
                    const std::uint64_t u = static_cast<std::uint64_t>(static_cast<std::int64_t>(v) - input_min);
                    if (u >= map_size) [[unlikely]]
                        throw VANTREL_INTERNAL_ERROR("projection key outside its bounds");
                    b = bucket_for_input[u];
                }
                if (b == BucketOf<OutputT>::INVALID) [[unlikely]]
                    throw VANTREL_INTERNAL_ERROR("projection output outside its bounds");
                state.buckets[static_cast<std::size_t>(b)].push(r, state.pool);
            }
        });

        std::vector<Array> arrays;
        arrays.reserve(states.size());
        for (State &state : states) arrays.push_back(std::move(state.buckets));
        WorkingSet scratch;
        if (rows.index() == 1) rows.to_mutable_working_set();
        if (rows.index() != 3) unreachable();
        WorkingSet &ws = *std::get<3>(rows.value());
        _pigeonhole_helper<typename Buckets::Key>(scratch, ws.data(), ws.size(), breaks, PlusPlus(false),
                                                  Buckets::first_bucket(), std::move(arrays),
                                                  WorkingSetArrangeFunction(), env);
    }
};

template <class InputT, class OutputT>
void project_typed(WorkingSetContainer &container, const RawColumn &input_column, std::int64_t input_min,
                   std::int64_t input_max, const RawColumn &unique_input_column, const RawColumn &output_column,
                   std::int64_t output_min, std::int64_t output_max, std::vector<std::uint32_t> &breaks,
                   const Env &env) {
    TypedProjection<InputT, OutputT> projection{static_cast<const InputT *>(input_column.head()), input_min,
                                                output_min, output_max, {}, 0};
    const BucketOf<OutputT> bucket_of{output_min, output_max};
    if (input_max >= input_min) {
        const std::uint64_t size = static_cast<std::uint64_t>(input_max - input_min) + 1;
        // A key without an entry maps to output 0, as the zero-filled map of output values would.
        projection.bucket_for_input.assign(size, bucket_of(OutputT(0)));
    }
    projection.bucket_for_null_input = bucket_of(CellSentinels<OutputT>::null);
    const auto *unique = static_cast<const InputT *>(unique_input_column.head());
    const auto *outputs = static_cast<const OutputT *>(output_column.head());
    for (std::uint32_t k = 0; k < unique_input_column.row_count(); ++k) {
        const InputT u = unique[k];
        const std::uint64_t b = bucket_of(outputs[k]);
        if (u == CellSentinels<InputT>::null) {
            projection.bucket_for_null_input = b;
            continue;
        }
        const std::uint64_t at = static_cast<std::uint64_t>(static_cast<std::int64_t>(u) - input_min);
        if (at >= projection.bucket_for_input.size())
            throw VANTREL_INTERNAL_ERROR("projection key outside its bounds");
        projection.bucket_for_input[at] = b;
    }
    projection.project(container, &breaks, env);
}

template <class F>
void with_input_type(const ColumnType &type, F &&f) {
    const bool s = type.is_signed();
    switch (type.width()) {
    case 1: return s ? f(std::type_identity<std::int8_t>{}) : f(std::type_identity<std::uint8_t>{});
    case 2: return s ? f(std::type_identity<std::int16_t>{}) : f(std::type_identity<std::uint16_t>{});
    case 4: return s ? f(std::type_identity<std::int32_t>{}) : f(std::type_identity<std::uint32_t>{});
    default: throw VANTREL_INTERNAL_ERROR("Bad value!");
    }
}

template <class F>
void with_output_type(const ColumnType &type, F &&f) {
    const bool s = type.is_signed();
    switch (type.width()) {
    case 1: return s ? f(std::type_identity<std::int8_t>{}) : f(std::type_identity<std::uint8_t>{});
    case 2: return s ? f(std::type_identity<std::int16_t>{}) : f(std::type_identity<std::uint16_t>{});
    case 4: return s ? f(std::type_identity<std::int32_t>{}) : f(std::type_identity<std::uint32_t>{});
    case 8:
        if (s) return f(std::type_identity<std::int64_t>{});
        VANTREL_ASSERT(false);
        return;
    default: throw VANTREL_INTERNAL_ERROR("Bad value!");
    }
}

} // namespace

WorkingSetBreaks pigeonhole_project(WorkingSetContainer &container, const RawColumn &input_column,
                                    std::int64_t input_min, std::int64_t input_max,
                                    const RawColumn &unique_input_column, const RawColumn &output_column,
                                    std::int64_t output_min, std::int64_t output_max, const Env &env) {
    WorkingSetBreaks result;
    _validate_breaks(result.data());
    VANTREL_ASSERT(!input_column.type().is_unknowable() && !unique_input_column.type().is_unknowable());
    VANTREL_ASSERT(output_column.row_count() == unique_input_column.row_count());
    std::vector<std::uint32_t> breaks;
    with_input_type(input_column.type(), [&]<class InputT>(std::type_identity<InputT>) {
        with_output_type(output_column.type(), [&]<class OutputT>(std::type_identity<OutputT>) {
            project_typed<InputT, OutputT>(container, input_column, input_min, input_max, unique_input_column,
                                           output_column, output_min, output_max, breaks, env);
        });
    });
    breaks.push_back(container.row_count());
    _validate_breaks(breaks);
    result = WorkingSetBreaks(std::move(breaks));
    return result;
}

} // namespace Vantrel::Table
