#include "grammars/plov/input_filter.hpp"

#include "grammars/parameter_context.hpp"
#include "grammars/tag_values.hpp"

namespace Vantrel::Grammars::Plov {

using SDL::SDLTag;

const TagGrammar &InputFilter::grammar() {
    static const TagGrammar grammar = TagGrammar().value("expression", ValueType::expression);
    return grammar;
}

Expressions::Expression InputFilter::expression(const ParameterContext &context) const {
    return context.apply(_value(0).expression_value());
}

std::unique_ptr<InputFilter> InputFilter::create(const Expressions::Expression &expression) {
    return create(Origin(), expression);
}

std::unique_ptr<InputFilter> InputFilter::create(const Origin &origin, const Expressions::Expression &expression) {
    SDLTag tag = _new_tag(origin);
    tag.add_value(expression_value(expression));
    return _built(std::move(tag));
}

const TagGrammar &InputKeep::grammar() {
    static const TagGrammar grammar =
        TagGrammar().value_list("names-deprecated", ValueType::string).child(KeepColumn::child_rule());
    return grammar;
}

std::unique_ptr<InputKeep> InputKeep::create(const std::vector<std::string> &columns, const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    for (const std::string &column : columns) tag.add_child(KeepColumn::create(column)->release());
    return _built(std::move(tag));
}

const TagGrammar &InputRemove::grammar() {
    static const TagGrammar grammar = TagGrammar().value("name", ValueType::string);
    return grammar;
}

std::unique_ptr<InputRemove> InputRemove::create(const std::string &column, const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    tag.add_value(text_value(column));
    return _built(std::move(tag));
}

const TagGrammar &InputRename::grammar() {
    static const TagGrammar grammar =
        TagGrammar().value("old-name", ValueType::string).value("new-name", ValueType::string);
    return grammar;
}

std::unique_ptr<InputRename> InputRename::create(const std::string &old_name, const std::string &new_name,
                                                 const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    add_texts(tag, {old_name, new_name});
    return _built(std::move(tag));
}

const TagGrammar &InputSort::grammar() {
    static const TagGrammar grammar = TagGrammar().child(SortColumn::child_rule());
    return grammar;
}

std::unique_ptr<InputSort> InputSort::create(const Origin &origin) { return _built(_new_tag(origin)); }

} // namespace Vantrel::Grammars::Plov
