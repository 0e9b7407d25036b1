// The engine's version texts.
#pragma once

#include <string>

namespace Vantrel::Engine {

// "zephra-engine 8.0 (12 2026-04-21 defa08d63) Unicode": the text of the query log's first line.
const char *engine_version_text();
// The line "-v" prints: the version, a blank, the interface level in square brackets, a line end.
std::string engine_version_line();

} // namespace Vantrel::Engine
