// Lookups, column edits, filters, sorts and materialization of the genesis table.
#include "genesis/genesis_table.hpp"

#include "genesis/genesis_table_cells.hpp"
#include "genesis/table_ops.hpp"

#include "expression_semantics/utils/referenced_columns.hpp"

#include "table/arranger.hpp"
#include "table/column_rewrite.hpp"
#include "table/lookup.hpp"
#include "table/quicksort.hpp"

#include "common/parallelism.hpp"
#include "common/timer.hpp"

#include <set>
#include <utility>

namespace Vantrel::Genesis {

using Table::RawColumn;
using Table::WorkingSetContainer;

namespace {

const std::string &interpretation_name(const Table::ColumnType &type) {
    return Table::ColumnType::interpretation_to_string(type.interpretation());
}

} // namespace

// ---- lookups ----

std::vector<RawColumn> GenesisTable::lookup(const Table::TableBase &lookup_table, const Table::WorkingSet *lookup_rows,
                                            std::vector<GenesisLookupKey> keys,
                                            std::vector<GenesisLookupRangeKey> range_keys,
                                            Table::LookupSummary summary, std::vector<Name> columns,
                                            const Origin &origin, const Logger *logger, const Vantrel::Env *env) {
    std::lock_guard lock(_mutex);
    std::set<unsigned int> key_columns;

    struct ExactKey {
        Name base;
        unsigned int lookup;
    };
    std::vector<ExactKey> exact;
    for (const GenesisLookupKey &key : keys) {
        const std::optional<std::uint32_t> base = find_column(key.base);
        if (!base) throw VantrelError("No such column " + quoted(key.base) + " in " + "base" + " table.");
        const std::optional<unsigned int> other = Table::find_column(lookup_table, key.lookup);
        if (!other) throw VantrelError("No such column " + quoted(key.lookup) + " in " + "lookup" + " table.");
        const Table::ColumnType base_type = column_type_unlocked(*base);
        const Table::ColumnType lookup_type = lookup_table.column_type(*other);
        if (base_type.interpretation() != lookup_type.interpretation())
            throw VantrelError("Key column " + quoted(key.base) + " in the " + "base" + " table has type " +
                               interpretation_name(base_type) + " but " + quoted(key.lookup) + " in the " + "lookup" +
                               " table has type " + interpretation_name(lookup_type) + ".");
        exact.push_back({lift_unlocked(*base).name(), *other});
        key_columns.insert(*other);
    }

    struct RangeKey {
        Name base;
        unsigned int start;
        unsigned int end;
    };
    std::vector<RangeKey> ranges;
    for (const GenesisLookupRangeKey &key : range_keys) {
        const std::optional<std::uint32_t> base = find_column(key.base);
        if (!base) throw VantrelError("No such column " + quoted(key.base) + " in base table");
        const RawColumn &base_column = lift_unlocked(*base);
        const std::optional<unsigned int> start = Table::find_column(lookup_table, key.start);
        if (!start) throw VantrelError("No such column " + quoted(key.start) + " in lookup table");
        const std::optional<unsigned int> end = Table::find_column(lookup_table, key.end);
        if (!end) throw VantrelError("No such column " + quoted(key.end) + " in lookup table");
        const Table::ColumnType base_type = base_column.type();
        if (base_type.is_string())
            throw VantrelError("Cannot perform range lookups on strings (column " + quoted(key.base) + ")");
        const Table::ColumnType start_type = lookup_table.column_type(*start);
        if (start_type.interpretation() != base_type.interpretation())
            throw VantrelError("Key column " + quoted(key.base) + " is of type " + interpretation_name(base_type) +
                               " in the main table, but the range start column " + quoted(key.start) + " is of type " +
                               interpretation_name(start_type) + " in the lookup table");
        const Table::ColumnType end_type = lookup_table.column_type(*end);
        if (end_type.interpretation() != base_type.interpretation())
            throw VantrelError("Key column " + quoted(key.base) + " is of type " + interpretation_name(base_type) +
                               " in the main table, but the range end column " + quoted(key.end) + " is of type " +
                               interpretation_name(end_type) + " in the lookup table");
        ranges.push_back({base_column.name(), *start, *end});
        key_columns.insert(*start);
        key_columns.insert(*end);
    }

    std::vector<unsigned int> fetched;
    if (columns.empty()) {
        for (unsigned int c = 0; c < lookup_table.column_count(); ++c)
            if (!key_columns.count(c)) fetched.push_back(c);
    } else {
        for (const Name &name : columns) {
            const std::optional<unsigned int> c = Table::find_column(lookup_table, name);
            if (!c) throw VantrelError("No such column " + quoted(name) + " in lookup table");
            fetched.push_back(*c);
        }
    }
    for (unsigned int c : fetched) {
        const Name &name = lookup_table.column_name(c);
        if (find_column(name)) throw VantrelError("Column " + quoted(name) + " already exists in base table");
    }

    std::vector<RawColumn> result;
    with_temporary_raw_table([&](std::shared_ptr<Table::RawTable> table) {
        auto position = [&](const Name &name) {
            const std::optional<unsigned int> p = Table::find_column(*table, name);
            VANTREL_ASSERT(p);
            return *p;
        };
        std::vector<Table::LookupKey> index_keys;
        for (const ExactKey &key : exact) index_keys.push_back({position(key.base), key.lookup});
        std::vector<Table::LookupRangeKey> index_ranges;
        for (const RangeKey &key : ranges) index_ranges.push_back({position(key.base), key.start, key.end});
        result = Table::lookup(*table, _row_indirection.maybe_readonly_working_set(), lookup_table, lookup_rows,
                               summary, std::move(index_keys), std::move(index_ranges), fetched, origin, logger, env);
    });
    return result;
}

Table::ColumnType GenesisTable::column_type_unlocked(std::uint32_t c) const {
    if (_is_unlifted(c)) return _unlifted.data[c]->ctype();
    return _raw_columns.at(c).type();
}

// ---- column edits ----

void GenesisTable::add_or_replace_computed_columns(const std::vector<ColumnPlacement> &placements,
                                                   const std::vector<Name> &referenced_columns,
                                                   const ColumnComputation &compute, const Vantrel::Env &env) {
    std::lock_guard lock(_mutex);
    // Every name is checked against the table as it was before anything is computed.
    std::vector<std::optional<std::uint32_t>> targets;
    for (const ColumnPlacement &placement : placements) {
        const std::optional<std::uint32_t> existing = find_column(placement.name);
        if (placement.replace) {
            const std::optional<std::uint32_t> target = find_column(*placement.replace);
            if (!target) throw VantrelError("No such column " + quoted(*placement.replace));
            if (existing && *existing != *target)
                throw VantrelError("There is already a column named " + quoted(placement.name));
            targets.push_back(target);
        } else {
            if (existing) throw VantrelError("There is already a column named " + quoted(placement.name));
            targets.push_back(std::nullopt);
        }
    }
    for (const ColumnPlacement &placement : placements)
        if (placement.replace) _lift_sorted_by(*placement.replace);
    for (const Name &name : referenced_columns)
        if (const std::optional<std::uint32_t> c = find_column(name)) lift_unlocked(*c);

    std::vector<RawColumn> computed;
    with_temporary_raw_table(
        [&](std::shared_ptr<Table::RawTable> table) { computed = compute(table, _row_indirection); });
    VANTREL_ASSERT(computed.size() == placements.size());

    std::vector<std::uint32_t> placed;
    for (std::size_t k = 0; k < computed.size(); ++k) {
        if (targets[k]) {
            const std::uint32_t c = *targets[k];
            // A replaced chunk column is dropped with its entry's vector; its name follows the
            // new column.
            if (c < _unlifted.names.size()) {
                _unlifted.names[c] = computed[k].name();
                _unlifted.data[c].reset();
            }
            _raw_columns[c] = std::move(computed[k]);
            placed.push_back(c);
        } else {
            _raw_columns.push_back(std::move(computed[k]));
            placed.push_back(static_cast<std::uint32_t>(_raw_columns.size() - 1));
        }
    }

    if (_row_indirection.index() != 1) return;
    TaskList tasks;
    for (std::uint32_t c : placed) {
        tasks.push_back([this, c] {
            TimerGuard timer;
            RawColumn &column = _raw_columns[c];
            std::optional<RawColumn> narrowed = Table::narrow_column(column);
            if (!narrowed) return;
            if (column.type().is_string()) narrowed->set_string_table(column.string_table().deep_copy());
            column = std::move(*narrowed);
            timer.stop("Narrowed column " + quoted(column.name()));
        });
    }
    run_in_parallel(tasks, env);
}

std::vector<Name> GenesisTable::_columns_to_lift(const std::vector<const Expressions::Expression *> &expressions,
                                                ExpressionSemantics::Env &env) const {
    std::vector<Name> names;
    {
        std::lock_guard lock(_mutex);
        if (_unlifted.empty()) return names;
    }
    for (const Expressions::Expression *expression : expressions) {
        // The reference walk expects calc and measure calls to be expanded already.
        const Expressions::Expression simplified = env.simplifier.simplify(*expression, {});
        for (const auto &[name, origin] : ExpressionSemantics::get_referenced_columns(env, simplified))
            names.push_back(name);
    }
    return names;
}

void GenesisTable::add_or_replace_columns(ExpressionSemantics::Env &env, const std::vector<ColumnEdit> &columns) {
    std::vector<ColumnPlacement> placements;
    std::vector<ColumnDefinition> definitions;
    std::vector<const Expressions::Expression *> expressions;
    for (const auto &[replaced, definition] : columns) {
        placements.push_back({replaced, definition.name()});
        definitions.push_back(definition);
        if (definition.expression()) expressions.push_back(&*definition.expression());
    }
    add_or_replace_computed_columns(
        placements, _columns_to_lift(expressions, env),
        [&](const std::shared_ptr<Table::RawTable> &table, const WorkingSetContainer &rows) {
            return Genesis::add_columns(GenesisInput(table), rows, definitions, env);
        },
        env);
}

void GenesisTable::add_column(ColumnDefinition definition, ExpressionSemantics::Env &env) {
    add_or_replace_columns(env, {ColumnEdit(std::nullopt, std::move(definition))});
}

void GenesisTable::rename_column(const Name &old_name, Name new_name) {
    if (new_name.text() == old_name.text()) return;
    std::lock_guard lock(_mutex);
    const std::optional<std::uint32_t> renamed = find_column(old_name);
    // A name another column bears, in any letter case, is taken; a column may change the case of
    // its own name.
    for (std::uint32_t c = 0; c < _raw_columns.size(); ++c) {
        if (renamed && c == *renamed) continue;
        const Name &name = c < _unlifted.names.size() ? _unlifted.names[c] : _raw_columns[c].name();
        if (name == new_name) throw VantrelError("There is already a column named " + quoted(new_name));
    }
    if (!renamed) throw VantrelError("No such column " + quoted(old_name));
    const std::uint32_t c = *renamed;
    if (c < _unlifted.names.size()) {
        _unlifted.names[c] = new_name;
        if (!_raw_columns[c].name().text().empty()) _raw_columns[c].set_name(std::move(new_name));
        return;
    }
    _raw_columns[c].set_name(std::move(new_name));
}

void GenesisTable::remove_column(const Name &name) {
    std::lock_guard lock(_mutex);
    const std::optional<std::uint32_t> found = find_column(name);
    if (!found) throw VantrelError("No such column " + quoted(name));
    _lift_sorted_by(name);
    const std::uint32_t c = *found;
    _raw_columns.erase(_raw_columns.begin() + c);
    if (c < _unlifted.names.size()) {
        _unlifted.names.erase(_unlifted.names.begin() + c);
        _unlifted.data.erase(_unlifted.data.begin() + c);
        _unlifted.properties.erase(_unlifted.properties.begin() + c);
    }
}

// ---- rows ----

void GenesisTable::filter_rows(const std::vector<Name> &referenced_columns, const RowNarrowing &narrow) {
    std::lock_guard lock(_mutex);
    if (!_unlifted.empty())
        for (const Name &name : referenced_columns) lift_unlocked(name);
    with_temporary_raw_table([&](std::shared_ptr<Table::RawTable> table) { narrow(table, _row_indirection); });
}

void GenesisTable::filter(const Expressions::Expression &expression, ExpressionSemantics::Env &env) {
    // Missing columns of a table that still holds chunk columns fail while lifting ("No such
    // column "<name>""); otherwise the filter resolves the names itself.
    filter_rows(_columns_to_lift({&expression}, env),
                [&](const std::shared_ptr<Table::RawTable> &table, WorkingSetContainer &rows) {
                    Genesis::filter(GenesisInput(table), rows, expression, env);
                });
}

void GenesisTable::sort(std::vector<std::pair<Name, bool>> keys, const Vantrel::Env &env) {
    std::vector<Table::ArrangeRowIndirectionColumn> arrangement;
    {
        std::lock_guard lock(_mutex);
        for (const auto &[name, descending] : keys) {
            Table::ArrangeRowIndirectionColumn key;
            key.column = &lift_unlocked(name);
            key.descending = descending;
            arrangement.push_back(std::move(key));
        }
    }
    Table::arrange(_row_indirection, arrangement, env);
}

Table::RawTable GenesisTable::to_raw_table() const {
    std::lock_guard lock(_mutex);
    _lift_all_unlocked();
    std::vector<RawColumn> columns(_raw_columns.begin(), _raw_columns.end());
    if (!_row_indirection.holds_nonzero_count()) {
        const std::uint32_t n = _row_indirection.row_count();
        for (RawColumn &column : columns) {
            RawColumn gathered = RawColumn::make_similar(column, column.type(), n);
            detail::CodesSeen seen;
            detail::gather_cells(column, gathered, _row_indirection, &seen, nullptr);
            if (!seen.nulls) gathered.clear_has_nulls();
            if (!seen.errors) gathered.clear_has_errors();
            gathered.update_min_max_properties(nullptr);
            column = std::move(gathered);
        }
    }
    return Table::RawTable(_properties, std::move(columns));
}

std::pair<Table::RawTable, WorkingSetContainer> GenesisTable::release_as_raw_and_working_set() {
    std::uint32_t physical = 0;
    {
        std::lock_guard lock(_mutex);
        _lift_all_unlocked();
        physical = _physical_row_count();
    }
    WorkingSetContainer former(physical);
    std::swap(former, _row_indirection);
    return {to_raw_table(), std::move(former)};
}

} // namespace Vantrel::Genesis
