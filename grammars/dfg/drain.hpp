// "drain": an output node that consumes its input and produces nothing.
//
//     drain node-id=9
#pragma once

#include "grammars/dfg/node.hpp"

namespace Vantrel::Grammars::DFG {

class Drain : public TagClass<Drain, Output> {
public:
    static inline const std::string keyword = "drain";
    static constexpr std::uint32_t kind_number = NodeKind::drain;
    using TagClass::TagClass;

    // A drain without "node-id" (the caller numbers it).
    static std::unique_ptr<Drain> create() { return _built(_new_tag()); }
};

} // namespace Vantrel::Grammars::DFG
