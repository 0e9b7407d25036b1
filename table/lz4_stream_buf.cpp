#include "table/lz4_stream_buf.hpp"

#include "common/vantrel_error.hpp"

#include <lz4.h>

#include <cstdlib>
#include <cstring>
#include <new>

static_assert(Vantrel::LZ4OutputStreamBuf::COMPRESSED_BOUND ==
                  static_cast<std::size_t>(LZ4_COMPRESSBOUND(Vantrel::LZ4OutputStreamBuf::BLOCK_BYTES)),
              "the compressed buffer holds any block");

namespace Vantrel {

namespace detail {
struct LZ4CompressionState {
    LZ4_stream_t stream;
};
struct LZ4DecompressionState {
    LZ4_streamDecode_t stream;
};
} // namespace detail

namespace {

constexpr char MALFORMED[] = "Malformed lz4 input stream";

// A zeroed block of the C allocator; std::bad_alloc when there is none.
template <class T = char>
T *allocate(std::size_t bytes) {
    void *p = std::calloc(1, bytes);
    if (!p) throw std::bad_alloc();
    return static_cast<T *>(p);
}

// The routine both buffers answer position requests with.
std::streambuf::pos_type total_position(std::streambuf::off_type offset, std::ios_base::seekdir direction,
                                        std::ios_base::openmode mode, std::uint64_t total) {
    if (offset == 0 && direction == std::ios_base::cur && (mode & std::ios_base::out))
        return std::streambuf::pos_type(static_cast<std::streambuf::off_type>(total));
    return std::streambuf::pos_type(std::streambuf::off_type(-1));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Output

LZ4OutputStreamBuf::LZ4OutputStreamBuf(std::ostream *sink) : _sink(sink) {
    try {
        _input[0] = allocate(BLOCK_BYTES);
        _input[1] = allocate(BLOCK_BYTES);
        _output = allocate(COMPRESSED_BOUND);
        _state = allocate<detail::LZ4CompressionState>(sizeof(detail::LZ4CompressionState));
    } catch (...) {
        std::free(_input[0]);
        std::free(_input[1]);
        std::free(_output);
        throw;
    }
    LZ4_initStream(&_state->stream, sizeof _state->stream);
    setp(_input[0], _input[0] + BLOCK_BYTES);
}

LZ4OutputStreamBuf::~LZ4OutputStreamBuf() {
    std::free(_input[0]);
    std::free(_input[1]);
    std::free(_output);
    std::free(_state);
}

LZ4OutputStreamBuf::int_type LZ4OutputStreamBuf::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::eof();
    sync();
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

int LZ4OutputStreamBuf::sync() {
    const int pending = static_cast<int>(pptr() - pbase());
    const int capacity = static_cast<int>(COMPRESSED_BOUND);
    int length;
    if (_first) {
        length = LZ4_compress_fast(_input[_current], _output, pending, capacity, 1);
        _first = false;
    } else {
        // The previous block stays untouched in the other buffer: it is this block's history.
        length = LZ4_compress_fast_continue(&_state->stream, _input[_current], _output, pending, capacity, 1);
    }
    // With room for the compression bound the compressor cannot fail.
    VANTREL_ASSERT(length > 0);
    const std::int32_t stored = length;
    char bytes[4];
    std::memcpy(bytes, &stored, sizeof bytes);
    _sink->write(bytes, sizeof bytes);
    _sink->write(_output, length);
    _total += static_cast<std::uint64_t>(pending);
    _current ^= 1;
    setp(_input[_current], _input[_current] + BLOCK_BYTES);
    return 0;
}

LZ4OutputStreamBuf::pos_type LZ4OutputStreamBuf::seekoff(off_type offset, std::ios_base::seekdir direction,
                                                         std::ios_base::openmode mode) {
    return total_position(offset, direction, mode, _total);
}

// ---------------------------------------------------------------------------------------------
// Input

LZ4InputStreamBuf::LZ4InputStreamBuf(std::istream *source) : _source(source) {
    try {
        _compressed = allocate(LZ4OutputStreamBuf::COMPRESSED_BOUND);
        _output[0] = allocate(OUTPUT_BYTES);
        _state = allocate<detail::LZ4DecompressionState>(sizeof(detail::LZ4DecompressionState));
    } catch (...) {
        std::free(_compressed);
        std::free(_output[0]);
        throw;
    }
    setg(_output[0], _output[0], _output[0]);
}

LZ4InputStreamBuf::~LZ4InputStreamBuf() {
    std::free(_compressed);
    std::free(_output[0]);
    std::free(_output[1]);
    std::free(_state);
}

std::size_t LZ4InputStreamBuf::_read(char *buffer, std::size_t n) {
    std::size_t got = 0;
    while (got < n && *_source) {
        _source->read(buffer + got, static_cast<std::streamsize>(n - got));
        got += static_cast<std::size_t>(_source->gcount());
    }
    return got;
}

LZ4InputStreamBuf::int_type LZ4InputStreamBuf::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    for (;;) {
        char length_bytes[4];
        const std::size_t got = _read(length_bytes, sizeof length_bytes);
        if (got == 0) return traits_type::eof();
        if (got < sizeof length_bytes) throw VantrelError(MALFORMED);
        std::int32_t length;
        std::memcpy(&length, length_bytes, sizeof length);
        // The writer never makes an empty or longer block: such a length is damage, and taking
        // it would read past the compressed buffer.
        if (length <= 0 || static_cast<std::size_t>(length) > LZ4OutputStreamBuf::COMPRESSED_BOUND)
            throw VantrelError(MALFORMED);
        if (_read(_compressed, static_cast<std::size_t>(length)) < static_cast<std::size_t>(length))
            throw VantrelError(MALFORMED);
        if (!_output[1] && _next == 1) _output[1] = allocate(OUTPUT_BYTES);
        char *destination = _output[_next];
        const int made = LZ4_decompress_safe_continue(&_state->stream, _compressed, destination, length,
                                                      static_cast<int>(OUTPUT_BYTES));
        if (made < 0) throw VantrelError(MALFORMED);
        // A block of nothing (a sync with nothing pending) leaves the history as it was: the
        // next block goes to the buffer whose turn it still is.
        if (made == 0) continue;
        _total += static_cast<std::uint64_t>(made);
        _next ^= 1;
        setg(destination, destination, destination + made);
        return traits_type::to_int_type(*destination);
    }
}

LZ4InputStreamBuf::pos_type LZ4InputStreamBuf::seekoff(off_type offset, std::ios_base::seekdir direction,
                                                       std::ios_base::openmode mode) {
    return total_position(offset, direction, mode, _total);
}

} // namespace Vantrel
