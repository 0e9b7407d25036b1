// "jump": an operation over two inputs that carries a selection from one part of a graph into
// another: the rows reaching its first input become a filter applied to its second input. It
// carries nothing but its node id.
//
//     jump node-id=6
#pragma once

#include "grammars/dfg/node.hpp"

namespace Vantrel::Grammars::DFG {

class Jump : public TagClass<Jump, Operation> {
public:
    static inline const std::string keyword = "jump";
    static constexpr std::uint32_t kind_number = NodeKind::jump;
    using TagClass::TagClass;

    static std::unique_ptr<Jump> create(Origin origin) { return _built(_new_tag(std::move(origin))); }
};

} // namespace Vantrel::Grammars::DFG
