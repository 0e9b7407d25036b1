// The record and array codecs of the common family: "librpc type encoding data" and the arrays
// of the basic types. Every element goes through the registry by its type id, so an element is
// coded in the version the peer agreed on; the arrays of scalars are read and written as one
// block of big-endian values.
#include "engine/base/err_obj.hpp"
#include "engine/rpc/rpc_args.hpp"
#include "engine/rpc/rpc_internal.hpp"
#include "engine/rpc/rpc_protocol.hpp"

#include <cstdlib>
#include <cstring>
#include <string>

namespace Vantrel::Rpc {

using namespace Base;

namespace {

constexpr const char *routine = "rpccommon_auto_types";

int fail(err_obj *err, int line, int number, int severity = ERR_SEVERITY_ERROR) {
    return detail::set_error(err, routine, line, severity, number);
}
int wrap(err_obj *err, int line, int number) { return detail::wrap_error(err, routine, line, ERR_SEVERITY_ERROR, number); }

// Bytes of one scalar element on the wire (a boolean travels as one byte, held in 32 bits).
std::size_t wire_width(std::uint32_t element) { return element == RPC_TYPE_BOOLEAN ? 1 : detail::scalar_width(element); }

// Size of one element record in the inline-elements form, 0 when the form is not offered.
std::size_t inline_size(std::uint32_t element) {
    switch (element) {
    case RPC_TYPE_ENCODING_DATA: return sizeof(rpc_type_offer);
    case RPC_TYPE_ERROR: return sizeof(rpc_error_block);
    case RPC_TYPE_ERROBJ: return sizeof(err_obj);
    default: return 0;
    }
}

void free_elements(const rpc_protocol *protocol, std::uint32_t element, void **pointers, std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i) {
        if (pointers[i] == nullptr) continue;
        rpcdl_free_value(protocol, element, 0, 0, pointers[i]);
        pointers[i] = nullptr;
    }
}

void free_inline(const rpc_protocol *protocol, std::uint32_t element, unsigned char *storage, std::size_t size,
                 std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i)
        rpcdl_free_value(protocol, element, RPC_CALLER_STORAGE, 0, storage + static_cast<std::size_t>(i) * size);
}

// ---- arrays of scalars ----------------------------------------------------------------------

template <std::uint32_t Element>
int decode_scalar_array(const rpc_protocol *, const rpc_peer_encodings *, std::uint32_t flags, std::int32_t *count,
                        void *destination, message_stream *s, err_obj *err) {
    std::uint32_t raw = 0;
    if (detail::get_u32(s, &raw, err) != 0) return wrap(err, __LINE__, ERR_DECODE);
    const std::int64_t n = static_cast<std::int32_t>(raw);
    if (n < 0) return fail(err, __LINE__, ERR_DECODE);
    const std::size_t width = detail::scalar_width(Element);
    const std::size_t wire = wire_width(Element);
    unsigned char *storage = nullptr;
    const bool caller = (flags & (RPC_CALLER_STORAGE | RPC_FIXED_SIZE)) != 0;
    if (caller) {
        if (count == nullptr || *count != n) {
            fail(err, __LINE__, ERR_ARRAY_COUNT);
            return wrap(err, __LINE__, ERR_DECODE);
        }
        storage = static_cast<unsigned char *>(destination);
    }
    if (n > 0) {
        // The wire bytes arrive into a block that grows with the data, then are widened in place.
        unsigned char *bytes = stream_read_alloc(s, n * static_cast<std::int64_t>(wire), 0, err);
        if (bytes == nullptr) return err != nullptr && err->number == ERR_OUT_OF_MEMORY ? ERR_OUT_OF_MEMORY : wrap(err, __LINE__, ERR_DECODE);
        if (!caller) {
            storage = static_cast<unsigned char *>(std::malloc(static_cast<std::size_t>(n) * width));
            if (storage == nullptr) {
                std::free(bytes);
                return fail(err, __LINE__, ERR_OUT_OF_MEMORY, ERR_SEVERITY_CRITICAL);
            }
        }
        for (std::int64_t i = 0; i < n; ++i) {
            const unsigned char *b = bytes + static_cast<std::size_t>(i) * wire;
            unsigned char *d = storage + static_cast<std::size_t>(i) * width;
            if (Element == RPC_TYPE_BOOLEAN) {
                const std::int32_t v = b[0] != 0 ? 1 : 0;
                std::memcpy(d, &v, 4);
            } else {
                std::uint64_t u = 0;
                for (std::size_t k = 0; k < wire; ++k) u = (u << 8) | b[k];
                if (width == 1) d[0] = static_cast<unsigned char>(u);
                if (width == 2) { const auto v = static_cast<std::uint16_t>(u); std::memcpy(d, &v, 2); }
                if (width == 4) { const auto v = static_cast<std::uint32_t>(u); std::memcpy(d, &v, 4); }
                if (width == 8) std::memcpy(d, &u, 8);
            }
        }
        std::free(bytes);
    }
    if (count != nullptr) *count = static_cast<std::int32_t>(n);
    if (!caller) *static_cast<unsigned char **>(destination) = storage;
    return 0;
}

template <std::uint32_t Element>
int encode_scalar_array(const rpc_protocol *, const rpc_peer_encodings *, message_stream *s, std::uint32_t,
                        std::int32_t count, const void *value, err_obj *err) {
    if (count < 0) return fail(err, __LINE__, ERR_BAD_ARGUMENT);
    if (detail::put_u32(s, static_cast<std::uint32_t>(count), err) != 0) return wrap(err, __LINE__, ERR_ENCODE);
    if (count == 0) return 0;
    if (value == nullptr) return fail(err, __LINE__, ERR_BAD_ARGUMENT);
    const std::size_t width = detail::scalar_width(Element);
    const std::size_t wire = wire_width(Element);
    std::string bytes;
    try {
        bytes.resize(static_cast<std::size_t>(count) * wire);
    } catch (const std::bad_alloc &) {
        return fail(err, __LINE__, ERR_OUT_OF_MEMORY, ERR_SEVERITY_CRITICAL);
    }
    const auto *src = static_cast<const unsigned char *>(value);
    for (std::int32_t i = 0; i < count; ++i) {
        const unsigned char *e = src + static_cast<std::size_t>(i) * width;
        char *b = bytes.data() + static_cast<std::size_t>(i) * wire;
        std::uint64_t u = 0;
        if (Element == RPC_TYPE_BOOLEAN) {
            std::int32_t v;
            std::memcpy(&v, e, 4);
            u = v != 0 ? 1 : 0;
        } else if (width == 1) {
            u = e[0];
        } else if (width == 2) {
            std::uint16_t v; std::memcpy(&v, e, 2); u = v;
        } else if (width == 4) {
            std::uint32_t v; std::memcpy(&v, e, 4); u = v;
        } else {
            std::memcpy(&u, e, 8);
        }
        for (std::size_t k = 0; k < wire; ++k) b[k] = static_cast<char>(u >> (8 * (wire - 1 - k)));
    }
    if (stream_write(s, bytes.data(), static_cast<std::int64_t>(bytes.size()), err) != 0) return wrap(err, __LINE__, ERR_ENCODE);
    return 0;
}

void release_scalar_array(const rpc_protocol *, std::uint32_t flags, std::int32_t, void *value) {
    if ((flags & RPC_CALLER_STORAGE) == 0) std::free(value);
}

// ---- arrays of pointer types -----------------------------------------------------------------

template <std::uint32_t Element>
int decode_pointer_array(const rpc_protocol *protocol, const rpc_peer_encodings *peer, std::uint32_t flags,
                         std::int32_t *count, void *destination, message_stream *s, err_obj *err) {
    std::uint32_t raw = 0;
    if (detail::get_u32(s, &raw, err) != 0) return wrap(err, __LINE__, ERR_DECODE);
    const std::int64_t n = static_cast<std::int32_t>(raw);
    if (n < 0) return fail(err, __LINE__, ERR_DECODE);
    // Every element takes at least its present byte.
    if (!detail::fits_remaining(s, n, 1)) {
        fail(err, __LINE__, ERR_DECODE);
        errobj_set_details(err, ("array count " + std::to_string(n) + " exceeds the data").c_str());
        return ERR_DECODE;
    }
    const bool caller = (flags & (RPC_CALLER_STORAGE | RPC_FIXED_SIZE)) != 0;
    const bool inline_form = (flags & RPC_INLINE_ELEMENTS) != 0;
    const std::size_t size = inline_form ? inline_size(Element) : sizeof(void *);
    if (inline_form && size == 0) return fail(err, __LINE__, ERR_BAD_ARGUMENT);
    if (caller && (count == nullptr || *count != n)) {
        fail(err, __LINE__, ERR_ARRAY_COUNT);
        return wrap(err, __LINE__, ERR_DECODE);
    }
    unsigned char *storage = caller ? static_cast<unsigned char *>(destination) : nullptr;
    std::int64_t allocated = 0;
    if (!caller && n > 0) {
        allocated = detail::first_batch(s, n, 1);
        storage = static_cast<unsigned char *>(std::calloc(static_cast<std::size_t>(allocated), size));
        if (storage == nullptr) return fail(err, __LINE__, ERR_OUT_OF_MEMORY, ERR_SEVERITY_CRITICAL);
    }
    auto release_decoded = [&](std::int64_t decoded) {
        if (caller) return;
        if (inline_form)
            free_inline(protocol, Element, storage, size, decoded);
        else
            free_elements(protocol, Element, reinterpret_cast<void **>(storage), decoded);
        std::free(storage);
    };
    for (std::int64_t i = 0; i < n; ++i) {
        if (!caller && i == allocated) {
            const std::int64_t grown_count = std::min(n, allocated * 2);
            auto *grown = static_cast<unsigned char *>(std::realloc(storage, static_cast<std::size_t>(grown_count) * size));
            if (grown == nullptr) {
                release_decoded(i);
                return fail(err, __LINE__, ERR_OUT_OF_MEMORY, ERR_SEVERITY_CRITICAL);
            }
            std::memset(grown + static_cast<std::size_t>(allocated) * size, 0,
                        static_cast<std::size_t>(grown_count - allocated) * size);
            storage = grown;
            allocated = grown_count;
        }
        std::uint8_t present = 0;
        if (detail::get_u8(s, &present, err) != 0) {
            release_decoded(i);
            return wrap(err, __LINE__, ERR_DECODE);
        }
        if (present == 0) continue;
        unsigned char *slot = storage + static_cast<std::size_t>(i) * size;
        const int rc = inline_form ? rpcdl_decode_value(protocol, peer, Element, RPC_CALLER_STORAGE, nullptr, slot, s, err)
                                   : rpcdl_decode_value(protocol, peer, Element, 0, nullptr, slot, s, err);
        if (rc != 0) {
            release_decoded(i + 1);
            return wrap(err, __LINE__, ERR_DECODE);
        }
    }
    if (count != nullptr) *count = static_cast<std::int32_t>(n);
    if (!caller) {
        if (n == 0) storage = nullptr;
        *static_cast<unsigned char **>(destination) = storage;
    }
    return 0;
}

template <std::uint32_t Element>
int encode_pointer_array(const rpc_protocol *protocol, const rpc_peer_encodings *peer, message_stream *s,
                         std::uint32_t flags, std::int32_t count, const void *value, err_obj *err) {
    if (count < 0) return fail(err, __LINE__, ERR_BAD_ARGUMENT);
    if (detail::put_u32(s, static_cast<std::uint32_t>(count), err) != 0) return wrap(err, __LINE__, ERR_ENCODE);
    if (count == 0) return 0;
    if (value == nullptr) return fail(err, __LINE__, ERR_BAD_ARGUMENT);
    const bool inline_form = (flags & RPC_INLINE_ELEMENTS) != 0;
    const std::size_t size = inline_form ? inline_size(Element) : sizeof(void *);
    if (inline_form && size == 0) return fail(err, __LINE__, ERR_BAD_ARGUMENT);
    const auto *storage = static_cast<const unsigned char *>(value);
    for (std::int32_t i = 0; i < count; ++i) {
        const void *element = nullptr;
        if (inline_form)
            element = storage + static_cast<std::size_t>(i) * size;
        else
            std::memcpy(&element, storage + static_cast<std::size_t>(i) * size, sizeof element);
        if (detail::put_u8(s, element != nullptr ? 1 : 0, err) != 0) return wrap(err, __LINE__, ERR_ENCODE);
        if (element == nullptr) continue;
        if (rpcdl_call_type_codec(protocol, peer, Element, s, 0, 0, element, err) != 0) return wrap(err, __LINE__, ERR_ENCODE);
    }
    return 0;
}

template <std::uint32_t Element>
void release_pointer_array(const rpc_protocol *protocol, std::uint32_t flags, std::int32_t count, void *value) {
    if (value == nullptr) return;
    if ((flags & RPC_INLINE_ELEMENTS) != 0) {
        auto **holder = static_cast<unsigned char **>(value);
        if (*holder == nullptr) return;
        free_inline(protocol, Element, *holder, inline_size(Element), count);
        if ((flags & RPC_CALLER_STORAGE) == 0) {
            std::free(*holder);
            *holder = nullptr;
        }
        return;
    }
    free_elements(protocol, Element, static_cast<void **>(value), count);
    if ((flags & RPC_CALLER_STORAGE) == 0) std::free(value);
}

// ---- "librpc type encoding data" ------------------------------------------------------------

int decode_offer(const rpc_protocol *protocol, const rpc_peer_encodings *peer, std::uint32_t flags, std::int32_t *,
                 void *destination, message_stream *s, err_obj *err) {
    rpc_type_offer *offer = nullptr;
    if ((flags & RPC_CALLER_STORAGE) != 0) {
        offer = static_cast<rpc_type_offer *>(destination);
    } else {
        offer = static_cast<rpc_type_offer *>(std::calloc(1, sizeof(rpc_type_offer)));
        if (offer == nullptr) return fail(err, __LINE__, ERR_OUT_OF_MEMORY, ERR_SEVERITY_CRITICAL);
        *static_cast<rpc_type_offer **>(destination) = offer;
    }
    std::uint16_t fields = 0, type = 0;
    if (detail::get_u16(s, &fields, err) != 0) return wrap(err, __LINE__, ERR_DECODE);
    if (fields != 2) return fail(err, __LINE__, ERR_FIELD_MISMATCH);
    if (detail::get_u16(s, &type, err) != 0) return wrap(err, __LINE__, ERR_DECODE);
    if (type != RPC_TYPE_INT16) return fail(err, __LINE__, ERR_FIELD_MISMATCH);
    if (rpcdl_decode_value(protocol, peer, RPC_TYPE_INT16, 0, nullptr, &offer->type_id, s, err) != 0)
        return wrap(err, __LINE__, ERR_DECODE);
    if (detail::get_u16(s, &type, err) != 0) return wrap(err, __LINE__, ERR_DECODE);
    if (type == 0) return 0; // the versions are absent
    if (type != RPC_TYPE_BYTE_ARRAY) return fail(err, __LINE__, ERR_FIELD_MISMATCH);
    if (rpcdl_decode_value(protocol, peer, RPC_TYPE_BYTE_ARRAY, 0, &offer->count, &offer->versions, s, err) != 0)
        return wrap(err, __LINE__, ERR_DECODE);
    return 0;
}

int encode_offer(const rpc_protocol *protocol, const rpc_peer_encodings *peer, message_stream *s, std::uint32_t,
                 std::int32_t, const void *value, err_obj *err) {
    const auto *offer = static_cast<const rpc_type_offer *>(value);
    if (offer == nullptr) return fail(err, __LINE__, ERR_BAD_ARGUMENT);
    if (detail::put_u16(s, 2, err) != 0 || detail::put_u16(s, RPC_TYPE_INT16, err) != 0 ||
        rpcdl_call_type_codec(protocol, peer, RPC_TYPE_INT16, s, 0, 0, &offer->type_id, err) != 0)
        return wrap(err, __LINE__, ERR_ENCODE);
    if (offer->versions == nullptr) return detail::put_u16(s, 0, err) == 0 ? 0 : wrap(err, __LINE__, ERR_ENCODE);
    if (detail::put_u16(s, RPC_TYPE_BYTE_ARRAY, err) != 0 ||
        rpcdl_call_type_codec(protocol, peer, RPC_TYPE_BYTE_ARRAY, s, 0, offer->count, offer->versions, err) != 0)
        return wrap(err, __LINE__, ERR_ENCODE);
    return 0;
}

void release_offer(const rpc_protocol *protocol, std::uint32_t flags, std::int32_t, void *value) {
    auto *offer = static_cast<rpc_type_offer *>(value);
    if (offer == nullptr) return;
    if (offer->versions != nullptr) rpcdl_free_value(protocol, RPC_TYPE_BYTE_ARRAY, 0, offer->count, offer->versions);
    offer->versions = nullptr;
    offer->count = 0;
    if ((flags & RPC_CALLER_STORAGE) == 0) std::free(offer);
}

#define SCALAR_ARRAY(element) \
    {(element) | RPC_ARRAY_BIT, 1, encode_scalar_array<element>, decode_scalar_array<element>, release_scalar_array, nullptr}
#define POINTER_ARRAY(element)                                                                                        \
    {(element) | RPC_ARRAY_BIT, 1, encode_pointer_array<element>, decode_pointer_array<element>,                       \
     release_pointer_array<element>, nullptr}

const detail::builtin_codec codecs[] = {
    SCALAR_ARRAY(RPC_TYPE_INT16),
    SCALAR_ARRAY(RPC_TYPE_INT32),
    SCALAR_ARRAY(RPC_TYPE_INT64),
    SCALAR_ARRAY(RPC_TYPE_FLOAT),
    SCALAR_ARRAY(RPC_TYPE_DOUBLE),
    SCALAR_ARRAY(RPC_TYPE_BOOLEAN),
    POINTER_ARRAY(RPC_TYPE_OBJ),
    POINTER_ARRAY(RPC_TYPE_OFILE),
    POINTER_ARRAY(RPC_TYPE_STRING),
    POINTER_ARRAY(RPC_TYPE_PASSWORD),
    POINTER_ARRAY(RPC_TYPE_UTF8STRING),
    POINTER_ARRAY(RPC_TYPE_STR_ARR),
    POINTER_ARRAY(RPC_TYPE_BCOL),
    POINTER_ARRAY(RPC_TYPE_ERROBJ),
    POINTER_ARRAY(RPC_TYPE_ERROR),
    POINTER_ARRAY(RPC_TYPE_UTF8STRINGTABLE),
    POINTER_ARRAY(RPC_TYPE_ENCODING_DATA),
    {RPC_TYPE_ENCODING_DATA, 1, encode_offer, decode_offer, release_offer, nullptr},
};

#undef SCALAR_ARRAY
#undef POINTER_ARRAY

} // namespace

namespace detail {
const builtin_codec *rpccommon_auto_codecs(std::size_t *count) {
    *count = sizeof codecs / sizeof codecs[0];
    return codecs;
}
} // namespace detail

} // namespace Vantrel::Rpc
