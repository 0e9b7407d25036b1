// Window lookup: columns of another table matched to the window's rows by key columns, appended
// to the window as summary columns. The window's aux tables get a null column of the same name
// and type (now for the registered ones, through the log for later ones), so that the window and
// its aux tables keep the same summary columns.
#include "genesis/plov_window_table.hpp"
#include "genesis/summary_window_support.hpp"

#include "table/lookup.hpp"

#include "common/vantrel_error.hpp"

namespace Vantrel::Genesis {

using Table::RawColumn;
using Table::RawTable;

namespace {

unsigned int resolve(const Table::TableBase &table, const Name &name, const Origin &origin) {
    const std::optional<unsigned int> index = Table::find_column(table, name);
    if (!index) throw VantrelError(origin, "Unknown column " + quoted(name));
    return *index;
}

} // namespace

void SummaryPlovWindowTableData::lookup(const Table::TableBase &other, const Table::WorkingSet *other_rows,
                                        const std::vector<GenesisLookupKey> &keys,
                                        const std::vector<GenesisLookupRangeKey> &range_keys,
                                        Table::LookupSummary summary, const std::vector<Name> &columns,
                                        const Origin &origin) {
    WindowEnv &window_env = env();
    std::vector<RawColumn> base_columns;
    for (const auto *vector : {&dimension_columns, &extra_summary_columns, &summary_columns})
        for (const RawColumn &column : *vector) base_columns.push_back(column.clone());
    Table::TableProperties base_properties;
    base_properties.set_locale(properties.locale());
    const RawTable base(std::move(base_properties), std::move(base_columns));

    std::vector<Table::LookupKey> lookup_keys;
    for (const GenesisLookupKey &key : keys) {
        Table::LookupKey resolved;
        resolved.lookup_column = resolve(other, key.lookup, origin);
        resolved.base_column = resolve(base, key.base, origin);
        lookup_keys.push_back(resolved);
    }
    std::vector<Table::LookupRangeKey> lookup_range_keys;
    for (const GenesisLookupRangeKey &key : range_keys) {
        Table::LookupRangeKey resolved;
        resolved.lookup_end_column = resolve(other, key.end, origin);
        resolved.lookup_begin_column = resolve(other, key.start, origin);
        resolved.base_column = resolve(base, key.base, origin);
        lookup_range_keys.push_back(resolved);
    }
    std::vector<unsigned int> value_columns;
    for (const Name &name : columns) value_columns.push_back(resolve(other, name, origin));

    std::vector<RawColumn> found =
        Table::lookup(base, row_indirection.maybe_readonly_working_set(), other, other_rows, summary,
                      std::move(lookup_keys), std::move(lookup_range_keys), std::move(value_columns), origin,
                      &window_env.logger, &window_env);

    WindowTransaction transaction(*this, false);
    for (RawColumn &column : found) {
        const Name name = column.name();
        const Table::ColumnType type = column.type();
        summary_columns.push_back(std::move(column));
        if (!nonaux_data) continue;
        for (PlovAuxTable &aux : nonaux_data->aux_tables) {
            SummaryPlovWindowTableData *aux_data = summary_data_of(aux);
            if (!aux_data) continue;
            RawColumn nulls(name, type.as_nullable(), physical_row_count(*aux_data));
            nulls.fill_with_null();
            aux_data->summary_columns.push_back(std::move(nulls));
        }
        WindowOperationRecord record;
        record.new_name = name;
        record.computed_type = type.as_nullable();
        nonaux_data->operation_log.push_back(std::move(record));
    }
    transaction.commit();
}

} // namespace Vantrel::Genesis
