// BLAKE3 in its default (unkeyed) hashing mode, with extendable output.
//
// The input is cut into 1024-byte chunks; each chunk is compressed block by block (64-byte
// blocks, 7 rounds) into a chaining value, and the chaining values are merged pairwise into a
// binary tree whose root compression gives the output. Whole chunks are hashed eight at a time
// with AVX2 when the processor has it; the result is the same either way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Vantrel {

class Blake3Hasher {
public:
    static constexpr std::size_t OUT_LEN = 32;
    static constexpr std::size_t BLOCK_LEN = 64;
    static constexpr std::size_t CHUNK_LEN = 1024;

    using Digest = std::array<std::uint8_t, OUT_LEN>;

    Blake3Hasher();

    // Adds bytes to the input. Any split of the input over calls gives the same result.
    void update(const void *data, std::size_t size);
    void update(std::string_view text) { update(text.data(), text.size()); }

    // The first 32 bytes of the output; the hasher is unchanged and may take more input.
    Digest finalize() const;
    // The first `size` bytes of the extendable output (its first 32 bytes are finalize()).
    void finalize(std::uint8_t *out, std::size_t size) const;

    // Back to the state of a new hasher.
    void reset();

private:
    struct Output;

    Output _chunk_output() const;
    void _chunk_update(const std::uint8_t *data, std::size_t size);
    std::size_t _chunk_len() const { return std::size_t(_blocks_compressed) * BLOCK_LEN + _block_len; }
    void _start_chunk(std::uint64_t counter);
    void _push_chunk_cv(const std::uint32_t cv[8], std::uint64_t total_chunks);
    // The chaining value of an aligned subtree of `chunks` (a power of two) chunks ending at
    // chunk count total_chunks.
    void _push_subtree_cv(const std::uint32_t cv[8], std::uint64_t total_chunks, std::uint64_t chunks);

    // The chunk being filled.
    std::uint32_t _cv[8];
    std::uint64_t _chunk_counter;
    std::uint8_t _block[BLOCK_LEN];
    std::uint8_t _block_len;
    std::uint8_t _blocks_compressed;

    // Chaining values of completed subtrees, largest first; at most one per bit of the chunk
    // count (2^54 chunks exceed any 64-bit byte count).
    std::uint32_t _cv_stack[54][8];
    std::uint8_t _cv_stack_len;
};

// The 32-byte hash of a byte range.
Blake3Hasher::Digest blake3(const void *data, std::size_t size);

namespace detail {
// Turns the eight-chunk AVX2 path off (false) or back on where the processor has it (true);
// for tests of the portable path on any machine.
void blake3_allow_simd(bool allow);
} // namespace detail

// Bytes as lower-case hexadecimal digits, two per byte.
std::string to_hex(const std::uint8_t *bytes, std::size_t size);
template <std::size_t N>
std::string to_hex(const std::array<std::uint8_t, N> &bytes) {
    return to_hex(bytes.data(), N);
}

} // namespace Vantrel
