// Variable-length unsigned 32-bit integers (unsigned LEB128): seven bits per byte, least
// significant group first; every byte but the last has its top bit set. At most five bytes.
#pragma once

#include "common/input_stream.hpp"
#include "common/output_stream.hpp"

#include <cstdint>

namespace Vantrel::IO {

// Calls emit(char) once per byte of the value's encoded form, in order.
template <class Emit>
void encode_varint(std::uint32_t value, Emit &&emit) {
    while (value >= 0x80) {
        emit(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    emit(static_cast<char>(value));
}

void binwrite_varint(OutputStream &stream, std::uint32_t value);

// Reads one value. A fifth byte with its top bit set (a sixth byte would follow) or with bits
// beyond the 32 of the value raises CorruptStreamError: no stored value is silently cut short.
std::uint32_t binread_varint(InputStream &stream);

} // namespace Vantrel::IO
