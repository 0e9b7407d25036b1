// The table-driven validation check of DFG tags: SDL text in, the ordered (severity, message,
// origin) reports and the result out. Each row casts the tag the way its callers do (nodes
// through the node cast, data inputs through the data-input cast, ...), so the casts' dispatch is
// part of every row. The tables live in the test files that include this header.
#pragma once

#include "grammars/dfg/dfg_grammar.hpp"

#include "sdl/sdl_parser.hpp"

#include "grammar_test_util.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Vantrel::Grammars::DFG::Testing {

using grammar_test::Report;

using Cast = std::function<std::unique_ptr<TagBase>(const SDL::SDLTag &)>;

// The view cast of C (a class or a family).
template <class C>
Cast as() {
    return [](const SDL::SDLTag &tag) -> std::unique_ptr<TagBase> { return C::from_tag(tag); };
}

struct Case {
    const char *title;
    Cast cast;
    const char *text; // one tag, parsed as "t.sdl"
    bool valid;
    std::vector<Report> reports;
};

// Casts the case's tag and runs the shared validation checks on it.
inline void expect_validation(const Case &c) {
    SCOPED_TRACE(c.title);
    SDL::SDLDocument document = SDL::parse_sdl_string(c.text, "t.sdl");
    ASSERT_EQ(document.tags().size(), 1u);
    std::unique_ptr<TagBase> object = c.cast(document.tags()[0]);
    grammar_test::expect_validation(*object, c.valid, c.reports);
}

} // namespace Vantrel::Grammars::DFG::Testing
