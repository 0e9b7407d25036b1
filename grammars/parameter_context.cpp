#include "grammars/parameter_context.hpp"

#include "expressions/expression_walks.hpp"

#include <algorithm>
#include <map>

namespace Vantrel::Grammars {

using Expressions::BinaryOperation;
using Expressions::BinaryOperator;
using Expressions::Expression;
using Expressions::ExpressionKind;
using Expressions::ExpressionValueType;
using Expressions::FunctionCall;
using Expressions::Literal;
using Expressions::UnaryOperation;
using SDL::SDLAttribute;
using SDL::SDLTag;
using SDL::SDLValue;
using SDL::SDLValueType;

const std::array<std::string, 5> parameter_type_words = {"user", "string", "date", "period", "datetime"};

const std::string &parameter_type_word(ParameterValueType type) {
    const auto index = static_cast<std::uint32_t>(type);
    if (index >= parameter_type_words.size()) throw VANTREL_INTERNAL_ERROR("parameter type");
    return parameter_type_words[index];
}

namespace {

// The name between double quotes, as the messages show it.
std::string quote(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    out += text;
    out += '"';
    return out;
}

// A text between double quotes with tab, newline, double quote and backslash written as \t, \n,
// \" and \\ (and a NUL byte as \0), so that the quoted text ends exactly at its closing quote.
void append_c_quoted(std::string &out, std::string_view text) {
    out += '"';
    for (char c : text) {
        switch (c) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\0': out += "\\0"; break;
        default: out += c; break;
        }
    }
    out += '"';
}

bool is_string_literal(const Expression &expression) {
    const Literal *literal = expression.as_literal();
    return literal && literal->value().type() == ExpressionValueType::EXPR_STRING;
}

std::string literal_text(const Expression &expression) { return expression.as_literal()->value().string_value(); }

} // namespace

ParameterContext::ParameterContext() = default;

ParameterContext ParameterContext::for_access(const UserProperties &user_properties) {
    ParameterContext context;
    context._kind = ParameterContextKind::access;
    context._referenced_properties = user_properties;
    return context;
}

const ParameterBinding *ParameterContext::find(const Name &name) const {
    auto found = _parameters.find(name);
    return found == _parameters.end() ? nullptr : &found->second;
}

void ParameterContext::_report(const ErrorCallback &on_error, const Origin &origin, const std::string &message) const {
    if (!on_error) throw VantrelError(origin, message);
    on_error(origin, message);
}

bool ParameterContext::ensure_declared(const Name &name, const Origin &origin) const {
    VANTREL_ASSERT(_logger);
    if (std::find(_declared.begin(), _declared.end(), name) != _declared.end()) return true;
    if (std::find(_warned_undeclared.begin(), _warned_undeclared.end(), name) != _warned_undeclared.end())
        return false;
    _logger->warning(origin.to_string() + ": Deprecated behavior. Parameter provided and used but not declared: " +
                         quote(name.text()),
                     std::string());
    _warned_undeclared.push_back(name);
    return false;
}

void ParameterContext::set_value(const Name &name, const std::string &value) {
    if (std::find(_declared.begin(), _declared.end(), name) == _declared.end()) _declared.push_back(name);
    ParameterBinding binding;
    binding.values = std::vector<std::string>{value};
    auto [found, inserted] = _parameters.try_emplace(name, binding);
    if (!inserted) found->second = std::move(binding);
}

// ---- text substitution

std::vector<ParameterReference> ParameterContext::references(std::string_view text) {
    // The references are the matches of the pattern \$\(([^)]+)\), taken left to right without
    // overlap: "$(" followed by one or more characters up to the first ")".
    std::vector<ParameterReference> ret;
    std::size_t start = text.find("$(");
    while (start != std::string_view::npos) {
        const std::size_t close = text.find(')', start + 2);
        if (close == std::string_view::npos) break; // no later "$(" can close either
        if (close == start + 2) {
            // "$()": no name; a reference may still begin further on.
            start = text.find("$(", start + 1);
            continue;
        }
        ret.push_back(ParameterReference{start, close + 1, text.substr(start + 2, close - start - 2)});
        start = text.find("$(", close + 1);
    }
    return ret;
}

std::optional<std::string> ParameterContext::reference_value(const std::string &name, const Origin &origin,
                                                             const ErrorCallback &on_error) const {
    const Name key(name);
    const ParameterBinding *binding = find(key);
    if (!binding) {
        _report(on_error, origin, "Undeclared parameter " + quote(name));
        return std::nullopt;
    }
    if (binding->selection) {
        _report(on_error, origin,
                "Parameter " + quote(name) + " is a selection, it cannot be used in $() string substitution");
        return std::nullopt;
    }
    ensure_declared(key, origin);
    if (binding->null) return std::string();
    // A binding may hold no single value (a provided but undeclared parameter with all values or
    // none): that is an error, never an arbitrary text.
    if (!binding->values) {
        _report(on_error, origin,
                "Parameter " + quote(name) + " holds all values, it cannot be used in $() string substitution");
        return std::nullopt;
    }
    if (binding->values->empty()) {
        _report(on_error, origin,
                "Parameter " + quote(name) + " holds no value, it cannot be used in $() string substitution");
        return std::nullopt;
    }
    return binding->values->front();
}

std::string ParameterContext::apply(const Origin &origin, const std::string &text, const ErrorCallback &on_error) const {
    if (text.find("$(") == std::string::npos) return text;
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (const ParameterReference &reference : references(text)) {
        out.append(text, pos, reference.begin - pos);
        std::optional<std::string> value = reference_value(std::string(reference.name), origin, on_error);
        if (value)
            out += *value;
        else
            out.append(text, reference.begin, reference.end - reference.begin);
        pos = reference.end;
    }
    out.append(text, pos, std::string::npos);
    return out;
}

// ---- expression rewriting

Expression ParameterContext::apply(const Expression &expression, const ErrorCallback &on_error) const {
    std::optional<Expression> rewritten = _rewrite(expression, on_error);
    return rewritten ? std::move(*rewritten) : expression;
}

std::optional<Expression> ParameterContext::_rewrite(const Expression &expression, const ErrorCallback &on_error) const {
    // Bottom-up: the children first, then the node (rebuilt over its new children) is offered to
    // the rules, which rewrite calls only. Unchanged subtrees are shared; nothing is rebuilt when
    // nothing changed. The walk keeps its own stack: a chain of any length is rewritten.
    return Expressions::rewrite_bottom_up(expression, [&](const Expression &node) -> std::optional<Expression> {
        const FunctionCall *call = node.as_function_call();
        return call ? _rewrite_call(*call, on_error) : std::nullopt;
    });
}

std::optional<Expression> ParameterContext::_rewrite_call(const FunctionCall &call, const ErrorCallback &on_error) const {
    const std::string &function = call.name();
    const Origin &origin = call.origin();
    const std::vector<Expression> &arguments = call.arguments();
    Expressions::ExprGen gen(origin);

    if (function == "param") {
        if (_kind != ParameterContextKind::parameters) {
            _report(on_error, origin, "Cannot call \"param\" in this context");
            return std::nullopt;
        }
        if (arguments.size() != 1) {
            _report(on_error, origin, "Function \"param\" must take exactly one argument");
            return std::nullopt;
        }
        if (!is_string_literal(arguments[0])) {
            _report(on_error, arguments[0].origin(), "The argument to function \"param\" must be a string");
            return std::nullopt;
        }
        const std::string name = literal_text(arguments[0]);
        const ParameterBinding *binding = find(Name(name));
        if (!binding) {
            _report(on_error, arguments[0].origin(), "Undeclared parameter " + quote(name));
            return std::nullopt;
        }
        if (binding->selection) {
            _report(on_error, origin,
                    "Parameter " + quote(name) + " is a selection, it cannot be used in a param() function call");
            return std::nullopt;
        }
        ensure_declared(Name(name), origin);
        // param takes the first value whatever `null` says; a binding without one is an error.
        if (!binding->values || binding->values->empty()) {
            _report(on_error, origin,
                    "Parameter " + quote(name) + (binding->values ? " holds no value" : " holds all values") +
                        ", it cannot be used in a param() function call");
            return std::nullopt;
        }
        return gen.make_string_literal(binding->values->front());
    }

    if (function == "param_contains") {
        if (_kind != ParameterContextKind::parameters) {
            _report(on_error, origin, "Cannot call \"param_contains\" in this context");
            return std::nullopt;
        }
        if (arguments.size() != 2) {
            _report(on_error, origin, "Function \"param_contains\" must take exactly two arguments");
            return std::nullopt;
        }
        if (!is_string_literal(arguments[0])) {
            _report(on_error, arguments[0].origin(), "The first argument to function \"param_contains\" must be a string");
            return std::nullopt;
        }
        const std::string name = literal_text(arguments[0]);
        const ParameterBinding *binding = find(Name(name));
        if (!binding) {
            _report(on_error, arguments[0].origin(), "Undeclared parameter " + quote(name));
            return std::nullopt;
        }
        ensure_declared(Name(name), arguments[0].origin());
        const Expression &x = arguments[1];
        if (!binding->values) return gen.make_boolean_literal(true);
        if (binding->values->empty())
            return binding->null ? gen.make_function_call("is_null", {x}) : gen.make_boolean_literal(false);
        std::vector<Expression> is_in_arguments{x};
        for (const std::string &value : *binding->values) is_in_arguments.push_back(gen.make_string_literal(value));
        Expression is_in = gen.make_function_call("is_in", std::move(is_in_arguments));
        if (!binding->null) return is_in;
        return gen.make_binary_operation(BinaryOperator::OR, std::move(is_in), gen.make_function_call("is_null", {x}));
    }

    if (function == "param_match") {
        if (_kind != ParameterContextKind::parameters) {
            _report(on_error, origin, "Cannot call \"param_match\" in this context");
            return std::nullopt;
        }
        if (arguments.empty() || arguments.size() > 2) {
            _report(on_error, origin, "Function \"param_match\" must take one or two arguments");
            return std::nullopt;
        }
        if (!is_string_literal(arguments[0])) {
            _report(on_error, arguments[0].origin(), "All arguments to function \"param_match\" must be a string");
            return std::nullopt;
        }
        const std::string name = literal_text(arguments[0]);
        const ParameterBinding *binding = find(Name(name));
        if (!binding) {
            _report(on_error, arguments[0].origin(), "Undeclared parameter " + quote(name));
            return std::nullopt;
        }
        ensure_declared(Name(name), arguments[0].origin());
        const Expression &column = arguments.size() == 2 ? arguments[1] : arguments[0];
        if (!binding->values) return gen.make_boolean_literal(true);
        auto null_test = [&] { return gen.make_function_call("is_null", {gen.make_function_call("value", {column})}); };
        if (binding->values->empty()) return binding->null ? null_test() : gen.make_boolean_literal(false);
        std::vector<Expression> match_arguments{column, gen.make_string_literal(parameter_type_word(binding->type))};
        auto item = [&](const std::optional<std::string> &text) {
            return text ? gen.make_string_literal(*text) : gen.make_null_literal();
        };
        for (std::size_t i = 0; i < binding->values->size(); ++i) {
            match_arguments.push_back(gen.make_string_literal((*binding->values)[i]));
            if (binding->second_items) match_arguments.push_back(item(binding->second_items->at(i)));
            if (binding->third_items) match_arguments.push_back(item(binding->third_items->at(i)));
        }
        Expression match = gen.make_function_call("_param_match", std::move(match_arguments));
        if (!binding->null) return match;
        return gen.make_binary_operation(BinaryOperator::OR, std::move(match), null_test());
    }

    if (function == "user_property_contains") {
        if (_kind != ParameterContextKind::access) {
            _report(on_error, origin, "Cannot call \"user_property_contains\" in this context");
            return std::nullopt;
        }
        if (arguments.size() != 2) {
            _report(on_error, origin, "Function \"user_property_contains\" must take exactly two arguments");
            return std::nullopt;
        }
        if (!is_string_literal(arguments[0])) {
            _report(on_error, arguments[0].origin(),
                    "All arguments to function \"user_property_contains\" must be strings");
            return std::nullopt;
        }
        const std::string property = literal_text(arguments[0]);
        if (!_referenced_properties.contains(Name(property))) {
            _report(on_error, arguments[0].origin(), "Undeclared user property " + quote(property));
            return std::nullopt;
        }
        const UserPropertyValues &values = _referenced_properties.get(Name(property));
        values.check_error();
        if (values.all_values()) return gen.make_boolean_literal(true);
        // A property without values matches nothing (is_in needs at least one value to test).
        if (values.values().empty()) return gen.make_boolean_literal(false);
        std::vector<Expression> is_in_arguments{arguments[1]};
        for (const std::string &value : values.values()) is_in_arguments.push_back(gen.make_string_literal(value));
        return gen.make_function_call("is_in", std::move(is_in_arguments));
    }
    return std::nullopt;
}

// ---- values and tags

SDLValue ParameterContext::apply(const SDLValue &value, const ErrorCallback &on_error) const {
    switch (value.type()) {
    case SDLValueType::SDL_STRING: return SDLValue(value.origin(), apply(value.origin(), value.string_value(), on_error));
    case SDLValueType::SDL_EXPRESSION: {
        Expression rewritten = apply(value.expression_value(), on_error);
        if (rewritten.node_pointer() == value.expression_value().node_pointer()) return value;
        return SDLValue(value.origin(), std::move(rewritten), nullptr);
    }
    default: return value;
    }
}

SDLTag ParameterContext::apply(const SDLTag &tag, const ErrorCallback &on_error) const {
    SDLTag copy(tag.origin(), tag.name());
    for (const SDLValue &value : tag.values()) copy.add_value(apply(value, on_error));
    // Attributes are copied one by one in their order (set_attribute would merge equal names).
    for (const SDLAttribute &attribute : tag.attributes())
        copy.data()->attributes.emplace_back(attribute.origin(), attribute.name(), apply(attribute.value(), on_error));
    for (const SDLTag &child : tag.children()) copy.add_child(apply(child, on_error));
    return copy;
}

// ---- key texts

std::string ParameterContext::key_text() const {
    // Every field is self-delimiting, so that two different sets of bindings never give the same
    // text: names and values are written between double quotes with escapes, lists between
    // brackets, an absent list (all values, or no tuple items) as "!", an absent tuple item as
    // "!". For each binding in name order: the name, the selection flag (0/1), the type number,
    // the values, the second items, the third items and the null flag (0/1). The plain parameter
    // Region = North gives "Region"00["North"]!!0.
    std::map<Name, const ParameterBinding *> ordered;
    for (const auto &[name, binding] : _parameters) ordered.emplace(name, &binding);
    std::string out;
    for (const auto &[name, binding] : ordered) {
        append_c_quoted(out, name.text());
        out += binding->selection ? '1' : '0';
        out += std::to_string(static_cast<std::uint32_t>(binding->type));
        if (binding->values) {
            out += '[';
            for (const std::string &value : *binding->values) append_c_quoted(out, value);
            out += ']';
        } else {
            out += '!';
        }
        for (const auto *items : {&binding->second_items, &binding->third_items}) {
            if (!*items) {
                out += '!';
                continue;
            }
            out += '[';
            for (const std::optional<std::string> &item : **items) {
                if (item)
                    append_c_quoted(out, *item);
                else
                    out += '!';
            }
            out += ']';
        }
        out += binding->null ? '1' : '0';
    }
    return out;
}

std::string ParameterContext::to_string() const {
    // UserProperties offers lookups by name only: the names are those that defaults read, kept
    // in name order as they were recorded.
    std::string out;
    for (const Name &name : _referenced_names) {
        const UserPropertyValues &values = _referenced_properties.get(name);
        append_c_quoted(out, name.text());
        out += ": ";
        values.check_error();
        if (values.all_values()) {
            out += "all values\n";
        } else if (values.values().empty()) {
            out += "no values\n";
        } else {
            out += "values:";
            for (const std::string &value : values.values()) {
                out += ' ';
                append_c_quoted(out, value);
            }
            out += '\n';
        }
    }
    return out;
}

} // namespace Vantrel::Grammars
