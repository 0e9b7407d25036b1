#include "grammars/dfg/filter.hpp"

namespace Vantrel::Grammars::DFG {

const TagGrammar &Filter::grammar() {
    static const TagGrammar grammar = TagGrammar().value("expression", ValueType::expression);
    return grammar;
}

SDL::SDLTag Filter::_with_expression(SDL::SDLTag tag, const Expressions::Expression &expression) {
    tag.add_value(SDL::SDLValue(Origin(), expression, nullptr));
    return tag;
}

std::unique_ptr<Filter> Filter::create(Origin origin, const Expressions::Expression &expression) {
    return _built(_with_expression(_new_tag(std::move(origin)), expression));
}

} // namespace Vantrel::Grammars::DFG
