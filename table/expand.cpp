#include "table/expand.hpp"

#include "table/cell_access.hpp"
#include "table/key_cells.hpp"

#include "types/numeric_format.hpp"

#include <cstring>

namespace Vantrel::Table {

namespace {

bool same_universe_of_strings(const StringTable &a, const StringTable &b) {
    if (a.shares_data_with(b)) return true;
    if (a.string_count() != b.string_count() || a.has_sort_keys() != b.has_sort_keys()) return false;
    for (std::uint32_t i = 0; i < a.string_count(); ++i) {
        const char *x = a.get(i), *y = b.get(i);
        if (std::strcmp(x ? x : "", y ? y : "") != 0) return false;
        if (a.has_sort_keys()) {
            const char *kx = a.sort_key(i), *ky = b.sort_key(i);
            if (std::strcmp(kx ? kx : "", ky ? ky : "") != 0) return false;
        }
    }
    return true;
}

std::string decimal_text(__int128 value) {
    if (value == 0) return "0";
    const bool negative = value < 0;
    unsigned __int128 magnitude = negative ? -static_cast<unsigned __int128>(value) : static_cast<unsigned __int128>(value);
    std::string digits;
    for (; magnitude; magnitude /= 10) digits.insert(digits.begin(), static_cast<char>('0' + int(magnitude % 10)));
    return negative ? "-" + digits : digits;
}

bool valid_row(const RawColumn &start, const RawColumn &end, std::uint32_t row) {
    return !start.is_null(row) && !start.is_error(row) && !end.is_null(row) && !end.is_error(row);
}

} // namespace

std::pair<RawColumn, std::vector<RawColumn>> expand(const Origin &origin, const RawColumn &start, const RawColumn &end,
                                                    Name output_name, std::vector<const RawColumn *> carried,
                                                    const WorkingSetContainer &wsc) {
    VANTREL_ASSERT(start.row_count() == end.row_count());
    for (const RawColumn *colp : carried) VANTREL_ASSERT(colp->row_count() == start.row_count());
    const std::optional<ColumnType> output_type = ColumnType::accommodating_type(start.type(), end.type());
    if (!output_type) throw VantrelError(origin, "Cannot derive a consistent type for the output column.");
    if (output_type->is_datetime()) throw VantrelError(origin, "`expand` does not work for datetime columns.");
    // Double cells have no successive values to enumerate.
    if (output_type->is_double()) throw VantrelError(origin, "`expand` does not work for double columns.");
    if (output_type->is_string() && !same_universe_of_strings(start.string_table(), end.string_table()))
        throw VantrelError(origin, "The start and end columns must have the same universe of strings.");

    const std::uint32_t selected = wsc.row_count();
    // The exact sum, in 128 bits: one range of 8-byte values alone may hold more than 2^63 values.
    __int128 sum = 0;
    for (std::uint32_t p = 0; p < selected; ++p) {
        const std::uint32_t row = wsc.row(p);
        if (!valid_row(start, end, row)) {
            --sum;
            continue;
        }
        const std::int64_t b = _get_raw(start.type(), start.get_ptr(row)), e = _get_raw(end.type(), end.get_ptr(row));
        sum += b <= e ? static_cast<__int128>(e) - b : -1;
    }
    if (sum > EXPAND_ROW_LIMIT)
        throw VantrelError(origin, "This `expand` would add " + decimal_text(sum) +
                                       " rows. This is above the safety limit of one billion rows.");
    const auto num_rows_to_add = static_cast<std::int64_t>(sum);
    // Every selected row gives its values, so the output has exactly this many rows (fewer when a
    // period column skips values).
    const std::int64_t rows = std::int64_t(selected) + num_rows_to_add;
    if (rows > std::int64_t(MAX_ROWS))
        throw VantrelError(origin, "This `expand` would make " + format_count(rows) +
                                       " rows, which is more than the maximum of " + format_count(MAX_ROWS) + " rows");
    const auto capacity = static_cast<std::uint32_t>(rows);

    std::vector<RawColumn> copies;
    copies.reserve(carried.size());
    for (const RawColumn *colp : carried) copies.push_back(RawColumn::make_similar(*colp, capacity));
    RawColumn output(std::move(output_name), *output_type, capacity,
                     output_type->is_string() ? start.string_table() : StringTable());

    const Calendar::PeriodCalendar *calendar = start.type().is_period() ? start.type().period_calendar().get() : nullptr;
    std::uint32_t output_ri = 0;
    std::vector<std::byte *> copy_cells;
    for (RawColumn &copy : copies) copy_cells.push_back(static_cast<std::byte *>(copy.writable_head()));
    void *output_cells = output.writable_head();
    dispatch_width(output.type().width(), [&]<class Out>(std::type_identity<Out>) {
        for (std::uint32_t p = 0; p < selected; ++p) {
            const std::uint32_t row = wsc.row(p);
            if (!valid_row(start, end, row)) continue;
            const std::int64_t b = _get_raw(start.type(), start.get_ptr(row)), e = _get_raw(end.type(), end.get_ptr(row));
            for (std::int64_t v = b; v <= e; ++v) {
                if (calendar && calendar->first(PeriodIndexValue::from_index(v)) ==
                                    calendar->first(PeriodIndexValue::from_index(v + 1)))
                    continue;
                VANTREL_ASSERT(output_ri < capacity);
                for (std::size_t i = 0; i < carried.size(); ++i)
                    std::memcpy(copy_cells[i] + std::size_t(output_ri) * copies[i].width(), carried[i]->get_ptr(row),
                                copies[i].width());
                store_cell<Out>(output_cells, output_ri, static_cast<Out>(static_cast<std::uint64_t>(v)));
                ++output_ri;
            }
        }
    });
    VANTREL_ASSERT(std::int64_t(wsc.row_count()) + num_rows_to_add >= std::int64_t(output_ri));
    output.shrink(output_ri);
    for (RawColumn &copy : copies) copy.shrink(output_ri);
    return {std::move(output), std::move(copies)};
}

} // namespace Vantrel::Table
