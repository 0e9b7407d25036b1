// Directory creation and file status. Paths use '/' as their separator; a relative path is taken
// from the working directory.
#pragma once

#include <cstdint>

namespace Vantrel::Base {

struct err_obj;

enum path_type : int { PATH_NONE = 0, PATH_REGULAR = 1, PATH_DIRECTORY = 2, PATH_OTHER = 3 };

struct path_status {
    int type;
    std::int64_t size;
    std::int64_t modified; // seconds since 1970
};

// Creates the missing directories of the path, top down. 0, or an error number: 100204 when a
// component exists and is not a directory, 100205 (wrapping the system error) when a directory
// cannot be created, 1001 out of memory. *created tells whether any directory was made.
int path_make_dirs(const char *path, err_obj *err, int *created);
// The same for the directory part of a file path (the text before its last '/'); a path
// without '/' needs nothing.
int path_make_parent_dirs(const char *file_path, err_obj *err, int *created);
// 0 and the status, or -1 (errno set) when the path cannot be inspected.
int path_stat(const char *path, path_status *out);
// Converts a count of 100-nanosecond intervals since 1601 to seconds since 1970.
std::int64_t filetime_to_unix_seconds(std::int64_t count);

} // namespace Vantrel::Base
