// "within": an operation that runs its contained operations within the groups of rows that its
// named columns define.
//
//     within "Region" "Year" node-id=6 {
//         add-columns { column "Rank" `row_number()` }
//         filter `Rank <= 3`
//     }
#pragma once

#include "grammars/dfg/node.hpp"

#include <string>
#include <vector>

namespace Vantrel::Grammars::DFG {

class Within : public TagClass<Within, Operation> {
public:
    static inline const std::string keyword = "within";
    static constexpr std::uint32_t kind_number = NodeKind::within;
    // 'columns', one or more strings; any operations as children.
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The names of the grouping columns; at least one (asserted).
    std::vector<std::string> columns() const;
    // The contained operations, in the order they run; other children are skipped.
    std::vector<std::unique_ptr<Operation>> operations() const { return _children_of<Operation>(); }

    // Adds the operation right after the last contained operation, or at the end; the operation
    // must own its tag.
    void add_operation(std::unique_ptr<Operation> operation);

    static std::unique_ptr<Within> create(Origin origin, std::vector<std::string> columns);
};

} // namespace Vantrel::Grammars::DFG
