// The base of the calls whose value for a row is a summary over another grouping of the rows
// (dimension summaries, ranks, squashes, parent, top ...): each registers side-table
// request steps in the baton while the graph emits them, and reads its value back from its
// column of the prepared side table.
#pragma once

#include "expression_semantics/annotated/annotated_expression.hpp"
#include "expression_semantics/annotated/column_definition.hpp"

#include <map>
#include <optional>
#include <set>
#include <utility>
#include <variant>
#include <vector>

namespace Vantrel::ExpressionSemantics::Evaluator {

class AnnotatedSideTableCall : public AnnotatedFunctionCall {
public:
    // The grouping columns and working set handed down while requests are emitted.
    struct SideTableBehavior {
        std::vector<ColumnDefinition> columns;
        WorkingSetBehavior working_set_behavior = WorkingSetBehavior::CURRENT;
    };
    // What stands for an emitted vertex when an enclosing expression is rebuilt.
    struct RewriteElement {
        std::optional<std::uint64_t> side_table_idx;
        Expressions::Expression replacement;
    };
    using RewriteMap = std::map<Vertex, RewriteElement>;
    // The columns of the current window.
    struct CurrentWindow {};
    using Window = std::variant<std::monostate, std::vector<ColumnDefinition>, CurrentWindow>;

    AnnotatedSideTableCall(AnnotatedExpressionGraph &graph, Vertex vertex, Expressions::Expression expression,
                           std::int32_t function_id, const BuiltinFunction *entry, int window_level);

    // The base typing, then nullable and may hold errors; string results are new strings.
    void type_expression(AnnotationBaton &baton) override;
    bool uses_side_table() const override { return true; }
    // Keeps the let bindings, filters and the baton's working-set flag, and adds every argument
    // under its label itself.
    bool wire_arguments_specially(AnnotationBaton &baton, const FilterState &filters, const LetBindings &bindings,
                                  const ExpressionSet &filter_dependent) override;
    // The cell of the call's column in its side table at the context's current index.
    Value evaluate_impl(InterpreterColumnContext &context) const override;
    using AnnotatedFunctionCall::evaluate_impl;
    // Argument 0's type.
    void type_functioncall(AnnotationBaton &baton) override;
    virtual SideTableBehavior modify_behavior(SideTableBehavior behavior) { return behavior; }
    virtual void emit_side_table_specification(AnnotationBaton &baton, const SideTableBehavior &outer,
                                               const SideTableBehavior &inner, bool over_current_window,
                                               const RewriteMap &rewrites) = 0;

    // Whether the emission of side tables treats the call as a side-table call (the calls whose
    // class computes their value otherwise in some typings, like dimcount's direct count, do not).
    virtual bool joins_side_table_emission() const { return uses_side_table(); }
    bool has_side_table_idx() const { return _side_table_idx.has_value(); }
    // The indices of a request entry the call reads (set by calls that reuse another
    // call's side table or add entries of their own).
    void set_side_table_indices(std::uint64_t side_table, std::uint32_t summary, std::uint32_t column) {
        _side_table_idx = side_table;
        _summary_idx_in_side_table = summary;
        _column_idx_in_side_table = column;
    }

    // "Assertion failed: _side_table_idx" (and the like) before a step was registered.
    std::uint64_t side_table_idx() const;
    std::uint32_t summary_idx_in_side_table() const;
    std::uint32_t column_idx_in_side_table() const;

    const LetBindings &bindings() const { return _bindings; }
    const FilterState &filter_state() const { return _filter_state; }
    bool baton_flag() const { return _baton_flag; }

    // Registers one step: the summary expression grouped by the columns (none: like the table),
    // filtered, over the working set, computed after the dependencies, reshaped to the window.
    // Reuses a matching request and an identical summary; new summaries are named "E<n>".
    std::pair<std::uint64_t, std::uint32_t>
    add_side_table_specification_step(AnnotationBaton &baton, const std::vector<ColumnDefinition> *grouping_columns,
                                      Expressions::Expression summary, const Expressions::Expression *filter,
                                      WorkingSetBehavior working_set_behavior,
                                      const std::set<std::uint64_t> &dependencies, Window window);
    // The grouping columns named by the arguments from `first` on: a string literal or value() of
    // one names an existing column; anything else is computed as "__tmp<i>".
    std::vector<ColumnDefinition> argument_column_names(std::size_t first) const;
    // Argument 0 rebuilt as a self-contained summary expression, with the side tables it reads.
    std::pair<std::set<std::uint64_t>, Expressions::Expression> prepare_side_table_argument(AnnotationBaton &baton,
                                                                                          const RewriteMap &rewrites);

protected:
    // The cell of the call's column in its side table at the row (null when the table has no rows
    // and the row is 0).
    Value side_table_cell(InterpreterColumnContext &context, std::uint32_t row) const;
    // What the default wiring keeps: the let bindings, the filters, the baton's working-set flag
    // and the calc in force.
    void record_wiring(AnnotationBaton &baton, const FilterState &filters, const LetBindings &bindings);

private:
    std::optional<std::uint64_t> _side_table_idx;
    std::optional<std::uint32_t> _summary_idx_in_side_table;
    std::optional<std::uint32_t> _column_idx_in_side_table;
    LetBindings _bindings;
    FilterState _filter_state;
    bool _baton_flag = false;
};

} // namespace Vantrel::ExpressionSemantics::Evaluator
