#include "grammars/plov/time_series.hpp"

#include "grammars/parameter_context.hpp"
#include "grammars/tag_values.hpp"

namespace Vantrel::Grammars::Plov {

using SDL::SDLTag;
using SDL::SDLValue;

const TagGrammar &TimeSeriesRanges::grammar() {
    static const TagGrammar grammar = TagGrammar().child(TimeSeriesRange::child_rule("range"));
    return grammar;
}

std::unique_ptr<TimeSeriesRanges> TimeSeriesRanges::create(const Origin &origin) { return _built(_new_tag(origin)); }

const TagGrammar &TimeSeriesVariations::grammar() {
    static const TagGrammar grammar = TagGrammar().child(TimeSeriesVariation::child_rule("variation"));
    return grammar;
}

std::unique_ptr<TimeSeriesVariations> TimeSeriesVariations::create(const Origin &origin) {
    return _built(_new_tag(origin));
}

// The steps in their order; values after the name are neither refused nor read. The type of the
// date is the expansion's to check.
const TagGrammar &TimeSeries::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .optional_value("name", ValueType::string)
                                          .any_further_values()
                                          .attribute("label", ValueType::string)
                                          .value_child("date", ValueType::any, Occurs::exactly_once)
                                          .child(TimeSeriesTodayDeprecated::child_rule(Occurs::at_most_once))
                                          .value_child("anchor", ValueType::expression)
                                          .value_child("label-format-deprecated", ValueType::string)
                                          .value_child("label-order", ValueType::string)
                                          .child(TimeSeriesFilter::child_rule(Occurs::at_most_once))
                                          .child(TimeSeriesSummary::child_rule())
                                          .child(TimeSeriesRanges::child_rule(Occurs::at_most_once))
                                          .child(TimeSeriesVariations::child_rule(Occurs::at_most_once))
                                          .child(AutoCalcSet::child_rule())
                                          .child(TimeSeriesPropertyDeprecated::child_rule())
                                          .child(TimeSeriesCustomPropertyDeprecated::child_rule());
    return grammar;
}

SDLValue TimeSeries::date(const ParameterContext &context) const { return context.apply(_child_value("date")); }

std::optional<Expressions::Expression> TimeSeries::anchor(const ParameterContext &context) const {
    const SDLValue *anchor = _optional_child_value("anchor");
    if (!anchor) return std::nullopt;
    return context.apply(anchor->expression_value());
}

std::unique_ptr<TimeSeries> TimeSeries::create(const std::optional<std::string> &name, const SDLValue &date,
                                               const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    if (name) tag.add_value(text_value(*name));
    SDLTag date_tag(Origin(), "date");
    date_tag.add_value(date);
    tag.add_child(std::move(date_tag));
    return _built(std::move(tag));
}

void TimeSeries::set_anchor(const std::optional<Expressions::Expression> &anchor) {
    const std::size_t position = _remove_children([](const std::string &name) { return name == "anchor"; });
    if (!anchor) return;
    SDLTag tag(Origin(), "anchor");
    tag.add_value(expression_value(*anchor));
    _mutable_tag().insert_child(position, std::move(tag));
}

void TimeSeries::set_label_order(const std::optional<std::string> &order) {
    _set_value_child("label-order", optional_value(order));
}

} // namespace Vantrel::Grammars::Plov
