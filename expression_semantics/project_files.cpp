#include "expression_semantics/project_files.hpp"

#include "common/project_path.hpp"

#include <algorithm>
#include <system_error>

namespace Vantrel::ExpressionSemantics {

namespace fs = std::filesystem;

fs::path ProjectFiles::resolve(const std::string &base, const std::string &name, const Origin &origin) const {
    return resolve_project_path(_root, name, fs::path(base).parent_path(), origin);
}

fs::path ProjectFiles::existing_path(const fs::path &path, const Origin &origin) const {
    std::error_code error;
    if (!fs::exists(path, error)) throw VantrelError(origin, "File \"" + path.string() + "\" does not exist");
    return path;
}

std::string ProjectFiles::display_path(const std::string &path) const {
    const fs::path given = fs::path(path).lexically_normal();
    if (!given.is_absolute()) return given.string();
    std::error_code error;
    fs::path root = fs::weakly_canonical(_root, error);
    if (error) root = _root.lexically_normal();
    auto [root_end, unused] = std::mismatch(root.begin(), root.end(), given.begin(), given.end());
    (void)unused;
    if (root_end != root.end()) return path;
    return given.lexically_relative(root).string();
}

} // namespace Vantrel::ExpressionSemantics
