// Writing the stream encodings: counted elements and blocks over a byte sink.
//
// LOCAL: a block is an 8-byte length placeholder, patched when the block ends, then the content.
// REMOTE: a block's content is cut into packets (8-byte length, then the bytes) and closed by 8
// zero bytes; the writer never goes back. See input_stream.hpp for the reading side.
#pragma once

#include "common/byte_stream.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <type_traits>
#include <vector>

namespace Vantrel::IO {

// The packet buffer size the system's writers pass to begin_block.
inline constexpr std::size_t DEFAULT_PACKET_SIZE = 32768;

class Encoder {
public:
    explicit Encoder(Sink &sink) : _sink(sink) {}
    Encoder(const Encoder &) = delete;
    Encoder &operator=(const Encoder &) = delete;
    virtual ~Encoder();

    virtual Format format() const = 0;
    virtual void write(const void *bytes, std::size_t element_size, StreamOffset count) = 0;
    virtual void pwrite(const void *bytes, std::size_t element_size, StreamOffset count, StreamOffset offset) = 0;
    virtual void begin_block(std::size_t packet_buffer_size) = 0;
    virtual void end_block() = 0;

    Sink &sink() const { return _sink; }

protected:
    Sink &_sink;
};

class LocalEncoder final : public Encoder {
public:
    explicit LocalEncoder(Sink &sink);
    Format format() const override { return Format::LOCAL; }
    void write(const void *bytes, std::size_t element_size, StreamOffset count) override;
    void pwrite(const void *bytes, std::size_t element_size, StreamOffset count, StreamOffset offset) override;
    // The packet buffer size is not used by this encoding.
    void begin_block(std::size_t packet_buffer_size) override;
    void end_block() override;

private:
    // The start offset (of the length placeholder) of each open block, innermost last.
    std::deque<StreamOffset> _starts;
};

class RemoteEncoder final : public Encoder {
public:
    explicit RemoteEncoder(Sink &sink) : Encoder(sink) {}
    Format format() const override { return Format::REMOTE; }
    void write(const void *bytes, std::size_t element_size, StreamOffset count) override;
    // A remote stream cannot go back: never to be called.
    void pwrite(const void *bytes, std::size_t element_size, StreamOffset count, StreamOffset offset) override;
    void begin_block(std::size_t packet_buffer_size) override;
    void end_block() override;

    struct PacketBuffer {
        explicit PacketBuffer(std::size_t size);
        std::vector<std::byte> data;
        std::size_t position = 0;
    };

private:
    void _write_internal(const std::byte *p, StreamOffset n, std::size_t level);
    std::vector<PacketBuffer> _buffers;
};

// A handle on an encoder; copies share the encoder and its open blocks.
class OutputStream {
public:
    OutputStream(Sink &sink, Format format);

    Format format() const { return _encoder->format(); }
    Sink &sink() const { return _encoder->sink(); }
    void write(const void *bytes, std::size_t element_size, StreamOffset count) {
        _encoder->write(bytes, element_size, count);
    }
    void pwrite(const void *bytes, std::size_t element_size, StreamOffset count, StreamOffset offset) {
        _encoder->pwrite(bytes, element_size, count, offset);
    }
    void begin_block(std::size_t packet_buffer_size = DEFAULT_PACKET_SIZE) { _encoder->begin_block(packet_buffer_size); }
    void end_block() { _encoder->end_block(); }

private:
    struct OutputStreamData {
        std::unique_ptr<Encoder> encoder;
    };
    std::shared_ptr<OutputStreamData> _data;
    Encoder *_encoder;
};

// One value of T, as its sizeof(T) bytes.
template <class T>
void binwrite(OutputStream &stream, const T &value) {
    static_assert(std::is_trivially_copyable_v<T>);
    stream.write(&value, sizeof(T), 1);
}

} // namespace Vantrel::IO
