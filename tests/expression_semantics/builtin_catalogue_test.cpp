// The real catalogue of the built-in functions: its size and order, its texts, the overloads that
// call shapes take, the name index and the column-argument map.
#include "expression_semantics/catalogue/builtin_catalogue.hpp"
#include "expression_semantics/catalogue/function_call_validator.hpp"
#include "expression_semantics/utils/call_arguments.hpp"
#include "expressions/builtin_functions.hpp"
#include "test_catalogue.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

using namespace Vantrel;
using namespace Vantrel::Expressions;
using namespace Vantrel::ExpressionSemantics;
using namespace Vantrel::ExpressionSemantics::Testing;

namespace {

using T = DFAToken;
using Evaluator::builtin_function_count;
using Evaluator::builtin_function_names;

const BuiltinFunction &entry(const std::string &name) { return entry_in(real_catalogue(), name); }

std::set<std::string> words(const std::string &text) {
    std::istringstream in(text);
    std::set<std::string> result;
    for (std::string word; in >> word;) result.insert(word);
    return result;
}

// The names of the entries of which some overload satisfies the predicate.
template <typename Predicate>
std::set<std::string> names_where(Predicate predicate) {
    std::set<std::string> names;
    for (const auto &[name, function] : real_catalogue().entries())
        for (const HoistedFunction &signature : function->signatures)
            if (predicate(signature)) names.insert(name);
    return names;
}

std::string text(const char *t) { return t ? t : "<none>"; }

bool same_parameters(const BuiltinParameter &a, const BuiltinParameter &b) {
    return a.optional == b.optional && text(a.name) == text(b.name) && a.value_kind == b.value_kind &&
           text(a.description) == text(b.description) && text(a.default_text) == text(b.default_text) &&
           a.keywords == b.keywords && text(a.argument_kind) == text(b.argument_kind) &&
           a.names_group == b.names_group && a.names_dimension == b.names_dimension;
}

// Equal content, the function name aside.
bool same_content(const BuiltinFunction &a, const BuiltinFunction &b) {
    if (a.signatures.size() != b.signatures.size()) return false;
    for (std::size_t i = 0; i < a.signatures.size(); ++i) {
        const HoistedFunction &x = a.signatures[i];
        const HoistedFunction &y = b.signatures[i];
        if (x.result_kind != y.result_kind || text(x.description) != text(y.description) ||
            text(x.remarks) != text(y.remarks) || x.parameters.size() != y.parameters.size() ||
            x.min_args != y.min_args || x.extra_args != y.extra_args || x.is_summary != y.is_summary ||
            x.is_special_summary != y.is_special_summary || x.uses_side_table != y.uses_side_table ||
            x.order_dependent != y.order_dependent || x.handles_bad_arguments != y.handles_bad_arguments ||
            x.calls_runtime != y.calls_runtime || x.uses_accumulator != y.uses_accumulator ||
            x.simplified_away != y.simplified_away)
            return false;
        for (std::size_t p = 0; p < x.parameters.size(); ++p)
            if (!same_parameters(x.parameters[p], y.parameters[p])) return false;
    }
    return a.automaton.transitions == b.automaton.transitions &&
           a.automaton.keyword_states == b.automaton.keyword_states &&
           a.automaton.accepting == b.automaton.accepting && a.deprecations == b.deprecations &&
           a.result_token == b.result_token;
}

// What the catalogue makes of a call, with the table info of the typed test table: the call
// check's message when the call is refused; else the number of the overload it takes (from 1),
// followed by " deprecated" when that overload carries a deprecation text. Calls of internal
// functions pass the check unexamined; "no overload" when their automaton refuses them.
std::string outcome(const std::string &text) {
    const Expression expression = parse(text);
    const FunctionCall &call = call_of(expression);
    const Table::TableInfoForCalcCompiler *table = &typed_table_info();
    try {
        FunctionCallValidator::validate_call(call, table, real_catalogue());
    } catch (const VantrelError &e) {
        return e.full_message();
    }
    const BuiltinFunction &function = entry(call.name());
    const AutomatonWalk walk = function.automaton.walk(tokenize_arguments(call, table, real_catalogue()));
    const std::optional<std::size_t> signature = function.automaton.accepted_signature(walk.state);
    if (walk.failed_argument || !signature) return "no overload";
    std::string result = std::to_string(*signature + 1);
    if (function.deprecation(walk.state)) result += " deprecated";
    return result;
}

// The message of an argument that does not fit.
std::string misfit(int column, const std::string &function, const std::string &argument, const std::string &expected) {
    return "t.calc:1:" + std::to_string(column) + ": Error in call to " + function + "(): Argument is " + argument +
           " but expected " + expected;
}

std::string too_many(int column, const std::string &function) {
    return "t.calc:1:" + std::to_string(column) + ": Too many arguments in call to " + function + "()";
}

std::string too_few(const std::string &function) { return "t.calc:1:1: Not enough arguments in call to " + function + "()"; }

const std::string numbers = "double or fixed100 or integer";
const std::string extract_keywords = "a literal \"day\" or a literal \"half\" or a literal \"month\" or a literal "
                                     "\"quarter\" or string or a literal \"tertile\" or a literal \"week\" or a "
                                     "literal \"year\" or a literal \"year_day\"";

} // namespace

TEST(BuiltinCatalogue, EntriesInIdentifierOrder) {
    const FunctionSpecIndex &index = real_catalogue();
    ASSERT_EQ(index.size(), 282u);
    ASSERT_EQ(builtin_function_count, 282);
    std::size_t internal = 0;
    for (std::size_t id = 0; id < index.size(); ++id) {
        const auto &[name, function] = index.entries()[id];
        EXPECT_EQ(name, builtin_function_names()[id]) << id;
        EXPECT_EQ(index.find(name), function) << name;
        // Every overload carries the name of its key.
        for (const HoistedFunction &signature : function->signatures) EXPECT_STREQ(signature.name, name.c_str());
        if (name.front() == '_') {
            EXPECT_LT(id, 29u) << name;
            ++internal;
        }
    }
    EXPECT_EQ(internal, 29u);
    // Functions 122 and 123 are the regular expressions in the older scripting dialect.
    EXPECT_EQ(index.entries()[122].first, "confluxer_regexp");
    EXPECT_EQ(index.entries()[123].first, "confluxer_regexp_value");
    EXPECT_EQ(Evaluator::builtin_function_id("confluxer_regexp"), 122);
    EXPECT_EQ(index.entries()[74].first, "dimcount");
    EXPECT_EQ(index.entries()[270].first, "ucount");
    EXPECT_EQ(index.find("integ_regexp"), nullptr);
    EXPECT_EQ(index.find("conflux_regexp"), nullptr);
    // The list is built once: the same entries on every call.
    EXPECT_EQ(builtin_catalogue_entries(), index.entries());
}

TEST(BuiltinCatalogue, OverloadCountsAndDeprecations) {
    std::map<std::size_t, std::size_t> entries_by_overloads;
    std::size_t overloads = 0;
    std::size_t largest_automaton = 0;
    for (const auto &[name, function] : real_catalogue().entries()) {
        ++entries_by_overloads[function->signatures.size()];
        overloads += function->signatures.size();
        largest_automaton = std::max(largest_automaton, function->automaton.state_count());
    }
    EXPECT_EQ(overloads, 334u);
    EXPECT_EQ(entries_by_overloads, (std::map<std::size_t, std::size_t>{{1, 243}, {2, 32}, {3, 5}, {4, 1}, {8, 1}}));
    EXPECT_EQ(entry("date").signatures.size(), 4u);
    EXPECT_EQ(entry("period").signatures.size(), 8u);
    EXPECT_EQ(largest_automaton, 22u);

    // The 18 deprecated overloads with their texts; every accepting state that takes one of them
    // carries its text, and no other state carries any.
    struct Deprecated {
        const char *function;
        std::size_t overload;
        const char *text;
    };
    const std::vector<Deprecated> deprecated = {
        {"ascii", 0, "Deprecated use of ascii(): This does not work for all characters."},
        {"chr", 0, "Deprecated use of chr(): This does not work for all characters."},
        {"dmetaphone", 0, "Deprecated use of dmetaphone(): Use the two-argument version of `dmetaphone()` instead."},
        {"dmetaphone_alt", 0,
         "Deprecated use of dmetaphone_alt(): Use the two-argument version of `dmetaphone()` instead."},
        {"format_date", 2,
         "Deprecated use of format_date(): Use either the calendar/date variant or the date/format variant"},
        {"format_datetime", 2,
         "Deprecated use of format_datetime(): Use either the calendar/datetime variant or the datetime/format "
         "variant"},
        {"hours", 0, "Deprecated use of hours(): Use the datetime type rather than strings."},
        {"is_error", 0, "Deprecated use of is_error(): Use `is_unknown([value])` instead."},
        {"minutes", 0, "Deprecated use of minutes(): Use the datetime type rather than strings."},
        {"period_today", 0, "Deprecated use of period_today(): Use `period([calendar], today())` instead."},
        {"rolling", 1,
         "Deprecated use of rolling(): The year_offset argument is deprecated. Use `rolling([month_count], "
         "[date_or_period], ts_offset(\"year\", [year_offset], [date_or_period], [anchor]))` instead."},
        {"seconds", 0, "Deprecated use of seconds(): Use the datetime type rather than strings."},
        {"ts_month", 1,
         "Deprecated use of ts_month(): The year_offset argument is deprecated. Use `ts_month([month_number], "
         "[date_or_period], ts_offset(\"year\", [year_offset], [date_or_period], [anchor]))` instead."},
        {"ts_quarter", 1,
         "Deprecated use of ts_quarter(): The year_offset argument is deprecated. Use `ts_quarter([quarter_number], "
         "[date_or_period], ts_offset(\"year\", [year_offset], [date_or_period], [anchor]))` instead."},
        {"ts_recent_month", 1,
         "Deprecated use of ts_recent_month(): The year_offset argument is deprecated. Use "
         "`ts_recent_month([month_offset], [date_or_period], ts_offset(\"year\", [year_offset], [date_or_period], "
         "[anchor]))` instead."},
        {"ts_same_month", 0, "Deprecated use of ts_same_month(): Use `ts_current_month([date_or_period], [anchor])` instead."},
        {"ts_same_quarter", 0,
         "Deprecated use of ts_same_quarter(): Use `ts_current_quarter([date_or_period], [anchor])` instead."},
        {"ts_same_year", 0, "Deprecated use of ts_same_year(): Use `ts_current_year([date_or_period], [anchor])` instead."},
    };
    std::map<std::string, std::map<std::size_t, std::string>> expected;
    for (const Deprecated &d : deprecated) expected[d.function][d.overload] = d.text;
    std::map<std::string, std::map<std::size_t, std::string>> found;
    for (const auto &[name, function] : real_catalogue().entries()) {
        for (const auto &[state, signature] : function->automaton.accepting) {
            const std::string *warning = function->deprecation(state);
            auto wanted = expected.find(name);
            const bool deprecated_overload = wanted != expected.end() && wanted->second.count(signature);
            EXPECT_EQ(warning != nullptr, deprecated_overload) << name << " state " << int(state);
            if (warning) found[name][signature] = *warning;
        }
        for (const auto &[state, warning] : function->deprecations)
            EXPECT_TRUE(function->automaton.accepting.count(state)) << name;
    }
    EXPECT_EQ(found, expected);
    EXPECT_EQ(found.size(), 18u);
}

// The functions without a factory of annotated calls are exactly those whose overloads are all
// replaced during simplification.
TEST(BuiltinCatalogue, SimplifiedAwayEntriesAreTheNamesWithoutACallFactory) {
    std::size_t simplified_away = 0;
    for (std::int32_t id = 0; id < builtin_function_count; ++id) {
        const auto &[name, function] = real_catalogue().entries()[id];
        std::size_t marked = 0;
        for (const HoistedFunction &signature : function->signatures) marked += signature.simplified_away;
        const bool all = marked == function->signatures.size();
        EXPECT_EQ(all, !Evaluator::builtin_function_has_factory(id)) << name;
        simplified_away += all;
        // Only elapsed_time_in_seconds mixes: its datetime overload is rewritten, the other is not.
        if (marked && !all) {
            EXPECT_EQ(name, "elapsed_time_in_seconds");
        }
    }
    EXPECT_EQ(simplified_away, 108u);
}

// The result token of every entry, as the rule derives it from the result kinds; the lists are the
// tokens the entries are documented with.
TEST(BuiltinCatalogue, ResultTokens) {
    const std::vector<std::pair<T, std::string>> by_token = {
        {T::Boolean,
         "_bool _dimension_match _is_in_period _is_in_raw _multiselect _period_match all and bit_get "
         "group group_match confluxer_regexp is_error is_in is_in_formatted is_in_list is_null is_unknown "
         "isnull lymtd lytd mtd notnull or param_contains param_match regexp rolling some startswith "
         "ts_current_day ts_current_half ts_current_month ts_current_quarter ts_current_tertile "
         "ts_current_week ts_current_year ts_half ts_half_to_date ts_month ts_month_to_date ts_quarter "
         "ts_quarter_to_date ts_recent_day ts_recent_half ts_recent_month ts_recent_quarter "
         "ts_recent_tertile ts_recent_week ts_recent_year ts_rolling_days ts_rolling_halves "
         "ts_rolling_months ts_rolling_quarters ts_rolling_tertiles ts_rolling_weeks ts_rolling_years "
         "ts_same_month ts_same_quarter ts_same_year ts_tertile ts_tertile_to_date ts_week_to_date "
         "ts_year_to_date ytd"},
        {T::Double,
         "_c4 _d2 _d3 abs arccos arcsin arctan average ceil cos dimaverage dimgeomean dimintercept dimmax "
         "dimmedian dimmin dimpercentile dimslope dimstddev dimstddevp double exp floor geomean harmean "
         "insert_decimal intercept kahan_sum kilometers kurtosis ln log10 median miles mod parse_double "
         "parse_float pct_var percentile pow random round sin skewness slope sqrt stddev stddevp tan "
         "trunc weighted_median weighted_percentile"},
        {T::Unknown,
         "_convert_date _debug _error_for _info_helper _let _letref _namedfilter _nosimpl _null_for "
         "_output_value _parse_as _previous _previous_slot _squashmax _squashmin _unfilter _verbose any "
         "argmax argmin calc case catch change_dim coalesce coalesce_nth const dimfirst dimlast dimmode "
         "dimsum dmetaphone error eval filter first fname if info input last max measure min mode mul "
         "offset on_previous_row parent previous squash squash_right sum switch top "
         "user_property_contains value value_or"},
        {T::Integer,
         "_squashcount _throw_logic_error age ascii count damerau date_number day dimcount "
         "elapsed_time_in_seconds extract hour hours hyperloglog index integer interval_count length "
         "levenshtein match minute minutes month parse_integer quarter rank rank_in rindex row_count "
         "row_number second seconds sign time_value timevalue token_count ucount weekday year year_day"},
        {T::String,
         "_stringswitch blake2 calc_custom_property calc_label calc_system_property capitalize chr "
         "column_custom_property column_system_property concat osprel_custom_property "
         "osprel_system_property current_file current_user day_name dmetaphone_alt elapsed_time "
         "file_contents format_date format_datetime format_number format_period format_time "
         "format_timevalue confluxer_regexp_value lower lpad ltrim map_filename month_name param "
         "period_calendar period_type regexp_subst regexp_value replace reverse rpad rsubstr rtrim scan "
         "soundex string string_agg substr table_custom_property table_system_property time_string "
         "translate trim upper week_date"},
        {T::DateTime, "build_timestamp datetime extract_timestamp now"},
        {T::Date, "date date_from_date_number period_end period_start today ts_offset"},
        {T::Fixed100, "fixed100 parse_fixed100"},
        {T::Period, "period period_today same_period"},
    };
    std::map<std::string, T> expected;
    for (const auto &[token, names] : by_token)
        for (const std::string &name : words(names)) EXPECT_TRUE(expected.emplace(name, token).second) << name;
    EXPECT_EQ(expected.size(), 282u);
    for (const auto &[name, function] : real_catalogue().entries()) {
        EXPECT_EQ(function->result_token, expected.at(name)) << name;
        EXPECT_EQ(function->result_token, derive_result_token(function->signatures)) << name;
    }
    EXPECT_EQ(static_cast<int>(entry("now").result_token), 2);
    EXPECT_EQ(static_cast<int>(entry("dmetaphone").result_token), 16); // a string and a boolean overload
    EXPECT_EQ(entry("sum").signatures[0].result_kind, BuiltinValueKind::Number);
    EXPECT_EQ(entry("user_property_contains").signatures[0].result_kind, BuiltinValueKind::Dynamic);
    EXPECT_EQ(entry("error").signatures[0].result_kind, BuiltinValueKind::Error);
}

// Texts are stored exactly, runs of blanks included.
TEST(BuiltinCatalogue, TextsAreStoredByteForByte) {
    struct Text {
        const char *function;
        std::size_t overload;
        // "description", "remarks", or "<parameter>.description" / "<parameter>.default_text".
        std::string field;
        const char *text;
    };
    const std::vector<Text> texts = {
        {"all", 0, "description", "Summary function that returns true if the condition is true on    all rows."},
        {"some", 0, "description",
         "Summary function that returns true if the condition is true on    at least one row."},
        {"hyperloglog", 0, "description",
         "Returns an estimate(!) of the number of unique      combinations of [v1], [v2], etc. The [precision] "
         "argument must be      between 4 and 18. Higher precision means more memory use. This is a      pretty "
         "good estimate with a very high likelyhood of being exactly the      dimcount at low cardinalities (< "
         "~80), yet is a single pass algorithm.      As such, if all you use dimcounts for is to click on what you "
         "     interpret as a \"high\" number or to get an \"idea\" about this or that,      this is the preferred "
         "alternative. It's fast and accurate enough for      those purposes."},
        {"any", 0, "remarks",
         "The order of rows is explicitly undefined, you cannot      rely on it, even if it appears to work in "
         "small tests: when this runs      in parallel it is very possible it will pick a different row than when "
         "     not. It can even pick different rows on different runs.            See also `info()`."},
        {"case", 0, "remarks",
         "If [condition1] is true, this returns [result1], if      [condition2] is true, this returns [result2], "
         "and so on.  If none of the      conditions are true, this returns the last argument.            The "
         "types of all result arguments and the fallback argument must be      convertible to some common type.  "
         "          The number of arguments must be odd.            See also {switch}."},
        {"if", 0, "remarks",
         "If [condition] is true then [if_true] is evaluated, otherwise      [if_false] is evaluated.      The "
         "types of [if_true] and [if_false] must be convertible to some common      type.  For example, if one is "
         "\"fixed100\" and the other is \"integer\", the      resulting type is \"fixed100\"."},
        {"date", 0, "format.default_text", "default `\"YYYY/MM/DD\"`"},
        {"datetime", 1, "format.default_text", "default `\"%Y/%m/%d %H:%M:%S\"`"},
        {"is_in_list", 0, "delimiter.default_text", "default `\",\\\\s*\"`"},
        {"is_in_list", 0, "delimiter.description", "regex to split the delimited list on"},
        {"lpad", 0, "pad_string.default_text", "default `\" \"`"},
        {"rpad", 0, "pad_string.default_text", "default `\" \"`"},
        {"age", 0, "date.default_text", "default `today()`"},
        {"dimcount", 2, "predicate.default_text", "default `true`"},
        {"dimaverage", 0, "....description", "Dimension name(s) to multitab the        side table on."},
        {"dimsum", 0, "....description", "Dimension name(s) to multitab the side table on."},
        {"dimsum", 1, "....description", "Expression(s) to multitab the side table on."},
        {"dimslope", 0, "Y.description",
         "The summary expression to run on the side table that produces the Y values"},
        {"dimstddev", 0, "description",
         "Calculates the given summary over the given dimensions      using the current working set, then "
         "produces the sample      standard deviation for the summary values."},
        {"dimstddev", 1, "description",
         "Calculates the given summary over the given dimensions      using the current working set, then "
         "produces the standard deviation      for the summary values."},
        {"dimmax", 0, "description",
         "Calculates the given summary over the given dimensions      using the current working set, then "
         "produces the maximum of those       values."},
        // The two describe themselves by the functions they extend, under those functions' names.
        {"regexp", 0, "description", "As `confluxer_regexp()` but with full Perl-style regexes."},
        {"regexp_value", 0, "description", "As `confluxer_regexp_value()` but with full Perl-style regexes."},
        {"confluxer_regexp", 0, "description", "`regexp()` as it exists in Confluxer"},
        {"confluxer_regexp", 0, "case_insensitive.default_text", "default `false`"},
        {"regexp_subst", 0, "replacement.description",
         "String to substitute into regex matches. This can        include references to groups in the regex "
         "matches, by using $0,        $1, $2 etc."},
        {"string_agg", 0, "delimiter.description",
         "The string to put between all but the last pairs of strings. The default is \", \""},
        {"string", 0, "remarks",
         "The formats used are as follows: \"#\" for integer, \"#.##\" for      fixed100, \"#.#######\" for "
         "double, \"YYYY/MM/DD\" for date, and for periods      the default format of the calendar.  For custom "
         "formatting, see       `format_date()` and `format_period()`."},
        {"previous", 0, "remarks",
         "Helper for cumulative columns. This returns the value of      the cell in the previous row on the same "
         "column in the output window      currently being filled, or the start value if there is no previous      "
         "row."},
        {"rolling", 0, "anchor.default_text", "default `today()`"},
        {"rolling", 1, "year_offset.default_text", "default `0`"},
        {"time_value", 0, "format.default_text", "default `\"HH:MM:SS\"`"},
        {"switch", 0, "remarks",
         "If [value] is equal to [candidate1], this returns [result1],      if [value] is equal to [candidate2], "
         "this returns [result2], and so on.      If none of the candidates are matched, this returns the last "
         "argument.            The types of all result arguments and the fallback argument must be      "
         "convertible to some common type.            The number of arguments must be even.            See also "
         "{case}."},
        {"ts_current_quarter", 0, "remarks",
         "The calendar for [date_or_period] must have a quarter element in      it."},
        {"ts_offset", 0, "remarks",
         "This converts [anchor] into a period of the same type as      [date_or_period], offsets that period, and "
         "then returns the first date      of the resulting period."},
        {"ts_month", 1, "year_offset.default_text", "default `0`"},
        {"ytd", 1, "remarks",
         "Returns true if [date_or_period] and [anchor] are in the same      year and [date_or_period] is before "
         "or equal to [anchor].            This is shorthand for `ts_year_to_date([date_or_period], [anchor])`."},
        {"period", 6, "description", "XXX - this appears to be unused"},
        {"ucount", 0, "description",
         "Evaluate the given expression on all rows and count how      many different values there are."},
    };
    for (const Text &t : texts) {
        const HoistedFunction &signature = entry(t.function).signatures.at(t.overload);
        const char *stored = nullptr;
        if (t.field == "description") {
            stored = signature.description;
        } else if (t.field == "remarks") {
            stored = signature.remarks;
        } else {
            const std::size_t dot = t.field.rfind('.');
            const std::string parameter = t.field.substr(0, dot);
            for (const BuiltinParameter &p : signature.parameters)
                if (parameter == p.name) stored = t.field.substr(dot + 1) == "description" ? p.description : p.default_text;
        }
        EXPECT_EQ(text(stored), t.text) << t.function << " " << t.overload << " " << t.field;
    }
    // The web addresses that end some remarks.
    EXPECT_TRUE(std::string(text(entry("damerau").signatures[0].remarks))
                    .ends_with("as the edit operations it counts. See      "
                               "https://en.wikipedia.org/wiki/Damerau%E2%80%93Levenshtein_distance"));
    EXPECT_TRUE(std::string(text(entry("dmetaphone").signatures[1].remarks)).ends_with(" for more      details."));

    // The public functions that store no description at all.
    EXPECT_EQ(names_where([](const HoistedFunction &s) { return s.name[0] != '_' && !s.description; }),
              words("ascii change_dim chr fname kilometers lpad ltrim miles rank_in rpad rtrim scan substr "
                    "token_count translate trim"));
    // No stored text is empty or breaks a line.
    for (const auto &[name, function] : real_catalogue().entries())
        for (const HoistedFunction &s : function->signatures) {
            std::vector<const char *> all = {s.description, s.remarks};
            for (const BuiltinParameter &p : s.parameters) {
                all.push_back(p.description);
                all.push_back(p.default_text);
            }
            for (const char *t : all) {
                if (t) {
                    EXPECT_TRUE(*t && !std::strchr(t, '\n')) << name;
                }
            }
        }
    // Every function a text points to as `name()` (or `name(...)`) is in the catalogue under that
    // name: a help text must not send the reader to a function that does not exist.
    std::size_t references = 0;
    for (const auto &[name, function] : real_catalogue().entries())
        for (const HoistedFunction &s : function->signatures)
            for (const char *t : {s.description, s.remarks}) {
                if (!t) continue;
                const std::string_view v(t);
                for (std::size_t open = v.find('`'); open != std::string_view::npos; open = v.find('`', open + 1)) {
                    std::size_t end = open + 1;
                    while (end < v.size() && (std::isalnum(static_cast<unsigned char>(v[end])) || v[end] == '_')) ++end;
                    if (end == open + 1 || end >= v.size() || v[end] != '(') continue;
                    const std::string referenced(v.substr(open + 1, end - open - 1));
                    ++references;
                    EXPECT_NE(real_catalogue().find(referenced), nullptr) << name << " refers to " << referenced;
                }
            }
    EXPECT_GT(references, 10u);
}

// Call shapes and what the catalogue makes of them (the overload taken, from 1, or the message
// of the call check), with a table of columns d (date), dt (datetime), i (integer), x (double),
// s (string), p (period), b (boolean).
TEST(BuiltinCatalogue, CallShapes) {
    const std::vector<std::pair<const char *, std::string>> cases = {
        // internal functions and abs to build_timestamp
        {"build_timestamp(1)", too_many(17, "build_timestamp")},
        {"_throw_logic_error(1)", "no overload"}, // not checked, but no overload takes it
        {"_info_helper()", "1"},
        {"_multiselect()", "1"},
        {"_squashcount()", "1"},
        {"_squashcount(\"a\", 1, true)", "1"},
        {"_is_in_raw(1)", "1"},
        {"_dimension_match(\"a\")", "1"},
        {"_dimension_match()", "no overload"},
        {"and()", too_few("and")},
        {"and(true)", "1"},
        {"and(true, false, null, b() > 1)", "1"},
        {"ascii(\"a\")", "1 deprecated"},
        {"age(value(\"d\"))", "1"},
        {"argmax(1, \"region\")", "1"},
        {"argmax(1)", too_few("argmax")},
        {"argmin(1, 2)", misfit(11, "argmin", "integer", "string")},
        // reference, conditional, date and text functions
        {"date(null)", "1"},
        {"date(value(\"d\"))", "2"},
        {"date(value(\"dt\"))", "3"},
        {"date(1, 2, 3)", "4"},
        {"date(null, null)", "1"},
        {"datetime(null)", "1"},
        {"datetime(null, null)", "2"},
        {"datetime(value(\"d\"), 1)", "3"},
        {"day(value(\"d\"))", "1"},
        {"day(\"fiscal\", value(\"d\"))", "1"},
        {"day(value(\"d\"), 1)", too_many(17, "day")},
        {"case(true, 1)", too_few("case")},
        {"case(true, 1, 2)", "1"},
        {"case(1, 2, 3)", misfit(6, "case", "integer", "boolean")},
        {"coalesce(1)", "1"},
        {"concat(\"a\", 1)", misfit(13, "concat", "integer", "string")},
        {"coalesce_nth(\"a\", 1)", misfit(14, "coalesce_nth", "string", "integer")},
        {"coalesce_nth(1, 2)", "1"},
        {"current_user(1)", too_many(14, "current_user")},
        {"calc_custom_property(\"c\", \"p\")", "1"},
        {"column_system_property(\"c\", \"p\", \"f\")", "1"},
        {"osprel_custom_property(\"p\")", "1"},
        {"cos(\"x\")", misfit(5, "cos", "string", numbers)},
        {"ceil(1, \"x\")", misfit(9, "ceil", "string", numbers)},
        {"dmetaphone(\"a\")", "1 deprecated"},
        {"dmetaphone(\"a\", \"b\")", "2"},
        {"dmetaphone_alt(\"a\")", "1 deprecated"},
        {"chr(65)", "1 deprecated"},
        // dimension summaries and other summaries
        {"dimaverage(1)", "1"},
        {"dimaverage(1, \"a\", \"b\")", "1"},
        {"dimaverage(1, \"a\", 2)", "2"},
        {"dimaverage(1, null, null)", "1"},
        {"dimfirst(1, \"day\")", "1"}, // a keyword literal counts as a string there
        {"dimfirst(1, 2)", misfit(13, "dimfirst", "integer", "string")},
        {"dimpercentile(1, 50)", "1"},
        {"dimpercentile(1, 50, 3)", "2"},
        {"dimintercept(1, 2)", "1"},
        {"dimcount(\"a\")", "1"},
        {"dimcount(null)", "1"},
        {"dimcount(1)", "3"},
        {"dimcount(\"a\", true)", "2"},
        {"dimcount(\"a\", null)", "2"},
        {"dimcount(1, true)", "3"},
        {"count(1)", too_many(7, "count")},
        {"change_dim(\"d\", 1)", too_few("change_dim")},
        {"change_dim(1, 2, 3)", misfit(12, "change_dim", "integer", "string")},
        {"const(\"a\")", "1"},
        // elapsed_time to format_timevalue
        {"extract(value(\"d\"), \"days\")", misfit(21, "extract", "string", extract_keywords)},
        {"extract(\"cal\", value(\"d\"), \"days\")", misfit(28, "extract", "string", extract_keywords)},
        {"extract(null, \"days\")", "1"},
        {"extract(value(\"p\"), \"year_day\")", "1"},
        {"format_date(null)", "1"},
        {"format_date(null, \"x\")", "1"},
        {"format_date(\"cal\", value(\"d\"))", "2"},
        {"format_date(\"cal\", value(\"d\"), \"f\")", "3 deprecated"},
        {"format_datetime(\"cal\", value(\"dt\"))", "1"},
        {"format_datetime(value(\"dt\"))", "2"},
        {"format_datetime(value(\"dt\"), \"f\")", "2"},
        {"format_datetime(\"cal\", value(\"dt\"), \"f\")", "3 deprecated"},
        {"elapsed_time(value(\"dt\"), value(\"dt\"))", "2"},
        {"elapsed_time_in_seconds(value(\"dt\"), value(\"dt\"))", "2"},
        {"elapsed_time_in_seconds(value(\"d\"), 1, 2, 3, value(\"d\"), 4, 5, 6)", "1"},
        {"elapsed_time(1, \"a\", 2)", too_few("elapsed_time")},
        {"elapsed_time(1, \"a\", 2, \"b\", 5)", too_many(30, "elapsed_time")},
        {"extract_timestamp(1)", too_many(19, "extract_timestamp")},
        {"fname(\"f\")", "1"},
        {"fname(1)", misfit(7, "fname", "integer", "string")},
        {"file_contents(\"f\")", "1"},
        {"format_number(1)", too_few("format_number")},
        // geomean to length
        {"hours(\"1:00\")", "1 deprecated"},
        {"hours(null)", "1 deprecated"},
        {"hours(value(\"dt\"))", "2"},
        {"is_error(1)", "1 deprecated"},
        {"is_in(1)", "1"},
        {"is_in_formatted(1)", too_few("is_in_formatted")},
        {"is_in_formatted(1, 2)", misfit(20, "is_in_formatted", "integer", "string")},
        {"hyperloglog(12, 1, \"a\", true)", "1"},
        {"hyperloglog(12)", too_few("hyperloglog")},
        {"hyperloglog(\"a\", 1)", misfit(13, "hyperloglog", "string", "integer")},
        {"if(1, 2, 3)", misfit(4, "if", "integer", "boolean")},
        {"if(true, 1)", too_few("if")},
        {"interval_count(\"cal\", value(\"d\"), value(\"d\"), \"month\")", "1"},
        {"interval_count(value(\"p\"), value(\"p\"), \"month\")", "2"},
        {"interval_count(null, value(\"d\"), value(\"d\"), \"month\")", "1"},
        {"interval_count(null, value(\"p\"), \"month\")", "2"},
        {"kahan_sum(1)", misfit(11, "kahan_sum", "integer", "double")},
        {"kahan_sum(value(\"x\"))", "1"},
        {"geomean(1)", "1"},
        {"confluxer_regexp(\"a\", \"b\")", "1"},
        {"confluxer_regexp_value(\"a\", \"b\", true)", "1"},
        // levenshtein to percentile
        {"or(true)", "1"},
        {"or(true, 1)", misfit(10, "or", "integer", "boolean")},
        {"match(1)", too_few("match")},
        {"match(1, \"a\")", "1"},
        {"lpad(\"a\", 3)", "1"},
        {"lpad(\"a\", 3, \"b\")", "1"},
        {"lpad(\"a\", value(\"x\"), \"b\")", misfit(11, "lpad", "double", "integer")},
        {"ln(\"a\")", misfit(4, "ln", "string", numbers)},
        {"median(\"a\")", misfit(8, "median", "string", numbers)},
        {"mode(\"a\")", "1"},
        {"levenshtein(\"a\", 1)", misfit(18, "levenshtein", "integer", "string")},
        {"notnull(1, 2)", too_many(12, "notnull")},
        {"max(1)", "2"},
        {"max(1, 2)", "1"},
        {"min(1, 2, 3)", "1"},
        {"percentile(\"a\", 50)", "2"},
        {"percentile(value(\"x\"), 50)", "1"},
        {"percentile(null, 50)", "1"},
        {"on_previous_row(1, 2, 3)", too_many(23, "on_previous_row")},
        {"param_match(\"p\")", "1"},
        // date, time and period functions
        {"now(1)", too_many(5, "now")},
        {"minutes(value(\"dt\"))", "2"},
        {"minutes(\"a\")", "1 deprecated"},
        {"period_today(\"c\")", "1 deprecated"},
        {"lymtd(\"cal\", value(\"d\"))", "1"},
        {"lymtd(value(\"d\"), value(\"d\"), value(\"d\"))", too_many(31, "lymtd")},
        {"month(\"cal\", value(\"d\"))", "1"},
        {"month(value(\"d\"))", "1"},
        {"month_name(value(\"dt\"))", misfit(12, "month_name", "datetime", "date")},
        {"period_calendar(value(\"d\"))", misfit(17, "period_calendar", "date", "period")},
        {"period_type(value(\"d\"))", misfit(13, "period_type", "date", "period")},
        {"period(\"a\", \"b\")", "1"},
        {"period(\"a\", \"b\", \"c\")", "2"},
        {"period(\"a\", \"b\", \"c\", \"d\")", "2"},
        {"period(\"a\", value(\"d\"))", "5"},
        {"period(null, value(\"d\"))", "5"},
        {"period(value(\"p\"), value(\"d\"))", "7"},
        {"period(value(\"p\"), \"x\")", "8"},
        {"period(\"a\", value(\"dt\"))", "3"},
        {"period(\"c\", \"a\", value(\"dt\"))", "4"},
        {"period(\"c\", \"a\", value(\"d\"))", "6"},
        {"offset(value(\"d\"), \"fiscal\", 1)",
         misfit(20, "offset",  "string",
                "a literal \"day\" or a literal \"half\" or a literal \"hour\" or a literal \"minute\" or a literal "
                "\"month\" or a literal \"quarter\" or a literal \"second\" or string or a literal \"tertile\" or a "
                "literal \"week\" or a literal \"year\"")},
        {"offset(value(\"d\"), \"year\", 1)", "1"},
        {"offset(value(\"dt\"), \"hour\", 1)", "2"},
        {"offset(value(\"p\"), \"hour\", 1)", "3"},
        {"offset(\"cal\", value(\"d\"), \"year\", 1)", "1"},
        {"offset(null, \"fiscal\", 1)", "1"},
        {"period_end(value(\"p\"), \"hour\")", "1"},
        {"period_start(\"cal\", value(\"p\"), \"year\")", "2"},
        // numeric, summary and window functions
        {"random(1)", too_many(8, "random")},
        {"row_count(1)", too_many(11, "row_count")},
        {"round(1)", "1"},
        {"round(1, 0.25)", "1"},
        {"squash_right(1, 1, 2)", too_many(20, "squash_right")},
        {"string_agg(\"a\", true)", "1"},
        {"string_agg(\"a\", \", \", \" and \", true)", "1"},
        {"rank(1)", "1"},
        {"rank(1, \"region\", \"year\")", "1"},
        {"rank(1, 1)", misfit(9, "rank", "integer", "string")},
        {"sum(\"a\")", misfit(5, "sum", "string", numbers)},
        {"previous(\"day\", 0)", "1"},
        // string and pattern functions
        {"substr(\"a\", 2)", "1"},
        {"substr(\"a\", 2, 3)", "1"},
        {"substr(\"a\")", too_few("substr")},
        {"regexp(\"a\", \"b\", \"x\")", misfit(18, "regexp", "string", "boolean")},
        {"trim(\"day\")", "1"},
        {"string(\"day\")", "1"},
        // date, time, property and control functions
        {"rolling(3, value(\"d\"))", "1"},
        {"rolling(3, value(\"d\"), value(\"d\"))", "1"},
        {"rolling(\"fiscal\", 3, value(\"d\"))", "1"},
        {"rolling(\"fiscal\", 3, value(\"d\"), value(\"d\"))", "1"},
        {"rolling(3, value(\"d\"), value(\"d\"), 1)", "2 deprecated"},
        {"rolling(null, null, null, null)", "1"},
        {"seconds(value(\"dt\"))", "2"},
        {"seconds(\"a\")", "1 deprecated"},
        {"seconds(null)", "1 deprecated"},
        {"time_value(null)", "1"},
        {"time_value(value(\"dt\"))", "2"},
        {"timevalue(null)", "1"},
        {"timevalue(value(\"dt\"))", "2"},
        {"same_period(value(\"p\"), \"a\")", "1"},
        {"same_period(value(\"p\"), \"a\", \"f\")", "1"},
        {"same_period(value(\"p\"), value(\"d\"))", "2"},
        {"same_period(value(\"p\"), null)", "1"},
        {"quarter(value(\"d\"))", "1"},
        {"quarter(\"fiscal\", value(\"d\"))", "1"},
        {"quarter(\"fiscal\")", too_few("quarter")},
        {"switch(1, 2, 3, 4)", "1"},
        {"switch(1, 2, 3, 4, 5, 6, 7)", "1"},
        {"switch(1, 2, 3)", too_few("switch")},
        {"today(1)", too_many(7, "today")},
        {"table_custom_property(\"p\")", "1"},
        // time-series functions
        {"ts_current_day(value(\"d\"))", "1"},
        {"ts_current_day(value(\"d\"), value(\"d\"))", "1"},
        {"ts_current_day(\"cal\", value(\"d\"))", "1"},
        {"ts_current_day(\"cal\", value(\"d\"), value(\"d\"))", "1"},
        {"ts_current_day(\"cal\", value(\"d\"), value(\"d\"), value(\"d\"))", too_many(47, "ts_current_day")},
        {"ts_current_week(value(\"p\"))", "1"},
        {"ts_current_week(value(\"d\"))", misfit(17, "ts_current_week", "date", "period or string")},
        {"ts_month(1, value(\"d\"), value(\"d\"))", "1"},
        {"ts_month(1, value(\"d\"), value(\"d\"), 2)", "2 deprecated"},
        {"ts_month(\"cal\", 1, value(\"d\"), value(\"d\"))", "1"},
        {"ts_month(\"cal\", 1, value(\"d\"), value(\"d\"), 2)", "2 deprecated"},
        {"ts_month(null, 1, value(\"d\"), value(\"d\"))", "1"},
        {"ts_quarter(1, value(\"d\"), value(\"d\"), 2)", "2 deprecated"},
        {"ts_recent_month(1, value(\"d\"), value(\"d\"), 2)", "2 deprecated"},
        {"ts_current_year(\"a\", \"b\", value(\"d\"))", "1"},
        {"ts_current_year(\"a\", value(\"d\"))", "1"},
        {"ts_current_year(value(\"d\"))", "2"},
        {"ts_current_year(value(\"d\"), value(\"d\"))", "2"},
        {"ts_year_to_date(\"a\", value(\"d\"))", "2"},
        {"ts_year_to_date(value(\"d\"), value(\"d\"))", "1"},
        {"ts_offset(\"week\", 1, value(\"d\"))", "1"},
        {"ts_offset(\"cal\", \"week\", 1, value(\"d\"), value(\"d\"))", "1"},
        {"ts_offset(\"hour\", 1, value(\"d\"))", "1"},
        {"ts_same_year(value(\"d\"))", "1 deprecated"},
        {"ts_same_year(value(\"d\"), value(\"d\"), 1)", "1 deprecated"},
        // ucount to ytd
        {"value(\"a\")", "1"},
        {"value(\"a\", 1)", too_many(12, "value")},
        {"value_or(\"a\")", too_few("value_or")},
        {"ucount(1, 2)", too_many(11, "ucount")},
        {"weighted_percentile(1, 2)", too_few("weighted_percentile")},
        {"weighted_median(1, 2, 3)", too_many(23, "weighted_median")},
        {"weekday(value(\"d\"), \"iso\")", "1"},
        {"weekday(\"cal\", value(\"d\"))", "2"},
        {"weekday(null)", "1"},
        {"weekday(null, \"x\")", "1"},
        {"weekday(null, value(\"d\"))", "2"},
        {"ytd(\"cal\", value(\"d\"))", "1"},
        {"ytd(\"cal\", value(\"d\"), value(\"d\"))", "1"},
        {"year(\"cal\", value(\"d\"))", "1"},
        {"year_day(value(\"d\"))", "1"},
        {"abs(user_property_contains(\"a\", \"b\"))", "1"}, // its result token is unknown
    };
    for (const auto &[call, expected] : cases) EXPECT_EQ(outcome(call), expected) << call;

    // Some overloads are never taken: an earlier one accepts every call they accept.
    for (const char *name : {"lymtd", "ytd"}) {
        const BuiltinFunction &function = entry(name);
        ASSERT_EQ(function.signatures.size(), 2u);
        for (const auto &[state, signature] : function.automaton.accepting) EXPECT_EQ(signature, 0u) << name;
    }
}

// Only extract and offset have states in which a string literal must be one of the keywords.
TEST(BuiltinCatalogue, KeywordStates) {
    std::set<std::string> with_keyword_states;
    for (const auto &[name, function] : real_catalogue().entries())
        for (bool keyword_state : function->automaton.keyword_states)
            if (keyword_state) with_keyword_states.insert(name);
    EXPECT_EQ(with_keyword_states, words("extract offset"));
    EXPECT_EQ(names_where([](const HoistedFunction &s) {
                  for (const BuiltinParameter &p : s.parameters)
                      if (!p.keywords.empty()) return true;
                  return false;
              }),
              words("extract offset period_end period_start ts_offset"));
}

// The flags as the other vocabulary of the catalogue lists them.
TEST(BuiltinCatalogue, FlagsByFunction) {
    EXPECT_EQ(names_where([](const HoistedFunction &s) { return s.is_special_summary; }),
              words("dimcount hyperloglog percentile ucount weighted_median weighted_percentile"));
    EXPECT_EQ(names_where([](const HoistedFunction &s) { return s.uses_accumulator; }),
              words("dimcount first geomean hyperloglog info kahan_sum last max min mul string_agg sum"));
    EXPECT_EQ(names_where([](const HoistedFunction &s) { return s.order_dependent; }),
              words("_previous _previous_slot on_previous_row previous random rank rank_in row_count row_number"));
    EXPECT_EQ(names_where([](const HoistedFunction &s) { return s.uses_side_table; }),
              words("_squashcount _squashmax _squashmin argmax argmin change_dim dimaverage dimcount dimfirst "
                    "dimgeomean dimintercept dimlast dimmax dimmedian dimmin dimmode dimpercentile dimslope "
                    "dimstddev dimstddevp dimsum parent rank rank_in squash squash_right top"));
    // Summary-exempt: the side-table calls except dimcount, whose count stays a summary.
    EXPECT_EQ(names_where([](const HoistedFunction &s) { return is_summary_exempt(s); }),
              words("_squashcount _squashmax _squashmin argmax argmin change_dim dimaverage dimfirst dimgeomean "
                    "dimintercept dimlast dimmax dimmedian dimmin dimmode dimpercentile dimslope dimstddev "
                    "dimstddevp dimsum parent rank rank_in squash squash_right top"));
    const BuiltinFunction &dimcount = entry("dimcount");
    EXPECT_TRUE(dimcount.signatures[0].uses_accumulator);
    EXPECT_FALSE(dimcount.signatures[0].uses_side_table);
    for (const HoistedFunction &s : dimcount.signatures) {
        EXPECT_TRUE(s.is_special_summary);
        EXPECT_FALSE(s.is_summary);
    }
    EXPECT_TRUE(dimcount.signatures[1].uses_side_table && dimcount.signatures[2].uses_side_table);
    // Some of the functions that evaluate their own arguments.
    for (const char *name : {"if", "and", "or", "catch", "coalesce_nth", "error", "is_null", "value", "previous",
                             "row_number", "top", "arccos", "arcsin", "arctan", "cos", "sin", "tan", "exp", "ln",
                             "log10", "sqrt", "mod", "length", "period", "period_calendar", "period_end",
                             "period_start", "period_type"})
        for (const HoistedFunction &s : entry(name).signatures) EXPECT_TRUE(s.handles_bad_arguments) << name;
    EXPECT_TRUE(entry("random").signatures[0].order_dependent && entry("random").signatures[0].calls_runtime);
    EXPECT_TRUE(entry("const").signatures[0].is_summary);
    // The runtime/text flag on both sides of the catalogue.
    for (const char *name : {"age", "blake2", "extract", "period", "regexp", "string", "timevalue", "upper"})
        EXPECT_TRUE(entry(name).signatures[0].calls_runtime) << name;
    for (const char *name : {"abs", "cos", "sin", "rsubstr", "sum", "value"})
        EXPECT_FALSE(entry(name).signatures[0].calls_runtime) << name;
    // Only the parameters of group and param_match name grouped dimensions.
    std::set<std::string> grouped;
    for (const auto &[name, function] : real_catalogue().entries())
        for (const HoistedFunction &s : function->signatures)
            for (const BuiltinParameter &p : s.parameters)
                if (p.names_group) grouped.insert(name + "." + p.name);
    EXPECT_EQ(grouped, words("group.dimension param_match.parameter_name"));
    // The column names that name the dimensions of a summary over another grouping.
    std::set<std::string> dimensions;
    for (const auto &[name, function] : real_catalogue().entries())
        for (std::size_t i = 0; i < function->signatures.size(); ++i)
            for (const BuiltinParameter &p : function->signatures[i].parameters)
                if (p.names_dimension) {
                    EXPECT_TRUE(p.is_column_name()) << name;
                    dimensions.insert(name + "#" + std::to_string(i + 1) + "." + p.name);
                }
    EXPECT_EQ(dimensions,
              words("argmax#1.dimension argmin#1.dimension dimaverage#1.... dimcount#1.dimension dimcount#2.dimension "
                    "dimfirst#1.... dimgeomean#1.... dimintercept#1.... dimlast#1.... dimmax#1.... dimmedian#1.... "
                    "dimmin#1.... dimmode#1.... dimpercentile#1.... dimslope#1.... dimstddev#1.... dimstddevp#1.... "
                    "dimsum#1.... rank#1.... rank_in#1.break-on rank_in#1.sort-on"));
}

TEST(FunctionSpecIndex, ExactNamesOfTheRealCatalogue) {
    const FunctionSpecIndex &index = real_catalogue();
    ASSERT_NE(index.find("sum"), nullptr);
    for (const char *missing : {"Sum", "SUM", " sum", "sum ", "ts_current", "ts_", "", "integ_regexp"})
        EXPECT_EQ(index.find(missing), nullptr) << "'" << missing << "'";
    // Two spellings are two entries with the same content.
    const BuiltinFunction *is_null = index.find("is_null");
    const BuiltinFunction *isnull = index.find("isnull");
    ASSERT_TRUE(is_null && isnull);
    EXPECT_NE(is_null, isnull);
    EXPECT_TRUE(same_content(*is_null, *isnull));
    EXPECT_STREQ(is_null->name(), "is_null");
    EXPECT_STREQ(isnull->name(), "isnull");
    // time_value and timevalue differ.
    EXPECT_FALSE(same_content(*index.find("time_value"), *index.find("timevalue")));
}

TEST(ColumnNameArgumentPositions, TheFixedTable) {
    const auto &positions = column_name_argument_positions();
    EXPECT_EQ(positions.size(), 28u);
    EXPECT_EQ(positions.at("rank_in"), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(positions.at("dimpercentile"), std::vector<std::int32_t>{2});
    EXPECT_EQ(positions.at("value"), std::vector<std::int32_t>{0});
    EXPECT_FALSE(positions.count("group"));
    EXPECT_FALSE(positions.count("Value"));

    // It lists the positions of the column-name parameters of the catalogue, group aside.
    std::map<std::string, std::set<std::int32_t>> derived;
    for (const auto &[name, function] : real_catalogue().entries())
        for (const HoistedFunction &s : function->signatures)
            for (std::size_t i = 0; i < s.parameters.size(); ++i)
                if (s.parameters[i].is_column_name()) derived[name].insert(static_cast<std::int32_t>(i));
    ASSERT_TRUE(derived.count("group"));
    derived.erase("group");
    std::map<std::string, std::set<std::int32_t>> listed;
    for (const auto &[name, list] : positions) {
        listed[name] = std::set<std::int32_t>(list.begin(), list.end());
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end())) << name;
        EXPECT_NE(real_catalogue().find(name), nullptr) << name;
    }
    EXPECT_EQ(listed, derived);
}
