#include "table/align_columns.hpp"

#include "table/cell_dispatch.hpp"
#include "table/column_rewrite.hpp"
#include "table/key_cells.hpp"
#include "table/string_table_merge.hpp"

#include "common/parallelism.hpp"
#include "common/vantrel_error.hpp"

#include <limits>

namespace Vantrel::Table {

namespace {

constexpr std::int64_t NO_LOWEST = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t NO_HIGHEST = std::numeric_limits<std::int64_t>::min() + 2;

// The smallest width (bytes) of the signedness whose ordinary values hold lowest .. highest, or 0.
unsigned width_for_range(bool is_signed, std::int64_t lowest, std::int64_t highest) {
    if (is_signed) {
        if (lowest >= -126 && highest <= 127) return 1;
        if (lowest >= -32766 && highest <= 32767) return 2;
        if (lowest >= -2147483646 && highest <= 2147483647) return 4;
        return 0;
    }
    if (highest <= 253) return 1;
    if (highest <= 65532) return 2;
    if (highest <= 4294967292) return 4;
    return 0;
}

// Lowers lowest and raises highest to the ordinary values of every row of the column.
void scan_range(const RawColumn &column, std::int64_t &lowest, std::int64_t &highest) {
    dispatch_integer_cells(column.type(), "Unreachable", [&]<class Cell>(std::type_identity<Cell>) {
        for (std::uint32_t r = 0; r < column.row_count(); ++r) {
            const Cell v = load_cell<Cell>(column.head(), r);
            if (CellSentinels<Cell>::is_sentinel(v)) continue;
            lowest = std::min<std::int64_t>(lowest, static_cast<std::int64_t>(v));
            highest = std::max<std::int64_t>(highest, static_cast<std::int64_t>(v));
        }
    });
}

std::string no_common_type_message(const std::vector<ColumnToAlign> &columns) {
    const RawColumn &first = *columns.front().column;
    std::string text = "Column " + quoted(first.name()) + " does not have the same type in all inputs.";
    bool listed = false;
    for (std::size_t i = 1; i < columns.size(); ++i) {
        const ColumnType &type = columns[i].column->type();
        if (type.interpretation() == first.type().interpretation()) continue;
        text += listed ? ", " : " Column " + quoted(first.name()) + " has type " + first.type().describe_interpretation() +
                                    " in the first input but has ";
        text += "type " + type.describe_interpretation() + " in input " + std::to_string(i + 1);
        listed = true;
    }
    // One full stop ends the text, also when only widths, flags or calendars differ.
    if (listed) text += ".";
    return text;
}

// Every cell of the old column through the index map into the new column's width: rows outside
// a working set are re-indexed too, so that they keep their strings.
template <class OldCell, class NewCell>
void reindex_cells(const RawColumn &old_column, RawColumn &new_column, const std::vector<std::uint32_t> &map) {
    auto *out = static_cast<NewCell *>(new_column.writable_head());
    for (std::uint32_t r = 0; r < old_column.row_count(); ++r) {
        const OldCell v = load_cell<OldCell>(old_column.head(), r);
        if (v == CellSentinels<OldCell>::error)
            out[r] = CellSentinels<NewCell>::error;
        else if (v == CellSentinels<OldCell>::null || v >= map.size())
            out[r] = CellSentinels<NewCell>::null;
        else
            out[r] = static_cast<NewCell>(map[v]);
    }
}

std::string merge_error_message(const std::vector<ColumnToAlign> &columns, const std::string &text) {
    std::vector<Name> names;
    for (const ColumnToAlign &c : columns) {
        bool seen = false;
        for (const Name &n : names) seen = seen || n == c.column->name();
        if (!seen) names.push_back(c.column->name());
    }
    if (names.size() == 1) return "Error merging column " + quoted(names[0]) + ": " + text;
    std::string list;
    for (std::size_t i = 0; i + 1 < names.size(); ++i) list += (i ? ", " : "") + quoted(names[i]);
    return "Error merging columns " + list + " and " + quoted(names.back()) + ": " + text;
}

} // namespace

std::optional<ColumnType> accommodating_type_for_range(const std::vector<ColumnType> &types, std::int64_t lowest,
                                                       std::int64_t highest) {
    bool all_equal = true;
    for (const ColumnType &t : types) all_equal = all_equal && t.code() == types.front().code();
    if (all_equal) return types.front();
    std::optional<ColumnType> t = ColumnType::accommodating_type(types);
    if (!t) return t;
    if (lowest >= 0 && t->width() < 8 && !((t->is_date() || t->is_period()) && t->width() >= 4)) {
        t = t->as_unsigned();
        t->validate();
    }
    if (const unsigned w = width_for_range(t->is_signed(), lowest, highest))
        t = t->with_width(ColumnType::convert_width(static_cast<std::uint8_t>(w)));
    return t;
}

void align_columns(const Env *env, const std::vector<ColumnToAlign> &columns, const std::string &locale) {
    if (columns.size() < 2) return;
    std::vector<ColumnType> types;
    bool any_double = false, all_equal = true;
    for (const ColumnToAlign &c : columns) {
        types.push_back(c.column->type());
        any_double = any_double || c.column->type().is_double();
        all_equal = all_equal && c.column->type().code() == columns.front().column->type().code();
    }
    std::optional<ColumnType> common;
    if (any_double) {
        common = ColumnType::accommodating_type(types);
    } else if (all_equal) {
        common = types.front();
    } else {
        // Every row counts (not only the working set's): re-encoding rewrites every row, and none
        // may lose its value.
        std::int64_t lowest = NO_LOWEST, highest = NO_HIGHEST;
        for (const ColumnToAlign &c : columns) scan_range(*c.column, lowest, highest);
        common = accommodating_type_for_range(types, lowest, highest);
    }
    if (!common) throw VantrelError(no_common_type_message(columns));

    for (const ColumnToAlign &c : columns) {
        if (common->is_nullable()) c.column->set_has_nulls();
        if (common->is_unknowable()) c.column->set_has_errors();
    }
    if (common->is_double()) return;
    if (common->is_string()) {
        _align_string_columns(env, columns, locale);
        return;
    }
    for (const ColumnToAlign &c : columns) {
        if (c.column->type().code() == common->code()) continue;
        RawColumn next = RawColumn::make_similar(*c.column, *common, c.column->row_count());
        do_rewrite_column(*c.column, next);
        *c.column = std::move(next);
    }
}

void _align_string_columns(const Env *env, const std::vector<ColumnToAlign> &columns, const std::string &locale) {
    const StringOrdering first_ordering = columns.front().column->string_table().ordering();
    bool any_lexical = false, any_nullable = false, any_unknowable = false;
    std::vector<const StringTable *> parts;
    for (const ColumnToAlign &c : columns) {
        const StringOrdering ordering = c.column->string_table().ordering();
        if ((ordering == StringOrdering::natural) != (first_ordering == StringOrdering::natural))
            throw VantrelError("Column parts for " + quoted(columns.front().column->name()) +
                               " disagree about natural string ordering.");
        any_lexical = any_lexical || ordering == StringOrdering::lexical;
        any_nullable = any_nullable || c.column->type().is_nullable();
        any_unknowable = any_unknowable || c.column->type().is_unknowable();
        parts.push_back(&c.column->string_table());
    }
    const StringOrdering merged_ordering = first_ordering == StringOrdering::natural ? StringOrdering::natural
                                           : any_lexical                            ? StringOrdering::lexical
                                                                                    : first_ordering;
    std::optional<MergedStringTable> merged;
    try {
        merged = merge_string_tables(parts, locale, merged_ordering);
    } catch (const VantrelError &e) {
        throw VantrelError(merge_error_message(columns, e.what()));
    }

    if (!merged) {
        unsigned width = 8;
        for (const ColumnToAlign &c : columns) width = std::min(width, c.column->type().width());
        _narrow_columns_to(columns, width);
        return;
    }

    const std::uint32_t count = merged->table.string_count();
    const std::uint8_t width = count < 253 ? 1 : count < 65533 ? 2 : count < 4294967293u ? 4 : 8;
    ColumnType target = ColumnType::string_column(width);
    if (any_nullable) target = target.with_nulls();
    if (any_unknowable) target = target.with_unknowns();
    TaskList tasks;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        tasks.emplace_back([&, i] {
            RawColumn &old_column = *columns[i].column;
            RawColumn next = RawColumn::make_similar(old_column, target, old_column.row_count());
            next.set_string_table(merged->table);
            if (count) {
                next.properties().system().set(ColumnProperties::MIN_VALUE_PROPERTY, "0");
                next.properties().system().set(ColumnProperties::MAX_VALUE_PROPERTY, std::to_string(count - 1));
            } else {
                next.properties().system().remove(ColumnProperties::MIN_VALUE_PROPERTY);
                next.properties().system().remove(ColumnProperties::MAX_VALUE_PROPERTY);
            }
            dispatch_string_cells(old_column.type(), "Bad value!", [&]<class OldCell>(std::type_identity<OldCell>) {
                dispatch_string_cells(target, "Bad value!", [&]<class NewCell>(std::type_identity<NewCell>) {
                    reindex_cells<OldCell, NewCell>(old_column, next, merged->index_maps[i]);
                });
            });
            old_column = std::move(next);
        });
    }
    if (env) {
        run_in_parallel(tasks, *env);
    } else {
        for (Task &task : tasks) task();
    }
}

void _narrow_columns_to(const std::vector<ColumnToAlign> &columns, unsigned width) {
    const TypeWidth target_width = ColumnType::convert_width(static_cast<std::uint8_t>(width));
    for (const ColumnToAlign &c : columns) {
        RawColumn &old_column = *c.column;
        if (old_column.type().width() <= width) continue;
        RawColumn next(old_column.name(), old_column.type().with_width(target_width), old_column.row_count(),
                       old_column.string_table());
        dispatch_width(old_column.type().width(), [&]<class OldCell>(std::type_identity<OldCell>) {
            dispatch_width(width, [&]<class NewCell>(std::type_identity<NewCell>) {
                auto *out = static_cast<NewCell *>(next.writable_head());
                for (std::uint32_t r = 0; r < old_column.row_count(); ++r)
                    out[r] = static_cast<NewCell>(load_cell<OldCell>(old_column.head(), r));
            });
        });
        old_column = std::move(next);
    }
}

} // namespace Vantrel::Table
