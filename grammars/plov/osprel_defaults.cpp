#include "grammars/plov/osprel_defaults.hpp"

#include "grammars/tag_values.hpp"

namespace Vantrel::Grammars::Plov {

const TagGrammar &DefaultCalendarOperation::grammar() {
    static const TagGrammar grammar = TagGrammar().value("default-calendar-name", ValueType::string);
    return grammar;
}

std::unique_ptr<DefaultCalendarOperation> DefaultCalendarOperation::create(const std::string &name,
                                                                           const Origin &origin) {
    SDL::SDLTag tag = _new_tag(origin);
    tag.add_value(text_value(name));
    return _built(std::move(tag));
}

const TagGrammar &DefaultSummary::grammar() {
    static const TagGrammar grammar =
        TagGrammar().value("name", ValueType::string).leading_value_child("column", ValueType::string);
    return grammar;
}

const TagGrammar &DefaultSummaries::grammar() {
    static const TagGrammar grammar = TagGrammar().child(DefaultSummary::child_rule());
    return grammar;
}

const TagGrammar &DimensionCategory::grammar() {
    static const TagGrammar grammar =
        TagGrammar().value("name", ValueType::string).leading_value_child("dimension", ValueType::string);
    return grammar;
}

const TagGrammar &DimensionCategories::grammar() {
    static const TagGrammar grammar = TagGrammar().child(DimensionCategory::child_rule());
    return grammar;
}

} // namespace Vantrel::Grammars::Plov
