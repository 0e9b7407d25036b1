// Byte writers of column cells into memory and into output streams: column writers take a
// BytesWriters and write their cells without knowing where they go.
#pragma once

#include "table/bytes_writers.hpp"

#include "common/output_stream.hpp"

#include <cstdint>
#include <cstring>

namespace Vantrel::Table {

// Writes into a buffer the caller sized beforehand (row count x cell width of the columns whose
// writers it is given), advancing a cursor by each write's bytes, values back to back and
// unaligned. A write beyond the buffer raises InternalError "bytes writer overrun: <n> bytes
// past the end" before anything is copied, so a writer that writes more than it said can never
// corrupt the memory behind the buffer.
class BytesWritersToMemory final : public BytesWriters {
public:
    BytesWritersToMemory(void *start, std::uint64_t capacity)
        : _cursor(static_cast<std::uint8_t *>(start)), _end(_cursor + capacity) {}

    void write_u8(const std::uint8_t *value) override { _copy(value, 1); }
    void write_u16(const std::uint16_t *value) override { _copy(value, 2); }
    void write_u32(const std::uint32_t *value) override { _copy(value, 4); }
    void write_u64(const std::uint64_t *value) override { _copy(value, 8); }
    void write_bytes(std::uint64_t length, const void *data) override { _copy(data, length); }

    // Where the next byte goes, and the bytes still free.
    const std::uint8_t *cursor() const { return _cursor; }
    std::uint64_t remaining() const { return static_cast<std::uint64_t>(_end - _cursor); }

private:
    void _copy(const void *data, std::uint64_t length) {
        if (length > remaining()) [[unlikely]]
            _overrun(length);
        if (length != 0) std::memcpy(_cursor, data, length);
        _cursor += length;
    }
    [[noreturn]] void _overrun(std::uint64_t length) const;

    std::uint8_t *_cursor;
    std::uint8_t *_end;
};

// Writes into an output stream: each value as one element of its width, runs of bytes as
// elements of one byte. The stream's format decides how the bytes reach its sink.
class BytesWritersToStream final : public BytesWriters {
public:
    explicit BytesWritersToStream(IO::OutputStream &stream) : _stream(stream) {}

    void write_u8(const std::uint8_t *value) override { _write_value(value, 1); }
    void write_u16(const std::uint16_t *value) override { _write_value(value, 2); }
    void write_u32(const std::uint32_t *value) override { _write_value(value, 4); }
    void write_u64(const std::uint64_t *value) override { _write_value(value, 8); }
    void write_bytes(std::uint64_t length, const void *data) override;

private:
    void _write_value(const void *value, std::size_t size) {
        std::uint8_t copy[8];
        std::memcpy(copy, value, size);
        _stream.write(copy, size, 1);
    }

    IO::OutputStream &_stream;
};

} // namespace Vantrel::Table
