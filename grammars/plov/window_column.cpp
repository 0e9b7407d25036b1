#include "grammars/plov/window_column.hpp"

#include "grammars/tag_values.hpp"

namespace Vantrel::Grammars::Plov {

using SDL::SDLTag;

// The rows in the order of the family's messages.
const FamilyTable<WindowColumnBase> &WindowColumnBase::family_table() {
    using Row = FamilyTable<WindowColumnBase>::Row;
    static const FamilyTable<WindowColumnBase> table(std::vector<Row>{
        built_row<WindowColumnBase, WindowCalcDeprecated>(),
        built_row<WindowColumnBase, WindowCalcSet>(),
        built_row<WindowColumnBase, WindowColumn>(),
    });
    return table;
}

const TagGrammar &WindowCalcSet::grammar() {
    static const TagGrammar grammar = TagGrammar().value("name", ValueType::string);
    return grammar;
}

std::unique_ptr<WindowCalcSet> WindowCalcSet::create(const std::string &name, const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    tag.add_value(text_value(name));
    return _built(std::move(tag));
}

const TagGrammar &WindowColumn::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value("name", ValueType::string)
                                          .optional_value("expression", ValueType::expression)
                                          .any_further_values()
                                          .attribute("label", ValueType::string)
                                          .attribute("format", ValueType::string)
                                          .attribute("duration", ValueType::boolean)
                                          .attribute("always-sum-total", ValueType::boolean)
                                          .attribute("totals", ValueType::expression)
                                          .child(Property::child_rule())
                                          .child(CustomProperty::child_rule());
    return grammar;
}

namespace {

// The cast of the two column keywords, `Tag` a shared or a moved tag.
template <class Tag>
std::unique_ptr<WindowColumn> window_column_from(Tag &&tag) {
    if (tag.name() == WindowCalcDeprecated::keyword) return WindowCalcDeprecated::from_tag(std::forward<Tag>(tag));
    if (tag.name() != WindowColumn::keyword)
        throw SDLError(tag.origin(), Messages::invalid_family_tag_message(
                                         tag.name(), {WindowColumn::keyword, WindowCalcDeprecated::keyword}));
    return WindowColumn::cast_exact(std::forward<Tag>(tag));
}

} // namespace

std::unique_ptr<WindowColumn> WindowColumn::from_tag(const SDLTag &tag) { return window_column_from(tag); }

std::unique_ptr<WindowColumn> WindowColumn::from_tag(SDLTag &&tag) { return window_column_from(std::move(tag)); }

std::unique_ptr<WindowColumn> WindowColumn::create(Origin origin, const std::string &name,
                                                   const std::optional<Expressions::Expression> &expression) {
    SDLTag tag = _new_tag(std::move(origin));
    tag.add_value(text_value(name));
    if (expression) tag.add_value(expression_value(*expression));
    return _built(std::move(tag));
}

void WindowColumn::set_label(const std::optional<std::string> &label) { _set_attribute("label", optional_value(label)); }

void WindowColumn::set_format(const std::optional<std::string> &format) {
    _set_attribute("format", optional_value(format));
}

void WindowColumn::set_always_sum_total(std::optional<bool> always_sum_total) {
    _set_attribute("always-sum-total", optional_value(always_sum_total));
}

const TagGrammar &WindowCalcDeprecated::grammar() {
    static const TagGrammar grammar = TagGrammar().deprecated();
    return grammar;
}

} // namespace Vantrel::Grammars::Plov
