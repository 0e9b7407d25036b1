#include "genesis/summarize/dimension_columns.hpp"

#include "genesis/genesis_table.hpp"

#include "common/vantrel_error.hpp"
#include "table/calendar/period_calendar.hpp"
#include "table/cell_dispatch.hpp"

#include <limits>

namespace Vantrel::Genesis {

using Table::CellSentinels;
using Table::ColumnType;
using Table::RawColumn;

namespace {

// The position range of group g: positions of the working set, or row numbers without one.
struct GroupRows {
    const Table::WorkingSet *working_set;
    const Table::WorkingSetBreaks &breaks;
    std::uint32_t first_row(std::size_t g) const {
        const std::uint32_t p = breaks[g];
        return working_set ? (*working_set)[p] : p;
    }
    bool empty(std::size_t g) const { return breaks[g] == breaks[g + 1]; }
};

template <class Cell>
void _copy_first_cells(const RawColumn &input, const GroupRows &groups, std::size_t n, RawColumn &out) {
    const Cell *in = input.cells<Cell>();
    Cell *cells = static_cast<Cell *>(out.writable_head());
    for (std::size_t g = 0; g < n; ++g) {
        // A group without rows (only possible as the single group of an empty selection) is null.
        if (groups.empty(g)) {
            Table::_column_set_null(out.type(), cells + g);
            continue;
        }
        cells[g] = in[groups.first_row(g)];
    }
}

template <class Cell>
void _roll_up_dates(const RawColumn &input, const GroupRows &groups, std::size_t n, RawColumn &out,
                    Logger &logger) {
    const Cell *in = input.cells<Cell>();
    std::int32_t *cells = static_cast<std::int32_t *>(out.writable_head());
    const Table::Calendar::PeriodCalendar &calendar = *out.type().period_calendar();
    for (std::size_t g = 0; g < n; ++g) {
        if (groups.empty(g)) {
            cells[g] = PeriodIndexValue::null().raw();
            out.set_has_nulls();
            continue;
        }
        const Cell d = in[groups.first_row(g)];
        if (d == CellSentinels<Cell>::null) {
            cells[g] = PeriodIndexValue::null().raw();
            out.set_has_nulls();
            continue;
        }
        if (d == CellSentinels<Cell>::error) {
            cells[g] = PeriodIndexValue::unknown().raw();
            out.set_has_errors();
            continue;
        }
        try {
            cells[g] = calendar.period(DateValue::from_raw(static_cast<std::int32_t>(d))).index();
        } catch (const Table::Calendar::CustomPeriodError &) {
            cells[g] = PeriodIndexValue::unknown().raw();
            out.set_has_errors();
            // Every row of the group says what the calendar could not place.
            for (std::uint32_t p = groups.breaks[g]; p < groups.breaks[g + 1]; ++p) {
                const Cell v = in[groups.working_set ? (*groups.working_set)[p] : p];
                if (v == CellSentinels<Cell>::error) continue;
                const std::int32_t day =
                    v == CellSentinels<Cell>::null ? DateValue::null_raw : static_cast<std::int32_t>(v);
                try {
                    calendar.period(DateValue::from_raw(day));
                } catch (const Table::Calendar::CustomPeriodError &e) {
                    logger.error(e.what(), std::string());
                }
            }
        }
    }
}

} // namespace

RawColumn make_and_populate_dimension_column(const RawColumn &input_column,
                                             const std::optional<ColumnType> &desired_type,
                                             const Table::WorkingSet *working_set,
                                             const Table::WorkingSetBreaks &breaks,
                                             Table::ColumnProperties properties, Logger &logger) {
    const std::size_t n = breaks.break_count();
    const bool convert = desired_type && desired_type->interpretation() != input_column.type().interpretation();
    RawColumn out;
    if (convert) {
        VANTREL_ASSERT(input_column.type().is_date());
        VANTREL_ASSERT(desired_type->is_period());
        VANTREL_ASSERT(desired_type->period_calendar());
        ColumnType type = desired_type->with_sign();
        type.validate();
        type = type.widened();
        RawColumn model(input_column.name(), type, 0);
        out = _make_output_column(model, properties, static_cast<std::uint32_t>(n));
    } else {
        out = _make_output_column(input_column, properties, static_cast<std::uint32_t>(n));
    }
    if (n > 0) {
        const bool has_rows = working_set ? working_set->size() > 0 : breaks[n] > breaks[0];
        // Two or more groups cannot lie in an empty selection.
        if (working_set && working_set->size() == 0 && n >= 2)
            throw_assertion_failure("row_count == 0", __FILE__, __LINE__, __PRETTY_FUNCTION__);
        const GroupRows groups{working_set && working_set->size() ? working_set : nullptr, breaks};
        if (!has_rows) {
            // No row to read: the single group of an empty selection is null.
            Table::_column_set_null(out.type(), out.writable_head());
            if (convert) out.set_has_nulls();
        } else if (convert) {
            const ColumnType &t = input_column.type();
            if (t.width() > 2 && !(t.width() == 4 && t.is_signed())) unreachable();
            Table::dispatch_integer_cells(t, "column type", [&](auto tag) {
                using Cell = typename decltype(tag)::type;
                if constexpr (sizeof(Cell) <= 2 || std::is_same_v<Cell, std::int32_t>)
                    _roll_up_dates<Cell>(input_column, groups, n, out, logger);
            });
        } else {
            Table::dispatch_cells(input_column.type(), "column type", [&](auto tag) {
                using Cell = typename decltype(tag)::type;
                _copy_first_cells<Cell>(input_column, groups, n, out);
            });
        }
    }
    out.update_min_max_properties();
    return out;
}

namespace {

template <class Cell>
void _fill_identity_column1(RawColumn &column, bool with_null) {
    if constexpr (!std::is_same_v<Cell, std::uint32_t>) {
        VANTREL_ASSERT((int64_t)column.row_count() <= (int64_t)std::numeric_limits<Cell>::max());
    }
    if (column.row_count() == 0) return;
    Cell *cells = static_cast<Cell *>(column.writable_head());
    std::uint32_t r = 0;
    if (with_null) cells[r++] = CellSentinels<Cell>::null;
    for (Cell v = 0; r < column.row_count(); ++r, ++v) cells[r] = v;
}

} // namespace

void _fill_identity_column(RawColumn &column, bool with_null) {
    Table::dispatch_integer_cells(column.type(), "column type",
                                  [&](auto tag) { _fill_identity_column1<typename decltype(tag)::type>(column, with_null); });
}

} // namespace Vantrel::Genesis
