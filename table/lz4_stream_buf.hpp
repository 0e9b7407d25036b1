// Standard stream buffers that compress what an std::ostream writes into a stream of LZ4 blocks,
// and decompress such a stream for an std::istream (the on-disk result cache's entry files).
//
// The block stream: blocks back to back, each a signed 32-bit little-endian length L and L bytes
// of one block in the LZ4 block format; no header, no end mark, no checksum. A block holds at
// most 65,536 bytes of data, so L is at most 65,809. Blocks are linked: from the third on, a
// block may copy from the data of the block before it (the first is compressed on its own and
// the streaming state, empty until then, first serves the second).
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <streambuf>

namespace Vantrel {

namespace detail {
struct LZ4CompressionState;
struct LZ4DecompressionState;
} // namespace detail

class LZ4OutputStreamBuf : public std::streambuf {
public:
    // The bytes of data a block holds at most, and the bound of its compressed length.
    static constexpr std::size_t BLOCK_BYTES = 65536;
    static constexpr std::size_t COMPRESSED_BOUND = BLOCK_BYTES + BLOCK_BYTES / 255 + 16;

    // The sink is not owned and must outlive the buffer.
    explicit LZ4OutputStreamBuf(std::ostream *sink);
    LZ4OutputStreamBuf(const LZ4OutputStreamBuf &) = delete;
    LZ4OutputStreamBuf &operator=(const LZ4OutputStreamBuf &) = delete;
    // Frees the buffers without compressing what is pending: the owner syncs (or flushes its
    // stream) first.
    ~LZ4OutputStreamBuf() override;

protected:
    // Compresses the full put area as a block, then starts the next one with c.
    int_type overflow(int_type c) override;
    // Compresses the pending bytes as one block and writes it to the sink (also when nothing is
    // pending: a block of length 1 that decompresses to nothing). The sink's state is the
    // owner's to check.
    int sync() override;
    // Only the current output position is answered: the bytes compressed so far (pending bytes
    // not counted). Everything else is the invalid position -1.
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode mode) override;

private:
    std::ostream *_sink;
    char *_input[2] = {nullptr, nullptr};
    char *_output = nullptr;
    detail::LZ4CompressionState *_state = nullptr;
    int _current = 0;
    bool _first = true;
    std::uint64_t _total = 0;
};

class LZ4InputStreamBuf : public std::streambuf {
public:
    // The most bytes one block may decompress to.
    static constexpr std::size_t OUTPUT_BYTES = 1048576;

    // The source is not owned and must outlive the buffer.
    explicit LZ4InputStreamBuf(std::istream *source);
    LZ4InputStreamBuf(const LZ4InputStreamBuf &) = delete;
    LZ4InputStreamBuf &operator=(const LZ4InputStreamBuf &) = delete;
    ~LZ4InputStreamBuf() override;

protected:
    // The next byte; at the end of the get area the next block is read and decompressed.
    // End of file when the source ends at a block boundary. A length outside 1 .. 65,809, a
    // length or block cut short by the end of the source, or a block that does not decompress
    // raises VantrelError "Malformed lz4 input stream". Blocks that decompress to nothing are
    // passed over.
    int_type underflow() override;
    // As the output buffer's: only offset 0 from the current position in output mode answers
    // (with the bytes decompressed so far); input positions cannot be asked for or changed.
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode mode) override;

private:
    // Reads up to n bytes, fewer only at the end of the source.
    std::size_t _read(char *buffer, std::size_t n);

    std::istream *_source;
    char *_compressed = nullptr;
    char *_output[2] = {nullptr, nullptr};
    detail::LZ4DecompressionState *_state = nullptr;
    int _next = 0;
    std::uint64_t _total = 0;
};

} // namespace Vantrel
