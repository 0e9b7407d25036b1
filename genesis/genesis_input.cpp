#include "genesis/genesis_input.hpp"

#include "common/vantrel_error.hpp"

namespace Vantrel::Genesis {

namespace {

std::shared_ptr<const GenesisInput::GenesisInputData> _make_data(Name name, std::shared_ptr<const Table::RawTable> table,
                                                                 const FileSystem::Freshness &freshness,
                                                                 Table::WorkingSetContainer top_set) {
    VANTREL_ASSERT(table != nullptr);
    // One allocation for the data and its reference counts.
    return std::make_shared<const GenesisInput::GenesisInputData>(std::move(name), std::move(table), freshness,
                                                                  std::move(top_set));
}

} // namespace

GenesisInput::GenesisInput(Name name, std::shared_ptr<const Table::RawTable> table,
                           const FileSystem::Freshness &freshness, Table::WorkingSetContainer top_set)
    : _data(_make_data(std::move(name), std::move(table), freshness, std::move(top_set))) {}

GenesisInput::GenesisInput(Name name, std::shared_ptr<const Table::RawTable> table, Table::WorkingSetContainer top_set)
    : GenesisInput(std::move(name), std::move(table), FileSystem::Freshness(), std::move(top_set)) {}

GenesisInput::GenesisInput(std::shared_ptr<const Table::RawTable> table)
    : _data([&] {
          VANTREL_ASSERT(table != nullptr);
          const std::uint32_t rows = table->row_count();
          return _make_data(Name(), std::move(table), FileSystem::Freshness(), Table::WorkingSetContainer(rows));
      }()) {}

const Name &GenesisInput::name() const {
    VANTREL_ASSERT(_data);
    return _data->name;
}

const Table::RawTable &GenesisInput::table() const {
    VANTREL_ASSERT(_data);
    return *_data->table;
}

const std::shared_ptr<const Table::RawTable> &GenesisInput::shared_table() const {
    VANTREL_ASSERT(_data);
    return _data->table;
}

Table::WorkingSetContainer GenesisInput::top_set() const {
    VANTREL_ASSERT(_data);
    return _data->top_set.shared_copy();
}

const FileSystem::Freshness &GenesisInput::freshness() const {
    VANTREL_ASSERT(_data);
    return _data->freshness;
}

} // namespace Vantrel::Genesis
