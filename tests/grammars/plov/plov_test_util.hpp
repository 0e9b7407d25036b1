// Helpers of the plov grammar tests: reports collected from a validation, SDL text parsed into
// documents, errors as text.
#pragma once

#include "grammars/parameter_context.hpp"
#include "grammars/plov/plov_grammar.hpp"

#include "sdl/sdl_parser.hpp"

#include "../grammar_test_util.hpp"

#include <string>
#include <vector>

namespace plov_test {

using namespace Vantrel;
using namespace Vantrel::Grammars;
using namespace Vantrel::Grammars::Plov;
using namespace Vantrel::SDL;

using grammar_test::child_names;
using grammar_test::collecting;
using grammar_test::error_text;
using grammar_test::Report;

inline SDLDocument parse(const std::string &text) { return parse_sdl_string(text, "t.sdl"); }

// A top-level context (with a quiet log) that binds the given names to single values.
inline ParameterContext context_with(const std::vector<std::pair<std::string, std::string>> &bindings) {
    Logger logger{Logger::Sink()};
    ParameterContext context(nullptr, {}, nullptr, UserProperties(), logger);
    for (const auto &[name, value] : bindings) context.set_value(Name(name), value);
    return context;
}

} // namespace plov_test
