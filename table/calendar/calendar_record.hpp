// Byte-level pieces of the stored period-calendar record: where a record is written to and
// read from, and the encodings it uses (little-endian integers, length-prefixed strings,
// unsigned LEB128 small numbers, nested length-prefixed blocks).
//
// A record is written through a RecordSink and read through a RecordSource. MemoryRecordSink
// and MemoryRecordSource are the local (file) form: every block is an unsigned 64-bit
// little-endian body length followed by the body. The engine's general byte streams plug in
// by implementing the same two interfaces.
#pragma once

#include <cstddef>
#include <cstdint>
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

class RecordSource {
public:
    virtual ~RecordSource() = default;
    // Reads element_size x count bytes; a record cut short raises VantrelError.
    virtual void read_bytes(void *data, std::size_t element_size, std::size_t count) = 0;
    virtual void begin_block() = 0;
    virtual void end_block() = 0;
    // Bytes left in the innermost open block (or the whole source); bounds counts before
    // anything is allocated.
    virtual std::uint64_t remaining() const = 0;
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
std::string read_string(RecordSource &source);
std::uint32_t read_small_number(RecordSource &source);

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

// Local form from memory; the bytes must outlive the source.
class MemoryRecordSource : public RecordSource {
public:
    MemoryRecordSource(const std::uint8_t *data, std::size_t size);
    explicit MemoryRecordSource(const std::vector<std::uint8_t> &bytes)
        : MemoryRecordSource(bytes.data(), bytes.size()) {}
    void read_bytes(void *data, std::size_t element_size, std::size_t count) override;
    void begin_block() override;
    void end_block() override;
    std::uint64_t remaining() const override;
    std::size_t position() const { return _position; }

private:
    const std::uint8_t *_data;
    std::size_t _size;
    std::size_t _position = 0;
    std::vector<std::size_t> _block_ends;
};

} // namespace Vantrel::Table::Calendar
