#include "expressions/builtin_functions.hpp"

#include <unordered_map>

namespace Vantrel::ExpressionSemantics::Evaluator {

namespace {

constexpr std::array<std::string_view, builtin_function_count> _names = {
    "_bool", "_c4", "_convert_date", "_d2", "_d3", "_debug",
    "_dimension_match", "_error_for", "_info_helper", "_is_in_period", "_is_in_raw", "_let",
    "_letref", "_multiselect", "_namedfilter", "_nosimpl", "_null_for", "_output_value",
    "_parse_as", "_period_match", "_previous", "_previous_slot", "_squashcount", "_squashmax",
    "_squashmin", "_stringswitch", "_throw_logic_error", "_unfilter", "_verbose", "abs",
    "age", "all", "and", "any", "arccos", "arcsin",
    "arctan", "argmax", "argmin", "ascii", "average", "bit_get",
    "blake2", "build_timestamp", "calc", "calc_custom_property", "calc_label", "calc_system_property",
    "capitalize", "case", "catch", "ceil", "change_dim", "chr",
    "coalesce", "coalesce_nth", "column_custom_property", "column_system_property", "concat", "const",
    "cos", "count", "osprel_custom_property", "osprel_system_property", "current_file", "current_user",
    "damerau", "date", "date_from_date_number", "date_number", "datetime", "day",
    "day_name", "dimaverage", "dimcount", "dimfirst", "dimgeomean", "dimintercept",
    "dimlast", "dimmax", "dimmedian", "dimmin", "dimmode", "dimpercentile",
    "dimslope", "dimstddev", "dimstddevp", "dimsum", "dmetaphone", "dmetaphone_alt",
    "double", "elapsed_time", "elapsed_time_in_seconds", "error", "eval", "exp",
    "extract", "extract_timestamp", "file_contents", "filter", "first", "fixed100",
    "floor", "fname", "format_date", "format_datetime", "format_number", "format_period",
    "format_time", "format_timevalue", "geomean", "group", "group_match", "harmean",
    "hour", "hours", "hyperloglog", "if", "index", "info",
    "input", "insert_decimal", "confluxer_regexp", "confluxer_regexp_value", "integer", "intercept",
    "interval_count", "is_error", "is_in", "is_in_formatted", "is_in_list", "is_null",
    "is_unknown", "isnull", "kahan_sum", "kilometers", "kurtosis", "last",
    "length", "levenshtein", "ln", "log10", "lower", "lpad",
    "ltrim", "lymtd", "lytd", "map_filename", "match", "max",
    "measure", "median", "miles", "min", "minute", "minutes",
    "mod", "mode", "month", "month_name", "mtd", "mul",
    "notnull", "now", "offset", "on_previous_row", "or", "param",
    "param_contains", "param_match", "parent", "parse_double", "parse_fixed100", "parse_float",
    "parse_integer", "pct_var", "percentile", "period", "period_calendar", "period_end",
    "period_start", "period_today", "period_type", "pow", "previous", "quarter",
    "random", "rank", "rank_in", "regexp", "regexp_subst", "regexp_value",
    "replace", "reverse", "rindex", "rolling", "round", "row_count",
    "row_number", "rpad", "rsubstr", "rtrim", "same_period", "scan",
    "second", "seconds", "sign", "sin", "skewness", "slope",
    "some", "soundex", "sqrt", "squash", "squash_right", "startswith",
    "stddev", "stddevp", "string", "string_agg", "substr", "sum",
    "switch", "table_custom_property", "table_system_property", "tan", "time_string", "time_value",
    "timevalue", "today", "token_count", "top", "translate", "trim",
    "trunc", "ts_current_day", "ts_current_half", "ts_current_month", "ts_current_quarter", "ts_current_tertile",
    "ts_current_week", "ts_current_year", "ts_half", "ts_half_to_date", "ts_month", "ts_month_to_date",
    "ts_offset", "ts_quarter", "ts_quarter_to_date", "ts_recent_day", "ts_recent_half", "ts_recent_month",
    "ts_recent_quarter", "ts_recent_tertile", "ts_recent_week", "ts_recent_year", "ts_rolling_days", "ts_rolling_halves",
    "ts_rolling_months", "ts_rolling_quarters", "ts_rolling_tertiles", "ts_rolling_weeks", "ts_rolling_years", "ts_same_month",
    "ts_same_quarter", "ts_same_year", "ts_tertile", "ts_tertile_to_date", "ts_week_to_date", "ts_year_to_date",
    "ucount", "upper", "user_property_contains", "value", "value_or", "week_date",
    "weekday", "weighted_median", "weighted_percentile", "year", "year_day", "ytd",
};

// Whether each function, by identifier, is annotated through a factory.
constexpr std::array<bool, builtin_function_count> _has_factory = {
    true, true, true, true, true, true, false, true, true, true, true, false,
    false, true, true, false, true, true, false, true, true, true, true, true,
    true, true, true, true, false, true, true, true, true, true, true, true,
    true, true, true, true, false, true, true, false, false, false, false, false,
    true, false, true, true, true, true, false, true, true, true, false, true,
    true, false, false, false, false, false, true, true, true, true, true, false,
    false, true, true, true, true, true, true, true, true, true, true, true,
    true, true, true, true, true, true, true, true, true, true, false, true,
    true, false, false, true, true, true, true, false, true, true, true, true,
    true, true, true, false, false, false, true, false, true, true, true, true,
    false, false, true, true, true, false, true, false, true, true, false, false,
    true, false, true, true, false, true, true, true, true, true, true, true,
    true, false, false, true, false, true, false, false, true, true, true, false,
    true, true, false, false, false, true, true, true, true, true, true, false,
    false, false, true, false, true, true, true, false, true, true, true, true,
    true, false, true, true, true, false, true, true, true, true, true, true,
    true, true, true, false, true, true, true, true, false, true, false, true,
    true, false, false, true, false, false, true, true, true, true, true, false,
    false, false, true, true, true, true, true, true, true, true, true, false,
    true, false, true, true, true, true, true, false, false, false, false, false,
    false, false, false, false, false, false, false, false, false, false, false, false,
    false, false, false, false, false, false, false, false, false, false, false, false,
    false, false, false, false, false, false, true, true, false, true, false, false,
    true, false, true, false, false, false,
};

bool _valid(std::int32_t id) { return id >= 0 && id < builtin_function_count; }

} // namespace

const std::array<std::string_view, builtin_function_count> &builtin_function_names() { return _names; }

std::optional<std::int32_t> builtin_function_id(std::string_view name) {
    static const std::unordered_map<std::string_view, std::int32_t> ids = [] {
        std::unordered_map<std::string_view, std::int32_t> map;
        for (std::int32_t id = 0; id < builtin_function_count; ++id) map.emplace(_names[id], id);
        return map;
    }();
    auto it = ids.find(name);
    if (it == ids.end()) return std::nullopt;
    return it->second;
}

bool builtin_function_has_factory(std::int32_t id) { return _valid(id) && _has_factory[id]; }

std::string annotated_call_class_name(std::string_view function_name) {
    std::string name = "Annotated";
    if (!function_name.empty() && function_name.front() == '_') name += "Internal";
    bool word_start = true;
    for (char c : function_name) {
        if (c == '_') {
            word_start = true;
            continue;
        }
        name += word_start && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        word_start = false;
    }
    name += "Call";
    return name;
}

} // namespace Vantrel::ExpressionSemantics::Evaluator
