// The small tags below a "time-series" (time_series.hpp) and its ranges and variations:
//
//     time-series "Sales" {
//         date "Order date"
//         filter `'Status = "closed"`                joined with "and" to every generated calc
//         summary "Revenue" label="Rev"              a calc of the plan the series is made from
//         variations {
//             previous-year {
//                 difference label="vs. last year"   a comparison column against the variation
//                 percent-difference
//             }
//         }
//         property "Format" "#,##0"                  deprecated: a column property of the
//         custom-property "Owner" "Finance"          generated calcs (the older expansion only)
//     }
#pragma once

#include "grammars/plov/calc.hpp"
#include "grammars/tag_class.hpp"
#include "grammars/tag_values.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace Vantrel::Grammars::Plov {

// The deprecated "property" and "custom-property" of the time-series tags: a name and a value,
// both strings; always reported as deprecated. D gives the keyword.
template <class D>
class TimeSeriesPropertyTag : public TagClass<D> {
public:
    using TagClass<D>::TagClass;
    static const TagGrammar &grammar() {
        static const TagGrammar grammar =
            TagGrammar().deprecated().value("name", ValueType::string).value("value", ValueType::string);
        return grammar;
    }

    std::string name(const ParameterContext &context) const { return this->_text(0, context); }
    std::string value(const ParameterContext &context) const { return this->_text(1, context); }

    static std::unique_ptr<D> create(const std::string &name, const std::string &value) {
        SDL::SDLTag tag = TagClass<D>::_new_tag();
        add_texts(tag, {name, value});
        return TagClass<D>::_built(std::move(tag));
    }
};

class TimeSeriesPropertyDeprecated : public TimeSeriesPropertyTag<TimeSeriesPropertyDeprecated> {
public:
    static inline const std::string keyword = "property";
    using TimeSeriesPropertyTag::TimeSeriesPropertyTag;
};

class TimeSeriesCustomPropertyDeprecated : public TimeSeriesPropertyTag<TimeSeriesCustomPropertyDeprecated> {
public:
    static inline const std::string keyword = "custom-property";
    using TimeSeriesPropertyTag::TimeSeriesPropertyTag;
};

namespace TimeSeriesSubvariationKind {
inline constexpr std::uint32_t subvariation = 0; // abstract
inline constexpr std::uint32_t difference = 1;
inline constexpr std::uint32_t percent_difference = 2;
} // namespace TimeSeriesSubvariationKind

class TimeSeriesDifference;
class TimeSeriesPercentDifference;

// A comparison column of a previous variation against its earlier period; its label and format
// are read through `label` and `format`.
class TimeSeriesSubvariation : public TagFamily<TimeSeriesSubvariation> {
public:
    using Members = std::tuple<TimeSeriesDifference, TimeSeriesPercentDifference>;
    static constexpr std::uint32_t kind_number = TimeSeriesSubvariationKind::subvariation;
    static constexpr const char *family_name = "TimeSeriesSubvariation";
    static const TagGrammar &grammar();
    using TagFamily::TagFamily;

    std::optional<std::string> label(const ParameterContext &context) const { return _text_attribute("label", context); }
    std::optional<std::string> format(const ParameterContext &context) const {
        return _text_attribute("format", context);
    }
    std::vector<std::unique_ptr<TimeSeriesPropertyDeprecated>> properties_deprecated() const {
        return _children_of<TimeSeriesPropertyDeprecated>();
    }
    std::vector<std::unique_ptr<TimeSeriesCustomPropertyDeprecated>> custom_properties_deprecated() const {
        return _children_of<TimeSeriesCustomPropertyDeprecated>();
    }
};

// "difference": the range's value minus the variation's earlier value.
class TimeSeriesDifference : public TagClass<TimeSeriesDifference, TimeSeriesSubvariation> {
public:
    static inline const std::string keyword = "difference";
    static constexpr std::uint32_t kind_number = TimeSeriesSubvariationKind::difference;
    using TagClass::TagClass;
};

// "percent-difference": the same as a percentage of the earlier value.
class TimeSeriesPercentDifference : public TagClass<TimeSeriesPercentDifference, TimeSeriesSubvariation> {
public:
    static inline const std::string keyword = "percent-difference";
    static constexpr std::uint32_t kind_number = TimeSeriesSubvariationKind::percent_difference;
    using TagClass::TagClass;
};

// "filter" of a time series: an expression joined with "and" to every generated calc's condition.
class TimeSeriesFilter : public TagClass<TimeSeriesFilter> {
public:
    static inline const std::string keyword = "filter";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    Expressions::Expression expression(const ParameterContext &context) const;

    static std::unique_ptr<TimeSeriesFilter> create(const Expressions::Expression &expression,
                                                    const Origin &origin = Origin());
};

// "summary": names a calc of the plan from which the series' calcs are made. A second value (an
// expression) and the "filter" and "format" attributes are deprecated: only the older expansion
// reads them (through `second_value_expression`, `filter` and `format`).
class TimeSeriesSummary : public TagClass<TimeSeriesSummary> {
public:
    static inline const std::string keyword = "summary";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string name(const ParameterContext &context) const { return _text(0, context); }
    std::optional<Expressions::Expression> second_value_expression(const ParameterContext &context) const {
        return _optional_expression(1, context);
    }
    std::optional<std::string> label(const ParameterContext &context) const { return _text_attribute("label", context); }
    std::optional<std::string> format(const ParameterContext &context) const {
        return _text_attribute("format", context);
    }
    std::optional<Expressions::Expression> filter(const ParameterContext &context) const {
        return _expression_attribute("filter", context);
    }
    std::vector<std::unique_ptr<AutoCalcSet>> calc_sets() const { return _children_of<AutoCalcSet>(); }
    std::vector<std::unique_ptr<TimeSeriesPropertyDeprecated>> properties_deprecated() const {
        return _children_of<TimeSeriesPropertyDeprecated>();
    }
    std::vector<std::unique_ptr<TimeSeriesCustomPropertyDeprecated>> custom_properties_deprecated() const {
        return _children_of<TimeSeriesCustomPropertyDeprecated>();
    }

    static std::unique_ptr<TimeSeriesSummary> create(const std::string &name, const Origin &origin = Origin());
    void set_label(const std::optional<std::string> &label);
    // Inserts a "calc-set" child after the last one (at the end when there is none).
    void add_calc_set(std::unique_ptr<AutoCalcSet> calc_set) { _add_child<AutoCalcSet>(std::move(calc_set)); }
};

} // namespace Vantrel::Grammars::Plov
