#include "table/range_filters.hpp"

#include "table/lookup.hpp"
#include "table/raw_table.hpp"

#include "common/env.hpp"
#include "common/timer.hpp"
#include "common/vantrel_error.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>

namespace Vantrel::Table {

namespace {

// The looked-up constant: 0 where a row matched, the null code 255 where none did, the unknown
// code 254 where the row's key was unknown.
constexpr std::uint8_t MATCHED = 0;
constexpr std::uint8_t NO_MATCH = 0xFF;

// The base working set of a selection over a column of `column_rows` rows: none when the
// selection's row count is the column's, else the selection's working set (a bare count
// becomes the rows 0 .. n - 1, kept in `storage`).
const WorkingSet *selection_working_set(const WorkingSetContainer &rows, std::uint32_t column_rows, const Env &env,
                                        std::optional<WorkingSet> &storage) {
    if (rows.row_count() == column_rows) return nullptr;
    if (rows.index() == 1) {
        storage.emplace(WorkingSet::identity(rows.row_count(), env));
        return &*storage;
    }
    return &rows.working_set();
}

// The row-count form when every row of the column was kept, else the collected rows.
WorkingSetContainer container_of(WorkingSet collected, std::uint32_t column_rows) {
    collected.assert_structural_invariants();
    if (collected.size() == column_rows) return WorkingSetContainer(column_rows);
    collected.set_ascending(std::is_sorted(collected.data(), collected.data() + collected.size()));
    return WorkingSetContainer(std::move(collected));
}

ColumnType unsigned_byte_integer() {
    return ColumnType(TypeInterpretation::INTEGER, TypeWidth::ONE_BYTE, TypeSignedness::UNSIGNED);
}

// The bound read as the lookup's range keys read it: 64-bit, sentinels widened.
IntegerValue bound_of(const RawColumn &bound) {
    return IntegerValue::from_raw(detail::read_integer_cell(bound.type(), bound.get_ptr(0)));
}

} // namespace

template <class T>
RawColumn make_int_range_column(const ColumnType &t, IntegerValue value, T *cell, const Name &name) {
    VANTREL_ASSERT(t.width() == sizeof(T));
    VANTREL_ASSERT(t.is_signed() == std::is_signed<T>::value);
    if constexpr (std::is_same_v<T, std::int64_t>) {
        *cell = value.raw();
    } else {
        if (value.is_null()) {
            *cell = CellSentinels<T>::null;
        } else if (value.is_unknown()) {
            *cell = CellSentinels<T>::error;
        } else {
            // The two sentinels of the cell stay free.
            constexpr std::int64_t low = std::is_signed_v<T> ? std::int64_t(std::numeric_limits<T>::min()) + 2 : 0;
            constexpr std::int64_t high =
                std::is_signed_v<T> ? std::int64_t(std::numeric_limits<T>::max()) : std::int64_t(std::numeric_limits<T>::max()) - 2;
            if (value.raw() > high) throw InternalError("OUT OF RANGE -- max!");
            if (value.raw() < low) throw InternalError("OUT OF RANGE -- min!");
            *cell = static_cast<T>(value.raw());
        }
    }
    return RawColumn(name, t, 1, static_cast<void *>(cell), HeadOwnership::KEEP_HEAD);
}

template RawColumn make_int_range_column<unsigned char>(const ColumnType &, IntegerValue, unsigned char *, const Name &);
template RawColumn make_int_range_column<int>(const ColumnType &, IntegerValue, int *, const Name &);
template RawColumn make_int_range_column<std::int64_t>(const ColumnType &, IntegerValue, std::int64_t *, const Name &);

WorkingSetContainer filter_range(const RawColumn &column, const WorkingSetContainer &rows, IntegerValue low,
                                 IntegerValue high, const Env &env) {
    const ColumnType &type = column.type();
    if (!type.is_integer() && !type.is_fixed100() && !type.is_date() && !type.is_period() && !type.is_datetime())
        throw InternalError("Bad integral filter_range type: " + type.describe_interpretation());
    const ColumnType filter_columns_type = type.as_signed().widened();
    if (filter_columns_type.width() == 4) {
        int lhs_cell = 0, rhs_cell = 0;
        const RawColumn lhs = make_int_range_column<int>(filter_columns_type, low, &lhs_cell, Name("LHS"));
        const RawColumn rhs = make_int_range_column<int>(filter_columns_type, high, &rhs_cell, Name("RHS"));
        return filter_range_columns(column, rows, lhs, rhs, env);
    }
    VANTREL_ASSERT(filter_columns_type.width() == 8);
    std::int64_t lhs_cell = 0, rhs_cell = 0;
    const RawColumn lhs = make_int_range_column<std::int64_t>(filter_columns_type, low, &lhs_cell, Name("LHS"));
    const RawColumn rhs = make_int_range_column<std::int64_t>(filter_columns_type, high, &rhs_cell, Name("RHS"));
    return filter_range_columns(column, rows, lhs, rhs, env);
}

WorkingSetContainer filter_range_columns(const RawColumn &column, const WorkingSetContainer &rows, const RawColumn &lhs,
                                         const RawColumn &rhs, const Env &env) {
    VANTREL_ASSERT(1 == lhs.row_count());
    VANTREL_ASSERT(1 == rhs.row_count());
    VANTREL_ASSERT(lhs.type().interpretation() == rhs.type().interpretation());
    const std::uint32_t column_rows = column.row_count();

    // A range that can hold no value keeps nothing: no lookup is needed to know it.
    const IntegerValue low = bound_of(lhs), high = bound_of(rhs);
    if (low.is_unknown() || high.is_unknown() || (!low.is_null() && !high.is_null() && low.raw() > high.raw()))
        return container_of(WorkingSet(), column_rows);

    unsigned char zero_cell = 0;
    std::vector<RawColumn> range_columns;
    range_columns.push_back(make_int_range_column<unsigned char>(unsigned_byte_integer(), IntegerValue::from_raw(0),
                                                                 &zero_cell, Name("Z")));
    range_columns.push_back(lhs);
    range_columns.push_back(rhs);
    const RawTable range_table(TableProperties(), std::move(range_columns));
    const RawTable base_table(TableProperties(), {column});
    std::optional<WorkingSet> storage;
    const WorkingSet *base_ws = selection_working_set(rows, column_rows, env, storage);

    const std::vector<RawColumn> out = lookup(base_table, base_ws, range_table, nullptr, LookupSummary::default_last,
                                              {}, {LookupRangeKey{0, 1, 2}}, {0}, Origin(), &env.logger, &env);
    TimerGuard timer;
    const auto *cells = static_cast<const std::uint8_t *>(out.front().head());
    WorkingSet collected;
    for (std::uint32_t r = 0; r < column_rows; ++r)
        if (cells[r] == MATCHED) collected.push_back(r);
    timer.stop("Extracted workingset from lookup output");
    return container_of(std::move(collected), column_rows);
}

namespace {

WorkingSetContainer filter_by_values(const RawColumn &column, const WorkingSetContainer &rows, const RawColumn &values,
                                     const WorkingSetContainer &value_rows, bool negate, bool keep_errors,
                                     const std::string &locale, const Env *env) {
    TimerGuard timer;
    const Env fallback_env;
    const Env &task_env = env ? *env : fallback_env;
    const std::uint32_t value_count = values.row_count();

    // One zero byte per value row, the constant the lookup brings over.
    std::unique_ptr<void, decltype(&std::free)> zeros(nullptr, &std::free);
    {
        TimerGuard zeros_timer;
        zeros.reset(std::calloc(std::max<std::uint32_t>(value_count, 1), 1));
        if (!zeros) throw std::bad_alloc();
        zeros_timer.stop("Initialized zeros vector of size " + std::to_string(value_count));
    }
    const Name zeros_name = detail::zeros_column_name(values.name());
    TableProperties properties;
    if (!locale.empty()) properties.set_locale(locale);
    const RawTable value_table(properties, {values, RawColumn(zeros_name, unsigned_byte_integer(), value_count,
                                                              zeros.get(), HeadOwnership::KEEP_HEAD)});
    const RawTable base_table(properties, {column});

    const std::uint32_t column_rows = column.row_count();
    std::optional<WorkingSet> base_storage, value_storage;
    const WorkingSet *base_ws = selection_working_set(rows, column_rows, task_env, base_storage);
    const WorkingSet *value_ws = selection_working_set(value_rows, value_count, task_env, value_storage);

    const std::vector<RawColumn> out =
        lookup(base_table, base_ws, value_table, value_ws, LookupSummary::last, {LookupKey{0, 0}}, {}, {1}, Origin(),
               env ? &env->logger : nullptr, env);

    WorkingSet collected;
    {
        TimerGuard extract_timer;
        const auto *cells = static_cast<const std::uint8_t *>(out.front().head());
        auto keep = [&](std::uint8_t cell) {
            if (!negate) return keep_errors ? cell != NO_MATCH : cell == MATCHED;
            return keep_errors ? cell != MATCHED : cell == NO_MATCH;
        };
        if (!negate || !base_ws) {
            for (std::uint32_t r = 0; r < column_rows; ++r)
                if (keep(cells[r])) collected.push_back(r);
        } else {
            const WorkingSet *possible_rows = base_ws;
            const std::uint32_t row_count = column_rows;
            VANTREL_ASSERT(possible_rows->size() <= row_count);
            for (std::uint32_t i = 0; i < possible_rows->size(); ++i)
                if (keep(cells[(*possible_rows)[i]])) collected.push_back((*possible_rows)[i]);
        }
        extract_timer.stop("Extracted workingset from lookup output");
    }
    timer.stop("Filtered based on value column from " + std::to_string(rows.row_count()) + " to " +
               std::to_string(collected.size()) + " rows");
    return container_of(std::move(collected), column_rows);
}

} // namespace

Name detail::zeros_column_name(const Name &values_name) {
    return values_name == Name("ZEROS") ? Name("_ZEROS") : Name("ZEROS");
}

WorkingSetContainer filter_by_value_column(const RawColumn &column, const WorkingSetContainer &rows,
                                           const RawColumn &values, const WorkingSetContainer &value_rows,
                                           bool keep_errors, std::string locale, const Env *env) {
    return filter_by_values(column, rows, values, value_rows, false, keep_errors, locale, env);
}

WorkingSetContainer filter_out_by_value_column(const RawColumn &values, const WorkingSetContainer &value_rows,
                                               bool keep_errors, const RawColumn &column,
                                               const WorkingSetContainer &rows, std::string locale, const Env *env) {
    return filter_by_values(column, rows, values, value_rows, true, keep_errors, locale, env);
}

} // namespace Vantrel::Table
