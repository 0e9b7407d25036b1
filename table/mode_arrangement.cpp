#include "table/mode_arrangement.hpp"

#include "table/cell_dispatch.hpp"
#include "table/radix_select.hpp"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace Vantrel::Table {

WorkingSetBreaks arrange_by_column_with_breaks(const RawColumn &column, WorkingSetContainer &rows, const Env &env) {
    WorkingSet &ws = rows.to_unique_working_set(env);
    const std::uint32_t n = ws.size();
    std::vector<std::uint32_t> breaks{0};
    if (n == 0) return WorkingSetBreaks(std::move(breaks));
    dispatch_cells(column.type(), "Unreachable", [&]<class Cell>(std::type_identity<Cell>) {
        using Key = typename OrderKey<Cell>::type;
        // (key, position) pairs: sorting them keeps equal cells in their rows' order.
        std::vector<std::pair<Key, std::uint32_t>> keyed(n);
        for (std::uint32_t p = 0; p < n; ++p) {
            Cell v;
            std::memcpy(&v, column.get_ptr(ws[p]), sizeof v);
            if constexpr (std::is_same_v<Cell, double>) {
                if (v == 0.0) v = 0.0;
            }
            keyed[p] = {OrderKey<Cell>::of(v), p};
        }
        std::sort(keyed.begin(), keyed.end());
        std::vector<std::uint32_t> arranged(n);
        for (std::uint32_t p = 0; p < n; ++p) {
            arranged[p] = ws[keyed[p].second];
            if (p > 0 && keyed[p].first != keyed[p - 1].first) breaks.push_back(p);
        }
        std::copy(arranged.begin(), arranged.end(), ws.data());
    });
    breaks.push_back(n);
    WorkingSetBreaks result(std::move(breaks));
    result.validate(n);
    return result;
}

} // namespace Vantrel::Table
