// The files of the request's project, as the expression rewrites that read files see them
// (current_file, file_contents). Every path is confined to the project directory: a name that
// leaves it (through "..", an absolute path elsewhere or a symbolic link pointing out) is refused.
#pragma once

#include "common/vantrel_error.hpp"

#include <filesystem>
#include <string>

namespace Vantrel::ExpressionSemantics {

class ProjectFiles {
public:
    // The project directory; it need not exist yet (resolving then fails with a clear error).
    explicit ProjectFiles(std::filesystem::path root) : _root(std::move(root)) {}

    const std::filesystem::path &root() const { return _root; }

    // The name resolved against the directory of the base file (a path relative to the project
    // directory, or absolute): a relative name from there, an absolute name as it is. VantrelError
    // at the origin when the result lies outside the project directory.
    std::filesystem::path resolve(const std::string &base, const std::string &name, const Origin &origin) const;

    // The path when something exists there; VantrelError "File "<path>" does not exist" at the
    // origin otherwise.
    std::filesystem::path existing_path(const std::filesystem::path &path, const Origin &origin) const;

    // The path as users see it: relative to the project directory when it lies inside it
    // ("reports/daily.plov"), else unchanged.
    std::string display_path(const std::string &path) const;

private:
    std::filesystem::path _root;
};

} // namespace Vantrel::ExpressionSemantics
