// The records of the built-in function catalogue: one `BuiltinFunction` per function, holding its
// overloads (`HoistedFunction`, with their `BuiltinParameter`s and flags) and the argument
// automaton derived from them, which decides from the tokens of a call's arguments whether the
// call is well formed and which overload it takes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Vantrel::ExpressionSemantics {

// The token of one call argument, as far as it is known before typing. The values are fixed:
// alphabetical by display text. The eleven keyword tokens stand for string literals whose text
// is exactly that word.
enum class DFAToken : std::int32_t {
    Boolean = 0,
    Date = 1,
    DateTime = 2,
    Day = 3,
    Double = 4,
    Fixed100 = 5,
    Half = 6,
    Hour = 7,
    Integer = 8,
    Minute = 9,
    Month = 10,
    Period = 11,
    Quarter = 12,
    Second = 13,
    String = 14,
    Tertile = 15,
    Unknown = 16,
    Week = 17,
    Year = 18,
    YearDay = 19,
};

inline constexpr std::size_t dfa_token_count = 20;

// What messages print for a token: "boolean", "date", ..., and for a keyword token
// "a literal "day"" (the word between double quotes).
const char *dfa_token_to_string(DFAToken token);

// The keyword token of a string literal's text (exact, case-sensitive), or nothing for any other
// text (such a literal is a `String`).
std::optional<DFAToken> keyword_token(std::string_view text);

// The kinds of parameters and results. Error and Dynamic only occur as result kinds.
enum class BuiltinValueKind : std::int32_t {
    Any = 0,
    Boolean = 1,
    Date = 2,
    DateOrPeriod = 3,
    Double = 4,
    Error = 5,
    Dynamic = 6,
    Fixed100 = 7,
    Integer = 8,
    Number = 9,
    Period = 10,
    String = 11,
    DateTime = 12,
};

// One argument of a call: its token and whether it is a string literal.
using ArgumentToken = std::pair<DFAToken, bool>;
using ArgumentTokens = std::vector<ArgumentToken>;

// One parameter of one overload. Texts are static; a null pointer means none.
struct BuiltinParameter {
    bool optional = false;
    // "..." marks a parameter that repeats: zero or more further arguments of its kind.
    const char *name = "";
    BuiltinValueKind value_kind = BuiltinValueKind::Any;
    const char *description = nullptr;
    // Documentation of the value used when the argument is left out, such as "default `today()`".
    const char *default_text = nullptr;
    // The words a string argument may be given as a literal ("year", "half", ...).
    std::vector<std::string> keywords = {};
    // The role of the argument: "column-name", "summary-expression", "calendar", ...
    const char *argument_kind = nullptr;
    // Set on the parameters that name a dimension whose named groups are used.
    bool names_group = false;
    // Set on the column-name parameters that name the dimensions of a summary over another
    // grouping of the rows.
    bool names_dimension = false;

    bool is_repeating() const;
    bool is_column_name() const;
    // Whether an argument of the token fits: the tokens of the value kind, `Unknown`, and the
    // keyword tokens of the keywords.
    bool accepts(DFAToken token) const;
};

// The flags of an overload, all clear unless set.
struct SignatureFlags {
    // The function aggregates the rows of a group into one value.
    bool is_summary = false;
    // A summary of the second class (distinct counts, percentiles, HyperLogLog ...).
    bool is_special_summary = false;
    // The value is computed over another grouping of the rows.
    bool uses_side_table = false;
    // The result depends on the order of the rows.
    bool order_dependent = false;
    // The function deals with error and null arguments itself.
    bool handles_bad_arguments = false;
    // Compiled code calls a run-time function for it, handing string arguments over as texts.
    bool calls_runtime = false;
    // The summary is compiled through an accumulator.
    bool uses_accumulator = false;
    // Calls are replaced during simplification.
    bool simplified_away = false;
};

// One overload of a built-in function. The argument counts are derived from the parameters.
struct HoistedFunction {
    HoistedFunction(const char *name_, BuiltinValueKind result_kind_, std::vector<BuiltinParameter> parameters_,
                    SignatureFlags flags = {}, const char *description_ = nullptr, const char *remarks_ = nullptr);

    // The function name; the same in every overload of an entry and the entry's index key.
    const char *name;
    BuiltinValueKind result_kind;
    const char *description;
    const char *remarks;
    std::vector<BuiltinParameter> parameters;
    // Maximum minus minimum number of arguments: the number of optional parameters, or, with a
    // parameter named "...", the largest size_t value minus min_args.
    std::size_t extra_args;
    // The number of parameters that are not optional ("..." included when not optional).
    std::size_t min_args;
    bool is_summary;
    bool is_special_summary;
    bool uses_side_table;
    bool order_dependent;
    bool handles_bad_arguments;
    bool calls_runtime;
    bool uses_accumulator;
    bool simplified_away;
};

// Whether the summary bookkeeping of the expression graph's type check leaves a call of the
// overload out: the calls computed over another grouping of the rows (`uses_side_table`), except
// those of dimcount, whose count stays a summary there.
bool is_summary_exempt(const HoistedFunction &signature);

// Where a walk over a call's argument tokens ended.
struct AutomatonWalk {
    // The state after the last argument taken: after all of them, or before the failing one.
    std::uint8_t state = 0;
    // The first argument (from 0) that had no continuation, if any.
    std::optional<std::size_t> failed_argument;
};

// The argument automaton of an entry: 20 transitions per state (one per token, 255 for none),
// start state 0.
struct ArgumentAutomaton {
    static constexpr std::uint8_t no_transition = 255;
    // States are read as signed 8-bit numbers.
    static constexpr std::size_t max_states = 127;

    std::vector<std::uint8_t> transitions;
    // True where the next argument, when written as a string literal, must be a keyword.
    std::vector<bool> keyword_states;
    // The accepting states, each with the index of the signature a call ending there takes.
    std::map<std::uint8_t, std::size_t> accepting;

    std::size_t state_count() const { return keyword_states.size(); }
    std::uint8_t next_state(std::uint8_t state, DFAToken token) const {
        return transitions[state * dfa_token_count + static_cast<std::size_t>(token)];
    }

    // Runs the arguments through the automaton from state 0. A string literal in a keyword state
    // must have a keyword token; a keyword literal without a transition of its own takes the
    // `String` transition. Allocates nothing.
    AutomatonWalk walk(const ArgumentTokens &arguments) const;
    // The signature index of an accepting state, or nothing.
    std::optional<std::size_t> accepted_signature(std::uint8_t state) const;
    // The tokens other than `Unknown` that have a transition from the state, in token order.
    std::vector<DFAToken> expected_tokens(std::uint8_t state) const;

    // The automaton of the signatures, state numbers included: states are numbered in the order
    // a last-in first-out work list meets them, tokens tried in increasing order; state 0 is the
    // start state and no transition leads back to it.
    static ArgumentAutomaton derive(const std::vector<HoistedFunction> &signatures);
};

// The catalogue entry of one built-in function. Immutable after construction.
struct BuiltinFunction {
    // The overloads in declaration order; deprecation texts by signature index.
    explicit BuiltinFunction(std::vector<HoistedFunction> signatures_,
                             const std::map<std::size_t, std::string> &deprecated_signatures = {});

    // The function name (that of the first signature).
    const char *name() const { return signatures.empty() ? "" : signatures.front().name; }
    // The deprecation text of an accepting state, or null.
    const std::string *deprecation(std::uint8_t state) const;

    ArgumentAutomaton automaton;
    // The warning text of every accepting state that resolves to a deprecated signature.
    std::map<std::uint8_t, std::string> deprecations;
    // The token of the result kind common to all signatures, else `Unknown`.
    DFAToken result_token;
    std::vector<HoistedFunction> signatures;
};

// The token of a result kind: the eight kinds with a column type map onto their token, the
// others onto `Unknown`.
DFAToken result_kind_token(BuiltinValueKind kind);
// The result token of an entry with these signatures: the common kind's token, or `Unknown`
// when the kinds differ (or there are no signatures).
DFAToken derive_result_token(const std::vector<HoistedFunction> &signatures);

// The entries by exact (case-sensitive) function name, and their order in the catalogue, which
// decides the order of visits that must not depend on hashing.
class FunctionSpecIndex {
public:
    using Entry = std::pair<std::string, const BuiltinFunction *>;

    FunctionSpecIndex() = default;
    // A name listed twice keeps its first entry.
    explicit FunctionSpecIndex(const std::vector<Entry> &entries);

    // The entry of the name, or null when it is no built-in function.
    const BuiltinFunction *find(std::string_view name) const;
    // Every entry once, in catalogue order.
    const std::vector<Entry> &entries() const { return _entries; }
    std::size_t size() const { return _entries.size(); }

private:
    struct _Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>()(text); }
    };

    std::vector<Entry> _entries;
    std::unordered_map<std::string, const BuiltinFunction *, _Hash, std::equal_to<>> _by_name;
};

} // namespace Vantrel::ExpressionSemantics
