// Building the annotated expression graph: the sharing key, add_expression with the rewrites it
// resolves on the way, the filter conditions and the filter-dependent sub-expressions.
#include "expression_semantics/annotated/annotated_expression_graph.hpp"
#include "expression_semantics/annotated/node_making.hpp"

#include "expression_semantics/catalogue/function_call_validator.hpp"
#include "expression_semantics/utils/evaluator_utilities.hpp"
#include "expressions/summary_functions.hpp"
#include "table/table_info_for_calc_compiler.hpp"

#include <deque>

namespace Vantrel::ExpressionSemantics::Evaluator {

using Expressions::BfsHowToProceed;
using Expressions::Expression;
using Expressions::ExprGen;
using Expressions::FunctionCall;

namespace {

std::uint64_t _mix(std::uint64_t x) {
    x = (x ^ (x >> 32)) * 0xe9846af9b1a615dULL;
    x = (x ^ (x >> 32)) * 0xe9846af9b1a615dULL;
    return x ^ (x >> 28);
}

void _hash_combine(std::uint64_t &h, std::uint64_t v) { h = _mix(h + 0x9e3779b9ULL + v); }

std::uint64_t _fnv1a(const std::string &text) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return h;
}

bool _equivalent(const Filter &a, const Filter &b) { return !filter_state_less(a, b) && !filter_state_less(b, a); }

std::string _quote(const std::string &text) { return "\"" + text + "\""; }

} // namespace

bool operator==(const PendingKey &a, const PendingKey &b) {
    if (a.summary_wrapper != b.summary_wrapper || a.input != b.input) return false;
    if (a.filter_state.filter_set.size() != b.filter_state.filter_set.size()) return false;
    if (!std::equal(a.filter_state.filter_set.begin(), a.filter_state.filter_set.end(), b.filter_state.filter_set.begin(),
                    _equivalent))
        return false;
    return a.expression == b.expression;
}

std::uint64_t node_key_hash(const PendingKey &key) {
    std::uint64_t h = key.expression.node().hash();
    for (const Filter &filter : key.filter_state.filter_set) _hash_combine(h, filter.second.node().hash());
    _hash_combine(h, static_cast<std::uint64_t>(static_cast<std::int64_t>(key.summary_wrapper)));
    if (key.input) _hash_combine(h, _fnv1a(key.input->key()));
    return h;
}

// ---- add_expression ----

namespace {

struct PendingExpression {
    PendingKey key;
    EdgeLabel edge_label = 0;
    std::optional<Vertex> parent_vertex;
};

// "Reference "x" refers to itself." when the bound expression refers to its own name.
void _check_self_reference(const std::string &name, const Expression &bound) {
    const std::string key = Name::make_key(name);
    Expressions::bfs(bound, [&](const Expression &e) {
        if (const char *inner = letref_name(e); inner && Name::make_key(inner) == key)
            throw VantrelError(bound.origin(), "Reference " + _quote(name) + " refers to itself.");
        return BfsHowToProceed::CONTINUE;
    });
}

} // namespace

Vertex AnnotatedExpressionGraph::add_expression(AnnotationBaton &baton, const Expression &expression,
                                               const FilterState &filters, const LetBindings &bindings,
                                               const ExpressionSet &filter_dependent, ParentLink parent,
                                               int summary_wrapper) {
    std::optional<LetBindings> own_bindings;
    auto in_use = [&]() -> const LetBindings & { return own_bindings ? *own_bindings : bindings; };
    std::deque<PendingExpression> queue;
    queue.push_back(PendingExpression{PendingKey{expression, filters, summary_wrapper, baton.input}, 0, std::nullopt});
    Vertex first = NO_VERTEX;

    auto link = [&](const PendingExpression &item, Vertex v) {
        if (item.parent_vertex) {
            add_edge(*item.parent_vertex, v, item.edge_label);
            return;
        }
        if (const auto *root = std::get_if<RootAssignment>(&parent)) {
            roots.push_back(v);
            auto &[indexes, names] = root_columns[v];
            indexes.insert(root->column_index);
            if (std::find(names.begin(), names.end(), root->column_name) == names.end()) names.push_back(root->column_name);
        } else if (const auto *child = std::get_if<ChildLink>(&parent)) {
            add_edge(child->parent, v, child->label);
        }
    };

    while (!queue.empty()) {
        PendingExpression item = std::move(queue.front());
        queue.pop_front();
        PendingKey &key = item.key;

        // Rewrite until no rule applies.
        for (;;) {
            const Expression &e = key.expression;
            if (const char *name = letref_name(e)) {
                const Expression bound = in_use().get(e.origin(), Name(name));
                _check_self_reference(name, bound);
                key.expression = bound;
                continue;
            }
            const FunctionCall *call = e.as_function_call();
            if (!call) break;
            const std::string &f = call->name();
            if (f == "_let") {
                VANTREL_ASSERT(call->arguments().size() == 3);
                const char *bound_name = string_literal_text(call->arguments()[0]);
                VANTREL_ASSERT(bound_name != nullptr);
                if (!own_bindings) own_bindings = bindings;
                own_bindings->bind(Name(bound_name), call->arguments()[1]);
                key.expression = call->argument(2);
                continue;
            }
            if (f == "filter" || f == "_legacy_calc_filter") {
                const Expression value = call->argument(0);
                std::vector<Expression> conjuncts;
                split_conjunction(call->argument(1), conjuncts);
                if (!key.filter_state.filter_set.empty()) {
                    const Expression outer = combined_filter(key.filter_state);
                    for (Expression &c : conjuncts) c = ExprGen(c.origin()).make_function_call("filter", {c, outer});
                }
                for (Expression &c : conjuncts) key.filter_state.add_filter(std::move(c));
                key.expression = value;
                continue;
            }
            if (f == "_namedfilter") {
                const Expression value = call->argument(0);
                const char *filter_name = string_literal_text(call->argument(2));
                if (!filter_name)
                    throw VantrelError(call->origin(), "The third argument to _namedfilter() must be a literal string.");
                key.filter_state.add_named_filter(Name(filter_name), call->argument(1));
                key.expression = value;
                continue;
            }
            if (f == "_unfilter") {
                const Expression value = call->argument(1);
                const char *filter_name = string_literal_text(call->argument(0));
                if (!filter_name)
                    throw VantrelError(call->origin(), "The argument to _unfilter() must be a literal string.");
                key.filter_state.remove_named_filter(Name(filter_name));
                key.expression = value;
                continue;
            }
            if (f == "top") {
                key.filter_state = FilterState();
                key.summary_wrapper = TOP_WINDOW;
                break;
            }
            if (f == "parent") {
                key.summary_wrapper = PARENT_WINDOW;
                break;
            }
            if (f == "_parse_as") {
                key.expression = handle_parse_as(baton, *call);
                continue;
            }
            if (f == "input") {
                const Expression value = call->argument(1);
                const char *input_name = string_literal_text(call->argument(0));
                if (!input_name)
                    throw VantrelError(call->origin(), "The first argument to input() must be a literal string.");
                Name n(input_name);
                if (baton.table_info && baton.table_info->name() && !(*baton.table_info->name() == n))
                    throw VantrelError(call->origin(), "Unknown input " + _quote(n.text()));
                if (key.input && !(*key.input == n))
                    throw VantrelError(call->origin(), "Multiple inputs: " + _quote(key.input->text()) + " and " +
                                                           _quote(n.text()));
                key.input = std::move(n);
                key.expression = value;
                continue;
            }
            break;
        }

        if (auto found = shared_vertices.find(key); found != shared_vertices.end()) {
            link(item, found->second);
            if (first == NO_VERTEX) first = found->second;
            continue;
        }
        const Vertex v = add_vertex();
        link(item, v);
        if (first == NO_VERTEX) first = v;

        std::optional<Name> saved_input = baton.input;
        baton.input = key.input;
        struct Restore {
            AnnotationBaton &baton;
            std::optional<Name> &saved;
            ~Restore() { baton.input = std::move(saved); }
        } restore{baton, saved_input};

        nodes[v] = make_annotated_node(baton, v, key.expression, key.summary_wrapper);
        AnnotatedExpression &node = *nodes[v];
        const bool literal = key.expression.as_literal() != nullptr;
        if (!literal) {
            shared_vertices.emplace(key, v);
            if (!key.filter_state.filter_set.empty()) {
                const Expression predicate = resolved_combined_filter(key.filter_state, in_use());
                add_expression(baton, predicate, FilterState(), in_use(), filter_dependent,
                               ChildLink{v, FILTER_EDGE_LABEL});
            }
        }
        if (node.wire_arguments_specially(baton, key.filter_state, in_use(), filter_dependent)) continue;

        auto queue_child = [&](const Expression &child, EdgeLabel label) {
            PendingKey child_key{child, filter_dependent.count(child) ? key.filter_state : FilterState(),
                                 key.summary_wrapper, key.input};
            queue.push_back(PendingExpression{std::move(child_key), label, v});
        };
        const Expression &e = key.expression;
        if (const auto *unary = e.as_unary_operation()) {
            queue_child(unary->operand(), 0);
        } else if (const auto *binary = e.as_binary_operation()) {
            queue_child(binary->lhs(), 0);
            queue_child(binary->rhs(), 1);
        } else if (const auto *call = e.as_function_call()) {
            for (std::size_t i = 0; i < call->arguments().size(); ++i)
                queue_child(call->arguments()[i], static_cast<EdgeLabel>(i));
        }
    }
    return first;
}

Vertex AnnotatedExpressionGraph::add_argument(AnnotationBaton &baton, const AnnotatedExpression &call,
                                              const Expression &argument, EdgeLabel label, const FilterState &filters,
                                              const LetBindings &bindings, const ExpressionSet &filter_dependent) {
    return add_expression(baton, argument, filter_dependent.count(argument) ? filters : FilterState(), bindings,
                          filter_dependent, ChildLink{call.vertex(), label}, call.window_level());
}

Vertex add_root_expression(AnnotationBaton &baton, unsigned column_index, Name column_name, const Expression &expression,
                           const LetBindings &bindings) {
    // The calls of the whole expression are checked once here, not again for every call node.
    FunctionCallValidator::validate_calls(expression, baton.table_info);
    const Expression rewritten = remove_repeated_filter_conditions(expression, FilterState());
    const ExpressionSet dependent = filter_dependent_expressions(rewritten, bindings);
    return baton.g.add_expression(baton, rewritten, FilterState(), bindings, dependent,
                                  AnnotatedExpressionGraph::RootAssignment{column_index, std::move(column_name)});
}

Vertex add_anonymous_expression(AnnotationBaton &baton, const Expression &expression, const LetBindings &bindings) {
    return add_root_expression(baton, 0, Name("_"), expression, bindings);
}

// ---- filter dependence ----

bool FilterDependence::depends_on_filter(const Expression &root) {
    // Post-order without recursion: operator chains may be very long.
    struct Frame {
        Expression e;
        bool expanded = false;
        // A _let frame binds before its body is visited and unbinds after.
        bool bound = false;
    };
    std::vector<std::pair<Name, Expression>> scope;
    auto resolve = [&](const Expression &reference, const char *name) -> Expression {
        const Name n(name);
        for (auto it = scope.rbegin(); it != scope.rend(); ++it)
            if (it->first == n) return it->second;
        return _bindings.get(reference.origin(), n);
    };
    std::vector<Frame> stack;
    // Expressions being decided: a reference cycle (a binding that refers to itself, refused when
    // the graph is built) ends at them instead of walking forever.
    ExpressionSet in_progress;
    stack.push_back(Frame{root});
    while (!stack.empty()) {
        Frame &frame = stack.back();
        if (_decided.count(frame.e) || (!frame.expanded && in_progress.count(frame.e))) {
            stack.pop_back();
            continue;
        }
        const Expression e = frame.e;
        const FunctionCall *call = e.as_function_call();
        const char *reference = letref_name(e);
        if (!frame.expanded) {
            frame.expanded = true;
            in_progress.insert(e);
            if (const auto *unary = e.as_unary_operation()) {
                stack.push_back(Frame{unary->operand()});
            } else if (const auto *binary = e.as_binary_operation()) {
                stack.push_back(Frame{binary->rhs()});
                stack.push_back(Frame{binary->lhs()});
            } else if (reference) {
                stack.push_back(Frame{resolve(e, reference)});
            } else if (call && call->name() == "_let") {
                const char *bound_name = string_literal_text(call->argument(0));
                if (!bound_name) throw VantrelError(call->origin(), "The first argument to _let() must be a literal string.");
                scope.emplace_back(Name(bound_name), call->argument(1));
                frame.bound = true;
                stack.push_back(Frame{call->argument(2)});
            } else if (call) {
                for (auto it = call->arguments().rbegin(); it != call->arguments().rend(); ++it)
                    stack.push_back(Frame{*it});
            }
            continue;
        }
        bool answer = false;
        if (const auto *unary = e.as_unary_operation()) {
            answer = _dependent.count(unary->operand()) > 0;
        } else if (const auto *binary = e.as_binary_operation()) {
            answer = _dependent.count(binary->lhs()) || _dependent.count(binary->rhs());
        } else if (reference) {
            answer = _dependent.count(resolve(e, reference)) > 0;
        } else if (call && call->name() == "_let") {
            if (frame.bound) scope.pop_back();
            answer = false;
        } else if (call) {
            for (const Expression &argument : call->arguments()) answer = answer || _dependent.count(argument) > 0;
            answer = answer || call->name() == "_previous" || is_summary_function(call->name());
        }
        stack.pop_back();
        in_progress.erase(e);
        _decided.insert(e);
        if (answer) _dependent.insert(e);
    }
    return _dependent.count(root) > 0;
}

ExpressionSet filter_dependent_expressions(const Expression &expression, const LetBindings &bindings) {
    FilterDependence dependence(bindings);
    dependence.depends_on_filter(expression);
    return dependence.dependent();
}

// ---- repeated filter conditions ----

Expression remove_repeated_filter_conditions(const Expression &root, const FilterState &state) {
    struct Frame {
        Frame(Expression e_, std::shared_ptr<const FilterState> state_) : e(std::move(e_)), state(std::move(state_)) {}
        Expression e;
        std::shared_ptr<const FilterState> state;
        bool expanded = false;
        std::vector<Expression> kept; // the kept conjuncts of a filter call
        std::size_t first_result = 0;  // where the children's results start
    };
    std::vector<Expression> results;
    std::vector<Frame> stack;
    stack.push_back(Frame{root, std::make_shared<const FilterState>(state)});
    while (!stack.empty()) {
        Frame &frame = stack.back();
        const Expression e = frame.e;
        const FunctionCall *call = e.as_function_call();
        if (!frame.expanded) {
            frame.expanded = true;
            frame.first_result = results.size();
            const auto parent_state = frame.state;
            if (const auto *unary = e.as_unary_operation()) {
                stack.push_back(Frame{unary->operand(), parent_state});
            } else if (const auto *binary = e.as_binary_operation()) {
                stack.push_back(Frame{binary->rhs(), parent_state});
                stack.push_back(Frame{binary->lhs(), parent_state});
            } else if (call && call->name() == "filter") {
                std::vector<Expression> conjuncts;
                split_conjunction(call->argument(1), conjuncts);
                auto inner = std::make_shared<FilterState>(*parent_state);
                for (Expression &c : conjuncts) {
                    const bool imposed = parent_state->filter_set.count(Filter{std::nullopt, c}) > 0;
                    if (imposed) continue;
                    frame.kept.push_back(c);
                    inner->add_filter(c);
                }
                stack.push_back(Frame{call->argument(0), inner});
            } else if (call) {
                for (auto it = call->arguments().rbegin(); it != call->arguments().rend(); ++it)
                    stack.push_back(Frame{*it, parent_state});
            } else {
                results.push_back(e);
                stack.pop_back();
            }
            continue;
        }
        // The children's results, in order (pushed in reverse, so they come out in order).
        std::vector<Expression> children(results.begin() + static_cast<std::ptrdiff_t>(frame.first_result), results.end());
        results.resize(frame.first_result);
        const ExprGen gen(e.origin());
        Expression out = e;
        if (const auto *unary = e.as_unary_operation()) {
            if (children[0] != unary->operand())
                out = gen.make_unary_operation(unary->op(), children[0]);
        } else if (const auto *binary = e.as_binary_operation()) {
            if (children[0] != binary->lhs() || children[1] != binary->rhs())
                out = gen.make_binary_operation(binary->op(), children[0], children[1]);
        } else if (call && call->name() == "filter") {
            const std::vector<Expression> &kept = frame.kept;
            if (kept.empty()) out = children[0];
            else if (kept.size() == 1) out = gen.make_function_call("filter", {children[0], kept[0]});
            else if (kept.size() == 2)
                out = gen.make_function_call(
                    "filter", {children[0], gen.make_binary_operation(Expressions::BinaryOperator::AND, kept[0], kept[1])});
            else out = gen.make_function_call("filter", {children[0], gen.make_function_call("and", kept)});
        } else if (call) {
            out = gen.make_function_call(call->name(), std::move(children));
        }
        results.push_back(std::move(out));
        stack.pop_back();
    }
    return results.front();
}

} // namespace Vantrel::ExpressionSemantics::Evaluator
