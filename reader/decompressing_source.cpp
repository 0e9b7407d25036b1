#include "reader/compressed_sources.hpp"

#include "types/numeric_format.hpp"

#include "common/vantrel_error.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace Vantrel::Reader {

namespace {

constexpr std::size_t OUTPUT_BUFFER_BYTES = 1048576;

bool ends_with_ci(const std::string &text, const std::string &suffix) {
    if (text.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        const char a = static_cast<char>(std::tolower(static_cast<unsigned char>(text[text.size() - suffix.size() + i])));
        if (a != suffix[i]) return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CompressedFile

CompressedFile::CompressedFile(std::string path) : _path(std::move(path)) {
    _file = std::fopen(_path.c_str(), "rb");
    if (!_file) throw VantrelError(Origin(_path, 0, 0), errno_message(errno));
    struct stat info {};
    if (::fstat(::fileno(_file), &info) != 0) {
        const int error_number = errno;
        std::fclose(_file);
        throw VantrelError(Origin(_path, 0, 0), errno_message(error_number));
    }
    if (S_ISDIR(info.st_mode)) {
        std::fclose(_file);
        throw VantrelError(Origin(_path, 0, 0), errno_message(EISDIR));
    }
    _size = static_cast<std::uint64_t>(info.st_size);
}

CompressedFile::~CompressedFile() {
    if (_file) std::fclose(_file);
}

std::size_t CompressedFile::read(void *buffer, std::size_t n) {
    if (_at_end || n == 0) return 0;
    const std::size_t got = std::fread(buffer, 1, n, _file);
    _offset += got;
    if (got < n) {
        if (std::ferror(_file)) throw VantrelError(Origin(_path, 0, 0), errno_message(errno));
        _at_end = true;
    }
    return got;
}

void CompressedFile::rewind() {
    std::clearerr(_file);
    if (std::fseek(_file, 0, SEEK_SET) != 0) throw VantrelError(Origin(_path, 0, 0), errno_message(errno));
    _offset = 0;
    _at_end = false;
}

// ---------------------------------------------------------------------------------------------
// DecompressingSource

DecompressingSource::DecompressingSource(std::string path, DecompressionLimits limits, bool resettable)
    : _path(std::move(path)), _limits(limits), _resettable(resettable), _buffer(OUTPUT_BUFFER_BYTES) {}

DecompressingSource::~DecompressingSource() = default;

void DecompressingSource::fail(const std::string &message) const { throw VantrelError(Origin(_path, 0, 0), message); }

bool DecompressingSource::_refill() {
    if (_ended) return false;
    _begin = _end = 0;
    const std::size_t n = fill(_buffer.data(), _buffer.size());
    if (n == 0) {
        _ended = true;
        return false;
    }
    _end = n;
    _total_out += n;
    const std::uint64_t compressed = compressed_bytes_read();
    const std::uint64_t ratio_bound =
        compressed > UINT64_MAX / std::max<std::uint64_t>(_limits.max_ratio, 1) ? UINT64_MAX : compressed * _limits.max_ratio;
    if (_total_out > _limits.max_output_bytes && _total_out > ratio_bound)
        fail("Decompressed data exceeds " + format_count(static_cast<std::int64_t>(_limits.max_output_bytes)) +
             " bytes and " + std::to_string(_limits.max_ratio) +
             " times the compressed size; refusing to read on (possible decompression bomb)");
    return true;
}

std::uint64_t DecompressingSource::try_read(void *buffer, std::uint64_t n) {
    auto *out = static_cast<char *>(buffer);
    std::uint64_t done = 0;
    while (done < n) {
        if (_begin == _end && !_refill()) break;
        const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(n - done, _end - _begin));
        std::memcpy(out + done, _buffer.data() + _begin, k);
        _begin += k;
        done += k;
    }
    return done;
}

void DecompressingSource::skip(std::uint64_t n) {
    while (n > 0) {
        if (_begin == _end && !_refill()) fail("unexpected end of data");
        const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(n, _end - _begin));
        _begin += k;
        n -= k;
    }
}

void DecompressingSource::reset() {
    if (!_resettable) throw VANTREL_INTERNAL_ERROR("cannot reset");
    reopen();
    _begin = _end = 0;
    _total_out = 0;
    _ended = false;
}

// ---------------------------------------------------------------------------------------------
// Choosing a source by the file name

Compression compression_for_path(const std::string &path) {
    if (ends_with_ci(path, ".gz")) return Compression::gzip;
    if (ends_with_ci(path, ".zst")) return Compression::zstd;
    if (ends_with_ci(path, ".xz")) return Compression::xz;
    if (ends_with_ci(path, ".bz2")) return Compression::bzip2;
    return Compression::none;
}

bool is_archive_path(const std::string &path) {
    for (const char *suffix : {".tar", ".tar.gz", ".tar.xz", ".tar.bz2", ".tar.zst", ".tgz", ".tbz2", ".txz", ".tzst", ".zip"})
        if (ends_with_ci(path, suffix)) return true;
    return false;
}

std::unique_ptr<IO::Source> open_file_source(const std::string &path, const DecompressionLimits &limits) {
    switch (compression_for_path(path)) {
    case Compression::gzip: return std::make_unique<GzipSource>(path, limits);
    case Compression::zstd: return std::make_unique<ZstdSource>(path, limits);
    case Compression::xz: return std::make_unique<LzmaSource>(path, limits);
    case Compression::bzip2: return std::make_unique<Bzip2Source>(path, limits);
    case Compression::none: break;
    }
    return std::make_unique<IO::FileSource>(path);
}

} // namespace Vantrel::Reader
