#include "common/output_stream.hpp"

#include <cstring>

namespace Vantrel::IO {

Encoder::~Encoder() = default;

// ---------------------------------------------------------------------------------------------
// LocalEncoder

LocalEncoder::LocalEncoder(Sink &sink) : Encoder(sink) { VANTREL_ASSERT(_sink.can_seek()); }

void LocalEncoder::write(const void *bytes, std::size_t element_size, StreamOffset count) {
    if (element_size == 0) return;
    VANTREL_ASSERT(count <= std::numeric_limits<StreamOffset>::max() / element_size);
    _sink.write(bytes, element_size * count);
}

void LocalEncoder::pwrite(const void *bytes, std::size_t element_size, StreamOffset count, StreamOffset offset) {
    if (element_size == 0) return;
    VANTREL_ASSERT(count <= std::numeric_limits<StreamOffset>::max() / element_size);
    _sink.pwrite(bytes, element_size * count, offset);
}

void LocalEncoder::begin_block(std::size_t) {
    _starts.push_back(_sink.position());
    const StreamOffset placeholder = 0;
    _sink.write(&placeholder, sizeof placeholder);
}

void LocalEncoder::end_block() {
    VANTREL_ASSERT(!_starts.empty());
    StreamOffset start = _starts.back();
    _starts.pop_back();
    StreamOffset end = _sink.position();
    StreamOffset length = end - start - sizeof(StreamOffset);
    _sink.set_position(start);
    _sink.write(&length, sizeof length);
    _sink.set_position(end);
}

// ---------------------------------------------------------------------------------------------
// RemoteEncoder

RemoteEncoder::PacketBuffer::PacketBuffer(std::size_t size) {
    VANTREL_ASSERT(size <= data.max_size());
    data.resize(size);
}

void RemoteEncoder::write(const void *bytes, std::size_t element_size, StreamOffset count) {
    if (element_size == 0) return;
    VANTREL_ASSERT(count <= std::numeric_limits<StreamOffset>::max() / element_size);
    _write_internal(static_cast<const std::byte *>(bytes), element_size * count, _buffers.size());
}

void RemoteEncoder::pwrite(const void *, std::size_t, StreamOffset, StreamOffset) { unreachable(); }

void RemoteEncoder::begin_block(std::size_t packet_buffer_size) { _buffers.emplace_back(packet_buffer_size); }

void RemoteEncoder::_write_internal(const std::byte *p, StreamOffset n, std::size_t level) {
    if (n == 0) return;
    if (level == 0) {
        _sink.write(p, n);
        return;
    }
    PacketBuffer &buf = _buffers[level - 1];
    // A write stays in the buffer only while it fits with at least one byte to spare.
    if (buf.data.size() - buf.position > n) {
        std::size_t size = static_cast<std::size_t>(n);
        VANTREL_ASSERT(size <= std::numeric_limits<size_t>::max() - buf.position);
        std::memcpy(buf.data.data() + buf.position, p, size);
        buf.position += size;
        return;
    }
    // The write that would fill the buffer leaves with the buffered bytes as one packet.
    StreamOffset total = buf.position + n;
    VANTREL_ASSERT(total != NO_PACKET);
    _write_internal(reinterpret_cast<const std::byte *>(&total), sizeof total, level - 1);
    _write_internal(buf.data.data(), buf.position, level - 1);
    _write_internal(p, n, level - 1);
    buf.position = 0;
}

void RemoteEncoder::end_block() {
    VANTREL_ASSERT(!_buffers.empty());
    std::size_t enclosing = _buffers.size() - 1;
    PacketBuffer &buf = _buffers.back();
    if (buf.position != 0) {
        VANTREL_ASSERT(buf.position != NO_PACKET);
        StreamOffset length = buf.position;
        _write_internal(reinterpret_cast<const std::byte *>(&length), sizeof length, enclosing);
        _write_internal(buf.data.data(), buf.position, enclosing);
    }
    const StreamOffset terminator = 0;
    _write_internal(reinterpret_cast<const std::byte *>(&terminator), sizeof terminator, enclosing);
    _buffers.pop_back();
}

// ---------------------------------------------------------------------------------------------
// OutputStream

OutputStream::OutputStream(Sink &sink, Format format) : _data(std::make_shared<OutputStreamData>()) {
    if (format == Format::LOCAL)
        _data->encoder = std::make_unique<LocalEncoder>(sink);
    else
        _data->encoder = std::make_unique<RemoteEncoder>(sink);
    _encoder = _data->encoder.get();
}

} // namespace Vantrel::IO
