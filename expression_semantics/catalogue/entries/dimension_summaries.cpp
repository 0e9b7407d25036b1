// Catalogue entries: change_dim, const, count, dimcount and the fourteen dimension summaries dimaverage to dimsum.
#include "expression_semantics/catalogue/entries/catalogue_tables.hpp"

#include <string_view>

namespace Vantrel::ExpressionSemantics::CatalogueTables {

namespace {

// The fourteen dimension summaries share one shape: the summary expression, then the dimensions of
// the side table as column names (a repeating parameter); most have a second overload that takes
// the dimensions as expressions of any kind. The regressions take two summary expressions (Y, X)
// in place of one, and dimpercentile takes the percentile after the expression.
struct DimensionSummary {
    const char *name;
    // The kind of the summary expressions.
    K expression_kind;
    K result_kind;
    bool takes_expressions;
    const char *description;
};

const DimensionSummary dimension_summaries[] = {
    {"dimaverage", K::Number, K::Double, true,
     "Calculates the given summary over the given dimensions      using the current working set, "
     "then averages the values."},
    {"dimfirst", K::Any, K::Any, false,
     "Calculates the given summary over the given dimensions      using the current working set, "
     "then produces the first value."},
    {"dimgeomean", K::Number, K::Double, true,
     "Calculates the given summary over the given dimensions      using the current working set, "
     "then produces the geometric mean over      those summary values."},
    {"dimintercept", K::Number, K::Double, false,
     "Calculates the given summaries over the given dimensions      using the current working set, "
     "then produces the least squares linear      regression intercept for the summary values."},
    {"dimlast", K::Any, K::Any, false,
     "Calculates the given summary over the given dimensions      using the current working set, "
     "then produces the last value."},
    {"dimmax", K::Any, K::Double, true,
     "Calculates the given summary over the given dimensions      using the current working set, "
     "then produces the maximum of those       values."},
    {"dimmedian", K::Number, K::Double, true,
     "Calculates the given summary over the given dimensions      using the current working set, "
     "then produces the median of the values."},
    {"dimmin", K::Any, K::Double, true,
     "Calculates the given summary over the given dimensions      using the current working set, "
     "then produces the minimum the values."},
    {"dimmode", K::Any, K::Any, false,
     "Calculates the given summary over the given dimensions      using the current working set, "
     "then produces the value that occurs most often."},
    {"dimpercentile", K::Number, K::Double, true,
     "Calculates the given summary over the given dimensions      using the current working set, "
     "then produces the given percentile of      the values."},
    {"dimslope", K::Number, K::Double, false,
     "Calculates the given summaries over the given dimensions      using the current working set, "
     "then produces the least squares linear      regression slope for the summary values."},
    {"dimstddev", K::Number, K::Double, true,
     "Calculates the given summary over the given dimensions      using the current working set, "
     "then produces the sample      standard deviation for the summary values."},
    {"dimstddevp", K::Number, K::Double, false,
     "Calculates the given summary over the given dimensions      using the current working set, "
     "then produces the population standard      deviation for the summary values."},
    {"dimsum", K::Any, K::Number, true,
     "Calculates the given summary over the given dimensions      using the current working set, "
     "then sum up the values."},
};

// The description of the second overload of dimstddev, which differs from the first.
const char *const dimstddev_by_expression = "Calculates the given summary over the given dimensions      using the "
                                            "current working set, then produces the standard deviation      for "
                                            "the summary values.";

EntryDefinition dimension_summary(const DimensionSummary &row) {
    const std::string_view name = row.name;
    std::vector<P> leading;
    if (name == "dimintercept" || name == "dimslope") {
        leading.push_back(P{.name = "Y", .value_kind = row.expression_kind,
                            .description = "The summary expression to run on the side table that produces the Y values",
                            .argument_kind = "summary-expression"});
        leading.push_back(P{.name = "X", .value_kind = row.expression_kind,
                            .description = "The summary expression to run on the side table that produces the X values",
                            .argument_kind = "summary-expression"});
    } else {
        leading.push_back(P{.name = "expression", .value_kind = row.expression_kind,
                            .description = "The summary expression to run on the side table",
                            .argument_kind = "summary-expression"});
    }
    if (name == "dimpercentile") leading.push_back(P{.name = "percentile", .value_kind = K::Number});

    const SignatureFlags flags{.is_summary = true, .uses_side_table = true};
    std::vector<P> by_name = leading;
    by_name.push_back(P{.name = "...", .value_kind = K::String,
                        .description = name == "dimsum" ? "Dimension name(s) to multitab the side table on."
                                                        : "Dimension name(s) to multitab the        side table on.",
                        .argument_kind = "column-name", .names_dimension = true});
    EntryDefinition entry{{HoistedFunction(row.name, row.result_kind, std::move(by_name), flags, row.description)}};
    if (row.takes_expressions) {
        std::vector<P> by_expression = std::move(leading);
        by_expression.push_back(
            P{.name = "...", .value_kind = K::Any, .description = "Expression(s) to multitab the side table on."});
        entry.signatures.emplace_back(row.name, row.result_kind, std::move(by_expression), flags,
                                      name == "dimstddev" ? dimstddev_by_expression : row.description);
    }
    return entry;
}

} // namespace

std::vector<EntryDefinition> dimension_and_other_summaries() {
    std::vector<EntryDefinition> entries = {
        {{HoistedFunction("change_dim", K::Any,
                          {P{.name = "dim", .value_kind = K::String},
                           P{.name = "subst", .value_kind = K::Any, .argument_kind = "row-expression"},
                           P{.name = "expr", .value_kind = K::Any, .argument_kind = "summary-expression"}},
                          {.uses_side_table = true})}},
        {{HoistedFunction("const", K::Any,
                          {P{.name = "expression", .value_kind = K::Any, .argument_kind = "row-expression"}},
                          {.is_summary = true},
                          "This is exactly like `any()` except that it does not      get sanitized "
                          "out of totals.",
                          "Use this if you have a column that you      know is constant and just "
                          "want its only value without any magic      happening. It notably does "
                          "not check that the column is indeed      constant, it just picks a "
                          "value and is done.")}},
        {{HoistedFunction("count", K::Integer,
                          {},
                          {.is_summary = true, .simplified_away = true},
                          "Return the number of rows.")}},
        {{HoistedFunction("dimcount", K::Integer,
                          {P{.name = "dimension", .value_kind = K::String, .argument_kind = "column-name", .names_dimension = true}},
                          {.is_special_summary = true, .uses_accumulator = true},
                          "Count the number of values for the given dimension."),
          HoistedFunction("dimcount", K::Integer,
                          {P{.name = "dimension", .value_kind = K::String, .argument_kind = "column-name", .names_dimension = true},
                           P{.name = "predicate", .value_kind = K::Boolean, .argument_kind = "summary-expression"}},
                          {.is_special_summary = true, .uses_side_table = true},
                          "Count the number of values for the given dimension."),
          HoistedFunction("dimcount", K::Integer,
                          {P{.name = "expression", .value_kind = K::Any},
                           P{.optional = true, .name = "predicate", .value_kind = K::Boolean, .default_text = "default `true`", .argument_kind = "summary-expression"}},
                          {.is_special_summary = true, .uses_side_table = true},
                          "Count the number of unique values for the given      dimension.")}},
    };
    for (const DimensionSummary &row : dimension_summaries) entries.push_back(dimension_summary(row));
    return entries;
}

} // namespace Vantrel::ExpressionSemantics::CatalogueTables
