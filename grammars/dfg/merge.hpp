// "merge": an operation over two arranged inputs that merges the second into the first on the
// columns both are arranged by; the keys are not stored in the tag.
//
//     merge node-id=7
//
// "keys-are-required-dimensions": the flag child of a "lookup" that makes the base columns of the
// lookup's keys the required dimensions of every column the lookup brings over.
#pragma once

#include "grammars/dfg/node.hpp"

namespace Vantrel::Grammars::DFG {

class Merge : public TagClass<Merge, Operation> {
public:
    static inline const std::string keyword = "merge";
    static constexpr std::uint32_t kind_number = NodeKind::merge;
    using TagClass::TagClass;

    static std::unique_ptr<Merge> create(Origin origin) { return _built(_new_tag(std::move(origin))); }
};

class KeysAreRequiredDimensions : public TagClass<KeysAreRequiredDimensions> {
public:
    static inline const std::string keyword = "keys-are-required-dimensions";
    using TagClass::TagClass;

    static std::unique_ptr<KeysAreRequiredDimensions> create(Origin origin) {
        return _built(_new_tag(std::move(origin)));
    }
};

} // namespace Vantrel::Grammars::DFG
