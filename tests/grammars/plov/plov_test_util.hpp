// Helpers of the plov grammar tests: reports collected from a validation, SDL text parsed into
// documents, errors as text.
#pragma once

#include "grammars/parameter_context.hpp"
#include "grammars/plov/plov_grammar.hpp"

#include "sdl/sdl_parser.hpp"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace plov_test {

using namespace Vantrel;
using namespace Vantrel::Grammars;
using namespace Vantrel::Grammars::Plov;
using namespace Vantrel::SDL;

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
inline TagLogger collecting(std::vector<Report> &reports) {
    return TagLogger(
        [&](const Origin &origin, const std::string &message) { reports.push_back({'W', message, origin.to_string()}); },
        [&](const Origin &origin, const std::string &message) { reports.push_back({'E', message, origin.to_string()}); });
}

inline SDLDocument parse(const std::string &text) { return parse_sdl_string(text, "t.sdl"); }

// The first line of the full message of the error a call throws, or "no error".
inline std::string error_text(const std::function<void()> &f) {
    try {
        f();
    } catch (const VantrelError &e) {
        std::string text = e.full_message();
        return text.substr(0, text.find('\n'));
    }
    return "no error";
}

// The names of a tag's children, each with its first value when that is a string.
inline std::string child_names(const SDLTag &tag) {
    std::string out;
    for (const SDLTag &child : tag.children()) {
        if (!out.empty()) out += ",";
        out += child.name();
        if (!child.values().empty() && child.values()[0].type() == SDLValueType::SDL_STRING)
            out += std::string(":") + child.values()[0].string_value();
    }
    return out;
}

// A top-level context (with a quiet log) that binds the given names to single values.
inline ParameterContext context_with(const std::vector<std::pair<std::string, std::string>> &bindings) {
    Logger logger{Logger::Sink()};
    ParameterContext context(nullptr, {}, nullptr, UserProperties(), logger);
    for (const auto &[name, value] : bindings) context.set_value(Name(name), value);
    return context;
}

} // namespace plov_test
