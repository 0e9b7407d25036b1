// "send-breaks": an output that hands the breaks its input carries to the caller of the graph's
// run. It carries nothing but its node id and is only read from scripts.
//
//     send-breaks node-id=12
#pragma once

#include "grammars/dfg/node.hpp"

namespace Vantrel::Grammars::DFG {

class SendBreaks : public TagClass<SendBreaks, Output> {
public:
    static inline const std::string keyword = "send-breaks";
    static constexpr std::uint32_t kind_number = NodeKind::send_breaks;
    using TagClass::TagClass;
};

} // namespace Vantrel::Grammars::DFG
