#include "grammars/plov/input_add.hpp"

#include "grammars/parameter_context.hpp"
#include "grammars/tag_values.hpp"

namespace Vantrel::Grammars::Plov {

using SDL::SDLTag;

const TagGrammar &InputAdd::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value("name", ValueType::string)
                                          .value("expression", ValueType::expression)
                                          .attribute("label", ValueType::string)
                                          .attribute("format", ValueType::string)
                                          .attribute("required-dimension", ValueType::string)
                                          .attribute("summary-type", ValueType::string)
                                          .attribute("suggested-dimension", ValueType::boolean)
                                          .attribute("sort-by", ValueType::string)
                                          .attribute("sort-natural", ValueType::boolean)
                                          .attribute("duration", ValueType::boolean)
                                          .child(CustomProperty::child_rule())
                                          .child(Property::child_rule());
    return grammar;
}

Expressions::Expression InputAdd::expression(const ParameterContext &context) const {
    return context.apply(_value(1).as_expression());
}

SDLTag InputAdd::_add_tag(const std::string &keyword, const std::string &name,
                          const Expressions::Expression &expression, const Origin &origin) {
    SDLTag tag(origin, keyword);
    tag.add_value(text_value(name));
    tag.add_value(expression_value(expression));
    return tag;
}

std::unique_ptr<InputAdd> InputAdd::create(const std::string &name, const Expressions::Expression &expression,
                                           const Origin &origin) {
    return _built(_add_tag(keyword, name, expression, origin));
}

void InputAdd::set_label(const std::optional<std::string> &label) { _set_attribute("label", optional_value(label)); }

void InputAdd::set_format(const std::optional<std::string> &format) {
    _set_attribute("format", optional_value(format));
}

std::unique_ptr<InputReplace> InputReplace::create(const std::string &name, const Expressions::Expression &expression,
                                                   const Origin &origin) {
    return _built(_add_tag(keyword, name, expression, origin));
}

const TagGrammar &InputCopy::grammar() {
    static const TagGrammar grammar =
        TagGrammar().value("from", ValueType::string).value("to", ValueType::string);
    return grammar;
}

std::unique_ptr<InputCopy> InputCopy::create(const std::string &from, const std::string &to, const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    add_texts(tag, {from, to});
    return _built(std::move(tag));
}

} // namespace Vantrel::Grammars::Plov
