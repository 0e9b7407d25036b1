#include "grammars/plov/time_series_element.hpp"

#include "grammars/parameter_context.hpp"

namespace Vantrel::Grammars::Plov {

using SDL::SDLTag;

const TagGrammar &TimeSeriesSubvariation::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .attribute("label", ValueType::string)
                                          .attribute("format", ValueType::string)
                                          .child(TimeSeriesPropertyDeprecated::child_rule())
                                          .child(TimeSeriesCustomPropertyDeprecated::child_rule());
    return grammar;
}

const TagGrammar &TimeSeriesFilter::grammar() {
    static const TagGrammar grammar = TagGrammar().value("expression", ValueType::expression);
    return grammar;
}

Expressions::Expression TimeSeriesFilter::expression(const ParameterContext &context) const {
    return context.apply(_value(0).expression_value());
}

std::unique_ptr<TimeSeriesFilter> TimeSeriesFilter::create(const Expressions::Expression &expression,
                                                           const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    tag.add_value(expression_value(expression));
    return _built(std::move(tag));
}

// Values after the second are neither refused nor read.
const TagGrammar &TimeSeriesSummary::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value("name", ValueType::string)
                                          .optional_value("expression-deprecated", ValueType::expression)
                                          .any_further_values()
                                          .attribute("filter", ValueType::expression)
                                          .attribute("label", ValueType::string)
                                          .attribute("format", ValueType::string)
                                          .child(TimeSeriesPropertyDeprecated::child_rule())
                                          .child(TimeSeriesCustomPropertyDeprecated::child_rule())
                                          .child(AutoCalcSet::child_rule());
    return grammar;
}

std::unique_ptr<TimeSeriesSummary> TimeSeriesSummary::create(const std::string &name, const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    tag.add_value(text_value(name));
    return _built(std::move(tag));
}

void TimeSeriesSummary::set_label(const std::optional<std::string> &label) {
    _set_attribute("label", optional_value(label));
}

} // namespace Vantrel::Grammars::Plov
