// Byte sinks for column writers: the cells and string tables of a Ledra file are handed to a
// BytesWriters, which appends them as they lie in memory (little-endian).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Vantrel::Table {

class BytesWriters {
public:
    virtual ~BytesWriters() = default;
    // Each appends the bytes of one value of its width as they lie in memory.
    virtual void write_u8(const std::uint8_t *value) = 0;
    virtual void write_u16(const std::uint16_t *value) = 0;
    virtual void write_u32(const std::uint32_t *value) = 0;
    virtual void write_u64(const std::uint64_t *value) = 0;
    virtual void write_bytes(std::uint64_t length, const void *data) = 0;
};

// Collects small writes in a buffer of at most 10 MiB and hands the bytes on through the flush
// function; a single write of 10 MiB or more goes through unbuffered.
//
// The size hint is the most bytes the owner will write in all: the buffer holds the smaller of
// the hint and 10 MiB, and a write that would take the total past the hint raises InternalError
// "<what> wrote more than the <hint> bytes reserved for it" before anything is copied, so a
// faulty producer can neither overrun the buffer nor spill into a neighbouring section. Owners
// that need exactly the hint check written() after the last flush.
class BufferingWriter final : public BytesWriters {
public:
    static constexpr std::uint64_t CAPACITY = 10 * 1024 * 1024;

    using FlushFunction = std::function<void(const std::uint8_t *data, std::uint64_t length)>;

    // what: names the producer in the overrun message ("column \"Sales\"").
    BufferingWriter(std::uint64_t size_hint, FlushFunction flush, std::string what = "writer");
    BufferingWriter(const BufferingWriter &) = delete;
    BufferingWriter &operator=(const BufferingWriter &) = delete;
    // Frees the buffer without flushing.
    ~BufferingWriter() override;

    void write_u8(const std::uint8_t *value) override { _write_small(value, 1); }
    void write_u16(const std::uint16_t *value) override { _write_small(value, 2); }
    void write_u32(const std::uint32_t *value) override { _write_small(value, 4); }
    void write_u64(const std::uint64_t *value) override { _write_small(value, 8); }
    void write_bytes(std::uint64_t length, const void *data) override;
    // Hands the buffered bytes to the flush function.
    void flush();

    // Bytes accepted so far (buffered or flushed).
    std::uint64_t written() const { return _written; }
    std::uint64_t size_hint() const { return _size_hint; }

private:
    void _write_small(const void *value, unsigned size);
    void _reserve(std::uint64_t length);

    std::uint64_t _capacity = CAPACITY;
    std::unique_ptr<std::uint8_t[]> _buffer;
    std::uint8_t *_position = nullptr;
    FlushFunction _flush;
    std::uint64_t _size_hint;
    std::uint64_t _written = 0;
    std::string _what;
};

} // namespace Vantrel::Table
