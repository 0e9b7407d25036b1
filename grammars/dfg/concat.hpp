// "concat": an operation that concatenates the tables of its inputs (the nodes whose edges lead
// into it, in edge order).
//
//     concat node-id=4
#pragma once

#include "grammars/dfg/node.hpp"

namespace Vantrel::Grammars::DFG {

class Concat : public TagClass<Concat, Operation> {
public:
    static inline const std::string keyword = "concat";
    static constexpr std::uint32_t kind_number = NodeKind::concat;
    using TagClass::TagClass;

    static std::unique_ptr<Concat> create(Origin origin) { return _built(_new_tag(std::move(origin))); }
};

} // namespace Vantrel::Grammars::DFG
