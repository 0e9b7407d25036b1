#include "reader/compressed_sources.hpp"

#include <bzlib.h>

namespace Vantrel::Reader {

namespace {
constexpr std::size_t INPUT_BYTES = 65536;
}

struct Bzip2Source::State {
    bz_stream stream{};
    std::vector<char> input = std::vector<char>(INPUT_BYTES);
    bool open = false;
    bool between_streams = false;
    bool any_stream = false;
    bool finished = false;
};

Bzip2Source::Bzip2Source(const std::string &path, DecompressionLimits limits)
    : DecompressingSource(path, limits, true), _file(path), _state(std::make_unique<State>()) {
    _setup();
}

Bzip2Source::~Bzip2Source() { _shutdown(); }

void Bzip2Source::_setup() {
    _state->stream = bz_stream{};
    if (BZ2_bzDecompressInit(&_state->stream, 0, 0) != BZ_OK) throw VANTREL_INTERNAL_ERROR("cannot start the bzip2 decoder");
    _state->open = true;
    _state->between_streams = false;
    _state->any_stream = false;
    _state->finished = false;
}

void Bzip2Source::_shutdown() {
    if (_state && _state->open) BZ2_bzDecompressEnd(&_state->stream);
    if (_state) _state->open = false;
}

void Bzip2Source::reopen() {
    _shutdown();
    _file.rewind();
    _setup();
}

double Bzip2Source::progress() const {
    return _file.size() ? static_cast<double>(_file.offset()) / static_cast<double>(_file.size()) : 1.0;
}

std::size_t Bzip2Source::fill(char *target, std::size_t capacity) {
    State &s = *_state;
    if (s.finished) return 0;
    bz_stream &z = s.stream;
    // bzip2 counts in unsigned int; a larger request is served in part.
    const std::size_t n = std::min<std::size_t>(capacity, 1u << 30);
    z.next_out = target;
    z.avail_out = static_cast<unsigned>(n);
    for (;;) {
        if (z.avail_in == 0 && !_file.at_end()) {
            z.next_in = s.input.data();
            z.avail_in = static_cast<unsigned>(_file.read(s.input.data(), s.input.size()));
        }
        if (s.between_streams) {
            if (z.avail_in == 0 && _file.at_end()) {
                s.finished = true;
                return n - z.avail_out;
            }
            // Another stream follows: a fresh decoder continues on the bytes left over and into
            // the rest of the output.
            char *next_in = z.next_in;
            const unsigned avail_in = z.avail_in;
            char *next_out = z.next_out;
            const unsigned avail_out = z.avail_out;
            BZ2_bzDecompressEnd(&z);
            s.open = false;
            z = bz_stream{};
            if (BZ2_bzDecompressInit(&z, 0, 0) != BZ_OK) throw VANTREL_INTERNAL_ERROR("cannot start the bzip2 decoder");
            s.open = true;
            z.next_in = next_in;
            z.avail_in = avail_in;
            z.next_out = next_out;
            z.avail_out = avail_out;
            s.between_streams = false;
        }
        const unsigned out_before = z.avail_out;
        const int result = BZ2_bzDecompress(&z);
        if (result == BZ_STREAM_END) {
            s.between_streams = true;
            s.any_stream = true;
        } else if (result == BZ_DATA_ERROR_MAGIC) {
            fail("not bzip2 data");
        } else if (result == BZ_DATA_ERROR) {
            fail("corrupt bzip2 data");
        } else if (result != BZ_OK) {
            fail("bzip2 decoding error " + std::to_string(result));
        } else {
            if (z.avail_out == out_before && z.avail_in == 0 && _file.at_end())
                fail(_file.size() == 0 ? "not bzip2 data: the file is empty"
                                       : "the compressed data ends early (truncated bzip2 file?)");
            s.any_stream = true;
        }
        if (z.avail_out == 0) return n;
    }
}

} // namespace Vantrel::Reader
