#include "common/file_sink.hpp"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vantrel::IO {

namespace {

constexpr std::size_t TEMP_DIGITS = 8;

std::string random_hex_digits() {
    unsigned char bytes[TEMP_DIGITS / 2];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw_last_error("Cannot make a temporary file name");
        }
        got += static_cast<std::size_t>(n);
    }
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 0xF];
    }
    return text;
}

bool is_hex_digits(std::string_view text) {
    if (text.size() != TEMP_DIGITS) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Deletes backups "<name>.tmp.in-use-XXXXXXXX" of this target that an earlier replacement left
// behind. Only regular files whose names match exactly (eight lower-case hexadecimal digits)
// are touched; symbolic links and every other file stay. Failures are ignored.
void clear_stale_backups(const std::string &directory, const std::string &file_name) {
    const std::string prefix = file_name + ".tmp.in-use-";
    DIR *dir = ::opendir(directory.c_str());
    if (!dir) return;
    int dir_fd = ::dirfd(dir);
    while (struct dirent *entry = ::readdir(dir)) {
        std::string_view name(entry->d_name);
        if (name.size() != prefix.size() + TEMP_DIGITS || name.substr(0, prefix.size()) != prefix) continue;
        if (!is_hex_digits(name.substr(prefix.size()))) continue;
        struct stat info {};
        if (::fstatat(dir_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode)) continue;
        ::unlinkat(dir_fd, entry->d_name, 0);
    }
    ::closedir(dir);
}

void sync_directory(const std::string &directory) {
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

[[noreturn]] void throw_write_error(int error_number) {
    throw VantrelError("Error writing: " + errno_message(error_number));
}

void write_at(int fd, const void *bytes, std::uint64_t n, std::uint64_t offset) {
    const auto *p = static_cast<const char *>(bytes);
    while (n > 0) {
        std::uint64_t chunk = n < (std::uint64_t(1) << 30) ? n : (std::uint64_t(1) << 30);
        ssize_t done = ::pwrite(fd, p, chunk, static_cast<off_t>(offset));
        if (done < 0) {
            if (errno == EINTR) continue;
            throw_write_error(errno);
        }
        if (done == 0) throw_write_error(ENOSPC);
        p += done;
        n -= static_cast<std::uint64_t>(done);
        offset += static_cast<std::uint64_t>(done);
    }
}

} // namespace

struct FileSink::FileSinkData {
    int fd = -1;
    std::uint64_t position = 0;
    std::string temp_path;
    std::string target_path;
    std::string directory;
    bool committed = false;
    std::size_t buffered = 0;
    std::size_t capacity = BUFFER_CAPACITY;
    std::unique_ptr<std::byte[]> buffer;

    ~FileSinkData() {
        if (committed) return;
        if (fd >= 0) ::close(fd);
        if (!temp_path.empty()) ::unlink(temp_path.c_str());
    }
};

FileSink::FileSink(const std::string &path, mode_t mode) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    const std::string file_name = target.filename().string();
    const std::string parent = target.parent_path().string();
    const std::string directory = parent.empty() ? std::string(".") : parent;

    clear_stale_backups(directory, file_name);

    auto data = std::make_unique<FileSinkData>();
    data->target_path = path;
    data->directory = directory;
    std::string temp_path;
    // The name is random and the creation exclusive; a clash with another writer's name only
    // costs another draw.
    for (int attempt = 0;; ++attempt) {
        std::string name = file_name + ".tmp-" + random_hex_digits();
        temp_path = parent.empty() ? name : (target.parent_path() / name).string();
        data->fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (data->fd >= 0 || errno != EEXIST || attempt >= 16) break;
    }
    if (data->fd < 0) {
        std::string message = "Could not open file '" + temp_path + "' for output";
        std::error_code ignored;
        if (!parent.empty() && !fs::is_directory(parent, ignored))
            message += " because the directory does not exist.";
        throw VantrelError(message);
    }
    data->temp_path = std::move(temp_path);
    data->buffer = std::make_unique<std::byte[]>(data->capacity);
    _data = std::move(data);
}

FileSink::~FileSink() = default;

void FileSink::_flush() {
    FileSinkData &d = *_data;
    if (d.buffered == 0) return;
    write_at(d.fd, d.buffer.get(), d.buffered, d.position);
    d.position += d.buffered;
    d.buffered = 0;
}

void FileSink::write(const void *bytes, std::uint64_t n) {
    VANTREL_ASSERT(_data);
    if (n == 0) return;
    FileSinkData &d = *_data;
    if (n < d.capacity) {
        // A write that fills the buffer exactly stays in it.
        if (d.buffered + n > d.capacity && d.buffered != 0) _flush();
        std::memcpy(d.buffer.get() + d.buffered, bytes, n);
        d.buffered += n;
    } else {
        // Large writes skip the buffer: one copy, straight into the file.
        _flush();
        write_at(d.fd, bytes, n, d.position);
        d.position += n;
    }
}

void FileSink::pwrite(const void *bytes, std::uint64_t n, std::uint64_t offset) {
    VANTREL_ASSERT(_data);
    write_at(_data->fd, bytes, n, offset);
}

std::uint64_t FileSink::position() {
    VANTREL_ASSERT(_data);
    _flush();
    return _data->position;
}

void FileSink::set_position(std::uint64_t offset) {
    VANTREL_ASSERT(_data);
    _flush();
    _data->position = offset;
}

const std::string &FileSink::temp_path() const {
    VANTREL_ASSERT(_data);
    return _data->temp_path;
}

std::size_t FileSink::buffered() const {
    VANTREL_ASSERT(_data);
    return _data->buffered;
}

void FileSink::commit() {
    if (!_data || _data->committed) return;
    FileSinkData &d = *_data;
    _flush();
    // The data must be on disk before the new name points at it, else a crash right after the
    // rename could leave an empty or partial target.
    if (::fsync(d.fd) != 0) throw_write_error(errno);
    d.committed = true;
    int fd = d.fd;
    d.fd = -1;
    if (::close(fd) != 0) {
        int error_number = errno;
        ::unlink(d.temp_path.c_str());
        _data.reset();
        throw_write_error(error_number);
    }
    // rename(2) replaces the target in one step; readers that hold the old file keep it.
    if (::rename(d.temp_path.c_str(), d.target_path.c_str()) != 0) {
        int error_number = errno;
        ::unlink(d.temp_path.c_str());
        _data.reset();
        errno = error_number;
        throw_last_error("Error replacing file");
    }
    sync_directory(d.directory);
    _data.reset();
}

} // namespace Vantrel::IO
