// "keep": an operation that passes on only the columns it names (in its input's column order).
//
//     keep "Region" "Sales"
//
// A keep without names validates (it passes on no column).
#pragma once

#include "grammars/dfg/node.hpp"

#include <vector>

namespace Vantrel::Grammars::DFG {

class Keep : public TagClass<Keep, Operation> {
public:
    static inline const std::string keyword = "keep";
    static constexpr std::uint32_t kind_number = NodeKind::keep;
    // Any number of 'names', strings.
    static const TagGrammar &grammar() {
        static const TagGrammar grammar = TagGrammar().value_list("names", ValueType::string);
        return grammar;
    }
    using TagClass::TagClass;

    // The names, as written.
    std::vector<std::string> names() const { return _texts(0); }

    // A keep without names; callers append the names as string values of the tag.
    static std::unique_ptr<Keep> create(Origin origin) { return _built(_new_tag(std::move(origin))); }
};

} // namespace Vantrel::Grammars::DFG
