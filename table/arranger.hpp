// The arranger: orders the rows of a working set by key columns, the first key most
// significant, and finds the groups of rows with equal keys.
//
// It gives the leading key columns with a small combined range of values to the pigeonhole
// stage (only when the first key's column has at least 1,000,000 rows, or PIGEONSORT forces it,
// and never when QUICKSORT forces quicksort) and the rest to the quicksort arrangement; the
// pigeonhole stage hands each of its groups of more than one row to the quicksort of the
// remaining keys. Pigeonhole keys are ascending, not double, bounded, and their product of
// (max - min + 3) stays within 1,048,576; a key rolled up to a calendar is taken only when it
// is the only key, bounded by the periods of its smallest and largest day.
//
// Rows equal in all keys come in row-number order from the quicksort; from the pigeonhole stage
// alone (no quicksort keys) they keep the order they had in the working set.
#pragma once

#include "table/pigeonhole_sort.hpp"
#include "table/quicksort.hpp"
#include "table/working_set.hpp"

#include "common/env.hpp"

#include <cstdint>
#include <vector>

namespace Vantrel::Table {

// The largest product of key factors (max - min + 3) the pigeonhole stage takes.
inline constexpr std::uint64_t PIGEONHOLE_MAX_PRODUCT = 0x100000;
// Rows of the first key's column from which the pigeonhole stage is considered unforced.
inline constexpr std::uint32_t PIGEONHOLE_MIN_ROWS = 1'000'000;

// The leading keys that go to the pigeonhole stage and the product of their factors.
struct PigeonholeChoice {
    std::uint32_t key_count = 0;
    std::uint64_t product = 1;
};
PigeonholeChoice count_pigeonhole_keys(const ArrangeRowIndirectionColumn *first,
                                       const ArrangeRowIndirectionColumn *last, const Env &env);

class Arranger {
public:
    // Prepares the container's private working set (a row count becomes a working set whose rows
    // are written by the arrangement, a shared set is copied) and chooses the engines. The keys
    // must outlive the arranger.
    Arranger(const ArrangeRowIndirectionColumn *first, const ArrangeRowIndirectionColumn *last,
             WorkingSetContainer &container, const Env &env);

    // Arranges positions first .. first + count - 1; break positions (the start of every group)
    // are appended in no particular order. Callers that want breaks pass first 0.
    void arrange_rows(std::uint32_t first, std::uint32_t count, std::vector<std::uint32_t> *breaks, const Env &env);

    static PigeonholeArrangeFunction pigeonhole_sort_arrange_function(const ArrangeRowIndirectionColumn *first,
                                                                      std::uint32_t n) {
        return Table::pigeonhole_sort_arrange_function(first, n);
    }

    // What was chosen: pigeonhole keys (0 when none), their bucket-index width in bits (0 when
    // none) and whether a quicksort of further keys follows.
    std::uint32_t pigeonhole_key_count() const { return _choice.key_count; }
    int pigeonhole_key_width() const {
        return _choice.key_count ? Table::pigeonhole_key_width(_choice.product) : 0;
    }
    std::uint64_t pigeonhole_product() const { return _choice.product; }
    bool has_quicksort() const { return static_cast<bool>(_quicksort_function); }

private:
    PigeonholeArrangeFunction _pigeonhole_function;
    WorkingSetArrangeFunction _quicksort_function;
    bool _rows_filled = true;
    WorkingSet *_working_set = nullptr;
    PigeonholeChoice _choice;
};

// Arranges positions first .. first + count - 1 of the container by the keys.
void arrange_row_range(const ArrangeRowIndirectionColumn *first, const ArrangeRowIndirectionColumn *last,
                       WorkingSetContainer &container, std::uint32_t first_position, std::uint32_t count,
                       std::vector<std::uint32_t> *breaks, const Env &env);
// Arranges all rows of the container; no breaks.
void arrange(WorkingSetContainer &container, const std::vector<ArrangeRowIndirectionColumn> &keys, const Env &env);
// Arranges all rows and returns the groups of equal keys: 0, the group starts ascending, the
// row count. With no keys the rows keep their order and form one group.
WorkingSetBreaks arrange_into_breaks(const ArrangeRowIndirectionColumn *first, const ArrangeRowIndirectionColumn *last,
                                     WorkingSetContainer &container, const Env &env);
WorkingSetBreaks arrange_with_breaks(WorkingSetContainer &container,
                                     const std::vector<ArrangeRowIndirectionColumn> &keys, const Env &env);

} // namespace Vantrel::Table
