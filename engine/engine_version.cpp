#include "engine/engine_version.hpp"

#include <cstdio>

namespace Vantrel::Engine {

namespace {
constexpr const char *version_number = "8.0 (12 2026-04-21 defa08d63)";
constexpr const char *interface_level = "5";
} // namespace

const char *engine_version_text() { return "zephra-engine 8.0 (12 2026-04-21 defa08d63) Unicode"; }

std::string engine_version_line() {
    char line[128];
    std::snprintf(line, sizeof line, "%s [%s]\n", version_number, interface_level);
    return line;
}

} // namespace Vantrel::Engine
