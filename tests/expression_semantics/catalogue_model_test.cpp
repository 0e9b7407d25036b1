#include "expression_semantics/catalogue/builtin_function.hpp"
#include "test_catalogue.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace Vantrel;
using namespace Vantrel::ExpressionSemantics;
using namespace Vantrel::ExpressionSemantics::Testing;

namespace {

constexpr std::uint8_t X = ArgumentAutomaton::no_transition;
using T = DFAToken;

// One row of 20 transitions with the given tokens leading to the given states.
std::vector<std::uint8_t> row(std::initializer_list<std::pair<T, std::uint8_t>> moves) {
    std::vector<std::uint8_t> bytes(dfa_token_count, X);
    for (const auto &[token, state] : moves) bytes[static_cast<std::size_t>(token)] = state;
    return bytes;
}

std::vector<std::uint8_t> all_to(std::uint8_t state) { return std::vector<std::uint8_t>(dfa_token_count, state); }

std::vector<std::uint8_t> rows(std::initializer_list<std::vector<std::uint8_t>> list) {
    std::vector<std::uint8_t> bytes;
    for (const auto &r : list) bytes.insert(bytes.end(), r.begin(), r.end());
    return bytes;
}

ArgumentTokens tokens(std::initializer_list<ArgumentToken> list) { return ArgumentTokens(list); }

// The signature a call of these tokens takes, or -1 when refused (too few arguments or a failing
// argument).
int chosen(const BuiltinFunction &entry, const ArgumentTokens &arguments) {
    const AutomatonWalk walk = entry.automaton.walk(arguments);
    if (walk.failed_argument) return -1;
    std::optional<std::size_t> signature = entry.automaton.accepted_signature(walk.state);
    return signature ? static_cast<int>(*signature) : -1;
}

} // namespace

TEST(DFAToken, DisplayTextsAndKeywords) {
    const std::vector<std::string> texts = {
        "boolean", "date", "datetime", "a literal \"day\"", "double", "fixed100", "a literal \"half\"",
        "a literal \"hour\"", "integer", "a literal \"minute\"", "a literal \"month\"", "period",
        "a literal \"quarter\"", "a literal \"second\"", "string", "a literal \"tertile\"", "unknown",
        "a literal \"week\"", "a literal \"year\"", "a literal \"year_day\""};
    for (std::size_t t = 0; t < dfa_token_count; ++t) EXPECT_EQ(dfa_token_to_string(static_cast<T>(t)), texts[t]) << t;
    EXPECT_THROW(dfa_token_to_string(static_cast<T>(20)), InternalError);

    struct Case {
        const char *text;
        std::optional<T> token;
    };
    for (const Case &c : {Case{"day", T::Day}, Case{"half", T::Half}, Case{"hour", T::Hour}, Case{"minute", T::Minute},
                          Case{"month", T::Month}, Case{"quarter", T::Quarter}, Case{"second", T::Second},
                          Case{"tertile", T::Tertile}, Case{"week", T::Week}, Case{"year", T::Year},
                          Case{"year_day", T::YearDay}, Case{"Day", std::nullopt}, Case{"days", std::nullopt},
                          Case{"", std::nullopt}, Case{"fiscal", std::nullopt}})
        EXPECT_EQ(keyword_token(c.text), c.token) << c.text;
}

TEST(ArgumentAutomaton, OnlyARepeatingParameterGivesTwoAcceptingStates) {
    for (const auto &[catalogue, index] : both_catalogues()) {
        SCOPED_TRACE(catalogue);
        const BuiltinFunction &entry = entry_in(*index, "_info_helper");
        EXPECT_EQ(entry.automaton.transitions, rows({all_to(1), all_to(1)}));
        EXPECT_EQ(entry.automaton.accepting, (std::map<std::uint8_t, std::size_t>{{0, 0}, {1, 0}}));
        EXPECT_EQ(entry.automaton.keyword_states, std::vector<bool>({false, false}));
        // Zero arguments are accepted although the "..." is required.
        EXPECT_EQ(entry.signatures[0].min_args, 1u);
        EXPECT_EQ(entry.signatures[0].extra_args, std::numeric_limits<std::size_t>::max() - 1);
        EXPECT_EQ(chosen(entry, {}), 0);
        EXPECT_EQ(chosen(entry, tokens({{T::Year, true}, {T::Unknown, false}, {T::String, true}})), 0);
    }
}

TEST(ArgumentAutomaton, PreviousHasThreeStatesAcceptingTwoArgumentsOfAnyKind) {
    for (const auto &[catalogue, index] : both_catalogues()) {
        SCOPED_TRACE(catalogue);
        const BuiltinFunction &entry = entry_in(*index, "previous");
        EXPECT_EQ(entry.automaton.transitions, rows({all_to(1), all_to(2), row({})}));
        EXPECT_EQ(entry.automaton.accepting, (std::map<std::uint8_t, std::size_t>{{2, 0}}));
        EXPECT_EQ(entry.automaton.keyword_states, std::vector<bool>(3, false));
        EXPECT_EQ(chosen(entry, tokens({{T::Date, false}})), -1);
        EXPECT_EQ(chosen(entry, tokens({{T::Day, true}, {T::Integer, false}})), 0);
        const AutomatonWalk third = entry.automaton.walk(tokens({{T::Day, true}, {T::Integer, false}, {T::Boolean, false}}));
        EXPECT_EQ(third.failed_argument, 2u);
        EXPECT_EQ(third.state, 2);
        EXPECT_TRUE(entry.automaton.expected_tokens(third.state).empty());
    }
}

TEST(ArgumentAutomaton, NoParametersGiveOneAcceptingStateWithoutTransitions) {
    for (const auto &[catalogue, index] : both_catalogues()) {
        SCOPED_TRACE(catalogue);
        for (const char *name : {"count", "now"}) {
            const BuiltinFunction &entry = entry_in(*index, name);
            EXPECT_EQ(entry.automaton.transitions, row({})) << name;
            EXPECT_EQ(entry.automaton.accepting, (std::map<std::uint8_t, std::size_t>{{0, 0}})) << name;
            EXPECT_EQ(chosen(entry, {}), 0);
            EXPECT_EQ(entry.automaton.walk(tokens({{T::Unknown, false}})).failed_argument, 0u);
        }
    }
}

// Every state and transition of extract, as the work list numbers them: the stack takes the
// last pushed state first, and tokens are tried in increasing order.
TEST(ArgumentAutomaton, ExtractIsDerivedStateForState) {
    for (const auto &[catalogue, index] : both_catalogues()) {
        SCOPED_TRACE(catalogue);
        const BuiltinFunction &entry = entry_in(*index, "extract");
        // The interval's tokens: the keywords, String and Unknown.
        const auto keywords_to = [](std::uint8_t state) {
            return row({{T::Day, state}, {T::Half, state}, {T::Month, state}, {T::Quarter, state}, {T::String, state},
                        {T::Tertile, state}, {T::Unknown, state}, {T::Week, state}, {T::Year, state}, {T::YearDay, state}});
        };
        std::vector<std::uint8_t> state3 = keywords_to(4);
        state3[static_cast<std::size_t>(T::Date)] = 1;
        state3[static_cast<std::size_t>(T::DateTime)] = 1;
        state3[static_cast<std::size_t>(T::Period)] = 1;
        state3[static_cast<std::size_t>(T::Unknown)] = 5;
        const std::vector<std::uint8_t> expected = rows({
            row({{T::Date, 1}, {T::DateTime, 1}, {T::Period, 1}, {T::String, 2}, {T::Unknown, 3}}), // {cal, dop}
            keywords_to(4),                                                                       // {interval}
            row({{T::Date, 1}, {T::DateTime, 1}, {T::Period, 1}, {T::Unknown, 1}}),                // {dop}
            state3,                                                                               // {dop, interval}
            row({}),                                                                              // {done}
            keywords_to(4),                                                                       // {interval, done}
        });
        EXPECT_EQ(entry.automaton.transitions, expected);
        EXPECT_EQ(entry.automaton.accepting, (std::map<std::uint8_t, std::size_t>{{4, 0}, {5, 0}}));
        EXPECT_EQ(entry.automaton.keyword_states, std::vector<bool>({false, true, false, false, false, false}));
        EXPECT_EQ(entry.result_token, T::Integer);
    }
}

TEST(ArgumentAutomaton, KeywordStatesRefuseOtherStringLiterals) {
    for (const auto &[catalogue, index] : both_catalogues()) {
        SCOPED_TRACE(catalogue);
        const BuiltinFunction &extract = entry_in(*index, "extract");
        struct Case {
            const char *what;
            ArgumentTokens arguments;
            int signature;
            std::optional<std::size_t> failed;
        };
        const std::vector<Case> cases = {
            {"date, \"day\"", tokens({{T::Date, false}, {T::Day, true}}), 0, std::nullopt},
            {"date, \"days\" (literal)", tokens({{T::Date, false}, {T::String, true}}), -1, 1u},
            {"date, string expression", tokens({{T::Date, false}, {T::String, false}}), 0, std::nullopt},
            // Only literals with the plain String token are refused there: another keyword falls back
            // to the String transition.
            {"date, \"hour\" (a keyword of no parameter here)", tokens({{T::Date, false}, {T::Hour, true}}), 0, std::nullopt},
            {"calendar, period, \"year\"", tokens({{T::String, true}, {T::Period, false}, {T::Year, true}}), 0, std::nullopt},
            // After an argument of unknown kind the next may still be the date: no keyword is demanded.
            {"unknown, \"days\"", tokens({{T::Unknown, false}, {T::String, true}}), 0, std::nullopt},
            {"\"day\" as calendar, date, \"week\"", tokens({{T::Day, true}, {T::Date, false}, {T::Week, true}}), 0, std::nullopt},
            {"date", tokens({{T::Date, false}}), -1, std::nullopt},
        };
        for (const Case &c : cases) {
            EXPECT_EQ(chosen(extract, c.arguments), c.signature) << c.what;
            EXPECT_EQ(extract.automaton.walk(c.arguments).failed_argument, c.failed) << c.what;
        }
        // Where the state accepts (the interval is optional) no keyword is demanded: "hour" passes
        // as a plain string.
        EXPECT_EQ(chosen(entry_in(*index, "period_end"), tokens({{T::Period, false}, {T::Hour, true}})), 0);
        EXPECT_EQ(chosen(entry_in(*index, "period_end"), tokens({{T::String, true}, {T::Period, false}, {T::Year, true}})), 1);
        // A keyword literal where only plain strings are taken goes through the String transition;
        // a non-literal integer there does not.
        EXPECT_EQ(chosen(entry_in(*index, "date"), tokens({{T::Day, true}})), 0);
        EXPECT_EQ(chosen(entry_in(*index, "abs"), tokens({{T::Day, true}})), -1);
    }
}

TEST(ArgumentAutomaton, LowestSignatureWinsAmongCompleteOnes) {
    for (const auto &[catalogue, index] : both_catalogues()) {
        SCOPED_TRACE(catalogue);
        struct Case {
            const char *function;
            ArgumentTokens arguments;
            int signature;
        };
        const std::vector<Case> cases = {
            {"date", tokens({{T::Unknown, false}}), 0},
            {"date", tokens({{T::String, false}}), 0},
            {"date", tokens({{T::Date, false}}), 1},
            {"date", tokens({{T::DateTime, false}}), 2},
            {"date", tokens({{T::DateTime, false}, {T::String, true}}), 2},
            {"date", tokens({{T::Integer, false}, {T::Integer, false}, {T::Unknown, false}}), 3},
            {"date", tokens({{T::Integer, false}, {T::Integer, false}}), -1},
            {"dimcount", tokens({{T::String, true}}), 0},
            {"dimcount", tokens({{T::Unknown, false}}), 0},
            {"dimcount", tokens({{T::Integer, false}}), 2},
            {"dimcount", tokens({{T::Date, false}}), 2},
            {"dimcount", tokens({{T::String, true}, {T::Boolean, false}}), 1},
            {"dimcount", tokens({{T::Integer, false}, {T::Boolean, false}}), 2},
            {"_dimension_match", tokens({{T::String, true}}), 0},
            {"_dimension_match", tokens({{T::String, true}, {T::Date, false}, {T::Boolean, false}}), 0},
            {"_dimension_match", tokens({}), -1},
            {"_dimension_match", tokens({{T::Integer, false}}), -1},
            {"period", tokens({{T::String, true}, {T::String, true}}), 0},
            {"period", tokens({{T::String, true}, {T::String, true}, {T::String, true}}), 1},
            {"period", tokens({{T::String, true}, {T::String, true}, {T::String, true}, {T::String, true}}), 1},
            {"period", tokens({{T::String, true}, {T::Date, false}}), 4},
            {"period", tokens({{T::Unknown, false}, {T::Date, false}}), 4},
            {"period", tokens({{T::Period, false}, {T::Date, false}}), 6},
            {"period", tokens({{T::Period, false}, {T::String, true}}), 7},
            {"offset", tokens({{T::Date, false}, {T::Year, true}, {T::Integer, false}}), 0},
            {"offset", tokens({{T::Date, false}, {T::String, true}, {T::Integer, false}}), -1},
            {"offset", tokens({{T::Period, false}, {T::Hour, true}, {T::Integer, false}}), 2},
            {"offset", tokens({{T::String, true}, {T::Date, false}, {T::Year, true}, {T::Integer, false}}), 0},
            // After an argument of unknown kind (maybe the calendar) no keyword is demanded.
            {"offset", tokens({{T::Unknown, false}, {T::String, true}, {T::Integer, false}}), 0},
        };
        for (const Case &c : cases) EXPECT_EQ(chosen(entry_in(*index, c.function), c.arguments), c.signature) << c.function;
    }
}

TEST(BuiltinFunction, CountsResultTokenAndDeprecations) {
    for (const auto &[catalogue, index] : both_catalogues()) {
        SCOPED_TRACE(catalogue);
        EXPECT_EQ(entry_in(*index, "date").signatures[0].min_args, 1u);
        EXPECT_EQ(entry_in(*index, "date").signatures[0].extra_args, 1u);
        EXPECT_EQ(entry_in(*index, "date").signatures[3].min_args, 3u);
        EXPECT_EQ(entry_in(*index, "date").signatures[3].extra_args, 0u);
        EXPECT_EQ(entry_in(*index, "rank").signatures[0].min_args, 1u);
        EXPECT_EQ(entry_in(*index, "rank").signatures[0].extra_args, std::numeric_limits<std::size_t>::max() - 1);
        EXPECT_EQ(entry_in(*index, "dimsum").signatures[0].min_args, 2u); // a required "..." counts
        EXPECT_EQ(static_cast<std::int64_t>(entry_in(*index, "dimsum").signatures[0].extra_args), -3);

        EXPECT_EQ(entry_in(*index, "now").result_token, T::DateTime);
        EXPECT_EQ(entry_in(*index, "period").result_token, T::Period);
        EXPECT_EQ(entry_in(*index, "dimsum").result_token, T::Unknown); // number
        EXPECT_EQ(entry_in(*index, "previous").result_token, T::Unknown);
        EXPECT_EQ(entry_in(*index, "calc").result_token, T::Unknown);
    }
    const BuiltinFunction differing({HoistedFunction("twice", BuiltinValueKind::String, {}),
                                     HoistedFunction("twice", BuiltinValueKind::Boolean,
                                                     {BuiltinParameter{.name = "x", .value_kind = BuiltinValueKind::Any}})});
    EXPECT_EQ(differing.result_token, T::Unknown);

    // A deprecated second overload: every accepting state taking it carries the text, others none.
    const BuiltinParameter datetime{.name = "datetime", .value_kind = BuiltinValueKind::DateTime};
    const BuiltinParameter text{.name = "string", .value_kind = BuiltinValueKind::String};
    const BuiltinFunction minutes({HoistedFunction("minutes", BuiltinValueKind::Integer, {datetime}),
                                   HoistedFunction("minutes", BuiltinValueKind::Integer, {text})},
                                  {{1, "Deprecated use of minutes(): give a datetime."}});
    std::size_t deprecated_states = 0;
    for (const auto &[state, signature] : minutes.automaton.accepting) {
        const std::string *warning = minutes.deprecation(state);
        if (signature == 1) {
            ASSERT_NE(warning, nullptr);
            EXPECT_EQ(*warning, "Deprecated use of minutes(): give a datetime.");
            ++deprecated_states;
        } else {
            EXPECT_EQ(warning, nullptr);
        }
    }
    // Only a string reaches it: an argument of unknown kind completes both and takes the first.
    EXPECT_EQ(deprecated_states, 1u);
    EXPECT_EQ(chosen(minutes, tokens({{T::Unknown, false}})), 0);
    EXPECT_EQ(chosen(minutes, tokens({{T::String, false}})), 1);
    EXPECT_EQ(minutes.deprecations.size(), deprecated_states);
}

TEST(BuiltinFunction, MalformedEntriesAreRefused) {
    const BuiltinParameter bad{.name = "interval", .value_kind = BuiltinValueKind::String, .keywords = {"fortnight"}};
    EXPECT_THROW(HoistedFunction("f", BuiltinValueKind::Integer, {bad}), InternalError);
    EXPECT_THROW(BuiltinFunction({HoistedFunction("f", BuiltinValueKind::Integer, {}),
                                  HoistedFunction("g", BuiltinValueKind::Integer, {})}),
                 InternalError);
    EXPECT_THROW(BuiltinFunction({HoistedFunction("f", BuiltinValueKind::Integer, {})}, {{1, "no such overload"}}),
                 InternalError);
}

TEST(FunctionSpecIndex, ExactNamesFirstEntryKeptCatalogueOrder) {
    const BuiltinFunction &abs = test_entry("abs");
    const BuiltinFunction &sqrt = test_entry("sqrt");
    FunctionSpecIndex index({{"sqrt", &sqrt}, {"abs", &abs}, {"sqrt", &abs}});
    EXPECT_EQ(index.size(), 2u);
    EXPECT_EQ(index.find("sqrt"), &sqrt);
    EXPECT_EQ(index.find("abs"), &abs);
    EXPECT_EQ(index.find("ABS"), nullptr);
    EXPECT_EQ(index.find("ab"), nullptr);
    ASSERT_EQ(index.entries().size(), 2u);
    EXPECT_EQ(index.entries()[0].first, "sqrt");
    EXPECT_EQ(index.entries()[1].first, "abs");
    // Moving keeps the lookups working.
    FunctionSpecIndex moved = std::move(index);
    EXPECT_EQ(moved.find("abs"), &abs);
}
