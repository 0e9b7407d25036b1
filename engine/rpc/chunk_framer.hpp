// Chunk framing of messages on a byte connection, shared by the transport kinds: a message is
// one or more chunks, each a 4-byte big-endian header (top bit: more chunks follow; low 31 bits:
// payload length, at most 65532) and its payload.
#pragma once

#include "engine/base/err_obj.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Vantrel::Rpc::detail {

using Base::err_obj;

// Where incoming bytes come from: read returns the count, 0 when the peer closed the connection,
// or a negative value with the error set.
class ChunkSource {
public:
    virtual ~ChunkSource() = default;
    virtual long read(void *buffer, std::size_t capacity, err_obj *err) = 0;
};

// Where outgoing bytes go: write sends all bytes, returns 0 or -1 with the error set.
class ChunkSink {
public:
    virtual ~ChunkSink() = default;
    virtual int write(const void *data, std::size_t length, err_obj *err) = 0;
};

class ChunkReader {
public:
    ChunkReader();

    // Reads exactly n bytes of the current message. -1 with 100058 at the message's end (nothing
    // of the next message is consumed), or with 100267 wrapping a failed read of the connection.
    int read_exact(ChunkSource &source, void *destination, std::size_t n, err_obj *err);
    // Reads up to `capacity` bytes; *got is 0 at the end of the message.
    int read_some(ChunkSource &source, void *destination, std::size_t capacity, std::size_t *got, err_obj *err);
    // Reads the rest of the current message into `out`, growing it by the bytes that arrive,
    // never by what a chunk header claims is to come. More than `limit` bytes in all fail with
    // 100055; `routine` names the caller in the errors.
    int read_rest(ChunkSource &source, std::vector<unsigned char> &out, std::size_t limit, const char *routine,
                  err_obj *err);
    // Reads and discards what is left of the current message and starts afresh.
    int skip_rest(ChunkSource &source, err_obj *err);
    // Starts a message whose first header the caller has read already.
    void begin_with_header(std::uint32_t header);
    // Bytes left in the current message when that is known (its last chunk has begun), else -1.
    std::int64_t remaining() const;
    bool in_message() const { return _in_message; }
    void reset();

private:
    int fill(ChunkSource &source, err_obj *err); // bytes added, 0 at the message's end, -1
    int next_header(ChunkSource &source, err_obj *err);
    int recv_fully(ChunkSource &source, void *destination, std::size_t n, err_obj *err);

    std::unique_ptr<unsigned char[]> _ring;
    std::size_t _pos = 0;
    std::size_t _end = 0;
    std::uint32_t _chunk_remaining = 0;
    bool _more = false;
    bool _in_message = false;
};

class ChunkWriter {
public:
    ChunkWriter();

    void begin() { _sending = true; }
    int write(ChunkSink &sink, const void *data, std::size_t length, err_obj *err);
    // Finishes the message: writes the final chunk (nothing at all for an empty message).
    int end(ChunkSink &sink, err_obj *err);
    // Gives up the message: discards the buffer; when chunks were written already, ends the
    // message with an empty final chunk.
    int abort(ChunkSink &sink, err_obj *err);
    bool sending() const { return _sending; }

private:
    int flush(ChunkSink &sink, bool more, err_obj *err);

    std::unique_ptr<unsigned char[]> _buffer; // 4 header bytes, then up to 65532 payload bytes
    std::size_t _used = 0;
    std::uint32_t _chunks_sent = 0;
    bool _sending = false;
};

} // namespace Vantrel::Rpc::detail
