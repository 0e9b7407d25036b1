// Catalogue entries: quarter to today, the table property functions and switch.
#include "expression_semantics/catalogue/entries/catalogue_tables.hpp"

namespace Vantrel::ExpressionSemantics::CatalogueTables {

std::vector<EntryDefinition> date_time_property_and_control_functions() {
    return {
        {{HoistedFunction("quarter", K::Integer,
                          {P{.optional = true, .name = "calendar", .value_kind = K::String, .argument_kind = "calendar"},
                           P{.name = "date_or_period", .value_kind = K::DateOrPeriod}},
                          {.simplified_away = true},
                          "Return the quarter number for a date or period.")}},
        {{HoistedFunction("rolling", K::Boolean,
                          {P{.optional = true, .name = "calendar", .value_kind = K::String, .argument_kind = "calendar"},
                           P{.name = "month_count", .value_kind = K::Integer},
                           P{.name = "date_or_period", .value_kind = K::DateOrPeriod},
                           P{.optional = true, .name = "anchor", .value_kind = K::Date, .default_text = "default `today()`"}},
                          {.simplified_away = true},
                          "Determine if a date or period is within a rolling month range.",
                          "Returns true if the month containing [date_or_period] is in the      "
                          "span of [month_count] months that ends with the month containing      "
                          "[anchor].            This looks at whole months, so even dates that "
                          "occur after the anchor are      still in the range if they occur in the "
                          "same month.            This is shorthand for "
                          "`ts_rolling_months([month_count], [date_or_period],      [anchor])`."),
          HoistedFunction("rolling", K::Boolean,
                          {P{.name = "month_count", .value_kind = K::Integer},
                           P{.name = "date_or_period", .value_kind = K::DateOrPeriod},
                           P{.name = "anchor", .value_kind = K::Date, .default_text = "default `today()`"},
                           P{.name = "year_offset", .value_kind = K::Integer, .default_text = "default `0`"}},
                          {.simplified_away = true},
                          "Determine if a date or period is within a rolling month range.")},
         {{1, "Deprecated use of rolling(): The year_offset argument is deprecated. Use "
              "`rolling([month_count], [date_or_period], ts_offset(\"year\", [year_offset], "
              "[date_or_period], [anchor]))` instead."}}},
        {{HoistedFunction("same_period", K::Period,
                          {P{.name = "period", .value_kind = K::Period},
                           P{.name = "string", .value_kind = K::String},
                           P{.optional = true, .name = "format", .value_kind = K::String, .argument_kind = "period-format"}},
                          {.simplified_away = true},
                          "Converts a string to a period with the same period_calendar as a "
                          "specified period."),
          HoistedFunction("same_period", K::Period,
                          {P{.name = "period", .value_kind = K::Period}, P{.name = "date", .value_kind = K::Date}},
                          {.simplified_away = true},
                          "Converts a date to a period with the same period_calendar as a "
                          "specified period.")}},
        {{HoistedFunction("second", K::Integer,
                          {P{.name = "datetime", .value_kind = K::DateTime}},
                          {.calls_runtime = true},
                          "Extract the second part from a datetime.")}},
        {{HoistedFunction("seconds", K::Integer,
                          {P{.name = "time", .value_kind = K::String}},
                          {.simplified_away = true},
                          "Return the number of seconds in a time string."),
          HoistedFunction("seconds", K::Integer,
                          {P{.name = "time", .value_kind = K::DateTime}},
                          {.simplified_away = true},
                          "Return the number of seconds in a datetime.")},
         {{0, "Deprecated use of seconds(): Use the datetime type rather than strings."}}},
        {{HoistedFunction("time_string", K::String,
                          {P{.name = "datetime", .value_kind = K::DateTime}},
                          {.calls_runtime = true},
                          "Returns the time part of a datetime.")}},
        {{HoistedFunction("time_value", K::Integer,
                          {P{.name = "time", .value_kind = K::String},
                           P{.optional = true, .name = "format", .value_kind = K::String, .default_text = "default `\"HH:MM:SS\"`"}},
                          {.simplified_away = true},
                          "Convert a time string into a number of seconds."),
          HoistedFunction("time_value", K::Integer,
                          {P{.name = "time", .value_kind = K::DateTime}},
                          {.simplified_away = true},
                          "Convert a time into a number of seconds.")}},
        {{HoistedFunction("timevalue", K::Integer,
                          {P{.name = "time", .value_kind = K::String},
                           P{.optional = true, .name = "format", .value_kind = K::String, .default_text = "default `\"HH:MM:SS\"`"}},
                          {.calls_runtime = true},
                          "Converts a time string into a number of seconds."),
          HoistedFunction("timevalue", K::Integer,
                          {P{.name = "time", .value_kind = K::DateTime}},
                          {.calls_runtime = true},
                          "Converts a datetime into a number of seconds.")}},
        {{HoistedFunction("today", K::Date,
                          {},
                          {.simplified_away = true},
                          "Return the date at the start of the script.")}},
        {{HoistedFunction("table_custom_property", K::String,
                          {P{.name = "property_name", .value_kind = K::String},
                           P{.optional = true, .name = "fallback", .value_kind = K::String}},
                          {},
                          "Returns the value of a custom property of the current table.")}},
        {{HoistedFunction("table_system_property", K::String,
                          {P{.name = "property_name", .value_kind = K::String},
                           P{.optional = true, .name = "fallback", .value_kind = K::String}},
                          {},
                          "Returns the value of a property of the current table.")}},
        {{HoistedFunction("switch", K::Any,
                          {P{.name = "value", .value_kind = K::Any},
                           P{.name = "candidate1", .value_kind = K::Any},
                           P{.name = "result1", .value_kind = K::Any},
                           P{.optional = true, .name = "...", .value_kind = K::Any},
                           P{.name = "fallback", .value_kind = K::Any}},
                          {},
                          "Evaluate one of several statements, depending on the value of an      "
                          "expression.",
                          "If [value] is equal to [candidate1], this returns [result1],      if "
                          "[value] is equal to [candidate2], this returns [result2], and so on.    "
                          "  If none of the candidates are matched, this returns the last "
                          "argument.            The types of all result arguments and the fallback "
                          "argument must be      convertible to some common type.            The "
                          "number of arguments must be even.            See also {case}.")}},
    };
}

} // namespace Vantrel::ExpressionSemantics::CatalogueTables
