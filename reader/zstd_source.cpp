#include "reader/compressed_sources.hpp"

#include <zstd.h>

namespace Vantrel::Reader {

struct ZstdSource::State {
    ZSTD_DCtx *context = nullptr;
    std::vector<char> input = std::vector<char>(ZSTD_DStreamInSize());
    ZSTD_inBuffer in{nullptr, 0, 0};
    // The decoder's last answer: 0 when a frame has just ended.
    std::size_t pending = 0;
    bool finished = false;
};

ZstdSource::ZstdSource(const std::string &path, DecompressionLimits limits)
    : DecompressingSource(path, limits, true), _file(path), _state(std::make_unique<State>()) {
    _state->context = ZSTD_createDCtx();
    if (!_state->context) fail("cannot start the zstd decoder");
    _state->in = ZSTD_inBuffer{_state->input.data(), 0, 0};
}

ZstdSource::~ZstdSource() {
    if (_state && _state->context) ZSTD_freeDCtx(_state->context);
}

void ZstdSource::reopen() {
    _file.rewind();
    ZSTD_DCtx_reset(_state->context, ZSTD_reset_session_only);
    _state->in = ZSTD_inBuffer{_state->input.data(), 0, 0};
    _state->pending = 0;
    _state->finished = false;
}

double ZstdSource::progress() const {
    return _file.size() ? static_cast<double>(_file.offset()) / static_cast<double>(_file.size()) : 1.0;
}

std::size_t ZstdSource::fill(char *target, std::size_t capacity) {
    State &s = *_state;
    if (s.finished) return 0;
    ZSTD_outBuffer out{target, capacity, 0};
    while (out.pos < out.size) {
        if (s.in.pos == s.in.size && !_file.at_end())
            s.in = ZSTD_inBuffer{s.input.data(), _file.read(s.input.data(), s.input.size()), 0};
        const std::size_t out_before = out.pos;
        const std::size_t in_before = s.in.pos;
        const std::size_t result = ZSTD_decompressStream(s.context, &out, &s.in);
        if (ZSTD_isError(result)) fail(std::string("not zstd data, or corrupt zstd data: ") + ZSTD_getErrorName(result));
        const bool progress = out.pos != out_before || s.in.pos != in_before;
        // The answer of a call that moved is kept: 0 says that a frame has just ended.
        if (progress) s.pending = result;
        if (!progress && s.in.pos == s.in.size && _file.at_end()) {
            // Nothing more comes: the data must end with a complete frame.
            if (_file.size() == 0) fail("not zstd data: the file is empty");
            if (s.pending != 0) fail("the compressed data ends early (truncated zstd file?)");
            s.finished = true;
            break;
        }
    }
    return out.pos;
}

} // namespace Vantrel::Reader
