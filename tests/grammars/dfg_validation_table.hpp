// The table-driven validation check of DFG tags: SDL text in, the ordered (severity, message,
// origin) reports and the result out. Each row casts the tag the way its callers do (nodes
// through the node cast, data inputs through the data-input cast, ...), so the casts' dispatch is
// part of every row. The tables live in the test files that include this header.
#pragma once

#include "grammars/dfg/dfg_grammar.hpp"

#include "sdl/sdl_parser.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace Vantrel::Grammars::DFG::Testing {

struct Report {
    char severity; // 'E' error, 'W' warning
    std::string message;
    std::string origin;
    bool operator==(const Report &) const = default;
};

inline std::ostream &operator<<(std::ostream &out, const Report &report) {
    return out << report.severity << " " << report.origin << ": " << report.message;
}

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

// Validates the case's tag with a collecting logger (the reports and the result), with a silent
// one (the same result) and with `validate` (the first error thrown after the warnings before it).
inline void expect_validation(const Case &c) {
    SCOPED_TRACE(c.title);
    SDL::SDLDocument document = SDL::parse_sdl_string(c.text, "t.sdl");
    ASSERT_EQ(document.tags().size(), 1u);
    std::vector<Report> reports;
    TagLogger logger(
        [&](const Origin &origin, const std::string &message) { reports.push_back({'W', message, origin.to_string()}); },
        [&](const Origin &origin, const std::string &message) { reports.push_back({'E', message, origin.to_string()}); });
    std::unique_ptr<TagBase> object = c.cast(document.tags()[0]);
    EXPECT_EQ(object->try_validate(logger), c.valid);
    EXPECT_EQ(reports, c.reports);
    EXPECT_EQ(object->try_validate(TagLogger(nullptr, nullptr)), c.valid);
    std::vector<Report> warnings;
    auto collect = [&](const Origin &origin, const std::string &message) {
        warnings.push_back({'W', message, origin.to_string()});
    };
    auto first_error = std::find_if(c.reports.begin(), c.reports.end(), [](const Report &r) { return r.severity == 'E'; });
    if (first_error == c.reports.end()) {
        EXPECT_NO_THROW(object->validate(collect));
        EXPECT_EQ(warnings, c.reports);
    } else {
        try {
            object->validate(collect);
            ADD_FAILURE() << "no SDLError";
        } catch (const SDLError &e) {
            EXPECT_EQ(e.full_message(), first_error->origin + ": " + first_error->message);
        }
        EXPECT_EQ(warnings, std::vector<Report>(c.reports.begin(), first_error));
    }
}

} // namespace Vantrel::Grammars::DFG::Testing
