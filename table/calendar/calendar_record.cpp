#include "table/calendar/calendar_record.hpp"

#include "common/binary_string.hpp"
#include "common/vantrel_error.hpp"

#include <cstring>
#include <limits>

namespace Vantrel::Table::Calendar {

namespace {
[[noreturn]] void cut_short() { throw VantrelError("Calendar record is cut short"); }
} // namespace

void write_u8(RecordSink &sink, std::uint8_t value) { sink.write_bytes(&value, 1, 1); }

void write_u16(RecordSink &sink, std::uint16_t value) {
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    sink.write_bytes(bytes, 1, 2);
}

void write_u32(RecordSink &sink, std::uint32_t value) {
    std::uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    sink.write_bytes(bytes, 1, 4);
}

void write_string(RecordSink &sink, std::string_view text) {
    if (text.size() >= std::numeric_limits<std::uint32_t>::max())
        throw VantrelError("String of " + std::to_string(text.size()) + " bytes is too long to write");
    write_u32(sink, static_cast<std::uint32_t>(text.size() + 1));
    sink.write_bytes(text.data(), 1, text.size());
    write_u8(sink, 0);
}

void write_small_number(RecordSink &sink, std::uint32_t value) {
    std::uint8_t bytes[5];
    std::size_t n = 0;
    do {
        std::uint8_t byte = value & 0x7F;
        value >>= 7;
        if (value != 0) byte |= 0x80;
        bytes[n++] = byte;
    } while (value != 0);
    sink.write_bytes(bytes, 1, n);
}

std::uint8_t read_u8(RecordSource &source) {
    std::uint8_t value;
    source.read_bytes(&value, 1, 1);
    return value;
}

std::uint16_t read_u16(RecordSource &source) {
    std::uint8_t bytes[2];
    source.read_bytes(bytes, 1, 2);
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

std::uint32_t read_u32(RecordSource &source) {
    std::uint8_t bytes[4];
    source.read_bytes(bytes, 1, 4);
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

std::string read_string(RecordSource &source) {
    source.require(4); // the length itself
    return IO::binread_string(source.stream());
}

std::vector<std::uint8_t> read_cells(RecordSource &source, std::size_t element_size, std::uint32_t count) {
    const std::uint64_t bytes = static_cast<std::uint64_t>(element_size) * count;
    source.require(bytes);
    return IO::binread_vector<std::uint8_t>(source.stream(), bytes);
}

std::uint32_t read_small_number(RecordSource &source) {
    std::uint32_t value = 0;
    for (int i = 0; i < 5; ++i) {
        const std::uint8_t byte = read_u8(source);
        if (i == 4 && (byte & 0xF0) != 0) throw VantrelError("Calendar record holds a number beyond 32 bits");
        value |= static_cast<std::uint32_t>(byte & 0x7F) << (7 * i);
        if ((byte & 0x80) == 0) return value;
    }
    throw VantrelError("Calendar record holds a number beyond 32 bits");
}

void MemoryRecordSink::write_bytes(const void *data, std::size_t element_size, std::size_t count) {
    const std::size_t size = element_size * count;
    if (element_size != 0 && size / element_size != count) throw VANTREL_INTERNAL_ERROR("record write too large");
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    _bytes.insert(_bytes.end(), bytes, bytes + size);
}

void MemoryRecordSink::begin_block(std::size_t) {
    _open_blocks.push_back(_bytes.size());
    _bytes.resize(_bytes.size() + 8, 0);
}

void MemoryRecordSink::end_block() {
    VANTREL_ASSERT(!_open_blocks.empty());
    const std::size_t start = _open_blocks.back();
    _open_blocks.pop_back();
    const std::uint64_t length = _bytes.size() - start - 8;
    for (int i = 0; i < 8; ++i) _bytes[start + i] = static_cast<std::uint8_t>(length >> (8 * i));
}

void RecordSource::require(std::uint64_t bytes) const {
    const std::optional<std::uint64_t> left = _stream.remaining_limit();
    if (left && bytes > *left) cut_short();
}

void RecordSource::read_bytes(void *data, std::size_t element_size, std::size_t count) {
    const std::size_t size = element_size * count;
    if (element_size != 0 && size / element_size != count) cut_short();
    require(size);
    if (size != 0) _stream.read(data, 1, size);
}

void RecordSource::begin_block() {
    // The local form starts a block with its 8-byte length; the remote form reads its packets
    // as the block's bytes are asked for.
    if (_stream.format() == IO::Format::LOCAL) require(8);
    _stream.begin_block();
}

MemoryRecordSource::MemoryRecordSource(const std::uint8_t *data, std::size_t size)
    : detail::MemoryRecordBytes(data, size), RecordSource(IO::InputStream(source, IO::Format::LOCAL)) {}

} // namespace Vantrel::Table::Calendar
