// "column" (0x2010): a typed column vector on the wire.
//
// Wire form: int32 element count, int32 element size, int32 kind, int32 flags; with flag 2 a
// "bcol" bit column of exactly `count` bits followed by the elements whose bit is set; otherwise
// for kind 8 `count` strings (a missing text as the empty one), for other kinds `count`
// elements. Elements travel big-endian at their kind's wire width; a float travels as a double.
// The elements of a column move as one block in each direction, converted by typed loops.
#include "engine/base/column_vector.hpp"
#include "engine/base/marshal.hpp"
#include "engine/base/value_conversion.hpp"
#include "engine/protocol/codec_io.hpp"
#include "engine/protocol/handwritten_codecs.hpp"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Vantrel::Protocol {

namespace {

using Base::col_vector;
using Base::err_obj;
using Base::message_stream;
using detail::Channel;
using Rpc::rpc_peer_encodings;
using Rpc::rpc_protocol;

constexpr const char *routine = kxvp_types_routine;
constexpr std::int32_t presence_flag = Base::COL_PRESENCE;

// Bytes of one element on the wire by kind; 0 for kinds without bytes (0) or without a wire
// form of their own (8, 13 to 16).
constexpr int wire_width(int kind) {
    constexpr int widths[element_kind_last + 1] = {0, 1, 2, 4, 1, 2, 4, 8, 0, 4, 8, 8, 8, 0, 0, 0, 0};
    return kind >= 0 && kind <= element_kind_last ? widths[kind] : 0;
}

// Kinds whose single elements the element codecs cannot move (they fail with 1000).
constexpr bool lacks_element_form(int kind) { return kind == element_kind_text || kind > 12; }

template <typename T> T load_be(const unsigned char *p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::little) {
        if constexpr (sizeof(T) == 2) v = static_cast<T>(__builtin_bswap16(static_cast<std::uint16_t>(v)));
        if constexpr (sizeof(T) == 4) v = static_cast<T>(__builtin_bswap32(static_cast<std::uint32_t>(v)));
        if constexpr (sizeof(T) == 8) v = static_cast<T>(__builtin_bswap64(static_cast<std::uint64_t>(v)));
    }
    return v;
}

template <typename T> void store_be(unsigned char *p, T v) {
    if constexpr (std::endian::native == std::endian::little) {
        if constexpr (sizeof(T) == 2) v = static_cast<T>(__builtin_bswap16(static_cast<std::uint16_t>(v)));
        if constexpr (sizeof(T) == 4) v = static_cast<T>(__builtin_bswap32(static_cast<std::uint32_t>(v)));
        if constexpr (sizeof(T) == 8) v = static_cast<T>(__builtin_bswap64(static_cast<std::uint64_t>(v)));
    }
    std::memcpy(p, &v, sizeof v);
}

// Copies n wire elements of `kind` to the memory slots target(0) .. target(n - 1), in order.
// 0, or 1080 for a double that no float can hold.
template <typename Target> int unpack(int kind, const unsigned char *wire, std::int64_t n, Target target, err_obj *err) {
    switch (wire_width(kind)) {
    case 1:
        for (std::int64_t j = 0; j < n; ++j) *target(j) = wire[j];
        return 0;
    case 2:
        for (std::int64_t j = 0; j < n; ++j) {
            const auto v = load_be<std::uint16_t>(wire + 2 * j);
            std::memcpy(target(j), &v, 2);
        }
        return 0;
    case 4:
        for (std::int64_t j = 0; j < n; ++j) {
            const auto v = load_be<std::uint32_t>(wire + 4 * j);
            std::memcpy(target(j), &v, 4);
        }
        return 0;
    case 8:
        if (kind == Base::VT_FLOAT) {
            for (std::int64_t j = 0; j < n; ++j) {
                const auto d = std::bit_cast<double>(load_be<std::uint64_t>(wire + 8 * j));
                if (std::isfinite(d) && std::fabs(d) > FLT_MAX) {
                    return detail::set_error(err, routine, __LINE__, Base::ERR_BAD_VALUE);
                }
                const auto f = static_cast<float>(d);
                std::memcpy(target(j), &f, sizeof f);
            }
            return 0;
        }
        for (std::int64_t j = 0; j < n; ++j) {
            const auto v = load_be<std::uint64_t>(wire + 8 * j);
            std::memcpy(target(j), &v, 8);
        }
        return 0;
    default:
        return 0;
    }
}

// Writes n elements of `kind` from source(0) .. source(n - 1) into `wire`.
template <typename Source> void pack(int kind, unsigned char *wire, std::int64_t n, Source source) {
    switch (wire_width(kind)) {
    case 1:
        for (std::int64_t j = 0; j < n; ++j) wire[j] = *source(j);
        break;
    case 2:
        for (std::int64_t j = 0; j < n; ++j) {
            std::uint16_t v;
            std::memcpy(&v, source(j), 2);
            store_be(wire + 2 * j, v);
        }
        break;
    case 4:
        for (std::int64_t j = 0; j < n; ++j) {
            std::uint32_t v;
            std::memcpy(&v, source(j), 4);
            store_be(wire + 4 * j, v);
        }
        break;
    case 8:
        if (kind == Base::VT_FLOAT) {
            for (std::int64_t j = 0; j < n; ++j) {
                float f;
                std::memcpy(&f, source(j), sizeof f);
                store_be(wire + 8 * j, std::bit_cast<std::uint64_t>(static_cast<double>(f)));
            }
            break;
        }
        for (std::int64_t j = 0; j < n; ++j) {
            std::uint64_t v;
            std::memcpy(&v, source(j), 8);
            store_be(wire + 8 * j, v);
        }
        break;
    default:
        break;
    }
}

// Walks the set bits of a bit column in increasing order.
class SetBits {
public:
    explicit SetBits(const Base::bitset *bits) : _bits(bits) {}
    std::int32_t next() {
        while (_index < _bits->nbits && !Base::bitset_test(_bits, _index)) ++_index;
        return _index++;
    }

private:
    const Base::bitset *_bits;
    std::int32_t _index = 0;
};

std::int32_t count_set(const Base::bitset *bits) {
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < bits->nbits; ++i) n += Base::bitset_test(bits, i) ? 1 : 0;
    return n;
}

// The address of element i for reading: contiguous storage when the column has it, else the
// element accessor (null for a missing element).
const unsigned char *element_at(col_vector *c, std::int32_t i) {
    if (c->data != nullptr) {
        return static_cast<const unsigned char *>(c->data) + static_cast<std::size_t>(i) * static_cast<std::size_t>(c->stride);
    }
    return static_cast<const unsigned char *>(Base::col_element(c, i));
}

struct BitsetOwner {
    Base::bitset *bits = nullptr;
    ~BitsetOwner() { Base::bitset_free(bits); }
};

// ---- encode -----------------------------------------------------------------------------------

int encode_column(const rpc_protocol *protocol, const rpc_peer_encodings *peer, message_stream *stream, std::uint32_t,
                  std::int32_t, const void *value, err_obj *err) {
    const Channel io{protocol, peer, stream, err};
    auto *c = const_cast<col_vector *>(static_cast<const col_vector *>(value));
    if (c == nullptr || c->count < 0) {
        return detail::set_error(err, routine, __LINE__, Base::ERR_BAD_ARGUMENT);
    }
    const int kind = c->value_type;
    std::int32_t flags = c->column_flags;
    // The bitmap that travels: the column's own, or one built from its accessor when the column
    // has missing elements but keeps no bitmap of the right size.
    BitsetOwner built;
    const Base::bitset *bits = Base::col_presence_bits(c);
    const bool needs_bits = (flags & presence_flag) != 0 || (Base::col_is_empty_kind(c) && kind != element_kind_text);
    if (needs_bits && (bits == nullptr || bits->nbits != c->count)) {
        built.bits = Base::bitset_new(c->count);
        if (built.bits == nullptr) {
            return detail::set_error(err, routine, __LINE__, Base::ERR_OUT_OF_MEMORY);
        }
        for (std::int32_t i = 0; i < c->count; ++i) {
            if (Base::col_element(c, i) != nullptr) Base::bitset_set(built.bits, i);
        }
        bits = built.bits;
    }
    if (needs_bits) {
        flags |= presence_flag;
    }
    if (io.write_i32(c->count) != 0 || io.write_i32(c->element_size) != 0 || io.write_i32(kind) != 0 ||
        io.write_i32(flags) != 0) {
        return 1;
    }
    if (kind > element_kind_last) {
        return detail::set_error(err, routine, __LINE__, Base::ERR_ENCODE);
    }
    if (needs_bits) {
        if (const int rc = io.encode(Rpc::RPC_TYPE_BCOL, 0, 0, bits); rc != 0) {
            return rc;
        }
    } else if (kind == element_kind_text) {
        for (std::int32_t i = 0; i < c->count; ++i) {
            if (const int rc = io.write_text(Base::col_get_string(c, i)); rc != 0) {
                return rc;
            }
        }
        return 0;
    }
    const std::int64_t n = needs_bits ? count_set(bits) : c->count;
    if (n == 0) {
        return 0;
    }
    if (lacks_element_form(kind)) {
        // The element codec reports the kind it cannot move.
        unsigned char scratch[8] = {};
        return Base::write_typed_value(kind, stream, scratch, err);
    }
    const int width = wire_width(kind);
    if (width == 0) {
        return 0;
    }
    std::vector<unsigned char> wire(static_cast<std::size_t>(n) * static_cast<std::size_t>(width));
    static const unsigned char zeros[8] = {};
    auto source_of = [c](std::int32_t i) {
        const unsigned char *p = element_at(c, i);
        return p != nullptr ? p : zeros; // a plain column without storage sends zeros
    };
    if (needs_bits) {
        SetBits walk(bits);
        pack(kind, wire.data(), n, [&](std::int64_t) { return source_of(walk.next()); });
    } else {
        pack(kind, wire.data(), n, [&](std::int64_t j) { return source_of(static_cast<std::int32_t>(j)); });
    }
    return Base::stream_write(stream, wire.data(), static_cast<std::int64_t>(wire.size()), err) == 0 ? 0 : -1;
}

// ---- decode -----------------------------------------------------------------------------------

struct ColumnOwner {
    col_vector *column = nullptr;
    ~ColumnOwner() { Base::col_free(column); }
    col_vector *release() {
        col_vector *c = column;
        column = nullptr;
        return c;
    }
};

// Reads n elements of `kind` in one block and hands each to target(j). 0 or an error number.
template <typename Target> int read_elements(const Channel &io, int kind, std::int64_t n, Target target) {
    if (n == 0) {
        return 0;
    }
    if (lacks_element_form(kind)) {
        unsigned char scratch[8];
        return Base::read_typed_value(kind, scratch, io.stream, io.err);
    }
    const int width = wire_width(kind);
    if (width == 0) {
        return 0;
    }
    // The block grows with the bytes actually received; a count the message cannot hold is
    // refused before anything is allocated for it.
    unsigned char *wire = Base::stream_read_alloc(io.stream, n * width, 0, io.err);
    if (wire == nullptr) {
        return detail::failed(io.err);
    }
    const int rc = unpack(kind, wire, n, target, io.err);
    std::free(wire);
    return rc;
}

int decode_text_column(const Channel &io, std::int32_t count, col_vector **out) {
    // The texts arrive first (a count the message cannot hold fails on the way); the column is
    // built once they are all there.
    if (!io.fits(count, 4)) {
        return detail::set_error(io.err, routine, __LINE__, Base::ERR_DECODE);
    }
    std::vector<char *> texts;
    auto free_texts = [&texts] {
        for (char *t : texts) std::free(t);
    };
    for (std::int32_t i = 0; i < count; ++i) {
        char *text = nullptr;
        if (const int rc = io.read_text(&text); rc != 0) {
            free_texts();
            return rc;
        }
        texts.push_back(text);
    }
    ColumnOwner column{Base::col_new_strings(count)};
    int rc = column.column == nullptr ? detail::set_error(io.err, routine, __LINE__, Base::ERR_OUT_OF_MEMORY) : 0;
    for (std::int32_t i = 0; rc == 0 && i < count; ++i) {
        // An empty text has no copy to make; the column keeps it all the same.
        if (Base::col_set_string(column.column, i, texts[i]) == nullptr) {
            rc = detail::set_error(io.err, routine, __LINE__, Base::ERR_OUT_OF_MEMORY);
        }
    }
    free_texts();
    if (rc == 0) {
        *out = column.release();
    }
    return rc;
}

int decode_column_with_bits(const Channel &io, std::int32_t count, int kind, col_vector **out) {
    BitsetOwner received;
    if (const int rc = io.decode(Rpc::RPC_TYPE_BCOL, 0, nullptr, &received.bits); rc != 0) {
        return rc;
    }
    if (received.bits == nullptr || received.bits->nbits != count) {
        Base::errobj_set(io.err, routine, __LINE__, Base::ERR_SEVERITY_CRITICAL, Base::ERR_BAD_ARGUMENT);
        return detail::failed(io.err);
    }
    const std::int64_t present = count_set(received.bits);
    if (!io.fits(present, wire_width(kind))) {
        return detail::set_error(io.err, routine, __LINE__, Base::ERR_DECODE);
    }
    // The column's storage is bounded by the bitmap that has arrived: one bit per element.
    ColumnOwner column{Base::col_new_with_presence(count, kind, 0)};
    if (column.column == nullptr) {
        return detail::set_error(io.err, routine, __LINE__, Base::ERR_OUT_OF_MEMORY);
    }
    auto *data = static_cast<unsigned char *>(column.column->data);
    const auto stride = static_cast<std::size_t>(column.column->stride);
    SetBits walk(received.bits);
    if (const int rc = read_elements(io, kind, present,
                                     [&](std::int64_t) { return data + static_cast<std::size_t>(walk.next()) * stride; });
        rc != 0) {
        return rc;
    }
    if (Base::col_set_presence_bits(column.column, received.bits) != 0) {
        return detail::set_error(io.err, routine, __LINE__, Base::ERR_BAD_ARGUMENT);
    }
    received.bits = nullptr; // the column holds it now
    // Reads go through the accessor from here on, which yields nothing for absent elements.
    Base::col_detach_data(column.column);
    *out = column.release();
    return 0;
}

int decode_plain_column(const Channel &io, std::int32_t count, int kind, col_vector **out) {
    if (lacks_element_form(kind) && count > 0) {
        return read_elements(io, kind, count, [](std::int64_t) { return static_cast<unsigned char *>(nullptr); });
    }
    if (!io.fits(count, wire_width(kind))) {
        return detail::set_error(io.err, routine, __LINE__, Base::ERR_DECODE);
    }
    const int width = wire_width(kind);
    unsigned char *wire = nullptr;
    if (count > 0 && width > 0) {
        wire = Base::stream_read_alloc(io.stream, static_cast<std::int64_t>(count) * width, 0, io.err);
        if (wire == nullptr) {
            return detail::failed(io.err);
        }
    }
    ColumnOwner column{Base::col_new(count, kind, 0)};
    int rc = column.column == nullptr ? detail::set_error(io.err, routine, __LINE__, Base::ERR_OUT_OF_MEMORY) : 0;
    if (rc == 0 && wire != nullptr) {
        auto *data = static_cast<unsigned char *>(column.column->data);
        const auto stride = static_cast<std::size_t>(column.column->stride);
        rc = unpack(kind, wire, count, [&](std::int64_t j) { return data + static_cast<std::size_t>(j) * stride; },
                    io.err);
    }
    std::free(wire);
    if (rc == 0) {
        *out = column.release();
    }
    return rc;
}

// Whatever the flags, a new column is built and its pointer stored at `destination`; after a
// failure nothing is stored.
int decode_column(const rpc_protocol *protocol, const rpc_peer_encodings *peer, std::uint32_t, std::int32_t *,
                  void *destination, message_stream *stream, err_obj *err) {
    const Channel io{protocol, peer, stream, err};
    std::int32_t count = 0, element_size = 0, kind = 0, flags = 0;
    if (io.read_i32(&count) != 0 || io.read_i32(&element_size) != 0 || io.read_i32(&kind) != 0 ||
        io.read_i32(&flags) != 0) {
        return 1;
    }
    if (count < 0 || static_cast<std::uint32_t>(kind) > element_kind_last) {
        return detail::set_error(err, routine, __LINE__, Base::ERR_DECODE);
    }
    if (destination == nullptr) {
        return detail::set_error(err, routine, __LINE__, Base::ERR_BAD_ARGUMENT);
    }
    // The element size on the wire is not trusted: the kind gives the width.
    col_vector *column = nullptr;
    int rc = 0;
    if ((flags & presence_flag) != 0) {
        rc = decode_column_with_bits(io, count, kind, &column);
    } else if (kind == element_kind_text) {
        rc = decode_text_column(io, count, &column);
    } else {
        rc = decode_plain_column(io, count, kind, &column);
    }
    if (rc == 0) {
        *static_cast<col_vector **>(destination) = column;
    }
    return rc;
}

// The decoder allocates the vector whatever the flags, so the release frees it whatever the flags.
void release_column(const rpc_protocol *, std::uint32_t, std::int32_t, void *value) {
    Base::col_free(static_cast<col_vector *>(value));
}

} // namespace

namespace detail {
int register_column_codec() {
    return Rpc::rpcdl_register_type_codec(KXVP_COLUMN, 1, &encode_column, &decode_column, &release_column);
}
} // namespace detail

} // namespace Vantrel::Protocol
