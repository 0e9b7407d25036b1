#include "expression_semantics/annotated/annotated_expression_graph.hpp"

#include "expression_semantics/annotated/annotated_literal.hpp"
#include "expression_semantics/annotated/type_errors.hpp"
#include "table/raw_column.hpp"
#include "table/raw_table.hpp"
#include "table/table_info_for_calc_compiler.hpp"

#include <algorithm>
#include <deque>
#include <unordered_set>

namespace Vantrel::ExpressionSemantics::Evaluator {

using Expressions::BfsHowToProceed;
using Expressions::Expression;

AnnotatedExpressionGraph::AnnotatedExpressionGraph() = default;

AnnotatedExpressionGraph::~AnnotatedExpressionGraph() {
    // Nodes refer to the graph; destroy them while it is whole.
    nodes.clear();
}

void AnnotatedExpressionGraph::_touch(Vertex vertex) const {
    if (AnnotatedExpression *n = node(vertex)) n->invalidate_arguments();
}

Vertex AnnotatedExpressionGraph::add_vertex() {
    const Vertex vertex = static_cast<Vertex>(_vertices.size());
    _vertices.emplace_back();
    _vertices.back().alive = true;
    ++_vertex_count;
    if (nodes.size() < _vertices.size()) nodes.resize(_vertices.size());
    return vertex;
}

AnnotatedExpressionGraph::EdgeId AnnotatedExpressionGraph::add_edge(Vertex source, Vertex target, EdgeLabel label) {
    VANTREL_ASSERT(is_alive(source) && is_alive(target));
    EdgeId id;
    if (!_free_edges.empty()) {
        id = _free_edges.back();
        _free_edges.pop_back();
        _edges[id] = Edge{source, target, label, true};
    } else {
        id = static_cast<EdgeId>(_edges.size());
        _edges.push_back(Edge{source, target, label, true});
    }
    _vertices[source].out_edges.push_back(id);
    _vertices[target].in_edges.push_back(id);
    ++_edge_count;
    _touch(source);
    return id;
}

void AnnotatedExpressionGraph::remove_edge(EdgeId id) {
    Edge &e = _edges[id];
    if (!e.alive) return;
    auto erase = [id](std::vector<EdgeId> &list) { list.erase(std::find(list.begin(), list.end(), id)); };
    erase(_vertices[e.source].out_edges);
    erase(_vertices[e.target].in_edges);
    e.alive = false;
    --_edge_count;
    _free_edges.push_back(id);
    _touch(e.source);
}

void AnnotatedExpressionGraph::remove_edges_between(Vertex source, Vertex target) {
    const std::vector<EdgeId> out = _vertices[source].out_edges;
    for (EdgeId id : out)
        if (_edges[id].target == target) remove_edge(id);
}

void AnnotatedExpressionGraph::clear_out_edges(Vertex vertex) {
    while (!_vertices[vertex].out_edges.empty()) remove_edge(_vertices[vertex].out_edges.back());
}

void AnnotatedExpressionGraph::remove_vertex(Vertex vertex) {
    if (!is_alive(vertex)) return;
    clear_out_edges(vertex);
    while (!_vertices[vertex].in_edges.empty()) remove_edge(_vertices[vertex].in_edges.back());
    nodes[vertex].reset();
    _vertices[vertex].alive = false;
    --_vertex_count;
}

std::optional<Vertex> AnnotatedExpressionGraph::find_edge_target(Vertex vertex, EdgeLabel label) const {
    for (EdgeId id : _vertices[vertex].out_edges)
        if (_edges[id].label == label) return _edges[id].target;
    return std::nullopt;
}

Vertex AnnotatedExpressionGraph::target_of_edge_label(Vertex vertex, EdgeLabel label) const {
    const std::optional<Vertex> res = find_edge_target(vertex, label);
    VANTREL_ASSERT(res);
    return *res;
}

void AnnotatedExpressionGraph::compute_topological_order() {
    topological_order.clear();
    std::vector<std::uint8_t> state(_vertices.size(), 0); // 0 new, 1 on the stack, 2 done
    std::vector<std::pair<Vertex, std::size_t>> stack;
    for (Vertex start = 0; start < _vertices.size(); ++start) {
        if (!_vertices[start].alive || state[start]) continue;
        stack.emplace_back(start, 0);
        state[start] = 1;
        while (!stack.empty()) {
            auto &[v, next] = stack.back();
            const auto &out = _vertices[v].out_edges;
            if (next < out.size()) {
                const Vertex child = _edges[out[next++]].target;
                if (state[child] == 0) {
                    state[child] = 1;
                    stack.emplace_back(child, 0);
                }
                continue;
            }
            state[v] = 2;
            topological_order.push_back(v);
            stack.pop_back();
        }
    }
}

void AnnotatedExpressionGraph::bfs_annotated(const std::vector<Vertex> &start, const VertexVisitor &visitor,
                                             bool forward) const {
    std::deque<Vertex> queue(start.begin(), start.end());
    std::unordered_set<Vertex> visited;
    while (!queue.empty()) {
        const Vertex v = queue.front();
        queue.pop_front();
        if (!visited.insert(v).second) continue;
        switch (visitor(v)) {
        case BfsHowToProceed::CONTINUE:
            if (forward)
                for (EdgeId id : _vertices[v].out_edges) queue.push_back(_edges[id].target);
            else
                for (EdgeId id : _vertices[v].in_edges) queue.push_back(_edges[id].source);
            break;
        case BfsHowToProceed::SKIP_CHILDREN: break;
        case BfsHowToProceed::STOP: return;
        }
    }
}

void AnnotatedExpressionGraph::finalize() const {
    for (const auto &n : nodes)
        if (n) {
            n->invalidate_arguments();
            (void)n->arguments();
        }
}

void AnnotatedExpressionGraph::type_subgraph(AnnotationBaton &baton, Vertex vertex) {
    std::vector<Vertex> order;
    bfs_annotated({vertex}, [&](Vertex v) {
        const AnnotatedExpression *n = node(v);
        if (!n || n->is_typed()) return BfsHowToProceed::SKIP_CHILDREN;
        order.push_back(v);
        return BfsHowToProceed::CONTINUE;
    });
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (AnnotatedExpression *n = node(*it); n && !n->is_typed()) n->type_expression(baton);
}

namespace {

constexpr std::int32_t ANY_FUNCTION = 33;
constexpr std::int32_t DIMCOUNT_FUNCTION = 74;
constexpr std::int32_t IF_FUNCTION = 117;

bool _is_predicate(const AnnotatedExpressionGraph &graph, Vertex vertex) {
    for (auto id : graph.in_edges(vertex))
        if (graph.edge(id).label == FILTER_EDGE_LABEL) return true;
    return false;
}

} // namespace

void AnnotatedExpressionGraph::type_check(AnnotationBaton &baton) {
    compute_topological_order();
    std::unordered_map<Vertex, bool> is_summary;
    const std::vector<Vertex> order = topological_order;
    for (Vertex v : order) {
        AnnotatedExpression *n = node(v);
        if (!n) continue;
        if (!n->is_typed()) {
            n->type_expression(baton);
            if (n->is_typed() && !n->type().is_boolean() && _is_predicate(*this, v))
                raise_type_error(baton, *n,
                                 "Expression is used as a predicate but is of type " +
                                     Table::ColumnType::interpretation_name(n->interpretation()) + " instead of boolean.");
        }
        is_summary[v] = false;
        auto *call = dynamic_cast<AnnotatedFunctionCall *>(n);
        if (!call || !call->is_typed() || call->mode() != EvaluationMode::COLUMN || !call->form()) continue;
        const HoistedFunction &form = *call->form();
        const bool summary = (form.is_summary || form.is_special_summary) && !is_summary_exempt(form);
        if (summary && call->num_sub_expressions() > 0) {
            const Vertex a = target_of_edge_label(v, 0);
            const auto *argument_call = dynamic_cast<const AnnotatedFunctionCall *>(node(a));
            const bool exempt_argument = argument_call && argument_call->form() && is_summary_exempt(*argument_call->form());
            if (call->function_id() != ANY_FUNCTION && !exempt_argument && is_summary[a])
                baton.env.logger.warning(call->origin().to_string() +
                                         ": This expression is summing a summary. This gives unexpected results.");
            if (call->function_id() != DIMCOUNT_FUNCTION) is_summary[v] = true;
        } else if (call->function_id() == IF_FUNCTION) {
            for (const AnnotatedExpression *argument : call->arguments())
                if (is_summary[argument->vertex()]) is_summary[v] = true;
        }
    }
}

void AnnotatedExpressionGraph::remove_unreachable(AnnotationBaton &baton) {
    std::vector<std::uint8_t> reachable(_vertices.size(), 0);
    bfs_annotated(roots, [&](Vertex v) {
        reachable[v] = 1;
        return BfsHowToProceed::CONTINUE;
    });
    std::unordered_set<const AnnotatedExpression *> dead;
    for (Vertex v = 0; v < _vertices.size(); ++v) {
        if (!_vertices[v].alive || reachable[v]) continue;
        if (nodes[v]) dead.insert(nodes[v].get());
        remove_vertex(v);
    }
    for (auto it = shared_vertices.begin(); it != shared_vertices.end();)
        it = is_alive(it->second) ? std::next(it) : shared_vertices.erase(it);
    for (const AnnotatedExpression *n : dead) baton.registered_nodes.erase(n);
    compute_topological_order();
}

void fold_and_prune(AnnotatedExpressionGraph &graph, AnnotationBaton &baton) {
    if (baton.skip_preevaluation) {
        graph.bfs_annotated(graph.roots, [&](Vertex v) {
            if (AnnotatedExpression *n = graph.node(v); n && n->uses_side_table()) graph.clear_out_edges(v);
            return BfsHowToProceed::CONTINUE;
        });
    } else {
        std::vector<Vertex> folded_true;
        auto record = [&](Vertex v, const AnnotatedExpression &n) {
            const Value &value = n.preevaluated_value();
            if (value.interpretation() == TypeInterpretation::BOOLEAN && value.is_normal() && value.boolean_value())
                folded_true.push_back(v);
        };
        graph.bfs_annotated(graph.roots, [&](Vertex v) {
            AnnotatedExpression *n = graph.node(v);
            if (!n) return BfsHowToProceed::SKIP_CHILDREN;
            if (n->uses_side_table()) graph.clear_out_edges(v);
            const bool literal = dynamic_cast<AnnotatedLiteral *>(n) != nullptr;
            if (n->is_typed() && !n->has_preevaluated_value()) {
                n->preevaluate(baton);
                if (!n->has_preevaluated_value()) return BfsHowToProceed::CONTINUE;
                if (!literal) record(v, *n);
                return BfsHowToProceed::SKIP_CHILDREN;
            }
            if (!literal && n->is_typed()) record(v, *n);
            return BfsHowToProceed::SKIP_CHILDREN;
        });
        // A filter that is always true filters nothing.
        for (Vertex v : folded_true) {
            std::vector<AnnotatedExpressionGraph::EdgeId> filter_edges;
            for (auto id : graph.in_edges(v))
                if (graph.edge(id).label == FILTER_EDGE_LABEL) filter_edges.push_back(id);
            for (auto id : filter_edges) graph.remove_edge(id);
        }
    }
    graph.remove_unreachable(baton);
}

std::pair<Expression, LetBindings>
AnnotatedExpressionGraph::rebuild_expression(Vertex vertex, LetBindings bindings, std::uint64_t &counter,
                                             const std::function<std::optional<Expression>(Vertex)> &rewrite) const {
    std::unordered_map<Vertex, Expression> memo;
    // Post-order without recursion: a frame is revisited once its children are rebuilt.
    std::vector<std::pair<Vertex, bool>> stack{{vertex, false}};
    while (!stack.empty()) {
        auto [v, expanded] = stack.back();
        if (memo.count(v)) {
            stack.pop_back();
            continue;
        }
        const AnnotatedExpression *n = node(v);
        VANTREL_ASSERT(n != nullptr);
        if (!expanded) {
            stack.back().second = true;
            for (const AnnotatedExpression *argument : n->arguments())
                if (!memo.count(argument->vertex())) stack.emplace_back(argument->vertex(), false);
            if (const AnnotatedExpression *f = n->extra_argument(); f && !memo.count(f->vertex()))
                stack.emplace_back(f->vertex(), false);
            continue;
        }
        stack.pop_back();
        std::vector<Expression> arguments;
        for (const AnnotatedExpression *argument : n->arguments()) arguments.push_back(memo.at(argument->vertex()));
        std::optional<Expression> filter;
        if (const AnnotatedExpression *f = n->extra_argument()) filter = memo.at(f->vertex());
        if (rewrite) {
            if (std::optional<Expression> replaced = rewrite(v)) {
                memo.emplace(v, *replaced);
                continue;
            }
        }
        Expression rebuilt = n->reconstruct_expression(Origin(), std::move(arguments), std::move(filter));
        if (!dynamic_cast<const AnnotatedLiteral *>(n) && in_edges(v).size() > 1) {
            const std::string name = "__b" + std::to_string(counter++);
            bindings.bind(Name(name), rebuilt);
            const Expressions::ExprGen gen{Origin()};
            rebuilt = gen.make_function_call("_letref", {gen.make_string_literal(name)});
        }
        memo.emplace(v, std::move(rebuilt));
    }
    Expression result = memo.at(vertex);
    return {std::move(result), std::move(bindings)};
}

// ---- the baton ----

AnnotationBaton::AnnotationBaton(Env &env_, const Table::TableInfoForCalcCompiler *table_info_,
                                 std::vector<SideTableSpecification> &side_table_specs_)
    : side_table_specs(side_table_specs_), env(env_), table_info(table_info_) {}

std::string AnnotationBaton::next_side_table_column_name() const {
    std::size_t count = 0;
    for (const SideTableSpecification &spec : side_table_specs) count += spec.columns.size();
    return "E" + std::to_string(count);
}

const Table::RawTable &AnnotationBaton::table_for_evaluation() const {
    static const Table::RawTable empty;
    if (table_info && table_info->source_table()) return *table_info->source_table();
    return empty;
}

const Table::RawColumn &AnnotationBaton::column_for_constant_name(const Value &name, const AnnotatedExpression &node) {
    if (name.interpretation() != TypeInterpretation::STRING)
        raise_type_error(*this, node, "The column name must be a string");
    const std::string &text = name.string_value();
    if (!table_info)
        raise_type_error(*this, node,
                         "There is no table in this context, so the column \"" + text + "\" is not accessible");
    const std::optional<std::uint32_t> position = table_info->find(Name(text));
    if (!position) raise_type_error(*this, node, "Couldn't find column \"" + text + "\"");
    const Table::RawColumn *column = table_info->source_column(*position);
    if (!column) raise_type_error(*this, node, "The column \"" + text + "\" is not accessible here.");
    return *column;
}

// ---- filters ----

Expression combined_filter(const FilterState &state) {
    if (state.filter_set.size() == 1) return state.filter_set.begin()->second;
    const Expressions::ExprGen gen{Origin()};
    if (state.filters.size() == 2)
        return gen.make_binary_operation(Expressions::BinaryOperator::AND, state.filters[0].second,
                                         state.filters[1].second);
    std::vector<Expression> all;
    for (const Filter &filter : state.filters) all.push_back(filter.second);
    return gen.make_function_call("and", std::move(all));
}

Expression resolved_combined_filter(const FilterState &state, const LetBindings &bindings) {
    return close_over_bindings(combined_filter(state), bindings);
}

void split_conjunction(const Expression &expression, std::vector<Expression> &conjuncts) {
    std::vector<Expression> stack{expression};
    while (!stack.empty()) {
        Expression e = std::move(stack.back());
        stack.pop_back();
        if (const auto *op = e.as_binary_operation(); op && op->op() == Expressions::BinaryOperator::AND) {
            stack.push_back(op->rhs());
            stack.push_back(op->lhs());
        } else if (const auto *call = e.as_function_call(); call && call->name() == "and") {
            for (auto it = call->arguments().rbegin(); it != call->arguments().rend(); ++it) stack.push_back(*it);
        } else {
            conjuncts.push_back(std::move(e));
        }
    }
}

} // namespace Vantrel::ExpressionSemantics::Evaluator
