// "metadata": an operation that describes its input instead of passing it on; its one "type"
// child names the description ("columns": one row per input column).
//
//     metadata node-id=3 {
//         type "columns"
//     }
#pragma once

#include "grammars/dfg/node.hpp"

namespace Vantrel::Grammars::DFG {

class Metadata : public TagClass<Metadata, Operation> {
public:
    static inline const std::string keyword = "metadata";
    static constexpr std::uint32_t kind_number = NodeKind::metadata;
    // Exactly one "type" child holding one string.
    static const TagGrammar &grammar() {
        static const TagGrammar grammar = TagGrammar().value_child("type", ValueType::string, Occurs::exactly_once);
        return grammar;
    }
    using TagClass::TagClass;

    // The text of the first "type" child; InternalError "Invalid tag state" when there is none.
    std::string type() const;
};

} // namespace Vantrel::Grammars::DFG
