#include "table/arranger.hpp"

#include <algorithm>
#include <limits>

namespace Vantrel::Table {

PigeonholeChoice count_pigeonhole_keys(const ArrangeRowIndirectionColumn *first,
                                       const ArrangeRowIndirectionColumn *last, const Env &env) {
    PigeonholeChoice choice;
    if (first == last) return choice;
    if (env.forced_sort_method == SortMethod::QUICKSORT) return choice;
    if (env.forced_sort_method != SortMethod::PIGEONHOLE && first->column->row_count() < PIGEONHOLE_MIN_ROWS)
        return choice;
    const std::size_t key_total = static_cast<std::size_t>(last - first);
    for (const ArrangeRowIndirectionColumn *key = first; key != last; ++key) {
        if (key->column->type().is_double()) break;
        if (key->descending) break;
        const bool rolled = !key->roller.is_identity();
        if (rolled && key_total != 1) return PigeonholeChoice{};
        const auto bounds = pigeonhole_key_bounds(*key);
        if (!rolled && (bounds.first == std::numeric_limits<std::int64_t>::min() + 2 ||
                        bounds.second == std::numeric_limits<std::int64_t>::max()))
            break;
        // Exact 128-bit products: a factor near 2^64 cannot wrap into a small one.
        const std::uint64_t factor = pigeonhole_key_factor(bounds);
        if (factor == 0) break;
        const unsigned __int128 product = static_cast<unsigned __int128>(choice.product) * factor;
        if (product > PIGEONHOLE_MAX_PRODUCT) break;
        choice.product = static_cast<std::uint64_t>(product);
        ++choice.key_count;
        if (rolled) break;
    }
    if (choice.key_count == 0) choice.product = 1;
    return choice;
}

Arranger::Arranger(const ArrangeRowIndirectionColumn *first, const ArrangeRowIndirectionColumn *last,
                   WorkingSetContainer &container, const Env &env) {
    (void)container.row_count(); // a container holding nothing raises "Unreachable"
    if (container.index() == 1) {
        // All rows: a private working set whose rows the arrangement writes.
        _working_set = &container.to_mutable_working_set();
        _rows_filled = false;
    } else {
        _working_set = &container.to_unique_working_set(env);
        _rows_filled = true;
    }
    if (first == last || container.empty()) return;
    _choice = count_pigeonhole_keys(first, last, env);
    if (_choice.key_count > 0) {
        _pigeonhole_function = pigeonhole_sort_arrange_function(first, _choice.key_count);
        _quicksort_function = quicksort_arrange_function(first + _choice.key_count, last);
    } else {
        _quicksort_function = quicksort_arrange_function(first, last);
    }
}

void Arranger::arrange_rows(std::uint32_t first, std::uint32_t count, std::vector<std::uint32_t> *breaks,
                            const Env &env) {
    if (!_pigeonhole_function && !_quicksort_function) {
        if (!_rows_filled)
            for (std::uint32_t p = first; p < first + count; ++p) (*_working_set)[p] = p;
        if (breaks && count > 0) breaks->push_back(0);
        return;
    }
    if (count == 0) return;
    _working_set->set_ascending(false);
    if (_pigeonhole_function)
        _pigeonhole_function(_quicksort_function, *_working_set, _rows_filled, first, count, breaks, env);
    else
        _quicksort_function(*_working_set, _rows_filled, first, count, breaks, env);
}

void arrange_row_range(const ArrangeRowIndirectionColumn *first, const ArrangeRowIndirectionColumn *last,
                       WorkingSetContainer &container, std::uint32_t first_position, std::uint32_t count,
                       std::vector<std::uint32_t> *breaks, const Env &env) {
    Arranger arranger(first, last, container, env);
    arranger.arrange_rows(first_position, count, breaks, env);
}

void arrange(WorkingSetContainer &container, const std::vector<ArrangeRowIndirectionColumn> &keys, const Env &env) {
    const std::uint32_t n = container.row_count();
    arrange_row_range(keys.data(), keys.data() + keys.size(), container, 0, n, nullptr, env);
}

WorkingSetBreaks arrange_into_breaks(const ArrangeRowIndirectionColumn *first, const ArrangeRowIndirectionColumn *last,
                                     WorkingSetContainer &container, const Env &env) {
    const std::uint32_t n = container.row_count();
    std::vector<std::uint32_t> breaks;
    arrange_row_range(first, last, container, 0, n, &breaks, env);
    breaks.push_back(n);
    std::sort(breaks.begin(), breaks.end());
    WorkingSetBreaks result(std::move(breaks));
    result.validate(container.working_set().size());
    return result;
}

WorkingSetBreaks arrange_with_breaks(WorkingSetContainer &container,
                                     const std::vector<ArrangeRowIndirectionColumn> &keys, const Env &env) {
    return arrange_into_breaks(keys.data(), keys.data() + keys.size(), container, env);
}

} // namespace Vantrel::Table
