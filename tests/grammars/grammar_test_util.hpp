// Helpers shared by the grammar tests: validation reports collected in order and the checks of
// one validation, errors as text, child lists as text.
#pragma once

#include "grammars/tag_base.hpp"
#include "sdl/sdl_tag.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace grammar_test {

struct Report {
    char severity; // 'E' error, 'W' warning
    std::string message;
    std::string origin;
    bool operator==(const Report &) const = default;
};

inline std::ostream &operator<<(std::ostream &out, const Report &report) {
    return out << report.severity << " " << report.origin << ": " << report.message;
}

// A logger that appends every report, in order.
inline Vantrel::Grammars::TagLogger collecting(std::vector<Report> &reports) {
    return Vantrel::Grammars::TagLogger(
        [&](const Vantrel::Origin &origin, const std::string &message) {
            reports.push_back({'W', message, origin.to_string()});
        },
        [&](const Vantrel::Origin &origin, const std::string &message) {
            reports.push_back({'E', message, origin.to_string()});
        });
}

// Validates the object and checks the result and the reports in order; then that a silent
// logger gives the same result, and that `validate` delivers the warnings before the first error
// and throws that error as an SDLError (or returns when there is none).
inline void expect_validation(const Vantrel::Grammars::TagBase &object, bool valid,
                              const std::vector<Report> &expected) {
    std::vector<Report> reports;
    EXPECT_EQ(object.try_validate(collecting(reports)), valid);
    EXPECT_EQ(reports, expected);
    EXPECT_EQ(object.try_validate(Vantrel::Grammars::TagLogger(nullptr, nullptr)), valid);
    std::vector<Report> warnings;
    auto collect = [&](const Vantrel::Origin &origin, const std::string &message) {
        warnings.push_back({'W', message, origin.to_string()});
    };
    auto first_error =
        std::find_if(expected.begin(), expected.end(), [](const Report &r) { return r.severity == 'E'; });
    if (first_error == expected.end()) {
        EXPECT_NO_THROW(object.validate(collect));
        EXPECT_EQ(warnings, expected);
    } else {
        try {
            object.validate(collect);
            ADD_FAILURE() << "no SDLError";
        } catch (const Vantrel::Grammars::SDLError &e) {
            EXPECT_EQ(e.full_message(), first_error->origin + ": " + first_error->message);
        }
        EXPECT_EQ(warnings, std::vector<Report>(expected.begin(), first_error));
    }
}

// The first line of the full message of the error a call throws, or "no error".
inline std::string error_text(const std::function<void()> &f) {
    try {
        f();
    } catch (const Vantrel::VantrelError &e) {
        std::string text = e.full_message();
        return text.substr(0, text.find('\n'));
    }
    return "no error";
}

// The names of a tag's children, each with its first value when that is a string.
inline std::string child_names(const Vantrel::SDL::SDLTag &tag) {
    std::string out;
    for (const Vantrel::SDL::SDLTag &child : tag.children()) {
        if (!out.empty()) out += ",";
        out += child.name();
        if (!child.values().empty() && child.values()[0].type() == Vantrel::SDL::SDLValueType::SDL_STRING)
            out += std::string(":") + child.values()[0].string_value();
    }
    return out;
}

} // namespace grammar_test
