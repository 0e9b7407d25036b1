#include "grammars/plov/time_series_range.hpp"

#include "grammars/parameter_context.hpp"

namespace Vantrel::Grammars::Plov {

// The rows in kind order, which is the order of the family's message.
const FamilyTable<TimeSeriesRange> &TimeSeriesRange::family_table() {
    using Row = FamilyTable<TimeSeriesRange>::Row;
    static const FamilyTable<TimeSeriesRange> table(std::vector<Row>{
#define VANTREL_RANGE_TABLE_ROW(kind, enumerator, name, ...) built_row<TimeSeriesRange, name>(),
        VANTREL_TIME_SERIES_RANGES(VANTREL_RANGE_TABLE_ROW)
#undef VANTREL_RANGE_TABLE_ROW
    });
    return table;
}

const TagGrammar &TimeSeriesRange::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .attribute("label", ValueType::string)
                                          .attribute("label-format", ValueType::string)
                                          .attribute("format", ValueType::string)
                                          .child(TimeSeriesPropertyDeprecated::child_rule())
                                          .child(TimeSeriesCustomPropertyDeprecated::child_rule());
    return grammar;
}

void TimeSeriesRange::set_label(const std::optional<std::string> &label) {
    _set_attribute("label", optional_value(label));
}

void TimeSeriesRange::set_format(const std::optional<std::string> &format) {
    _set_attribute("format", optional_value(format));
}

const TagGrammar &time_series_range_grammar(TimeSeriesRangeShape shape) {
    static const TagGrammar fixed;
    static const TagGrammar fixed_deprecated = TagGrammar().deprecated();
    static const TagGrammar custom = TagGrammar()
                                         .value("name", ValueType::string)
                                         .required_attribute("start", ValueType::expression)
                                         .required_attribute("end", ValueType::expression);
    static const TagGrammar counted =
        TagGrammar().value("count", ValueType::integer).attribute("forward", ValueType::boolean);
    // No "forward": there it is an unexpected attribute.
    static const TagGrammar counted_deprecated = TagGrammar().deprecated().value("count", ValueType::integer);
    switch (shape) {
    case TimeSeriesRangeShape::fixed: return fixed;
    case TimeSeriesRangeShape::fixed_deprecated: return fixed_deprecated;
    case TimeSeriesRangeShape::custom: return custom;
    case TimeSeriesRangeShape::counted: return counted;
    case TimeSeriesRangeShape::counted_deprecated: return counted_deprecated;
    }
    unreachable();
}

// Values are not examined: neither their number nor their type.
const TagGrammar &TimeSeriesTodayDeprecated::grammar() {
    static const TagGrammar grammar = TagGrammar().deprecated().any_further_values();
    return grammar;
}

std::optional<SDL::SDLValue> TimeSeriesTodayDeprecated::value(const ParameterContext &context) const {
    const SDL::SDLValue *first = _optional_value(0);
    if (!first) return std::nullopt;
    return context.apply(*first);
}

std::unique_ptr<TimeSeriesTodayDeprecated> TimeSeriesTodayDeprecated::create(const SDL::SDLValue &value) {
    SDL::SDLTag tag = _new_tag();
    tag.add_value(value);
    return _built(std::move(tag));
}

} // namespace Vantrel::Grammars::Plov
