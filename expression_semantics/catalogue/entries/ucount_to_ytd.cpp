// Catalogue entries: the functions from ucount to ytd.
#include "expression_semantics/catalogue/entries/catalogue_tables.hpp"

namespace Vantrel::ExpressionSemantics::CatalogueTables {

std::vector<EntryDefinition> ucount_to_ytd() {
    return {
        {{HoistedFunction("ucount", K::Integer,
                          {P{.name = "expression", .value_kind = K::Any, .argument_kind = "row-expression"}},
                          {.is_special_summary = true},
                          "Evaluate the given expression on all rows and count how      many "
                          "different values there are.")}},
        {{HoistedFunction("upper", K::String,
                          {P{.name = "string", .value_kind = K::String}},
                          {.calls_runtime = true},
                          "Return the upper-case variant of the given string.")}},
        {{HoistedFunction("user_property_contains", K::Dynamic,
                          {P{.name = "property_name", .value_kind = K::String},
                           P{.name = "value", .value_kind = K::String}},
                          {.simplified_away = true},
                          "Determine if a user property contains a given value.")}},
        {{HoistedFunction("value", K::Any,
                          {P{.name = "column_name", .value_kind = K::String, .argument_kind = "column-name"}},
                          {.handles_bad_arguments = true},
                          "Return the value of a column at the current input record.")}},
        {{HoistedFunction("value_or", K::Any,
                          {P{.name = "column_name", .value_kind = K::String, .argument_kind = "column-name"},
                           P{.name = "fallback", .value_kind = K::Any}},
                          {.simplified_away = true},
                          "Return the value of a column at the current input record, or a fallback "
                          "value if the column does not exist.")}},
        {{HoistedFunction("week_date", K::String,
                          {P{.name = "date", .value_kind = K::Date}},
                          {.simplified_away = true},
                          "Returns the ISO 8601 week date representation for the given date.")}},
        {{HoistedFunction("weekday", K::Integer,
                          {P{.name = "date", .value_kind = K::Date},
                           P{.optional = true, .name = "standard", .value_kind = K::String}},
                          {.calls_runtime = true},
                          "Returns the day of the week for the given date."),
          HoistedFunction("weekday", K::Integer,
                          {P{.name = "calendar", .value_kind = K::String, .argument_kind = "calendar"},
                           P{.name = "date", .value_kind = K::Date}},
                          {.calls_runtime = true},
                          "Returns the day of the week for the given date.")}},
        {{HoistedFunction("weighted_median", K::Double,
                          {P{.name = "expression", .value_kind = K::Number, .argument_kind = "row-expression"},
                           P{.name = "weight", .value_kind = K::Number, .argument_kind = "row-expression"}},
                          {.is_special_summary = true, .calls_runtime = true, .simplified_away = true},
                          "Evaluate the given expression on all rows and return      the given "
                          "weighted median.")}},
        {{HoistedFunction("weighted_percentile", K::Double,
                          {P{.name = "expression", .value_kind = K::Number, .argument_kind = "row-expression"},
                           P{.name = "weight", .value_kind = K::Number, .argument_kind = "row-expression"},
                           P{.name = "percentile", .value_kind = K::Number}},
                          {.is_special_summary = true, .calls_runtime = true},
                          "Evaluate the given expression on all rows and return      the given "
                          "weighted percentile.")}},
        {{HoistedFunction("year", K::Integer,
                          {P{.optional = true, .name = "calendar", .value_kind = K::String, .argument_kind = "calendar"},
                           P{.name = "date_or_period", .value_kind = K::DateOrPeriod}},
                          {.simplified_away = true},
                          "Return the year containing a date or period.")}},
        {{HoistedFunction("year_day", K::Integer,
                          {P{.optional = true, .name = "calendar", .value_kind = K::String, .argument_kind = "calendar"},
                           P{.name = "date", .value_kind = K::Date}},
                          {.simplified_away = true},
                          "Return the day of the year for a date.")}},
        {{HoistedFunction("ytd", K::Boolean,
                          {P{.optional = true, .name = "calendar", .value_kind = K::String, .argument_kind = "calendar"},
                           P{.name = "date_or_period", .value_kind = K::DateOrPeriod},
                           P{.optional = true, .name = "anchor", .value_kind = K::Date, .default_text = "default `today()`"}},
                          {.simplified_away = true},
                          "Determine if a date or period is within a year-to-date range.",
                          "Returns true if [date_or_period] and [anchor] are in the same      year "
                          "and [date_or_period] is before or equal to [anchor].            This is "
                          "shorthand for `ts_year_to_date([date_or_period], [anchor])`."),
          HoistedFunction("ytd", K::Boolean,
                          {P{.name = "calendar", .value_kind = K::String, .argument_kind = "calendar"},
                           P{.name = "date_or_period", .value_kind = K::DateOrPeriod},
                           P{.optional = true, .name = "anchor", .value_kind = K::Date, .default_text = "default `today()`"}},
                          {.simplified_away = true},
                          "Determine if a date or period is within a year-to-date range.",
                          "Returns true if [date_or_period] and [anchor] are in the same      year "
                          "and [date_or_period] is before or equal to [anchor].            This is "
                          "shorthand for `ts_year_to_date([date_or_period], [anchor])`.")}},
    };
}

} // namespace Vantrel::ExpressionSemantics::CatalogueTables
