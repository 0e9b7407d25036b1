#include "expression_semantics/catalogue/builtin_function.hpp"

#include "common/vantrel_error.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Vantrel::ExpressionSemantics {

namespace {

constexpr std::array<const char *, dfa_token_count> _token_texts = {
    "boolean", "date",      "datetime",         "a literal \"day\"", "double",         "fixed100",
    "a literal \"half\"", "a literal \"hour\"", "integer", "a literal \"minute\"", "a literal \"month\"", "period",
    "a literal \"quarter\"", "a literal \"second\"", "string", "a literal \"tertile\"", "unknown",
    "a literal \"week\"", "a literal \"year\"", "a literal \"year_day\"",
};

struct _Keyword {
    std::string_view word;
    DFAToken token;
};

constexpr std::array<_Keyword, 11> _keywords = {{
    {"day", DFAToken::Day},
    {"half", DFAToken::Half},
    {"hour", DFAToken::Hour},
    {"minute", DFAToken::Minute},
    {"month", DFAToken::Month},
    {"quarter", DFAToken::Quarter},
    {"second", DFAToken::Second},
    {"tertile", DFAToken::Tertile},
    {"week", DFAToken::Week},
    {"year", DFAToken::Year},
    {"year_day", DFAToken::YearDay},
}};

// Whether a parameter of the kind takes the token; keywords and `Unknown` aside.
bool _kind_accepts(BuiltinValueKind kind, DFAToken token) {
    switch (kind) {
    case BuiltinValueKind::Any: return true;
    case BuiltinValueKind::Boolean: return token == DFAToken::Boolean;
    case BuiltinValueKind::Date: return token == DFAToken::Date;
    case BuiltinValueKind::DateOrPeriod:
        return token == DFAToken::Date || token == DFAToken::DateTime || token == DFAToken::Period;
    case BuiltinValueKind::Double: return token == DFAToken::Double;
    case BuiltinValueKind::Error:
    case BuiltinValueKind::Dynamic: return false;
    case BuiltinValueKind::Fixed100: return token == DFAToken::Fixed100;
    case BuiltinValueKind::Integer: return token == DFAToken::Integer;
    case BuiltinValueKind::Number:
        return token == DFAToken::Double || token == DFAToken::Fixed100 || token == DFAToken::Integer;
    case BuiltinValueKind::Period: return token == DFAToken::Period;
    case BuiltinValueKind::String: return token == DFAToken::String;
    case BuiltinValueKind::DateTime: return token == DFAToken::DateTime;
    }
    return false;
}

// A position of the derivation: (signature index, number of parameters consumed).
using _Position = std::pair<std::size_t, std::size_t>;
// Sorted and without repeats, so that equal sets compare equal.
using _PositionSet = std::vector<_Position>;

void _close(_PositionSet &set, const std::vector<HoistedFunction> &signatures) {
    for (std::size_t n = 0; n < set.size(); ++n) {
        const auto [i, k] = set[n];
        const std::vector<BuiltinParameter> &parameters = signatures[i].parameters;
        if (k < parameters.size() && (parameters[k].optional || parameters[k].is_repeating())) {
            const _Position next{i, k + 1};
            if (std::find(set.begin(), set.end(), next) == set.end()) set.push_back(next);
        }
    }
    std::sort(set.begin(), set.end());
}

_PositionSet _move(const _PositionSet &set, DFAToken token, const std::vector<HoistedFunction> &signatures) {
    _PositionSet result;
    for (const auto &[i, k] : set) {
        const std::vector<BuiltinParameter> &parameters = signatures[i].parameters;
        if (k >= parameters.size() || !parameters[k].accepts(token)) continue;
        const _Position next{i, parameters[k].is_repeating() ? k : k + 1};
        if (std::find(result.begin(), result.end(), next) == result.end()) result.push_back(next);
    }
    _close(result, signatures);
    return result;
}

} // namespace

const char *dfa_token_to_string(DFAToken token) {
    const auto index = static_cast<std::size_t>(token);
    if (index >= dfa_token_count) throw VANTREL_INTERNAL_ERROR("DFA token " + std::to_string(index));
    return _token_texts[index];
}

std::optional<DFAToken> keyword_token(std::string_view text) {
    for (const _Keyword &keyword : _keywords)
        if (keyword.word == text) return keyword.token;
    return std::nullopt;
}

bool BuiltinParameter::is_repeating() const { return std::strcmp(name, "...") == 0; }

bool BuiltinParameter::is_column_name() const {
    return argument_kind != nullptr && std::strcmp(argument_kind, "column-name") == 0;
}

bool BuiltinParameter::accepts(DFAToken token) const {
    if (token == DFAToken::Unknown || _kind_accepts(value_kind, token)) return true;
    for (const std::string &keyword : keywords)
        if (keyword_token(keyword) == token) return true;
    return false;
}

HoistedFunction::HoistedFunction(const char *name_, BuiltinValueKind result_kind_,
                                 std::vector<BuiltinParameter> parameters_, SignatureFlags flags,
                                 const char *description_, const char *remarks_)
    : name(name_), result_kind(result_kind_), description(description_), remarks(remarks_),
      parameters(std::move(parameters_)), extra_args(0), min_args(0), is_summary(flags.is_summary),
      is_special_summary(flags.is_special_summary), uses_side_table(flags.uses_side_table),
      order_dependent(flags.order_dependent), handles_bad_arguments(flags.handles_bad_arguments),
      calls_runtime(flags.calls_runtime), uses_accumulator(flags.uses_accumulator),
      simplified_away(flags.simplified_away) {
    bool repeats = false;
    for (const BuiltinParameter &parameter : parameters) {
        if (parameter.optional)
            ++extra_args;
        else
            ++min_args;
        if (parameter.is_repeating()) repeats = true;
        // A keyword that no literal can be tokenized to could never be accepted.
        for (const std::string &keyword : parameter.keywords)
            if (!keyword_token(keyword))
                throw VANTREL_INTERNAL_ERROR(std::string("Unknown keyword \"") + keyword + "\" of a parameter of " + name);
    }
    if (repeats) extra_args = std::numeric_limits<std::size_t>::max() - min_args;
}

bool is_summary_exempt(const HoistedFunction &signature) {
    return signature.uses_side_table && std::strcmp(signature.name, "dimcount") != 0;
}

AutomatonWalk ArgumentAutomaton::walk(const ArgumentTokens &arguments) const {
    AutomatonWalk result;
    std::uint8_t state = 0;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const auto [token, literal] = arguments[i];
        std::uint8_t next = no_transition;
        if (!(literal && keyword_states[state] && token == DFAToken::String)) {
            next = next_state(state, token);
            if (next == no_transition && literal) next = next_state(state, DFAToken::String);
        }
        if (next == no_transition) {
            result.state = state;
            result.failed_argument = i;
            return result;
        }
        state = next;
    }
    result.state = state;
    return result;
}

std::optional<std::size_t> ArgumentAutomaton::accepted_signature(std::uint8_t state) const {
    auto found = accepting.find(state);
    if (found == accepting.end()) return std::nullopt;
    return found->second;
}

std::vector<DFAToken> ArgumentAutomaton::expected_tokens(std::uint8_t state) const {
    std::vector<DFAToken> tokens;
    for (std::size_t t = 0; t < dfa_token_count; ++t) {
        const auto token = static_cast<DFAToken>(t);
        if (token != DFAToken::Unknown && next_state(state, token) != no_transition) tokens.push_back(token);
    }
    return tokens;
}

ArgumentAutomaton ArgumentAutomaton::derive(const std::vector<HoistedFunction> &signatures) {
    std::vector<_PositionSet> states;
    _PositionSet start;
    for (std::size_t i = 0; i < signatures.size(); ++i) start.emplace_back(i, 0);
    _close(start, signatures);
    states.push_back(std::move(start));
    // The numbers of the states other than the start state, which no transition leads back to.
    std::map<_PositionSet, std::uint8_t> numbers;

    ArgumentAutomaton automaton;
    automaton.transitions.assign(dfa_token_count, no_transition);
    std::vector<std::uint8_t> work{0};
    while (!work.empty()) {
        const std::uint8_t state = work.back();
        work.pop_back();
        for (std::size_t t = 0; t < dfa_token_count; ++t) {
            _PositionSet next = _move(states[state], static_cast<DFAToken>(t), signatures);
            if (next.empty()) continue;
            auto found = numbers.find(next);
            if (found == numbers.end()) {
                if (states.size() >= max_states)
                    throw VANTREL_INTERNAL_ERROR(std::string("Argument automaton of ") +
                                                 (signatures.empty() ? "" : signatures.front().name) +
                                                 " has more than 127 states");
                const auto number = static_cast<std::uint8_t>(states.size());
                found = numbers.emplace(next, number).first;
                states.push_back(std::move(next));
                automaton.transitions.resize(states.size() * dfa_token_count, no_transition);
                work.push_back(number);
            }
            automaton.transitions[state * dfa_token_count + t] = found->second;
        }
    }

    automaton.keyword_states.assign(states.size(), false);
    for (std::size_t s = 0; s < states.size(); ++s) {
        bool complete = false;
        bool all_want_keywords = !states[s].empty();
        for (const auto &[i, k] : states[s]) {
            const std::vector<BuiltinParameter> &parameters = signatures[i].parameters;
            if (k == parameters.size()) {
                if (!complete) automaton.accepting.emplace(static_cast<std::uint8_t>(s), i); // sets are sorted: i is the smallest
                complete = true;
            } else if (parameters[k].keywords.empty()) {
                all_want_keywords = false;
            }
        }
        automaton.keyword_states[s] = !complete && all_want_keywords;
    }
    return automaton;
}

DFAToken result_kind_token(BuiltinValueKind kind) {
    switch (kind) {
    case BuiltinValueKind::Boolean: return DFAToken::Boolean;
    case BuiltinValueKind::Date: return DFAToken::Date;
    case BuiltinValueKind::DateTime: return DFAToken::DateTime;
    case BuiltinValueKind::Double: return DFAToken::Double;
    case BuiltinValueKind::Fixed100: return DFAToken::Fixed100;
    case BuiltinValueKind::Integer: return DFAToken::Integer;
    case BuiltinValueKind::Period: return DFAToken::Period;
    case BuiltinValueKind::String: return DFAToken::String;
    default: return DFAToken::Unknown;
    }
}

DFAToken derive_result_token(const std::vector<HoistedFunction> &signatures) {
    if (signatures.empty()) return DFAToken::Unknown;
    for (const HoistedFunction &signature : signatures)
        if (signature.result_kind != signatures.front().result_kind) return DFAToken::Unknown;
    return result_kind_token(signatures.front().result_kind);
}

BuiltinFunction::BuiltinFunction(std::vector<HoistedFunction> signatures_,
                                 const std::map<std::size_t, std::string> &deprecated_signatures)
    : automaton(ArgumentAutomaton::derive(signatures_)), result_token(derive_result_token(signatures_)),
      signatures(std::move(signatures_)) {
    for (const HoistedFunction &signature : signatures)
        if (std::strcmp(signature.name, signatures.front().name) != 0)
            throw VANTREL_INTERNAL_ERROR(std::string("Overloads of ") + signatures.front().name + " named " + signature.name);
    for (const auto &[index, text] : deprecated_signatures)
        if (index >= signatures.size())
            throw VANTREL_INTERNAL_ERROR(std::string("Deprecation of overload ") + std::to_string(index) + " of " + name());
    for (const auto &[state, index] : automaton.accepting) {
        auto deprecated = deprecated_signatures.find(index);
        if (deprecated != deprecated_signatures.end()) deprecations.emplace(state, deprecated->second);
    }
}

const std::string *BuiltinFunction::deprecation(std::uint8_t state) const {
    auto found = deprecations.find(state);
    return found == deprecations.end() ? nullptr : &found->second;
}

FunctionSpecIndex::FunctionSpecIndex(const std::vector<Entry> &entries) {
    _entries.reserve(entries.size());
    for (const Entry &entry : entries)
        if (_by_name.emplace(entry.first, entry.second).second) _entries.push_back(entry);
}

const BuiltinFunction *FunctionSpecIndex::find(std::string_view name) const {
    auto found = _by_name.find(name);
    return found == _by_name.end() ? nullptr : found->second;
}

} // namespace Vantrel::ExpressionSemantics
