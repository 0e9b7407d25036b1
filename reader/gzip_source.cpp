#include "reader/compressed_sources.hpp"

#include <zlib.h>

#include <cstring>

namespace Vantrel::Reader {

namespace {
constexpr std::size_t INPUT_BYTES = 65536;
}

struct GzipSource::State {
    z_stream stream{};
    std::vector<unsigned char> input = std::vector<unsigned char>(INPUT_BYTES);
    bool open = false;
    // The current member has ended; what follows must be another member (or zero padding).
    bool between_members = false;
    bool finished = false;
};

GzipSource::GzipSource(const std::string &path, DecompressionLimits limits)
    : DecompressingSource(path, limits, true), _file(path), _state(std::make_unique<State>()) {
    _start();
}

GzipSource::~GzipSource() { _finish(); }

void GzipSource::_start() {
    _state->stream = z_stream{};
    // 15 + 32: a window of 32 KiB, gzip or zlib headers recognised automatically.
    if (inflateInit2(&_state->stream, 15 + 32) != Z_OK) fail("cannot start the gzip decoder");
    _state->open = true;
    _state->between_members = false;
    _state->finished = false;
}

void GzipSource::_finish() {
    if (_state && _state->open) inflateEnd(&_state->stream);
    if (_state) _state->open = false;
}

void GzipSource::reopen() {
    _finish();
    _file.rewind();
    _start();
}

double GzipSource::progress() const {
    return _file.size() ? static_cast<double>(_file.offset()) / static_cast<double>(_file.size()) : 1.0;
}

std::size_t GzipSource::fill(char *target, std::size_t capacity) {
    State &s = *_state;
    if (s.finished) return 0;
    z_stream &z = s.stream;
    z.next_out = reinterpret_cast<Bytef *>(target);
    z.avail_out = static_cast<uInt>(capacity);
    for (;;) {
        if (z.avail_in == 0 && !_file.at_end()) {
            z.next_in = s.input.data();
            z.avail_in = static_cast<uInt>(_file.read(s.input.data(), s.input.size()));
        }
        if (s.between_members) {
            // Zero bytes after the last member are padding; anything else must start a member.
            while (z.avail_in > 0 && *z.next_in == 0) {
                ++z.next_in;
                --z.avail_in;
            }
            if (z.avail_in == 0) {
                if (_file.at_end()) {
                    s.finished = true;
                    return capacity - z.avail_out;
                }
                continue;
            }
            if (inflateReset(&z) != Z_OK) fail("cannot restart the gzip decoder");
            s.between_members = false;
        }
        const int result = inflate(&z, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            s.between_members = true;
        } else if (result == Z_BUF_ERROR) {
            // No progress possible: with the output not full, the input has run out.
            if (z.avail_out != 0 && z.avail_in == 0 && _file.at_end())
                fail(_file.size() == 0 ? "not gzip data: the file is empty"
                                       : "the compressed data ends early (truncated gzip file?)");
        } else if (result != Z_OK) {
            const std::string detail = z.msg ? z.msg : "error " + std::to_string(result);
            fail("not gzip data, or corrupt gzip data: " + detail);
        }
        if (z.avail_out == 0) return capacity;
    }
}

} // namespace Vantrel::Reader
