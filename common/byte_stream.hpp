// Byte sources and sinks: the raw byte layer under every binary reader and writer.
//
// A Source hands out bytes in order; depending on its kind it can also seek, rewind, report its
// size and progress, or hand out pointers straight into memory. A Sink accepts bytes in order and,
// depending on its kind, can report and move its write position and write at an explicit offset.
// Sources and sinks never interpret the bytes; the encodings on top of them are InputStream and
// OutputStream.
#pragma once

#include "common/vantrel_error.hpp"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <limits>
#include <ostream>
#include <string>

namespace Vantrel::IO {

// Byte offsets, block lengths and packet lengths of the stream encodings.
using StreamOffset = std::uint64_t;

// Marks "no packet open" in the remote decoder; never a valid length.
inline constexpr StreamOffset NO_PACKET = std::numeric_limits<StreamOffset>::max();

// The stream encoding, chosen by writer and reader alike and never recorded in the data.
enum class Format : std::uint8_t { LOCAL = 0, REMOTE = 1 };

// Input whose bytes do not form what the reader expects: a block or string running past its end,
// a missing terminator, a malformed number. Raised instead of reading beyond the data.
class CorruptStreamError : public VantrelError {
public:
    using VantrelError::VantrelError;
};

class Source {
public:
    Source() = default;
    Source(const Source &) = delete;
    Source &operator=(const Source &) = delete;
    virtual ~Source();

    // Reads up to n bytes; fewer only when the data ends.
    virtual std::uint64_t try_read(void *buffer, std::uint64_t n) = 0;
    // Reads exactly n bytes or throws "stream ended early".
    virtual void read(void *buffer, std::uint64_t n);
    // Fixed-size reads; the bytes are copied as they stand (no byte-order conversion).
    virtual void read1(void *buffer);
    virtual void read2(void *buffer);
    virtual void read4(void *buffer);
    virtual void read8(void *buffer);
    virtual void skip(std::uint64_t n) = 0;

    virtual bool can_seek() const;
    virtual std::uint64_t position() const;
    virtual void set_position(std::uint64_t offset);
    virtual bool can_reset() const;
    virtual void reset();
    virtual bool can_report_progress() const;
    virtual double progress() const;
    virtual bool can_report_size() const;
    virtual std::uint64_t size() const;
    virtual bool is_memory() const;
    // Memory sources only: a pointer to the next n bytes, moving past them.
    virtual const std::byte *read_pointer(std::uint64_t n);
    virtual const std::byte *pointer() const;

    // The number of bytes left before the end of the data, when the source knows it.
    bool remaining_known() const { return can_seek() && can_report_size(); }
    std::uint64_t remaining() const;
};

class Sink {
public:
    Sink() = default;
    Sink(const Sink &) = delete;
    Sink &operator=(const Sink &) = delete;
    virtual ~Sink();

    virtual void write(const void *bytes, std::uint64_t n) = 0;
    // Writes at an explicit offset without moving the append position.
    virtual void pwrite(const void *bytes, std::uint64_t n, std::uint64_t offset) = 0;
    virtual bool can_seek() const;
    virtual std::uint64_t position();
    virtual void set_position(std::uint64_t offset);
};

// A file opened for reading by its path, read with positional reads.
class FileSource final : public Source {
public:
    explicit FileSource(const std::string &path);
    ~FileSource() override;

    std::uint64_t try_read(void *buffer, std::uint64_t n) override;
    void skip(std::uint64_t n) override;
    bool can_seek() const override { return true; }
    std::uint64_t position() const override { return _position; }
    void set_position(std::uint64_t offset) override { _position = offset; }
    bool can_reset() const override { return true; }
    void reset() override { _position = 0; }
    bool can_report_progress() const override { return _size != 0; }
    double progress() const override;
    bool can_report_size() const override { return true; }
    std::uint64_t size() const override { return _size; }
    const std::byte *read_pointer(std::uint64_t n) override;
    const std::byte *pointer() const override;

private:
    int _fd = -1;
    std::uint64_t _size = 0;
    std::uint64_t _position = 0;
};

// A std::istream. The stream's exceptions are turned on for bad, fail and end of file.
class StdSource final : public Source {
public:
    enum Flags : unsigned { NONE = 0, CAN_SEEK = 1, CAN_RESET = 2 };

    StdSource(std::istream &stream, unsigned flags);

    std::uint64_t try_read(void *buffer, std::uint64_t n) override;
    void read(void *buffer, std::uint64_t n) override;
    void skip(std::uint64_t n) override;
    bool can_seek() const override { return (_flags & CAN_SEEK) != 0; }
    std::uint64_t position() const override;
    void set_position(std::uint64_t offset) override;
    bool can_reset() const override { return (_flags & CAN_RESET) != 0; }
    void reset() override;
    bool can_report_progress() const override { return can_seek(); }
    double progress() const override;
    bool can_report_size() const override { return can_seek(); }
    std::uint64_t size() const override;

private:
    std::istream &_stream;
    unsigned _flags;
    std::uint64_t _end = 0;
};

// A range of bytes in memory (for example a mapped file). Owns nothing: the memory must outlive
// the source. Reads hand out pointers into the range.
class MemorySource final : public Source {
public:
    MemorySource(const void *begin, const void *end);

    std::uint64_t try_read(void *buffer, std::uint64_t n) override;
    void read(void *buffer, std::uint64_t n) override;
    void read1(void *buffer) override;
    void read2(void *buffer) override;
    void read4(void *buffer) override;
    void read8(void *buffer) override;
    void skip(std::uint64_t n) override;
    bool can_seek() const override { return true; }
    std::uint64_t position() const override { return _offset; }
    void set_position(std::uint64_t offset) override;
    bool can_reset() const override { return true; }
    void reset() override {
        _offset = 0;
        _wrapped = false;
    }
    bool can_report_progress() const override { return true; }
    double progress() const override;
    bool can_report_size() const override { return true; }
    std::uint64_t size() const override { return _size; }
    bool is_memory() const override { return true; }
    const std::byte *read_pointer(std::uint64_t n) override {
        if (_offset <= _size && n <= _size - _offset) [[likely]] {
            const std::byte *p = _begin + _offset;
            _offset += n;
            return p;
        }
        _throw_out_of_range();
    }
    const std::byte *pointer() const override { return _begin + (_offset <= _size ? _offset : _size); }

private:
    [[noreturn]] void _throw_out_of_range() const;

    // The position is kept as an offset so that a position set beyond the end never forms an
    // out-of-range pointer; every read checks it against the size.
    const std::byte *_begin;
    std::uint64_t _size;
    std::uint64_t _offset = 0;
    bool _wrapped = false;
};

// A std::ostream. The stream's exceptions are turned on for bad, fail and end of file.
class StdSink final : public Sink {
public:
    explicit StdSink(std::ostream &stream);

    void write(const void *bytes, std::uint64_t n) override;
    void pwrite(const void *bytes, std::uint64_t n, std::uint64_t offset) override;
    bool can_seek() const override { return true; }
    std::uint64_t position() override;
    void set_position(std::uint64_t offset) override;

private:
    std::ostream &_stream;
};

// Throws a VantrelError "<prefix>:<system message for errno>".
[[noreturn]] void throw_last_error(const std::string &prefix);

} // namespace Vantrel::IO
