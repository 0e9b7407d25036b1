// Paths named by requests, scripts, parameters or data, confined to the project: a path that
// leaves the project directory (through "..", an absolute path elsewhere or a symbolic link) is
// refused rather than followed.
#pragma once

#include "common/vantrel_error.hpp"

#include <filesystem>
#include <string>

namespace Vantrel {

// The path `text` resolved against the directory `root`: relative paths are taken from the
// root, "." and ".." are resolved, symbolic links of the existing part are followed. A path that
// ends up outside the root (the root itself is inside), an empty path or one with a NUL byte is
// refused with VantrelError at `origin`; so is a root that cannot be resolved.
std::filesystem::path resolve_project_path(const std::filesystem::path &root, const std::string &text,
                                           const Origin &origin);
// As above, but a relative path is taken from `directory` (a directory inside the root, such as
// the one of the document that names the path) instead of from the root itself; only where the
// joined path ends up counts.
std::filesystem::path resolve_project_path(const std::filesystem::path &root, const std::string &text,
                                           const std::filesystem::path &directory, const Origin &origin);

} // namespace Vantrel
