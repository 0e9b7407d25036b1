// Byte-level pieces of the stored period-calendar record: where a record is written to and
// read from, and the encodings it uses (little-endian integers, length-prefixed strings,
// unsigned LEB128 small numbers, nested length-prefixed blocks).
//
// A record is written through a RecordSink and read through a RecordSource. MemoryRecordSink
// and MemoryRecordSource are the local (file) form: every block is an unsigned 64-bit
// little-endian body length followed by the body. The engine's general byte streams plug in
// on the writing side by implementing RecordSink; every record is read through the core
// library's input streams, whose readers check each stored length against the bytes left and,
// where that is unknown (a remote stream over a pipe), allocate only as the bytes arrive.
#pragma once

#include "common/byte_stream.hpp"
#include "common/input_stream.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vantrel::Table::Calendar {

class RecordSink {
public:
    virtual ~RecordSink() = default;
    // Writes element_size x count bytes unchanged.
    virtual void write_bytes(const void *data, std::size_t element_size, std::size_t count) = 0;
    virtual void begin_block(std::size_t size_hint) = 0;
    virtual void end_block() = 0;
};

// Where a record is read from: a handle on an engine input stream (copies share its position).
class RecordSource {
public:
    explicit RecordSource(IO::InputStream stream) : _stream(std::move(stream)) {}

    IO::InputStream &stream() { return _stream; }
    // Reads element_size x count bytes; a record known to be cut short raises VantrelError
    // "Calendar record is cut short", other shortfalls the stream's own errors.
    void read_bytes(void *data, std::size_t element_size, std::size_t count);
    void begin_block();
    void end_block() { _stream.end_block(); }
    // Bytes left in the innermost open block (or the whole stream), when known.
    std::optional<std::uint64_t> remaining_limit() const { return _stream.remaining_limit(); }
    // VantrelError "Calendar record is cut short" when fewer than the bytes are known to be left;
    // nothing where the bytes left are unknown.
    void require(std::uint64_t bytes) const;

private:
    IO::InputStream _stream;
};

void write_u8(RecordSink &sink, std::uint8_t value);
void write_u16(RecordSink &sink, std::uint16_t value);
void write_u32(RecordSink &sink, std::uint32_t value);
// An unsigned 32-bit length counting a terminating zero byte, the bytes, the zero byte.
void write_string(RecordSink &sink, std::string_view text);
// Unsigned LEB128: 7 bits a byte, lowest group first, high bit set on all but the last.
void write_small_number(RecordSink &sink, std::uint32_t value);

std::uint8_t read_u8(RecordSource &source);
std::uint16_t read_u16(RecordSource &source);
std::uint32_t read_u32(RecordSource &source);
// The core library's binary string reader (its errors for a length of 0, a length beyond the
// bytes left or a missing zero byte).
std::string read_string(RecordSource &source);
std::uint32_t read_small_number(RecordSource &source);
// count cells of element_size bytes each, as they are stored.
std::vector<std::uint8_t> read_cells(RecordSource &source, std::size_t element_size, std::uint32_t count);

// Local form into memory.
class MemoryRecordSink : public RecordSink {
public:
    void write_bytes(const void *data, std::size_t element_size, std::size_t count) override;
    void begin_block(std::size_t size_hint) override;
    void end_block() override;
    const std::vector<std::uint8_t> &bytes() const { return _bytes; }

private:
    std::vector<std::uint8_t> _bytes;
    std::vector<std::size_t> _open_blocks;
};

namespace detail {
// Holds the memory source, so that it exists before the stream over it.
struct MemoryRecordBytes {
    MemoryRecordBytes(const std::uint8_t *data, std::size_t size) : source(data, data + size) {}
    IO::MemorySource source;
};
} // namespace detail

// Local form from memory; the bytes must outlive the source.
class MemoryRecordSource : private detail::MemoryRecordBytes, public RecordSource {
public:
    MemoryRecordSource(const std::uint8_t *data, std::size_t size);
    explicit MemoryRecordSource(const std::vector<std::uint8_t> &bytes)
        : MemoryRecordSource(bytes.data(), bytes.size()) {}
    MemoryRecordSource(const MemoryRecordSource &) = delete;
    MemoryRecordSource &operator=(const MemoryRecordSource &) = delete;
    std::uint64_t remaining() const { return *remaining_limit(); }
    std::size_t position() const { return static_cast<std::size_t>(source.position()); }
};

} // namespace Vantrel::Table::Calendar
