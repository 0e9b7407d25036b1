#include "common/blake3.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VANTREL_BLAKE3_X86 1
#endif

namespace Vantrel {

namespace {

constexpr std::uint32_t IV[8] = {0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A,
                                 0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};

enum : std::uint8_t {
    CHUNK_START = 1,
    CHUNK_END = 2,
    PARENT = 4,
    ROOT = 8,
};

// The message word order of each of the seven rounds: round 0 takes the words in order, and
// each further round applies the fixed permutation to the previous round's order.
struct Schedule {
    std::uint8_t order[7][16];
};

constexpr Schedule make_schedule() {
    constexpr std::uint8_t permutation[16] = {2, 6, 3, 10, 7, 0, 4, 13, 1, 11, 12, 5, 9, 14, 15, 8};
    Schedule s{};
    for (std::uint8_t i = 0; i < 16; ++i) s.order[0][i] = i;
    for (int r = 1; r < 7; ++r)
        for (int i = 0; i < 16; ++i) s.order[r][i] = s.order[r - 1][permutation[i]];
    return s;
}

constexpr Schedule SCHEDULE = make_schedule();

inline std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

inline std::uint32_t load32(const std::uint8_t *p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

inline void store32(std::uint8_t *p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

[[gnu::always_inline]] inline void g(std::uint32_t *v, int a, int b, int c, int d, std::uint32_t x, std::uint32_t y) {
    v[a] = v[a] + v[b] + x;
    v[d] = rotr(v[d] ^ v[a], 16);
    v[c] = v[c] + v[d];
    v[b] = rotr(v[b] ^ v[c], 12);
    v[a] = v[a] + v[b] + y;
    v[d] = rotr(v[d] ^ v[a], 8);
    v[c] = v[c] + v[d];
    v[b] = rotr(v[b] ^ v[c], 7);
}

// One round with its message order fixed at compile time, so that every index is a constant
// and the state and message stay in registers.
template <int R>
[[gnu::always_inline]] inline void round_function(std::uint32_t *v, const std::uint32_t *m) {
    constexpr const std::uint8_t *s = SCHEDULE.order[R];
    g(v, 0, 4, 8, 12, m[s[0]], m[s[1]]);
    g(v, 1, 5, 9, 13, m[s[2]], m[s[3]]);
    g(v, 2, 6, 10, 14, m[s[4]], m[s[5]]);
    g(v, 3, 7, 11, 15, m[s[6]], m[s[7]]);
    g(v, 0, 5, 10, 15, m[s[8]], m[s[9]]);
    g(v, 1, 6, 11, 12, m[s[10]], m[s[11]]);
    g(v, 2, 7, 8, 13, m[s[12]], m[s[13]]);
    g(v, 3, 4, 9, 14, m[s[14]], m[s[15]]);
}

// The 16-word state after the seven rounds, before the output feed-forward.
inline void compress_rounds(std::uint32_t v[16], const std::uint32_t cv[8], const std::uint8_t block[64],
                            std::uint8_t block_len, std::uint64_t counter, std::uint8_t flags) {
    std::uint32_t m[16];
    for (int i = 0; i < 16; ++i) m[i] = load32(block + 4 * i);
    for (int i = 0; i < 8; ++i) v[i] = cv[i];
    v[8] = IV[0];
    v[9] = IV[1];
    v[10] = IV[2];
    v[11] = IV[3];
    v[12] = std::uint32_t(counter);
    v[13] = std::uint32_t(counter >> 32);
    v[14] = block_len;
    v[15] = flags;
    round_function<0>(v, m);
    round_function<1>(v, m);
    round_function<2>(v, m);
    round_function<3>(v, m);
    round_function<4>(v, m);
    round_function<5>(v, m);
    round_function<6>(v, m);
}

// Replaces cv by the chaining value of the block.
void compress_in_place(std::uint32_t cv[8], const std::uint8_t block[64], std::uint8_t block_len,
                       std::uint64_t counter, std::uint8_t flags) {
    std::uint32_t v[16];
    compress_rounds(v, cv, block, block_len, counter, flags);
    for (int i = 0; i < 8; ++i) cv[i] = v[i] ^ v[i + 8];
}

// The full 64-byte output of one compression (used for root output blocks).
void compress_xof(const std::uint32_t cv[8], const std::uint8_t block[64], std::uint8_t block_len,
                  std::uint64_t counter, std::uint8_t flags, std::uint8_t out[64]) {
    std::uint32_t v[16];
    compress_rounds(v, cv, block, block_len, counter, flags);
    for (int i = 0; i < 8; ++i) {
        store32(out + 4 * i, v[i] ^ v[i + 8]);
        store32(out + 32 + 4 * i, v[i + 8] ^ cv[i]);
    }
}

// The chaining value of one whole chunk.
void hash_chunk_portable(const std::uint8_t *chunk, std::uint64_t counter, std::uint32_t out[8]) {
    std::memcpy(out, IV, sizeof IV);
    for (std::size_t b = 0; b < Blake3Hasher::CHUNK_LEN / Blake3Hasher::BLOCK_LEN; ++b) {
        std::uint8_t flags = 0;
        if (b == 0) flags |= CHUNK_START;
        if (b == Blake3Hasher::CHUNK_LEN / Blake3Hasher::BLOCK_LEN - 1) flags |= CHUNK_END;
        compress_in_place(out, chunk + b * Blake3Hasher::BLOCK_LEN, Blake3Hasher::BLOCK_LEN, counter, flags);
    }
}

#ifdef VANTREL_BLAKE3_X86

// Eight whole chunks at once: lane i of every vector belongs to chunk i.
#define VANTREL_AVX2 __attribute__((target("avx2")))

VANTREL_AVX2 inline __m256i add(__m256i a, __m256i b) { return _mm256_add_epi32(a, b); }
VANTREL_AVX2 inline __m256i xor_(__m256i a, __m256i b) { return _mm256_xor_si256(a, b); }
VANTREL_AVX2 inline __m256i rot16(__m256i x) {
    const __m256i shuffle = _mm256_set_epi8(13, 12, 15, 14, 9, 8, 11, 10, 5, 4, 7, 6, 1, 0, 3, 2, 13, 12, 15, 14, 9,
                                            8, 11, 10, 5, 4, 7, 6, 1, 0, 3, 2);
    return _mm256_shuffle_epi8(x, shuffle);
}
VANTREL_AVX2 inline __m256i rot8(__m256i x) {
    const __m256i shuffle = _mm256_set_epi8(12, 15, 14, 13, 8, 11, 10, 9, 4, 7, 6, 5, 0, 3, 2, 1, 12, 15, 14, 13, 8,
                                            11, 10, 9, 4, 7, 6, 5, 0, 3, 2, 1);
    return _mm256_shuffle_epi8(x, shuffle);
}
VANTREL_AVX2 inline __m256i rot12(__m256i x) { return _mm256_or_si256(_mm256_srli_epi32(x, 12), _mm256_slli_epi32(x, 20)); }
VANTREL_AVX2 inline __m256i rot7(__m256i x) { return _mm256_or_si256(_mm256_srli_epi32(x, 7), _mm256_slli_epi32(x, 25)); }

[[gnu::always_inline]] VANTREL_AVX2 inline void g8(__m256i *v, int a, int b, int c, int d, __m256i x, __m256i y) {
    v[a] = add(add(v[a], v[b]), x);
    v[d] = rot16(xor_(v[d], v[a]));
    v[c] = add(v[c], v[d]);
    v[b] = rot12(xor_(v[b], v[c]));
    v[a] = add(add(v[a], v[b]), y);
    v[d] = rot8(xor_(v[d], v[a]));
    v[c] = add(v[c], v[d]);
    v[b] = rot7(xor_(v[b], v[c]));
}

template <int R>
[[gnu::always_inline]] VANTREL_AVX2 inline void round8(__m256i *v, const __m256i *m) {
    constexpr const std::uint8_t *s = SCHEDULE.order[R];
    g8(v, 0, 4, 8, 12, m[s[0]], m[s[1]]);
    g8(v, 1, 5, 9, 13, m[s[2]], m[s[3]]);
    g8(v, 2, 6, 10, 14, m[s[4]], m[s[5]]);
    g8(v, 3, 7, 11, 15, m[s[6]], m[s[7]]);
    g8(v, 0, 5, 10, 15, m[s[8]], m[s[9]]);
    g8(v, 1, 6, 11, 12, m[s[10]], m[s[11]]);
    g8(v, 2, 7, 8, 13, m[s[12]], m[s[13]]);
    g8(v, 3, 4, 9, 14, m[s[14]], m[s[15]]);
}

// Transposes an 8x8 matrix of 32-bit words held as eight rows.
VANTREL_AVX2 inline void transpose8(__m256i r[8]) {
    __m256i t0 = _mm256_unpacklo_epi32(r[0], r[1]);
    __m256i t1 = _mm256_unpackhi_epi32(r[0], r[1]);
    __m256i t2 = _mm256_unpacklo_epi32(r[2], r[3]);
    __m256i t3 = _mm256_unpackhi_epi32(r[2], r[3]);
    __m256i t4 = _mm256_unpacklo_epi32(r[4], r[5]);
    __m256i t5 = _mm256_unpackhi_epi32(r[4], r[5]);
    __m256i t6 = _mm256_unpacklo_epi32(r[6], r[7]);
    __m256i t7 = _mm256_unpackhi_epi32(r[6], r[7]);
    __m256i u0 = _mm256_unpacklo_epi64(t0, t2);
    __m256i u1 = _mm256_unpackhi_epi64(t0, t2);
    __m256i u2 = _mm256_unpacklo_epi64(t1, t3);
    __m256i u3 = _mm256_unpackhi_epi64(t1, t3);
    __m256i u4 = _mm256_unpacklo_epi64(t4, t6);
    __m256i u5 = _mm256_unpackhi_epi64(t4, t6);
    __m256i u6 = _mm256_unpacklo_epi64(t5, t7);
    __m256i u7 = _mm256_unpackhi_epi64(t5, t7);
    r[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
    r[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
    r[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
    r[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
    r[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
    r[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
    r[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
    r[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}

// Eight inputs at once, each `blocks` blocks long at `stride` bytes from the previous one:
// whole chunks (16 blocks, counters counter .. counter + 7) or parent nodes (1 block, counter 0).
VANTREL_AVX2 void hash8_avx2(const std::uint8_t *input, std::size_t stride, std::size_t blocks, std::uint64_t counter,
                             bool increment_counter, std::uint8_t flags, std::uint8_t flags_start,
                             std::uint8_t flags_end, std::uint32_t out[8][8]) {
    __m256i h[8];
    for (int i = 0; i < 8; ++i) h[i] = _mm256_set1_epi32(static_cast<int>(IV[i]));
    alignas(32) std::uint32_t lo[8], hi[8];
    for (int i = 0; i < 8; ++i) {
        const std::uint64_t c = counter + (increment_counter ? i : 0);
        lo[i] = std::uint32_t(c);
        hi[i] = std::uint32_t(c >> 32);
    }
    const __m256i counter_lo = _mm256_load_si256(reinterpret_cast<const __m256i *>(lo));
    const __m256i counter_hi = _mm256_load_si256(reinterpret_cast<const __m256i *>(hi));
    const __m256i block_len = _mm256_set1_epi32(static_cast<int>(Blake3Hasher::BLOCK_LEN));
    for (std::size_t b = 0; b < blocks; ++b) {
        // Message words: m[w] lane i = word w of block b of input i.
        __m256i m[16];
        for (int i = 0; i < 8; ++i) {
            const std::uint8_t *p = input + i * stride + b * Blake3Hasher::BLOCK_LEN;
            m[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
            m[i + 8] = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32));
        }
        transpose8(m);
        transpose8(m + 8);
        std::uint8_t block_flags = flags;
        if (b == 0) block_flags |= flags_start;
        if (b + 1 == blocks) block_flags |= flags_end;
        __m256i v[16] = {h[0],
                         h[1],
                         h[2],
                         h[3],
                         h[4],
                         h[5],
                         h[6],
                         h[7],
                         _mm256_set1_epi32(static_cast<int>(IV[0])),
                         _mm256_set1_epi32(static_cast<int>(IV[1])),
                         _mm256_set1_epi32(static_cast<int>(IV[2])),
                         _mm256_set1_epi32(static_cast<int>(IV[3])),
                         counter_lo,
                         counter_hi,
                         block_len,
                         _mm256_set1_epi32(block_flags)};
        round8<0>(v, m);
        round8<1>(v, m);
        round8<2>(v, m);
        round8<3>(v, m);
        round8<4>(v, m);
        round8<5>(v, m);
        round8<6>(v, m);
        for (int i = 0; i < 8; ++i) h[i] = xor_(v[i], v[i + 8]);
    }
    transpose8(h);
    for (int i = 0; i < 8; ++i) _mm256_storeu_si256(reinterpret_cast<__m256i *>(out[i]), h[i]);
}

std::atomic<bool> simd_allowed{true};

bool have_avx2() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 && simd_allowed.load(std::memory_order_relaxed);
}

#endif

} // namespace

// What the last compression of a node takes; it gives the node's chaining value or, for the
// root, the output bytes.
struct Blake3Hasher::Output {
    std::uint32_t input_cv[8];
    std::uint8_t block[BLOCK_LEN];
    std::uint8_t block_len;
    std::uint64_t counter;
    std::uint8_t flags;

    void chaining_value(std::uint32_t cv[8]) const {
        std::memcpy(cv, input_cv, sizeof input_cv);
        compress_in_place(cv, block, block_len, counter, flags);
    }

    void root_bytes(std::uint8_t *out, std::size_t size) const {
        std::uint8_t buffer[64];
        for (std::uint64_t output_block = 0; size > 0; ++output_block) {
            compress_xof(input_cv, block, block_len, output_block, flags | ROOT, buffer);
            const std::size_t take = std::min<std::size_t>(size, 64);
            std::memcpy(out, buffer, take);
            out += take;
            size -= take;
        }
    }

    static Output parent(const std::uint32_t left[8], const std::uint32_t right[8]) {
        Output o;
        std::memcpy(o.input_cv, IV, sizeof IV);
        for (int i = 0; i < 8; ++i) {
            store32(o.block + 4 * i, left[i]);
            store32(o.block + 32 + 4 * i, right[i]);
        }
        o.block_len = BLOCK_LEN;
        o.counter = 0;
        o.flags = PARENT;
        return o;
    }
};

Blake3Hasher::Blake3Hasher() { reset(); }

void Blake3Hasher::reset() {
    _start_chunk(0);
    _cv_stack_len = 0;
}

void Blake3Hasher::_start_chunk(std::uint64_t counter) {
    std::memcpy(_cv, IV, sizeof IV);
    _chunk_counter = counter;
    std::memset(_block, 0, sizeof _block);
    _block_len = 0;
    _blocks_compressed = 0;
}

void Blake3Hasher::_chunk_update(const std::uint8_t *data, std::size_t size) {
    while (size > 0) {
        if (_block_len == BLOCK_LEN) {
            // A full block is compressed only once more input shows it is not the chunk's last.
            compress_in_place(_cv, _block, BLOCK_LEN, _chunk_counter, _blocks_compressed == 0 ? CHUNK_START : 0);
            ++_blocks_compressed;
            std::memset(_block, 0, sizeof _block);
            _block_len = 0;
        }
        const std::size_t take = std::min(size, BLOCK_LEN - _block_len);
        std::memcpy(_block + _block_len, data, take);
        _block_len = static_cast<std::uint8_t>(_block_len + take);
        data += take;
        size -= take;
    }
}

Blake3Hasher::Output Blake3Hasher::_chunk_output() const {
    Output o;
    std::memcpy(o.input_cv, _cv, sizeof _cv);
    std::memcpy(o.block, _block, sizeof _block);
    o.block_len = _block_len;
    o.counter = _chunk_counter;
    o.flags = static_cast<std::uint8_t>((_blocks_compressed == 0 ? CHUNK_START : 0) | CHUNK_END);
    return o;
}

// Adds the chaining value of chunk number total_chunks - 1 and merges every subtree that it
// completes: one merge per trailing zero bit of the chunk count.
void Blake3Hasher::_push_subtree_cv(const std::uint32_t cv[8], std::uint64_t total_chunks, std::uint64_t chunks) {
    // A whole aligned subtree of 2^k chunks stands where its k levels of merges would have ended.
    while (chunks > 1) {
        total_chunks >>= 1;
        chunks >>= 1;
    }
    _push_chunk_cv(cv, total_chunks);
}

void Blake3Hasher::_push_chunk_cv(const std::uint32_t cv[8], std::uint64_t total_chunks) {
    std::uint32_t merged[8];
    std::memcpy(merged, cv, sizeof merged);
    while ((total_chunks & 1) == 0) {
        --_cv_stack_len;
        Output::parent(_cv_stack[_cv_stack_len], merged).chaining_value(merged);
        total_chunks >>= 1;
    }
    std::memcpy(_cv_stack[_cv_stack_len], merged, sizeof merged);
    ++_cv_stack_len;
}

void Blake3Hasher::update(const void *data, std::size_t size) {
    const auto *p = static_cast<const std::uint8_t *>(data);
    while (size > 0) {
        if (_chunk_len() == CHUNK_LEN) {
            // More input follows, so the full chunk is not the root.
            std::uint32_t cv[8];
            _chunk_output().chaining_value(cv);
            const std::uint64_t total = _chunk_counter + 1;
            _push_chunk_cv(cv, total);
            _start_chunk(total);
        }
        if (_chunk_len() == 0 && size > CHUNK_LEN) {
            // Whole chunks straight from the input, keeping at least one byte back for the
            // chunk state: the last chunk may be the root and is finished by finalize.
            std::size_t chunks = (size - 1) / CHUNK_LEN;
#ifdef VANTREL_BLAKE3_X86
            if (have_avx2()) {
                // Aligned subtrees of 8 to 64 chunks: their chunks and all but their top parents
                // are compressed eight at a time, and the subtree enters the stack whole.
                while (chunks >= 8) {
                    std::size_t batch = 64;
                    while (batch > chunks || (_chunk_counter & (batch - 1)) != 0) batch >>= 1;
                    if (batch < 8) break;
                    alignas(32) std::uint32_t cvs[64][8];
                    for (std::size_t k = 0; k < batch; k += 8)
                        hash8_avx2(p + k * CHUNK_LEN, CHUNK_LEN, CHUNK_LEN / BLOCK_LEN, _chunk_counter + k, true, 0,
                                   CHUNK_START, CHUNK_END, &cvs[k]);
                    std::size_t level = batch;
                    while (level >= 16) {
                        for (std::size_t k = 0; k < level / 2; k += 8)
                            hash8_avx2(reinterpret_cast<const std::uint8_t *>(cvs[2 * k]), BLOCK_LEN, 1, 0, false,
                                       PARENT, 0, 0, &cvs[k]);
                        level /= 2;
                    }
                    for (; level > 1; level /= 2)
                        for (std::size_t k = 0; k < level / 2; ++k)
                            Output::parent(cvs[2 * k], cvs[2 * k + 1]).chaining_value(cvs[k]);
                    _chunk_counter += batch;
                    _push_subtree_cv(cvs[0], _chunk_counter, batch);
                    p += batch * CHUNK_LEN;
                    size -= batch * CHUNK_LEN;
                    chunks -= batch;
                }
            }
#endif
            for (; chunks > 0; --chunks) {
                std::uint32_t cv[8];
                hash_chunk_portable(p, _chunk_counter, cv);
                _push_chunk_cv(cv, _chunk_counter + 1);
                ++_chunk_counter;
                p += CHUNK_LEN;
                size -= CHUNK_LEN;
            }
            _start_chunk(_chunk_counter);
            continue;
        }
        const std::size_t take = std::min(size, CHUNK_LEN - _chunk_len());
        _chunk_update(p, take);
        p += take;
        size -= take;
    }
}

void Blake3Hasher::finalize(std::uint8_t *out, std::size_t size) const {
    Output output = _chunk_output();
    for (std::size_t i = _cv_stack_len; i > 0; --i) {
        std::uint32_t cv[8];
        output.chaining_value(cv);
        output = Output::parent(_cv_stack[i - 1], cv);
    }
    output.root_bytes(out, size);
}

Blake3Hasher::Digest Blake3Hasher::finalize() const {
    Digest digest;
    finalize(digest.data(), digest.size());
    return digest;
}

Blake3Hasher::Digest blake3(const void *data, std::size_t size) {
    Blake3Hasher hasher;
    hasher.update(data, size);
    return hasher.finalize();
}

namespace detail {
void blake3_allow_simd(bool allow) {
#ifdef VANTREL_BLAKE3_X86
    simd_allowed.store(allow, std::memory_order_relaxed);
#else
    (void)allow;
#endif
}
} // namespace detail

std::string to_hex(const std::uint8_t *bytes, std::size_t size) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(size * 2, '0');
    for (std::size_t i = 0; i < size; ++i) {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 15];
    }
    return text;
}

} // namespace Vantrel
