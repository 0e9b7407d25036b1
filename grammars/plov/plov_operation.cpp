#include "grammars/plov/plov_operation.hpp"

#include "grammars/plov/jump.hpp"
#include "grammars/plov/summary_window.hpp"

#include "grammars/parameter_context.hpp"
#include "grammars/tag_values.hpp"

namespace Vantrel::Grammars::Plov {

// The rows in the order of the family's messages. "jump" stands twice: the plov's cast makes the
// current form from the first row; the deprecated form (same keyword) is made only where a
// window casts its "jump" children.
const FamilyTable<PlovOperation> &PlovOperation::family_table() {
    using Row = FamilyTable<PlovOperation>::Row;
    static const FamilyTable<PlovOperation> table(std::vector<Row>{
        built_row<PlovOperation, DetailWindow>(),
        built_row<PlovOperation, PlovFilter>(),
        built_row<PlovOperation, Jump>(),
        built_row<PlovOperation, JumpDeprecated>(),
        built_row<PlovOperation, SummaryWindow>(),
    });
    return table;
}

const TagGrammar &PlovFilter::grammar() {
    static const TagGrammar grammar = TagGrammar().value("expression", ValueType::expression);
    return grammar;
}

Expressions::Expression PlovFilter::expression(const ParameterContext &context) const {
    return context.apply(_value(0).expression_value());
}

std::unique_ptr<PlovFilter> PlovFilter::create(const Expressions::Expression &expression, const Origin &origin) {
    SDL::SDLTag tag = _new_tag(origin);
    tag.add_value(expression_value(expression));
    return _built(std::move(tag));
}

} // namespace Vantrel::Grammars::Plov
