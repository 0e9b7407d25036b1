// The scratch file into which a column under construction spills its oldest chunks once it holds
// as many chunks as its memory budget allows. One file per raw chunk vector, created at the first
// spilled chunk under a random name, read back in the order written, removed when the vector
// closes its cache or is destroyed.
//
// File layout: no header; one record per spilled chunk, in order: a signed 32-bit little-endian
// length n, then n bytes of one LZ4 block that decompresses to exactly the chunk size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Vantrel::ChunkTable {

// What a builder gives a chunk vector before its first value.
struct ChunkVectorCacheSettings {
    // Directory of the cache file; empty means the system's temporary directory.
    std::string cache_directory;
    // Bytes per chunk; 0 means 1 MiB.
    std::uint64_t chunk_bytes = 0;
    // Bytes of chunks the vector may keep in memory (at least one chunk is always kept).
    std::uint64_t memory_budget = 0;
};

inline constexpr std::uint64_t DEFAULT_CHUNK_BYTES = 1048576;

// The prefix of every cache file name; a random version-4 UUID follows.
inline constexpr const char *CHUNK_CACHE_FILE_PREFIX = "kx-chunk-cache-";

class ChunkVectorCacheEntry {
public:
    ChunkVectorCacheEntry() = default;
    // Takes over the file and the counts; the source is left unset, with no file of its own.
    ChunkVectorCacheEntry(ChunkVectorCacheEntry &&other) noexcept;
    ChunkVectorCacheEntry &operator=(ChunkVectorCacheEntry &&other) = delete;
    ChunkVectorCacheEntry(const ChunkVectorCacheEntry &) = delete;
    ChunkVectorCacheEntry &operator=(const ChunkVectorCacheEntry &) = delete;
    // Closes and removes the file; errors are reported on standard error, never thrown.
    ~ChunkVectorCacheEntry();

    // Fixes the directory and the chunk size. InternalError "data already written" once a record
    // was written, "chunk_size" for a size of 0.
    void setup(const std::string &directory, std::uint64_t chunk_size);
    // Appends one record holding the chunk_size bytes at `chunk`; the first call creates the file
    // (mode 0600, created exclusively, never following a link).
    void write(const void *chunk);
    // Fills `buffer` (at least chunk_size bytes) with the next record's chunk; a read while no
    // record has been read in this pass starts at the first record. Returns the count of
    // compressed bytes consumed. A record whose length does not fit the compression buffer, that
    // is cut short, or that does not decompress to exactly chunk_size bytes raises VantrelError
    // "Error reading chunk file: ...".
    int read(void *buffer);
    // Closes and removes the file if there is one, and frees the compression buffer.
    void close();

    // Starts the next read pass at the first record again.
    void rewind() noexcept { _chunks_read = 0; }

    std::uint64_t chunks_written() const noexcept { return _chunks_written; }
    std::uint64_t chunks_read() const noexcept { return _chunks_read; }
    std::uint64_t chunk_size() const noexcept { return _chunk_size; }
    const std::string &directory() const noexcept { return _directory; }
    // The file's path while it exists, else empty.
    const std::string &path() const noexcept { return _path; }

private:
    void _create_file();
    void _close_noexcept() noexcept;

    std::string _directory;
    std::string _path;
    int _fd = -1;
    std::uint64_t _chunk_size = 0;
    std::uint64_t _chunks_written = 0;
    std::uint64_t _chunks_read = 0;
    // Where the next record is appended, and where the next read starts.
    std::uint64_t _write_offset = 0;
    std::uint64_t _read_offset = 0;
    std::unique_ptr<char[]> _buffer;
    std::size_t _buffer_size = 0;
};

// "kx-chunk-cache-" followed by the lowercase text of a fresh random version-4 UUID (16 bytes
// from getrandom, with the version and variant bits set).
std::string random_chunk_cache_file_name();

} // namespace Vantrel::ChunkTable
