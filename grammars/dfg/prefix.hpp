// "prefix": an operation that passes its input on with every column name preceded by a text.
//
//     prefix "budget_" node-id=4
//
// (The "prefix" child of a data input is `PrefixColumn`; the "prefix" child of a lookup is read by
// the lookup itself.)
#pragma once

#include "grammars/dfg/node.hpp"

namespace Vantrel::Grammars::DFG {

class Prefix : public TagClass<Prefix, Operation> {
public:
    static inline const std::string keyword = "prefix";
    static constexpr std::uint32_t kind_number = NodeKind::prefix;
    // 'prefix', one string.
    static const TagGrammar &grammar() {
        static const TagGrammar grammar = TagGrammar().value("prefix", ValueType::string);
        return grammar;
    }
    using TagClass::TagClass;

    // The prefix text, as written.
    std::string prefix() const { return _text(0); }

    static std::unique_ptr<Prefix> create(Origin origin, const std::string &prefix) {
        SDL::SDLTag tag = _new_tag(std::move(origin));
        tag.add_value(SDL::SDLValue(Origin(), prefix));
        return _built(std::move(tag));
    }
};

} // namespace Vantrel::Grammars::DFG
