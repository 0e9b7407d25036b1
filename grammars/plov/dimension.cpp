#include "grammars/plov/dimension.hpp"

#include "grammars/tag_values.hpp"

namespace Vantrel::Grammars::Plov {

using SDL::SDLTag;
using SDL::SDLValue;

const TagGrammar &DimensionGroup::grammar() {
    static const TagGrammar grammar = TagGrammar().value("name", ValueType::string).any_further_values();
    return grammar;
}

std::unique_ptr<DimensionGroup> DimensionGroup::create(const std::string &name, const std::vector<SDLValue> &values,
                                                       const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    tag.add_value(text_value(name));
    for (const SDLValue &value : values) tag.add_value(value);
    return _built(std::move(tag));
}

const TagGrammar &Dimension::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value("name", ValueType::string)
                                          .optional_value("expression", ValueType::expression)
                                          .any_further_values()
                                          .attribute("suggested-dimension", ValueType::boolean)
                                          .attribute("label", ValueType::string)
                                          .attribute("format", ValueType::string)
                                          .attribute("sort-by", ValueType::expression)
                                          .attribute("duration", ValueType::boolean)
                                          .child(DimensionGroup::child_rule())
                                          .child(LegacyGroupLookup::child_rule(Occurs::at_most_once))
                                          .child(Property::child_rule())
                                          .child(CustomProperty::child_rule());
    return grammar;
}

std::unique_ptr<Dimension> Dimension::create(const std::string &name,
                                             const std::optional<Expressions::Expression> &expression,
                                             const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    tag.add_value(text_value(name));
    if (expression) tag.add_value(expression_value(*expression));
    return _built(std::move(tag));
}

void Dimension::set_label(const std::optional<std::string> &label) {
    _set_attribute("label", optional_value(label));
}

const TagGrammar &Rollup::grammar() {
    static const TagGrammar grammar = TagGrammar().value("source-name", ValueType::string);
    return grammar;
}

const TagGrammar &DateRollup::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .required_attribute("calendar", ValueType::string)
                                          .required_attribute("period-type", ValueType::string);
    return grammar;
}

std::unique_ptr<DateRollup> DateRollup::create(const std::string &source_name, const std::string &calendar,
                                               const std::string &period_type, const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    tag.add_value(text_value(source_name));
    tag.set_attribute(SDL::SDLAttribute("calendar", text_value(calendar)));
    tag.set_attribute(SDL::SDLAttribute("period-type", text_value(period_type)));
    return _built(std::move(tag));
}

} // namespace Vantrel::Grammars::Plov
