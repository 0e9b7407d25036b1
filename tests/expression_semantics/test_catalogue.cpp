#include "test_catalogue.hpp"

#include "common/vantrel_error.hpp"
#include "expression_semantics/catalogue/function_call_validator.hpp"

#include <map>
#include <memory>

namespace Vantrel::ExpressionSemantics::Testing {

namespace {

using Kind = BuiltinValueKind;
using P = BuiltinParameter;

const std::vector<std::string> interval_words = {"year", "half", "tertile", "quarter", "month", "week", "day"};
const std::vector<std::string> extract_words = {"year", "half", "tertile", "quarter", "month", "week", "day", "year_day"};
const std::vector<std::string> offset_words = {"year", "half",   "tertile", "quarter", "month",
                                               "week", "day",    "hour",    "minute",  "second"};

P calendar_parameter(bool optional) {
    return P{.optional = optional, .name = "calendar", .value_kind = Kind::String, .argument_kind = "calendar"};
}

std::vector<HoistedFunction> period_signatures() {
    const SignatureFlags own{.handles_bad_arguments = true, .calls_runtime = true};
    const SignatureFlags unused{.handles_bad_arguments = true};
    const P period_type{.name = "period_type", .value_kind = Kind::String, .argument_kind = "period-type"};
    const P calendar_name{.name = "calendar_name", .value_kind = Kind::String, .argument_kind = "calendar"};
    const P format{.optional = true, .name = "format", .value_kind = Kind::String, .argument_kind = "period-format"};
    const P string{.name = "string", .value_kind = Kind::String};
    const P datetime{.name = "datetime", .value_kind = Kind::DateTime};
    const P date{.name = "date", .value_kind = Kind::Date};
    const P calendar_period{.name = "calendar", .value_kind = Kind::Period};
    return {
        HoistedFunction("period", Kind::Period, {period_type, string}, own),
        HoistedFunction("period", Kind::Period, {calendar_name, period_type, string, format}, own),
        HoistedFunction("period", Kind::Period, {period_type, datetime}, own),
        HoistedFunction("period", Kind::Period, {calendar_name, period_type, datetime}, own),
        HoistedFunction("period", Kind::Period, {period_type, date}, own),
        HoistedFunction("period", Kind::Period, {calendar_name, period_type, date}, own),
        HoistedFunction("period", Kind::Period, {calendar_period, date}, unused),
        HoistedFunction("period", Kind::Period, {calendar_period, string, format}, unused),
    };
}

std::vector<HoistedFunction> offset_signatures() {
    const P interval{.name = "interval", .value_kind = Kind::String, .keywords = offset_words};
    const P count{.name = "interval_count", .value_kind = Kind::Integer};
    return {
        HoistedFunction("offset", Kind::Any,
                        {calendar_parameter(true), P{.name = "date", .value_kind = Kind::Date}, interval, count}),
        HoistedFunction("offset", Kind::Any,
                        {calendar_parameter(true), P{.name = "datetime", .value_kind = Kind::DateTime}, interval, count}),
        HoistedFunction("offset", Kind::Any, {P{.name = "period", .value_kind = Kind::Period}, interval, count},
                        {.calls_runtime = true}),
    };
}

std::vector<HoistedFunction> period_end_signatures() {
    const SignatureFlags flags{.handles_bad_arguments = true, .calls_runtime = true};
    const P period{.name = "period", .value_kind = Kind::DateOrPeriod};
    const P interval{.optional = true, .name = "interval", .value_kind = Kind::String, .keywords = interval_words};
    return {
        HoistedFunction("period_end", Kind::Date, {period, interval}, flags, "Return the last day in a period."),
        HoistedFunction("period_end", Kind::Date, {calendar_parameter(false), period, interval}, flags,
                        "Return the last day in an interval containing a period."),
    };
}

struct Catalogue {
    std::map<std::string, std::unique_ptr<BuiltinFunction>> entries;
    FunctionSpecIndex index;

    void add(std::vector<HoistedFunction> signatures, std::map<std::size_t, std::string> deprecated = {}) {
        const std::string name = signatures.front().name;
        entries.emplace(name, std::make_unique<BuiltinFunction>(std::move(signatures), deprecated));
    }

    Catalogue() {
        const P any_expression{.name = "expression", .value_kind = Kind::Any};
        add({HoistedFunction("_dimension_match", Kind::Boolean,
                             {P{.name = "dimension", .value_kind = Kind::String},
                              P{.optional = true, .name = "...", .value_kind = Kind::Any}},
                             {.simplified_away = true})});
        add({HoistedFunction("_info_helper", Kind::Any, {P{.name = "...", .value_kind = Kind::Any}},
                             {.calls_runtime = true})});
        add({HoistedFunction("_let", Kind::Any,
                             {P{.name = "var", .value_kind = Kind::String}, P{.name = "def", .value_kind = Kind::Any},
                              P{.name = "scope", .value_kind = Kind::Any}},
                             {.simplified_away = true})});
        add({HoistedFunction("_letref", Kind::Any, {P{.name = "var", .value_kind = Kind::String}},
                             {.simplified_away = true})});
        add({HoistedFunction("_previous", Kind::Any,
                             {any_expression, P{.name = "start", .value_kind = Kind::Any},
                              P{.optional = true, .name = "calc_boundary", .value_kind = Kind::Integer}},
                             {.order_dependent = true, .handles_bad_arguments = true})});
        add({HoistedFunction("_squashcount", Kind::Integer, {P{.name = "...", .value_kind = Kind::Any}},
                             {.uses_side_table = true})});
        add({HoistedFunction("abs", Kind::Double, {P{.name = "value", .value_kind = Kind::Number}}, {},
                             "Compute the absolute value of a number.")});
        add({HoistedFunction("average", Kind::Double,
                             {P{.name = "expression", .value_kind = Kind::Number, .argument_kind = "row-expression"}},
                             {.is_summary = true, .simplified_away = true},
                             "Evaluate the given expression on all rows and return      the average.")});
        add({HoistedFunction("calc", Kind::Dynamic,
                             {P{.name = "name", .value_kind = Kind::String, .argument_kind = "calc-name"}},
                             {.simplified_away = true})});
        add({HoistedFunction("count", Kind::Integer, {}, {.is_summary = true, .simplified_away = true},
                             "Return the number of rows.")});
        add({
            HoistedFunction("date", Kind::Date,
                            {P{.name = "string", .value_kind = Kind::String},
                             P{.optional = true, .name = "format", .value_kind = Kind::String,
                               .default_text = "default `\"YYYY/MM/DD\"`", .argument_kind = "date-format"}},
                            {.calls_runtime = true}, "Parse a string as a date."),
            HoistedFunction("date", Kind::Date, {P{.name = "date", .value_kind = Kind::Date}}, {}, "No-op conversion"),
            HoistedFunction("date", Kind::Date,
                            {P{.name = "datetime", .value_kind = Kind::DateTime},
                             P{.optional = true, .name = "timezone", .value_kind = Kind::String}},
                            {}, "Extract date part from a datetime."),
            HoistedFunction("date", Kind::Date,
                            {P{.name = "year", .value_kind = Kind::Integer}, P{.name = "month", .value_kind = Kind::Integer},
                             P{.name = "day", .value_kind = Kind::Integer}},
                            {.calls_runtime = true}, "Construct a date from a gregorian year, month, and day."),
        });
        const P dimension{.name = "dimension", .value_kind = Kind::String, .argument_kind = "column-name",
                          .names_dimension = true};
        const P predicate{.name = "predicate", .value_kind = Kind::Boolean, .argument_kind = "summary-expression"};
        P optional_predicate = predicate;
        optional_predicate.optional = true;
        add({
            HoistedFunction("dimcount", Kind::Integer, {dimension}, {.is_special_summary = true, .uses_accumulator = true}),
            HoistedFunction("dimcount", Kind::Integer, {dimension, predicate},
                            {.is_special_summary = true, .uses_side_table = true}),
            HoistedFunction("dimcount", Kind::Integer, {any_expression, optional_predicate},
                            {.is_special_summary = true, .uses_side_table = true}),
        });
        const P summary{.name = "expression", .value_kind = Kind::Any, .argument_kind = "summary-expression"};
        add({
            HoistedFunction("dimsum", Kind::Number,
                            {summary, P{.name = "...", .value_kind = Kind::String, .argument_kind = "column-name",
                                        .names_dimension = true}},
                            {.is_summary = true, .uses_side_table = true}),
            HoistedFunction("dimsum", Kind::Number, {summary, P{.name = "...", .value_kind = Kind::Any}},
                            {.is_summary = true, .uses_side_table = true}),
        });
        add({HoistedFunction("extract", Kind::Integer,
                             {calendar_parameter(true), P{.name = "date_or_period", .value_kind = Kind::DateOrPeriod},
                              P{.name = "interval", .value_kind = Kind::String, .keywords = extract_words}},
                             {.handles_bad_arguments = true, .calls_runtime = true},
                             "Return an integral element of a date or period.")});
        add({HoistedFunction("now", Kind::DateTime, {}, {}, "Return the date and time at the start of the script.")});
        add(offset_signatures());
        add(period_signatures());
        add(period_end_signatures());
        add({HoistedFunction("previous", Kind::Any, {any_expression, P{.name = "start", .value_kind = Kind::Any}},
                             {.order_dependent = true, .handles_bad_arguments = true})});
        add({HoistedFunction("rank", Kind::Integer,
                             {P{.name = "value", .value_kind = Kind::Any, .argument_kind = "summary-expression"},
                              P{.optional = true, .name = "...", .value_kind = Kind::String, .argument_kind = "column-name",
                                .names_dimension = true}},
                             {.is_summary = true, .uses_side_table = true, .order_dependent = true})});
        add({HoistedFunction("sin", Kind::Double, {P{.name = "value", .value_kind = Kind::Number}})});
        add({HoistedFunction("sqrt", Kind::Double, {P{.name = "value", .value_kind = Kind::Number}},
                             {.handles_bad_arguments = true})});
        add({HoistedFunction("tan", Kind::Double, {P{.name = "value", .value_kind = Kind::Number}})});
        add({HoistedFunction("value", Kind::Any,
                             {P{.name = "column_name", .value_kind = Kind::String, .argument_kind = "column-name"}},
                             {.handles_bad_arguments = true})});
        // A function whose second overload alone depends on the row order.
        add({HoistedFunction("mixed_order", Kind::Integer, {P{.name = "x", .value_kind = Kind::Integer}}),
             HoistedFunction("mixed_order", Kind::Integer, {P{.name = "x", .value_kind = Kind::String}},
                             {.order_dependent = true})});

        std::vector<FunctionSpecIndex::Entry> list;
        for (const auto &[name, entry] : entries) list.emplace_back(name, entry.get()); // name order
        index = FunctionSpecIndex(list);
    }
};

const Catalogue &catalogue() {
    static const Catalogue instance;
    return instance;
}

} // namespace

const BuiltinFunction &test_entry(const std::string &name) {
    auto found = catalogue().entries.find(name);
    if (found == catalogue().entries.end()) throw VANTREL_INTERNAL_ERROR("no test entry " + name);
    return *found->second;
}

const FunctionSpecIndex &test_catalogue() { return catalogue().index; }

const FunctionSpecIndex &real_catalogue() { return FunctionCallValidator::function_spec_index(); }

const BuiltinFunction &entry_in(const FunctionSpecIndex &index, const std::string &name) {
    const BuiltinFunction *entry = index.find(name);
    if (!entry) throw VANTREL_INTERNAL_ERROR("no catalogue entry " + name);
    return *entry;
}

std::vector<std::pair<std::string, const FunctionSpecIndex *>> both_catalogues() {
    return {{"test catalogue", &test_catalogue()}, {"real catalogue", &real_catalogue()}};
}

Expressions::Expression parse(const std::string &text) {
    return Expressions::parse_expression(text, Origin("t.calc", 1, 1));
}

const Expressions::FunctionCall &call_of(const Expressions::Expression &expression) {
    const Expressions::FunctionCall *call = expression.as_function_call();
    if (!call) throw VANTREL_INTERNAL_ERROR("not a call: " + expression.to_string());
    return *call;
}

const Table::TableInfoForCalcCompiler &typed_table_info() {
    using namespace Table;
    static const TableInfoForCalcCompiler info([] {
        std::vector<TableInfoForCalcCompiler::Column> columns;
        auto add = [&columns](const char *name, ColumnType type) {
            columns.push_back({Name(name), type, ColumnProperties(), nullptr});
        };
        add("d", ColumnType::date_column(4, TypeSignedness::SIGNED));
        add("dt", ColumnType::datetime_column(8, TypeSignedness::SIGNED));
        add("i", ColumnType(TypeInterpretation::INTEGER, TypeWidth::FOUR_BYTES, TypeSignedness::SIGNED));
        add("f", ColumnType(TypeInterpretation::FIXED100, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED));
        add("x", ColumnType(TypeInterpretation::DOUBLE, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED));
        add("s", ColumnType::string_column(4));
        add("p", ColumnType::period_column(4, TypeSignedness::SIGNED));
        add("b", ColumnType(TypeInterpretation::BOOLEAN, TypeWidth::ONE_BYTE, TypeSignedness::UNSIGNED));
        add("open", ColumnType()); // no interpretation: a broken invariant when tokenized
        return columns;
    }());
    return info;
}

Env quiet_env() { return Env(Logger(Logger::Sink()), nullptr, std::string(), nullptr); }

} // namespace Vantrel::ExpressionSemantics::Testing
