// "diagnostic": a named text that goes with the file a "ledra-output" writes.
//
//     diagnostic "source" "nightly run"
#pragma once

#include "grammars/tag_class.hpp"

namespace Vantrel::Grammars::DFG {

class Diagnostic : public TagClass<Diagnostic> {
public:
    static inline const std::string keyword = "diagnostic";
    // 'name' and 'value', two strings.
    static const TagGrammar &grammar() {
        static const TagGrammar grammar = TagGrammar().value("name", ValueType::string).value("value", ValueType::string);
        return grammar;
    }
    using TagClass::TagClass;

    std::string name() const { return _text(0); }
    std::string value() const { return _text(1); }
};

} // namespace Vantrel::Grammars::DFG
