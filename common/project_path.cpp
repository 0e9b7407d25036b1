#include "common/project_path.hpp"

#include <algorithm>

namespace Vantrel {

namespace fs = std::filesystem;

namespace {

std::string _quoted(std::string_view text) {
    std::string out;
    out += '"';
    out += text;
    out += '"';
    return out;
}

} // namespace

fs::path resolve_project_path(const fs::path &root, const std::string &text, const Origin &origin) {
    if (text.empty()) throw VantrelError(origin, "Empty path");
    if (text.find('\0') != std::string::npos) throw VantrelError(origin, "Path holds a NUL byte");
    std::error_code error;
    const fs::path base = fs::canonical(root, error);
    if (error)
        throw VantrelError(origin, "Project directory " + _quoted(root.string()) + " cannot be resolved: " + error.message());
    auto inside = [&](const fs::path &path) {
        auto [base_end, unused] = std::mismatch(base.begin(), base.end(), path.begin(), path.end());
        (void)unused;
        return base_end == base.end();
    };
    const fs::path given(text);
    fs::path candidate = (given.is_absolute() ? given : base / given).lexically_normal();
    if (candidate.has_parent_path() && candidate.filename().empty()) candidate = candidate.parent_path();
    const std::string refusal = "Path " + _quoted(text) + " lies outside the project directory";
    if (!inside(candidate)) throw VantrelError(origin, refusal);
    // Symbolic links inside the project may point anywhere: the resolved path must stay inside.
    fs::path resolved = fs::weakly_canonical(candidate, error);
    if (error) throw VantrelError(origin, "Path " + _quoted(text) + " cannot be resolved: " + error.message());
    if (resolved.has_parent_path() && resolved.filename().empty()) resolved = resolved.parent_path();
    if (!inside(resolved)) throw VantrelError(origin, refusal);
    return resolved;
}

fs::path resolve_project_path(const fs::path &root, const std::string &text, const fs::path &directory,
                              const Origin &origin) {
    if (text.empty() || fs::path(text).is_absolute()) return resolve_project_path(root, text, origin);
    return resolve_project_path(root, (directory / text).string(), origin);
}

} // namespace Vantrel
