#include "grammars/plov/time_series_variation.hpp"

namespace Vantrel::Grammars::Plov {

// The rows in the order of the family's messages; each level takes those of its kinds.
const FamilyTable<TimeSeriesVariation> &TimeSeriesVariation::family_table() {
    using Row = FamilyTable<TimeSeriesVariation>::Row;
    static const FamilyTable<TimeSeriesVariation> table(std::vector<Row>{
#define VANTREL_VARIATION_TABLE_ROW(kind, enumerator, name, ...) built_row<TimeSeriesVariation, name>(),
        VANTREL_TIME_SERIES_VARIATIONS(VANTREL_VARIATION_TABLE_ROW)
#undef VANTREL_VARIATION_TABLE_ROW
    });
    return table;
}

const TagGrammar &TimeSeriesVariation::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .attribute("label", ValueType::string)
                                          .attribute("format", ValueType::string)
                                          .child(TimeSeriesPropertyDeprecated::child_rule())
                                          .child(TimeSeriesCustomPropertyDeprecated::child_rule());
    return grammar;
}

void TimeSeriesVariation::set_label(const std::optional<std::string> &label) {
    _set_attribute("label", optional_value(label));
}

void TimeSeriesVariation::set_format(const std::optional<std::string> &format) {
    _set_attribute("format", optional_value(format));
}

const TagGrammar &TimeSeriesPreviousVariation::grammar() {
    static const TagGrammar grammar = TagGrammar().child(TimeSeriesSubvariation::child_rule("subvariation"));
    return grammar;
}

const TagGrammar &TimeSeriesPreviousVariationWithCount::grammar() {
    static const TagGrammar grammar = TagGrammar().value("count", ValueType::integer);
    return grammar;
}

const TagGrammar &time_series_variation_grammar(TimeSeriesVariationShape shape) {
    static const TagGrammar plain;
    static const TagGrammar deprecated = TagGrammar().deprecated();
    return shape == TimeSeriesVariationShape::deprecated ? deprecated : plain;
}

} // namespace Vantrel::Grammars::Plov
