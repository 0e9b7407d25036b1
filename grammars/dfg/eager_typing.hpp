// "eager-typing": a flag of a text input; when present, the text reader settles column types
// eagerly. Carries nothing.
#pragma once

#include "grammars/tag_class.hpp"

namespace Vantrel::Grammars::DFG {

class EagerTyping : public TagClass<EagerTyping> {
public:
    static inline const std::string keyword = "eager-typing";
    using TagClass::TagClass;
};

} // namespace Vantrel::Grammars::DFG
