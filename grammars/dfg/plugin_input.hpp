// "plugin-input": a data input that names a plug-in source by a path. The grammar validates it;
// nothing in this system reads from a plug-in yet.
//
//     input node-id=0 {
//         plugin-input "sources/crm"
//     }
#pragma once

#include "grammars/dfg/data_input.hpp"

#include <string>

namespace Vantrel::Grammars::DFG {

class PluginInput : public TagClass<PluginInput, DataInput> {
public:
    static inline const std::string keyword = "plugin-input";
    static constexpr std::uint32_t kind_number = DataInputKind::plugin;
    // 'path', one string.
    static const TagGrammar &grammar() {
        static const TagGrammar grammar = TagGrammar().value("path", ValueType::string);
        return grammar;
    }
    using TagClass::TagClass;

    // The path naming the plug-in source.
    std::string path() const { return _text(0); }
};

} // namespace Vantrel::Grammars::DFG
