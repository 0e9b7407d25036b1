// Helpers of the tests of the request grammars (freshness tokens, quickview set requests, build
// requests, cache keys): the plov tests' validation table, parsing and contexts, and the request
// grammars' namespaces.
#pragma once

#include "grammars/build/build_request.hpp"
#include "grammars/cache_key/cache_key.hpp"
#include "grammars/cache_token/token.hpp"
#include "grammars/quickviewer/quickview_command.hpp"
#include "grammars/quickviewer/quickview_request.hpp"

#include "../plov/plov_validation_table.hpp"

namespace request_test {

using namespace plov_test;
using namespace Vantrel::Grammars::Build;
using namespace Vantrel::Grammars::CacheKey;
using namespace Vantrel::Grammars::CacheToken;
using namespace Vantrel::Grammars::Quickviewer;

// Names that more than one grammar declares ("Build" is also the build grammar's namespace).
using BuildTag = Vantrel::Grammars::Build::Build;
using Locale = Vantrel::Grammars::Build::Locale;
using Output = Vantrel::Grammars::Build::Output;

// The one tag of a text.
inline SDLTag parse_tag(const std::string &text) {
    SDLDocument document = parse(text);
    EXPECT_EQ(document.tags().size(), 1u);
    return document.tags().at(0);
}

} // namespace request_test
