// The variations of a time series: the children of its "variations" tag (time_series.hpp), the
// comparison series made for every range.
//
//     variations {
//         default label="Actual"                  the ranges themselves
//         previous-year {                         every range shifted back one year
//             difference
//             percent-difference label="% vs. last year"
//         }
//         previous-months 3                       one comparison per each of 3 earlier months
//         previous-range                          shifted back by the range's own length
//         prior-year                              deprecated (the older expansion only)
//     }
//
// The 20 variation kinds are one table (VANTREL_TIME_SERIES_VARIATIONS below): kind number,
// enumerator, class name, keyword, shape and the period element the expansion steps by. The
// table stands in the order of the casts' messages (alphabetical by keyword); the kind numbers
// follow the class tree in pre-order (siblings alphabetical by class name), so that the previous
// variations are the kinds 2 to 19 and those with a count 9 to 17:
//
//   TimeSeriesVariation (0)                       label, format, deprecated property children
//     TimeSeriesDefault (1)
//     TimeSeriesPreviousVariation (2)             ... and "difference", "percent-difference"
//       singular previous kinds (3-8, 18, 19)
//       TimeSeriesPreviousVariationWithCount (9)  ... and one integer count
//         plural previous kinds (10-17)
//     the deprecated prior-year kinds (20-22)
//
// Each class is the instance of TimeSeriesVariationOf for its kind, derived from the level its
// shape names. The grammar does not bound a count; the expansion does.
#pragma once

#include "grammars/plov/time_series_element.hpp"
#include "grammars/tag_class.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

// X(kind, enumerator, class, keyword, shape, element)
#define VANTREL_TIME_SERIES_VARIATIONS(X)                                                                             \
    X(1, default_variation, TimeSeriesDefault, "default", plain, "")                                                  \
    X(3, previous_day, TimeSeriesPreviousDay, "previous-day", previous, "day")                                        \
    X(10, previous_days, TimeSeriesPreviousDays, "previous-days", previous_counted, "day")                            \
    X(4, previous_half, TimeSeriesPreviousHalf, "previous-half", previous, "half")                                    \
    X(11, previous_halves, TimeSeriesPreviousHalves, "previous-halves", previous_counted, "half")                     \
    X(5, previous_month, TimeSeriesPreviousMonth, "previous-month", previous, "month")                                \
    X(12, previous_months, TimeSeriesPreviousMonths, "previous-months", previous_counted, "month")                    \
    X(6, previous_quarter, TimeSeriesPreviousQuarter, "previous-quarter", previous, "quarter")                        \
    X(13, previous_quarters, TimeSeriesPreviousQuarters, "previous-quarters", previous_counted, "quarter")            \
    X(7, previous_range, TimeSeriesPreviousRange, "previous-range", previous, "")                                     \
    X(14, previous_ranges, TimeSeriesPreviousRanges, "previous-ranges", previous_counted, "")                         \
    X(8, previous_tertile, TimeSeriesPreviousTertile, "previous-tertile", previous, "tertile")                        \
    X(15, previous_tertiles, TimeSeriesPreviousTertiles, "previous-tertiles", previous_counted, "tertile")            \
    X(18, previous_week, TimeSeriesPreviousWeek, "previous-week", previous, "week")                                   \
    X(16, previous_weeks, TimeSeriesPreviousWeeks, "previous-weeks", previous_counted, "week")                        \
    X(19, previous_year, TimeSeriesPreviousYear, "previous-year", previous, "year")                                   \
    X(17, previous_years, TimeSeriesPreviousYears, "previous-years", previous_counted, "year")                        \
    X(20, prior_year, TimeSeriesPriorYearDeprecated, "prior-year", deprecated, "")                                    \
    X(21, prior_year_difference, TimeSeriesPriorYearDifferenceDeprecated, "prior-year-difference", deprecated, "")    \
    X(22, prior_year_percent_difference, TimeSeriesPriorYearPercentDifferenceDeprecated,                              \
      "prior-year-percent-difference", deprecated, "")

namespace Vantrel::Grammars::Plov {

// plain: no values ("default"); previous: no values, subvariation children; previous_counted:
// the same with one count; deprecated: no values, always reported as deprecated.
enum class TimeSeriesVariationShape : std::uint8_t { plain, previous, previous_counted, deprecated };

struct TimeSeriesVariationRow {
    std::uint32_t kind;
    std::string_view keyword;
    TimeSeriesVariationShape shape;
    std::string_view element; // the period element stepped by; empty for none or the range's own
};

// The kinds in the order of the messages.
inline constexpr TimeSeriesVariationRow time_series_variation_rows[] = {
#define VANTREL_VARIATION_ROW(kind, enumerator, name, keyword, shape, element) \
    {kind, keyword, TimeSeriesVariationShape::shape, element},
    VANTREL_TIME_SERIES_VARIATIONS(VANTREL_VARIATION_ROW)
#undef VANTREL_VARIATION_ROW
};
inline constexpr std::size_t time_series_variation_count = std::size(time_series_variation_rows);

// The row of the kind (which must be a concrete kind).
constexpr const TimeSeriesVariationRow &time_series_variation_row(std::uint32_t kind) {
    return *std::find_if(std::begin(time_series_variation_rows), std::end(time_series_variation_rows),
                         [kind](const TimeSeriesVariationRow &row) { return row.kind == kind; });
}

template <std::uint32_t K>
class TimeSeriesVariationOf;

namespace detail {
template <std::size_t... I>
std::tuple<TimeSeriesVariationOf<time_series_variation_rows[I].kind>...>
time_series_variation_members(std::index_sequence<I...>);
} // namespace detail

class TimeSeriesVariation : public TagFamily<TimeSeriesVariation> {
public:
    enum Kind : std::uint32_t {
        time_series_variation = 0,                    // abstract
        time_series_previous_variation = 2,           // abstract
        time_series_previous_variation_with_count = 9, // abstract
#define VANTREL_VARIATION_KIND(kind, enumerator, ...) enumerator = kind,
        VANTREL_TIME_SERIES_VARIATIONS(VANTREL_VARIATION_KIND)
#undef VANTREL_VARIATION_KIND
    };
    static constexpr std::uint32_t kind_number = time_series_variation;
    static constexpr KindRange kinds{time_series_variation, prior_year_percent_difference};
    static constexpr const char *family_name = "TimeSeriesVariation";
    using Members =
        decltype(detail::time_series_variation_members(std::make_index_sequence<time_series_variation_count>()));
    static const FamilyTable<TimeSeriesVariation> &family_table();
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

    void set_label(const std::optional<std::string> &label);
    void set_format(const std::optional<std::string> &format);
};

// A comparison with the range shifted back: may ask for difference columns.
class TimeSeriesPreviousVariation : public TagFamily<TimeSeriesPreviousVariation, TimeSeriesVariation> {
public:
    static constexpr std::uint32_t kind_number = time_series_previous_variation;
    static constexpr KindRange kinds{time_series_previous_variation, previous_year};
    static constexpr const char *family_name = "TimeSeriesPreviousVariation";
    static const TagGrammar &grammar();
    using TagFamily::TagFamily;

    // The "difference" and "percent-difference" children, in document order.
    std::vector<std::unique_ptr<TimeSeriesSubvariation>> subvariations() const {
        return _children_of<TimeSeriesSubvariation>();
    }
    // Inserts after the last subvariation (at the end when there is none).
    void add_subvariation(std::unique_ptr<TimeSeriesSubvariation> subvariation) {
        _add_child<TimeSeriesSubvariation>(std::move(subvariation));
    }
};

// A previous variation repeated for a count of earlier steps.
class TimeSeriesPreviousVariationWithCount
    : public TagFamily<TimeSeriesPreviousVariationWithCount, TimeSeriesPreviousVariation> {
public:
    static constexpr std::uint32_t kind_number = time_series_previous_variation_with_count;
    static constexpr KindRange kinds{time_series_previous_variation_with_count, previous_years};
    static constexpr const char *family_name = "TimeSeriesPreviousVariationWithCount";
    static const TagGrammar &grammar();
    using TagFamily::TagFamily;

    // The count as written (no substitution, no bounds).
    std::int64_t count() const { return _value(0).integer_value(); }
};

// The grammar of the kinds of a shape (beyond their level's).
const TagGrammar &time_series_variation_grammar(TimeSeriesVariationShape shape);

namespace detail {
template <TimeSeriesVariationShape shape>
using TimeSeriesVariationLevel = std::conditional_t<
    shape == TimeSeriesVariationShape::previous, TimeSeriesPreviousVariation,
    std::conditional_t<shape == TimeSeriesVariationShape::previous_counted, TimeSeriesPreviousVariationWithCount,
                       TimeSeriesVariation>>;
} // namespace detail

// The class of the variation kind K.
template <std::uint32_t K>
class TimeSeriesVariationOf
    : public TagClass<TimeSeriesVariationOf<K>, detail::TimeSeriesVariationLevel<time_series_variation_row(K).shape>> {
    static constexpr const TimeSeriesVariationRow &_row = time_series_variation_row(K);
    using Tag = TagClass<TimeSeriesVariationOf<K>, detail::TimeSeriesVariationLevel<_row.shape>>;

public:
    static inline const std::string keyword{_row.keyword};
    static constexpr std::uint32_t kind_number = K;
    static constexpr TimeSeriesVariationShape shape = _row.shape;
    static constexpr std::string_view element = _row.element;
    static const TagGrammar &grammar() { return time_series_variation_grammar(shape); }
    using Tag::Tag;

    static std::unique_ptr<TimeSeriesVariationOf> create()
        requires(shape != TimeSeriesVariationShape::previous_counted)
    {
        return Tag::_built(Tag::_new_tag());
    }
    static std::unique_ptr<TimeSeriesVariationOf> create(std::int64_t count)
        requires(shape == TimeSeriesVariationShape::previous_counted)
    {
        SDL::SDLTag tag = Tag::_new_tag();
        tag.add_value(SDL::SDLValue(Origin(), count));
        return Tag::_built(std::move(tag));
    }
};

#define VANTREL_VARIATION_CLASS(kind, enumerator, name, ...) \
    using name = TimeSeriesVariationOf<TimeSeriesVariation::enumerator>;
VANTREL_TIME_SERIES_VARIATIONS(VANTREL_VARIATION_CLASS)
#undef VANTREL_VARIATION_CLASS

} // namespace Vantrel::Grammars::Plov
