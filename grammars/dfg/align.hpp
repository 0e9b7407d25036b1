// "align": an operation that aligns its two or more inputs on one column and gives as many
// outputs.
//
//     align "Date"
#pragma once

#include "grammars/dfg/node.hpp"

namespace Vantrel::Grammars::DFG {

class Align : public TagClass<Align, Operation> {
public:
    static inline const std::string keyword = "align";
    static constexpr std::uint32_t kind_number = NodeKind::align;
    // 'column-name', one string.
    static const TagGrammar &grammar() {
        static const TagGrammar grammar = TagGrammar().value("column-name", ValueType::string);
        return grammar;
    }
    using TagClass::TagClass;

    std::string column_name() const { return _text(0); }

    static std::unique_ptr<Align> create(const std::string &column_name) {
        SDL::SDLTag tag = _new_tag();
        tag.add_value(SDL::SDLValue(Origin(), column_name));
        return _built(std::move(tag));
    }
};

} // namespace Vantrel::Grammars::DFG
