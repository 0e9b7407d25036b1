// "remove-columns": an operation that passes its input on without the columns its "remove"
// children name (names compared without regard to case; a name the input lacks is ignored).
//
//     remove-columns node-id=4 {
//         remove "TempKey"
//         remove "Scratch"
//     }
#pragma once

#include "grammars/dfg/node.hpp"

#include <vector>

namespace Vantrel::Grammars::DFG {

class RemoveColumn : public TagClass<RemoveColumn> {
public:
    static inline const std::string keyword = "remove";
    // 'name', one string.
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string name() const { return _text(0); }

    static std::unique_ptr<RemoveColumn> create(const std::string &name) { return create(Origin(), name); }
    static std::unique_ptr<RemoveColumn> create(Origin origin, const std::string &name);
};

class RemoveColumns : public TagClass<RemoveColumns, Operation> {
public:
    static inline const std::string keyword = "remove-columns";
    static constexpr std::uint32_t kind_number = NodeKind::remove_columns;
    // One or more "remove" children.
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The "remove" children; at least one (asserted).
    std::vector<std::unique_ptr<RemoveColumn>> columns() const;

    static std::unique_ptr<RemoveColumns> create(std::vector<std::unique_ptr<RemoveColumn>> columns) {
        return create(Origin(), std::move(columns));
    }
    static std::unique_ptr<RemoveColumns> create(Origin origin, std::vector<std::unique_ptr<RemoveColumn>> columns);
};

} // namespace Vantrel::Grammars::DFG
