#include "table/basic_multi_outer_join.hpp"

#include "table/align_columns.hpp"
#include "table/arranger.hpp"
#include "table/cell_dispatch.hpp"
#include "table/key_cells.hpp"

#include "types/numeric_format.hpp"

#include "common/timer.hpp"

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace Vantrel::Table {

TableForBasicMultiOuterJoin::TableForBasicMultiOuterJoin(std::vector<RawColumn> key_columns_,
                                                         std::vector<RawColumn> summary_columns_,
                                                         std::uint32_t row_count_)
    : key_columns(std::move(key_columns_)), summary_columns(std::move(summary_columns_)) {
    if (!key_columns.empty())
        row_count = key_columns.front().row_count();
    else if (!summary_columns.empty())
        row_count = summary_columns.front().row_count();
    else {
        row_count = row_count_;
        VANTREL_ASSERT(row_count == 0 || row_count == 1);
    }
    for (const RawColumn &col : key_columns) VANTREL_ASSERT(col.row_count() == row_count);
    for (const RawColumn &col : summary_columns) VANTREL_ASSERT(col.row_count() == row_count);
}

namespace {

RawColumn *find_key(TableForBasicMultiOuterJoin &table, const Name &name) {
    for (RawColumn &column : table.key_columns)
        if (column.name() == name) return &column;
    return nullptr;
}

// The order in which the arrangement puts a key's cells: the unknown code first, then the null
// code, then the values ascending. The merge compares in the same order, so that it walks both
// sides' groups in step.
int compare_cells(const RawColumn &a, std::uint32_t row_a, const RawColumn &b, std::uint32_t row_b) {
    auto rank = [](bool unknown, bool null) { return unknown ? 0 : null ? 1 : 2; };
    if (a.type().is_double()) {
        const double x = load_cell<double>(a.head(), row_a), y = load_cell<double>(b.head(), row_b);
        const int rx = rank(std::isnan(x), x == CellSentinels<double>::null);
        const int ry = rank(std::isnan(y), y == CellSentinels<double>::null);
        if (rx != ry || rx < 2) return rx < ry ? -1 : rx > ry ? 1 : 0;
        return x < y ? -1 : x > y ? 1 : 0;
    }
    return dispatch_integer_cells(a.type(), "Unreachable", [&]<class Cell>(std::type_identity<Cell>) {
        const Cell x = load_cell<Cell>(a.head(), row_a), y = load_cell<Cell>(b.head(), row_b);
        const int rx = rank(x == CellSentinels<Cell>::error, x == CellSentinels<Cell>::null);
        const int ry = rank(y == CellSentinels<Cell>::error, y == CellSentinels<Cell>::null);
        if (rx != ry || rx < 2) return rx < ry ? -1 : rx > ry ? 1 : 0;
        return x < y ? -1 : x > y ? 1 : 0;
    });
}

struct GroupPair {
    std::uint32_t left;
    std::uint32_t right;
};

// Arranges the rows by the keys and returns the arranged rows and the group starts.
struct Groups {
    WorkingSetContainer rows;
    WorkingSetBreaks breaks;
};

Groups arranged_groups(const TableForBasicMultiOuterJoin &table, const std::vector<const RawColumn *> &keys,
                       const Env &env) {
    std::vector<ArrangeRowIndirectionColumn> columns;
    for (const RawColumn *key : keys) columns.push_back(ArrangeRowIndirectionColumn{key, false, RollerBox()});
    Groups groups{WorkingSetContainer(table.row_count), WorkingSetBreaks()};
    groups.breaks = arrange_with_breaks(groups.rows, columns, env);
    return groups;
}

// Writes the null code of the column's cell type into a cell.
void write_null(const RawColumn &column, std::byte *cell) { _column_set_null(column.type(), cell); }

struct OutputSpec {
    const RawColumn *left;
    const RawColumn *right;
    RawColumn column;
    bool wrote_null = false;
};

TableForBasicMultiOuterJoin join_step(TableForBasicMultiOuterJoin &&left, TableForBasicMultiOuterJoin &&right,
                                      const std::vector<Name> &key_names, std::size_t k, const Env &env,
                                      std::vector<std::uint32_t> *row_map) {
    TimerGuard timer;
    VANTREL_ASSERT(left.row_count < NO_ROW);
    VANTREL_ASSERT(right.row_count < NO_ROW);
    std::vector<const RawColumn *> left_keys, right_keys;
    for (const Name &name : key_names) {
        const RawColumn *l = find_key(left, name), *r = find_key(right, name);
        if (l && r) {
            left_keys.push_back(l);
            right_keys.push_back(r);
        }
    }
    const Groups lg = arranged_groups(left, left_keys, env), rg = arranged_groups(right, right_keys, env);

    // The merge of the two group sequences.
    std::vector<GroupPair> pairs;
    std::uint64_t total = 0;
    auto add = [&](std::uint64_t rows) {
        total += rows;
        if (total > MAX_ROWS)
            throw VantrelError("The joined table would have " + format_count(static_cast<std::int64_t>(total)) +
                               " rows, which is more than the maximum of " + format_count(MAX_ROWS) + " rows");
    };
    auto size_of = [](const Groups &g, std::size_t group) { return g.breaks[group + 1] - g.breaks[group]; };
    const std::size_t left_groups = lg.breaks.break_count(), right_groups = rg.breaks.break_count();
    std::size_t i = 0, j = 0;
    auto skip_empty = [&](const Groups &g, std::size_t &at, std::size_t count) {
        while (at < count && size_of(g, at) == 0) ++at;
    };
    skip_empty(lg, i, left_groups);
    skip_empty(rg, j, right_groups);
    while (i < left_groups || j < right_groups) {
        int order;
        if (i == left_groups)
            order = 1;
        else if (j == right_groups)
            order = -1;
        else {
            order = 0;
            const std::uint32_t lr = lg.rows.row(lg.breaks[i]), rr = rg.rows.row(rg.breaks[j]);
            for (std::size_t key = 0; key < left_keys.size() && order == 0; ++key)
                order = compare_cells(*left_keys[key], lr, *right_keys[key], rr);
        }
        if (order < 0) {
            pairs.push_back({static_cast<std::uint32_t>(i), NO_ROW});
            add(size_of(lg, i++));
        } else if (order > 0) {
            pairs.push_back({NO_ROW, static_cast<std::uint32_t>(j)});
            add(size_of(rg, j++));
        } else {
            pairs.push_back({static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j)});
            add(std::uint64_t(size_of(lg, i++)) * size_of(rg, j++));
        }
        skip_empty(lg, i, left_groups);
        skip_empty(rg, j, right_groups);
    }
    const auto row_count = static_cast<std::uint32_t>(total);

    // The output columns: keys in key-name order (like the left column when there is one), then
    // the left summaries, then the right ones.
    std::vector<OutputSpec> outputs;
    std::vector<std::size_t> both_sides;
    for (const Name &name : key_names) {
        const RawColumn *l = find_key(left, name), *r = find_key(right, name);
        if (!l && !r) continue;
        if (l && r) both_sides.push_back(outputs.size());
        outputs.push_back({l, r, RawColumn::make_similar(l ? *l : *r, (l ? *l : *r).type(), row_count)});
    }
    const std::size_t key_count = outputs.size();
    for (const RawColumn &c : left.summary_columns) outputs.push_back({&c, nullptr, RawColumn::make_similar(c, row_count)});
    for (const RawColumn &c : right.summary_columns) outputs.push_back({nullptr, &c, RawColumn::make_similar(c, row_count)});

    for (OutputSpec &o : outputs) {
        const unsigned width = o.column.type().width();
        auto *out = static_cast<std::byte *>(o.column.writable_head());
        std::uint32_t next_cursor = 0;
        auto copy = [&](const RawColumn *source, std::uint32_t row) {
            std::byte *cell = out + std::size_t(next_cursor++) * width;
            if (source) {
                std::memcpy(cell, static_cast<const std::byte *>(source->head()) + std::size_t(row) * width, width);
            } else {
                write_null(o.column, cell);
                o.wrote_null = true;
            }
        };
        for (const GroupPair &pair : pairs) {
            if (pair.right == NO_ROW) {
                for (std::uint32_t p = lg.breaks[pair.left]; p < lg.breaks[pair.left + 1]; ++p) copy(o.left, lg.rows.row(p));
            } else if (pair.left == NO_ROW) {
                for (std::uint32_t p = rg.breaks[pair.right]; p < rg.breaks[pair.right + 1]; ++p) copy(o.right, rg.rows.row(p));
            } else {
                for (std::uint32_t p = lg.breaks[pair.left]; p < lg.breaks[pair.left + 1]; ++p)
                    for (std::uint32_t q = rg.breaks[pair.right]; q < rg.breaks[pair.right + 1]; ++q)
                        o.left ? copy(o.left, lg.rows.row(p)) : copy(o.right, rg.rows.row(q));
            }
        }
        VANTREL_ASSERT(next_cursor == o.column.row_count());
        if (o.wrote_null) o.column.set_has_nulls();
    }

    // Key columns of both sides carry the widest bounds of the two.
    for (const std::size_t at : both_sides) {
        OutputSpec &o = outputs[at];
        NameStringMap &system = o.column.properties().system();
        const std::string *bounds[] = {o.left->properties().system().find(ColumnProperties::MIN_VALUE_PROPERTY),
                                       o.right->properties().system().find(ColumnProperties::MIN_VALUE_PROPERTY),
                                       o.left->properties().system().find(ColumnProperties::MAX_VALUE_PROPERTY),
                                       o.right->properties().system().find(ColumnProperties::MAX_VALUE_PROPERTY)};
        if (bounds[0] && bounds[1] && bounds[2] && bounds[3]) {
            system.set(ColumnProperties::MIN_VALUE_PROPERTY,
                       std::to_string(std::min(std::stoll(*bounds[0]), std::stoll(*bounds[1]))));
            system.set(ColumnProperties::MAX_VALUE_PROPERTY,
                       std::to_string(std::max(std::stoll(*bounds[2]), std::stoll(*bounds[3]))));
        } else {
            system.remove(ColumnProperties::MIN_VALUE_PROPERTY);
            system.remove(ColumnProperties::MAX_VALUE_PROPERTY);
        }
    }

    if (row_map) {
        const std::size_t i_count = k;
        VANTREL_ASSERT(row_map->size() == std::size_t(left.row_count) * i_count);
        VANTREL_ASSERT(row_count < std::numeric_limits<size_t>::max() / (i_count + 1));
        std::vector<std::uint32_t> next_row_map;
        next_row_map.reserve(std::size_t(row_count) * (i_count + 1));
        auto add_row = [&](std::uint32_t l, std::uint32_t r) {
            for (std::size_t t = 0; t < i_count; ++t)
                next_row_map.push_back(l == NO_ROW ? NO_ROW : (*row_map)[std::size_t(l) * i_count + t]);
            next_row_map.push_back(r);
        };
        for (const GroupPair &pair : pairs) {
            if (pair.right == NO_ROW) {
                for (std::uint32_t p = lg.breaks[pair.left]; p < lg.breaks[pair.left + 1]; ++p) add_row(lg.rows.row(p), NO_ROW);
            } else if (pair.left == NO_ROW) {
                for (std::uint32_t p = rg.breaks[pair.right]; p < rg.breaks[pair.right + 1]; ++p) add_row(NO_ROW, rg.rows.row(p));
            } else {
                for (std::uint32_t p = lg.breaks[pair.left]; p < lg.breaks[pair.left + 1]; ++p)
                    for (std::uint32_t q = rg.breaks[pair.right]; q < rg.breaks[pair.right + 1]; ++q)
                        add_row(lg.rows.row(p), rg.rows.row(q));
            }
        }
        VANTREL_ASSERT(next_row_map.size() == std::size_t(row_count) * (i_count + 1));
        *row_map = std::move(next_row_map);
    }

    std::vector<RawColumn> keys, summaries;
    for (std::size_t at = 0; at < outputs.size(); ++at)
        (at < key_count ? keys : summaries).push_back(std::move(outputs[at].column));
    const std::size_t right_summaries = right.summary_columns.size();
    const std::uint32_t added = row_count - left.row_count;
    TableForBasicMultiOuterJoin result(std::move(keys), std::move(summaries), row_count);
    timer.stop("Joined table " + std::to_string(k + 1) + " adding " + pluralize(added, "row") + " and " +
               pluralize(static_cast<std::int64_t>(right_summaries), "summary column"));
    return result;
}

// Rewrites the column in the order of the rows.
RawColumn gathered(const RawColumn &column, const WorkingSet &rows) {
    RawColumn out = RawColumn::make_similar(column, column.row_count());
    if (column.row_count() == 0) return out;
    dispatch_width(column.type().width(), [&]<class Cell>(std::type_identity<Cell>) {
        auto *cells = static_cast<Cell *>(out.writable_head());
        for (std::uint32_t i = 0; i < rows.size(); ++i) cells[i] = load_cell<Cell>(column.head(), rows[i]);
    });
    return out;
}

} // namespace

TableForBasicMultiOuterJoin basic_multi_outer_join(const std::vector<Name> &key_names,
                                                   std::vector<TableForBasicMultiOuterJoin> &&inputs, Env &env,
                                                   std::vector<std::uint32_t> *row_map) {
    if (inputs.empty()) return TableForBasicMultiOuterJoin({}, {}, 1);
    TimerGuard align_timer;
    std::string errors;
    const std::string locale = env.locale();
    for (const Name &name : key_names) {
        std::vector<ColumnToAlign> set;
        for (TableForBasicMultiOuterJoin &input : inputs)
            if (RawColumn *column = find_key(input, name)) set.push_back({column, nullptr});
        try {
            align_columns(&env, set, locale);
        } catch (const VantrelError &e) {
            if (!errors.empty()) errors += "; ";
            errors += "Error joining column " + quoted(name) + ": " + e.what();
        }
    }
    align_timer.stop("Aligned column types");
    if (!errors.empty()) throw VantrelError(errors);

    TableForBasicMultiOuterJoin left = std::move(inputs.front());
    std::vector<std::uint32_t> map;
    if (row_map) {
        map.resize(left.row_count);
        for (std::uint32_t r = 0; r < left.row_count; ++r) map[r] = r;
    }
    for (std::size_t k = 1; k < inputs.size(); ++k) {
        left = join_step(std::move(left), std::move(inputs[k]), key_names, k, env, row_map ? &map : nullptr);
        env.check_query_limits();
    }

    if (left.row_count != 0) {
        TimerGuard sort_timer;
        std::vector<ArrangeRowIndirectionColumn> keys;
        for (const RawColumn &column : left.key_columns) keys.push_back(ArrangeRowIndirectionColumn{&column, false, RollerBox()});
        WorkingSetContainer container(left.row_count);
        arrange(container, keys, env);
        const WorkingSet &order = container.working_set();
        for (RawColumn &column : left.key_columns) column = gathered(column, order);
        for (RawColumn &column : left.summary_columns) column = gathered(column, order);
        if (row_map) {
            const std::size_t t = inputs.size();
            std::vector<std::uint32_t> new_row_map(map.size());
            for (std::uint32_t i = 0; i < order.size(); ++i)
                std::copy_n(map.begin() + std::ptrdiff_t(std::size_t(order[i]) * t), t,
                            new_row_map.begin() + std::ptrdiff_t(std::size_t(i) * t));
            VANTREL_ASSERT(new_row_map.size() == map.size());
            map = std::move(new_row_map);
        }
        sort_timer.stop("Sorted the join result");
    }
    if (row_map) *row_map = std::move(map);
    return left;
}

} // namespace Vantrel::Table
