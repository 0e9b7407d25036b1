// The input of every genesis operation (summarising, crossing, filtering, calc columns, window
// construction): a table, the rows of it that belong to the input, the input's name and the
// freshness record of its data. A small value type over one shared, immutable data object.
#pragma once

#include "common/name.hpp"
#include "filesystem/freshness.hpp"
#include "table/raw_table.hpp"
#include "table/working_set.hpp"

#include <functional>
#include <memory>

namespace Vantrel::Genesis {

class GenesisInput {
public:
    struct GenesisInputData {
        GenesisInputData(Name name_, std::shared_ptr<const Table::RawTable> table_, FileSystem::Freshness freshness_,
                         Table::WorkingSetContainer top_set_)
            : name(std::move(name_)), table(std::move(table_)), top_set(std::move(top_set_)),
              freshness(std::move(freshness_)) {}

        const Name name;
        const std::shared_ptr<const Table::RawTable> table;
        const Table::WorkingSetContainer top_set;
        const FileSystem::Freshness freshness;
    };

    // "Assertion failed: table != nullptr" without a table.
    GenesisInput(Name name, std::shared_ptr<const Table::RawTable> table, const FileSystem::Freshness &freshness,
                 Table::WorkingSetContainer top_set);
    // An input made inside a genesis operation (a copy with computed columns, a side table, a
    // join's result): no freshness record of its own.
    GenesisInput(Name name, std::shared_ptr<const Table::RawTable> table, Table::WorkingSetContainer top_set);
    // No name, an empty freshness record, and all rows the table has now.
    explicit GenesisInput(std::shared_ptr<const Table::RawTable> table);

    // Each accessor fails "Assertion failed: _data" on a handle that holds no input (moved from).
    const Name &name() const;
    const Table::RawTable &table() const;
    const std::shared_ptr<const Table::RawTable> &shared_table() const;
    // The stored rows: a count, or the working set shared read-only (never copied); make it unique
    // before narrowing it.
    Table::WorkingSetContainer top_set() const;
    const FileSystem::Freshness &freshness() const;

private:
    std::shared_ptr<const GenesisInputData> _data;
};

// An input with two functions giving row selections on demand: the rows its consumer was built
// from (parent) and the rows the consumer works on now (current). Either may be empty.
struct GenesisInputWithWorkingSetMaterializers {
    using Materializer = std::function<Table::WorkingSetContainer()>;

    GenesisInputWithWorkingSetMaterializers(GenesisInput input_, Materializer parent_, Materializer current_)
        : input(std::move(input_)), parent_materializer(std::move(parent_)),
          current_materializer(std::move(current_)) {}

    GenesisInput input;
    Materializer parent_materializer;
    Materializer current_materializer;
};

} // namespace Vantrel::Genesis
