#include "common/input_stream.hpp"

#include <cstring>
#include <string>

namespace Vantrel::IO {

Decoder::~Decoder() = default;

namespace {

// Byte count of several elements: the element size must be one of the value widths.
StreamOffset element_bytes(std::size_t element_size, StreamOffset count) {
    switch (element_size) {
    case 1:
        return count;
    case 2:
        VANTREL_ASSERT(count <= std::numeric_limits<StreamOffset>::max() >> 1);
        return count << 1;
    case 4:
        VANTREL_ASSERT(count <= std::numeric_limits<StreamOffset>::max() >> 2);
        return count << 2;
    case 8:
        VANTREL_ASSERT(count <= std::numeric_limits<StreamOffset>::max() >> 3);
        return count << 3;
    default:
        unreachable();
    }
}

[[noreturn]] void block_ended_early() { throw CorruptStreamError("block ended early"); }

// No data holds a packet of 2^63 bytes or more (NO_PACKET among them): such a length is damage,
// and skipping it would ask a source for a count it cannot even express.
void check_packet_length(StreamOffset length) {
    if (length > static_cast<StreamOffset>(std::numeric_limits<std::int64_t>::max()))
        throw CorruptStreamError("corrupt block: invalid packet length");
}

} // namespace

// ---------------------------------------------------------------------------------------------
// LocalDecoder

LocalDecoder::LocalDecoder(Source &source) : Decoder(source), _memory(dynamic_cast<MemorySource *>(&source)) {
    VANTREL_ASSERT(_source.can_seek());
}

void LocalDecoder::_check_within_block(StreamOffset bytes) const {
    StreamOffset here = _memory ? _memory->position() : _source.position();
    StreamOffset end = _ends.back();
    if (here > end || bytes > end - here) block_ended_early();
}

void LocalDecoder::read(void *buffer, std::size_t element_size, StreamOffset count) {
    if (_memory) {
        // Values of a mapped file: copied straight out of the memory.
        StreamOffset bytes = count == 1 ? element_size : element_bytes(element_size, count);
        if (!_ends.empty()) _check_within_block(bytes);
        const std::byte *p = _memory->read_pointer(bytes);
        switch (bytes) {
        case 1: std::memcpy(buffer, p, 1); return;
        case 2: std::memcpy(buffer, p, 2); return;
        case 4: std::memcpy(buffer, p, 4); return;
        case 8: std::memcpy(buffer, p, 8); return;
        default:
            if (bytes) std::memcpy(buffer, p, bytes);
            return;
        }
    }
    if (count == 1) {
        if (!_ends.empty()) _check_within_block(element_size);
        switch (element_size) {
        case 1: _source.read1(buffer); return;
        case 2: _source.read2(buffer); return;
        case 4: _source.read4(buffer); return;
        case 8: _source.read8(buffer); return;
        default: _source.read(buffer, element_size); return;
        }
    }
    StreamOffset bytes = element_bytes(element_size, count);
    if (!_ends.empty()) _check_within_block(bytes);
    _source.read(buffer, bytes);
}

const std::byte *LocalDecoder::read_const(std::size_t element_size, StreamOffset count) {
    if (!_source.is_memory()) return nullptr;
    StreamOffset bytes = element_bytes(element_size, count);
    if (!_ends.empty()) _check_within_block(bytes);
    return _source.read_pointer(bytes);
}

void LocalDecoder::begin_block() {
    StreamOffset length;
    read(&length, sizeof length, 1);
    StreamOffset begin = _source.position();
    // A corrupt length must not send later reads or the end of the block outside the data.
    if (length > std::numeric_limits<StreamOffset>::max() - begin)
        throw CorruptStreamError("block runs past the end of the data");
    StreamOffset end = begin + length;
    if (!_ends.empty() && end > _ends.back())
        throw CorruptStreamError("block runs past the end of its enclosing block");
    if (_source.can_report_size() && end > _source.size())
        throw CorruptStreamError("block runs past the end of the data");
    _ends.push_back(end);
}

void LocalDecoder::end_block() {
    VANTREL_ASSERT(!_ends.empty());
    StreamOffset end = _ends.back();
    _ends.pop_back();
    _source.set_position(end);
}

std::optional<StreamOffset> LocalDecoder::remaining_limit() const {
    if (!_ends.empty()) {
        StreamOffset here = _source.position();
        return here <= _ends.back() ? _ends.back() - here : 0;
    }
    if (_source.remaining_known()) return _source.remaining();
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// RemoteDecoder

void RemoteDecoder::read(void *buffer, std::size_t element_size, StreamOffset count) {
    if (element_size == 0 || count == 0) return;
    VANTREL_ASSERT(count <= std::numeric_limits<StreamOffset>::max() / element_size);
    _read_internal(static_cast<std::byte *>(buffer), element_size * count, _remaining.size());
}

// Opens the next packet of the block at this level: its length, read from the level around it.
StreamOffset RemoteDecoder::_next_packet(std::size_t level) {
    StreamOffset length;
    _read_internal(reinterpret_cast<std::byte *>(&length), sizeof length, level - 1);
    check_packet_length(length);
    if (length == 0) block_ended_early();
    return length;
}

void RemoteDecoder::_read_internal(std::byte *p, StreamOffset n, std::size_t level) {
    if (level == 0) {
        _source.read(p, n);
        return;
    }
    while (n != 0) {
        StreamOffset &rem = _remaining[level - 1];
        if (rem == NO_PACKET || rem == 0) rem = _next_packet(level);
        if (n <= rem) {
            _read_internal(p, n, level - 1);
            _remaining[level - 1] -= n;
            return;
        }
        StreamOffset part = rem;
        _read_internal(p, part, level - 1);
        p += part;
        n -= part;
        _remaining[level - 1] = NO_PACKET;
    }
}

void RemoteDecoder::_skip_internal(StreamOffset n, std::size_t level) {
    VANTREL_ASSERT(n != NO_PACKET);
    if (level == 0) {
        _source.skip(n);
        return;
    }
    while (n != 0) {
        StreamOffset &rem = _remaining[level - 1];
        if (rem == NO_PACKET || rem == 0) rem = _next_packet(level);
        if (n <= rem) {
            _skip_internal(n, level - 1);
            _remaining[level - 1] -= n;
            return;
        }
        StreamOffset part = rem;
        _skip_internal(part, level - 1);
        n -= part;
        _remaining[level - 1] = NO_PACKET;
    }
}

void RemoteDecoder::end_block() {
    VANTREL_ASSERT(!_remaining.empty());
    StreamOffset rem = _remaining.back();
    _remaining.pop_back();
    std::size_t level = _remaining.size();
    if (rem != NO_PACKET) _skip_internal(rem, level);
    for (;;) {
        StreamOffset length;
        _read_internal(reinterpret_cast<std::byte *>(&length), sizeof length, level);
        if (length == 0) break;
        check_packet_length(length);
        _skip_internal(length, level);
    }
}

std::optional<StreamOffset> RemoteDecoder::remaining_limit() const {
    // The content of the open blocks is carried by the bytes of the source.
    if (_source.remaining_known()) return _source.remaining();
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// InputStream

InputStream::InputStream(Source &source, Format format) : _data(std::make_shared<InputStreamData>()) {
    if (format == Format::LOCAL)
        _data->decoder = std::make_unique<LocalDecoder>(source);
    else
        _data->decoder = std::make_unique<RemoteDecoder>(source);
    _decoder = _data->decoder.get();
}

void InputStream::check_remaining(StreamOffset count, std::size_t element_size, const char *what) const {
    std::optional<StreamOffset> left = remaining_limit();
    if (!left) return;
    if (element_size != 0 && count > *left / element_size)
        throw CorruptStreamError(std::string("corrupt data: ") + what + " of " + std::to_string(count) +
                                 " elements of " + std::to_string(element_size) + " bytes runs past the end (" +
                                 std::to_string(*left) + " bytes left)");
}

} // namespace Vantrel::IO
