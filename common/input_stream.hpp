// Reading the stream encodings: counted elements and blocks over a byte source.
//
// LOCAL (seekable sources, files): a block is an 8-byte length and its content; the reader jumps
// to the recorded end. REMOTE (byte streams that cannot seek): a block is a run of packets, each
// an 8-byte length and that many content bytes, closed by an empty packet (8 zero bytes).
// Outside any block both encodings are the same bytes. All values are little-endian.
//
// Every read stays inside the innermost open block: a read that would run past the block's end
// raises CorruptStreamError "block ended early" in both encodings.
#pragma once

#include "common/byte_stream.hpp"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace Vantrel::IO {

static_assert(std::endian::native == std::endian::little, "the stored formats are little-endian");

class Decoder {
public:
    explicit Decoder(Source &source) : _source(source) {}
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;
    virtual ~Decoder();

    virtual Format format() const = 0;
    // Reads element_size * count bytes.
    virtual void read(void *buffer, std::size_t element_size, StreamOffset count) = 0;
    // A pointer to the next element_size * count bytes in memory, moving past them; null when
    // the stream cannot hand out pointers (then nothing is read).
    virtual const std::byte *read_const(std::size_t element_size, StreamOffset count) = 0;
    virtual void begin_block() = 0;
    // Leaves the innermost block, whatever of its content is still unread.
    virtual void end_block() = 0;
    // An upper bound of the bytes that can still be read at the current level, when known.
    virtual std::optional<StreamOffset> remaining_limit() const = 0;

    Source &source() const { return _source; }

protected:
    Source &_source;
};

class LocalDecoder final : public Decoder {
public:
    explicit LocalDecoder(Source &source);
    Format format() const override { return Format::LOCAL; }
    void read(void *buffer, std::size_t element_size, StreamOffset count) override;
    const std::byte *read_const(std::size_t element_size, StreamOffset count) override;
    void begin_block() override;
    void end_block() override;
    std::optional<StreamOffset> remaining_limit() const override;

private:
    void _check_within_block(StreamOffset bytes) const;
    // The end offset of each open block, innermost last.
    std::deque<StreamOffset> _ends;
    // The source when it is a MemorySource: its reads then need no virtual calls.
    MemorySource *_memory;
};

class RemoteDecoder final : public Decoder {
public:
    explicit RemoteDecoder(Source &source) : Decoder(source) {}
    Format format() const override { return Format::REMOTE; }
    void read(void *buffer, std::size_t element_size, StreamOffset count) override;
    const std::byte *read_const(std::size_t, StreamOffset) override { return nullptr; }
    void begin_block() override { _remaining.push_back(NO_PACKET); }
    void end_block() override;
    std::optional<StreamOffset> remaining_limit() const override;

private:
    void _read_internal(std::byte *p, StreamOffset n, std::size_t level);
    void _skip_internal(StreamOffset n, std::size_t level);
    StreamOffset _next_packet(std::size_t level);
    // Per open block: the unread bytes of its current packet; NO_PACKET or 0 when none is open.
    std::vector<StreamOffset> _remaining;
};

// A handle on a decoder; copies share the decoder, its position and its open blocks.
class InputStream {
public:
    InputStream(Source &source, Format format);

    Format format() const { return _decoder->format(); }
    Source &source() const { return _decoder->source(); }
    void read(void *buffer, std::size_t element_size, StreamOffset count) {
        _decoder->read(buffer, element_size, count);
    }
    const std::byte *read_const(std::size_t element_size, StreamOffset count) {
        return _decoder->read_const(element_size, count);
    }
    void begin_block() { _decoder->begin_block(); }
    void end_block() { _decoder->end_block(); }

    std::optional<StreamOffset> remaining_limit() const { return _decoder->remaining_limit(); }
    // Refuses a stored count of elements that cannot fit in the bytes left: call it before
    // allocating for the elements. Raises CorruptStreamError naming what was being read.
    void check_remaining(StreamOffset count, std::size_t element_size, const char *what) const;

private:
    struct InputStreamData {
        std::unique_ptr<Decoder> decoder;
    };
    std::shared_ptr<InputStreamData> _data;
    Decoder *_decoder;
};

// One value of T, as its sizeof(T) bytes.
template <class T>
T binread(InputStream &stream) {
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    stream.read(&value, sizeof(T), 1);
    return value;
}

// count values of T stored back to back. The count is checked against the bytes left before
// anything is allocated; where that is unknown (a remote stream over a pipe), the vector grows
// only as the bytes arrive.
template <class T>
std::vector<T> binread_vector(InputStream &stream, StreamOffset count) {
    static_assert(std::is_trivially_copyable_v<T>);
    stream.check_remaining(count, sizeof(T), "array");
    std::vector<T> values;
    if (stream.remaining_limit()) {
        values.resize(static_cast<std::size_t>(count));
        if (count) stream.read(values.data(), sizeof(T), count);
        return values;
    }
    constexpr StreamOffset chunk = (StreamOffset(1) << 20) / sizeof(T) + 1;
    while (values.size() < count) {
        StreamOffset step = count - values.size() < chunk ? count - values.size() : chunk;
        std::size_t at = values.size();
        values.resize(at + static_cast<std::size_t>(step));
        stream.read(values.data() + at, sizeof(T), step);
    }
    return values;
}

} // namespace Vantrel::IO
