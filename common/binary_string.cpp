#include "common/binary_string.hpp"

#include <boost/numeric/conversion/cast.hpp>

#include <cstdlib>
#include <cstring>
#include <new>

namespace Vantrel::IO {

namespace {

std::uint32_t stored_length(std::uint64_t text_bytes) {
    return boost::numeric_cast<std::uint32_t>(text_bytes + 1);
}

// Reads L and refuses one that is 0 or larger than the bytes left.
std::uint32_t read_length(InputStream &stream) {
    auto len = binread<std::uint32_t>(stream);
    if (len == 0) throw CorruptStreamError("corrupt data: binary string with a stored length of 0");
    std::optional<StreamOffset> left = stream.remaining_limit();
    if (left && len > *left)
        throw CorruptStreamError("corrupt data: binary string of " + std::to_string(len) +
                                 " bytes runs past the end (" + std::to_string(*left) + " bytes left)");
    return len;
}

void check_terminator(const char *bytes, std::uint32_t len) {
    if (bytes[len - 1] != '\0')
        throw CorruptStreamError("corrupt data: binary string without its terminating zero byte");
}

// The L stored bytes, terminator included. Where the bytes left are unknown (a remote stream
// over a pipe) the string grows only as the bytes arrive.
std::string read_stored_bytes(InputStream &stream, std::uint32_t len) {
    std::string bytes;
    if (stream.remaining_limit()) {
        bytes.resize(len);
        stream.read(bytes.data(), 1, len);
    } else {
        constexpr std::uint32_t chunk = 1u << 20;
        while (bytes.size() < len) {
            std::uint32_t step = std::min<std::uint32_t>(chunk, len - static_cast<std::uint32_t>(bytes.size()));
            std::size_t at = bytes.size();
            bytes.resize(at + step);
            stream.read(bytes.data() + at, 1, step);
        }
    }
    check_terminator(bytes.data(), len);
    return bytes;
}

} // namespace

void binwrite_string(OutputStream &stream, const char *str) {
    VANTREL_ASSERT(str != nullptr);
    std::uint32_t len = stored_length(std::strlen(str));
    stream.write(&len, sizeof len, 1);
    stream.write(str, 1, len);
}

void binwrite_string(OutputStream &stream, const std::string &str) {
    std::uint32_t len = stored_length(str.size());
    stream.write(&len, sizeof len, 1);
    stream.write(str.c_str(), 1, len);
}

std::string binread_string(InputStream &stream) {
    std::uint32_t len = read_length(stream);
    if (stream.format() == Format::LOCAL && stream.source().is_memory()) {
        const char *bytes = reinterpret_cast<const char *>(stream.read_const(1, len));
        check_terminator(bytes, len);
        return std::string(bytes, len - 1);
    }
    std::string text = read_stored_bytes(stream, len);
    text.pop_back();
    return text;
}

char *binread_cstr_malloc(InputStream &stream) {
    std::uint32_t len = read_length(stream);
    std::string bytes = read_stored_bytes(stream, len);
    char *copy = static_cast<char *>(std::malloc(len));
    if (!copy) throw std::bad_alloc();
    std::memcpy(copy, bytes.data(), len);
    return copy;
}

const char *binread_cstr_const(InputStream &stream) {
    VANTREL_ASSERT(stream.format() == Format::LOCAL);
    VANTREL_ASSERT(stream.source().is_memory());
    std::uint32_t len = read_length(stream);
    const char *bytes = reinterpret_cast<const char *>(stream.read_const(1, len));
    check_terminator(bytes, len);
    return bytes;
}

} // namespace Vantrel::IO
