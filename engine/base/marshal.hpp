// Binary marshalling: a message stream abstraction, big-endian readers and writers of the
// value types, and counted bit sets.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Vantrel::Base {

struct err_obj;

// The stream the marshalling code reads and writes through. `write` writes all `length` bytes
// and `read` reads exactly `length` bytes; both return the count, or a negative value with the
// error object set. `remaining` (may be null) tells how many bytes can still be read, -1 when
// unknown; readers check counts from the other side against it before allocating.
struct message_stream {
    void *user;
    std::int64_t (*write)(void *user, const void *data, std::int64_t length, err_obj *err);
    std::int64_t (*read)(void *user, void *buffer, std::int64_t length, err_obj *err);
    std::int64_t (*remaining)(void *user);
};

// Writes or reads exactly `length` bytes: 0, or -1 with the error object set.
int stream_write(message_stream *stream, const void *data, std::int64_t length, err_obj *err);
int stream_read(message_stream *stream, void *buffer, std::int64_t length, err_obj *err);
// Bytes left, -1 when the stream cannot tell.
std::int64_t stream_remaining(message_stream *stream);
// Reads `length` bytes from the other side into a new block (free with std::free) that has
// `room_before` spare bytes in front of them. The block grows with the bytes actually received,
// so a length announced by the peer but not followed by data allocates nothing large. Null, with
// the error object set, when the read fails or the length exceeds what the stream says remains.
unsigned char *stream_read_alloc(message_stream *stream, std::int64_t length, std::size_t room_before, err_obj *err);

// A message stream over bytes in memory: reads consume `data`, writes append to an owned,
// growing buffer. A read past the end fails with 100057 ("... unexpectedly closed the input
// channel").
struct memory_stream {
    message_stream stream;
    const unsigned char *data;
    std::size_t size;
    std::size_t position;
    unsigned char *out;
    std::size_t out_size;
    std::size_t out_capacity;
};
void memory_stream_init(memory_stream *m, const void *data, std::size_t size);
void memory_stream_free(memory_stream *m);

// Writers and readers of one value of each value-type code, big-endian; float travels as a
// double. Writers: 0, 1 when the stream fails, 1000 for codes without a binary form (text and
// codes 13 to 16). Readers: 0, -1 when the stream fails, 1000 likewise; a double read for a float
// that does not fit is 1080.
using value_writer = int (*)(message_stream *stream, const void *value, err_obj *err);
using value_reader = int (*)(void *value, message_stream *stream, err_obj *err);
extern const value_writer value_writers[17];
extern const value_reader value_readers[17];
int write_typed_value(int code, message_stream *stream, const void *value, err_obj *err);
int read_typed_value(int code, void *value, message_stream *stream, err_obj *err);

// Counted bit sets: bit i lives in bits[i / 8] under 1 << (i % 8).
struct bitset {
    std::int32_t set_count;
    std::int32_t nbits;
    unsigned char bits[]; // nbits / 8 + 1 bytes, and spare, in the allocation (flexible array)
};
std::size_t bitset_byte_count(std::int32_t nbits); // nbits / 8 + 1
bitset *bitset_new(std::int32_t nbits);
void bitset_free(bitset *bits);
void bitset_set_all(bitset *bits);
void bitset_clear_all(bitset *bits);
// Index of the lowest set bit, -1 when none is set or bits is null.
std::int32_t bitset_first(const bitset *bits);
bool bitset_test(const bitset *bits, std::int32_t index);
// Set or clear one bit, keeping the count of set bits in step; indexes out of range are ignored.
void bitset_set(bitset *bits, std::int32_t index);
void bitset_clear(bitset *bits, std::int32_t index);
// Enlarges by `extra` zero bits: 0, or 1001 when memory runs out (nothing changes then).
int bitset_grow(bitset **bits, std::int32_t extra);
// The binary form: u32 set count, u32 number of bits, the bit bytes. 0 or -1.
int bitset_write(const bitset *bits, message_stream *stream, err_obj *err);
// Reads a new bit set; -1 (out null) on a failed read, a negative or oversized count, or no
// memory. The count of set bits is recomputed from the bits received.
int bitset_read(bitset **out, message_stream *stream, err_obj *err);

} // namespace Vantrel::Base
