#include "common/varint.hpp"

namespace Vantrel::IO {

void binwrite_varint(OutputStream &stream, std::uint32_t value) {
    encode_varint(value, [&stream](char byte) { stream.write(&byte, 1, 1); });
}

std::uint32_t binread_varint(InputStream &stream) {
    std::uint32_t value = 0;
    for (int shift = 0; shift < 28; shift += 7) {
        auto byte = binread<std::uint8_t>(stream);
        value |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
        if (byte < 0x80) return value;
    }
    // The fifth byte carries bits 28 to 31 and ends the value.
    auto last = binread<std::uint8_t>(stream);
    if (last & 0x80) throw CorruptStreamError("corrupt data: variable-length integer longer than five bytes");
    if (last > 0x0F) throw CorruptStreamError("corrupt data: variable-length integer does not fit in 32 bits");
    return value | (static_cast<std::uint32_t>(last) << 28);
}

} // namespace Vantrel::IO
