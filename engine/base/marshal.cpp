#include "engine/base/marshal.hpp"

#include "engine/base/err_obj.hpp"
#include "engine/base/value_conversion.hpp"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace Vantrel::Base {

namespace {

constexpr std::int64_t read_step = 1 << 20; // bytes read per step of a large counted read

std::int64_t memory_write(void *user, const void *data, std::int64_t length, err_obj *err) {
    auto *m = static_cast<memory_stream *>(user);
    if (length < 0) return errobj_set(err, "memory_stream", __LINE__, ERR_SEVERITY_ERROR, ERR_BAD_ARGUMENT), -1;
    const std::size_t n = static_cast<std::size_t>(length);
    if (m->out_size + n > m->out_capacity) {
        std::size_t capacity = std::max<std::size_t>(m->out_capacity * 2, 256);
        while (capacity < m->out_size + n) capacity *= 2;
        auto *grown = static_cast<unsigned char *>(std::realloc(m->out, capacity));
        if (grown == nullptr) {
            errobj_set(err, "memory_stream", __LINE__, ERR_SEVERITY_CRITICAL, ERR_OUT_OF_MEMORY);
            return -1;
        }
        m->out = grown;
        m->out_capacity = capacity;
    }
    if (n > 0) std::memcpy(m->out + m->out_size, data, n);
    m->out_size += n;
    return length;
}

std::int64_t memory_read(void *user, void *buffer, std::int64_t length, err_obj *err) {
    auto *m = static_cast<memory_stream *>(user);
    if (length < 0 || static_cast<std::uint64_t>(length) > m->size - m->position) {
        errobj_set(err, "memory_stream", __LINE__, ERR_SEVERITY_CRITICAL, ERR_TRANSPORT_CLOSED);
        return -1;
    }
    if (length > 0) std::memcpy(buffer, m->data + m->position, static_cast<std::size_t>(length));
    m->position += static_cast<std::size_t>(length);
    return length;
}

std::int64_t memory_remaining(void *user) {
    auto *m = static_cast<memory_stream *>(user);
    return static_cast<std::int64_t>(m->size - m->position);
}

template <typename T> int write_big_endian(message_stream *s, T v, err_obj *err) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof v);
    if constexpr (std::endian::native == std::endian::little) std::reverse(bytes, bytes + sizeof bytes);
    return stream_write(s, bytes, sizeof bytes, err) == 0 ? 0 : 1;
}

template <typename T> int read_big_endian(message_stream *s, T &v, err_obj *err) {
    unsigned char bytes[sizeof(T)];
    if (stream_read(s, bytes, sizeof bytes, err) != 0) return -1;
    if constexpr (std::endian::native == std::endian::little) std::reverse(bytes, bytes + sizeof bytes);
    std::memcpy(&v, bytes, sizeof v);
    return 0;
}

template <typename T> int writer(message_stream *s, const void *value, err_obj *err) {
    T v;
    std::memcpy(&v, value, sizeof v);
    return write_big_endian(s, v, err);
}

template <typename T> int reader(void *value, message_stream *s, err_obj *err) {
    T v;
    if (read_big_endian(s, v, err) != 0) return -1;
    std::memcpy(value, &v, sizeof v);
    return 0;
}

// A float travels as a double so that every side gets the full value back.
int write_float(message_stream *s, const void *value, err_obj *err) {
    float f;
    std::memcpy(&f, value, sizeof f);
    return write_big_endian(s, static_cast<double>(f), err);
}

int read_float(void *value, message_stream *s, err_obj *err) {
    double d;
    if (read_big_endian(s, d, err) != 0) return -1;
    if (std::isfinite(d) && std::fabs(d) > FLT_MAX) {
        errobj_set(err, "serialize", __LINE__, ERR_SEVERITY_ERROR, ERR_BAD_VALUE);
        errobj_set_details(err, ("float value " + std::to_string(d) + " out of range").c_str());
        return ERR_BAD_VALUE;
    }
    const float f = static_cast<float>(d);
    std::memcpy(value, &f, sizeof f);
    return 0;
}

int write_nothing(message_stream *, const void *, err_obj *) { return 0; }
int read_nothing(void *, message_stream *, err_obj *) { return 0; }

int write_unsupported(message_stream *, const void *, err_obj *err) {
    errobj_set(err, "serialize", __LINE__, ERR_SEVERITY_ERROR, ERR_BAD_TYPE);
    return ERR_BAD_TYPE;
}
int read_unsupported(void *, message_stream *, err_obj *err) {
    errobj_set(err, "serialize", __LINE__, ERR_SEVERITY_ERROR, ERR_BAD_TYPE);
    return ERR_BAD_TYPE;
}

std::int32_t count_bits(const bitset *b) {
    std::int32_t count = 0;
    const std::int32_t whole = b->nbits / 8;
    for (std::int32_t i = 0; i < whole; ++i) count += std::popcount(static_cast<unsigned>(b->bits[i]));
    for (std::int32_t i = whole * 8; i < b->nbits; ++i) count += bitset_test(b, i) ? 1 : 0;
    return count;
}

std::size_t bitset_alloc_size(std::int32_t nbits) {
    return offsetof(bitset, bits) + static_cast<std::size_t>(nbits) / 8 + 4;
}

} // namespace

int stream_write(message_stream *s, const void *data, std::int64_t length, err_obj *err) {
    if (s == nullptr || s->write == nullptr || length < 0) {
        errobj_set(err, "serialize", __LINE__, ERR_SEVERITY_ERROR, ERR_BAD_ARGUMENT);
        return -1;
    }
    return s->write(s->user, data, length, err) == length ? 0 : -1;
}

int stream_read(message_stream *s, void *buffer, std::int64_t length, err_obj *err) {
    if (s == nullptr || s->read == nullptr || length < 0) {
        errobj_set(err, "serialize", __LINE__, ERR_SEVERITY_ERROR, ERR_BAD_ARGUMENT);
        return -1;
    }
    if (length == 0) return 0;
    return s->read(s->user, buffer, length, err) == length ? 0 : -1;
}

std::int64_t stream_remaining(message_stream *s) {
    if (s == nullptr || s->remaining == nullptr) return -1;
    return s->remaining(s->user);
}

unsigned char *stream_read_alloc(message_stream *s, std::int64_t length, std::size_t room_before, err_obj *err) {
    const std::int64_t left = stream_remaining(s);
    if (length < 0 || (left >= 0 && length > left) ||
        static_cast<std::uint64_t>(length) > std::numeric_limits<std::size_t>::max() - room_before - 1) {
        errobj_set(err, "serialize", __LINE__, ERR_SEVERITY_ERROR, ERR_DECODE);
        errobj_set_details(err, ("announced length " + std::to_string(length) + " exceeds the data").c_str());
        return nullptr;
    }
    std::size_t have = 0;
    const std::size_t total = static_cast<std::size_t>(length);
    unsigned char *block = static_cast<unsigned char *>(std::malloc(room_before + std::min<std::size_t>(total, read_step) + 1));
    if (block == nullptr) {
        errobj_set(err, "serialize", __LINE__, ERR_SEVERITY_CRITICAL, ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    while (have < total) {
        const std::size_t step = std::min<std::size_t>(total - have, std::max<std::size_t>(have, read_step));
        if (have > 0) {
            auto *grown = static_cast<unsigned char *>(std::realloc(block, room_before + have + step + 1));
            if (grown == nullptr) {
                std::free(block);
                errobj_set(err, "serialize", __LINE__, ERR_SEVERITY_CRITICAL, ERR_OUT_OF_MEMORY);
                return nullptr;
            }
            block = grown;
        }
        if (stream_read(s, block + room_before + have, static_cast<std::int64_t>(step), err) != 0) {
            std::free(block);
            return nullptr;
        }
        have += step;
    }
    return block;
}

void memory_stream_init(memory_stream *m, const void *data, std::size_t size) {
    *m = memory_stream{};
    m->stream = message_stream{m, memory_write, memory_read, memory_remaining};
    m->data = static_cast<const unsigned char *>(data);
    m->size = data != nullptr ? size : 0;
}

void memory_stream_free(memory_stream *m) {
    if (m == nullptr) return;
    std::free(m->out);
    m->out = nullptr;
    m->out_size = m->out_capacity = 0;
}

const value_writer value_writers[17] = {
    write_nothing,       writer<std::int8_t>,  writer<std::int16_t>, writer<std::int32_t>, writer<std::uint8_t>,
    writer<std::uint16_t>, writer<std::uint32_t>, write_float,       write_unsupported,    writer<std::int32_t>,
    writer<std::int64_t>, writer<double>,       writer<std::int64_t>, write_unsupported,   write_unsupported,
    write_unsupported,   write_unsupported,
};

const value_reader value_readers[17] = {
    read_nothing,        reader<std::int8_t>,  reader<std::int16_t>, reader<std::int32_t>, reader<std::uint8_t>,
    reader<std::uint16_t>, reader<std::uint32_t>, read_float,        read_unsupported,     reader<std::int32_t>,
    reader<std::int64_t>, reader<double>,       reader<std::int64_t>, read_unsupported,    read_unsupported,
    read_unsupported,    read_unsupported,
};

int write_typed_value(int code, message_stream *stream, const void *value, err_obj *err) {
    if (code < 0 || code > 16) return write_unsupported(stream, value, err);
    if (value == nullptr && code != VT_NONE) return write_unsupported(stream, value, err);
    return value_writers[code](stream, value, err);
}

int read_typed_value(int code, void *value, message_stream *stream, err_obj *err) {
    if (code < 0 || code > 16) return read_unsupported(value, stream, err);
    if (value == nullptr && code != VT_NONE) return read_unsupported(value, stream, err);
    return value_readers[code](value, stream, err);
}

// ---- bit sets ------------------------------------------------------------------------------

std::size_t bitset_byte_count(std::int32_t nbits) { return nbits < 0 ? 0 : static_cast<std::size_t>(nbits) / 8 + 1; }

bitset *bitset_new(std::int32_t nbits) {
    if (nbits < 0) return nullptr;
    auto *b = static_cast<bitset *>(std::calloc(1, bitset_alloc_size(nbits)));
    if (b == nullptr) return nullptr;
    b->nbits = nbits;
    return b;
}

void bitset_free(bitset *bits) { std::free(bits); }

void bitset_set_all(bitset *b) {
    if (b == nullptr) return;
    if (b->set_count != 0) std::memset(b->bits, 0, bitset_byte_count(b->nbits));
    std::memset(b->bits, 0xFF, static_cast<std::size_t>(b->nbits / 8));
    for (std::int32_t i = (b->nbits / 8) * 8; i < b->nbits; ++i) b->bits[i / 8] |= static_cast<unsigned char>(1u << (i % 8));
    b->set_count = b->nbits;
}

void bitset_clear_all(bitset *b) {
    if (b == nullptr || b->set_count == 0) return;
    std::memset(b->bits, 0, bitset_byte_count(b->nbits));
    b->set_count = 0;
}

std::int32_t bitset_first(const bitset *b) {
    if (b == nullptr || b->set_count == 0) return -1;
    const std::size_t bytes = bitset_byte_count(b->nbits);
    for (std::size_t i = 0; i < bytes; ++i) {
        if (b->bits[i] == 0) continue;
        const auto index = static_cast<std::int32_t>(i * 8 + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(b->bits[i]))));
        return index < b->nbits ? index : -1;
    }
    return -1;
}

bool bitset_test(const bitset *b, std::int32_t index) {
    if (b == nullptr || index < 0 || index >= b->nbits) return false;
    return (b->bits[index / 8] & (1u << (index % 8))) != 0;
}

void bitset_set(bitset *b, std::int32_t index) {
    if (b == nullptr || index < 0 || index >= b->nbits || bitset_test(b, index)) return;
    b->bits[index / 8] |= static_cast<unsigned char>(1u << (index % 8));
    ++b->set_count;
}

void bitset_clear(bitset *b, std::int32_t index) {
    if (b == nullptr || !bitset_test(b, index)) return;
    b->bits[index / 8] &= static_cast<unsigned char>(~(1u << (index % 8)));
    --b->set_count;
}

int bitset_grow(bitset **holder, std::int32_t extra) {
    if (holder == nullptr || *holder == nullptr) return ERR_BAD_ARGUMENT;
    bitset *b = *holder;
    const std::int64_t total = static_cast<std::int64_t>(b->nbits) + extra;
    if (total <= 0) return 0;
    if (total > std::numeric_limits<std::int32_t>::max()) return ERR_OUT_OF_MEMORY;
    const std::size_t old_size = bitset_alloc_size(b->nbits);
    const std::size_t new_size = bitset_alloc_size(static_cast<std::int32_t>(total));
    if (new_size > old_size) {
        auto *grown = static_cast<bitset *>(std::realloc(b, new_size));
        if (grown == nullptr) return ERR_OUT_OF_MEMORY;
        std::memset(reinterpret_cast<unsigned char *>(grown) + old_size, 0, new_size - old_size);
        b = grown;
    }
    b->nbits = static_cast<std::int32_t>(total);
    *holder = b;
    return 0;
}

int bitset_write(const bitset *b, message_stream *stream, err_obj *err) {
    if (b == nullptr) {
        errobj_set(err, "bitset_write", __LINE__, ERR_SEVERITY_ERROR, ERR_BAD_ARGUMENT);
        return -1;
    }
    if (write_big_endian(stream, static_cast<std::uint32_t>(b->set_count), err) != 0 ||
        write_big_endian(stream, static_cast<std::uint32_t>(b->nbits), err) != 0 ||
        stream_write(stream, b->bits, static_cast<std::int64_t>(bitset_byte_count(b->nbits)), err) != 0)
        return -1;
    return 0;
}

int bitset_read(bitset **out, message_stream *stream, err_obj *err) {
    if (out == nullptr) return -1;
    *out = nullptr;
    std::uint32_t set_count = 0, nbits = 0;
    if (read_big_endian(stream, set_count, err) != 0 || read_big_endian(stream, nbits, err) != 0) return -1;
    if (nbits > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
        errobj_set(err, "bitset_read", __LINE__, ERR_SEVERITY_ERROR, ERR_DECODE);
        errobj_set_details(err, ("negative bit count " + std::to_string(static_cast<std::int32_t>(nbits))).c_str());
        return -1;
    }
    const std::size_t bytes = bitset_byte_count(static_cast<std::int32_t>(nbits));
    // The bits arrive into a block that grows with the data, then take their place in the set.
    unsigned char *block = stream_read_alloc(stream, static_cast<std::int64_t>(bytes), offsetof(bitset, bits), err);
    if (block == nullptr) return -1;
    auto *b = static_cast<bitset *>(std::realloc(block, bitset_alloc_size(static_cast<std::int32_t>(nbits))));
    if (b == nullptr) {
        std::free(block);
        errobj_set(err, "bitset_read", __LINE__, ERR_SEVERITY_CRITICAL, ERR_OUT_OF_MEMORY);
        return -1;
    }
    const std::size_t alloc = bitset_alloc_size(static_cast<std::int32_t>(nbits));
    std::memset(reinterpret_cast<unsigned char *>(b) + offsetof(bitset, bits) + bytes, 0, alloc - offsetof(bitset, bits) - bytes);
    b->nbits = static_cast<std::int32_t>(nbits);
    // Bits beyond the count are dropped, and the count of set bits follows the bits themselves.
    for (std::int64_t i = b->nbits; i < static_cast<std::int64_t>(bytes * 8); ++i)
        b->bits[i / 8] &= static_cast<unsigned char>(~(1u << (i % 8)));
    b->set_count = count_bits(b);
    (void)set_count;
    *out = b;
    return 0;
}

} // namespace Vantrel::Base
