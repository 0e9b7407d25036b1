#include "common/byte_stream.hpp"

#include <boost/numeric/conversion/cast.hpp>

#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vantrel::IO {

void throw_last_error(const std::string &prefix) {
    int error_number = errno;
    throw VantrelError(prefix + ":" + errno_message(error_number));
}

// ---------------------------------------------------------------------------------------------
// Source

Source::~Source() = default;

void Source::read(void *buffer, std::uint64_t n) {
    if (try_read(buffer, n) < n) throw VantrelError("stream ended early");
}

void Source::read1(void *buffer) { read(buffer, 1); }
void Source::read2(void *buffer) { read(buffer, 2); }
void Source::read4(void *buffer) { read(buffer, 4); }
void Source::read8(void *buffer) { read(buffer, 8); }

bool Source::can_seek() const { return false; }
std::uint64_t Source::position() const { throw VANTREL_INTERNAL_ERROR("cannot seek"); }
void Source::set_position(std::uint64_t) { throw VANTREL_INTERNAL_ERROR("cannot seek"); }
bool Source::can_reset() const { return false; }
void Source::reset() { throw VANTREL_INTERNAL_ERROR("cannot reset"); }
bool Source::can_report_progress() const { return false; }
double Source::progress() const { throw VANTREL_INTERNAL_ERROR("cannot report progress"); }
bool Source::can_report_size() const { return false; }
std::uint64_t Source::size() const { throw VANTREL_INTERNAL_ERROR("cannot report size"); }
bool Source::is_memory() const { return false; }
const std::byte *Source::read_pointer(std::uint64_t) { throw VANTREL_INTERNAL_ERROR("not memory"); }
const std::byte *Source::pointer() const { throw VANTREL_INTERNAL_ERROR("not memory"); }

std::uint64_t Source::remaining() const {
    std::uint64_t here = position();
    std::uint64_t total = size();
    return here <= total ? total - here : 0;
}

// ---------------------------------------------------------------------------------------------
// Sink

Sink::~Sink() = default;

bool Sink::can_seek() const { return false; }
std::uint64_t Sink::position() { throw VANTREL_INTERNAL_ERROR("cannot seek"); }
void Sink::set_position(std::uint64_t) { throw VANTREL_INTERNAL_ERROR("cannot seek"); }

// ---------------------------------------------------------------------------------------------
// FileSource

FileSource::FileSource(const std::string &path) {
    _fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (_fd < 0) throw_last_error("Error opening file \"" + path + "\"");
    struct stat info {};
    if (::fstat(_fd, &info) != 0) {
        int error_number = errno;
        ::close(_fd);
        errno = error_number;
        throw_last_error("Error getting file size for \"" + path + "\"");
    }
    _size = static_cast<std::uint64_t>(info.st_size);
    // The readers go through their files front to back.
    ::posix_fadvise(_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

FileSource::~FileSource() {
    if (_fd >= 0) ::close(_fd);
}

std::uint64_t FileSource::try_read(void *buffer, std::uint64_t n) {
    auto *out = static_cast<char *>(buffer);
    std::uint64_t done = 0;
    // One request may be cut short by the kernel (at most about 2 GiB per call); carry on until
    // n bytes are in or the file ends, so that a short count always means the end of the file.
    while (done < n) {
        std::uint64_t chunk = n - done;
        if (chunk > (std::uint64_t(1) << 30)) chunk = std::uint64_t(1) << 30;
        ssize_t got = ::pread(_fd, out + done, chunk, static_cast<off_t>(_position));
        if (got < 0) {
            if (errno == EINTR) continue;
            throw_last_error("Error reading");
        }
        if (got == 0) break;
        done += static_cast<std::uint64_t>(got);
        _position += static_cast<std::uint64_t>(got);
    }
    return done;
}

void FileSource::skip(std::uint64_t n) {
    if (n > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) - _position) {
        errno = EOVERFLOW;
        throw_last_error("Seek error");
    }
    _position += n;
}

double FileSource::progress() const { return static_cast<double>(_position) / static_cast<double>(_size); }

const std::byte *FileSource::read_pointer(std::uint64_t) { unreachable(); }
const std::byte *FileSource::pointer() const { unreachable(); }

// ---------------------------------------------------------------------------------------------
// StdSource

namespace {
constexpr std::ios_base::iostate all_errors = std::ios_base::badbit | std::ios_base::failbit | std::ios_base::eofbit;
}

StdSource::StdSource(std::istream &stream, unsigned flags) : _stream(stream), _flags(flags) {
    // Setting the mask re-applies the current state: a stream that already failed throws here.
    _stream.exceptions(all_errors);
    if (_flags & CAN_SEEK) {
        _flags |= CAN_RESET;
        try {
            std::streampos here = _stream.tellg();
            _stream.seekg(0, std::ios_base::end);
            _end = static_cast<std::uint64_t>(static_cast<std::streamoff>(_stream.tellg()));
            _stream.seekg(here);
        } catch (const std::exception &) {
            throw VANTREL_INTERNAL_ERROR("error while seeking in StdSource with CAN_SEEK");
        }
    }
}

std::uint64_t StdSource::try_read(void *buffer, std::uint64_t n) {
    auto count = boost::numeric_cast<std::streamsize>(n);
    try {
        _stream.read(static_cast<char *>(buffer), count);
        return n;
    } catch (...) {
        if (!_stream.eof()) throw;
        auto got = static_cast<std::uint64_t>(_stream.gcount());
        _stream.clear();
        return got;
    }
}

void StdSource::read(void *buffer, std::uint64_t n) {
    _stream.read(static_cast<char *>(buffer), boost::numeric_cast<std::streamsize>(n));
}

void StdSource::skip(std::uint64_t n) { _stream.ignore(boost::numeric_cast<std::streamsize>(n)); }

std::uint64_t StdSource::position() const {
    if (!(_flags & CAN_SEEK)) throw VANTREL_INTERNAL_ERROR("cannot seek");
    return static_cast<std::uint64_t>(static_cast<std::streamoff>(_stream.tellg()));
}

void StdSource::set_position(std::uint64_t offset) {
    if (!(_flags & CAN_SEEK)) throw VANTREL_INTERNAL_ERROR("cannot seek");
    _stream.seekg(static_cast<std::streamoff>(offset));
}

void StdSource::reset() {
    if (!(_flags & CAN_RESET)) throw VANTREL_INTERNAL_ERROR("cannot reset");
    _stream.seekg(0);
}

double StdSource::progress() const {
    if (!(_flags & CAN_SEEK)) throw VANTREL_INTERNAL_ERROR("cannot report progress");
    auto here = static_cast<std::int64_t>(static_cast<std::streamoff>(_stream.tellg()));
    return static_cast<double>(here) / static_cast<double>(static_cast<std::int64_t>(_end));
}

std::uint64_t StdSource::size() const {
    if (!(_flags & CAN_SEEK)) throw VANTREL_INTERNAL_ERROR("cannot report size");
    return _end;
}

// ---------------------------------------------------------------------------------------------
// MemorySource

MemorySource::MemorySource(const void *begin, const void *end_) {
    const auto *pointer = static_cast<const std::byte *>(begin);
    const auto *end = static_cast<const std::byte *>(end_);
    VANTREL_ASSERT(pointer != nullptr);
    VANTREL_ASSERT(end >= pointer);
    _begin = pointer;
    _size = static_cast<std::uint64_t>(end - pointer);
}

void MemorySource::_throw_out_of_range() const {
    if (_wrapped) throw std::runtime_error("read before start of file");
    throw std::runtime_error("read past end of file");
}

std::uint64_t MemorySource::try_read(void *buffer, std::uint64_t n) {
    std::uint64_t left = _offset <= _size ? _size - _offset : 0;
    std::uint64_t count = n < left ? n : left;
    const std::byte *p = read_pointer(count);
    if (count) std::memcpy(buffer, p, count);
    return count;
}

void MemorySource::read(void *buffer, std::uint64_t n) {
    const std::byte *p = read_pointer(n);
    if (n) std::memcpy(buffer, p, n);
}

void MemorySource::read1(void *buffer) { std::memcpy(buffer, read_pointer(1), 1); }
void MemorySource::read2(void *buffer) { std::memcpy(buffer, read_pointer(2), 2); }
void MemorySource::read4(void *buffer) { std::memcpy(buffer, read_pointer(4), 4); }
void MemorySource::read8(void *buffer) { std::memcpy(buffer, read_pointer(8), 8); }

void MemorySource::skip(std::uint64_t n) {
    // Unchecked here: a following read past the end fails. Saturating keeps the offset meaningful.
    _offset = n > std::numeric_limits<std::uint64_t>::max() - _offset ? std::numeric_limits<std::uint64_t>::max()
                                                                      : _offset + n;
}

void MemorySource::set_position(std::uint64_t offset) {
    // The position stays where it was set, so later reads fail the same way.
    _offset = offset;
    _wrapped = offset > std::numeric_limits<std::uintptr_t>::max() - reinterpret_cast<std::uintptr_t>(_begin);
    if (_wrapped || offset > _size) _throw_out_of_range();
}

double MemorySource::progress() const {
    if (_size == 0) return 1.0;
    return static_cast<double>(_offset) / static_cast<double>(_size);
}

// ---------------------------------------------------------------------------------------------
// StdSink

StdSink::StdSink(std::ostream &stream) : _stream(stream) { _stream.exceptions(all_errors); }

void StdSink::write(const void *bytes, std::uint64_t n) {
    _stream.write(static_cast<const char *>(bytes), boost::numeric_cast<std::streamsize>(n));
}

void StdSink::pwrite(const void *, std::uint64_t, std::uint64_t) { unreachable(); }

std::uint64_t StdSink::position() {
    return static_cast<std::uint64_t>(static_cast<std::streamoff>(_stream.tellp()));
}

void StdSink::set_position(std::uint64_t offset) { _stream.seekp(static_cast<std::streamoff>(offset)); }

} // namespace Vantrel::IO
