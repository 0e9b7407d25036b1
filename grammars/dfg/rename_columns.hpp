// "rename-columns": an operation that renames columns of its input, one "rename" child per
// column (a "from" naming no input column, or one column renamed twice, fails the run).
//
//     rename-columns node-id=5 {
//         rename from="Amt" to="Amount"
//     }
#pragma once

#include "grammars/dfg/node.hpp"

#include <vector>

namespace Vantrel::Grammars::DFG {

class RenameColumn : public TagClass<RenameColumn> {
public:
    static inline const std::string keyword = "rename";
    // "from" and "to", required strings.
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The current and the new name; InternalError "Invalid tag state" on a tag (never validated)
    // without the attribute.
    std::string from() const { return _required_text_attribute("from"); }
    std::string to() const { return _required_text_attribute("to"); }

    // "from" then "to", both attributes at the tag's origin.
    static std::unique_ptr<RenameColumn> create(Origin origin, const std::string &from, const std::string &to);
};

class RenameColumns : public TagClass<RenameColumns, Operation> {
public:
    static inline const std::string keyword = "rename-columns";
    static constexpr std::uint32_t kind_number = NodeKind::rename_columns;
    // One or more "rename" children.
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The "rename" children; at least one (asserted).
    std::vector<std::unique_ptr<RenameColumn>> columns() const;

    static std::unique_ptr<RenameColumns> create(std::vector<std::unique_ptr<RenameColumn>> columns) {
        return create(Origin(), std::move(columns));
    }
    static std::unique_ptr<RenameColumns> create(Origin origin, std::vector<std::unique_ptr<RenameColumn>> columns);
};

} // namespace Vantrel::Grammars::DFG
