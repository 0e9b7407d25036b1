#include "genesis/join_plan.hpp"

#include "common/vantrel_error.hpp"
#include "expression_semantics/annotated/annotated_expression_graph.hpp"
#include "expression_semantics/utils/evaluator_utilities.hpp"
#include "expression_semantics/utils/let_bindings.hpp"
#include "expression_semantics/utils/referenced_columns.hpp"
#include "expressions/expression_walks.hpp"
#include "expressions/summary_functions.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <set>

namespace Vantrel::Genesis {

namespace {

using Expressions::BfsHowToProceed;
using Expressions::Expression;
using Expressions::ExprGen;
using Expressions::FunctionCall;
using ExpressionSemantics::LetBindings;
using ExpressionSemantics::string_literal_text;
using ColumnDefinition = ExpressionSemantics::Evaluator::ColumnDefinition;
using Env = ExpressionSemantics::Env;
using InputSet = std::set<std::size_t>;

const std::string PREJOIN_SUMMARY_PREFIX = "__kx_m_";

// Which rows a subexpression summarises: the current window's, or those of the call it stands in.
enum Window : std::int32_t { CURRENT_WINDOW = 0, TOP_WINDOW = 1, PARENT_WINDOW = 2 };

std::string _quote(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The unit of work of the split and the key of its memo.
struct Key {
    Expression expression;
    std::int32_t window = CURRENT_WINDOW;
    LetBindings lets;
    // Predicates of enclosing filter() calls: every prejoin summary made from the key obeys them.
    std::vector<Expression> filters;
    // Conjuncts of enclosing _legacy_calc_filter() calls: a prejoin summary obeys those whose
    // columns its input holds.
    std::vector<Expression> legacy_filters;

    Key with(Expression e) const {
        Key copy = *this;
        copy.expression = std::move(e);
        return copy;
    }
    const Origin &origin() const { return expression.origin(); }
};

bool operator==(const Key &a, const Key &b) {
    if (a.window != b.window || !(a.expression == b.expression) || a.filters != b.filters ||
        a.legacy_filters != b.legacy_filters || a.lets.size() != b.lets.size())
        return false;
    for (std::size_t i = 0; i < a.lets.size(); ++i) {
        const auto &[a_name, a_value] = a.lets.bindings()[i];
        const auto &[b_name, b_value] = b.lets.bindings()[i];
        if (!(a_name == b_name) || !(a_value == b_value)) return false;
    }
    return true;
}

struct KeyHash {
    std::size_t operator()(const Key &key) const noexcept {
        std::size_t h = std::hash<Expression>()(key.expression) * 31 + static_cast<std::size_t>(key.window);
        auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
        for (const auto &[name, value] : key.lets.bindings()) {
            mix(std::hash<Name>()(name));
            mix(std::hash<Expression>()(value));
        }
        mix(key.filters.size());
        for (const Expression &f : key.filters) mix(std::hash<Expression>()(f));
        for (const Expression &f : key.legacy_filters) mix(std::hash<Expression>()(f));
        return h;
    }
};

// The inputs that hold every column an expression needs, and those that input() calls name.
struct WhichInputs {
    InputSet candidates;
    InputSet named;
};

// The working state of one planning run.
struct IntermediateData {
    std::vector<Name> input_names;
    std::vector<std::unordered_set<Name>> input_columns;
    std::size_t summary_counter = 0;
    std::vector<ColumnDefinition> dimensions;
    std::vector<ColumnDefinition> summaries;
    std::unordered_set<Name> moved_summary_names;
    std::vector<std::vector<ColumnDefinition>> prejoin_input_summaries;
    std::vector<ColumnDefinition> prejoin_side_table_summaries;
    std::vector<ColumnDefinition> post_join_summaries;
    std::vector<std::vector<std::size_t>> prejoin_summary_sources;
    std::unordered_map<Key, Expression, KeyHash> memo;
    std::vector<ColumnTypeCheck> column_type_checks;

    std::size_t input_count() const { return input_names.size(); }
    InputSet all_inputs() const {
        InputSet all;
        for (std::size_t i = 0; i < input_count(); ++i) all.insert(i);
        return all;
    }
    bool input_has(std::size_t input, const Name &column) const { return input_columns[input].count(column) > 0; }
    // The first input of the name (compared case-insensitively).
    std::optional<std::size_t> input_named(const Name &name) const {
        for (std::size_t i = 0; i < input_count(); ++i)
            if (input_names[i] == name) return i;
        return std::nullopt;
    }
    // The input's name, or its one-based number when it has none.
    std::string display_name(std::size_t input) const {
        return input_names[input].text().empty() ? std::to_string(input + 1) : input_names[input].text();
    }
};

Expression _value_reference(const Origin &origin, const Name &name) {
    const ExprGen gen(origin);
    return gen.make_function_call("value", {gen.make_string_literal(name.text())});
}

bool _is_call_named(const FunctionCall &call, std::string_view name) { return call.name() == name; }

// Summary calls; min() and max() only in their one-argument summary form.
bool _is_summary_call(const FunctionCall &call) {
    if ((call.name() == "min" || call.name() == "max") && call.argument_count() > 1) return false;
    return ExpressionSemantics::is_summary_function(call.name());
}

// The expression wrapped in the bindings that it needs of its own leading _let chain and of the
// given bindings; an expression that already carries them comes back the same.
Expression _attach_bindings(const Expression &expression, const LetBindings &lets) {
    auto [own, body] = ExpressionSemantics::strip_let_bindings(expression);
    for (const auto &[name, value] : lets.bindings()) own.bind(name, value);
    return ExpressionSemantics::close_over_bindings(body, own);
}

// Nothing for no conditions, the one condition, the and-operation of two, and() of more.
std::optional<Expression> _and_together(const Origin &origin, std::vector<Expression> conditions) {
    const ExprGen gen(origin);
    switch (conditions.size()) {
    case 0: return std::nullopt;
    case 1: return conditions.front();
    case 2: return gen.make_binary_operation(Expressions::BinaryOperator::AND, conditions[0], conditions[1]);
    default: return gen.make_function_call("and", std::move(conditions));
    }
}

class Planner {
public:
    Planner(Env &env, IntermediateData &data) : _env(env), _data(data) {}

    void plan_all() {
        const std::size_t n = _data.input_count();
        _data.summary_counter = 0;
        _data.prejoin_input_summaries.assign(n, {});
        _data.prejoin_summary_sources.assign(n, {});
        for (std::size_t i = 0; i < _data.summaries.size(); ++i) {
            const ColumnDefinition &summary = _data.summaries[i];
            VANTREL_ASSERT(summary.expression().has_value());
            auto [lets, body] = ExpressionSemantics::strip_let_bindings(*summary.expression());
            Key key;
            key.expression = std::move(body);
            key.lets = std::move(lets);
            Expression split = split_expression(key);
            for (std::size_t j = 0; j < n; ++j)
                _data.prejoin_summary_sources[j].resize(_data.prejoin_input_summaries[j].size(), i);
            if (!_data.moved_summary_names.count(summary.name()))
                _data.post_join_summaries.emplace_back(summary.origin(), summary.name(), std::move(split), std::nullopt,
                                                       summary.properties());
        }
    }

private:
    Expression split_expression(const Key &key) {
        if (auto found = _data.memo.find(key); found != _data.memo.end()) return found->second;
        bool store = true;
        Expression result = _split_uncached(key, store);
        if (store) _data.memo.emplace(key, result);
        return result;
    }

    Expression _split_uncached(const Key &key, bool &store) {
        const Expression &e = key.expression;
        const ExprGen gen(key.origin());
        switch (e.kind()) {
        case Expressions::ExpressionKind::KIND_LITERAL: return e;
        case Expressions::ExpressionKind::KIND_UNARY: {
            const auto *op = e.as_unary_operation();
            return gen.make_unary_operation(op->op(), split_expression(key.with(op->operand())));
        }
        case Expressions::ExpressionKind::KIND_BINARY: {
            const auto *op = e.as_binary_operation();
            Expression lhs = split_expression(key.with(op->lhs()));
            Expression rhs = split_expression(key.with(op->rhs()));
            return gen.make_binary_operation(op->op(), std::move(lhs), std::move(rhs));
        }
        case Expressions::ExpressionKind::KIND_METAVAR: throw VANTREL_INTERNAL_ERROR("expression type");
        case Expressions::ExpressionKind::KIND_FUNCTION_CALL: break;
        }
        if (const char *name = ExpressionSemantics::letref_name(e)) {
            store = false;
            return split_expression(key.with(key.lets.get(e.origin(), Name(name))));
        }
        return _split_call(key, *e.as_function_call(), store);
    }

    Expression _split_call(const Key &key, const FunctionCall &call, bool &store) {
        const Origin &origin = key.origin();
        const ExprGen gen(origin);
        const std::string &name = call.name();
        if (name == "squash") {
            store = false;
            return key.expression;
        }
        if (name == "value") throw VantrelError(origin, "'value' function call should be wrapped by a summary function");
        if (name == "input") return _split_input(key, call);
        if (name == "filter") {
            const FunctionCall *x = &call;
            VANTREL_ASSERT(x->arguments().size() == 2);
            const WhichInputs w = which_inputs(key);
            if (w.candidates.size() == 1 && (w.named.empty() || w.named == w.candidates))
                return prejoin_summary_for_input(key, *w.candidates.begin());
            if (which_inputs(key.with(call.argument(1))).named.size() > 1)
                throw VantrelError(origin, "filter() predicates cannot use multiple inputs");
            Key inner = key.with(call.argument(0));
            inner.filters.push_back(call.argument(1));
            store = false;
            return split_expression(inner);
        }
        if (name == "_legacy_calc_filter") {
            const FunctionCall *x = &call;
            VANTREL_ASSERT(x->arguments().size() == 2);
            Key inner = key.with(call.argument(0));
            ExpressionSemantics::Evaluator::split_conjunction(call.argument(1), inner.legacy_filters);
            store = false;
            return split_expression(inner);
        }
        if (name == "info") return _split_info(key, call);
        if (name == "top") {
            Key inner = key.with(call.argument(0));
            inner.window = TOP_WINDOW;
            return gen.make_function_call("top", {split_expression(inner)});
        }
        if (name == "parent") {
            Key inner = key.with(call.argument(0));
            inner.window = PARENT_WINDOW;
            return split_expression(inner);
        }
        if (name == "_squashmin" || name == "_squashmax") return _split_squash_min_max(key, call);
        if (name == "dimcount" && call.argument_count() >= 1) return _split_dimcount(key, call);
        if (_is_summary_call(call) && call.argument_count() >= 1) return _assign_summary(key, call);

        std::vector<Expression> arguments;
        arguments.reserve(call.argument_count());
        for (const Expression &argument : call.arguments()) arguments.push_back(split_expression(key.with(argument)));
        return ExprGen(call.origin()).make_function_call(name, std::move(arguments));
    }

    // input(name, x): x computed on the named input, the whole call as its summary expression.
    Expression _split_input(const Key &key, const FunctionCall &call) {
        const Origin &origin = key.origin();
        if (call.argument_count() != 2) throw VantrelError(origin, "input() must have two arguments");
        const char *text = string_literal_text(call.argument(0));
        if (!text) throw VantrelError(origin, "Input name must be a literal string");
        if (!*text) throw VantrelError(origin, "Input name must not be the empty string");
        const std::optional<std::size_t> input = _data.input_named(Name(text));
        if (!input) throw VantrelError(origin, "No input is named " + _quote(text));
        return prejoin_summary_for_input(key, *input);
    }

    Expression _split_info(const Key &key, const FunctionCall &call) {
        const Expression x = call.argument(0);
        const ExpressionSemantics::ReferencedColumns columns =
            ExpressionSemantics::get_referenced_columns(_env, x, key.lets);
        const WhichInputs w = which_inputs(key.with(x));
        if (w.candidates.size() > 1) {
            std::vector<std::string> display_names;
            for (std::size_t input : w.candidates) display_names.push_back(_data.display_name(input));
            for (const auto &[column, column_origin] : columns)
                _data.column_type_checks.push_back(
                    _column_type_check(w.candidates, display_names, column, key.origin()));
        }
        return split_combiner(key, "_info_helper");
    }

    static ColumnTypeCheck _column_type_check(InputSet candidates, std::vector<std::string> display_names, Name column,
                                              Origin origin) {
        return [candidates = std::move(candidates), display_names = std::move(display_names),
                column = std::move(column), origin = std::move(origin)](const ColumnTypeMaps &column_type_maps) {
            std::optional<Table::TypeInterpretation> first;
            std::string first_input;
            std::size_t position = 0;
            for (const std::size_t input_idx : candidates) {
                VANTREL_ASSERT(input_idx < column_type_maps.size());
                const auto &types = column_type_maps[input_idx].second;
                const auto found = types.find(column);
                if (found == types.end())
                    throw VANTREL_INTERNAL_ERROR("Column " + quoted(column) + " is missing from the type map of input " +
                                                 _quote(display_names[position]));
                const Table::TypeInterpretation interpretation = found->second.interpretation();
                if (!first) {
                    first = interpretation;
                    first_input = display_names[position];
                } else if (interpretation != *first) {
                    throw VantrelError(origin, "Column " + quoted(column) + " is " +
                                                   Table::ColumnType::interpretation_to_string(*first) + " in input " +
                                                   _quote(first_input) + " but is " +
                                                   Table::ColumnType::interpretation_to_string(interpretation) +
                                                   " in input " + _quote(display_names[position]) + ".");
                }
                ++position;
            }
        };
    }

    Expression _split_squash_min_max(const Key &key, const FunctionCall &call) {
        const std::string combiner = call.name().substr(7);
        const Expression x = call.argument(0);
        const WhichInputs w = which_inputs(key.with(x));
        const Expression m = ExprGen(key.origin()).make_function_call(combiner, {x});
        const Key k = key.with(m);
        if (w.candidates.size() == 1 && (w.named.empty() || w.named == w.candidates))
            return prejoin_summary_for_input(k, *w.candidates.begin());
        if (!w.candidates.empty()) return split_combiner(k, combiner);
        return m;
    }

    // dimcount(d[, p]) counts through _squashcount over the window's dimensions and d.
    Expression _split_dimcount(const Key &key, const FunctionCall &call) {
        const Origin &origin = key.origin();
        const ExprGen gen(origin);
        std::vector<Expression> arguments;
        std::vector<LetBindings::Binding> collected;
        std::vector<Name> seen;
        for (const ColumnDefinition &dimension : _data.dimensions) {
            if (std::find(seen.begin(), seen.end(), dimension.name()) != seen.end()) continue;
            seen.push_back(dimension.name());
            if (dimension.expression()) {
                auto [lets, body] = ExpressionSemantics::strip_let_bindings(*dimension.expression());
                for (const auto &binding : lets.bindings()) collected.push_back(binding);
                arguments.push_back(std::move(body));
            } else {
                arguments.push_back(gen.make_string_literal(dimension.name().text()));
            }
        }
        const Expression counted = call.argument(0);
        if (const char *text = string_literal_text(counted)) {
            // A dimension that no input has cannot be counted: say so instead of counting a
            // constant.
            const Name column(text);
            bool held = false;
            for (std::size_t i = 0; i < _data.input_count() && !held; ++i) held = _data.input_has(i, column);
            if (!held) throw VantrelError(origin, "Dimension " + quoted(column) + " not found in any input");
        }
        arguments.push_back(counted);
        arguments.push_back(call.argument_count() == 2 ? call.argument(1) : gen.make_boolean_literal(true));

        Key k = key.with(gen.make_function_call("_squashcount", std::move(arguments)));
        for (const auto &[name, value] : collected) k.lets.bind(name, value);
        k.filters.insert(k.filters.end(), k.legacy_filters.begin(), k.legacy_filters.end());
        const WhichInputs w = which_inputs(k);
        if (w.candidates.empty()) return prejoin_summary_for_input(k, 0);
        std::vector<Expression> per_input;
        for (std::size_t input : w.candidates) per_input.push_back(prejoin_summary_for_input(k, input));
        return gen.make_function_call("coalesce", std::move(per_input));
    }

    // The outermost summary call reached: computed whole on one input before the join.
    Expression _assign_summary(const Key &key, const FunctionCall &call) {
        const Origin &origin = key.origin();
        const Expression first = call.argument(0);
        ExpressionSemantics::ReferencedColumns columns = ExpressionSemantics::get_referenced_columns(_env, first, key.lets);
        // A first argument that is a column's name (rank_in("region", ...)) names the column the
        // summary needs.
        std::optional<Name> named_column;
        if (columns.empty()) {
            if (const char *text = string_literal_text(first)) {
                named_column = Name(text);
                columns.emplace(*named_column, first.origin());
            }
        }
        if (columns.empty()) {
            const Expressions::Literal *literal = first.as_literal();
            if (call.name() == "sum" && call.argument_count() == 1 && literal &&
                literal->value().type() == Expressions::ExpressionValueType::EXPR_INTEGER &&
                literal->value().integer_value() == 1) {
                const ExprGen gen(origin);
                return gen.make_function_call("_error_for", {gen.make_integer_literal(0)});
            }
            throw VantrelError(origin, "No columns referenced in this subexpression, cannot run it with multiple "
                                       "inputs.  Try specifying one with input().");
        }
        WhichInputs w = which_inputs(key.with(first));
        // Only inputs that hold a column named by its text can answer the summary.
        if (named_column)
            std::erase_if(w.candidates, [&](std::size_t input) { return !_data.input_has(input, *named_column); });
        for (const Expression &filter : key.filters) {
            const WhichInputs wf = which_inputs(key.with(filter));
            InputSet both;
            std::set_intersection(w.candidates.begin(), w.candidates.end(), wf.candidates.begin(),
                                  wf.candidates.end(), std::inserter(both, both.end()));
            w.candidates = std::move(both);
            w.named.insert(wf.named.begin(), wf.named.end());
        }
        if (w.candidates.empty()) throw VantrelError(origin, "No inputs have all the columns required for this expression.");
        std::size_t input = 0;
        if (w.named.size() == 1)
            input = *w.named.begin();
        else if (w.named.empty())
            input = *w.candidates.begin();
        else
            throw VantrelError(origin, "The expression being summed uses more than one input.");
        return prejoin_summary_for_input(key, input);
    }

    // Removes from candidates every input that lacks a column the walked expression needs, and
    // adds the inputs that input() calls name.
    void _walk_inputs(const Expression &root, const LetBindings &lets, InputSet &candidates, InputSet &named) {
        ExpressionSemantics::bfs_through_bindings(root, lets, [&](const Expression &node) {
            const FunctionCall *call = node.as_function_call();
            if (!call || ExpressionSemantics::letref_name(node)) return BfsHowToProceed::CONTINUE;
            if (_is_call_named(*call, "input")) {
                const char *text = string_literal_text(call->argument(0));
                if (!text) throw VantrelError(call->origin(), "Argument to input() must be a string literal.");
                const std::optional<std::size_t> input = _data.input_named(Name(text));
                if (!input) throw VantrelError(call->origin(), "Unknown input " + _quote(text));
                named.insert(*input);
                return BfsHowToProceed::SKIP_CHILDREN;
            }
            if (_is_call_named(*call, "_previous")) return BfsHowToProceed::SKIP_CHILDREN;
            std::vector<Name> columns;
            for (const auto &[column, column_origin] : ExpressionSemantics::get_referenced_columns(_env, *call))
                columns.push_back(column);
            if (_is_call_named(*call, "_squashcount"))
                for (const Expression &argument : call->arguments())
                    if (const char *text = string_literal_text(argument)) columns.emplace_back(text);
            for (auto it = candidates.begin(); it != candidates.end();) {
                const bool has_all = std::all_of(columns.begin(), columns.end(),
                                                 [&](const Name &column) { return _data.input_has(*it, column); });
                it = has_all ? std::next(it) : candidates.erase(it);
            }
            return BfsHowToProceed::CONTINUE;
        });
    }

    WhichInputs which_inputs(const Key &key) {
        WhichInputs w{_data.all_inputs(), {}};
        _walk_inputs(key.expression, key.lets, w.candidates, w.named);
        if (w.candidates.size() != 1 && !key.filters.empty()) {
            InputSet by_filters = _data.all_inputs();
            for (const Expression &filter : key.filters) _walk_inputs(filter, key.lets, by_filters, w.named);
            InputSet both;
            std::set_intersection(w.candidates.begin(), w.candidates.end(), by_filters.begin(), by_filters.end(),
                                  std::inserter(both, both.end()));
            w.candidates = std::move(both);
        }
        return w;
    }

    // The key's expression as one input computes it: under the key's filters (and the legacy
    // conjuncts the input can evaluate), in the key's window, with the bindings it needs.
    Expression _prejoin_base(const Key &key, std::size_t input) {
        const Origin &origin = key.origin();
        const ExprGen gen(origin);
        Expression base = key.expression;
        std::vector<Expression> conditions = key.filters;
        for (const Expression &conjunct : key.legacy_filters) {
            const auto columns = ExpressionSemantics::get_referenced_columns(_env, conjunct, key.lets);
            if (std::all_of(columns.begin(), columns.end(),
                            [&](const auto &column) { return _data.input_has(input, column.first); }))
                conditions.push_back(conjunct);
        }
        if (std::optional<Expression> condition = _and_together(origin, std::move(conditions)))
            base = gen.make_function_call("filter", {std::move(base), std::move(*condition)});
        if (key.window == TOP_WINDOW) base = gen.make_function_call("top", {std::move(base)});
        if (key.window == PARENT_WINDOW) base = gen.make_function_call("parent", {std::move(base)});
        return _attach_bindings(base, key.lets);
    }

    Expression prejoin_summary_for_input(const Key &key, std::size_t input) {
        const Origin &origin = key.origin();
        const Expression base = _prejoin_base(key, input);
        std::vector<ColumnDefinition> &list = _data.prejoin_input_summaries[input];
        for (const ColumnDefinition &existing : list)
            if (existing.expression() && *existing.expression() == base) return _value_reference(origin, existing.name());
        for (const ColumnDefinition &requested : _data.summaries) {
            // A requested summary moves before the join once; a second input that needs the same
            // expression gets a generated name, so no two inputs bring columns of one name.
            if (requested.expression() && *requested.expression() == base &&
                !_data.moved_summary_names.count(requested.name())) {
                list.push_back(requested.with_expression(base));
                _data.moved_summary_names.insert(requested.name());
                return _value_reference(origin, requested.name());
            }
        }
        return _value_reference(origin, add_prejoin_summary(list, base, key.lets));
    }

    Name add_prejoin_summary(std::vector<ColumnDefinition> &list, const Expression &expression, const LetBindings &lets) {
        const Expression attached = _attach_bindings(expression, lets);
        Name name(PREJOIN_SUMMARY_PREFIX + std::to_string(++_data.summary_counter));
        list.emplace_back(attached.origin(), name, attached);
        return name;
    }

    // The call computed on every input that holds the columns of its first argument, the
    // results combined by the named function after the join.
    Expression split_combiner(const Key &key, const std::string &combiner) {
        const FunctionCall *fc = key.expression.as_function_call();
        VANTREL_ASSERT(fc != nullptr);
        const Origin &origin = key.origin();
        const auto columns = ExpressionSemantics::get_referenced_columns(_env, fc->argument(0), key.lets);
        std::vector<Expression> references;
        for (std::size_t input = 0; input < _data.input_count(); ++input) {
            if (!std::all_of(columns.begin(), columns.end(),
                             [&](const auto &column) { return _data.input_has(input, column.first); }))
                continue;
            const Name name =
                add_prejoin_summary(_data.prejoin_input_summaries[input], _prejoin_base(key, input), key.lets);
            references.push_back(_value_reference(origin, name));
        }
        if (references.empty()) throw VantrelError(origin, "No inputs have the specified column(s).");
        if (references.size() == 1) return references.front();
        return ExprGen(origin).make_function_call(combiner, std::move(references));
    }

    Env &_env;
    IntermediateData &_data;
};

std::shared_ptr<const JoinPlan::JoinPlanData> _plan(const std::vector<PlannerInput> &inputs,
                                                    std::vector<ColumnDefinition> dimensions,
                                                    std::vector<ColumnDefinition> summaries, Env &env) {
    IntermediateData data;
    for (const auto &[name, columns] : inputs) {
        data.input_names.push_back(name);
        data.input_columns.push_back(columns);
    }
    data.dimensions = std::move(dimensions);
    data.summaries = std::move(summaries);
    Planner(env, data).plan_all();

    auto plan = std::make_shared<JoinPlan::JoinPlanData>();
    plan->prejoin_input_summaries = std::move(data.prejoin_input_summaries);
    plan->prejoin_side_table_summaries = std::move(data.prejoin_side_table_summaries);
    plan->post_join_summaries = std::move(data.post_join_summaries);
    plan->column_type_checks = std::move(data.column_type_checks);
    plan->prejoin_summary_sources = std::move(data.prejoin_summary_sources);
    return plan;
}

} // namespace

std::pair<std::vector<PlannerInput>, ColumnTypeMaps> planner_inputs_of(const std::vector<NamedTable> &tables) {
    std::pair<std::vector<PlannerInput>, ColumnTypeMaps> result;
    for (const NamedTable &input : tables) {
        VANTREL_ASSERT(input.table != nullptr);
        std::unordered_set<Name> columns;
        std::unordered_map<Name, Table::ColumnType> types;
        for (unsigned int c = 0; c < input.table->column_count(); ++c) {
            const Name &name = input.table->column_name(c);
            columns.insert(name);
            types.emplace(name, input.table->column_type(c));
        }
        result.first.emplace_back(input.name, std::move(columns));
        result.second.emplace_back(input.name, std::move(types));
    }
    return result;
}

JoinPlan::JoinPlan(const std::vector<PlannerInput> &inputs, std::vector<ColumnDefinition> dimensions,
                   std::vector<ColumnDefinition> summaries, ExpressionSemantics::Env &env)
    : _data(_plan(inputs, std::move(dimensions), std::move(summaries), env)) {}

JoinPlan::JoinPlan(const std::vector<NamedTable> &inputs, std::vector<ColumnDefinition> dimensions,
                   std::vector<ColumnDefinition> summaries, ExpressionSemantics::Env &env) {
    auto [planner_inputs, column_type_maps] = planner_inputs_of(inputs);
    _data = _plan(planner_inputs, std::move(dimensions), std::move(summaries), env);
    check_column_types(column_type_maps);
}

void JoinPlan::check_column_types(const ColumnTypeMaps &column_type_maps) const {
    for (const ColumnTypeCheck &check : _data->column_type_checks) check(column_type_maps);
}

std::string JoinPlan::to_string() const {
    std::string text = "PREJOIN INPUT SUMMARIES\n";
    for (std::size_t i = 0; i < _data->prejoin_input_summaries.size(); ++i) {
        text += "  INPUT " + std::to_string(i) + ":\n";
        for (const ColumnDefinition &summary : _data->prejoin_input_summaries[i])
            text += "    " + summary.name().text() + ": " + summary.expression()->to_string() + "\n";
    }
    text += "END PREJOIN INPUT SUMMARIES\n";
    text += "PREJOIN SIDE TABLE SUMMARIES\n";
    for (const ColumnDefinition &summary : _data->prejoin_side_table_summaries)
        text += "  " + summary.name().text() + ": " + summary.expression()->to_string() + "\n";
    text += "END PREJOIN SIDE TABLE SUMMARIES\n";
    text += "POST JOIN SUMMARIES\n";
    for (const ColumnDefinition &summary : _data->post_join_summaries)
        text += "  " + summary.name().text() + ": " + summary.expression()->to_string() + "\n";
    text += "POST JOIN SUMMARIES\n";
    return text;
}

} // namespace Vantrel::Genesis
