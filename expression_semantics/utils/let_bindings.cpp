#include "expression_semantics/utils/let_bindings.hpp"

#include "common/vantrel_error.hpp"
#include "expression_semantics/utils/evaluator_utilities.hpp"

#include <algorithm>
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace Vantrel::ExpressionSemantics {

using Expressions::BfsHowToProceed;
using Expressions::Expression;
using Expressions::ExpressionKind;
using Expressions::FunctionCall;

namespace {

VantrelError _unknown_binding(const Origin &origin, const Name &name) {
    return VantrelError(origin, "Unknown binding " + quoted(name));
}

bool _is_call_of(const Expression &expression, const char *name) {
    const FunctionCall *call = expression.as_function_call();
    return call && call->name() == name;
}

// A provisional value: a reference to another calc or binding, which a later binding of the
// same name may replace.
bool _is_provisional(const Expression &value) { return _is_call_of(value, "calc") || _is_call_of(value, "_letref"); }

// The name of a _letref call whose first argument is a string literal, whatever its number of
// arguments; null for any other expression (also a _letref call without arguments).
const char *_referenced_name(const Expression &expression) {
    const FunctionCall *call = expression.as_function_call();
    if (!call || call->name() != "_letref" || call->argument_count() == 0) return nullptr;
    return string_literal_text(call->arguments()[0]);
}

// Equivalence under the bindings. The names expanded on each side since the last step into
// operands are remembered: a binding reached again through references alone is a cycle of
// references, which stands for no value, and makes the pair not equivalent instead of
// expanding without end.
bool _equivalent(const LetBindings &bindings, const Expression &a, const Expression &b, std::vector<std::string> &a_chain,
                 std::vector<std::string> &b_chain) {
    if (a == b) return true;
    if (const char *name = _referenced_name(a)) {
        const Name key(name);
        if (std::find(a_chain.begin(), a_chain.end(), key.key()) != a_chain.end()) return false;
        const Expression &value = bindings.get(a.origin(), key);
        if (value == a) return false;
        a_chain.push_back(key.key());
        const bool result = _equivalent(bindings, value, b, a_chain, b_chain);
        a_chain.pop_back();
        return result;
    }
    if (const char *name = _referenced_name(b)) {
        const Name key(name);
        if (std::find(b_chain.begin(), b_chain.end(), key.key()) != b_chain.end()) return false;
        const Expression &value = bindings.get(b.origin(), key);
        if (value == b) return false;
        b_chain.push_back(key.key());
        const bool result = _equivalent(bindings, a, value, a_chain, b_chain);
        b_chain.pop_back();
        return result;
    }
    auto operands_equivalent = [&bindings](const Expression &x, const Expression &y) {
        std::vector<std::string> x_chain, y_chain;
        return _equivalent(bindings, x, y, x_chain, y_chain);
    };
    switch (a.kind()) {
    case ExpressionKind::KIND_LITERAL: return false;
    case ExpressionKind::KIND_UNARY: {
        const auto *x = a.as_unary_operation();
        const auto *y = b.as_unary_operation();
        return y && x->op() == y->op() && operands_equivalent(x->operand(), y->operand());
    }
    case ExpressionKind::KIND_BINARY: {
        const auto *x = a.as_binary_operation();
        const auto *y = b.as_binary_operation();
        return y && x->op() == y->op() && operands_equivalent(x->lhs(), y->lhs()) &&
               operands_equivalent(x->rhs(), y->rhs());
    }
    case ExpressionKind::KIND_FUNCTION_CALL: {
        const auto *x = a.as_function_call();
        const auto *y = b.as_function_call();
        if (!y || x->name() != y->name() || x->argument_count() != y->argument_count()) return false;
        for (std::size_t i = 0; i < x->argument_count(); ++i)
            if (!operands_equivalent(x->arguments()[i], y->arguments()[i])) return false;
        return true;
    }
    case ExpressionKind::KIND_METAVAR: break;
    }
    unreachable();
}

} // namespace

std::vector<LetBindings::Binding>::iterator LetBindings::_find(const Name &name) {
    return std::find_if(_bindings.begin(), _bindings.end(), [&name](const Binding &b) { return b.first == name; });
}

std::vector<LetBindings::Binding>::const_iterator LetBindings::_find(const Name &name) const {
    return std::find_if(_bindings.begin(), _bindings.end(), [&name](const Binding &b) { return b.first == name; });
}

void LetBindings::bind(const Name &name, const Expression &value) {
    if (_is_call_of(value, "_let"))
        throw_assertion_failure("fc == nullptr || fc->function_name() != \"_let\"", __FILE__, __LINE__,
                                __PRETTY_FUNCTION__);
    auto existing = _find(name);
    if (_is_provisional(value) && existing != _bindings.end()) {
        const Expression first = value.as_function_call()->argument(0);
        const char *text = string_literal_text(first);
        if (text && Name::make_key(text) == name.key()) return; // a binding to itself keeps the binding
    }
    if (existing == _bindings.end()) {
        _bindings.emplace_back(name, value);
        return;
    }
    if (equivalent(existing->second, value)) return;
    if (_is_provisional(existing->second)) {
        existing->second = value;
        return;
    }
    throw VantrelError(value.origin(), "Inconsistent redeclaration of binding " + quoted(name));
}

const Expression &LetBindings::get(const Origin &origin, const Name &name) const {
    auto found = _find(name);
    if (found == _bindings.end()) throw _unknown_binding(origin, name);
    return found->second;
}

const Expression *LetBindings::find(const Name &name) const {
    auto found = _find(name);
    return found == _bindings.end() ? nullptr : &found->second;
}

void LetBindings::remove(const Origin &origin, const Name &name) {
    auto found = _find(name);
    if (found == _bindings.end()) throw _unknown_binding(origin, name);
    _bindings.erase(found);
}

void LetBindings::bind_all(const LetBindings &other) {
    for (const Binding &binding : other._bindings) bind(binding.first, binding.second);
}

LetBindings &LetBindings::override_with(const LetBindings &other) {
    for (const Binding &binding : other._bindings) {
        auto existing = _find(binding.first);
        if (existing != _bindings.end())
            existing->second = binding.second;
        else
            bind(binding.first, binding.second);
    }
    return *this;
}

void LetBindings::make_sanely_ordered() {
    const std::size_t n = _bindings.size();
    std::unordered_map<std::string, std::size_t> positions;
    for (std::size_t i = 0; i < n; ++i) positions.emplace(_bindings[i].first.key(), i);

    std::vector<std::vector<std::size_t>> dependencies(n);
    for (std::size_t i = 0; i < n; ++i) {
        Expressions::bfs(_bindings[i].second, [&](const Expression &node) {
            const FunctionCall *call = node.as_function_call();
            if (!call || call->name() != "_letref") return BfsHowToProceed::CONTINUE;
            const char *text = string_literal_text(call->argument(0));
            if (!text) return BfsHowToProceed::CONTINUE;
            const Name name(text);
            auto found = positions.find(name.key());
            if (found == positions.end()) throw VantrelError("Unknown binding " + quoted(name));
            std::vector<std::size_t> &mine = dependencies[i];
            if (std::find(mine.begin(), mine.end(), found->second) == mine.end()) mine.push_back(found->second);
            return BfsHowToProceed::SKIP_CHILDREN;
        });
    }

    std::vector<Binding> reordered_bindings;
    reordered_bindings.reserve(n);
    std::vector<bool> placed(n, false);
    while (reordered_bindings.size() < n) {
        const std::size_t before = reordered_bindings.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (placed[i] || !dependencies[i].empty()) continue;
            placed[i] = true;
            reordered_bindings.push_back(_bindings[i]);
            for (std::vector<std::size_t> &others : dependencies) std::erase(others, i);
        }
        VANTREL_ASSERT(reordered_bindings.size() > before);
    }
    _bindings = std::move(reordered_bindings);
}

bool LetBindings::equivalent(const Expression &a, const Expression &b) const {
    std::vector<std::string> a_chain, b_chain;
    return _equivalent(*this, a, b, a_chain, b_chain);
}

Expression LetBindings::resolve(const Expression &expression, const LetBindings &bindings) {
    Expression e = expression;
    std::optional<LetBindings> working;
    while (const char *text = letref_name(e)) {
        if (!working) working = bindings;
        const Name name(text);
        const Origin origin = e.origin();
        Expression value = working->get(origin, name);
        working->remove(origin, name); // a chain that comes back to a name ends in "Unknown binding"
        e = std::move(value);
    }
    const LetBindings &set = working ? *working : bindings;
    if (set.empty()) return e;

    const Origin origin = e.origin();
    const Expressions::ExprGen gen(origin);
    for (auto binding = set._bindings.rbegin(); binding != set._bindings.rend(); ++binding) {
        const auto &[name, value] = *binding;
        if (value.as_literal() || _is_call_of(value, "_letref")) {
            e = Expressions::transformed(e, [&name = name, &value = value](const Expression &node) -> std::optional<Expression> {
                const char *text = letref_name(node);
                if (text && Name::make_key(text) == name.key()) return value;
                return std::nullopt;
            });
        } else {
            e = make_function_call(origin, "_let", gen.make_string_literal(name.text()), value, std::move(e));
        }
    }
    return e;
}

std::pair<LetBindings, Expression> strip_let_bindings(const Expression &expression) {
    LetBindings bindings;
    Expression e = expression;
    while (const FunctionCall *call = e.as_function_call()) {
        if (call->name() != "_let") break;
        const Expression first = call->argument(0);
        const char *text = string_literal_text(first);
        if (!text) throw VantrelError(first.origin(), "First argument to _let() must be a string");
        bindings.bind(Name(text), call->argument(1));
        e = call->argument(2);
    }
    return {std::move(bindings), std::move(e)};
}

std::set<Name> free_letref_names(const Expression &expression, const LetBindings &local) {
    LetBindings working = local;
    std::set<Name> names;
    // A place is an operand or argument slot of the tree (by address), or the value slot of a
    // binding of the working set (by position; bind may move the list).
    struct Place {
        Expression value;
        const Expression *slot;
        std::size_t binding;
    };
    constexpr std::size_t no_binding = static_cast<std::size_t>(-1);
    std::deque<Place> queue;
    std::unordered_set<const Expression *> visited_slots;
    std::unordered_set<std::size_t> visited_bindings;
    // Bound values whose nodes hold slots still to be visited stay alive until the walk ends,
    // even when a later _let replaces them in the working set.
    std::vector<Expression> keep_alive;

    queue.push_back(Place{expression, &expression, no_binding});
    while (!queue.empty()) {
        Place place = std::move(queue.front());
        queue.pop_front();
        if (place.binding != no_binding) {
            if (!visited_bindings.insert(place.binding).second) continue;
            keep_alive.push_back(place.value);
        } else if (!visited_slots.insert(place.slot).second) {
            continue;
        }
        const Expression &node = place.value;
        auto push_slot = [&queue, no_binding](const Expression &slot) { queue.push_back(Place{slot, &slot, no_binding}); };
        switch (node.kind()) {
        case ExpressionKind::KIND_UNARY: push_slot(node.as_unary_operation()->operand()); break;
        case ExpressionKind::KIND_BINARY:
            push_slot(node.as_binary_operation()->lhs());
            push_slot(node.as_binary_operation()->rhs());
            break;
        case ExpressionKind::KIND_FUNCTION_CALL: {
            const FunctionCall *call = node.as_function_call();
            if (const char *text = letref_name(node)) {
                const Name name(text);
                const auto &list = working.bindings();
                auto found = std::find_if(list.begin(), list.end(), [&name](const auto &b) { return b.first == name; });
                if (found == list.end())
                    names.insert(name);
                else
                    queue.push_back(Place{found->second, nullptr, static_cast<std::size_t>(found - list.begin())});
            } else if (call->name() == "_let") {
                const Expression first = call->argument(0);
                const char *text = string_literal_text(first);
                if (!text) throw VantrelError(first.origin(), "This must be a literal string.");
                working.bind(Name(text), call->argument(1));
                (void)call->argument(2);
                push_slot(call->arguments()[2]);
            } else {
                for (const Expression &argument : call->arguments()) push_slot(argument);
            }
            break;
        }
        case ExpressionKind::KIND_LITERAL:
        case ExpressionKind::KIND_METAVAR: break;
        }
    }
    return names;
}

namespace {

// The names the expression refers to, closed over the values bound to them: `value_of` gives the
// value bound to a name, or null for a name it passes over.
template <class ValueOf> std::set<Name> _needed_names(const Expression &expression, ValueOf value_of) {
    const LetBindings none;
    std::set<Name> needed = free_letref_names(expression, none);
    std::set<Name> frontier = needed;
    while (!frontier.empty()) {
        std::set<Name> next;
        for (const Name &name : frontier)
            if (const Expression *value = value_of(name))
                for (const Name &further : free_letref_names(*value, none))
                    if (needed.insert(further).second) next.insert(further);
        frontier = std::move(next);
    }
    return needed;
}

LetBindings _only(const LetBindings &bindings, const std::set<Name> &names) {
    LetBindings kept;
    for (const auto &[name, value] : bindings.bindings())
        if (names.count(name)) kept.bind(name, value);
    return kept;
}

} // namespace

Expression close_over_bindings(const Expression &expression, const LetBindings &bindings) {
    const std::set<Name> needed =
        _needed_names(expression, [&](const Name &name) { return &bindings.get(expression.origin(), name); });
    if (needed.empty()) return expression;
    return LetBindings::resolve(expression, _only(bindings, needed));
}

LetBindings needed_bindings(const Expression &expression, const LetBindings &bindings) {
    return _only(bindings, _needed_names(expression, [&](const Name &name) { return bindings.find(name); }));
}

void bfs_through_bindings(const Expression &root, const LetBindings &bindings,
                          const std::function<BfsHowToProceed(const Expression &)> &visitor) {
    std::deque<const Expression *> queue{&root};
    std::unordered_set<const Expression *> visited;
    while (!queue.empty()) {
        const Expression *place = queue.front();
        queue.pop_front();
        if (!visited.insert(place).second) continue;
        const BfsHowToProceed answer = visitor(*place);
        if (answer == BfsHowToProceed::STOP) return;
        if (answer == BfsHowToProceed::SKIP_CHILDREN) continue;
        switch (place->kind()) {
        case ExpressionKind::KIND_UNARY: queue.push_back(&place->as_unary_operation()->operand()); break;
        case ExpressionKind::KIND_BINARY:
            queue.push_back(&place->as_binary_operation()->lhs());
            queue.push_back(&place->as_binary_operation()->rhs());
            break;
        case ExpressionKind::KIND_FUNCTION_CALL:
            if (const char *text = letref_name(*place))
                queue.push_back(&bindings.get(place->origin(), Name(text)));
            else
                for (const Expression &argument : place->as_function_call()->arguments()) queue.push_back(&argument);
            break;
        case ExpressionKind::KIND_LITERAL:
        case ExpressionKind::KIND_METAVAR: break;
        }
    }
}

const char *letref_name(const Expression &expression) {
    const FunctionCall *call = expression.as_function_call();
    if (!call || call->name() != "_letref" || call->argument_count() != 1) return nullptr;
    return string_literal_text(call->arguments()[0]);
}

std::optional<Expression> letref_target(const Expression &expression, const LetBindings &bindings) {
    const char *text = letref_name(expression);
    if (!text) return std::nullopt;
    return bindings.get(expression.origin(), Name(text));
}

} // namespace Vantrel::ExpressionSemantics
