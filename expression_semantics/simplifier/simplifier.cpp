#include "expression_semantics/simplifier/simplifier.hpp"

#include "common/vantrel_error.hpp"
#include "expression_semantics/catalogue/function_call_validator.hpp"
#include "expression_semantics/env.hpp"
#include "expression_semantics/simplifier/constant_evaluator.hpp"
#include "expression_semantics/simplifier/operator_rules.hpp"
#include "expression_semantics/simplifier/rule_library.hpp"
#include "expression_semantics/simplifier/simplifier_functions.hpp"
#include "expression_semantics/utils/call_arguments.hpp"
#include "expression_semantics/utils/evaluator_utilities.hpp"
#include "expressions/expression_walks.hpp"

#include <boost/unordered/unordered_flat_map.hpp>

#include <deque>
#include <mutex>
#include <shared_mutex>
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace Vantrel::ExpressionSemantics {

using Expressions::BinaryOperation;
using Expressions::BinaryOperator;
using Expressions::Expression;
using Expressions::ExpressionKind;
using Expressions::ExprGen;
using Expressions::FunctionCall;
using Expressions::UnaryOperation;
using Expressions::UnaryOperator;

namespace {

// The node's stored hash, a digest whose bits are spread well. The open-addressing table keeps a
// few bits of each entry's hash in its metadata and so reads few of the (scattered) nodes; it
// grows with the request's expressions, and its entries lie together in memory.
struct _ExpressionHash {
    using is_avalanching = std::true_type;
    std::size_t operator()(const Expression &expression) const { return static_cast<std::size_t>(expression.node().hash()); }
};

} // namespace

struct Simplifier::SimplifierData : std::enable_shared_from_this<SimplifierData> {
    explicit SimplifierData(Env &env_) : env(env_) {}

    // One node, its children first (not recorded itself).
    Expression simplify_expression(const Expression &expression, const ColumnTyper &typer, const LetBindings &bindings) {
        return _walk(expression, false, typer, bindings);
    }
    // A literal as it is; any other node simplified, and the pair (before, after) recorded.
    Expression simplify_and_record(const Expression &expression, const ColumnTyper &typer, const LetBindings &bindings) {
        if (expression.as_literal()) return expression;
        return _walk(expression, true, typer, bindings);
    }
    void record(const Expression &before, const Expression &after) {
        std::unique_lock lock(mutex);
        auto [entry, added] = simplified.try_emplace(after, no_step);
        // A node the walk left as it was is a step that leads nowhere back.
        if (before.node_pointer() == after.node_pointer()) return;
        history.push_back(Step{before, after, entry->second});
        entry->second = history.size() - 1;
    }
    bool is_recorded(const Expression &expression) const {
        if (expression.as_literal()) return true;
        std::shared_lock lock(mutex);
        return simplified.count(expression) != 0;
    }
    // The last step of the entry points: the result and the result with its bindings are marked as
    // simplified; the latter is returned.
    Expression finish(const Expression &result, const LetBindings &bindings) {
        Expression resolved = LetBindings::resolve(result, bindings);
        std::unique_lock lock(mutex);
        simplified.try_emplace(result, no_step);
        simplified.try_emplace(resolved, no_step);
        return resolved;
    }

    Env &env;
    FunctionRewriter functions;
    mutable std::shared_mutex mutex;
    // A recorded pair (before, after), linked to the previous pair with the same "after".
    struct Step {
        Expression before;
        Expression after;
        std::size_t previous;
    };
    static constexpr std::size_t no_step = static_cast<std::size_t>(-1);
    // The pairs in the order recorded.
    std::vector<Step> history;
    // Every expression produced, with the position in `history` of the last pair it is the "after"
    // of (no_step when none), so that as_written follows a step back without scanning the history.
    boost::unordered_flat_map<Expression, std::size_t, _ExpressionHash> simplified;

private:
    Expression _walk(const Expression &expression, bool record_root, const ColumnTyper &typer, const LetBindings &bindings);
};

namespace {

// The typer that sees expressions through the bindings in force; an empty typer stays empty.
ColumnTyper _wrap_typer(const ColumnTyper &typer, const LetBindings &bindings) {
    if (!typer) return typer;
    return [typer, bindings](const Name *name, const Expression &expression) {
        return typer(name, LetBindings::resolve(expression, bindings));
    };
}

bool _is_numeric_literal(const Expression &expression) {
    const Expressions::Literal *literal = expression.as_literal();
    if (!literal) return false;
    const auto type = literal->value().type();
    return type == Expressions::ExpressionValueType::EXPR_INTEGER ||
           type == Expressions::ExpressionValueType::EXPR_FIXED100 ||
           type == Expressions::ExpressionValueType::EXPR_DOUBLE;
}

bool _same_node(const Expression &a, const Expression &b) { return a.node_pointer() == b.node_pointer(); }

// The combination of a binary operation's simplified operands: the if-comparison rules, then for
// "=" the lower-case and if-equality rules, for "and" the flattening. Where no rule applies and
// the operands are the node's own, the node itself is the result.
Expression _combine(const Expression &node, const Expression &lhs, const Expression &rhs) {
    const BinaryOperation *original = node.as_binary_operation();
    Expression combined = simplify_if_comparison(original->op(), lhs, rhs, node.origin());
    if (const BinaryOperation *plain = combined.as_binary_operation();
        plain && plain->op() == original->op() && _same_node(plain->lhs(), original->lhs()) &&
        _same_node(plain->rhs(), original->rhs()))
        combined = node;
    const BinaryOperation *binary = combined.as_binary_operation();
    if (binary && binary->op() == BinaryOperator::EQ) return simplify_if_equality(simplify_lower_equality(combined));
    if (binary && binary->op() == BinaryOperator::AND) return flatten_and(combined);
    return combined;
}

// One pending simplify_expression of the walk.
struct Frame {
    enum class Stage : std::uint8_t {
        start,          // steps 1 to 3, then the choice by kind
        grouped,        // waiting for the "or" call that disjunction grouping made
        unary,          // waiting for the operand
        binary,         // collecting the right, then the left operand
        call_arguments, // collecting the arguments
        rewritten,      // waiting for the simplified result of a function rewriter
    };

    Frame(Expression entered_, bool record_) : entered(std::move(entered_)), current(entered), record(record_) {}

    Expression entered; // as handed to the walk, for the record and the log
    Expression current; // after the rules of steps 1 to 3
    bool record;
    Stage stage = Stage::start;
    std::vector<Expression> done; // the simplified children so far
};

} // namespace

// simplify_expression without recursion: every pending node is a frame on an explicit stack, and
// a frame that needs a simplified child pushes the child's frame and resumes when it is done.
// Literal children need no frame (they are never simplified or recorded).
Expression Simplifier::SimplifierData::_walk(const Expression &expression, bool record_root, const ColumnTyper &typer,
                                            const LetBindings &bindings) {
    const Logger &logger = env.logger;
    const bool debug = logger.debug_enabled();
    const Expressions::PatternRewriter &library = library_rewriter();
    std::deque<Frame> stack; // a deque keeps references to its frames when it grows
    stack.emplace_back(expression, record_root);
    std::optional<Expression> returned; // the result of the frame that finished last

    for (;;) {
        Frame &frame = stack.back();
        using Stage = Frame::Stage;
        std::optional<Expression> result;
        // The child the frame waits for next, with whether it is recorded.
        std::optional<Expression> child;
        bool record_child = true;

        // Takes the next child of a frame that collects children: a literal at once, anything else
        // through a frame of its own. Returns whether the frame can go on at once.
        auto need = [&](const Expression &next) {
            if (next.as_literal()) {
                frame.done.push_back(next);
                return true;
            }
            child = next;
            return false;
        };
        if (returned) {
            if (frame.stage == Stage::grouped || frame.stage == Stage::rewritten)
                result = std::move(returned);
            else
                frame.done.push_back(std::move(*returned));
            returned.reset();
        }

        while (!result && !child) {
            switch (frame.stage) {
            case Stage::start: {
                // 1. Disjunction grouping ends the node's own steps.
                if (std::optional<GroupedDisjunction> grouped = group_value_disjunctions(frame.entered)) {
                    if (!grouped->simplify) {
                        result = std::move(grouped->expression);
                    } else {
                        frame.stage = Stage::grouped;
                        child = std::move(grouped->expression);
                        record_child = false;
                    }
                    break;
                }
                // 2. Nested dimcount. 3. The rule library.
                if (std::optional<Expression> rebuilt = rewrite_nested_dimcount(frame.entered)) frame.current = *rebuilt;
                if (std::optional<Expression> rewritten = library.optional_rewrite(frame.current, logger))
                    frame.current = std::move(*rewritten);
                // 4. By kind.
                switch (frame.current.kind()) {
                case ExpressionKind::KIND_UNARY: {
                    const UnaryOperation *unary = frame.current.as_unary_operation();
                    if (unary->op() == UnaryOperator::NEG && _is_numeric_literal(unary->operand())) {
                        result = fold_negation(frame.current);
                        break;
                    }
                    frame.stage = Stage::unary;
                    need(unary->operand());
                    break;
                }
                case ExpressionKind::KIND_BINARY:
                    frame.stage = Stage::binary;
                    frame.done.reserve(2);
                    break;
                case ExpressionKind::KIND_FUNCTION_CALL: {
                    const FunctionCall *call = frame.current.as_function_call();
                    FunctionCallValidator::validate_call(*call, nullptr);
                    if (call->name() == "_nosimpl") {
                        const std::vector<Expression> &args = call->arguments();
                        VANTREL_ASSERT(args.size() == 1);
                        result = args.front();
                        break;
                    }
                    if (call->name() == "_previous") {
                        const std::vector<Expression> &args = call->arguments();
                        VANTREL_ASSERT(args.size() == 2 || args.size() == 3);
                    }
                    frame.stage = Stage::call_arguments;
                    frame.done.reserve(call->argument_count());
                    break;
                }
                case ExpressionKind::KIND_LITERAL:
                case ExpressionKind::KIND_METAVAR: result = frame.current; break;
                }
                break;
            }
            case Stage::unary: {
                const UnaryOperation *unary = frame.current.as_unary_operation();
                if (_same_node(frame.done.front(), unary->operand()))
                    result = frame.current;
                else
                    result = ExprGen(frame.current.origin()).make_unary_operation(unary->op(), std::move(frame.done.front()));
                break;
            }
            case Stage::binary: {
                // The right operand first, then the left.
                const BinaryOperation *binary = frame.current.as_binary_operation();
                if (frame.done.size() == 0) {
                    need(binary->rhs());
                } else if (frame.done.size() == 1) {
                    need(binary->lhs());
                } else {
                    result = _combine(frame.current, frame.done[1], frame.done[0]);
                }
                break;
            }
            case Stage::call_arguments: {
                const FunctionCall *call = frame.current.as_function_call();
                const std::vector<Expression> &args = call->arguments();
                const std::size_t next = frame.done.size();
                if (next < args.size()) {
                    // Of _previous only the second argument is simplified.
                    if (call->name() == "_previous" && next != 1)
                        frame.done.push_back(args[next]);
                    else
                        need(args[next]);
                    break;
                }
                const bool unchanged = std::equal(args.begin(), args.end(), frame.done.begin(), _same_node);
                Expression rebuilt = unchanged ? frame.current
                                               : ExprGen(frame.current.origin()).make_function_call(call->name(), std::move(frame.done));
                frame.done.clear();
                std::optional<Expression> rewritten = functions.optional_rewrite(rebuilt, bindings, typer, logger);
                if (rewritten) {
                    frame.stage = Stage::rewritten;
                    if (rewritten->as_literal())
                        result = std::move(*rewritten);
                    else
                        child = std::move(*rewritten);
                    break;
                }
                const FunctionCall *fc = rebuilt.as_function_call();
                VANTREL_ASSERT(fc == nullptr || fc->name() != "calc");
                result = std::move(rebuilt);
                break;
            }
            case Stage::grouped:
            case Stage::rewritten: unreachable(); // resumed with the child's result above
            }
        }

        if (child) {
            stack.emplace_back(std::move(*child), record_child);
            continue;
        }

        // 5. Double negation.
        Expression done = std::move(*result);
        if (const UnaryOperation *outer = done.as_unary_operation(); outer && outer->op() == UnaryOperator::NOT) {
            const UnaryOperation *inner = outer->operand().as_unary_operation();
            if (inner && inner->op() == UnaryOperator::NOT) done = Expression(inner->operand());
        }
        // 6. One line for each node whose text changed.
        if (debug) {
            const std::string before = frame.entered.to_string();
            const std::string after = done.to_string();
            if (before != after) logger.debug("Simplified `" + before + "` to `" + after + "`", "");
        }
        if (frame.record) record(frame.entered, done);
        stack.pop_back();
        if (stack.empty()) return done;
        returned = std::move(done);
    }
}

Simplifier::Simplifier(Env &env) : _data(std::make_shared<SimplifierData>(env)) {
    _data->functions = make_simplifier_functions(env, *this);
    // Column-name arguments written as constant expressions are evaluated through this simplifier
    // and the constant evaluator, unless another evaluator was installed first.
    static std::once_flag installed;
    std::call_once(installed, [] {
        if (!installed_constant_string_evaluator()) install_constant_string_evaluator(&simplify_and_evaluate_constant_string);
    });
}

Expression Simplifier::simplify(const Expression &expression, const ColumnTyper &typer) const {
    auto [bindings, body] = strip_let_bindings(expression);
    const ColumnTyper wrapped = _wrap_typer(typer, bindings);
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        const auto &[name, value] = bindings.bindings()[i];
        Expression simplified = simplify_under_bindings(value, typer, bindings);
        if (simplified != value) {
            LetBindings replacement;
            replacement.bind(name, simplified);
            bindings.override_with(replacement);
        }
    }
    Expression result = body;
    if (!body.as_literal()) {
        result = _data->simplify_expression(body, wrapped, bindings);
        _data->record(body, result);
    }
    return _data->finish(result, bindings);
}

Expression Simplifier::simplify_under_bindings(const Expression &expression, const ColumnTyper &typer,
                                               const LetBindings &bindings) const {
    return _data->simplify_and_record(expression, _wrap_typer(typer, bindings), bindings);
}

std::pair<Expression, LetBindings> Simplifier::simplify_with_bindings(const Expression &expression,
                                                                      const ColumnTyper &typer,
                                                                      const LetBindings &bindings) const {
    auto fresh = std::make_shared<LetBindings>();
    ColumnTyper wrapped;
    if (typer)
        wrapped = [typer, bindings, fresh](const Name *name, const Expression &e) {
            LetBindings in_force = bindings;
            in_force.override_with(*fresh);
            return typer(name, LetBindings::resolve(e, in_force));
        };
    for (const auto &[name, value] : bindings.bindings())
        fresh->bind(name, _data->simplify_and_record(value, wrapped, bindings));
    Expression result = _data->simplify_and_record(expression, wrapped, *fresh);
    return {result, needed_bindings(result, *fresh)};
}

bool Simplifier::has_been_simplified(const Expression &expression) const {
    if (_data->is_recorded(expression)) return true;
    const Expression body = strip_let_bindings(expression).second;
    return _data->is_recorded(body);
}

Expression Simplifier::as_written(const Expression &expression) const {
    if (expression.as_literal()) return expression;
    // From the newest pair to the oldest: each pair whose "after" is the current expression leads
    // to its "before". The links between the pairs of one "after" find the next such pair.
    Expression current = expression;
    std::shared_lock lock(_data->mutex);
    std::size_t position = _data->history.size();
    for (;;) {
        auto found = _data->simplified.find(current);
        if (found == _data->simplified.end()) break;
        std::size_t step = found->second;
        while (step != SimplifierData::no_step && step >= position) step = _data->history[step].previous;
        if (step == SimplifierData::no_step) break;
        position = step;
        current = _data->history[step].before;
    }
    return current;
}

std::size_t Simplifier::history_size() const {
    std::shared_lock lock(_data->mutex);
    return _data->history.size();
}

// ---- totals sanitising, reference elimination, summary rewrite ----

namespace {

using Callback = std::function<std::optional<Expression>(const Expression &)>;

} // namespace

// The frame shared by the three operations: bindings treated by the callback (not simplified),
// the body simplified under them, then rewritten top down by the callback (a replaced node is not
// entered), and the result marked as simplified.
static Expression _simplify_then_rewrite(Simplifier::SimplifierData &data, const Expression &expression,
                                         const ColumnTyper &typer, const Callback &on_bindings,
                                         const std::function<Expression(const Expression &)> &on_body) {
    auto [bindings, body] = strip_let_bindings(expression);
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        const auto &[name, value] = bindings.bindings()[i];
        if (std::optional<Expression> replaced = on_bindings(value)) {
            LetBindings replacement;
            replacement.bind(name, *replaced);
            bindings.override_with(replacement);
        }
    }
    const Expression simplified = data.simplify_expression(body, _wrap_typer(typer, bindings), bindings);
    return data.finish(on_body(simplified), bindings);
}

namespace {

// The depth-first search of the sanitiser: the references value("<name>") to one of the names,
// in the order found (a reference's own arguments are not searched).
std::vector<Expression> _references(const Expression &expression, const std::unordered_set<Name> &names) {
    std::vector<Expression> found;
    std::vector<const Expression *> pending{&expression};
    while (!pending.empty()) {
        const Expression *node = pending.back();
        pending.pop_back();
        switch (node->kind()) {
        case ExpressionKind::KIND_UNARY: pending.push_back(&node->as_unary_operation()->operand()); break;
        case ExpressionKind::KIND_BINARY:
            pending.push_back(&node->as_binary_operation()->rhs());
            pending.push_back(&node->as_binary_operation()->lhs());
            break;
        case ExpressionKind::KIND_FUNCTION_CALL: {
            const FunctionCall *call = node->as_function_call();
            if (call->name() == "value") {
                const Expression first = call->argument(0);
                const char *text = string_literal_text(first);
                if (!text) throw VantrelError(expression.origin(), "Attempted to reference-eliminate a nonstring argument");
                if (names.count(Name(text))) {
                    found.push_back(*node);
                    break;
                }
            }
            for (auto argument = call->arguments().rbegin(); argument != call->arguments().rend(); ++argument)
                pending.push_back(&*argument);
            break;
        }
        case ExpressionKind::KIND_LITERAL:
        case ExpressionKind::KIND_METAVAR: break;
        }
    }
    return found;
}

// The sanitiser: every reference found replaced by a null literal, one reference after the other,
// each intermediate handed to the typer.
std::optional<Expression> _sanitize(const Expression &expression, const std::unordered_set<Name> &names,
                                    const ColumnTyper &typer) {
    const std::vector<Expression> references = _references(expression, names);
    if (references.empty()) return std::nullopt;
    Expression current = expression;
    for (const Expression &reference : references) {
        current = Expressions::transformed(current, [&reference](const Expression &node) -> std::optional<Expression> {
            if (node == reference) return Expression(Expressions::Literal());
            return std::nullopt;
        });
        (void)typer(nullptr, current);
    }
    return current;
}

} // namespace

Expression Simplifier::simplify_and_sanitize_totals_adds(const Expression &expression,
                                                         const std::vector<std::string> &names,
                                                         const ColumnTyper &typer) const {
    VANTREL_ASSERT(typer != nullptr);
    std::unordered_set<Name> set;
    for (const std::string &name : names) set.insert(Name(name));
    auto sanitise = [&set, &typer](const Expression &e) { return _sanitize(e, set, typer); };
    // A body without references has none in any part either: one search of the whole body serves
    // for the top-down rewrite.
    return _simplify_then_rewrite(*_data, expression, typer, sanitise, [&sanitise](const Expression &body) {
        std::optional<Expression> sanitised = sanitise(body);
        return sanitised ? std::move(*sanitised) : body;
    });
}

Expression Simplifier::reference_eliminate(const Expression &expression, const std::vector<std::string> &columns) const {
    SimplifierData &data = *_data;
    auto eliminate = [&data, &columns](const Expression &e) -> std::optional<Expression> {
        const FunctionCall *call = e.as_function_call();
        if (!call || call->name() != "value") return std::nullopt;
        if (call->argument_count() != 1)
            throw VantrelError(e.origin(), "Attempted to reference-eliminate a column from a multi-argument function");
        const char *text = string_literal_text(call->arguments()[0]);
        if (!text) throw VantrelError(e.origin(), "Attempted to reference-eliminate a nonstring argument");
        if (std::find(columns.begin(), columns.end(), text) == columns.end()) return std::nullopt;
        Expression eliminated = ExprGen(e.origin()).make_function_call("_null_for", {e});
        data.record(eliminated, eliminated);
        return eliminated;
    };
    return _simplify_then_rewrite(data, expression, ColumnTyper(), eliminate,
                                  [&eliminate](const Expression &body) { return Expressions::transformed(body, eliminate); });
}

Expression Simplifier::rewrite(const Expression &expression, const ColumnTyper &typer) const {
    SimplifierData &data = *_data;
    std::function<std::optional<Expression>(const Expression &)> summary;
    summary = [&data, &summary](const Expression &e) -> std::optional<Expression> {
        const FunctionCall *call = e.as_function_call();
        if (!call) return std::nullopt;
        const std::string &name = call->name();
        const ExprGen gen(e.origin());
        auto recorded = [&data](Expression result) {
            data.record(result, result);
            return result;
        };
        if (name == "period_calendar" || name == "period_type") return e;
        if (name == "any") return recorded(gen.make_function_call("_null_for", {e}));
        if (name == "info") {
            Expression guarded = gen.make_function_call(
                "_null_for", {gen.make_function_call("any", {call->argument(0)})});
            return recorded(gen.make_function_call("catch", {e, std::move(guarded)}));
        }
        if (name == "squash" && call->argument_count() == 1) return e;
        if ((name == "squash" && call->argument_count() >= 2) || name == "squash_plus")
            return recorded(gen.make_function_call("_null_for", {call->argument(0)}));
        if (name == "parent") return summary(call->argument(0));
        return std::nullopt;
    };
    return _simplify_then_rewrite(data, expression, typer, summary,
                                  [&summary](const Expression &body) { return Expressions::transformed(body, summary); });
}

std::optional<std::string> simplify_and_evaluate_constant_string(Env &quiet_env, const Expression &argument) {
    const Expression simplified = quiet_env.simplifier.simplify(argument, ColumnTyper());
    const ConstantValue value = evaluate_constant(quiet_env, &quiet_env.simplifier, nullptr, simplified);
    if (!value.is_string() || !value.is_normal()) return std::nullopt;
    return value.text();
}

} // namespace Vantrel::ExpressionSemantics
