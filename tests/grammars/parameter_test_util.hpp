// Helpers of the parameter tests: declarations and provisions read from SDL text, contexts
// built from them with a log the test can read.
#pragma once

#include "grammars/parameter_context.hpp"
#include "grammars/parameter_declaration.hpp"
#include "grammars/parameter_provision.hpp"

#include "sdl/sdl_parser.hpp"

#include "grammar_test_util.hpp"

#include <functional>
#include <string>
#include <vector>

namespace grammar_test {

using namespace Vantrel;
using namespace Vantrel::Grammars;

// The "take-parameter" and "pass-parameter" tags of two texts (sources "decl.sdl" and
// "pass.sdl"), as grammar views; the documents stay alive with them.
struct ParameterTags {
    SDL::SDLDocument declaration_document{Origin()};
    SDL::SDLDocument provision_document{Origin()};
    ParameterContext::Declarations declarations;
    ParameterContext::Provisions provisions;

    ParameterTags(const std::string &declaration_text, const std::string &provision_text)
        : declaration_document(SDL::parse_sdl_string(declaration_text, "decl.sdl")),
          provision_document(SDL::parse_sdl_string(provision_text, "pass.sdl")) {
        for (const SDL::SDLTag &tag : declaration_document.tags())
            declarations.push_back(ParameterDeclaration::from_tag(tag));
        for (const SDL::SDLTag &tag : provision_document.tags()) provisions.push_back(ParameterProvision::from_tag(tag));
    }
};

// A log that keeps its entries and prints nothing.
inline Logger quiet_logger() { return Logger(Logger::Sink()); }

// The warnings recorded by a log, as texts.
inline std::vector<std::string> warnings_of(const Logger &logger) {
    std::vector<std::string> ret;
    for (const LogEntry &entry : logger.entries())
        if (entry.level == LogLevel::WARNING) ret.push_back(entry.message);
    return ret;
}

// A top-level context for the tags of two texts.
inline ParameterContext top_context(const std::string &declarations, const std::string &provisions, Logger &logger,
                                    const UserProperties &user_properties = UserProperties()) {
    ParameterTags tags(declarations, provisions);
    Origin origin("request.sdl", 1, 0);
    return ParameterContext(&origin, tags.declarations, &tags.provisions, user_properties, logger);
}

} // namespace grammar_test
