// Byte sources over compressed files: gzip (zlib), zstd, xz and bzip2. Each decompresses into a
// 1 MiB buffer from which reads are served; concatenated streams read as one input; xz, bzip2,
// gzip and zstd sources can start again from the first byte.
//
// Bad input never ends the data quietly: a file that is not in the expected format, corrupt or
// truncated data, and output that grows beyond the decompression limits raise a VantrelError whose
// origin is the file's path.
#pragma once

#include "common/byte_stream.hpp"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace Vantrel::Reader {

// Bounds that stop a decompression bomb: output is refused once it exceeds max_output_bytes and
// also max_ratio times the compressed bytes read so far (so a large input that compresses
// normally passes, and so does a small one that compresses very well).
struct DecompressionLimits {
    std::uint64_t max_output_bytes = std::uint64_t(1) << 30;
    std::uint64_t max_ratio = 1000;
    // The most memory the xz decoder may use.
    std::uint64_t xz_memory_limit = std::uint64_t(256) << 20;
};

// A compressed input file read front to back, with its size taken when it is opened.
class CompressedFile {
public:
    // VantrelError at the path with the system's text when the file cannot be opened.
    explicit CompressedFile(std::string path);
    ~CompressedFile();
    CompressedFile(const CompressedFile &) = delete;
    CompressedFile &operator=(const CompressedFile &) = delete;

    // Up to n bytes; 0 at the end. A read error raises VantrelError at the path.
    std::size_t read(void *buffer, std::size_t n);
    bool at_end() const { return _at_end; }
    // Back to the first byte.
    void rewind();
    std::uint64_t offset() const { return _offset; }
    std::uint64_t size() const { return _size; }
    const std::string &path() const { return _path; }

private:
    std::string _path;
    std::FILE *_file = nullptr;
    std::uint64_t _size = 0;
    std::uint64_t _offset = 0;
    bool _at_end = false;
};

// The common part of the decompressing sources: the output buffer, reads and skips, the bounds
// and reset. Subclasses decompress in `fill`.
class DecompressingSource : public IO::Source {
public:
    ~DecompressingSource() override;

    std::uint64_t try_read(void *buffer, std::uint64_t n) override;
    // Skipping past the end raises VantrelError "unexpected end of data".
    void skip(std::uint64_t n) override;
    bool can_reset() const override { return _resettable; }
    // Back to the first decompressed byte; InternalError "cannot reset" where that is impossible.
    void reset() override;
    bool can_report_progress() const override { return true; }

    // Decompressed bytes delivered so far.
    std::uint64_t total_out() const { return _total_out; }
    const std::string &path() const { return _path; }

protected:
    DecompressingSource(std::string path, DecompressionLimits limits, bool resettable);

    // Decompresses at most capacity bytes into target; 0 only at the end of the data.
    virtual std::size_t fill(char *target, std::size_t capacity) = 0;
    // Starts the decompression again from the beginning of the input.
    virtual void reopen() = 0;
    // Compressed bytes taken from the input so far.
    virtual std::uint64_t compressed_bytes_read() const = 0;

    [[noreturn]] void fail(const std::string &message) const;

    std::string _path;
    DecompressionLimits _limits;

private:
    bool _refill();

    bool _resettable;
    std::vector<char> _buffer;
    std::size_t _begin = 0;
    std::size_t _end = 0;
    std::uint64_t _total_out = 0;
    bool _ended = false;
};

// A gzip file (zlib data is accepted too); members written one after the other read as one input.
class GzipSource final : public DecompressingSource {
public:
    explicit GzipSource(const std::string &path, DecompressionLimits limits = {});
    ~GzipSource() override;
    double progress() const override;

private:
    std::size_t fill(char *target, std::size_t capacity) override;
    void reopen() override;
    std::uint64_t compressed_bytes_read() const override { return _file.offset(); }
    void _start();
    void _finish();

    struct State;
    CompressedFile _file;
    std::unique_ptr<State> _state;
};

// A zstd file; frames written one after the other read as one input.
class ZstdSource final : public DecompressingSource {
public:
    explicit ZstdSource(const std::string &path, DecompressionLimits limits = {});
    ~ZstdSource() override;
    double progress() const override;

private:
    std::size_t fill(char *target, std::size_t capacity) override;
    void reopen() override;
    std::uint64_t compressed_bytes_read() const override { return _file.offset(); }

    struct State;
    CompressedFile _file;
    std::unique_ptr<State> _state;
};

// An xz file (decoded with liblzma under a memory limit); concatenated .xz streams read as one.
class LzmaSource final : public DecompressingSource {
public:
    explicit LzmaSource(const std::string &path, DecompressionLimits limits = {});
    ~LzmaSource() override;
    double progress() const override;

private:
    std::size_t fill(char *target, std::size_t capacity) override;
    void reopen() override;
    std::uint64_t compressed_bytes_read() const override { return _file.offset(); }
    void _setup();

    struct State;
    CompressedFile _file;
    std::unique_ptr<State> _state;
};

// A bzip2 file; concatenated bzip2 streams read as one.
class Bzip2Source final : public DecompressingSource {
public:
    explicit Bzip2Source(const std::string &path, DecompressionLimits limits = {});
    ~Bzip2Source() override;
    double progress() const override;

private:
    std::size_t fill(char *target, std::size_t capacity) override;
    void reopen() override;
    std::uint64_t compressed_bytes_read() const override { return _file.offset(); }
    void _setup();
    void _shutdown();

    struct State;
    CompressedFile _file;
    std::unique_ptr<State> _state;
};

enum class Compression { none, gzip, zstd, xz, bzip2 };

// The compression a file name announces: ".gz", ".zst", ".xz" or ".bz2" (letter case ignored).
Compression compression_for_path(const std::string &path);
// Whether the name is that of an archive: ".tar" with or without one of those endings, ".tgz",
// ".tbz2", ".txz", ".tzst" or ".zip".
bool is_archive_path(const std::string &path);
// The file as a byte source: decompressing when its name announces a compression, else plain.
std::unique_ptr<IO::Source> open_file_source(const std::string &path, const DecompressionLimits &limits = {});

} // namespace Vantrel::Reader
