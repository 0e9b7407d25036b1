// The filter operations: they keep the rows of their input for which an expression holds.
//
//     filter `Sales > 100`
//     input-filter `Region = "North"` node-id=2      (the filters of an input)
//     parent-filter `Year = 2024`                    (the filters added with plovs)
//
// All three have the same form; "input-filter" and "parent-filter" build on "filter".
#pragma once

#include "grammars/dfg/node.hpp"

namespace Vantrel::Grammars::DFG {

class Filter : public TagClassWithSubclasses<Filter, Operation> {
public:
    static inline const std::string keyword = "filter";
    static constexpr std::uint32_t kind_number = NodeKind::filter;
    static constexpr const auto &keywords = filter_keywords;
    // 'expression', one expression.
    static const TagGrammar &grammar();
    using TagClassWithSubclasses::TagClassWithSubclasses;

    // The filter condition, as stored.
    Expressions::Expression expression() const { return _value(0).expression_value(); }

    static std::unique_ptr<Filter> create(Origin origin, const Expressions::Expression &expression);

protected:
    // The builders' step: the expression as the only value.
    static SDL::SDLTag _with_expression(SDL::SDLTag tag, const Expressions::Expression &expression);
};

class InputFilter : public TagClass<InputFilter, Filter> {
public:
    static inline const std::string keyword = "input-filter";
    static constexpr std::uint32_t kind_number = NodeKind::input_filter;
    using TagClass::TagClass;

    static std::unique_ptr<InputFilter> create(Origin origin, const Expressions::Expression &expression) {
        return _built(_with_expression(_new_tag(std::move(origin)), expression));
    }
};

class ParentFilter : public TagClass<ParentFilter, Filter> {
public:
    static inline const std::string keyword = "parent-filter";
    static constexpr std::uint32_t kind_number = NodeKind::parent_filter;
    using TagClass::TagClass;

    static std::unique_ptr<ParentFilter> create(Origin origin, const Expressions::Expression &expression) {
        return _built(_with_expression(_new_tag(std::move(origin)), expression));
    }
};

} // namespace Vantrel::Grammars::DFG
