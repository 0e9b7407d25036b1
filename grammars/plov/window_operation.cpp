#include "grammars/plov/window_operation.hpp"

#include "grammars/parameter_context.hpp"
#include "grammars/plov/summary_window.hpp"
#include "grammars/tag_values.hpp"

namespace Vantrel::Grammars::Plov {

using SDL::SDLTag;

// The rows in the order of the family's messages: the six summary-window operations, then the
// others alphabetically.
const FamilyTable<WindowOperation> &WindowOperation::family_table() {
    using Row = FamilyTable<WindowOperation>::Row;
    static const FamilyTable<WindowOperation> table(std::vector<Row>{
        built_row<WindowOperation, SummaryWindowAuxTable>(),
        built_row<WindowOperation, SummaryWindowCrossFilter>(),
        built_row<WindowOperation, SummaryWindowCrossRemove>(),
        built_row<WindowOperation, SummaryWindowGroup>(),
        built_row<WindowOperation, SummaryWindowTotalsDeprecated>(),
        built_row<WindowOperation, SummaryWindowWithin>(),
        built_row<WindowOperation, WindowAdd>(),
        built_row<WindowOperation, WindowFilter>(),
        built_row<WindowOperation, WindowLookup>(),
        built_row<WindowOperation, WindowRemove>(),
        built_row<WindowOperation, WindowRename>(),
        built_row<WindowOperation, WindowReplace>(),
        built_row<WindowOperation, WindowSort>(),
    });
    return table;
}

const TagGrammar &WindowAdd::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value("name", ValueType::string)
                                          .value("expression", ValueType::expression)
                                          .attribute("label", ValueType::string)
                                          .attribute("format", ValueType::string)
                                          .attribute("time-zone", ValueType::string)
                                          .attribute("duration", ValueType::boolean)
                                          .attribute("always-sum-total", ValueType::boolean)
                                          .child(Property::child_rule())
                                          .child(CustomProperty::child_rule());
    return grammar;
}

Expressions::Expression WindowAdd::expression(const ParameterContext &context) const {
    return context.apply(_value(1).expression_value());
}

SDLTag WindowAdd::_add_tag(const std::string &keyword, const std::string &name,
                           const Expressions::Expression &expression, const Origin &origin) {
    SDLTag tag(origin, keyword);
    tag.add_value(text_value(name));
    tag.add_value(expression_value(expression));
    return tag;
}

std::unique_ptr<WindowAdd> WindowAdd::create(const std::string &name, const Expressions::Expression &expression,
                                             const Origin &origin) {
    return _built(_add_tag(keyword, name, expression, origin));
}

void WindowAdd::set_label(const std::optional<std::string> &label) { _set_attribute("label", optional_value(label)); }

void WindowAdd::set_format(const std::optional<std::string> &format) {
    _set_attribute("format", optional_value(format));
}

std::unique_ptr<WindowReplace> WindowReplace::create(const std::string &name, const Expressions::Expression &expression,
                                                     const Origin &origin) {
    return _built(_add_tag(keyword, name, expression, origin));
}

namespace {

const TagGrammar &expression_only_grammar() {
    static const TagGrammar grammar = TagGrammar().value("expression", ValueType::expression);
    return grammar;
}

} // namespace

const TagGrammar &WindowFilter::grammar() { return expression_only_grammar(); }

Expressions::Expression WindowFilter::expression(const ParameterContext &context) const {
    return context.apply(_value(0).expression_value());
}

std::unique_ptr<WindowFilter> WindowFilter::create(const Expressions::Expression &expression) {
    SDLTag tag = _new_tag();
    tag.add_value(expression_value(expression));
    return _built(std::move(tag));
}

const TagGrammar &WindowPlovFilter::grammar() { return expression_only_grammar(); }

Expressions::Expression WindowPlovFilter::expression(const ParameterContext &context) const {
    return context.apply(_value(0).expression_value());
}

std::unique_ptr<WindowPlovFilter> WindowPlovFilter::create(const Expressions::Expression &expression,
                                                           const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    tag.add_value(expression_value(expression));
    return _built(std::move(tag));
}

const TagGrammar &WindowLookup::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .child(DataInput::child_rule("input", Occurs::exactly_once))
                                          .child(LookupKey::child_rule())
                                          .child(LookupRangeKey::child_rule())
                                          .child(WindowLookupColumn::child_rule())
                                          .child(LookupResolveDuplicates::child_rule(Occurs::at_most_once));
    return grammar;
}

std::unique_ptr<DataInput> WindowLookup::input() const { return _required_child<DataInput>(); }

std::unique_ptr<WindowLookup> WindowLookup::create(std::unique_ptr<DataInput> input, const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    tag.add_child(input->release());
    return _built(std::move(tag));
}

const TagGrammar &WindowRemove::grammar() {
    static const TagGrammar grammar = TagGrammar().value("name", ValueType::string);
    return grammar;
}

std::unique_ptr<WindowRemove> WindowRemove::create(const std::string &name, const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    tag.add_value(text_value(name));
    return _built(std::move(tag));
}

const TagGrammar &WindowRename::grammar() {
    static const TagGrammar grammar =
        TagGrammar().value("old-name", ValueType::string).value("new-name", ValueType::string);
    return grammar;
}

std::unique_ptr<WindowRename> WindowRename::create(const std::string &old_name, const std::string &new_name,
                                                   const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    add_texts(tag, {old_name, new_name});
    return _built(std::move(tag));
}

const TagGrammar &WindowSort::grammar() {
    static const TagGrammar grammar = TagGrammar().child(Column::child_rule());
    return grammar;
}

std::unique_ptr<WindowSort> WindowSort::create(const Origin &origin) { return _built(_new_tag(origin)); }

} // namespace Vantrel::Grammars::Plov
