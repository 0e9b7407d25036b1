// Helpers of the genesis tests: the typed tables and quiet environment of the interpreter's tests,
// genesis inputs over them, and the names of the timers a call recorded.
#pragma once

#include "tests/expression_semantics/annotated/annotated_test_support.hpp"

#include "common/timer.hpp"
#include "genesis/genesis_input.hpp"

#include <memory>
#include <string>
#include <vector>

namespace genesis_test {

using namespace annotated_test;
using Vantrel::Genesis::GenesisInput;
using Vantrel::Table::WorkingSet;
using Vantrel::Table::WorkingSetContainer;

inline GenesisInput input_of(RawTable table) { return GenesisInput(std::make_shared<const RawTable>(std::move(table))); }

inline WorkingSet working_set(const std::vector<std::uint32_t> &rows) {
    return WorkingSet(rows.size(), rows.data());
}

inline std::vector<std::uint32_t> rows_of(const WorkingSetContainer &rows) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t p = 0; p < rows.row_count(); ++p) out.push_back(rows.row(p));
    return out;
}

// Records the names of the timers stopped on this thread while it lives (under a root timer of
// its own, so the thread's container is the one the calls below use).
class TimerNames {
public:
    TimerNames() : _container(Vantrel::get_or_create_active_container()), _first(_container->size()) {}
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (std::uint64_t id = _first; id < _container->size(); ++id) {
            const Vantrel::TimerInfo info = _container->info(id);
            if (!info.name.empty()) out.push_back(info.name);
        }
        return out;
    }
    bool has(const std::string &name) const {
        const std::vector<std::string> all = names();
        return std::find(all.begin(), all.end(), name) != all.end();
    }

private:
    Vantrel::TimerGuard _root;
    std::shared_ptr<Vantrel::detail::TimerContainer> _container;
    std::uint64_t _first;
};

} // namespace genesis_test
