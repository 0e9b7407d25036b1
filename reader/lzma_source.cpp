#include "reader/compressed_sources.hpp"

#include "types/numeric_format.hpp"

#include <lzma.h>

namespace Vantrel::Reader {

namespace {
constexpr std::size_t INPUT_BYTES = 65536;
}

struct LzmaSource::State {
    lzma_stream stream = LZMA_STREAM_INIT;
    std::vector<std::uint8_t> input = std::vector<std::uint8_t>(INPUT_BYTES);
    bool open = false;
    bool finished = false;
};

LzmaSource::LzmaSource(const std::string &path, DecompressionLimits limits)
    : DecompressingSource(path, limits, true), _file(path), _state(std::make_unique<State>()) {
    _setup();
}

LzmaSource::~LzmaSource() {
    if (_state && _state->open) lzma_end(&_state->stream);
}

void LzmaSource::_setup() {
    _state->stream = LZMA_STREAM_INIT;
    // Concatenated .xz streams read as one; the decoder may use at most the memory limit.
    if (lzma_stream_decoder(&_state->stream, _limits.xz_memory_limit, LZMA_CONCATENATED) != LZMA_OK)
        throw VANTREL_INTERNAL_ERROR("cannot start the xz decoder");
    _state->open = true;
    _state->finished = false;
}

void LzmaSource::reopen() {
    if (_state->open) lzma_end(&_state->stream);
    _state->open = false;
    _file.rewind();
    _setup();
}

double LzmaSource::progress() const {
    return _file.size() ? static_cast<double>(_file.offset()) / static_cast<double>(_file.size()) : 1.0;
}

std::size_t LzmaSource::fill(char *target, std::size_t capacity) {
    State &s = *_state;
    if (s.finished) return 0;
    lzma_stream &z = s.stream;
    z.next_out = reinterpret_cast<std::uint8_t *>(target);
    z.avail_out = capacity;
    for (;;) {
        if (z.avail_in == 0 && !_file.at_end()) {
            z.next_in = s.input.data();
            z.avail_in = _file.read(s.input.data(), s.input.size());
        }
        const lzma_ret result = lzma_code(&z, z.avail_in == 0 && _file.at_end() ? LZMA_FINISH : LZMA_RUN);
        switch (result) {
        case LZMA_OK: break;
        case LZMA_STREAM_END: s.finished = true; return capacity - z.avail_out;
        case LZMA_MEMLIMIT_ERROR:
            fail("the xz data needs more than " + format_count(static_cast<std::int64_t>(_limits.xz_memory_limit)) +
                 " bytes of memory to decompress");
        case LZMA_FORMAT_ERROR: fail("not xz data");
        case LZMA_OPTIONS_ERROR: fail("unsupported xz options");
        case LZMA_DATA_ERROR: fail("corrupt xz data");
        case LZMA_BUF_ERROR:
            fail(_file.size() == 0 ? "not xz data: the file is empty" : "the compressed data ends early (truncated xz file?)");
        default: fail("xz decoding error " + std::to_string(static_cast<int>(result)));
        }
        if (z.avail_out == 0) return capacity;
    }
}

} // namespace Vantrel::Reader
