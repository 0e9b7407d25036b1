#include "engine/base/path.hpp"

#include "engine/base/err_obj.hpp"

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace Vantrel::Base {

namespace {

void strip_trailing_slashes(std::string &p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
}

} // namespace

int path_stat(const char *path, path_status *out) {
    if (out != nullptr) *out = path_status{};
    if (path == nullptr || *path == '\0') {
        errno = ENOENT;
        return -1;
    }
    struct stat st {};
    if (::stat(path, &st) != 0) return -1;
    if (out != nullptr) {
        out->type = S_ISDIR(st.st_mode) ? PATH_DIRECTORY : S_ISREG(st.st_mode) ? PATH_REGULAR : PATH_OTHER;
        out->size = static_cast<std::int64_t>(st.st_size);
        out->modified = static_cast<std::int64_t>(st.st_mtime);
    }
    return 0;
}

int path_make_dirs(const char *path, err_obj *err, int *created) {
    if (created != nullptr) *created = 0;
    if (path == nullptr) return errobj_set(err, "path_make_dirs", __LINE__, ERR_SEVERITY_ERROR, ERR_BAD_ARGUMENT), ERR_BAD_ARGUMENT;
    std::string current;
    try {
        current = path;
    } catch (const std::bad_alloc &) {
        errobj_set(err, "path_make_dirs", __LINE__, ERR_SEVERITY_CRITICAL, ERR_OUT_OF_MEMORY);
        return ERR_OUT_OF_MEMORY;
    }
    strip_trailing_slashes(current);

    // Walk up to the deepest prefix that exists, remembering the missing ones.
    std::vector<std::string> missing;
    while (!current.empty() && current != "/") {
        path_status st{};
        if (path_stat(current.c_str(), &st) == 0) {
            if (st.type == PATH_DIRECTORY) break;
            errobj_set(err, "path_make_dirs", __LINE__, ERR_SEVERITY_ERROR, ERR_NOT_A_DIRECTORY, current);
            return ERR_NOT_A_DIRECTORY;
        }
        missing.push_back(current);
        const std::size_t slash = current.find_last_of('/');
        if (slash == std::string::npos) break; // a relative path: the working directory exists
        current.resize(slash == 0 ? 1 : slash);
        strip_trailing_slashes(current);
    }

    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0777) == 0) {
            if (created != nullptr) *created = 1;
            continue;
        }
        const int e = errno;
        path_status st{};
        if (e == EEXIST && path_stat(it->c_str(), &st) == 0 && st.type == PATH_DIRECTORY) continue; // made meanwhile
        errobj_set_errno(err, "path_make_dirs", __LINE__, ERR_SEVERITY_CRITICAL, e);
        errobj_wrap(err, "path_make_dirs", __LINE__, ERR_SEVERITY_ERROR, ERR_CANNOT_CREATE_DIRECTORY, err, *it);
        return ERR_CANNOT_CREATE_DIRECTORY;
    }
    return 0;
}

int path_make_parent_dirs(const char *file_path, err_obj *err, int *created) {
    if (created != nullptr) *created = 0;
    if (file_path == nullptr) return 0;
    const std::string p(file_path);
    const std::size_t slash = p.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return 0;
    return path_make_dirs(p.substr(0, slash).c_str(), err, created);
}

std::int64_t filetime_to_unix_seconds(std::int64_t count) { return (count - 116444736000000000LL) / 10000000; }

} // namespace Vantrel::Base
