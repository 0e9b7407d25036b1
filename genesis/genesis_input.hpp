// The input of every genesis operation: one shared, immutable table, the rows of it that belong
// to the input (its top set) and the input's name; and an input paired with the two functions
// that hand out the row selections of its consumer on demand.
#pragma once

#include "common/name.hpp"
#include "table/raw_table.hpp"
#include "table/working_set.hpp"

#include <functional>
#include <memory>

namespace Vantrel::Genesis {

// A small value type: copies share one immutable data object.
class GenesisInput {
public:
    // "Assertion failed: table != nullptr" for a null table.
    GenesisInput(Name name, std::shared_ptr<const Table::RawTable> table, Table::WorkingSetContainer top_set);
    // An unnamed input of all rows of the table (its row count read now).
    explicit GenesisInput(std::shared_ptr<const Table::RawTable> table);

    // Every accessor fails "Assertion failed: _data" on a moved-from handle.
    const Name &name() const;
    const Table::RawTable &table() const;
    const std::shared_ptr<const Table::RawTable> &shared_table() const;
    // A shared copy of the stored container: a count is copied, a working set shared read-only.
    Table::WorkingSetContainer top_set() const;

private:
    struct Data;
    std::shared_ptr<const Data> _data;
};

using WorkingSetMaterializer = std::function<Table::WorkingSetContainer()>;

struct GenesisInputWithWorkingSetMaterializers {
    GenesisInput input;
    // The rows the input's consumer was built from.
    WorkingSetMaterializer parent_materializer;
    // The rows the consumer works on now; may return a container that holds nothing.
    WorkingSetMaterializer current_materializer;
};

} // namespace Vantrel::Genesis
