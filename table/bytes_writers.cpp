#include "table/bytes_writers.hpp"

#include "common/vantrel_error.hpp"

#include <algorithm>
#include <cstring>

namespace Vantrel::Table {

BufferingWriter::BufferingWriter(std::uint64_t size_hint, FlushFunction flush, std::string what)
    : _buffer(new std::uint8_t[std::max<std::uint64_t>(1, std::min(size_hint, CAPACITY))]),
      _flush(std::move(flush)), _size_hint(size_hint), _what(std::move(what)) {
    _position = _buffer.get();
}

BufferingWriter::~BufferingWriter() = default;

void BufferingWriter::_reserve(std::uint64_t length) {
    if (length > _size_hint - _written)
        throw VANTREL_INTERNAL_ERROR(_what + " wrote more than the " + std::to_string(_size_hint) +
                                     " bytes reserved for it");
    _written += length;
}

void BufferingWriter::_write_small(const void *value, unsigned size) {
    _reserve(size);
    if (std::uint64_t(_position - _buffer.get()) + size >= _capacity) flush();
    std::memcpy(_position, value, size);
    _position += size;
}

void BufferingWriter::write_bytes(std::uint64_t length, const void *data) {
    _reserve(length);
    if (length >= _capacity) {
        flush();
        _flush(static_cast<const std::uint8_t *>(data), length);
        return;
    }
    if (length == 0) return;
    if (std::uint64_t(_position - _buffer.get()) + length >= _capacity) flush();
    std::memcpy(_position, data, length);
    _position += length;
}

void BufferingWriter::flush() {
    const std::uint64_t buffered = std::uint64_t(_position - _buffer.get());
    if (buffered == 0) return;
    _position = _buffer.get();
    _flush(_buffer.get(), buffered);
}

} // namespace Vantrel::Table
