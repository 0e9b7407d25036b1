// "time-series": a calc source that defines, over one date column, ranges crossed with
// variations, applied to named summaries; the time-series expansion turns it into calcs.
//
//     time-series "Sales" label="Sales" {
//         date "Order date"                        a column, or an expression computing the date
//         anchor `date(2024, 6, 30)`               the reference date of the ranges
//         label-order "SERIES RANGE VARIATION"
//         filter `'Status = "closed"`
//         summary "Revenue"
//         ranges {
//             current-month
//             recent-months 6
//         }
//         variations {
//             default
//             previous-year
//         }
//         calc-set "Time series"
//     }
//
// Validation reports the children grouped by keyword in the order of its steps (date, today,
// anchor, label-format-deprecated, label-order, filter, summary, ranges, variations, calc-set,
// property, custom-property), not in document order.
#pragma once

#include "grammars/plov/calc.hpp"
#include "grammars/plov/column_operation.hpp"
#include "grammars/plov/time_series_element.hpp"
#include "grammars/plov/time_series_range.hpp"
#include "grammars/plov/time_series_variation.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Grammars::Plov {

// "ranges": the ranges of a time series, repeats allowed, in document order.
class TimeSeriesRanges : public TagClass<TimeSeriesRanges> {
public:
    static inline const std::string keyword = "ranges";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // Views of the range children (other children are skipped), in document order.
    std::vector<std::unique_ptr<TimeSeriesRange>> ranges() const { return _children_of<TimeSeriesRange>(); }

    static std::unique_ptr<TimeSeriesRanges> create(const Origin &origin = Origin());
    // Inserts the range after the last one (at the end when there is none).
    void add_range(std::unique_ptr<TimeSeriesRange> range) { _add_child<TimeSeriesRange>(std::move(range)); }
};

// "variations": the variations of a time series, repeats allowed, in document order.
class TimeSeriesVariations : public TagClass<TimeSeriesVariations> {
public:
    static inline const std::string keyword = "variations";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::vector<std::unique_ptr<TimeSeriesVariation>> variations() const { return _children_of<TimeSeriesVariation>(); }

    static std::unique_ptr<TimeSeriesVariations> create(const Origin &origin = Origin());
    void add_variation(std::unique_ptr<TimeSeriesVariation> variation) {
        _add_child<TimeSeriesVariation>(std::move(variation));
    }
};

class TimeSeries : public TagClass<TimeSeries, CalcSource> {
public:
    static inline const std::string keyword = "time-series";
    static constexpr std::uint32_t kind_number = ColumnOperationKind::time_series;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The series' name (the first value), substituted; empty without values.
    std::optional<std::string> first_string_value(const ParameterContext &context) const {
        return _optional_text(0, context);
    }
    std::optional<std::string> label(const ParameterContext &context) const { return _text_attribute("label", context); }
    // The value of the first "date" child through the value form of the context's `apply` (a
    // column name or an expression); InternalError "Invalid tag state" without a "date" child.
    SDL::SDLValue date(const ParameterContext &context) const;
    // The expression of the first "anchor" child, substituted; empty without one.
    std::optional<Expressions::Expression> anchor(const ParameterContext &context) const;
    std::optional<std::string> label_order(const ParameterContext &context) const {
        return _optional_child_text("label-order", context);
    }
    std::optional<std::string> label_format_deprecated(const ParameterContext &context) const {
        return _optional_child_text("label-format-deprecated", context);
    }
    // Views of the first child of each kind, or null.
    std::unique_ptr<TimeSeriesTodayDeprecated> today() const { return _first_child<TimeSeriesTodayDeprecated>(); }
    std::unique_ptr<TimeSeriesFilter> filter() const { return _first_child<TimeSeriesFilter>(); }
    std::unique_ptr<TimeSeriesRanges> ranges() const { return _first_child<TimeSeriesRanges>(); }
    std::unique_ptr<TimeSeriesVariations> variations() const { return _first_child<TimeSeriesVariations>(); }
    // Views of every child of the kind, in document order.
    std::vector<std::unique_ptr<TimeSeriesSummary>> summaries() const { return _children_of<TimeSeriesSummary>(); }
    std::vector<std::unique_ptr<AutoCalcSet>> calc_sets() const { return _children_of<AutoCalcSet>(); }
    std::vector<std::unique_ptr<TimeSeriesPropertyDeprecated>> properties_deprecated() const {
        return _children_of<TimeSeriesPropertyDeprecated>();
    }
    std::vector<std::unique_ptr<TimeSeriesCustomPropertyDeprecated>> custom_properties_deprecated() const {
        return _children_of<TimeSeriesCustomPropertyDeprecated>();
    }

    // A series over the date (a column name as a string value, or an expression value), named
    // when a name is given.
    static std::unique_ptr<TimeSeries> create(const std::optional<std::string> &name, const SDL::SDLValue &date,
                                              const Origin &origin = Origin());
    // Removes every "anchor" child; then, when an expression is given, puts a new "anchor" holding
    // it (tag and value with empty origins) where the first old one stood, or last. Used on owned
    // copies (`clone`): a view shares the request's tag, which would change with it.
    void set_anchor(const std::optional<Expressions::Expression> &anchor);
    void set_label_order(const std::optional<std::string> &order);
    // Each replaces the children of its keyword by the released tag (a null object only removes).
    void set_filter(const std::unique_ptr<TimeSeriesFilter> &filter) { _set_single_child<TimeSeriesFilter>(filter); }
    void set_ranges(const std::unique_ptr<TimeSeriesRanges> &ranges) { _set_single_child<TimeSeriesRanges>(ranges); }
    void set_variations(const std::unique_ptr<TimeSeriesVariations> &variations) {
        _set_single_child<TimeSeriesVariations>(variations);
    }
    // Each inserts after the last child of its kind (at the end when there is none).
    void add_summary(std::unique_ptr<TimeSeriesSummary> summary) { _add_child<TimeSeriesSummary>(std::move(summary)); }
    void add_calc_set(std::unique_ptr<AutoCalcSet> calc_set) { _add_child<AutoCalcSet>(std::move(calc_set)); }
};

} // namespace Vantrel::Grammars::Plov
