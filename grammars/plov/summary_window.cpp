#include "grammars/plov/summary_window.hpp"

#include "grammars/parameter_context.hpp"
#include "grammars/tag_values.hpp"

namespace Vantrel::Grammars::Plov {

using SDL::SDLTag;
using SDL::SDLValue;

const TagGrammar &SummaryWindowDimension::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value("name", ValueType::string)
                                          .optional_value("expression", ValueType::expression)
                                          .any_further_values()
                                          .attribute("label", ValueType::string)
                                          .attribute("format", ValueType::string)
                                          .attribute("time-zone", ValueType::string)
                                          .attribute("sort-by", ValueType::expression)
                                          .attribute("duration", ValueType::boolean)
                                          .child(Property::child_rule())
                                          .child(CustomProperty::child_rule())
                                          .child(DateRollup::child_rule(Occurs::at_most_once));
    return grammar;
}

std::unique_ptr<SummaryWindowDimension> SummaryWindowDimension::create(const std::string &name) {
    return create(Origin(), name);
}

std::unique_ptr<SummaryWindowDimension> SummaryWindowDimension::create(Origin origin, const std::string &name) {
    SDLTag tag = _new_tag(std::move(origin));
    tag.add_value(text_value(name));
    return _built(std::move(tag));
}

void SummaryWindowDimension::set_expression(const std::optional<Expressions::Expression> &expression) {
    std::vector<SDLValue> values{_value(0)};
    if (expression) values.push_back(expression_value(*expression));
    _set_values(std::move(values));
}

const TagGrammar &SummaryWindowGroup::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value("dimension", ValueType::string)
                                          .value("value", ValueType::string)
                                          .attribute("filter", ValueType::expression);
    return grammar;
}

std::unique_ptr<SummaryWindowGroup> SummaryWindowGroup::create(const std::string &dimension, const std::string &value,
                                                               const std::optional<Expressions::Expression> &filter,
                                                               const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    add_texts(tag, {dimension, value});
    if (filter) tag.set_attribute(SDL::SDLAttribute("filter", expression_value(*filter)));
    return _built(std::move(tag));
}

// No count check: values after the second are neither refused nor read.
const TagGrammar &SummaryWindowTotalsDeprecated::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .deprecated()
                                          .value("name", ValueType::string)
                                          .optional_value("expression", ValueType::expression)
                                          .any_further_values();
    return grammar;
}

// At least one column, every one a string: the first position is required, the rest a list.
const TagGrammar &SummaryWindowWithin::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value("columns", ValueType::string)
                                          .value_list("columns", ValueType::string)
                                          .child(WindowOperation::child_rule("window operation"));
    return grammar;
}

std::vector<std::string> SummaryWindowWithin::columns(const ParameterContext &context) const {
    std::vector<std::string> ret = _texts(0, context);
    VANTREL_ASSERT(!ret.empty());
    return ret;
}

std::unique_ptr<SummaryWindowWithin> SummaryWindowWithin::create(const std::vector<std::string> &columns,
                                                                 const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    add_texts(tag, columns);
    return _built(std::move(tag));
}

const TagGrammar &SummaryWindowAuxTableDimension::grammar() {
    static const TagGrammar grammar = TagGrammar().value("dimension", ValueType::string);
    return grammar;
}

std::unique_ptr<SummaryWindowAuxTableDimension> SummaryWindowAuxTableDimension::create(const std::string &dimension,
                                                                                       const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    tag.add_value(text_value(dimension));
    return _built(std::move(tag));
}

const TagGrammar &SummaryWindowAuxTable::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value("name", ValueType::string)
                                          .attribute("filter", ValueType::expression)
                                          .child(SummaryWindowAuxTableDimension::child_rule());
    return grammar;
}

std::optional<Expressions::Expression> SummaryWindowAuxTable::raw_filter() const {
    const SDLValue *filter = sdl().find_attribute("filter");
    if (!filter) return std::nullopt;
    return filter->expression_value();
}

std::unique_ptr<SummaryWindowAuxTable> SummaryWindowAuxTable::create(const std::string &name,
                                                                     const std::optional<Expressions::Expression> &filter,
                                                                     const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    tag.add_value(text_value(name));
    if (filter) tag.set_attribute(SDL::SDLAttribute("filter", expression_value(*filter)));
    return _built(std::move(tag));
}

const TagGrammar &SummaryWindowCrossFilter::grammar() {
    static const TagGrammar grammar = TagGrammar().value("expression", ValueType::expression);
    return grammar;
}

std::unique_ptr<SummaryWindowCrossFilter> SummaryWindowCrossFilter::create(const Expressions::Expression &expression,
                                                                           const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    tag.add_value(expression_value(expression));
    return _built(std::move(tag));
}

const TagGrammar &SummaryWindowCrossRemove::grammar() {
    static const TagGrammar grammar = TagGrammar().value("calc-name", ValueType::string);
    return grammar;
}

std::unique_ptr<SummaryWindowCrossRemove> SummaryWindowCrossRemove::create(const std::string &calc_name,
                                                                           const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    tag.add_value(text_value(calc_name));
    return _built(std::move(tag));
}

const TagGrammar &SummaryWindowCross::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .child(SummaryWindowDimension::child_rule(Occurs::at_least_once))
                                          .child(WindowColumnBase::child_rule("window column"));
    return grammar;
}

std::vector<std::unique_ptr<SummaryWindowDimension>> SummaryWindowCross::dimensions() const {
    std::vector<std::unique_ptr<SummaryWindowDimension>> ret = _children_of<SummaryWindowDimension>();
    VANTREL_ASSERT(!ret.empty());
    return ret;
}

std::unique_ptr<SummaryWindowCross> SummaryWindowCross::create(std::unique_ptr<SummaryWindowDimension> dimension,
                                                               const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    tag.add_child(dimension->release());
    return _built(std::move(tag));
}

const TagGrammar &SummaryWindow::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .child(SummaryWindowDimension::child_rule())
                                          .child(SummaryWindowCross::child_rule(Occurs::at_most_once));
    return grammar;
}

std::unique_ptr<SummaryWindow> SummaryWindow::create(Origin origin) { return _built(_new_tag(std::move(origin))); }

void SummaryWindow::add_dimension(const std::string &name) { add_dimension(SummaryWindowDimension::create(name)); }

} // namespace Vantrel::Grammars::Plov
