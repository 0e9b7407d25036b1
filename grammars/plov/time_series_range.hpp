// The ranges of a time series: the children of its "ranges" tag (time_series.hpp).
//
//     ranges {
//         current-month label="This month"          the anchor date's month
//         year-to-date format="#,##0"               its year up to the anchor date
//         all-quarters                              every quarter, one range each
//         recent-months 6                           the anchor's month and the 5 before it
//         rolling-weeks 4 forward=true              one range over 4 weeks from the anchor's on
//         custom "Season" start=`date(2024,6,1)` end=`date(2024,8,31)`
//     }
//
// The 35 range kinds are one table (VANTREL_TIME_SERIES_RANGES below): kind number, enumerator,
// class name, keyword, shape and calendar period. The kind numbers follow the class names in
// alphabetical order (so "rolling", class TimeSeriesRollingDeprecated, comes between
// "rolling-days" and "rolling-halves"), and so do the keywords in the cast's message. Each class
// is the instance of TimeSeriesRangeOf for its kind; its checks and builders follow its shape:
//
//   fixed               no values ("current-month", "all-quarters", "year-to-date", ...);
//   fixed_deprecated    the same, always reported as deprecated ("months", "quarters");
//   custom              a name and the expressions "start" and "end" ("custom");
//   counted             one integer count and the boolean "forward" ("recent-*", "rolling-*");
//   counted_deprecated  one integer count, no "forward", always deprecated ("rolling").
//
// Every range accepts the attributes "label", "label-format" and "format" and the deprecated
// "property" and "custom-property" children. The grammar puts no bound on a count: the
// time-series expansion does.
#pragma once

#include "grammars/plov/time_series_element.hpp"
#include "grammars/tag_class.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

// X(kind, enumerator, class, keyword, shape, period)
#define VANTREL_TIME_SERIES_RANGES(X)                                                                  \
    X(1, all_halves, TimeSeriesAllHalves, "all-halves", fixed, "half")                                 \
    X(2, all_months, TimeSeriesAllMonths, "all-months", fixed, "month")                                \
    X(3, all_quarters, TimeSeriesAllQuarters, "all-quarters", fixed, "quarter")                        \
    X(4, all_tertiles, TimeSeriesAllTertiles, "all-tertiles", fixed, "tertile")                        \
    X(5, current_day, TimeSeriesCurrentDay, "current-day", fixed, "day")                               \
    X(6, current_half, TimeSeriesCurrentHalf, "current-half", fixed, "half")                           \
    X(7, current_month, TimeSeriesCurrentMonth, "current-month", fixed, "month")                       \
    X(8, current_quarter, TimeSeriesCurrentQuarter, "current-quarter", fixed, "quarter")               \
    X(9, current_tertile, TimeSeriesCurrentTertile, "current-tertile", fixed, "tertile")               \
    X(10, current_week, TimeSeriesCurrentWeek, "current-week", fixed, "week")                          \
    X(11, current_year, TimeSeriesCurrentYear, "current-year", fixed, "year")                          \
    X(12, custom, TimeSeriesCustom, "custom", custom, "")                                              \
    X(13, half_to_date, TimeSeriesHalfToDate, "half-to-date", fixed, "half")                           \
    X(14, month_to_date, TimeSeriesMonthToDate, "month-to-date", fixed, "month")                       \
    X(15, months, TimeSeriesMonthsDeprecated, "months", fixed_deprecated, "month")                     \
    X(16, quarter_to_date, TimeSeriesQuarterToDate, "quarter-to-date", fixed, "quarter")               \
    X(17, quarters, TimeSeriesQuartersDeprecated, "quarters", fixed_deprecated, "quarter")             \
    X(18, recent_days, TimeSeriesRecentDays, "recent-days", counted, "day")                            \
    X(19, recent_halves, TimeSeriesRecentHalves, "recent-halves", counted, "half")                     \
    X(20, recent_months, TimeSeriesRecentMonths, "recent-months", counted, "month")                    \
    X(21, recent_quarters, TimeSeriesRecentQuarters, "recent-quarters", counted, "quarter")            \
    X(22, recent_tertiles, TimeSeriesRecentTertiles, "recent-tertiles", counted, "tertile")            \
    X(23, recent_weeks, TimeSeriesRecentWeeks, "recent-weeks", counted, "week")                        \
    X(24, recent_years, TimeSeriesRecentYears, "recent-years", counted, "year")                        \
    X(25, rolling_days, TimeSeriesRollingDays, "rolling-days", counted, "day")                         \
    X(26, rolling, TimeSeriesRollingDeprecated, "rolling", counted_deprecated, "month")                \
    X(27, rolling_halves, TimeSeriesRollingHalves, "rolling-halves", counted, "half")                  \
    X(28, rolling_months, TimeSeriesRollingMonths, "rolling-months", counted, "month")                 \
    X(29, rolling_quarters, TimeSeriesRollingQuarters, "rolling-quarters", counted, "quarter")         \
    X(30, rolling_tertiles, TimeSeriesRollingTertiles, "rolling-tertiles", counted, "tertile")         \
    X(31, rolling_weeks, TimeSeriesRollingWeeks, "rolling-weeks", counted, "week")                     \
    X(32, rolling_years, TimeSeriesRollingYears, "rolling-years", counted, "year")                     \
    X(33, tertile_to_date, TimeSeriesTertileToDate, "tertile-to-date", fixed, "tertile")               \
    X(34, week_to_date, TimeSeriesWeekToDate, "week-to-date", fixed, "week")                           \
    X(35, year_to_date, TimeSeriesYearToDate, "year-to-date", fixed, "year")

namespace Vantrel::Grammars::Plov {

enum class TimeSeriesRangeShape : std::uint8_t { fixed, fixed_deprecated, custom, counted, counted_deprecated };

// One range kind of the table.
struct TimeSeriesRangeRow {
    std::uint32_t kind;
    std::string_view keyword;
    TimeSeriesRangeShape shape;
    std::string_view period; // the calendar period the kind works in; empty for "custom"
};

// The kinds in kind order: kind k is row k - 1.
inline constexpr TimeSeriesRangeRow time_series_range_rows[] = {
#define VANTREL_RANGE_ROW(kind, enumerator, name, keyword, shape, period) \
    {kind, keyword, TimeSeriesRangeShape::shape, period},
    VANTREL_TIME_SERIES_RANGES(VANTREL_RANGE_ROW)
#undef VANTREL_RANGE_ROW
};
inline constexpr std::size_t time_series_range_count = std::size(time_series_range_rows);

// The grammar of the kinds of a shape (beyond what every range accepts).
const TagGrammar &time_series_range_grammar(TimeSeriesRangeShape shape);

template <std::uint32_t K>
class TimeSeriesRangeOf;

namespace detail {
template <std::size_t... I>
std::tuple<TimeSeriesRangeOf<I + 1>...> time_series_range_members(std::index_sequence<I...>);
} // namespace detail

class TimeSeriesRange : public TagFamily<TimeSeriesRange> {
public:
    enum Kind : std::uint32_t {
        time_series_range = 0, // abstract
#define VANTREL_RANGE_KIND(kind, enumerator, ...) enumerator = kind,
        VANTREL_TIME_SERIES_RANGES(VANTREL_RANGE_KIND)
#undef VANTREL_RANGE_KIND
    };
    static constexpr std::uint32_t kind_number = time_series_range;
    static constexpr KindRange kinds{time_series_range, year_to_date};
    static constexpr const char *family_name = "TimeSeriesRange";
    using Members = decltype(detail::time_series_range_members(std::make_index_sequence<time_series_range_count>()));
    static const FamilyTable<TimeSeriesRange> &family_table();
    static const TagGrammar &grammar();
    using TagFamily::TagFamily;

    std::optional<std::string> label(const ParameterContext &context) const { return _text_attribute("label", context); }
    std::optional<std::string> label_format(const ParameterContext &context) const {
        return _text_attribute("label-format", context);
    }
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

// The class of the range kind K.
template <std::uint32_t K>
class TimeSeriesRangeOf : public TagClass<TimeSeriesRangeOf<K>, TimeSeriesRange> {
    static_assert(K >= 1 && K <= time_series_range_count);
    static constexpr const TimeSeriesRangeRow &_row = time_series_range_rows[K - 1];
    using Tag = TagClass<TimeSeriesRangeOf<K>, TimeSeriesRange>;

public:
    static inline const std::string keyword{_row.keyword};
    static constexpr std::uint32_t kind_number = K;
    static constexpr TimeSeriesRangeShape shape = _row.shape;
    static constexpr bool is_counted =
        shape == TimeSeriesRangeShape::counted || shape == TimeSeriesRangeShape::counted_deprecated;
    static constexpr bool is_custom = shape == TimeSeriesRangeShape::custom;
    static constexpr std::string_view period = _row.period;
    static const TagGrammar &grammar() { return time_series_range_grammar(shape); }
    using Tag::Tag;

    // The count as written (no substitution, no bounds).
    std::int64_t count() const
        requires is_counted
    {
        return this->_value(0).integer_value();
    }

    // A custom range's name and its bounds, substituted.
    std::string name(const ParameterContext &context) const
        requires is_custom
    {
        return this->_text(0, context);
    }
    Expressions::Expression start(const ParameterContext &context) const
        requires is_custom
    {
        return _required_expression("start", context);
    }
    Expressions::Expression end(const ParameterContext &context) const
        requires is_custom
    {
        return _required_expression("end", context);
    }

    static std::unique_ptr<TimeSeriesRangeOf> create()
        requires(!is_counted && !is_custom)
    {
        return Tag::_built(Tag::_new_tag());
    }
    static std::unique_ptr<TimeSeriesRangeOf> create(std::int64_t count)
        requires is_counted
    {
        SDL::SDLTag tag = Tag::_new_tag();
        tag.add_value(SDL::SDLValue(Origin(), count));
        return Tag::_built(std::move(tag));
    }
    static std::unique_ptr<TimeSeriesRangeOf> create(const std::string &name, const Expressions::Expression &start,
                                                     const Expressions::Expression &end)
        requires is_custom
    {
        SDL::SDLTag tag = Tag::_new_tag();
        tag.add_value(text_value(name));
        tag.set_attribute(SDL::SDLAttribute("start", expression_value(start)));
        tag.set_attribute(SDL::SDLAttribute("end", expression_value(end)));
        return Tag::_built(std::move(tag));
    }
    // Sets (or with no value removes) "forward".
    void set_forward(std::optional<bool> forward)
        requires(shape == TimeSeriesRangeShape::counted)
    {
        this->_set_attribute("forward", optional_value(forward));
    }

private:
    Expressions::Expression _required_expression(const std::string &name, const ParameterContext &context) const {
        std::optional<Expressions::Expression> ret = this->_expression_attribute(name, context);
        if (!ret) throw VANTREL_INTERNAL_ERROR("Invalid tag state");
        return *ret;
    }
};

#define VANTREL_RANGE_CLASS(kind, enumerator, name, ...) using name = TimeSeriesRangeOf<TimeSeriesRange::enumerator>;
VANTREL_TIME_SERIES_RANGES(VANTREL_RANGE_CLASS)
#undef VANTREL_RANGE_CLASS

// "today" of a time series (not a range): deprecated; the reference date of the older expansion,
// any values, only the first read.
class TimeSeriesTodayDeprecated : public TagClass<TimeSeriesTodayDeprecated> {
public:
    static inline const std::string keyword = "today";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The first value through the value form of the context's `apply`; empty without values.
    std::optional<SDL::SDLValue> value(const ParameterContext &context) const;

    static std::unique_ptr<TimeSeriesTodayDeprecated> create(const SDL::SDLValue &value);
};

} // namespace Vantrel::Grammars::Plov
