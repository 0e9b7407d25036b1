// Codecs, releases and printers of the basic types of the common family.
#include "engine/rpc/rpccommon_types.hpp"

#include "engine/base/column_vector.hpp"
#include "engine/base/err_obj.hpp"
#include "engine/base/object.hpp"
#include "engine/objlang/ofile_reader.hpp"
#include "engine/objlang/ofile_writer.hpp"
#include "engine/rpc/rpc_internal.hpp"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace Vantrel::Rpc {

using namespace Base;
using detail::get_u32;
using detail::get_u8;
using detail::put_u32;
using detail::put_u8;

namespace {

constexpr const char *routine = "rpccommon_types";
constexpr std::int64_t max_length = 0x7FFFFFFE;

int fail(err_obj *err, int line, int number, int severity = ERR_SEVERITY_ERROR) {
    return detail::set_error(err, routine, line, severity, number);
}

int fail_detail(err_obj *err, int line, int number, const std::string &detail) {
    detail::set_error(err, routine, line, ERR_SEVERITY_ERROR, number);
    if (err != nullptr) errobj_set_details(err, detail.c_str());
    return number;
}

// ---- scalars ------------------------------------------------------------------------------

template <typename T> int encode_be(message_stream *s, const void *value, err_obj *err) {
    T v;
    std::memcpy(&v, value, sizeof v);
    using U = std::make_unsigned_t<T>;
    const U u = static_cast<U>(v);
    unsigned char bytes[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<unsigned char>(u >> (8 * (sizeof(T) - 1 - i)));
    return stream_write(s, bytes, sizeof bytes, err) == 0 ? 0 : -1;
}

template <typename T> int decode_be(message_stream *s, void *destination, err_obj *err) {
    unsigned char bytes[sizeof(T)];
    if (stream_read(s, bytes, sizeof bytes, err) != 0) return -1;
    using U = std::make_unsigned_t<T>;
    U u = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) u = static_cast<U>((u << 8) | bytes[i]);
    const T v = static_cast<T>(u);
    std::memcpy(destination, &v, sizeof v);
    return 0;
}

template <typename T>
int encode_int(const rpc_protocol *, const rpc_peer_encodings *, message_stream *s, std::uint32_t, std::int32_t,
               const void *value, err_obj *err) {
    return encode_be<T>(s, value, err);
}

template <typename T>
int decode_int(const rpc_protocol *, const rpc_peer_encodings *, std::uint32_t, std::int32_t *, void *destination,
               message_stream *s, err_obj *err) {
    return decode_be<T>(s, destination, err);
}

int encode_float(const rpc_protocol *, const rpc_peer_encodings *, message_stream *s, std::uint32_t, std::int32_t,
                 const void *value, err_obj *err) {
    return encode_be<std::uint32_t>(s, value, err);
}
int decode_float(const rpc_protocol *, const rpc_peer_encodings *, std::uint32_t, std::int32_t *, void *destination,
                 message_stream *s, err_obj *err) {
    return decode_be<std::uint32_t>(s, destination, err);
}
int encode_double(const rpc_protocol *, const rpc_peer_encodings *, message_stream *s, std::uint32_t, std::int32_t,
                  const void *value, err_obj *err) {
    return encode_be<std::uint64_t>(s, value, err);
}
int decode_double(const rpc_protocol *, const rpc_peer_encodings *, std::uint32_t, std::int32_t *, void *destination,
                  message_stream *s, err_obj *err) {
    return decode_be<std::uint64_t>(s, destination, err);
}

int encode_boolean(const rpc_protocol *, const rpc_peer_encodings *, message_stream *s, std::uint32_t, std::int32_t,
                   const void *value, err_obj *err) {
    std::int32_t v;
    std::memcpy(&v, value, sizeof v);
    return put_u8(s, v != 0 ? 1 : 0, err) == 0 ? 0 : -1;
}
int decode_boolean(const rpc_protocol *, const rpc_peer_encodings *, std::uint32_t, std::int32_t *, void *destination,
                   message_stream *s, err_obj *err) {
    std::uint8_t b = 0;
    if (get_u8(s, &b, err) != 0) return -1;
    const std::int32_t v = b != 0 ? 1 : 0;
    std::memcpy(destination, &v, sizeof v);
    return 0;
}

// ---- texts ----------------------------------------------------------------------------------

int write_text(message_stream *s, const char *text, err_obj *err) {
    const std::size_t n = text != nullptr ? std::strlen(text) : 0;
    if (n > static_cast<std::size_t>(max_length)) return fail(err, __LINE__, ERR_ENCODE);
    if (put_u32(s, static_cast<std::uint32_t>(n), err) != 0) return -1;
    return n == 0 || stream_write(s, text, static_cast<std::int64_t>(n), err) == 0 ? 0 : -1;
}

// Reads one text into a new block; null with the error set.
char *read_text(message_stream *s, err_obj *err, int *rc) {
    std::uint32_t raw = 0;
    if (get_u32(s, &raw, err) != 0) {
        *rc = -1;
        return nullptr;
    }
    const std::int64_t length = static_cast<std::int32_t>(raw);
    if (length < 0 || length > max_length) {
        *rc = fail_detail(err, 237, ERR_DECODE, "text length " + std::to_string(length) + " out of range");
        return nullptr;
    }
    unsigned char *block = stream_read_alloc(s, length, 0, err);
    if (block == nullptr) {
        *rc = err != nullptr && err->number == ERR_OUT_OF_MEMORY ? ERR_OUT_OF_MEMORY : ERR_DECODE;
        return nullptr;
    }
    block[length] = '\0';
    *rc = 0;
    return reinterpret_cast<char *>(block);
}

int encode_string(const rpc_protocol *, const rpc_peer_encodings *, message_stream *s, std::uint32_t, std::int32_t,
                  const void *value, err_obj *err) {
    return write_text(s, static_cast<const char *>(value), err);
}

int decode_string(const rpc_protocol *, const rpc_peer_encodings *, std::uint32_t, std::int32_t *, void *destination,
                  message_stream *s, err_obj *err) {
    int rc = 0;
    char *text = read_text(s, err, &rc);
    if (text == nullptr) return rc;
    *static_cast<char **>(destination) = text;
    return 0;
}

// Frees a single-block value unless it is caller storage; serves texts, "int arr zero",
// "Array of: byte" and the arrays of scalars.
void release_block(const rpc_protocol *, std::uint32_t flags, std::int32_t, void *value) {
    if ((flags & RPC_CALLER_STORAGE) == 0) std::free(value);
}

// ---- str arr --------------------------------------------------------------------------------

int encode_str_arr(const rpc_protocol *, const rpc_peer_encodings *, message_stream *s, std::uint32_t, std::int32_t,
                   const void *value, err_obj *err) {
    auto *const *array = static_cast<char *const *>(value);
    const std::int32_t n = strarray_count(array);
    if (put_u32(s, static_cast<std::uint32_t>(n), err) != 0) return -1;
    for (std::int32_t i = 0; i < n; ++i)
        if (write_text(s, array[i], err) != 0) return -1;
    return 0;
}

int decode_str_arr(const rpc_protocol *, const rpc_peer_encodings *, std::uint32_t, std::int32_t *, void *destination,
                   message_stream *s, err_obj *err) {
    std::uint32_t raw = 0;
    if (get_u32(s, &raw, err) != 0) return -1;
    const std::int64_t count = static_cast<std::int32_t>(raw);
    if (count < 0 || count > max_length || !detail::fits_remaining(s, count, 4))
        return fail_detail(err, 1572, ERR_DECODE, "text count " + std::to_string(count) + " exceeds the data");
    std::vector<char *> texts;
    try {
        texts.reserve(static_cast<std::size_t>(detail::first_batch(s, count, 4)) + 1);
        for (std::int64_t i = 0; i < count; ++i) {
            int rc = 0;
            char *text = read_text(s, err, &rc);
            if (text == nullptr) {
                for (char *t : texts) std::free(t);
                return rc;
            }
            texts.push_back(text);
        }
    } catch (const std::bad_alloc &) {
        for (char *t : texts) std::free(t);
        return fail(err, 1578, ERR_OUT_OF_MEMORY, ERR_SEVERITY_CRITICAL);
    }
    auto **array = static_cast<char **>(std::malloc((texts.size() + 1) * sizeof(char *)));
    if (array == nullptr) {
        for (char *t : texts) std::free(t);
        return fail(err, 1578, ERR_OUT_OF_MEMORY, ERR_SEVERITY_CRITICAL);
    }
    if (!texts.empty()) std::memcpy(array, texts.data(), texts.size() * sizeof(char *));
    array[texts.size()] = nullptr;
    *static_cast<char ***>(destination) = array;
    return 0;
}

void release_str_arr(const rpc_protocol *, std::uint32_t flags, std::int32_t, void *value) {
    auto **array = static_cast<char **>(value);
    if (array == nullptr) return;
    for (char **p = array; *p != nullptr; ++p) {
        std::free(*p);
        *p = nullptr;
    }
    if ((flags & RPC_CALLER_STORAGE) == 0) std::free(array);
}

// ---- utf8stringtable --------------------------------------------------------------------------

int encode_table(const rpc_protocol *, const rpc_peer_encodings *, message_stream *s, std::uint32_t, std::int32_t,
                 const void *value, err_obj *err) {
    const auto *t = static_cast<const strtable *>(value);
    const std::int32_t rows = t != nullptr ? t->rows : 0;
    const std::int32_t columns = t != nullptr ? t->columns : 0;
    if (put_u32(s, static_cast<std::uint32_t>(rows), err) != 0 || put_u32(s, static_cast<std::uint32_t>(columns), err) != 0)
        return -1;
    for (std::int32_t r = 0; r < rows; ++r)
        for (std::int32_t c = 0; c < columns; ++c)
            if (write_text(s, t->cells != nullptr && t->cells[r] != nullptr ? t->cells[r][c] : nullptr, err) != 0)
                return -1;
    return 0;
}

int decode_table(const rpc_protocol *, const rpc_peer_encodings *, std::uint32_t, std::int32_t *, void *destination,
                 message_stream *s, err_obj *err) {
    std::uint32_t raw_rows = 0, raw_columns = 0;
    if (get_u32(s, &raw_rows, err) != 0 || get_u32(s, &raw_columns, err) != 0) return -1;
    const std::int64_t rows = static_cast<std::int32_t>(raw_rows);
    const std::int64_t columns = static_cast<std::int32_t>(raw_columns);
    if (rows < 0 || columns < 0)
        return fail_detail(err, __LINE__, ERR_DECODE, "negative table size");
    if (rows == 0 || columns == 0) {
        *static_cast<strtable **>(destination) = nullptr;
        return 0;
    }
    // Every cell takes at least its 4-byte length on the wire.
    if (!detail::fits_remaining(s, rows * columns, 4))
        return fail_detail(err, __LINE__, ERR_DECODE,
                           "table of " + std::to_string(rows) + " x " + std::to_string(columns) + " exceeds the data");
    // Rows are allocated as they arrive, so a size announced without its data costs little.
    auto *t = static_cast<strtable *>(std::calloc(1, sizeof(strtable)));
    if (t == nullptr) return fail(err, 461, ERR_OUT_OF_MEMORY, ERR_SEVERITY_CRITICAL);
    std::int64_t allocated_rows = detail::first_batch(s, rows, 4 * columns);
    t->cells = static_cast<char ***>(std::calloc(static_cast<std::size_t>(allocated_rows), sizeof(char **)));
    if (t->cells == nullptr) {
        std::free(t);
        return fail(err, 461, ERR_OUT_OF_MEMORY, ERR_SEVERITY_CRITICAL);
    }
    t->columns = static_cast<std::int32_t>(columns);
    for (std::int64_t r = 0; r < rows; ++r) {
        if (r == allocated_rows) {
            const std::int64_t grown_rows = std::min(rows, allocated_rows * 2);
            auto *grown = static_cast<char ***>(std::realloc(t->cells, static_cast<std::size_t>(grown_rows) * sizeof(char **)));
            if (grown == nullptr) {
                strtable_free(t);
                return fail(err, 461, ERR_OUT_OF_MEMORY, ERR_SEVERITY_CRITICAL);
            }
            t->cells = grown;
            allocated_rows = grown_rows;
        }
        t->cells[r] = static_cast<char **>(std::calloc(static_cast<std::size_t>(columns), sizeof(char *)));
        if (t->cells[r] == nullptr) {
            strtable_free(t);
            return fail(err, 461, ERR_OUT_OF_MEMORY, ERR_SEVERITY_CRITICAL);
        }
        t->rows = static_cast<std::int32_t>(r + 1);
        for (std::int64_t c = 0; c < columns; ++c) {
            int rc = 0;
            char *text = read_text(s, err, &rc);
            if (text == nullptr) {
                strtable_free(t);
                return rc;
            }
            t->cells[r][c] = text;
        }
    }
    *static_cast<strtable **>(destination) = t;
    return 0;
}

void release_table(const rpc_protocol *, std::uint32_t flags, std::int32_t, void *value) {
    auto *t = static_cast<strtable *>(value);
    if (t == nullptr) return;
    if ((flags & RPC_CALLER_STORAGE) == 0) {
        strtable_free(t);
        return;
    }
    for (std::int32_t r = 0; r < t->rows; ++r) {
        if (t->cells == nullptr || t->cells[r] == nullptr) continue;
        for (std::int32_t c = 0; c < t->columns; ++c) std::free(t->cells[r][c]);
        std::free(t->cells[r]);
    }
    std::free(t->cells);
    t->cells = nullptr;
    t->rows = t->columns = 0;
}

// ---- Array of: byte ---------------------------------------------------------------------------

int encode_bytes(const rpc_protocol *, const rpc_peer_encodings *, message_stream *s, std::uint32_t,
                 std::int32_t count, const void *value, err_obj *err) {
    if (count < 0) return fail(err, __LINE__, ERR_BAD_ARGUMENT);
    if (put_u32(s, static_cast<std::uint32_t>(count), err) != 0)
        return detail::wrap_error(err, routine, 569, ERR_SEVERITY_ERROR, ERR_ENCODE);
    if (count == 0) return 0;
    return stream_write(s, value, count, err) == 0 ? 0 : -1;
}

int decode_bytes(const rpc_protocol *, const rpc_peer_encodings *, std::uint32_t flags, std::int32_t *count,
                 void *destination, message_stream *s, err_obj *err) {
    std::uint32_t raw = 0;
    if (get_u32(s, &raw, err) != 0) return detail::wrap_error(err, routine, 589, ERR_SEVERITY_ERROR, ERR_DECODE);
    const std::int32_t n = static_cast<std::int32_t>(raw);
    if (n < 0) return fail_detail(err, 595, ERR_DECODE, "negative byte count");
    if ((flags & (RPC_CALLER_STORAGE | RPC_FIXED_SIZE)) != 0) {
        if (count == nullptr || *count != n) {
            fail(err, 602, ERR_ARRAY_COUNT);
            return detail::wrap_error(err, routine, 603, ERR_SEVERITY_ERROR, ERR_DECODE);
        }
        return n == 0 || stream_read(s, destination, n, err) == 0 ? 0 : -1;
    }
    unsigned char *bytes = nullptr;
    if (n > 0) {
        bytes = stream_read_alloc(s, n, 0, err);
        if (bytes == nullptr) return err != nullptr && err->number == ERR_OUT_OF_MEMORY ? ERR_OUT_OF_MEMORY : ERR_DECODE;
    }
    if (count != nullptr) *count = n;
    *static_cast<unsigned char **>(destination) = bytes;
    return 0;
}

// ---- bcol -------------------------------------------------------------------------------------

int encode_bcol(const rpc_protocol *, const rpc_peer_encodings *, message_stream *s, std::uint32_t, std::int32_t,
                const void *value, err_obj *err) {
    return bitset_write(static_cast<const bitset *>(value), s, err);
}

int decode_bcol(const rpc_protocol *, const rpc_peer_encodings *, std::uint32_t, std::int32_t *, void *destination,
                message_stream *s, err_obj *err) {
    bitset *b = nullptr;
    if (bitset_read(&b, s, err) != 0) return -1;
    *static_cast<bitset **>(destination) = b;
    return 0;
}

// ---- int arr zero -----------------------------------------------------------------------------

int encode_int_arr_zero(const rpc_protocol *, const rpc_peer_encodings *, message_stream *s, std::uint32_t,
                        std::int32_t, const void *value, err_obj *err) {
    const auto *values = static_cast<const std::int32_t *>(value);
    std::int32_t n = 0;
    if (values != nullptr) {
        while (values[n] != 0) ++n;
        ++n; // the terminating zero travels too
    }
    if (put_u32(s, static_cast<std::uint32_t>(n), err) != 0) return -1;
    for (std::int32_t i = 0; i < n; ++i)
        if (put_u32(s, static_cast<std::uint32_t>(values[i]), err) != 0) return -1;
    return 0;
}

int decode_int_arr_zero(const rpc_protocol *, const rpc_peer_encodings *, std::uint32_t, std::int32_t *,
                        void *destination, message_stream *s, err_obj *err) {
    std::uint32_t raw = 0;
    if (get_u32(s, &raw, err) != 0) return detail::wrap_error(err, routine, __LINE__, ERR_SEVERITY_ERROR, ERR_DECODE);
    const std::int64_t n = static_cast<std::int32_t>(raw);
    if (n < 0) return fail_detail(err, __LINE__, ERR_DECODE, "negative array count");
    if (n == 0) {
        *static_cast<std::int32_t **>(destination) = nullptr;
        return 0;
    }
    // The values arrive into a block that grows with the data; one more slot keeps the array
    // terminated even when the peer's last value is not zero.
    unsigned char *block = stream_read_alloc(s, n * 4, 0, err);
    if (block == nullptr) return err != nullptr && err->number == ERR_OUT_OF_MEMORY ? ERR_OUT_OF_MEMORY : ERR_DECODE;
    auto *values = static_cast<std::int32_t *>(std::realloc(block, static_cast<std::size_t>(n + 1) * 4));
    if (values == nullptr) {
        std::free(block);
        return fail(err, __LINE__, ERR_OUT_OF_MEMORY, ERR_SEVERITY_CRITICAL);
    }
    const auto *bytes = reinterpret_cast<const unsigned char *>(values);
    for (std::int64_t i = 0; i < n; ++i) {
        const unsigned char *b = bytes + i * 4;
        const std::uint32_t u = (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
        values[i] = static_cast<std::int32_t>(u);
    }
    values[n] = 0;
    *static_cast<std::int32_t **>(destination) = values;
    return 0;
}

// ---- obj and ofile ------------------------------------------------------------------------

// The writer's output goes to the stream; the first failing write is remembered, since the
// writer does not look at its output callback's result.
struct StreamOutput {
    message_stream *stream;
    err_obj *err;
    bool failed;
};

std::size_t stream_output(const char *data, std::size_t length, void *user) {
    auto *out = static_cast<StreamOutput *>(user);
    if (out->failed || length == 0) return 0;
    if (stream_write(out->stream, data, static_cast<std::int64_t>(length), out->err) != 0) {
        out->failed = true;
        return 0;
    }
    return length;
}

std::size_t buffer_output(const char *data, std::size_t length, void *user) {
    try {
        static_cast<std::string *>(user)->append(data, length);
        return length;
    } catch (const std::bad_alloc &) {
        return 0;
    }
}

// One byte at a time, so that reading stops exactly where the object ends; the end of the
// message is the end of the input.
int stream_read_byte(void *user, char *out) {
    auto *s = static_cast<message_stream *>(user);
    if (stream_remaining(s) == 0) return 0;
    return stream_read(s, out, 1, nullptr) == 0 ? 1 : 0;
}

obj *first_visible(obj_context *c) {
    if (c == nullptr) return nullptr;
    const std::int32_t count = c->visible_objects != nullptr ? c->visible_count : c->object_count;
    if (count <= 0) return nullptr;
    const std::int32_t i = c->visible_objects != nullptr ? c->visible_objects[0] : 0;
    return i >= 0 && i < c->object_count ? c->object_table[i].object : nullptr;
}

// The object as version 1: its text straight into the stream.
int write_obj_text(const obj *object, message_stream *s, err_obj *err) {
    StreamOutput out{s, err, false};
    if (int rc = ofile_write_object(object, stream_output, &out, OWF_NO_FINAL_LINE_FEED); rc != 0) return fail(err, 919, rc);
    return out.failed ? -1 : 0;
}

// Reads one object from the stream into a new context; the first visible object or null.
int read_obj_text(message_stream *s, std::int32_t charset, obj **out, err_obj *err) {
    *out = nullptr;
    obj_context *c = obj_context_new();
    if (c == nullptr) return fail(err, 950, ERR_OUT_OF_MEMORY, ERR_SEVERITY_CRITICAL);
    ofile_byte_source source;
    ofile_byte_source_init(&source, stream_read_byte, s);
    if (int rc = ofile_read(&source.base, nullptr, c, 0, 1); rc != 0) {
        obj_context_free(c);
        return fail(err, 960, rc);
    }
    if (charset == 1208) c->charset = 1208;
    *out = first_visible(c);
    if (*out == nullptr) obj_context_free(c);
    return 0;
}

int encode_obj1(const rpc_protocol *, const rpc_peer_encodings *, message_stream *s, std::uint32_t, std::int32_t,
                const void *value, err_obj *err) {
    return write_obj_text(static_cast<const obj *>(value), s, err);
}

int decode_obj1(const rpc_protocol *, const rpc_peer_encodings *, std::uint32_t, std::int32_t *, void *destination,
                message_stream *s, err_obj *err) {
    obj *o = nullptr;
    if (int rc = read_obj_text(s, 0, &o, err); rc != 0) return rc;
    *static_cast<obj **>(destination) = o;
    return 0;
}

int encode_obj2(const rpc_protocol *, const rpc_peer_encodings *, message_stream *s, std::uint32_t, std::int32_t,
                const void *value, err_obj *err) {
    const auto *o = static_cast<const obj *>(value);
    const std::uint32_t indicator = o != nullptr && obj_context_is_utf8(o->context) ? 1208 : 0;
    if (put_u32(s, indicator, err) != 0) return -1;
    return write_obj_text(o, s, err);
}

int decode_obj2(const rpc_protocol *, const rpc_peer_encodings *, std::uint32_t, std::int32_t *, void *destination,
                message_stream *s, err_obj *err) {
    std::uint32_t indicator = 0;
    if (get_u32(s, &indicator, err) != 0) return -1;
    obj *o = nullptr;
    if (int rc = read_obj_text(s, static_cast<std::int32_t>(indicator), &o, err); rc != 0) return rc;
    *static_cast<obj **>(destination) = o;
    return 0;
}

// Reads a counted text (as "Array of: byte") and reads it into a new context.
int read_counted_text(message_stream *s, int header_required, int line, obj_context **out, err_obj *err) {
    *out = nullptr;
    std::uint32_t raw = 0;
    if (get_u32(s, &raw, err) != 0) return -1;
    const std::int64_t length = static_cast<std::int32_t>(raw);
    if (length < 0 || length > max_length)
        return fail_detail(err, 1031, ERR_DECODE, "text length " + std::to_string(length) + " out of range");
    unsigned char *block = stream_read_alloc(s, length, 0, err);
    if (block == nullptr) return err != nullptr && err->number == ERR_OUT_OF_MEMORY ? ERR_OUT_OF_MEMORY : ERR_DECODE;
    obj_context *c = obj_context_new();
    if (c == nullptr) {
        std::free(block);
        return fail(err, 1082, ERR_OUT_OF_MEMORY, ERR_SEVERITY_CRITICAL);
    }
    ofile_text_source source;
    ofile_text_source_init(&source, reinterpret_cast<const char *>(block), static_cast<std::size_t>(length));
    const int rc = ofile_read(&source.base, nullptr, c, header_required, 0);
    std::free(block);
    if (rc != 0) {
        obj_context_free(c);
        return fail(err, line, rc);
    }
    *out = c;
    return 0;
}

int write_counted_text(const std::string &text, message_stream *s, err_obj *err) {
    if (text.size() > static_cast<std::size_t>(max_length)) return fail(err, __LINE__, ERR_ENCODE);
    if (put_u32(s, static_cast<std::uint32_t>(text.size()), err) != 0) return -1;
    return text.empty() || stream_write(s, text.data(), static_cast<std::int64_t>(text.size()), err) == 0 ? 0 : -1;
}

int encode_obj3(const rpc_protocol *, const rpc_peer_encodings *, message_stream *s, std::uint32_t, std::int32_t,
                const void *value, err_obj *err) {
    const auto *o = static_cast<const obj *>(value);
    const std::int32_t charset = o != nullptr && o->context != nullptr ? o->context->charset : 0;
    std::string text;
    if (int rc = ofile_write_object(o, buffer_output, &text, OWF_RAW_HIGH_BYTES); rc != 0) return fail(err, 985, rc);
    if (put_u32(s, static_cast<std::uint32_t>(charset), err) != 0) return -1;
    return write_counted_text(text, s, err);
}

int decode_obj3(const rpc_protocol *, const rpc_peer_encodings *, std::uint32_t, std::int32_t *, void *destination,
                message_stream *s, err_obj *err) {
    std::uint32_t charset = 0;
    if (get_u32(s, &charset, err) != 0) return -1;
    obj_context *c = nullptr;
    if (int rc = read_counted_text(s, 0, 1060, &c, err); rc != 0) return rc;
    c->charset = static_cast<std::int32_t>(charset);
    obj *o = first_visible(c);
    if (o == nullptr) obj_context_free(c);
    *static_cast<obj **>(destination) = o;
    return 0;
}

void release_obj(const rpc_protocol *, std::uint32_t, std::int32_t, void *value) {
    auto *o = static_cast<obj *>(value);
    if (o != nullptr) obj_context_free(o->context);
}

std::int32_t visible_count(const obj_context *c) {
    if (c == nullptr) return 0;
    return c->visible_objects != nullptr ? c->visible_count : c->object_count;
}

obj *visible_at(const obj_context *c, std::int32_t v) {
    const std::int32_t i = c->visible_objects != nullptr ? c->visible_objects[v] : v;
    return i >= 0 && i < c->object_count ? c->object_table[i].object : nullptr;
}

int encode_ofile12(message_stream *s, const obj_context *c, bool with_charset, err_obj *err) {
    const std::int32_t n = visible_count(c);
    if (put_u32(s, static_cast<std::uint32_t>(n), err) != 0) return -1;
    if (with_charset && c != nullptr && c->charset != 0 && n > 0) {
        char line[32];
        const int len = std::snprintf(line, sizeof line, "charset %u;\n", static_cast<unsigned>(c->charset));
        if (stream_write(s, line, len, err) != 0) return -1;
    }
    for (std::int32_t v = 0; v < n; ++v)
        if (int rc = write_obj_text(visible_at(c, v), s, err); rc != 0) return rc;
    return 0;
}

int encode_ofile1(const rpc_protocol *, const rpc_peer_encodings *, message_stream *s, std::uint32_t, std::int32_t,
                  const void *value, err_obj *err) {
    return encode_ofile12(s, static_cast<const obj_context *>(value), false, err);
}

int encode_ofile2(const rpc_protocol *, const rpc_peer_encodings *, message_stream *s, std::uint32_t, std::int32_t,
                  const void *value, err_obj *err) {
    return encode_ofile12(s, static_cast<const obj_context *>(value), true, err);
}

int decode_ofile12(const rpc_protocol *, const rpc_peer_encodings *, std::uint32_t, std::int32_t *, void *destination,
                   message_stream *s, err_obj *err) {
    std::uint32_t raw = 0;
    if (get_u32(s, &raw, err) != 0) return -1;
    const std::int32_t count = static_cast<std::int32_t>(raw);
    // A negative count would let the reader run over the rest of the message.
    if (count < 0) return fail_detail(err, __LINE__, ERR_DECODE, "negative object count");
    obj_context *c = obj_context_new();
    if (c == nullptr) return fail(err, 1397, ERR_OUT_OF_MEMORY, ERR_SEVERITY_CRITICAL);
    if (count > 0) {
        ofile_byte_source source;
        ofile_byte_source_init(&source, stream_read_byte, s);
        if (int rc = ofile_read(&source.base, nullptr, c, 0, count); rc != 0) {
            obj_context_free(c);
            return fail(err, 1411, rc);
        }
    }
    *static_cast<obj_context **>(destination) = c;
    return 0;
}

int encode_ofile3(const rpc_protocol *, const rpc_peer_encodings *, message_stream *s, std::uint32_t, std::int32_t,
                  const void *value, err_obj *err) {
    std::string text;
    if (int rc = ofile_write(static_cast<const obj_context *>(value), buffer_output, &text); rc != 0)
        return fail(err, 1442, rc);
    return write_counted_text(text, s, err);
}

int decode_ofile3(const rpc_protocol *, const rpc_peer_encodings *, std::uint32_t, std::int32_t *, void *destination,
                  message_stream *s, err_obj *err) {
    obj_context *c = nullptr;
    if (int rc = read_counted_text(s, 1, 1478, &c, err); rc != 0) return rc;
    *static_cast<obj_context **>(destination) = c;
    return 0;
}

void release_ofile(const rpc_protocol *, std::uint32_t, std::int32_t, void *value) {
    obj_context_free(static_cast<obj_context *>(value));
}

// ---- errobj and error -----------------------------------------------------------------------

int encode_error_object(const rpc_protocol *protocol, const rpc_peer_encodings *peer, message_stream *s,
                        const err_obj *error, err_obj *err, int line) {
    obj_context *c = obj_context_new();
    if (c == nullptr) return fail(err, 1708, ERR_OUT_OF_MEMORY, ERR_SEVERITY_CRITICAL);
    obj *image = nullptr;
    const err_obj empty{};
    if (int rc = errobj_to_obj(error != nullptr ? error : &empty, c, 0x45454545, "error", &image); rc != 0) {
        obj_context_free(c);
        fail(err, line, rc);
        return -1;
    }
    if (error == nullptr || error->number == 0) {
        const std::int32_t minus_one = -1;
        obj_set_attribute(image, "error_number", ATTR_INT32, &minus_one);
    }
    const int rc = rpcdl_call_type_codec(protocol, peer, RPC_TYPE_OBJ, s, 0, 0, image, err);
    obj_context_free(c);
    return rc;
}

int decode_error_object(const rpc_protocol *protocol, const rpc_peer_encodings *peer, message_stream *s,
                        err_obj *target, err_obj *err) {
    obj *image = nullptr;
    if (int rc = rpcdl_decode_value(protocol, peer, RPC_TYPE_OBJ, 0, nullptr, &image, s, err); rc != 0) return rc;
    if (image == nullptr) return fail_detail(err, 1755, ERR_DECODE, "the error arrived without its object");
    const int rc = obj_to_errobj(image, target);
    obj_context_free(image->context);
    if (rc != 0) {
        fail(err, 1761, rc);
        return -1;
    }
    return 0;
}

int encode_errobj(const rpc_protocol *protocol, const rpc_peer_encodings *peer, message_stream *s, std::uint32_t,
                  std::int32_t, const void *value, err_obj *err) {
    return encode_error_object(protocol, peer, s, static_cast<const err_obj *>(value), err, 1714);
}

int decode_errobj(const rpc_protocol *protocol, const rpc_peer_encodings *peer, std::uint32_t flags, std::int32_t *,
                  void *destination, message_stream *s, err_obj *err) {
    err_obj *target = nullptr;
    if ((flags & RPC_CALLER_STORAGE) != 0) {
        target = static_cast<err_obj *>(destination);
    } else {
        target = static_cast<err_obj *>(std::calloc(1, sizeof(err_obj)));
        if (target == nullptr) return fail(err, 1742, ERR_OUT_OF_MEMORY, ERR_SEVERITY_CRITICAL);
        errobj_init(target, nullptr);
        *static_cast<err_obj **>(destination) = target;
    }
    return decode_error_object(protocol, peer, s, target, err);
}

void release_errobj(const rpc_protocol *, std::uint32_t flags, std::int32_t, void *value) {
    auto *e = static_cast<err_obj *>(value);
    if (e == nullptr) return;
    errobj_free(e);
    if ((flags & RPC_CALLER_STORAGE) == 0) std::free(e);
}

int encode_error(const rpc_protocol *protocol, const rpc_peer_encodings *peer, message_stream *s, std::uint32_t,
                 std::int32_t, const void *value, err_obj *err) {
    const auto *block = static_cast<const rpc_error_block *>(value);
    return encode_error_object(protocol, peer, s, block != nullptr ? &block->error : nullptr, err, 89);
}

int decode_error(const rpc_protocol *protocol, const rpc_peer_encodings *peer, std::uint32_t flags, std::int32_t *,
                 void *destination, message_stream *s, err_obj *err) {
    rpc_error_block *block = nullptr;
    if ((flags & RPC_CALLER_STORAGE) != 0) {
        block = static_cast<rpc_error_block *>(destination);
    } else {
        block = static_cast<rpc_error_block *>(std::calloc(1, sizeof(rpc_error_block)));
        if (block == nullptr) return fail(err, 117, ERR_OUT_OF_MEMORY, ERR_SEVERITY_CRITICAL);
        errobj_init(&block->error, nullptr);
        *static_cast<rpc_error_block **>(destination) = block;
    }
    block->word = 1;
    return decode_error_object(protocol, peer, s, &block->error, err);
}

void release_error(const rpc_protocol *, std::uint32_t flags, std::int32_t, void *value) {
    auto *block = static_cast<rpc_error_block *>(value);
    if (block == nullptr) return;
    errobj_free(&block->error);
    if ((flags & RPC_CALLER_STORAGE) == 0) std::free(block);
}

// ---- printers -------------------------------------------------------------------------------

char *print_text(const char *format, ...) __attribute__((format(printf, 1, 2)));
char *print_text(const char *format, ...) {
    char buffer[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return strdup(buffer);
}

char *print_byte(const rpc_protocol *, const rpc_arg *a) {
    return print_text("0x%x", static_cast<int>(static_cast<std::int8_t>(a->inline_word.byte)));
}
char *print_int16(const rpc_protocol *, const rpc_arg *a) { return print_text("%hd", a->inline_word.i16); }
char *print_int32(const rpc_protocol *, const rpc_arg *a) { return print_text("%d", a->inline_word.i32); }
char *print_int64(const rpc_protocol *, const rpc_arg *a) {
    return print_text("%lld", static_cast<long long>(a->inline_word.i64));
}
char *print_double(const rpc_protocol *, const rpc_arg *a) { return print_text("%g", a->inline_word.d); }
char *print_boolean(const rpc_protocol *, const rpc_arg *a) { return strdup(a->inline_word.i32 != 0 ? "#t" : "#f"); }
char *print_string(const rpc_protocol *, const rpc_arg *a) {
    return strdup(a->value != nullptr ? static_cast<const char *>(a->value) : "(null)");
}
char *print_password(const rpc_protocol *, const rpc_arg *) { return strdup("[string]"); }
char *print_table(const rpc_protocol *, const rpc_arg *a) {
    const auto *t = static_cast<const strtable *>(a->value);
    return print_text("%u x %u table", t != nullptr ? static_cast<unsigned>(t->rows) : 0u,
                      t != nullptr ? static_cast<unsigned>(t->columns) : 0u);
}

// clang-format off
const detail::builtin_codec codecs[] = {
    {RPC_TYPE_BYTE, 1, encode_int<std::uint8_t>, decode_int<std::uint8_t>, nullptr, print_byte},
    {RPC_TYPE_INT16, 1, encode_int<std::int16_t>, decode_int<std::int16_t>, nullptr, print_int16},
    {RPC_TYPE_INT32, 1, encode_int<std::int32_t>, decode_int<std::int32_t>, nullptr, print_int32},
    {RPC_TYPE_INT64, 1, encode_int<std::int64_t>, decode_int<std::int64_t>, nullptr, print_int64},
    {RPC_TYPE_FLOAT, 1, encode_float, decode_float, nullptr, nullptr},
    {RPC_TYPE_DOUBLE, 1, encode_double, decode_double, nullptr, print_double},
    {RPC_TYPE_BOOLEAN, 1, encode_boolean, decode_boolean, nullptr, print_boolean},
    {RPC_TYPE_OBJ, 1, encode_obj1, decode_obj1, release_obj, nullptr},
    {RPC_TYPE_OBJ, 2, encode_obj2, decode_obj2, release_obj, nullptr},
    {RPC_TYPE_OBJ, 3, encode_obj3, decode_obj3, release_obj, nullptr},
    {RPC_TYPE_OFILE, 1, encode_ofile1, decode_ofile12, release_ofile, nullptr},
    {RPC_TYPE_OFILE, 2, encode_ofile2, decode_ofile12, release_ofile, nullptr},
    {RPC_TYPE_OFILE, 3, encode_ofile3, decode_ofile3, release_ofile, nullptr},
    {RPC_TYPE_STRING, 1, encode_string, decode_string, release_block, print_string},
    {RPC_TYPE_PASSWORD, 1, encode_string, decode_string, release_block, print_password},
    {RPC_TYPE_UTF8STRING, 1, encode_string, decode_string, release_block, print_string},
    {RPC_TYPE_BCOL, 1, encode_bcol, decode_bcol, release_block, nullptr},
    {RPC_TYPE_STR_ARR, 1, encode_str_arr, decode_str_arr, release_str_arr, nullptr},
    {RPC_TYPE_ERROBJ, 1, encode_errobj, decode_errobj, release_errobj, nullptr},
    {RPC_TYPE_INT_ARR_ZERO, 1, encode_int_arr_zero, decode_int_arr_zero, release_block, nullptr},
    {RPC_TYPE_UTF8STRINGTABLE, 1, encode_table, decode_table, release_table, print_table},
    {RPC_TYPE_ERROR, 1, encode_error, decode_error, release_error, nullptr},
    {RPC_TYPE_BYTE_ARRAY, 1, encode_bytes, decode_bytes, release_block, nullptr},
};
// clang-format on

} // namespace

namespace detail {
const builtin_codec *rpccommon_builtin_codecs(std::size_t *count) {
    *count = sizeof codecs / sizeof codecs[0];
    return codecs;
}
} // namespace detail

// ---- typed accessors ----------------------------------------------------------------------

namespace {
int take_inline(rpc_args *list, const char *name, std::uint32_t type, std::int32_t *out) {
    rpc_arg *a = rpc_args_take(list, name, type);
    if (a == nullptr) return -1;
    if (out != nullptr) *out = a->inline_word.i32;
    return 0;
}
template <typename T> int take_pointer(rpc_args *list, const char *name, std::uint32_t type, T **out) {
    rpc_arg *a = rpc_args_take(list, name, type);
    if (a == nullptr) return -1;
    if (out != nullptr) *out = static_cast<T *>(a->value);
    return 0;
}
rpc_arg *new_inline(const char *name, std::uint16_t type, std::int32_t value) {
    rpc_arg *a = rpc_arg_new(name, type);
    if (a != nullptr) a->inline_word.i32 = value;
    return a;
}
rpc_arg *new_pointer(const char *name, std::uint16_t type, void *value) {
    rpc_arg *a = rpc_arg_new(name, type);
    if (a != nullptr) a->value = value;
    return a;
}
} // namespace

int arg_get_boolean(rpc_args *list, const char *name, std::int32_t *out) {
    return take_inline(list, name, RPC_TYPE_BOOLEAN, out);
}
int arg_get_int32(rpc_args *list, const char *name, std::int32_t *out) {
    return take_inline(list, name, RPC_TYPE_INT32, out);
}
int arg_get_error(rpc_args *list, const char *name, rpc_error_block **out) {
    return take_pointer(list, name, RPC_TYPE_ERROR, out);
}
int arg_get_string(rpc_args *list, const char *name, char **out) { return take_pointer(list, name, RPC_TYPE_STRING, out); }
int arg_get_utf8string(rpc_args *list, const char *name, char **out) {
    return take_pointer(list, name, RPC_TYPE_UTF8STRING, out);
}

rpc_arg *arg_new_boolean(const char *name, std::int32_t value) { return new_inline(name, RPC_TYPE_BOOLEAN, value); }
rpc_arg *arg_new_int32(const char *name, std::int32_t value) { return new_inline(name, RPC_TYPE_INT32, value); }
rpc_arg *arg_new_errobj(const char *name, err_obj *value) { return new_pointer(name, RPC_TYPE_ERROBJ, value); }
rpc_arg *arg_new_error(const char *name, rpc_error_block *value) { return new_pointer(name, RPC_TYPE_ERROR, value); }
rpc_arg *arg_new_string(const char *name, char *value) { return new_pointer(name, RPC_TYPE_STRING, value); }
rpc_arg *arg_new_utf8string(const char *name, char *value) { return new_pointer(name, RPC_TYPE_UTF8STRING, value); }

rpc_error_block *rpc_error_block_new(const err_obj *error) {
    auto *block = static_cast<rpc_error_block *>(std::calloc(1, sizeof(rpc_error_block)));
    if (block == nullptr) return nullptr;
    errobj_init(&block->error, nullptr);
    if (error != nullptr && errobj_copy(&block->error, error) != 0) {
        errobj_free(&block->error);
        std::free(block);
        return nullptr;
    }
    return block;
}

} // namespace Vantrel::Rpc
