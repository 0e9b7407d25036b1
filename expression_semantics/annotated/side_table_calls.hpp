// The side-table calls: summaries over other groupings of the rows, whose values the summarising
// layer computes into side tables described by the calls' requests (side_table_call.hpp):
// the dimension summaries, dimcount, the internal squashes, argmax, argmin, change_dim, parent,
// rank, rank_in, top, squash and squash_right.
#pragma once

#include "expression_semantics/annotated/side_table_call.hpp"

#include <atomic>
#include <optional>
#include <vector>

namespace Vantrel::Table {
class RawColumn;
}

namespace Vantrel::ExpressionSemantics::Evaluator {

// ---- dimension summaries ----

// A summary of a summary: argument 0 summarised per finer group (the window's grouping and the
// extra grouping arguments), then the base summary (the name without "dim") of those results per
// group of the window. Typing by the base: min, max, mode, first and last take argument 0's
// type; sum its widened type ("Can't sum a string argument." for a non-number); the others double.
class AnnotatedSimpleDimCall : public AnnotatedSideTableCall {
public:
    using AnnotatedSideTableCall::AnnotatedSideTableCall;
    void type_functioncall(AnnotationBaton &baton) override;
    SideTableBehavior modify_behavior(SideTableBehavior behavior) override;
    void emit_side_table_specification(AnnotationBaton &baton, const SideTableBehavior &outer,
                                       const SideTableBehavior &inner, bool over_current_window,
                                       const RewriteMap &rewrites) override;
    // The function name without "dim".
    std::string base_name() const { return function_name().substr(3); }
    // The position of the first grouping argument (2 for dimpercentile).
    std::size_t first_grouping_argument() const;
};

// dimintercept and dimslope: two summaries (y, x) per finer group, then the regression over them.
class AnnotatedPairDimCall : public AnnotatedSideTableCall {
public:
    using AnnotatedSideTableCall::AnnotatedSideTableCall;
    void type_functioncall(AnnotationBaton &baton) override;
    SideTableBehavior modify_behavior(SideTableBehavior behavior) override;
    void emit_side_table_specification(AnnotationBaton &baton, const SideTableBehavior &outer,
                                       const SideTableBehavior &inner, bool over_current_window,
                                       const RewriteMap &rewrites) override;
};

#define VANTREL_DIM_CLASS(Name, Family)                                                                             \
    class Name : public Family {                                                                                   \
    public:                                                                                                        \
        using Family::Family;                                                                                      \
    };
VANTREL_DIM_CLASS(AnnotatedDimaverageCall, AnnotatedSimpleDimCall)
VANTREL_DIM_CLASS(AnnotatedDimfirstCall, AnnotatedSimpleDimCall)
VANTREL_DIM_CLASS(AnnotatedDimgeomeanCall, AnnotatedSimpleDimCall)
VANTREL_DIM_CLASS(AnnotatedDimlastCall, AnnotatedSimpleDimCall)
VANTREL_DIM_CLASS(AnnotatedDimmaxCall, AnnotatedSimpleDimCall)
VANTREL_DIM_CLASS(AnnotatedDimmedianCall, AnnotatedSimpleDimCall)
VANTREL_DIM_CLASS(AnnotatedDimminCall, AnnotatedSimpleDimCall)
VANTREL_DIM_CLASS(AnnotatedDimmodeCall, AnnotatedSimpleDimCall)
VANTREL_DIM_CLASS(AnnotatedDimpercentileCall, AnnotatedSimpleDimCall)
VANTREL_DIM_CLASS(AnnotatedDimstddevCall, AnnotatedSimpleDimCall)
VANTREL_DIM_CLASS(AnnotatedDimstddevpCall, AnnotatedSimpleDimCall)
VANTREL_DIM_CLASS(AnnotatedDimsumCall, AnnotatedSimpleDimCall)
VANTREL_DIM_CLASS(AnnotatedDiminterceptCall, AnnotatedPairDimCall)
VANTREL_DIM_CLASS(AnnotatedDimslopeCall, AnnotatedPairDimCall)
#undef VANTREL_DIM_CLASS

// ---- dimcount ----

// The exact 64-bit sum, difference and product, or the unknown integer (0x8000000000000000) when
// the result does not fit.
std::int64_t checked_add(std::int64_t a, std::int64_t b);
std::int64_t checked_subtract(std::int64_t a, std::int64_t b);
std::int64_t checked_multiply(std::int64_t a, std::int64_t b);

// dimcount(dimension[, predicate]): the number of distinct values of the dimension among the
// context's rows (a null counts as one value; an unknown makes the count unknown), directly; or,
// with a boolean predicate, through a side table of one row per dimension value summing
// if(predicate, 1, 0). "dimcount() does not work on doubles".
class AnnotatedDimcountCall : public AnnotatedSideTableCall {
public:
    using AnnotatedSideTableCall::AnnotatedSideTableCall;
    bool uses_side_table() const override { return _uses_side_table; }
    Value evaluate_impl(InterpreterColumnContext &context) const override;
    using AnnotatedFunctionCall::evaluate_impl;
    void type_functioncall(AnnotationBaton &baton) override;
    SideTableBehavior modify_behavior(SideTableBehavior behavior) override;
    void emit_side_table_specification(AnnotationBaton &baton, const SideTableBehavior &outer,
                                       const SideTableBehavior &inner, bool over_current_window,
                                       const RewriteMap &rewrites) override;

    // The count over a stored column with the properties "_min_value" and "_max_value" (a range
    // of at most 2^24 + 1 values) read straight from its cells; nothing when the expression is no
    // string literal naming a column of the context's table, the column has no such range, or a
    // cell lies outside the range (then the general count answers).
    static std::optional<Value> dimcount_what_might_be_a_column(InterpreterColumnContext &context,
                                                                const Expressions::Expression &expression,
                                                                const AnnotatedFunctionCall &call);

private:
    bool _uses_side_table = false;
};

// The declared value range of a column ("_min_value", "_max_value"; boost::bad_lexical_cast for a
// text that is no integer), or nothing when either is missing.
std::optional<std::pair<std::int64_t, std::int64_t>> declared_value_range(const Table::RawColumn &column);

// ---- internal squashes ----

// _squashcount(d1, ..., dk, predicate): the distinct dimension combinations counted in two side
// tables. "_squashcount() does not work under other squashes".
class AnnotatedInternalSquashcountCall : public AnnotatedSideTableCall {
public:
    using AnnotatedSideTableCall::AnnotatedSideTableCall;
    bool wire_arguments_specially(AnnotationBaton &baton, const FilterState &filters, const LetBindings &bindings,
                                  const ExpressionSet &filter_dependent) override;
    void type_functioncall(AnnotationBaton &baton) override;
    SideTableBehavior modify_behavior(SideTableBehavior behavior) override;
    void emit_side_table_specification(AnnotationBaton &baton, const SideTableBehavior &outer,
                                       const SideTableBehavior &inner, bool over_current_window,
                                       const RewriteMap &rewrites) override;
    const std::vector<ColumnDefinition> &dimensions() const { return _dimensions; }

private:
    std::vector<ColumnDefinition> _dimensions;
};

// _squashmax(ex) and _squashmin(ex): the extreme over all rows under the call's filters, read by
// every group from the side table's single row.
class AnnotatedInternalSquashMinMaxCall : public AnnotatedSideTableCall {
public:
    using AnnotatedSideTableCall::AnnotatedSideTableCall;
    void type_functioncall(AnnotationBaton &baton) override;
    void emit_side_table_specification(AnnotationBaton &baton, const SideTableBehavior &outer,
                                       const SideTableBehavior &inner, bool over_current_window,
                                       const RewriteMap &rewrites) override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
    using AnnotatedFunctionCall::evaluate_impl;
};

class AnnotatedInternalSquashmaxCall : public AnnotatedInternalSquashMinMaxCall {
public:
    using AnnotatedInternalSquashMinMaxCall::AnnotatedInternalSquashMinMaxCall;
};

class AnnotatedInternalSquashminCall : public AnnotatedInternalSquashMinMaxCall {
public:
    using AnnotatedInternalSquashMinMaxCall::AnnotatedInternalSquashMinMaxCall;
};

// ---- argmax, argmin and change_dim ----

// argmax(expression, dimension): the dimension value at which the per-value summary is largest
// (argmin: smallest), an entry added to the side table of squash_right(dimmax(...)).
class AnnotatedArgminmaxCall : public AnnotatedSideTableCall {
public:
    using AnnotatedSideTableCall::AnnotatedSideTableCall;
    bool wire_arguments_specially(AnnotationBaton &baton, const FilterState &filters, const LetBindings &bindings,
                                  const ExpressionSet &filter_dependent) override;
    void type_functioncall(AnnotationBaton &baton) override;
    SideTableBehavior modify_behavior(SideTableBehavior behavior) override;
    void emit_side_table_specification(AnnotationBaton &baton, const SideTableBehavior &outer,
                                       const SideTableBehavior &inner, bool over_current_window,
                                       const RewriteMap &rewrites) override;
};

class AnnotatedArgmaxCall : public AnnotatedArgminmaxCall {
public:
    using AnnotatedArgminmaxCall::AnnotatedArgminmaxCall;
};

class AnnotatedArgminCall : public AnnotatedArgminmaxCall {
public:
    using AnnotatedArgminmaxCall::AnnotatedArgminmaxCall;
};

// change_dim(dimension, subst, expr): expr over a side table whose grouping column `dimension` is
// computed by subst. "The first argument to change_dim() must be the name of a dimension to swap
// out", "No dimension "<name>" found".
class AnnotatedChangeDimCall : public AnnotatedSideTableCall {
public:
    using AnnotatedSideTableCall::AnnotatedSideTableCall;
    void type_functioncall(AnnotationBaton &baton) override;
    SideTableBehavior modify_behavior(SideTableBehavior behavior) override;
    void emit_side_table_specification(AnnotationBaton &baton, const SideTableBehavior &outer,
                                       const SideTableBehavior &inner, bool over_current_window,
                                       const RewriteMap &rewrites) override;
};

// ---- parent ----

// parent(expression): the summary over all records of the window (no grouping). "The argument to
// parent() must involve a summary".
class AnnotatedParentCall : public AnnotatedSideTableCall {
public:
    using AnnotatedSideTableCall::AnnotatedSideTableCall;
    void type_functioncall(AnnotationBaton &baton) override;
    SideTableBehavior modify_behavior(SideTableBehavior behavior) override;
    void emit_side_table_specification(AnnotationBaton &baton, const SideTableBehavior &outer,
                                       const SideTableBehavior &inner, bool over_current_window,
                                       const RewriteMap &rewrites) override;
};

// ---- rank, rank_in, top, squash, squash_right ----

// The next name of a derived rank column: "__kx_r_" and a process-wide counter.
std::string next_rank_column_name();

// rank(value, column names ...): the rank of a summary among the groups, a rank entry of the
// summary's side table (shared by equal ranks).
class AnnotatedRankCall : public AnnotatedSideTableCall {
public:
    using AnnotatedSideTableCall::AnnotatedSideTableCall;
    void type_functioncall(AnnotationBaton &baton) override;
    void emit_side_table_specification(AnnotationBaton &baton, const SideTableBehavior &outer,
                                       const SideTableBehavior &inner, bool over_current_window,
                                       const RewriteMap &rewrites) override;
};

// rank_in(break-on, sort-on): a rank-in entry in a side table of its own. "rank_in() only works in
// summaries".
class AnnotatedRankInCall : public AnnotatedSideTableCall {
public:
    using AnnotatedSideTableCall::AnnotatedSideTableCall;
    void type_functioncall(AnnotationBaton &baton) override;
    SideTableBehavior modify_behavior(SideTableBehavior behavior) override;
    void emit_side_table_specification(AnnotationBaton &baton, const SideTableBehavior &outer,
                                       const SideTableBehavior &inner, bool over_current_window,
                                       const RewriteMap &rewrites) override;

private:
    std::uint32_t _sort_on_column = 0;
    std::uint32_t _break_on_column = 0;
    std::optional<Name> _sort_on_name;
    std::optional<Name> _break_on_name;
};

// top(expression): the summary over the top working set (a side table without grouping) inside a
// summary or over a restricted working set; elsewhere its argument itself; a constant argument or
// one that is itself a side-table call is passed through. "The argument to top() must involve a
// summary".
class AnnotatedTopCall : public AnnotatedSideTableCall {
public:
    using AnnotatedSideTableCall::AnnotatedSideTableCall;
    void type_expression(AnnotationBaton &baton) override;
    bool uses_side_table() const override { return !_pass_through && !_argument_is_ready; }
    bool joins_side_table_emission() const override { return true; }
    Value evaluate_impl(InterpreterRowContext &context) const override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
    SideTableBehavior modify_behavior(SideTableBehavior behavior) override;
    void emit_side_table_specification(AnnotationBaton &baton, const SideTableBehavior &outer,
                                       const SideTableBehavior &inner, bool over_current_window,
                                       const RewriteMap &rewrites) override;
    bool pass_through() const { return _pass_through; }
    bool argument_is_ready() const { return _argument_is_ready; }

private:
    bool _pass_through = false;
    bool _argument_is_ready = false;
};

// squash(expression, dimensions ...): the summary grouped by the given dimensions (the window's
// when none are handed down).
class AnnotatedSquashCall : public AnnotatedSideTableCall {
public:
    using AnnotatedSideTableCall::AnnotatedSideTableCall;
    void type_functioncall(AnnotationBaton &baton) override;
    SideTableBehavior modify_behavior(SideTableBehavior behavior) override;
    void emit_side_table_specification(AnnotationBaton &baton, const SideTableBehavior &outer,
                                       const SideTableBehavior &inner, bool over_current_window,
                                       const RewriteMap &rewrites) override;

private:
    std::vector<ColumnDefinition> _window_columns;
};

// squash_right(expression[, n]): the summary grouped by all but the last n (1) grouping columns.
// "The number of dimensions to squash off must be an integer literal".
class AnnotatedSquashRightCall : public AnnotatedSideTableCall {
public:
    using AnnotatedSideTableCall::AnnotatedSideTableCall;
    void type_functioncall(AnnotationBaton &baton) override;
    SideTableBehavior modify_behavior(SideTableBehavior behavior) override;
    void emit_side_table_specification(AnnotationBaton &baton, const SideTableBehavior &outer,
                                       const SideTableBehavior &inner, bool over_current_window,
                                       const RewriteMap &rewrites) override;
};

} // namespace Vantrel::ExpressionSemantics::Evaluator
