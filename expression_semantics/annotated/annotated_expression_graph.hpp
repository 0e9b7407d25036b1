// The annotated expression graph of one typing job and the annotation baton that carries it.
//
// The graph is a directed acyclic multigraph: one vertex per distinct sub-expression in its
// filter context (sub-expressions are shared through a key of expression, filters, summary
// wrapper and input), edges from each node to its arguments labelled with the argument number,
// and -1 to the filter predicate that applies to it. Vertex handles stay valid while other
// vertices are removed; a vertex's number is also its node's index and cache slot.
//
// A job: add_root_expression (once per output), type_check, side-table emission, clearing the
// sharing map, fold_and_prune, finalize; then the interpreter evaluates the roots.
#pragma once

#include "common/name.hpp"
#include "expression_semantics/annotated/annotated_expression.hpp"
#include "expression_semantics/annotated/column_definition.hpp"
#include "expression_semantics/env.hpp"
#include "expressions/expression_walks.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace Vantrel::Table {
class RawColumn;
class RawTable;
class TableInfoForCalcCompiler;
} // namespace Vantrel::Table

namespace Vantrel::ExpressionSemantics::Evaluator {

// Maps an expression back to what it was before the simplifier rewrote it (followed through
// every recorded step); the expression itself when it was not rewritten.
using RewriteHistory = std::function<Expressions::Expression(const Expressions::Expression &)>;

// The sharing key of a sub-expression being added: the same expression under the same filters,
// summary wrapper and input gets one node.
struct PendingKey {
    Expressions::Expression expression;
    FilterState filter_state;
    int summary_wrapper = 0;
    std::optional<Name> input;
};
bool operator==(const PendingKey &a, const PendingKey &b);
// The hash of the key: Boost's 64-bit hash_combine of the expression's hash, the hash of each
// filter expression in set order, the wrapper and the FNV-1a hash of the input's key.
std::uint64_t node_key_hash(const PendingKey &key);
struct PendingKeyHash {
    std::size_t operator()(const PendingKey &key) const { return static_cast<std::size_t>(node_key_hash(key)); }
};

class AnnotatedExpressionGraph {
public:
    using EdgeId = std::uint32_t;
    struct Edge {
        Vertex source = NO_VERTEX;
        Vertex target = NO_VERTEX;
        EdgeLabel label = 0;
        bool alive = false;
    };
    // Where add_expression puts the expression it adds.
    struct RootAssignment {
        unsigned column_index;
        Name column_name;
    };
    struct ChildLink {
        Vertex parent;
        EdgeLabel label;
    };
    using ParentLink = std::variant<std::monostate, RootAssignment, ChildLink>;
    // The answer of a walk's visitor: 0 continue into the children, 1 skip them, 2 stop.
    using VertexVisitor = std::function<Expressions::BfsHowToProceed(Vertex)>;

    AnnotatedExpressionGraph();
    ~AnnotatedExpressionGraph();
    AnnotatedExpressionGraph(const AnnotatedExpressionGraph &) = delete;
    AnnotatedExpressionGraph &operator=(const AnnotatedExpressionGraph &) = delete;

    // ---- the graph itself ----

    Vertex add_vertex();
    EdgeId add_edge(Vertex source, Vertex target, EdgeLabel label);
    void remove_edge(EdgeId edge);
    // Every edge from the source to the target.
    void remove_edges_between(Vertex source, Vertex target);
    void clear_out_edges(Vertex vertex);
    // Removes the vertex with its edges and destroys its node (its node slot stays empty).
    void remove_vertex(Vertex vertex);
    bool is_alive(Vertex vertex) const { return vertex < _vertices.size() && _vertices[vertex].alive; }
    const std::vector<EdgeId> &out_edges(Vertex vertex) const { return _vertices[vertex].out_edges; }
    const std::vector<EdgeId> &in_edges(Vertex vertex) const { return _vertices[vertex].in_edges; }
    const Edge &edge(EdgeId id) const { return _edges[id]; }
    std::size_t vertex_count() const { return _vertex_count; }
    std::size_t edge_count() const { return _edge_count; }
    // Every vertex number ever made (dead ones included).
    std::size_t vertex_capacity() const { return _vertices.size(); }
    // The target of the first out-edge with the label ("Assertion failed: res" when none).
    Vertex target_of_edge_label(Vertex vertex, EdgeLabel label) const;
    std::optional<Vertex> find_edge_target(Vertex vertex, EdgeLabel label) const;
    AnnotatedExpression *node(Vertex vertex) const {
        return vertex < nodes.size() ? nodes[vertex].get() : nullptr;
    }

    // The nodes by index (empty slots for removed vertices).
    std::vector<std::unique_ptr<AnnotatedExpression>> nodes;
    // One entry per root assignment, in order; a vertex may occur more than once.
    std::vector<Vertex> roots;
    // The output columns each root serves.
    std::map<Vertex, std::pair<std::set<unsigned>, std::vector<Name>>> root_columns;
    // Children before parents.
    std::vector<Vertex> topological_order;
    std::unordered_map<PendingKey, Vertex, PendingKeyHash> shared_vertices;

    // ---- building ----

    // Adds the expression and its subtree (equal sub-expressions in equal contexts shared) under
    // the parent link; resolves let bindings and references, filters, named filters, top, parent,
    // _parse_as and input on the way; returns the vertex of the expression. The calls of the
    // expression are checked against the catalogue once, before anything is added. The summary
    // wrapper (0 none, or a WindowLevel) is the one the expression stands in, which its subtree
    // keeps.
    Vertex add_expression(AnnotationBaton &baton, const Expressions::Expression &expression, const FilterState &filters,
                          const LetBindings &bindings, const ExpressionSet &filter_dependent, ParentLink parent,
                          int summary_wrapper = 0);
    // Adds an argument of a call that wires its arguments itself as the default wiring adds it:
    // under the call's summary wrapper and input, with the filters only when the argument
    // depends on them; the argument's vertex.
    Vertex add_argument(AnnotationBaton &baton, const AnnotatedExpression &call, const Expressions::Expression &argument,
                        EdgeLabel label, const FilterState &filters, const LetBindings &bindings,
                        const ExpressionSet &filter_dependent);
    // Types the untyped nodes reachable from the vertex, those nearest the leaves first.
    void type_subgraph(AnnotationBaton &baton, Vertex vertex);

    // ---- checking, cleaning, walking ----

    // Types every node, children first; an expression used as a filter predicate must be
    // boolean; logs the summing-a-summary warning.
    void type_check(AnnotationBaton &baton);
    // Removes every vertex not reachable from the roots; recomputes the topological order.
    void remove_unreachable(AnnotationBaton &baton);
    void compute_topological_order();
    // Breadth first from the start vertices, each vertex once; forward follows out-edges (the
    // filter edge included), backward in-edges.
    void bfs_annotated(const std::vector<Vertex> &start, const VertexVisitor &visitor, bool forward = true) const;
    // Fills every node's argument list, so that the graph can be read by several threads.
    void finalize() const;
    // The plain expression of the sub-graph below a vertex; a node used by several others is
    // bound once as "__b<n>" (the counter numbers the names); `rewrite` may replace vertices.
    std::pair<Expressions::Expression, LetBindings>
    rebuild_expression(Vertex vertex, LetBindings bindings, std::uint64_t &counter,
                       const std::function<std::optional<Expressions::Expression>(Vertex)> &rewrite = {}) const;

    // ---- side tables and evaluation levels ----

    // Lets every side-table call describe the side tables it needs (appended to the baton's
    // requests), nested calls before the calls around them, which see each nested call as a
    // read of its column; records each call's side table and column. Runs after type_check.
    void emit_side_table_specifications(AnnotationBaton &baton);
    // The evaluation levels below the start vertices: level 0 the start vertices, level 1 the
    // outermost summary boundaries (summary calls and side-table calls) below them, level 2 the
    // boundaries below those, and so on; a vertex stays only in the deepest level that reaches it.
    // Vertices within a level are in vertex order.
    std::vector<std::vector<Vertex>> schedule(const std::vector<Vertex> &start) const;
    // Every root of a summary job is evaluated once per group: a per-row root that reads no
    // column outside its summaries and constants becomes any(root); "Expression `<text>` is not a
    // summary or constant" for one that does.
    void require_summary_roots(AnnotationBaton &baton);

private:
    struct VertexData {
        std::vector<EdgeId> out_edges;
        std::vector<EdgeId> in_edges;
        bool alive = false;
    };
    void _touch(Vertex vertex) const;

    std::vector<VertexData> _vertices;
    std::vector<Edge> _edges;
    std::vector<EdgeId> _free_edges;
    std::size_t _vertex_count = 0;
    std::size_t _edge_count = 0;
};

// The state of one typing job.
struct AnnotationBaton {
    AnnotationBaton(Env &env, const Table::TableInfoForCalcCompiler *table_info,
                    std::vector<SideTableSpecification> &side_table_specs);
    AnnotationBaton(const AnnotationBaton &) = delete;
    AnnotationBaton &operator=(const AnnotationBaton &) = delete;

    // The type of a column that the table info does not describe (typing-only jobs).
    std::function<std::optional<Table::ColumnType>(const Name &)> column_type_callback;
    // The simplifier's record of rewrites, for the texts of type errors; empty when none.
    RewriteHistory rewrite_history;
    // The input (or calc) in force for the node being made; calls record it when wired.
    std::optional<Name> input;
    // The dimension columns of the window (indexes into the typed table).
    std::optional<std::vector<unsigned>> dimension_columns;
    std::vector<SideTableSpecification> &side_table_specs;
    // The period calendars chosen while typing, kept alive with the baton.
    std::vector<PeriodCalendarPtr> period_calendars;
    std::unordered_set<const AnnotatedExpression *> registered_nodes;
    // Type errors name the node itself instead of the expression it belongs to.
    bool report_at_node = false;
    // The call whose nested baton this is (previous-row expressions); none at top level.
    const AnnotatedExpression *owner_call = nullptr;
    // Previous-row slots: a calc-boundary vertex to its slot number.
    std::map<Vertex, std::int64_t> slot_map;
    // The request's simplifier (may be null).
    Simplifier *simplifier = nullptr;
    // The roots are the calcs being computed, named as the output columns they fill: inside
    // on_previous_row(), value() of one of those names reads the previous output cell.
    bool roots_are_output_columns = false;
    // Constants are not folded while set.
    bool skip_preevaluation = false;
    // The job evaluates a given working set, not the whole table.
    bool restricted_working_set = false;
    AnnotatedExpressionGraph g;
    std::uint64_t binding_counter = 0;
    Env &env;
    const Table::TableInfoForCalcCompiler *table_info;

    // "E" and the number of columns of every side-table request so far.
    std::string next_side_table_column_name() const;
    // The raw column that a constant string names: "The column name must be a string", "There is
    // no table in this context, so the column "<name>" is not accessible", "Couldn't find column
    // "<name>"", "The column "<name>" is not accessible here." (type errors for the node).
    const Table::RawColumn &column_for_constant_name(const Value &name, const AnnotatedExpression &node);
    // The table that constants are folded over: the described table, or a shared empty one.
    const Table::RawTable &table_for_evaluation() const;
};

// Adds an expression as the root of output column (index, name): nested filters lose the
// conditions that an enclosing filter imposes, and only the sub-expressions that depend on the
// filters receive them.
Vertex add_root_expression(AnnotationBaton &baton, unsigned column_index, Name column_name,
                           const Expressions::Expression &expression, const LetBindings &bindings = {});
// The anonymous add: index 0, name "_".
Vertex add_anonymous_expression(AnnotationBaton &baton, const Expressions::Expression &expression,
                                const LetBindings &bindings = {});

// After side tables are emitted: side-table calls lose their argument edges, constant
// sub-graphs are folded, filters that fold to true are dropped, unreachable vertices removed.
void fold_and_prune(AnnotatedExpressionGraph &graph, AnnotationBaton &baton);

// The one filter expression of a filter state: its only filter; the binary and of exactly two;
// a call and(...) of more, in order of adding.
Expressions::Expression combined_filter(const FilterState &state);
// The combined filter made independent of the let bindings in force.
Expressions::Expression resolved_combined_filter(const FilterState &state, const LetBindings &bindings);
// The conjuncts of an and-operation or and() call, recursively, in order.
void split_conjunction(const Expressions::Expression &expression, std::vector<Expressions::Expression> &conjuncts);

// Whether a sub-expression's value depends on the filters in force: summaries, _previous and
// what contains them, through let bindings.
class FilterDependence {
public:
    explicit FilterDependence(LetBindings bindings) : _bindings(std::move(bindings)) {}
    bool depends_on_filter(const Expressions::Expression &expression);
    const ExpressionSet &dependent() const { return _dependent; }

private:
    LetBindings _bindings;
    ExpressionSet _decided;
    ExpressionSet _dependent;
};

// Drops, inside nested filter() calls, each condition conjunct that an enclosing filter imposes.
Expressions::Expression remove_repeated_filter_conditions(const Expressions::Expression &expression,
                                                          const FilterState &state);
// The sub-expressions whose value depends on the filters in force.
ExpressionSet filter_dependent_expressions(const Expressions::Expression &expression, const LetBindings &bindings);

// The expression a _parse_as(text, target[, format]) call stands for (a parsing call, a literal
// or the text itself), by the target's type.
Expressions::Expression handle_parse_as(AnnotationBaton &baton, const Expressions::FunctionCall &call);

} // namespace Vantrel::ExpressionSemantics::Evaluator
