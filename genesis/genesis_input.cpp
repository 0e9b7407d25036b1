#include "genesis/genesis_input.hpp"

#include "common/vantrel_error.hpp"

namespace Vantrel::Genesis {

struct GenesisInput::Data {
    Data(Name name_, std::shared_ptr<const Table::RawTable> table_, Table::WorkingSetContainer top_set_)
        : name(std::move(name_)), table(std::move(table_)), top_set(std::move(top_set_)) {}
    Name name;
    std::shared_ptr<const Table::RawTable> table;
    Table::WorkingSetContainer top_set;
};

GenesisInput::GenesisInput(Name name, std::shared_ptr<const Table::RawTable> table, Table::WorkingSetContainer top_set) {
    VANTREL_ASSERT(table != nullptr);
    _data = std::make_shared<const Data>(std::move(name), std::move(table), std::move(top_set));
}

GenesisInput::GenesisInput(std::shared_ptr<const Table::RawTable> table) {
    VANTREL_ASSERT(table != nullptr);
    const std::uint32_t rows = table->row_count();
    _data = std::make_shared<const Data>(Name(), std::move(table), Table::WorkingSetContainer(rows));
}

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

} // namespace Vantrel::Genesis
