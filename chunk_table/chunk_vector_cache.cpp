#include "chunk_table/chunk_vector_cache.hpp"

#include "common/vantrel_error.hpp"

#include <boost/filesystem.hpp>
#include <boost/uuid/entropy_error.hpp>
#include <boost/uuid/uuid.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <lz4.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <limits>

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace Vantrel::ChunkTable {

namespace {

constexpr std::uint64_t INT_LIMIT = static_cast<std::uint64_t>(std::numeric_limits<int>::max());

// Retries after interruptions; false with errno set on failure, or with errno 0 when the file
// ended before all bytes were read.
bool write_all(int fd, const char *data, std::size_t size, std::uint64_t offset) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

bool read_all(int fd, char *data, std::size_t size, std::uint64_t offset) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, data, size, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = 0;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

std::string read_failure_text() {
    return errno == 0 ? std::string("unexpected end of file") : errno_message(errno);
}

} // namespace

std::string random_chunk_cache_file_name() {
    boost::uuids::uuid id;
    std::size_t got = 0;
    while (got < sizeof id.data) {
        const ssize_t n = ::getrandom(id.data + got, sizeof id.data - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw boost::uuids::entropy_error(errno, "getrandom");
        }
        got += static_cast<std::size_t>(n);
    }
    // Version 4 (random) and the RFC 4122 variant.
    id.data[6] = static_cast<std::uint8_t>((id.data[6] & 0x0F) | 0x40);
    id.data[8] = static_cast<std::uint8_t>((id.data[8] & 0x3F) | 0x80);
    return std::string(CHUNK_CACHE_FILE_PREFIX) + boost::uuids::to_string(id);
}

ChunkVectorCacheEntry::ChunkVectorCacheEntry(ChunkVectorCacheEntry &&other) noexcept
    : _directory(std::move(other._directory)), _path(std::move(other._path)), _fd(other._fd),
      _chunk_size(other._chunk_size), _chunks_written(other._chunks_written), _chunks_read(other._chunks_read),
      _write_offset(other._write_offset), _read_offset(other._read_offset), _buffer(std::move(other._buffer)),
      _buffer_size(other._buffer_size) {
    other._path.clear();
    other._fd = -1;
    other._chunk_size = 0;
    other._chunks_written = other._chunks_read = 0;
    other._write_offset = other._read_offset = 0;
    other._buffer_size = 0;
}

ChunkVectorCacheEntry::~ChunkVectorCacheEntry() { _close_noexcept(); }

void ChunkVectorCacheEntry::_close_noexcept() noexcept {
    try {
        close();
    } catch (const std::exception &e) {
        // A destructor must not throw; the file may stay behind.
        std::cerr << "Could not remove chunk cache file " << _path << ": " << e.what() << '\n';
    } catch (...) {
    }
}

void ChunkVectorCacheEntry::setup(const std::string &directory, std::uint64_t chunk_size) {
    if (_chunks_written != 0) throw VANTREL_INTERNAL_ERROR("data already written");
    if (chunk_size == 0) throw VANTREL_INTERNAL_ERROR("chunk_size");
    _directory = directory;
    _chunk_size = chunk_size;
    VANTREL_ASSERT(_chunk_size <= std::numeric_limits<int>::max());
}

void ChunkVectorCacheEntry::_create_file() {
    if (_chunk_size == 0) throw VANTREL_INTERNAL_ERROR("no chunk size set");
    const boost::filesystem::path directory =
        _directory.empty() ? boost::filesystem::temp_directory_path() : boost::filesystem::path(_directory);
    // A name that exists already is drawn again; the file is created exclusively, so nothing that
    // appears under the same name in between (a file or a link) is ever opened or truncated.
    for (int attempt = 0;; ++attempt) {
        const std::string path = (directory / random_chunk_cache_file_name()).string();
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            _fd = fd;
            _path = path;
            _write_offset = 0;
            _read_offset = 0;
            return;
        }
        if (errno != EEXIST || attempt >= 16) throw VantrelError("Error creating chunk file: " + errno_message(errno));
    }
}

void ChunkVectorCacheEntry::write(const void *chunk) {
    if (_chunks_read != 0) throw VANTREL_INTERNAL_ERROR("write after read");
    if (_fd < 0) _create_file();
    VANTREL_ASSERT(_chunk_size < std::numeric_limits<int>::max());
    if (!_buffer) {
        const int bound = LZ4_compressBound(static_cast<int>(_chunk_size));
        // No block format exists for larger chunks; the settings never give them.
        if (bound <= 0) throw VANTREL_INTERNAL_ERROR("chunk too large to compress");
        _buffer_size = static_cast<std::size_t>(bound);
        _buffer.reset(new char[_buffer_size]);
    }
    const int n = LZ4_compress_default(static_cast<const char *>(chunk), _buffer.get(), static_cast<int>(_chunk_size),
                                       static_cast<int>(_buffer_size));
    if (n <= 0) throw VANTREL_INTERNAL_ERROR("chunk could not be compressed");
    char length[4];
    const auto un = static_cast<std::uint32_t>(n);
    length[0] = static_cast<char>(un & 0xFF);
    length[1] = static_cast<char>((un >> 8) & 0xFF);
    length[2] = static_cast<char>((un >> 16) & 0xFF);
    length[3] = static_cast<char>((un >> 24) & 0xFF);
    // Records are written at the end of the last complete record, so a record that failed half
    // way is overwritten by the next one and the file's records stay whole.
    if (!write_all(_fd, length, sizeof length, _write_offset) ||
        !write_all(_fd, _buffer.get(), static_cast<std::size_t>(n), _write_offset + sizeof length)) {
        const std::string message = errno_message(errno);
        (void)::ftruncate(_fd, static_cast<off_t>(_write_offset));
        throw VantrelError("Error writing to chunk file: " + message);
    }
    _write_offset += sizeof length + static_cast<std::uint64_t>(n);
    ++_chunks_written;
}

int ChunkVectorCacheEntry::read(void *buffer) {
    if (_chunks_written == 0) throw VANTREL_INTERNAL_ERROR("no data written yet");
    if (_chunks_read >= _chunks_written) throw VANTREL_INTERNAL_ERROR("read past end of chunk vector cache entry");
    if (_chunks_read == 0) _read_offset = 0;
    VANTREL_ASSERT(_chunk_size < std::numeric_limits<int>::max());
    VANTREL_ASSERT(_buffer);

    unsigned char length[4];
    if (!read_all(_fd, reinterpret_cast<char *>(length), sizeof length, _read_offset))
        throw VantrelError("Error reading chunk file: " + read_failure_text());
    const std::uint32_t n = std::uint32_t(length[0]) | (std::uint32_t(length[1]) << 8) |
                            (std::uint32_t(length[2]) << 16) | (std::uint32_t(length[3]) << 24);
    if (n == 0 || n > _buffer_size || n > INT_LIMIT)
        throw VantrelError("Error reading chunk file: record length " + std::to_string(n) + " out of range");
    if (!read_all(_fd, _buffer.get(), n, _read_offset + sizeof length))
        throw VantrelError("Error reading chunk file: " + read_failure_text());
    const int result = LZ4_decompress_safe(_buffer.get(), static_cast<char *>(buffer), static_cast<int>(n),
                                           static_cast<int>(_chunk_size));
    if (result < 0 || static_cast<std::uint64_t>(result) != _chunk_size)
        throw VantrelError("Error reading chunk file: corrupt record " + std::to_string(_chunks_read));
    _read_offset += sizeof length + n;
    ++_chunks_read;
    return static_cast<int>(n);
}

void ChunkVectorCacheEntry::close() {
    _buffer.reset();
    _buffer_size = 0;
    if (_fd < 0) return;
    // On Linux the descriptor is released even when close reports an error, so the file is
    // removed in any case and the error reported afterwards.
    const bool closed = ::close(_fd) == 0 || errno == EINTR;
    const std::string close_error = closed ? std::string() : errno_message(errno);
    _fd = -1;
    const std::string path = std::move(_path);
    _path.clear();
    _chunks_read = 0;
    _chunks_written = 0;
    _write_offset = _read_offset = 0;
    boost::filesystem::remove(path); // a file that is already gone is no error
    if (!closed) throw VantrelError("Error closing chunk file: " + close_error);
}

} // namespace Vantrel::ChunkTable
