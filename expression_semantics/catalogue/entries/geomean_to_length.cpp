// Catalogue entries: the functions from geomean to length.
#include "expression_semantics/catalogue/entries/catalogue_tables.hpp"

namespace Vantrel::ExpressionSemantics::CatalogueTables {

std::vector<EntryDefinition> geomean_to_length() {
    return {
        {{HoistedFunction("geomean", K::Double,
                          {P{.name = "expression", .value_kind = K::Number, .argument_kind = "row-expression"}},
                          {.is_summary = true, .uses_accumulator = true},
                          "Evaluate the given expression on all rows and return      the geometric "
                          "mean.")}},
        {{HoistedFunction("group", K::Boolean,
                          {P{.name = "dimension", .value_kind = K::String, .argument_kind = "column-name", .names_group = true},
                           P{.name = "groupname", .value_kind = K::String}},
                          {.simplified_away = true},
                          "Simplifies to the named-group predicate for the given      dimension "
                          "and group name")}},
        {{HoistedFunction("group_match", K::Boolean,
                          {P{.name = "name", .value_kind = K::String}},
                          {.simplified_away = true},
                          "Determine if the current user is in a given group.")}},
        {{HoistedFunction("harmean", K::Double,
                          {P{.name = "expression", .value_kind = K::Number, .argument_kind = "row-expression"}},
                          {.is_summary = true, .simplified_away = true},
                          "Evaluate the given expression on all rows and return      the harmonic "
                          "mean.")}},
        {{HoistedFunction("hour", K::Integer,
                          {P{.name = "datetime", .value_kind = K::DateTime},
                           P{.optional = true, .name = "timezone", .value_kind = K::String}},
                          {.calls_runtime = true},
                          "Extract the hour part from a datetime.")}},
        {{HoistedFunction("hours", K::Integer,
                          {P{.name = "time", .value_kind = K::String}},
                          {.simplified_away = true},
                          "Return the number of hours in a time string."),
          HoistedFunction("hours", K::Integer,
                          {P{.name = "time", .value_kind = K::DateTime}},
                          {.simplified_away = true},
                          "Return the number of hours in a datetime.")},
         {{0, "Deprecated use of hours(): Use the datetime type rather than strings."}}},
        {{HoistedFunction("hyperloglog", K::Integer,
                          {P{.name = "precision", .value_kind = K::Integer},
                           P{.name = "expression1", .value_kind = K::Any, .argument_kind = "row-expression"},
                           P{.optional = true, .name = "expression2", .value_kind = K::Any, .argument_kind = "row-expression"},
                           P{.optional = true, .name = "...", .value_kind = K::Any, .argument_kind = "row-expression"}},
                          {.is_special_summary = true, .calls_runtime = true, .uses_accumulator = true},
                          "Returns an estimate(!) of the number of unique      combinations of "
                          "[v1], [v2], etc. The [precision] argument must be      between 4 and "
                          "18. Higher precision means more memory use. This is a      pretty good "
                          "estimate with a very high likelyhood of being exactly the      dimcount "
                          "at low cardinalities (< ~80), yet is a single pass algorithm.      As "
                          "such, if all you use dimcounts for is to click on what you      "
                          "interpret as a \"high\" number or to get an \"idea\" about this or that,    "
                          "  this is the preferred alternative. It's fast and accurate enough for  "
                          "    those purposes.")}},
        {{HoistedFunction("if", K::Any,
                          {P{.name = "condition", .value_kind = K::Boolean},
                           P{.name = "if_true", .value_kind = K::Any},
                           P{.name = "if_false", .value_kind = K::Any}},
                          {.handles_bad_arguments = true},
                          "Conditionally evaluate another expression.",
                          "If [condition] is true then [if_true] is evaluated, otherwise      "
                          "[if_false] is evaluated.      The types of [if_true] and [if_false] "
                          "must be convertible to some common      type.  For example, if one is "
                          "\"fixed100\" and the other is \"integer\", the      resulting type is "
                          "\"fixed100\".")}},
        {{HoistedFunction("index", K::Integer,
                          {P{.name = "string", .value_kind = K::String},
                           P{.name = "substring", .value_kind = K::String}},
                          {.calls_runtime = true},
                          "Find a string within another string and return its position.")}},
        {{HoistedFunction("info", K::Any,
                          {P{.name = "expression", .value_kind = K::Any, .argument_kind = "row-expression"}},
                          {.is_summary = true, .uses_accumulator = true},
                          "If the given expression has the same result on every row, return      "
                          "that, otherwise produce an error.",
                          "Evaluate the given expression on some row (which one is      not "
                          "defined, as with `any()`) and pick the value. Then evaluate it on      "
                          "all rows and log errors for those rows where the value is different     "
                          " than the picked value.")}},
        {{HoistedFunction("input", K::Any,
                          {P{.name = "input_name", .value_kind = K::String, .argument_kind = "input-name"},
                           P{.name = "expression", .value_kind = K::Any}},
                          {.simplified_away = true},
                          "Select a named input for the subexpression to run on.")}},
        {{HoistedFunction("insert_decimal", K::Double,
                          {P{.name = "number", .value_kind = K::Number},
                           P{.name = "places", .value_kind = K::Integer}},
                          {.simplified_away = true},
                          "Inserts a decimal into a number.")}},
        {{HoistedFunction("confluxer_regexp", K::Boolean,
                          {P{.name = "string", .value_kind = K::String},
                           P{.name = "regex", .value_kind = K::String},
                           P{.optional = true, .name = "case_insensitive", .value_kind = K::Boolean, .default_text = "default `false`"}},
                          {.calls_runtime = true},
                          "`regexp()` as it exists in Confluxer")}},
        {{HoistedFunction("confluxer_regexp_value", K::String,
                          {P{.name = "v", .value_kind = K::String},
                           P{.name = "regex", .value_kind = K::String},
                           P{.optional = true, .name = "case_insensitive", .value_kind = K::Boolean, .default_text = "default `false`"}},
                          {.calls_runtime = true},
                          "`regexp_value()` as it exists in Confluxer")}},
        {{HoistedFunction("integer", K::Integer,
                          {P{.name = "number", .value_kind = K::Number}},
                          {},
                          "Convert a numeric value to an integer.",
                          "This is similar to `trunc([number])` except that the result is      an "
                          "integer.  It is recommended to use `trunc()` or `ceil()` or      "
                          "`floor()` or `round()` instead, because they are more explicit about    "
                          "  rounding.")}},
        {{HoistedFunction("intercept", K::Double,
                          {P{.name = "Y", .value_kind = K::Number, .argument_kind = "row-expression"},
                           P{.name = "X", .value_kind = K::Number, .argument_kind = "row-expression"}},
                          {.is_summary = true, .simplified_away = true},
                          "Calculate the intercept of a simple least-squares linear    regression "
                          "of two columns.")}},
        {{HoistedFunction("interval_count", K::Integer,
                          {P{.name = "calendar", .value_kind = K::String, .argument_kind = "calendar"},
                           P{.name = "from", .value_kind = K::Date},
                           P{.name = "to", .value_kind = K::Date},
                           P{.name = "interval", .value_kind = K::String}},
                          {},
                          "Return how many whole intervals fit between two dates"),
          HoistedFunction("interval_count", K::Integer,
                          {P{.name = "from", .value_kind = K::Period},
                           P{.name = "to", .value_kind = K::Period},
                           P{.name = "interval", .value_kind = K::String}},
                          {},
                          "Return how many whole intervals fit between two periods")}},
        {{HoistedFunction("is_error", K::Boolean,
                          {P{.name = "value", .value_kind = K::Any}},
                          {.simplified_away = true},
                          "Returns whether or not the given value is an unknown value.")},
         {{0, "Deprecated use of is_error(): Use `is_unknown([value])` instead."}}},
        {{HoistedFunction("is_in", K::Boolean,
                          {P{.name = "candidate", .value_kind = K::Any},
                           P{.optional = true, .name = "value1", .value_kind = K::Any},
                           P{.optional = true, .name = "value2", .value_kind = K::Any},
                           P{.optional = true, .name = "...", .value_kind = K::Any}},
                          {.handles_bad_arguments = true},
                          "Returns whether or not the given value is in the      subsequent list "
                          "of values.")}},
        {{HoistedFunction("is_in_formatted", K::Boolean,
                          {P{.name = "candidate", .value_kind = K::Any},
                           P{.name = "format", .value_kind = K::String},
                           P{.optional = true, .name = "value", .value_kind = K::Any},
                           P{.optional = true, .name = "...", .value_kind = K::Any}},
                          {.handles_bad_arguments = true},
                          "Returns whether or not the given value is in the      subsequent list "
                          "of values.")}},
        {{HoistedFunction("is_in_list", K::Boolean,
                          {P{.name = "candidate", .value_kind = K::String},
                           P{.name = "value_list", .value_kind = K::String},
                           P{.optional = true, .name = "delimiter", .value_kind = K::String, .description = "regex to split the delimited list on", .default_text = "default `\",\\\\s*\"`"}},
                          {.simplified_away = true},
                          "Shorthand for `is_in()` on a delimited list of strings")}},
        {{HoistedFunction("is_null", K::Boolean,
                          {P{.name = "value", .value_kind = K::Any}},
                          {.handles_bad_arguments = true, .simplified_away = true},
                          "Returns whether or not the given value is a null value.")}},
        {{HoistedFunction("is_unknown", K::Boolean,
                          {P{.name = "value", .value_kind = K::Any}},
                          {.handles_bad_arguments = true},
                          "Returns whether or not the given value is an unknown value.")}},
        {{HoistedFunction("isnull", K::Boolean,
                          {P{.name = "value", .value_kind = K::Any}},
                          {.handles_bad_arguments = true, .simplified_away = true},
                          "Returns whether or not the given value is a null value.")}},
        {{HoistedFunction("kahan_sum", K::Double,
                          {P{.name = "expression", .value_kind = K::Double, .argument_kind = "row-expression"}},
                          {.is_summary = true, .uses_accumulator = true},
                          "As `sum()`, but with countermeasures against floating      point "
                          "imprecision.",
                          "If you `sum()` a lot (millions) of floating point      values together, "
                          "the imprecision inherent in that can become      noticeable. If that "
                          "happens, use this function instead. It's about      half as fast but "
                          "will take much longer to run into this problem.")}},
        {{HoistedFunction("kilometers", K::Double,
                          {P{.name = "lat1", .value_kind = K::Number},
                           P{.name = "lon1", .value_kind = K::Number},
                           P{.name = "lat2", .value_kind = K::Number},
                           P{.name = "lon2", .value_kind = K::Number}},
                          {.calls_runtime = true})}},
        {{HoistedFunction("kurtosis", K::Double,
                          {P{.name = "expression", .value_kind = K::Number, .argument_kind = "row-expression"}},
                          {.is_summary = true, .simplified_away = true},
                          "Evaluate the given expression on all rows and return      the sample "
                          "excess kurtosis.")}},
        {{HoistedFunction("last", K::Any,
                          {P{.name = "expression", .value_kind = K::Any, .argument_kind = "row-expression"}},
                          {.is_summary = true, .uses_accumulator = true},
                          "Evaluate the given expression on the last record      in the working "
                          "set.")}},
        {{HoistedFunction("length", K::Integer,
                          {P{.name = "string", .value_kind = K::String}},
                          {.handles_bad_arguments = true, .calls_runtime = true},
                          "Return the length of a string.")}},
    };
}

} // namespace Vantrel::ExpressionSemantics::CatalogueTables
