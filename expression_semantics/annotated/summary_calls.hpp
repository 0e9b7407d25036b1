// The row summaries that fold the rows of a column context (a group or a window) into one value
// without side tables: first, last, geomean, hyperloglog, info, kahan_sum, mode, percentile and
// weighted_percentile. Each is a COLUMN call: nullable, never folded before the rows, computed
// once per column context and read by its rows through the context.
//
// Every call honours its filter (the filter() predicate attached to it): a row counts only where
// the filter is true; an unknown filter value makes the result unknown (info: skips the row), as
// does an unknown value of a counted row. The argument values of the counted rows are computed
// batch by batch through the batch evaluation, so that a summary over many rows costs no value
// or virtual call per row; the values and messages are those of the row path.
#pragma once

#include "expression_semantics/annotated/annotated_expression.hpp"

namespace Vantrel::ExpressionSemantics::Evaluator {

// first(x) and last(x): x on the counted row of the lowest (highest) table row number, null
// included; unknown when a counted row is unknown. "first() does not work on booleans",
// "last() does not work on booleans".
class AnnotatedFirstLastCall : public AnnotatedFunctionCall {
public:
    AnnotatedFirstLastCall(AnnotatedExpressionGraph &graph, Vertex vertex, Expressions::Expression expression,
                           std::int32_t function_id, const BuiltinFunction *entry, int window_level, bool is_first);
    void type_functioncall(AnnotationBaton &baton) override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
    using AnnotatedFunctionCall::evaluate_impl;

private:
    bool _is_first;
};

class AnnotatedFirstCall : public AnnotatedFirstLastCall {
public:
    AnnotatedFirstCall(AnnotatedExpressionGraph &graph, Vertex vertex, Expressions::Expression expression,
                       std::int32_t function_id, const BuiltinFunction *entry, int window_level)
        : AnnotatedFirstLastCall(graph, vertex, std::move(expression), function_id, entry, window_level, true) {}
};

class AnnotatedLastCall : public AnnotatedFirstLastCall {
public:
    AnnotatedLastCall(AnnotatedExpressionGraph &graph, Vertex vertex, Expressions::Expression expression,
                      std::int32_t function_id, const BuiltinFunction *entry, int window_level)
        : AnnotatedFirstLastCall(graph, vertex, std::move(expression), function_id, entry, window_level, false) {}
};

// geomean(x): exp of the mean logarithm of the counted values; 0.0 when a counted value is 0
// (below 1e-10 for doubles), null when nothing but zeros and nulls, unknown for a negative value.
class AnnotatedGeomeanCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
    using AnnotatedFunctionCall::evaluate_impl;
};

// kahan_sum(x): the compensated sum of the counted values as doubles; null when none.
class AnnotatedKahanSumCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
    using AnnotatedFunctionCall::evaluate_impl;
};

// hyperloglog(p, x1, ...): the estimated number of distinct combinations of the arguments over
// the counted rows. Typing: "The precision argument must be a constant integer", "The precision
// argument must be between 4 and 18", "The argument must not be a literal.". A row whose
// arguments are all null adds nothing; the texts of several arguments are each prefixed by their
// length, so that ("ab", "c") and ("a", "bc") are different combinations.
class AnnotatedHyperloglogCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
    using AnnotatedFunctionCall::evaluate_impl;
};

// The text a hyperloglog() row hashes: the text of a single argument as it is; of several, each
// argument's text behind its length in bytes and ":" (a null as the empty text). Empty when all
// the values are null.
std::string hyperloglog_key(const std::vector<Value> &values);

// info(x): the one value of x among the counted rows, nulls skipped wherever they are (as
// _info_helper skips them); unknown when two values differ; null when there is none.
class AnnotatedInfoCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
    using AnnotatedFunctionCall::evaluate_impl;
};

// mode(x): the most frequent value among the counted rows, nulls counting as a value; null when
// no value occurs twice. Ties go to the smallest value (texts: the first to appear).
class AnnotatedModeCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
    using AnnotatedFunctionCall::evaluate_impl;
};

// percentile(x, p) (x also the name of a column): the p-th percentile (0 to 100) of the counted
// values, interpolated; null without values; unknown for p outside 0 .. 100 or null. Typing:
// "Can't take a percentile of a non-numeric column.", "The percentile argument must be numeric",
// "The percentile argument can't be a row expression".
class AnnotatedPercentileCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
    using AnnotatedFunctionCall::evaluate_impl;
};

// weighted_percentile(x, w, p): the value at which the running weight, over the counted rows in
// ascending order of x, passes p percent of the total weight (a running weight within 1e-5 of it:
// the mean of that value and the next). Rows with a null value or weight do not count; a null
// percent gives unknown (a percent does not default to 0).
class AnnotatedWeightedPercentileCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
    using AnnotatedFunctionCall::evaluate_impl;
};

} // namespace Vantrel::ExpressionSemantics::Evaluator
