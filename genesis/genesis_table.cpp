#include "genesis/genesis_table.hpp"

#include "genesis/genesis_table_cells.hpp"

#include "chunk_table/string_chunk_vector.hpp"
#include "expressions/expression_walks.hpp"
#include "table/alternate_sort.hpp"

#include "common/parallelism.hpp"

#include <boost/numeric/conversion/cast.hpp>

#include <cstring>
#include <utility>

namespace Vantrel::Genesis {

using Table::RawColumn;
using Table::WorkingSet;
using Table::WorkingSetContainer;

namespace {

WorkingSetContainer all_rows_of(const std::vector<RawColumn> &columns) {
    return WorkingSetContainer(columns.empty() ? 0u : columns.front().row_count());
}

} // namespace

GenesisTable::GenesisTable(Table::RawTable table) {
    Table::ReleasedRawTable released = table.release();
    _properties = std::move(released.table_properties);
    _raw_columns = std::move(released.columns);
    _row_indirection = all_rows_of(_raw_columns);
}

GenesisTable::GenesisTable(Table::RawTable table, WorkingSetContainer rows) {
    Table::ReleasedRawTable released = table.release();
    _properties = std::move(released.table_properties);
    _raw_columns = std::move(released.columns);
    _row_indirection = std::move(rows);
}

GenesisTable::GenesisTable(ChunkTable::ChunkTable chunks) {
    ChunkTable::ChunkTable::Parts parts = std::move(chunks).take_apart();
    _properties = std::move(parts.table_properties);
    const std::uint32_t rows = parts.column_data.empty() ? 0u : parts.column_data.front()->size();
    _raw_columns.resize(parts.column_data.size());
    _unlifted.names = std::move(parts.column_names);
    _unlifted.data = std::move(parts.column_data);
    _unlifted.properties = std::move(parts.column_properties);
    _row_indirection = WorkingSetContainer(rows);
}

GenesisTable::GenesisTable(GenesisTable &&other) {
    std::lock_guard lock(other._mutex);
    _properties = std::move(other._properties);
    _raw_columns = std::move(other._raw_columns);
    _unlifted = std::move(other._unlifted);
    _row_indirection = std::move(other._row_indirection);
}

GenesisTable &GenesisTable::operator=(GenesisTable &&other) {
    if (this == &other) return *this;
    std::lock_guard lock(other._mutex);
    _properties = std::move(other._properties);
    _raw_columns = std::move(other._raw_columns);
    _unlifted = std::move(other._unlifted);
    _row_indirection = std::move(other._row_indirection);
    return *this;
}

GenesisTable::~GenesisTable() = default;

// ---- lifting ----

bool GenesisTable::_is_unlifted(std::uint32_t column) const {
    return column < _unlifted.data.size() && _unlifted.data[column] && _raw_columns.at(column).row_count() == 0;
}

RawColumn &GenesisTable::lift_unlocked(std::uint32_t c) const {
    RawColumn &entry = _raw_columns.at(c);
    if (entry.row_count() != 0 || c >= _unlifted.data.size() || !_unlifted.data[c]) return entry;

    // The chunk vector leaves the unlifted part now and is destroyed when lifting ends.
    std::unique_ptr<ChunkTable::TypedChunkVector> vector = std::move(_unlifted.data[c]);
    if (vector->ctype().is_string()) VANTREL_ASSERT(ChunkTable::chunk_vector_cast<ChunkTable::StringChunkVector>(vector.get()));
    RawColumn column = ChunkTable::release_to_raw_column(*vector, _unlifted.names[c]);
    column.properties() = std::move(_unlifted.properties[c]);

    if (const std::string *sort_by = column.properties().system().find(Table::ColumnProperties::SORT_BY_PROPERTY)) {
        const Name sort_name(*sort_by);
        for (std::uint32_t i = 0; i < _unlifted.names.size(); ++i) {
            if (_unlifted.names[i] == sort_name) {
                if (i != c) lift_unlocked(i);
                break;
            }
        }
        const RawColumn *sort_column = nullptr;
        for (std::uint32_t i = 0; i < _raw_columns.size() && !sort_column; ++i)
            if (i != c && _raw_columns[i].name() == sort_name) sort_column = &_raw_columns[i];
        if (!sort_column)
            throw VantrelError("Alternate sort column " + quoted(sort_name) + " for column " +
                               quoted(_unlifted.names[c]) + " not found.");
        const WorkingSet *ws = _row_indirection.index() == 1 ? nullptr : &_row_indirection.working_set();
        Table::_apply_alternate_sort(column, *sort_column, ws, Logger(Logger::Sink{}));
        column.properties().system().remove(Table::ColumnProperties::SORT_BY_PROPERTY);
    }
    _raw_columns[c] = std::move(column);
    return _raw_columns[c];
}

RawColumn &GenesisTable::lift_unlocked(const Name &name) const {
    const std::optional<std::uint32_t> c = find_column(name);
    if (!c) throw VantrelError("No such column " + quoted(name));
    return lift_unlocked(*c);
}

RawColumn &GenesisTable::lift(std::uint32_t c) const {
    std::lock_guard lock(_mutex);
    return lift_unlocked(c);
}

void GenesisTable::_lift_all_unlocked() const {
    for (std::uint32_t c = 0; c < _raw_columns.size(); ++c) lift_unlocked(c);
}

void GenesisTable::_lift_sorted_by(const Name &name) const {
    for (std::uint32_t c = 0; c < _unlifted.data.size(); ++c) {
        if (!_is_unlifted(c)) continue;
        const std::string *sort_by = _unlifted.properties[c].system().find(Table::ColumnProperties::SORT_BY_PROPERTY);
        if (sort_by && Name(*sort_by) == name) lift_unlocked(c);
    }
}

std::optional<std::uint32_t> GenesisTable::find_column(const Name &name) const {
    for (std::uint32_t i = 0; i < _unlifted.names.size(); ++i)
        if (_unlifted.names[i] == name) return i;
    for (std::uint32_t i = 0; i < _raw_columns.size(); ++i)
        if (_raw_columns[i].name() == name) return i;
    return std::nullopt;
}

std::uint32_t GenesisTable::_physical_row_count() const {
    for (const auto &vector : _unlifted.data)
        if (vector) return vector->size();
    return _raw_columns.empty() ? 0u : _raw_columns.front().row_count();
}

bool GenesisTable::is_filtered() const {
    std::lock_guard lock(_mutex);
    if (_raw_columns.empty()) return false;
    return _row_indirection.row_count() < _physical_row_count();
}

// ---- the table interface ----

const Name &GenesisTable::column_name(unsigned int c) const {
    std::lock_guard lock(_mutex);
    if (c < _unlifted.names.size()) return _unlifted.names[c];
    return _raw_columns.at(c).name();
}

Table::ColumnType GenesisTable::column_type(unsigned int c) const {
    std::lock_guard lock(_mutex);
    if (_is_unlifted(c)) return _unlifted.data[c]->ctype();
    return _raw_columns.at(c).type();
}

const Table::ColumnProperties &GenesisTable::column_properties(unsigned int c) const {
    std::lock_guard lock(_mutex);
    if (_is_unlifted(c)) return _unlifted.properties[c];
    return _raw_columns.at(c).properties();
}

const Table::StringTable &GenesisTable::string_table(unsigned int c) const { return lift(c).string_table(); }

const void *GenesisTable::get_ptr(unsigned int r, unsigned int c) const {
    const RawColumn &column = lift(c);
    VANTREL_ASSERT(r < _row_indirection.row_count());
    return column.get_ptr(_row_indirection.index() == 1 ? r : _row_indirection.row(r));
}

const void *GenesisTable::column_head(unsigned int c) const {
    if (_row_indirection.index() != 1) return nullptr;
    return lift(c).head();
}

RawColumn GenesisTable::column_copy(unsigned int c) const { return lift(c); }

// ---- lending the columns ----

Table::ReleasedRawTable
GenesisTable::with_temporary_raw_table(const std::function<void(std::shared_ptr<Table::RawTable>)> &fn) {
    std::vector<RawColumn> lent;
    std::vector<std::uint32_t> taken;
    for (std::uint32_t c = 0; c < _raw_columns.size(); ++c) {
        if (_raw_columns[c].name().text().empty()) continue;
        taken.push_back(c);
        lent.push_back(_raw_columns[c]);
    }
    if (taken.empty()) {
        VANTREL_ASSERT(!_raw_columns.empty());
        lent.push_back(lift_unlocked(0));
        taken.push_back(0);
    }
    // The table's own properties are empty while fn runs; they and the taken columns come back
    // whatever fn does.
    Table::TableProperties properties = std::move(_properties);
    _properties = Table::TableProperties();
    std::shared_ptr<Table::RawTable> table;
    auto take_back = [&]() -> Table::ReleasedRawTable {
        if (!table) {
            _properties = std::move(properties);
            return {};
        }
        Table::ReleasedRawTable released = table->release();
        _properties = std::move(released.table_properties);
        released.table_properties = Table::TableProperties();
        for (std::size_t k = 0; k < taken.size() && k < released.columns.size(); ++k)
            _raw_columns[taken[k]] = std::move(released.columns[k]);
        return released;
    };
    try {
        table = std::make_shared<Table::RawTable>(properties, std::move(lent));
        fn(table);
    } catch (...) {
        take_back();
        throw;
    }
    return take_back();
}

// ---- summary support ----

Table::WorkingSet::FillFunction selected_groups_filler(const WorkingSetContainer &rows, const WorkingSet &groups,
                                                       const std::vector<std::uint32_t> &offsets) {
    return [&rows, &groups, &offsets](WorkingSet &set, std::uint32_t &ri) {
        std::uint32_t *out = set.data();
        const bool all_rows = rows.index() == 1;
        if (!all_rows && !rows.has_value()) unreachable();
        const std::uint32_t *slab = all_rows ? nullptr : rows.working_set().data();
        for (std::uint32_t i = 0; i < groups.size(); ++i) {
            const std::uint32_t g = groups[i];
            const std::uint32_t first = offsets[g], end = offsets[g + 1];
            if (all_rows) {
                for (std::uint32_t p = first; p < end; ++p) out[ri++] = p;
            } else {
                for (std::uint32_t p = first; p < end; ++p) out[ri++] = slab[p];
            }
        }
    };
}

WorkingSet rows_of_selected_groups(const WorkingSetContainer &rows, const WorkingSet &groups,
                                   const std::vector<std::uint32_t> &offsets) {
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < groups.size(); ++i) total += offsets[groups[i] + 1] - offsets[groups[i]];
    return WorkingSet::generate(boost::numeric_cast<std::uint32_t>(total), selected_groups_filler(rows, groups, offsets));
}

RawColumn make_summary_output_column(const RawColumn &like, Table::ColumnProperties properties,
                                     std::uint32_t row_count) {
    RawColumn column = RawColumn::make_similar(like, like.type(), row_count);
    Table::NameStringMap kept;
    for (const auto &[name, value] : column.properties().system())
        if (name.text().empty() || name.text().front() != '_') kept.set(name, value);
    column.properties().system() = std::move(kept);
    for (auto &[name, value] : properties.system()) column.properties().system().set(name, value);
    for (auto &[name, value] : properties.custom()) column.properties().custom().set(name, value);
    return column;
}

// ---- squash support ----

Expressions::Expression rewrite_squashmax_to_max(const Expressions::Expression &expression) {
    const std::optional<Expressions::Expression> rewritten = Expressions::rewrite_bottom_up(
        expression, [](const Expressions::Expression &e) -> std::optional<Expressions::Expression> {
            const Expressions::FunctionCall *call = e.as_function_call();
            if (!call) return std::nullopt;
            if (call->name() == "_squashmax") return Expressions::FunctionCall(e.origin(), "max", call->arguments());
            if (call->name() == "_squashmin") return Expressions::FunctionCall(e.origin(), "min", call->arguments());
            return std::nullopt;
        });
    return rewritten ? *rewritten : expression;
}

} // namespace Vantrel::Genesis
