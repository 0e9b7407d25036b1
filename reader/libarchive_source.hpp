// Members of archives (tar, zip and the other formats libarchive reads, compressed or not) as byte
// sources. An archive is walked entry by entry with LibArchiveFile; the current entry is read
// through a LibArchiveSource.
//
// Only the decompression filters built into the library are enabled, never those that would start
// an outside program; every libarchive failure (also a truncated or corrupt member) raises a
// VantrelError whose origin is the archive's path.
#pragma once

#include "reader/compressed_sources.hpp"

#include "common/byte_stream.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct archive;
struct archive_entry;

namespace Vantrel::Reader {

class LibArchiveFile {
public:
    struct ArchiveData {
        ArchiveData() = default;
        ArchiveData(const ArchiveData &) = delete;
        ArchiveData &operator=(const ArchiveData &) = delete;
        ~ArchiveData();

        struct archive *archive = nullptr;
        struct archive_entry *entry = nullptr;
    };

    // Opens the archive: VantrelError at the path with libarchive's text when it cannot.
    explicit LibArchiveFile(std::string path, DecompressionLimits limits = {});

    // Moves to the next entry that is a regular file (directories, links, devices, FIFOs and
    // sockets are passed over) and returns its path inside the archive; empty at the end.
    std::optional<std::string> next_file();
    // Size and modification time (seconds since 1970) of the current entry.
    std::int64_t entry_size() const;
    std::int64_t entry_mtime() const;

    const std::string &path() const { return _path; }
    const std::shared_ptr<ArchiveData> &data() const { return _data; }
    const DecompressionLimits &limits() const { return _limits; }

private:
    std::string _path;
    DecompressionLimits _limits;
    std::shared_ptr<ArchiveData> _data;
};

// The current entry of an archive, read once from its start: it can neither seek nor reset. A
// source must be read to its end before next_file moves the archive on.
class LibArchiveSource final : public DecompressingSource {
public:
    explicit LibArchiveSource(LibArchiveFile file);
    double progress() const override;

private:
    std::size_t fill(char *target, std::size_t capacity) override;
    void reopen() override;
    std::uint64_t compressed_bytes_read() const override;

    LibArchiveFile _file;
    std::int64_t _total = 0;
    std::int64_t _size = 0;
    // The archive's bytes read before this entry began, for the decompression bound.
    std::uint64_t _archive_bytes_at_start = 0;
};

} // namespace Vantrel::Reader
