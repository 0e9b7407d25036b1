#include "engine/rpc/chunk_framer.hpp"

#include "engine/rpc/rpc_internal.hpp"
#include "engine/rpc/rpc_transport.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace Vantrel::Rpc::detail {

using namespace Base;

namespace {
constexpr std::size_t direct_read_threshold = 16384; // larger reads bypass the ring
}

ChunkReader::ChunkReader() : _ring(new unsigned char[rpc_chunk_buffer]) {}

void ChunkReader::reset() {
    _pos = _end = 0;
    _chunk_remaining = 0;
    _more = false;
    _in_message = false;
}

void ChunkReader::begin_with_header(std::uint32_t header) {
    reset();
    _in_message = true;
    _more = (header & rpc_chunk_more) != 0;
    _chunk_remaining = header & ~rpc_chunk_more;
}

std::int64_t ChunkReader::remaining() const {
    if (!_in_message || _more) return -1;
    return static_cast<std::int64_t>(_end - _pos) + _chunk_remaining;
}

int ChunkReader::recv_fully(ChunkSource &source, void *destination, std::size_t n, err_obj *err) {
    auto *p = static_cast<unsigned char *>(destination);
    std::size_t have = 0;
    while (have < n) {
        const long got = source.read(p + have, n - have, err);
        if (got == 0) {
            set_error(err, "bt recv_fully", __LINE__, ERR_SEVERITY_CRITICAL, ERR_TRANSPORT_CLOSED);
            return -1;
        }
        if (got < 0) return -1;
        have += static_cast<std::size_t>(got);
    }
    return 0;
}

int ChunkReader::next_header(ChunkSource &source, err_obj *err) {
    unsigned char h[4];
    if (recv_fully(source, h, 4, err) != 0) return -1;
    const std::uint32_t header = (std::uint32_t{h[0]} << 24) | (std::uint32_t{h[1]} << 16) | (std::uint32_t{h[2]} << 8) | h[3];
    _in_message = true;
    _more = (header & rpc_chunk_more) != 0;
    _chunk_remaining = header & ~rpc_chunk_more;
    return 0;
}

int ChunkReader::fill(ChunkSource &source, err_obj *err) {
    if (_pos == _end) _pos = _end = 0;
    while (_chunk_remaining == 0) {
        if (_in_message && !_more) return 0; // the message's last chunk is used up
        if (next_header(source, err) != 0) {
            wrap_error(err, "bt recv", __LINE__, ERR_SEVERITY_CRITICAL, 100267);
            return -1;
        }
    }
    const std::size_t room = rpc_chunk_buffer - _end;
    if (room == 0) return 0;
    const std::size_t want = std::min<std::size_t>(_chunk_remaining, room);
    const long got = source.read(_ring.get() + _end, want, err);
    if (got <= 0) {
        if (got == 0) set_error(err, "bt recv_fully", __LINE__, ERR_SEVERITY_CRITICAL, ERR_TRANSPORT_CLOSED);
        wrap_error(err, "bt recv", __LINE__, ERR_SEVERITY_CRITICAL, 100267);
        return -1;
    }
    _end += static_cast<std::size_t>(got);
    _chunk_remaining -= static_cast<std::uint32_t>(got);
    return static_cast<int>(got);
}

int ChunkReader::read_some(ChunkSource &source, void *destination, std::size_t capacity, std::size_t *got,
                           err_obj *err) {
    *got = 0;
    if (capacity == 0) return 0;
    if (_pos == _end) {
        // A large read goes straight from the connection into the caller's buffer.
        if (capacity >= direct_read_threshold) {
            while (_chunk_remaining == 0) {
                if (_in_message && !_more) return 0;
                if (next_header(source, err) != 0) {
                    wrap_error(err, "bt recv", __LINE__, ERR_SEVERITY_CRITICAL, 100267);
                    return -1;
                }
            }
            const long n = source.read(destination, std::min<std::size_t>(capacity, _chunk_remaining), err);
            if (n <= 0) {
                if (n == 0) set_error(err, "bt recv_fully", __LINE__, ERR_SEVERITY_CRITICAL, ERR_TRANSPORT_CLOSED);
                wrap_error(err, "bt recv", __LINE__, ERR_SEVERITY_CRITICAL, 100267);
                return -1;
            }
            _chunk_remaining -= static_cast<std::uint32_t>(n);
            *got = static_cast<std::size_t>(n);
            return 0;
        }
        const int filled = fill(source, err);
        if (filled < 0) return -1;
        if (filled == 0) return 0;
    }
    const std::size_t n = std::min(capacity, _end - _pos);
    std::memcpy(destination, _ring.get() + _pos, n);
    _pos += n;
    *got = n;
    return 0;
}

int ChunkReader::read_exact(ChunkSource &source, void *destination, std::size_t n, err_obj *err) {
    auto *p = static_cast<unsigned char *>(destination);
    std::size_t have = 0;
    while (have < n) {
        std::size_t got = 0;
        if (read_some(source, p + have, n - have, &got, err) != 0) return -1;
        if (got == 0) {
            set_error(err, "bt recv", __LINE__, ERR_SEVERITY_CRITICAL, 100058);
            return -1;
        }
        have += got;
    }
    return 0;
}

int ChunkReader::read_rest(ChunkSource &source, std::vector<unsigned char> &out, std::size_t limit,
                           const char *routine, err_obj *err) {
    for (;;) {
        // A header's length is only a claim: the buffer grows by at most one ring's worth per
        // step, so memory follows the bytes that really arrive.
        const std::int64_t known = remaining();
        if (known == 0) return 0;
        std::size_t step = known > 0 ? std::min<std::size_t>(static_cast<std::size_t>(known), rpc_chunk_buffer)
                                     : rpc_chunk_buffer;
        const std::size_t at = out.size();
        if (at + step > limit + 1) step = limit + 1 - at; // one byte past the limit tells it was passed
        try {
            out.resize(at + step);
        } catch (const std::bad_alloc &) {
            return set_error(err, routine, __LINE__, ERR_SEVERITY_CRITICAL, ERR_OUT_OF_MEMORY);
        }
        std::size_t got = 0;
        if (read_some(source, out.data() + at, step, &got, err) != 0) {
            out.resize(at);
            return -1;
        }
        out.resize(at + got);
        if (got == 0) return 0;
        if (out.size() > limit) {
            set_error(err, routine, __LINE__, ERR_SEVERITY_ERROR, ERR_DECODE);
            errobj_set_details(err, ("message longer than " + std::to_string(limit) + " bytes").c_str());
            return -1;
        }
    }
}

int ChunkReader::skip_rest(ChunkSource &source, err_obj *err) {
    if (!_in_message) {
        reset();
        return 0;
    }
    _pos = _end = 0;
    int rc = 0;
    for (;;) {
        std::size_t got = 0;
        if (read_some(source, _ring.get(), rpc_chunk_buffer, &got, err) != 0) {
            rc = -1;
            break;
        }
        if (got == 0) break;
        _pos = _end = 0;
    }
    reset();
    return rc;
}

// ---- writer ---------------------------------------------------------------------------------

ChunkWriter::ChunkWriter() : _buffer(new unsigned char[rpc_chunk_buffer]) {}

int ChunkWriter::flush(ChunkSink &sink, bool more, err_obj *err) {
    const std::uint32_t header = static_cast<std::uint32_t>(_used) | (more ? rpc_chunk_more : 0u);
    _buffer[0] = static_cast<unsigned char>(header >> 24);
    _buffer[1] = static_cast<unsigned char>(header >> 16);
    _buffer[2] = static_cast<unsigned char>(header >> 8);
    _buffer[3] = static_cast<unsigned char>(header);
    const int rc = sink.write(_buffer.get(), 4 + _used, err);
    _used = 0;
    if (rc != 0) return -1;
    ++_chunks_sent;
    return 0;
}

int ChunkWriter::write(ChunkSink &sink, const void *data, std::size_t length, err_obj *err) {
    const auto *p = static_cast<const unsigned char *>(data);
    while (_used + length > rpc_chunk_payload) {
        const std::size_t take = rpc_chunk_payload - _used;
        std::memcpy(_buffer.get() + 4 + _used, p, take);
        _used += take;
        p += take;
        length -= take;
        if (flush(sink, true, err) != 0) return -1;
    }
    if (length > 0) std::memcpy(_buffer.get() + 4 + _used, p, length);
    _used += length;
    return 0;
}

int ChunkWriter::end(ChunkSink &sink, err_obj *err) {
    _sending = false;
    if (_used == 0 && _chunks_sent == 0) return 0; // an empty message does not exist on the wire
    const int rc = flush(sink, false, err);
    _chunks_sent = 0;
    _used = 0;
    return rc;
}

int ChunkWriter::abort(ChunkSink &sink, err_obj *err) {
    _sending = false;
    _used = 0;
    int rc = 0;
    if (_chunks_sent > 0) rc = flush(sink, false, err);
    _chunks_sent = 0;
    return rc;
}

} // namespace Vantrel::Rpc::detail
