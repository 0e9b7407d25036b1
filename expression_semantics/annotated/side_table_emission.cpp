// Emitting the side-table requests of a typed graph, the evaluation levels of the graph and
// the summary roots of a summary job.
#include "expression_semantics/annotated/annotated_expression_graph.hpp"

#include "expression_semantics/annotated/core_calls.hpp"
#include "expression_semantics/annotated/side_table_call.hpp"
#include "expression_semantics/annotated/fold_calls.hpp"
#include "table/table_info_for_calc_compiler.hpp"

#include <deque>
#include <unordered_set>

namespace Vantrel::ExpressionSemantics::Evaluator {

using Expressions::BfsHowToProceed;
using Expressions::Expression;
using Expressions::ExprGen;

namespace {

AnnotatedSideTableCall *_side_table_call(const AnnotatedExpressionGraph &graph, Vertex v) {
    auto *call = dynamic_cast<AnnotatedSideTableCall *>(graph.node(v));
    return call && call->joins_side_table_emission() ? call : nullptr;
}

struct TreeEntry {
    AnnotatedSideTableCall::SideTableBehavior incoming;
    AnnotatedSideTableCall::SideTableBehavior modified;
    std::vector<Vertex> nested;
};

bool _is_parent_call(const AnnotatedExpression *node);

} // namespace

void AnnotatedExpressionGraph::emit_side_table_specifications(AnnotationBaton &baton) {
    AnnotatedSideTableCall::RewriteMap rewrites;
    std::map<Vertex, TreeEntry> tree;

    // The tree of side-table calls below v: each call's behaviour as handed down and as its own
    // modify_behavior changes it for the calls nested in it.
    std::function<void(Vertex, const AnnotatedSideTableCall::SideTableBehavior &)> enter =
        [&](Vertex v, const AnnotatedSideTableCall::SideTableBehavior &behaviour) {
            AnnotatedSideTableCall *call = _side_table_call(*this, v);
            if (!call) return;
            TreeEntry &entry = tree[v];
            entry.incoming = behaviour;
            entry.modified = call->modify_behavior(behaviour);
            const AnnotatedSideTableCall::SideTableBehavior modified = entry.modified;
            std::vector<Vertex> nested;
            bfs_annotated({v}, [&](Vertex u) {
                if (u == v) return BfsHowToProceed::CONTINUE;
                if (_side_table_call(*this, u)) {
                    nested.push_back(u);
                    return BfsHowToProceed::SKIP_CHILDREN;
                }
                return BfsHowToProceed::CONTINUE;
            });
            tree[v].nested = nested;
            for (Vertex u : nested) enter(u, modified);
        };

    std::function<void(Vertex)> emit = [&](Vertex v) {
        if (rewrites.count(v)) return;
        auto found = tree.find(v);
        if (found == tree.end()) throw std::out_of_range("invalid map<K, T> key");
        const std::vector<Vertex> nested = found->second.nested;
        for (Vertex u : nested) emit(u);
        AnnotatedSideTableCall *call = _side_table_call(*this, v);
        VANTREL_ASSERT(call != nullptr);
        if (!call->is_side_table_call()) return;
        // Top level: nothing but plain nodes (or a parent() call) above it.
        bool top_level = false;
        for (Vertex u = v;;) {
            const std::vector<EdgeId> &in = in_edges(u);
            if (in.empty()) {
                top_level = baton.dimension_columns.has_value();
                break;
            }
            u = edge(in.front()).source;
            const AnnotatedExpression *n = node(u);
            if (!n || _is_parent_call(n)) {
                top_level = baton.dimension_columns.has_value();
                break;
            }
            if (n->is_side_table_call()) break;
        }
        const TreeEntry &entry = tree.at(v);
        call->emit_side_table_specification(baton, entry.incoming, entry.modified, top_level, rewrites);
        VANTREL_ASSERT(call->has_side_table_idx());
        VANTREL_ASSERT(call->side_table_idx() < baton.side_table_specs.size());
        const SideTableSpecification &spec = baton.side_table_specs[call->side_table_idx()];
        VANTREL_ASSERT(call->summary_idx_in_side_table() < spec.columns.size());
        const ExprGen gen{Origin()};
        const std::string &name = side_table_column_name(spec.columns[call->summary_idx_in_side_table()]).text();
        rewrites[v] = AnnotatedSideTableCall::RewriteElement{
            call->side_table_idx(), gen.make_function_call("value", {gen.make_string_literal(name)})};
    };

    bfs_annotated(roots, [&](Vertex v) {
        AnnotatedSideTableCall *call = _side_table_call(*this, v);
        if (!call) return BfsHowToProceed::CONTINUE;
        if (call->has_side_table_idx()) return BfsHowToProceed::SKIP_CHILDREN;
        AnnotatedSideTableCall::SideTableBehavior behaviour;
        if (baton.dimension_columns && baton.table_info)
            for (unsigned position : *baton.dimension_columns)
                behaviour.columns.emplace_back(Origin(), baton.table_info->column(position).name, std::nullopt);
        behaviour.working_set_behavior = static_cast<WorkingSetBehavior>(call->window_level());
        enter(v, behaviour);
        VANTREL_ASSERT(tree.count(v));
        emit(v);
        return BfsHowToProceed::SKIP_CHILDREN;
    });
}

// ---- evaluation levels ----

namespace {

bool _is_summary_boundary(const AnnotatedExpression *node) {
    if (!node) return false;
    if (node->is_side_table_call()) return true;
    const auto *call = dynamic_cast<const AnnotatedFunctionCall *>(node);
    return call && call->form() && (call->form()->is_summary || call->form()->is_special_summary);
}

} // namespace

std::vector<std::vector<Vertex>> AnnotatedExpressionGraph::schedule(const std::vector<Vertex> &start) const {
    std::vector<std::set<Vertex>> levels{std::set<Vertex>(start.begin(), start.end())};
    while (!levels.back().empty()) {
        std::set<Vertex> &level = levels.back();
        std::set<Vertex> next;
        std::deque<Vertex> queue(level.begin(), level.end());
        // A vertex examined outside the level changes nothing when examined again.
        std::unordered_set<Vertex> examined;
        while (!queue.empty()) {
            const Vertex u = queue.front();
            queue.pop_front();
            const bool in_level = level.count(u) > 0;
            if (!in_level) {
                if (!examined.insert(u).second) continue;
                if (_is_summary_boundary(node(u))) {
                    next.insert(u);
                    continue;
                }
            }
            for (EdgeId id : out_edges(u)) {
                const Vertex t = edge(id).target;
                level.erase(t);
                queue.push_back(t);
            }
        }
        levels.push_back(std::move(next));
    }
    VANTREL_ASSERT(levels.back().empty());
    levels.pop_back();
    std::set<Vertex> seen;
    for (std::size_t i = levels.size(); i-- > 1;) {
        for (auto it = levels[i].begin(); it != levels[i].end();)
            it = seen.count(*it) ? levels[i].erase(it) : std::next(it);
        seen.insert(levels[i].begin(), levels[i].end());
    }
    std::vector<std::vector<Vertex>> result;
    for (const std::set<Vertex> &level : levels) result.emplace_back(level.begin(), level.end());
    return result;
}

void AnnotatedExpressionGraph::require_summary_roots(AnnotationBaton &baton) {
    for (std::size_t i = 0; i < roots.size(); ++i) {
        const Vertex r = roots[i];
        AnnotatedExpression *n = node(r);
        if (n && n->is_typed() && n->mode() == EvaluationMode::ROW) {
            bool reads_column = false;
            walk_subtree(*n, [&](const AnnotatedExpression &m) {
                if (m.has_preevaluated_value() || (m.is_typed() && m.mode() == EvaluationMode::CONSTANT)) return 1;
                if (dynamic_cast<const AnnotatedValueCall *>(&m)) {
                    reads_column = true;
                    return 2;
                }
                if (m.is_typed() && m.mode() == EvaluationMode::COLUMN) return 1;
                return 0;
            });
            if (!reads_column) {
                auto [rebuilt, bindings] = rebuild_expression(r, LetBindings(), baton.binding_counter);
                const Expression any = ExprGen(n->expression().origin()).make_function_call("any", {rebuilt});
                const ExpressionSet dependent = filter_dependent_expressions(any, bindings);
                const Vertex added = add_expression(baton, any, FilterState(), bindings, dependent, std::monostate());
                roots[i] = added;
                if (auto found = root_columns.find(r); found != root_columns.end()) {
                    const auto columns = found->second;
                    root_columns[added] = columns;
                } else {
                    root_columns[added];
                }
                type_subgraph(baton, added);
                n = node(added);
            }
        }
        if (n && n->is_typed() && n->mode() == EvaluationMode::ROW)
            throw VantrelError(n->expression().origin(),
                               "Expression `" + n->expression().to_string() + "` is not a summary or constant");
    }
}

namespace {

bool _is_parent_call(const AnnotatedExpression *node) {
    const auto *call = dynamic_cast<const AnnotatedFunctionCall *>(node);
    return call && call->function_name() == "parent";
}

} // namespace

} // namespace Vantrel::ExpressionSemantics::Evaluator
