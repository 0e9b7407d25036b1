#include "expression_semantics/catalogue/function_call_validator.hpp"

#include "common/vantrel_error.hpp"
#include "expression_semantics/catalogue/builtin_catalogue.hpp"
#include "expression_semantics/utils/call_arguments.hpp"

#include <boost/format.hpp>

#include <algorithm>
#include <cstring>

namespace Vantrel::ExpressionSemantics {

using Expressions::Expression;
using Expressions::ExpressionKind;
using Expressions::FunctionCall;

namespace {

// The text up to its first zero byte, as the names are compared.
std::string_view _c_text(std::string_view text) { return text.substr(0, std::min(text.size(), text.find('\0'))); }

[[noreturn]] void _report_unknown_function(const FunctionCall &call, const FunctionSpecIndex &index) {
    const std::string_view called = _c_text(call.name());
    std::size_t best = called.size();
    const char *suggestion = nullptr;
    std::vector<std::size_t> scratch;
    // Catalogue order, so that of several names at the same distance the same one is suggested
    // on every run and platform.
    for (const auto &[name, function] : index.entries()) {
        const std::size_t d = FunctionCallValidator::distance(called, _c_text(name), scratch);
        if (d < best) {
            best = d;
            suggestion = function->name();
        }
    }
    if (best <= 3 && suggestion)
        throw VantrelError(call.origin(), (boost::format("The '%s' function is not known. Did you mean '%s'?") %
                                           call.name() % suggestion).str());
    throw VantrelError(call.origin(), (boost::format("The '%s' function is not known.") % call.name()).str());
}

} // namespace

const FunctionSpecIndex &FunctionCallValidator::function_spec_index() {
    static const FunctionSpecIndex index(builtin_catalogue_entries());
    return index;
}

void FunctionCallValidator::validate_call(const FunctionCall &call, const Table::TableInfoForCalcCompiler *table_info,
                                          const FunctionSpecIndex &index) {
    const std::string &name = call.name();
    if (!name.empty() && name.front() == '_') return; // internal functions are written by the engine itself
    const BuiltinFunction *function = index.find(name);
    if (!function) _report_unknown_function(call, index);

    const ArgumentTokens tokens = tokenize_arguments(call, table_info, index);
    const AutomatonWalk walk = function->automaton.walk(tokens);
    if (!walk.failed_argument) {
        if (function->automaton.accepted_signature(walk.state)) return;
        throw VantrelError(call.origin(), "Not enough arguments in call to " + name + "()");
    }
    const std::size_t failed = *walk.failed_argument;
    const Origin &where = call.arguments()[failed].origin();
    const std::vector<DFAToken> expected = function->automaton.expected_tokens(walk.state);
    if (expected.empty()) throw VantrelError(where, "Too many arguments in call to " + name + "()");
    std::string message = "Error in call to " + name + "(): Argument is " + dfa_token_to_string(tokens[failed].first) +
                          " but expected ";
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (i) message += " or ";
        message += dfa_token_to_string(expected[i]);
    }
    throw VantrelError(where, message);
}

void FunctionCallValidator::validate_calls(const Expression &expression,
                                           const Table::TableInfoForCalcCompiler *table_info,
                                           const FunctionSpecIndex &index) {
    std::vector<const Expression *> stack{&expression};
    while (!stack.empty()) {
        const Expression *node = stack.back();
        stack.pop_back();
        switch (node->kind()) {
        case ExpressionKind::KIND_UNARY: stack.push_back(&node->as_unary_operation()->operand()); break;
        case ExpressionKind::KIND_BINARY:
            stack.push_back(&node->as_binary_operation()->rhs());
            stack.push_back(&node->as_binary_operation()->lhs());
            break;
        case ExpressionKind::KIND_FUNCTION_CALL: {
            const FunctionCall *call = node->as_function_call();
            validate_call(*call, table_info, index);
            for (auto argument = call->arguments().rbegin(); argument != call->arguments().rend(); ++argument)
                stack.push_back(&*argument);
            break;
        }
        case ExpressionKind::KIND_LITERAL:
        case ExpressionKind::KIND_METAVAR: break;
        }
    }
}

std::size_t FunctionCallValidator::distance(std::string_view a, std::string_view b, std::vector<std::size_t> &scratch) {
    // The shorter string drives the outer loop (b when the lengths are equal); three rows of the
    // table over the longer one are kept: two rows back, the previous row and the current row.
    const std::string_view outer = a.size() < b.size() ? a : b;
    const std::string_view inner = a.size() < b.size() ? b : a;
    const std::size_t width = inner.size() + 3;
    if (scratch.size() < 3 * width) scratch.resize(3 * width);
    std::size_t *before = scratch.data();
    std::size_t *previous = before + width;
    std::size_t *current = previous + width;
    for (std::size_t j = 0; j <= inner.size(); ++j) previous[j] = j;
    for (std::size_t i = 1; i <= outer.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= inner.size(); ++j) {
            const std::size_t cost = outer[i - 1] == inner[j - 1] ? 0 : 1;
            std::size_t best = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            if (i > 1 && j > 1 && outer[i - 1] == inner[j - 2] && outer[i - 2] == inner[j - 1])
                best = std::min(best, before[j - 2] + 1);
            current[j] = best;
        }
        std::size_t *spare = before;
        before = previous;
        previous = current;
        current = spare;
    }
    return previous[inner.size()];
}

std::size_t FunctionCallValidator::distance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> scratch;
    return distance(a, b, scratch);
}

} // namespace Vantrel::ExpressionSemantics
