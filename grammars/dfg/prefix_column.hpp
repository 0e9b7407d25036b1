// "prefix" inside a data input: a text put in front of the name of every column the input reads.
//
//     json-input "orders.json" {
//         prefix "order_"
//     }
//
// (The "prefix" node, an operation, is a class of its own.)
#pragma once

#include "grammars/tag_class.hpp"

namespace Vantrel::Grammars::DFG {

class PrefixColumn : public TagClass<PrefixColumn> {
public:
    static inline const std::string keyword = "prefix";
    // 'prefix', one string.
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The prefix text.
    std::string prefix() const { return _text(0); }

    static std::unique_ptr<PrefixColumn> create(Origin origin, const std::string &prefix);
};

} // namespace Vantrel::Grammars::DFG
