// The quicksort arrangement: arranges a slice of a working set by one or more key columns, each
// ascending or descending, and records the start of every final group (a maximal run of rows
// equal in all key columns).
//
// Every key column gets a typed arrange function (TypedArrangeFunction), chosen once when the
// arrangement is built by the column's storage type, its date roll-up, whether it may hold its
// reserved codes, and the pad-holder layout shared by all key columns. The first column packs
// (key, row index) holders and sorts them; every run of equal keys goes to the next column,
// which re-keys and sorts just that run; the last column puts each final group in row-number
// order. The result is the order of (key 1, ..., key n, row number), the same whichever sort
// path or thread count produced it.
//
// Keys: unknown code, null code, then the values ascending (a descending key reverses the whole
// order); doubles numerically with NaN (unknown) below every number, -0.0 equal to +0.0; a
// string column by its string index, whose order is the string table's; a date rolled up to a
// calendar by the index of its period.
#pragma once

#include "table/date_lookup.hpp"
#include "table/pad_holder_sort.hpp"
#include "table/raw_column.hpp"
#include "table/working_set.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Vantrel::Table {

// One key column of an arrangement request.
struct ArrangeRowIndirectionColumn {
    // The key column; it must outlive the arrangement.
    const RawColumn *column = nullptr;
    // Arrange this key in descending order.
    bool descending = false;
    // The key's date roller: identity, or the lookup of the calendar its dates roll up to.
    RollerBox roller;
};

// Arranges slots begin .. begin + count - 1 of a working set in place:
// (working_set, rows_are_row_numbers, begin, count, breaks, env). With rows_are_row_numbers
// false the slots are overwritten with the rows 0 .. count - 1 in arranged order. Break
// positions (begin plus the offset) are appended in no particular order.
using WorkingSetArrangeFunction =
    std::function<void(WorkingSet &, bool, std::uint32_t, std::uint32_t, std::vector<unsigned> *, const Env &)>;

// The quicksort view of one key column: the width in bytes of its key value in a holder.
struct QuicksortColumn {
    std::int32_t value_width;
    const ArrangeRowIndirectionColumn *column;

    // Fits value_width to the arrangement's common key width ("Assertion failed: value_width <=
    // global_width" above it).
    void finish(int global_width);
};

// The row-index bytes, the QuicksortColumns (finished against the common key width) of a
// non-empty range of key columns.
std::vector<QuicksortColumn> make_quicksort_columns(const ArrangeRowIndirectionColumn *first,
                                                    const ArrangeRowIndirectionColumn *last, int &index_bytes);

// The layout a key column's arrange function uses for its value width, the holder width and
// the row-index bytes; nothing when there is none (a double key with holders narrower than 16
// bytes, 4-byte holders with 4 index bytes). A width outside its set raises "Bad value!".
std::optional<PadHolderLayout> select_pad_holder_settings(int value_width, int holder_bytes, int index_bytes,
                                                          bool is_double);

// What an arrangement's builder decides: row-index bytes, common key width, holder width and
// each key column's layout.
struct QuicksortPlan {
    int index_bytes = 0;
    int global_width = 0;
    int holder_bytes = 0;
    std::vector<PadHolderLayout> layouts;
};
QuicksortPlan plan_quicksort(const ArrangeRowIndirectionColumn *first, const ArrangeRowIndirectionColumn *last);

// The arrange function of one key column, handing its runs of equal keys to next (which must
// outlive it).
ArrangeFunction single_quicksort_arrange_function(const QuicksortColumn &column, char index_bytes, char holder_bytes,
                                                  const ArrangeFunction &next);

// The composite arrangement of the key columns [first, last); an empty function for no keys.
// The composite owns its chain of arrange functions; copies share it.
WorkingSetArrangeFunction quicksort_arrange_function(const ArrangeRowIndirectionColumn *first,
                                                     const ArrangeRowIndirectionColumn *last);

// -----------------------------------------------------------------------------------------------
// The typed arrange kernel and its reader layers.

namespace ColumnReader {
// Reads element `row` of the column's cell array.
template <class T>
struct F {
    using value_type = T;
    using storage_type = T;
    const T *head;
    explicit F(const void *head_) : head(static_cast<const T *>(head_)) { VANTREL_ASSERT(head); }
    T operator()(std::uint32_t row) const { return head[row]; }
};
} // namespace ColumnReader

namespace RollupAdjustor {
// The identity roller yields the value unchanged; a date lookup yields the period index of the
// date, with the column's unknown and null codes mapped to the period codes first when
// MapReserved is set.
template <class Roller, bool MapReserved, class Inner>
struct F;

template <bool MapReserved, class Inner>
struct F<IdentityRoller, MapReserved, Inner> {
    using value_type = typename Inner::value_type;
    using storage_type = typename Inner::storage_type;
    Inner inner;
    value_type operator()(std::uint32_t row) const { return inner(row); }
};

template <int R, bool MapReserved, class Inner>
struct F<FastGenericDateLookup<R>, MapReserved, Inner> {
    using value_type = std::int32_t;
    using storage_type = typename Inner::storage_type;
    FastGenericDateLookup<R> lookup;
    Inner inner;
    value_type operator()(std::uint32_t row) const {
        const storage_type v = inner(row);
        if constexpr (MapReserved) {
            if (v == CellSentinels<storage_type>::error) return PeriodIndexValue::UNKNOWN_RAW;
            if (v == CellSentinels<storage_type>::null) return PeriodIndexValue::NULL_RAW;
        }
        return lookup.lookup(static_cast<std::int32_t>(v));
    }
};
} // namespace RollupAdjustor

namespace NullUnknownAdjustor {
// With ReservedAtTop (unsigned storage) the value plus 2 in its own width, which moves the
// unknown and null codes (the two highest values) below 0.
template <bool ReservedAtTop, class Inner>
struct F {
    using value_type = typename Inner::value_type;
    using storage_type = typename Inner::storage_type;
    Inner inner;
    value_type operator()(std::uint32_t row) const {
        if constexpr (ReservedAtTop)
            return static_cast<value_type>(inner(row) + 2);
        else
            return inner(row);
    }
};
} // namespace NullUnknownAdjustor

// The key part of a row's holder: below 2^(8 x KeyBytes), unknown code 0 and null code 1 for
// integer keys, the double's bits for double keys.
template <class Settings, class Reader, bool IsDouble>
inline std::uint64_t arrange_key(const Reader &reader, std::uint32_t row) {
    const auto v = reader(row);
    using V = std::remove_cv_t<decltype(v)>;
    if constexpr (IsDouble) {
        return std::bit_cast<std::uint64_t>(static_cast<double>(v));
    } else {
        constexpr int W = 8 * sizeof(V), K = 8 * Settings::KeyBytes;
        using U = std::make_unsigned_t<V>;
        constexpr auto low_bits = [](int bits) {
            return bits >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << bits) - 1;
        };
        if constexpr (std::is_unsigned_v<V>)
            return static_cast<std::uint64_t>(v) & low_bits(W < K ? W : K);
        else if constexpr (W <= K)
            return static_cast<std::uint64_t>(static_cast<U>(static_cast<U>(v) ^ (U(1) << (W - 1))));
        else
            return static_cast<std::uint64_t>(static_cast<U>(v)) & low_bits(K);
    }
}

// The holders a gathering step filled: a C-allocated array and the caller's buffer it is
// written back to.
template <class Holder>
struct GatheredHolders {
    Holder *begin = nullptr;
    Holder *end = nullptr;
    std::uint32_t *target = nullptr;
};

// Copies the row indices of the holders, in order, to the target buffer and frees the array.
template <class Holder>
void write_back_row_indices(GatheredHolders<Holder> &gathered, const Env *env = nullptr) {
    if (!gathered.begin) return;
    const std::size_t n = static_cast<std::size_t>(gathered.end - gathered.begin);
    const Holder *h = gathered.begin;
    std::uint32_t *target = gathered.target;
    auto copy = [&](std::size_t first, std::size_t count) {
        for (std::size_t i = first; i < first + count; ++i) {
            if constexpr (std::is_same_v<Holder, PadHolder16>)
                target[i] = h[i].index;
            else
                target[i] = static_cast<std::uint32_t>(h[i]);
        }
    };
    if (env && n >= (std::size_t(1) << 17))
        detail::for_blocks(n, max_thread_count(*env) * 4, *env, copy);
    else
        copy(0, n);
    std::free(gathered.begin);
    gathered = {};
}

// The arrange function of one key column (see the file comment); Settings is the arrangement's
// holder layout, Reader the composed reader of the column.
template <class Settings, class Reader, bool IsDouble>
struct TypedArrangeFunction {
    using settings_type = Settings;
    using Holder = pad_holder_t<Settings>;
    static constexpr auto KEY_MASK = pad_holder_key_mask<Settings>();
    static constexpr unsigned INDEX_BITS = 8 * Settings::IndexBytes;
    static constexpr unsigned KEY_BITS = 8 * Settings::KeyBytes;

    Reader reader;
    bool descending;
    const ArrangeFunction *next;

    // The key part of row r; in sortable form (the radix path) doubles become order-preserving
    // integers and descending keys are complemented.
    template <bool Sortable>
    std::uint64_t key_of(std::uint32_t r) const {
        std::uint64_t k = arrange_key<Settings, Reader, IsDouble>(reader, r);
        if constexpr (Sortable) {
            if constexpr (IsDouble) k = detail::sortable_double_bits(std::bit_cast<double>(k));
            if (descending) k = ~k & (KEY_BITS >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << KEY_BITS) - 1);
        }
        return k;
    }

    static Holder make_holder(std::uint64_t key, std::uint32_t row) {
        if constexpr (Settings::HolderBytes == 4)
            return static_cast<std::uint32_t>(key << INDEX_BITS) | (row & ~KEY_MASK);
        else if constexpr (Settings::HolderBytes == 8)
            return (key << 32) | row;
        else
            return PadHolder16{key, row, 0};
    }

    static std::uint32_t holder_index(const Holder &h) {
        if constexpr (Settings::HolderBytes == 16)
            return h.index;
        else
            return static_cast<std::uint32_t>(h & ~KEY_MASK);
    }

    // Fills holders[i] for the row of slot i (rows[i], or i when rows is null).
    template <bool Sortable>
    void fill(Holder *holders, const std::uint32_t *rows, const Holder *rekey, std::size_t count,
              const Env &env) const {
        auto body = [&](std::size_t first, std::size_t n) {
            for (std::size_t i = first; i < first + n; ++i) {
                const std::uint32_t r = rekey ? holder_index(rekey[i])
                                              : (rows ? rows[i] : static_cast<std::uint32_t>(i));
                holders[i] = make_holder(key_of<Sortable>(r), r);
            }
        };
        if (Sortable && count >= (std::size_t(1) << 17))
            detail::for_blocks(count, max_thread_count(env) * 4, env, body);
        else
            body(0, count);
    }

    // Fills a C-allocated array of count holders for the rows of data (data[i], or i when
    // from_indices is false). Keys that cannot be computed free the array and leave data
    // untouched.
    void gather_pad_holders(GatheredHolders<Holder> &out, std::uint32_t *data, bool from_indices, unsigned count,
                            bool sortable, const Env &env) const {
        auto *array = static_cast<Holder *>(allocate_large(std::size_t(count) * sizeof(Holder)));
        try {
            if (sortable)
                fill<true>(array, from_indices ? data : nullptr, nullptr, count, env);
            else
                fill<false>(array, from_indices ? data : nullptr, nullptr, count, env);
        } catch (...) {
            std::free(array);
            throw;
        }
        out = {array, array + count, data};
    }

    void sort(Holder *h, std::size_t n, unsigned base, std::vector<unsigned> *breaks, bool sortable,
              const Env &env) const {
        if (sortable) {
            detail::SortableView<Holder> view{};
            if constexpr (Settings::HolderBytes == 4) view.index_bits = INDEX_BITS;
            sort_and_group_holders<Holder>(breaks, view, base, h, n, *next, env);
            return;
        }
        const PadHolderRange<Holder> range{KEY_MASK, base, h, h + n};
        if (descending)
            pad_holder_quicksort<Holder, IsDouble, true>(breaks, range, *next, env);
        else
            pad_holder_quicksort<Holder, IsDouble, false>(breaks, range, *next, env);
    }

    void operator()(unsigned base, void *data, unsigned count, std::vector<unsigned> *breaks,
                    PackedPointerInterpretation interpretation, const Env &env) const {
        if (interpretation != PackedPointerInterpretation::PadHolders &&
            interpretation != PackedPointerInterpretation::RowIndices &&
            interpretation != PackedPointerInterpretation::AllRows)
            unreachable();
        if (count == 0) return;
        const bool sortable = count >= detail::RADIX_MIN_HOLDERS;
        auto run = [&]<bool Sortable>(Holder *h, const std::uint32_t *rows, const Holder *rekey) {
            fill<Sortable>(h, rows, rekey, count, env);
            sort(h, count, base, breaks, Sortable, env);
        };

        if (interpretation == PackedPointerInterpretation::PadHolders) {
            // Re-key the run in place; the index parts keep their rows.
            Holder *h = static_cast<Holder *>(data);
            if (sortable)
                run.template operator()<true>(h, nullptr, h);
            else
                run.template operator()<false>(h, nullptr, h);
            return;
        }

        auto *slots = static_cast<std::uint32_t *>(data);
        const std::uint32_t *rows = interpretation == PackedPointerInterpretation::RowIndices ? slots : nullptr;
        if constexpr (Settings::HolderBytes == 4) {
            // Holders are built in the caller's buffer; on every exit the key parts are cleared,
            // so the buffer holds plain row indices again.
            struct ClearKeys {
                std::uint32_t *slots;
                std::size_t count;
                ~ClearKeys() {
                    for (std::size_t i = 0; i < count; ++i) slots[i] &= ~KEY_MASK;
                }
            } clear{slots, count};
            if (sortable)
                run.template operator()<true>(slots, rows, nullptr);
            else
                run.template operator()<false>(slots, rows, nullptr);
        } else {
            GatheredHolders<Holder> gathered;
            gather_pad_holders(gathered, slots, rows != nullptr, count, sortable, env);
            // From here on the row indices are written back on every exit.
            struct WriteBack {
                GatheredHolders<Holder> &gathered;
                const Env &env;
                ~WriteBack() { write_back_row_indices(gathered, &env); }
            } write_back{gathered, env};
            sort(gathered.begin, count, base, breaks, sortable, env);
        }
    }
};

} // namespace Vantrel::Table
