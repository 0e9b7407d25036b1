// Annotated expressions: the typed, executable nodes of the expression graph. One node stands
// for one distinct sub-expression (a literal, an operation or a function call) in its filter
// context; the graph owns the nodes and links each to its arguments by labelled edges.
//
// A node is made untyped, wired to its arguments, typed (arguments before callers), possibly
// folded to a constant, and then evaluated any number of times:
//   - row by row: evaluate(InterpreterRowContext&) gives the node's value on one row;
//   - per column context: evaluate(InterpreterColumnContext&) gives a summary or a constant,
//     cached per node in the context;
//   - batch by batch: evaluate_batch fills a typed array with the values of the selected
//     positions of a batch of rows; no virtual call, Value or allocation per cell in the
//     operators and column reads, the same results and log lines as the row path.
// Nodes are read-only once the graph is finalised, so contexts of several threads may evaluate
// one graph at the same time.
#pragma once

#include "common/vantrel_error.hpp"
#include "expression_semantics/annotated/typing.hpp"
#include "expression_semantics/annotated/value.hpp"
#include "expression_semantics/catalogue/builtin_function.hpp"
#include "expression_semantics/utils/filter_state.hpp"
#include "expression_semantics/utils/let_bindings.hpp"
#include "expressions/expression.hpp"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Vantrel::Table::Calendar {
class Calendar;
}

namespace Vantrel::ExpressionSemantics::Evaluator {

class AnnotatedExpressionGraph;
struct AnnotationBaton;
class InterpreterColumnContext;
struct InterpreterRowContext;
struct InterpreterCombinerContext;
class BatchContext;
struct Selection;
struct BatchVector;

using ExpressionSet = std::unordered_set<Expressions::Expression>;

// The summary wrapper of a node: the window a summary in it refers to.
enum WindowLevel : int { CURRENT_WINDOW = 0, PARENT_WINDOW = 1, TOP_WINDOW = 2 };

class AnnotatedExpression {
public:
    AnnotatedExpression(AnnotatedExpressionGraph &graph, Vertex vertex, Expressions::Expression expression,
                        int window_level);
    virtual ~AnnotatedExpression();
    AnnotatedExpression(const AnnotatedExpression &) = delete;
    AnnotatedExpression &operator=(const AnnotatedExpression &) = delete;

    // ---- virtual operations, in slot order ----

    // The plain expression that stands for the node over the rebuilt argument expressions (one
    // per argument, in order) and an optional rebuilt filter.
    virtual Expressions::Expression reconstruct_expression(const Origin &origin,
                                                           std::vector<Expressions::Expression> arguments,
                                                           std::optional<Expressions::Expression> filter) const = 0;
    // Sets the typing or raises TypeError.
    virtual void type_expression(AnnotationBaton &baton) = 0;
    virtual void emit_type_constraints(std::vector<TypeConstraint> &constraints, const VariableLookup &lookup) const = 0;
    virtual Value evaluate(InterpreterRowContext &context) const = 0;
    // The preevaluated value, else the context's cache slot, filled on first use by
    // evaluate_impl (column).
    virtual Value evaluate(InterpreterColumnContext &context) const;
    virtual Value combine(InterpreterCombinerContext &context, const std::vector<Value> &values) const = 0;
    // Folds a typed, preevaluable node to its value once, before any row is read.
    virtual void preevaluate(AnnotationBaton &baton);
    virtual bool uses_side_table() const { return false; }
    // Whether the node's value is read from a side table of its own (a top() that passes its
    // argument through answers false).
    virtual bool is_side_table_call() const { return uses_side_table(); }
    // Lets a node add its argument edges itself; true when it did.
    virtual bool wire_arguments_specially(AnnotationBaton &baton, const FilterState &filters,
                                          const LetBindings &bindings, const ExpressionSet &filter_dependent);
    // Never reached on this class (InternalError "Unreachable").
    virtual Value evaluate_impl(InterpreterColumnContext &context) const;
    // The values of the selected positions of a batch, into `out` (see batch.hpp). This default
    // broadcasts a preevaluated, CONSTANT or COLUMN node's value and evaluates anything else row by
    // row through evaluate(InterpreterRowContext&).
    virtual void evaluate_batch(BatchContext &context, const Selection &selection, BatchVector &out) const;

    // ---- the node's state ----

    AnnotatedExpressionGraph &graph() const { return _graph; }
    Vertex vertex() const { return _vertex; }
    // The index of the node and of its cache slot.
    std::size_t node_index() const { return _vertex; }
    int window_level() const { return _window_level; }
    const Expressions::Expression &expression() const { return _expression; }
    Origin origin() const { return _expression.origin(); }

    bool is_typed() const { return _typing.has_value(); }
    const std::optional<Typing> &typing() const { return _typing; }
    // Engages an empty typing when there is none.
    Typing &mutable_typing();
    void set_typing(Typing typing) { _typing = std::move(typing); }
    // The typing's type and mode (the node must be typed).
    const Table::ColumnType &type() const { return _typing->type; }
    TypeInterpretation interpretation() const { return _typing->type.interpretation(); }
    EvaluationMode mode() const { return _typing->mode; }
    void set_mode(EvaluationMode mode);

    bool has_preevaluated_value() const { return _preevaluated.has_value(); }
    const Value &preevaluated_value() const { return _preevaluated->first; }
    const Expressions::Expression &preevaluated_literal() const { return _preevaluated->second; }

    bool uses_string_translator() const { return _uses_string_translator; }
    void set_uses_string_translator(bool value) { _uses_string_translator = value; }
    bool keeps_source_expression() const { return _keeps_source_expression; }
    bool warn_on_null_arguments() const { return _warn_on_null_arguments; }

    // ---- arguments ----

    // The node on the out-edge labelled i ("Assertion failed: res" when there is none).
    AnnotatedExpression *argument(EdgeLabel label) const;
    // The nodes on the out-edges whose label is not -1, by label.
    const std::vector<AnnotatedExpression *> &arguments() const;
    std::size_t num_sub_expressions() const { return arguments().size(); }
    // The node on the filter edge, or null.
    AnnotatedExpression *extra_argument() const;

    // Types the node from a result type and its arguments' typings: mode from the arguments,
    // column sets merged, may-hold-errors when an argument may, nullable when the arguments make
    // it a summary of summaries, preevaluable when every argument is.
    void set_type(Table::ColumnType type);
    // Makes the node a constant: the value and the literal that stands for it; the node's out-edges
    // are removed and the source expression is kept for reconstruction. Mode CONSTANT.
    void fix_value(Value value, Expressions::Expression literal);
    // Removes the filter edge of a ROW node.
    void drop_filter_edge_if_row(AnnotationBaton &baton);
    // Clears the null-argument warnings of the node and of every node below it.
    void clear_null_warnings();

    // The argument list is recomputed after the graph changes the node's out-edges.
    void invalidate_arguments() const { _arguments_valid = false; }

protected:
    std::optional<Typing> _typing;
    std::optional<std::pair<Value, Expressions::Expression>> _preevaluated;
    bool _uses_string_translator = false;
    bool _keeps_source_expression = false;
    bool _warn_on_null_arguments = true;

private:
    void _refresh_arguments() const;

    AnnotatedExpressionGraph &_graph;
    Vertex _vertex;
    int _window_level;
    Expressions::Expression _expression;
    mutable std::vector<AnnotatedExpression *> _arguments;
    mutable AnnotatedExpression *_filter = nullptr;
    mutable bool _arguments_valid = false;
};

// Breadth-first walk from a node over its arguments, without a record of visited nodes (a node
// reached along two paths is visited twice). The visitor answers 0 (go on into the node's
// arguments), 1 (skip them) or 2 (stop).
void walk_subtree(const AnnotatedExpression &node, const std::function<int(const AnnotatedExpression &)> &visitor);

// A function call: the node of a call of a built-in function, made through the class of that
// function. The chosen overload's flags decide how the call is evaluated.
class AnnotatedFunctionCall : public AnnotatedExpression {
public:
    AnnotatedFunctionCall(AnnotatedExpressionGraph &graph, Vertex vertex, Expressions::Expression expression,
                          std::int32_t function_id, const BuiltinFunction *entry, int window_level);
    ~AnnotatedFunctionCall() override;

    Expressions::Expression reconstruct_expression(const Origin &origin, std::vector<Expressions::Expression> arguments,
                                                   std::optional<Expressions::Expression> filter) const override;
    // The typing sequence: type_functioncall, the summary and argument rules, pick_overload, the
    // chosen form's flags, the filter edge of a ROW call dropped.
    void type_expression(AnnotationBaton &baton) override;
    void emit_type_constraints(std::vector<TypeConstraint> &constraints, const VariableLookup &lookup) const override;
    // The preevaluated value; a side-table call's own column evaluation at the context's current
    // index (uncached: a value per row); a COLUMN call's cached column value; a CONSTANT call's
    // cached row value; else the row path: evaluate_impl (row) for calls that evaluate their own
    // arguments, the argument rule and combine for the others.
    Value evaluate(InterpreterRowContext &context) const override;
    Value evaluate(InterpreterColumnContext &context) const override;
    Value combine(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
    // Records the baton's input (the calc or input name in force).
    bool wire_arguments_specially(AnnotationBaton &baton, const FilterState &filters, const LetBindings &bindings,
                                  const ExpressionSet &filter_dependent) override;
    // ROW calls that do not evaluate their own arguments: the argument rule over the batch (each
    // argument only on the positions where no earlier argument was unknown), then combine per
    // position; everything else as the base.
    void evaluate_batch(BatchContext &context, const Selection &selection, BatchVector &out) const override;

    using AnnotatedExpression::evaluate_impl;
    // Calls that evaluate their own arguments, row side.
    virtual Value evaluate_impl(InterpreterRowContext &context) const;
    // The function proper of ordinary calls.
    virtual Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const;
    // The call's own typing, run first by type_expression.
    virtual void type_functioncall(AnnotationBaton &baton) = 0;

    // ---- for the call classes ----

    std::int32_t function_id() const { return _function_id; }
    const BuiltinFunction *entry() const { return _entry; }
    // The form chosen by pick_overload (null before).
    const HoistedFunction *form() const { return _form; }
    void set_form(const HoistedFunction *form) { _form = form; }
    const Expressions::FunctionCall &call_expression() const { return *expression().as_function_call(); }
    const std::string &function_name() const { return call_expression().name(); }
    const Table::Calendar::Calendar *calendar_to_use() const { return _calendar; }
    void set_calendar(const Table::Calendar::Calendar *calendar) { _calendar = calendar; }
    const PeriodCalendarPtr &period_calendar_to_use() const { return _period_calendar_to_use; }
    void set_period_calendar_to_use(PeriodCalendarPtr calendar) { _period_calendar_to_use = std::move(calendar); }
    // The calc or input in force when the arguments were wired.
    const std::optional<Name> &calc_name() const { return _calc_name; }

    // The chosen form's flags (false before a form is chosen).
    bool evaluates_own_arguments() const { return _form && _form->handles_bad_arguments; }
    bool is_summary_form() const { return _form && (_form->is_summary || _form->is_special_summary); }
    bool works_on_whole_column() const;

    // Matches the typed arguments against the entry's automaton and chooses the form:
    // "Not enough parameters for function", "Parameter is of type <t> but expected <a> or <b>".
    void pick_overload(AnnotationBaton &baton);
    // The typing becomes a copy of argument i's.
    void type_like_argument(EdgeLabel label);
    // Mode COLUMN, nullable, not preevaluable.
    void mark_as_summary();
    Typing summary_typing(Table::ColumnType type, EvaluationMode mode, const AnnotatedExpression &argument) const;
    // A null or unknown of the result interpretation (periods with the result's calendar).
    Value null_result() const;
    Value unknown_result() const;
    // Null and unknown stay; integers become fixed100 or double, fixed100 double, for a call of
    // that result type; other values are returned unchanged.
    Value convert_to_result_type(const Value &value) const;
    // The input column named by argument i, a string literal: "There is no table in this
    // context", "Argument number <n> must be a literal string with the name of a column",
    // "Can't find column <name>".
    unsigned column_index_of_argument(AnnotationBaton &baton, EdgeLabel label);
    // Argument 0 as a string literal naming an input column becomes value("name").
    void column_name_argument(AnnotationBaton &baton);
    // Logs a VantrelError at the call's origin through the context's logger.
    void warn(InterpreterColumnContext &context, const std::string &message) const;
    void report_error(InterpreterColumnContext &context, const std::string &message) const;
    // The result of `compute`, or `failed` after logging the error when it throws: for the
    // run-time functions that let range errors escape (a shift past an end of the date range, a
    // word that names no interval), which one row's value must not turn into a failed request.
    // (The run-time date offsets raise their range errors as internal errors.) The query limits
    // still end the request.
    template <class Compute, class Result>
    Result reporting_failures(InterpreterColumnContext &context, Compute &&compute, Result failed) const {
        try {
            return compute();
        } catch (const QueryTimeoutError &) {
            throw;
        } catch (const QueryMemoryLimitReachedError &) {
            throw;
        } catch (const std::exception &error) {
            report_error(context, error.what());
            return failed;
        }
    }

protected:
    // Evaluates every argument in the row context, in order, and applies the argument rule.
    Value _evaluate_arguments_and_combine(InterpreterRowContext &context) const;
    Value _evaluate_arguments_and_combine(InterpreterColumnContext &context) const;
    // The row path of a call: its own evaluate_impl, or the argument rule.
    Value _evaluate_row_path(InterpreterRowContext &context) const;

    std::optional<Name> _calc_name;

private:
    std::int32_t _function_id;
    const BuiltinFunction *_entry;
    const HoistedFunction *_form = nullptr;
    const Table::Calendar::Calendar *_calendar = nullptr;
    PeriodCalendarPtr _period_calendar_to_use;
};

} // namespace Vantrel::ExpressionSemantics::Evaluator
