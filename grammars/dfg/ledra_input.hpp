// "ledra-input": a data input that reads its table from a Ledra file.
//
//     input node-id=0 {
//         ledra-input "data/sales.ledra" name="sales"
//     }
#pragma once

#include "grammars/dfg/data_input.hpp"

namespace Vantrel::Grammars::DFG {

class LedraInput : public TagClass<LedraInput, NonPluginDataInput> {
public:
    static inline const std::string keyword = "ledra-input";
    static constexpr std::uint32_t kind_number = DataInputKind::ledra;
    // 'path', one string.
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The path of the Ledra file.
    std::string path() const { return _text(0); }

    static std::unique_ptr<LedraInput> create(const std::string &path);
    static std::unique_ptr<LedraInput> create(Origin origin, const std::string &path);
};

} // namespace Vantrel::Grammars::DFG
