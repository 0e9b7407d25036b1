#include "engine/protocol/generated_codec.hpp"

#include "engine/protocol/handwritten_codecs.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace Vantrel::Protocol {

namespace {

using Base::ERR_ARRAY_COUNT;
using Base::ERR_BAD_ARGUMENT;
using Base::ERR_DECODE;
using Base::ERR_ENCODE;
using Base::ERR_FIELD_MISMATCH;
using Base::ERR_OUT_OF_MEMORY;
using Base::ERR_SEVERITY_CRITICAL;
using Base::ERR_SEVERITY_ERROR;

constexpr std::uint32_t caller_storage = 1;
constexpr std::uint32_t inline_elements = 2;
constexpr std::uint32_t fixed_size = 4;

constexpr std::uint16_t type_byte = 0x1000;
constexpr std::uint16_t type_int16 = 0x1001;
constexpr std::uint16_t type_int32 = 0x1002;
constexpr std::uint16_t type_int64 = 0x1003;
constexpr std::uint16_t type_boolean = 0x100b;

// The routine that error reports name: that of the family whose codec is running on this thread.
thread_local const char *current_routine = kxvp_auto_types_routine;

// Names the routine of a type's family for the reports made while its codec runs.
class RoutineScope {
public:
    explicit RoutineScope(std::uint32_t type_id) : _saved(current_routine) {
        current_routine = family_routine(type_id);
    }
    ~RoutineScope() { current_routine = _saved; }
    RoutineScope(const RoutineScope &) = delete;
    RoutineScope &operator=(const RoutineScope &) = delete;

private:
    const char *_saved;
};

int set_error(err_obj *err, int line, int number) {
    Base::errobj_set(err, current_routine, line,
                     number == ERR_OUT_OF_MEMORY ? ERR_SEVERITY_CRITICAL : ERR_SEVERITY_ERROR, number);
    return number;
}

// Raises `number` over the error already in the object, which becomes its sub-error.
int wrap_error(err_obj *err, int line, int number) {
    Base::errobj_wrap(err, current_routine, line, ERR_SEVERITY_ERROR, number, err);
    return number;
}

// One scalar on its way between a member and a scalar codec, at the wire type's width.
union ScalarBox {
    std::int64_t i64;
    std::int32_t i32;
    std::int16_t i16;
    std::uint8_t u8;
    float f;
    double d;
};

bool is_integer_wire(std::uint16_t wire) {
    return wire == type_byte || wire == type_int16 || wire == type_int32 || wire == type_int64 ||
           wire == type_boolean;
}

std::int64_t box_to_integer(std::uint16_t wire, const ScalarBox &box) {
    switch (wire) {
    case type_byte:
        return box.u8;
    case type_int16:
        return box.i16; // sign-extended into a wider member
    case type_int32:
    case type_boolean:
        return box.i32;
    default:
        return box.i64;
    }
}

ScalarBox integer_to_box(std::uint16_t wire, std::int64_t value) {
    ScalarBox box{};
    switch (wire) {
    case type_byte:
        box.u8 = static_cast<std::uint8_t>(value);
        break;
    case type_int16:
        box.i16 = static_cast<std::int16_t>(value); // the low 16 bits of a wider member
        break;
    case type_int32:
    case type_boolean:
        box.i32 = static_cast<std::int32_t>(value);
        break;
    default:
        box.i64 = value;
        break;
    }
    return box;
}

std::int64_t load_integer_member(const FieldDesc &f, const unsigned char *member) {
    switch (f.member_size) {
    case 1:
        return *member;
    case 2: {
        std::int16_t v;
        std::memcpy(&v, member, 2);
        return v;
    }
    case 4: {
        std::int32_t v;
        std::memcpy(&v, member, 4);
        return v;
    }
    default: {
        std::int64_t v;
        std::memcpy(&v, member, 8);
        return v;
    }
    }
}

void store_integer_member(const FieldDesc &f, unsigned char *member, std::int64_t value) {
    switch (f.member_size) {
    case 1:
        *member = static_cast<std::uint8_t>(value);
        break;
    case 2: {
        const auto v = static_cast<std::int16_t>(value);
        std::memcpy(member, &v, 2);
        break;
    }
    case 4: {
        const auto v = static_cast<std::int32_t>(value);
        std::memcpy(member, &v, 4);
        break;
    }
    default:
        std::memcpy(member, &value, 8);
        break;
    }
}

ScalarBox load_scalar(const FieldDesc &f, const unsigned char *member) {
    ScalarBox box{};
    if (f.storage == ScalarStorage::Float) {
        std::memcpy(&box.f, member, sizeof box.f);
    } else if (f.storage == ScalarStorage::Double) {
        std::memcpy(&box.d, member, sizeof box.d);
    } else {
        box = integer_to_box(f.wire_type, load_integer_member(f, member));
    }
    return box;
}

void store_scalar(const FieldDesc &f, unsigned char *member, const ScalarBox &box) {
    if (f.storage == ScalarStorage::Float) {
        std::memcpy(member, &box.f, sizeof box.f);
    } else if (f.storage == ScalarStorage::Double) {
        std::memcpy(member, &box.d, sizeof box.d);
    } else if (is_integer_wire(f.wire_type)) {
        store_integer_member(f, member, box_to_integer(f.wire_type, box));
    }
}

bool may_be_absent(FieldKind kind) {
    return kind == FieldKind::Pointer || kind == FieldKind::Array || kind == FieldKind::InlineArray ||
           kind == FieldKind::Fixed;
}

void *&pointer_at(unsigned char *record, std::uint32_t offset) {
    return *reinterpret_cast<void **>(record + offset);
}

std::int32_t &int32_at(unsigned char *record, std::int32_t offset) {
    return *reinterpret_cast<std::int32_t *>(record + offset);
}

// The count members that a present array has set during one record decode: a second array
// that shares one of them must bring the same count.
class CountsSet {
public:
    bool contains(std::int32_t offset) const {
        return std::find(_offsets.begin(), _offsets.begin() + _size, offset) != _offsets.begin() + _size;
    }
    void add(std::int32_t offset) {
        if (!contains(offset) && _size < _offsets.size()) {
            _offsets[_size++] = offset;
        }
    }

private:
    std::array<std::int32_t, 32> _offsets{};
    std::size_t _size = 0;
};

int read_int16(const rpc_protocol *protocol, const rpc_peer_encodings *peer, message_stream *stream,
               std::int16_t *value, err_obj *err) {
    return Rpc::rpcdl_decode_value(protocol, peer, type_int16, 0, nullptr, value, stream, err);
}

int write_int16(const rpc_protocol *protocol, const rpc_peer_encodings *peer, message_stream *stream,
                std::int16_t value, err_obj *err) {
    return Rpc::rpcdl_call_type_codec(protocol, peer, type_int16, stream, 0, 0, &value, err);
}

int decode_field(const RecordType &type, const FieldDesc &f, unsigned char *record, CountsSet &counts, const rpc_protocol *protocol,
                 const rpc_peer_encodings *peer, message_stream *stream, err_obj *err) {
    unsigned char *member = record + f.offset;
    switch (f.kind) {
    case FieldKind::Scalar: {
        ScalarBox box{};
        if (Rpc::rpcdl_decode_value(protocol, peer, f.wire_type, 0, nullptr, &box, stream, err) != 0) {
            return wrap_error(err, __LINE__, ERR_DECODE);
        }
        store_scalar(f, member, box);
        return 0;
    }
    case FieldKind::Count: {
        ScalarBox box{};
        if (Rpc::rpcdl_decode_value(protocol, peer, f.wire_type, 0, nullptr, &box, stream, err) != 0) {
            return wrap_error(err, __LINE__, ERR_DECODE);
        }
        const std::int64_t value = box_to_integer(f.wire_type, box);
        // A length field after its array must agree with the elements received: the array is
        // encoded and released with this one member.
        if (counts.contains(static_cast<std::int32_t>(f.offset)) && load_integer_member(f, member) != value) {
            return set_error(err, __LINE__, ERR_FIELD_MISMATCH);
        }
        store_integer_member(f, member, value);
        return 0;
    }
    case FieldKind::Pointer:
        if (Rpc::rpcdl_decode_value(protocol, peer, f.wire_type, 0, nullptr, member, stream, err) != 0) {
            return wrap_error(err, __LINE__, ERR_DECODE);
        }
        return 0;
    case FieldKind::Array:
    case FieldKind::InlineArray: {
        const std::uint32_t flags = f.kind == FieldKind::InlineArray ? inline_elements : 0;
        std::int32_t received = 0;
        void *storage = nullptr;
        if (Rpc::rpcdl_decode_value(protocol, peer, f.wire_type, flags, &received, &storage, stream, err) != 0) {
            return wrap_error(err, __LINE__, ERR_DECODE);
        }
        std::int32_t &count = int32_at(record, f.count_offset);
        if (counts.contains(f.count_offset) && count != received) {
            // Arrays that share one count member arrived with different lengths: no count could
            // describe both, so the record is refused.
            release_value(protocol, f.wire_type, flags, received,
                          flags == inline_elements ? static_cast<void *>(&storage) : storage);
            return set_error(err, __LINE__, ERR_FIELD_MISMATCH);
        }
        count = received;
        // Sent with another array's count: the array's own count gets the length too, so that a
        // later encode in a newer version or the release sees every element.
        if (const std::int32_t own = own_count_offset(type, f.offset); own >= 0 && own != f.count_offset) {
            int32_at(record, own) = received;
        }
        pointer_at(record, f.offset) = storage;
        counts.add(f.count_offset);
        return 0;
    }
    case FieldKind::Embedded:
        if (Rpc::rpcdl_decode_value(protocol, peer, f.wire_type, caller_storage, nullptr, member, stream, err) != 0) {
            return wrap_error(err, __LINE__, ERR_DECODE);
        }
        return 0;
    case FieldKind::Fixed: {
        std::int32_t expected = f.fixed_count;
        if (Rpc::rpcdl_decode_value(protocol, peer, f.wire_type, caller_storage | fixed_size, &expected, member,
                                    stream, err) != 0) {
            return wrap_error(err, __LINE__, ERR_DECODE);
        }
        return 0;
    }
    }
    return set_error(err, __LINE__, ERR_FIELD_MISMATCH);
}

int encode_field(const RecordType &type, const FieldDesc &f, const unsigned char *record, const rpc_protocol *protocol,
                 const rpc_peer_encodings *peer, message_stream *stream, err_obj *err) {
    const unsigned char *member = record + f.offset;
    std::uint16_t id = f.wire_type;
    const void *value = nullptr;
    std::uint32_t flags = 0;
    std::int32_t count = 0;
    ScalarBox box{};
    switch (f.kind) {
    case FieldKind::Scalar:
    case FieldKind::Count:
        box = load_scalar(f, member);
        value = &box;
        break;
    case FieldKind::Pointer:
        value = *reinterpret_cast<void *const *>(member);
        if (value == nullptr) {
            id = 0;
        }
        break;
    case FieldKind::Array:
    case FieldKind::InlineArray:
        value = *reinterpret_cast<void *const *>(member);
        if (value == nullptr) {
            id = 0;
        }
        count = *reinterpret_cast<const std::int32_t *>(record + f.count_offset);
        flags = f.kind == FieldKind::InlineArray ? inline_elements : 0;
        // A version that sends the array with another array's count: the two lengths must agree,
        // or the encoder would read past the shorter array.
        if (const std::int32_t own = own_count_offset(type, f.offset);
            value != nullptr && own >= 0 && own != f.count_offset &&
            *reinterpret_cast<const std::int32_t *>(record + own) != count) {
            return set_error(err, __LINE__, ERR_FIELD_MISMATCH);
        }
        break;
    case FieldKind::Embedded:
        value = member;
        break;
    case FieldKind::Fixed:
        value = member;
        count = f.fixed_count;
        break;
    }
    if (write_int16(protocol, peer, stream, static_cast<std::int16_t>(id), err) != 0) {
        return wrap_error(err, __LINE__, ERR_ENCODE);
    }
    if (id != 0 && Rpc::rpcdl_call_type_codec(protocol, peer, id, stream, flags, count, value, err) != 0) {
        return wrap_error(err, __LINE__, ERR_ENCODE);
    }
    return 0;
}

// Element storage of an array decode that the decoder allocates. When the stream cannot tell
// how many bytes remain, the storage grows with the elements that actually arrive instead of
// following the announced count.
class ElementStorage {
public:
    ElementStorage(std::size_t element_size, std::int32_t count) : _element_size(element_size), _count(count) {}
    ~ElementStorage() { std::free(_block); }
    ElementStorage(const ElementStorage &) = delete;
    ElementStorage &operator=(const ElementStorage &) = delete;

    // Makes room for element `index`: false when memory runs out.
    bool reserve(std::int32_t index, bool known_to_fit) {
        if (index < _capacity) {
            return true;
        }
        std::int64_t wanted = known_to_fit ? _count : std::min<std::int64_t>(_count, std::max(64, _capacity * 2));
        wanted = std::max<std::int64_t>(wanted, index + 1);
        void *grown = std::realloc(_block, static_cast<std::size_t>(wanted) * _element_size);
        if (grown == nullptr) {
            return false;
        }
        _block = static_cast<unsigned char *>(grown);
        std::memset(_block + static_cast<std::size_t>(_capacity) * _element_size, 0,
                    static_cast<std::size_t>(wanted - _capacity) * _element_size);
        _capacity = static_cast<std::int32_t>(wanted);
        return true;
    }
    unsigned char *at(std::int32_t index) { return _block + static_cast<std::size_t>(index) * _element_size; }
    unsigned char *release() {
        unsigned char *block = _block;
        _block = nullptr;
        return block;
    }

private:
    std::size_t _element_size;
    std::int32_t _count;
    unsigned char *_block = nullptr;
    std::int32_t _capacity = 0;
};

} // namespace

// The count member an array member owns: the one the newest version and the release use. An
// older version may send the array with another array's count; -1 when the member owns none.
std::int32_t own_count_offset(const RecordType &type, std::uint32_t offset) {
    for (std::uint16_t i = 0; i < type.owned_count; ++i) {
        if (type.owned[i].offset == offset) {
            return type.owned[i].count_offset;
        }
    }
    return -1;
}

// ---- records ------------------------------------------------------------------------------------

int record_decode(const RecordVersion &version, const rpc_protocol *protocol, const rpc_peer_encodings *peer,
                  std::uint32_t flags, void *destination, message_stream *stream, err_obj *err) {
    const RoutineScope routine(version.type->type_id);
    if (destination == nullptr) {
        return set_error(err, __LINE__, ERR_BAD_ARGUMENT);
    }
    unsigned char *record = nullptr;
    if (flags & caller_storage) {
        record = static_cast<unsigned char *>(destination);
    } else {
        record = static_cast<unsigned char *>(std::calloc(1, version.type->size));
        if (record == nullptr) {
            return set_error(err, __LINE__, ERR_OUT_OF_MEMORY);
        }
        // Handed over at once: after a failure the partly filled record is the caller's.
        *static_cast<void **>(destination) = record;
    }
    std::int16_t field_count = 0;
    if (read_int16(protocol, peer, stream, &field_count, err) != 0) {
        return wrap_error(err, __LINE__, ERR_DECODE);
    }
    if (field_count != version.field_count) {
        return set_error(err, __LINE__, ERR_FIELD_MISMATCH);
    }
    CountsSet counts;
    for (std::uint16_t i = 0; i < version.field_count; ++i) {
        const FieldDesc &f = version.fields[i];
        std::int16_t id = 0;
        if (read_int16(protocol, peer, stream, &id, err) != 0) {
            return wrap_error(err, __LINE__, ERR_DECODE);
        }
        const auto type_id = static_cast<std::uint16_t>(id);
        if (type_id == 0 && may_be_absent(f.kind)) {
            continue;
        }
        if (type_id != f.wire_type) {
            return set_error(err, __LINE__, ERR_FIELD_MISMATCH);
        }
        if (const int rc = decode_field(*version.type, f, record, counts, protocol, peer, stream, err); rc != 0) {
            return rc;
        }
    }
    return 0;
}

int record_encode(const RecordVersion &version, const rpc_protocol *protocol, const rpc_peer_encodings *peer,
                  message_stream *stream, const void *value, err_obj *err) {
    const RoutineScope routine(version.type->type_id);
    if (value == nullptr) {
        return set_error(err, __LINE__, ERR_BAD_ARGUMENT);
    }
    const auto *record = static_cast<const unsigned char *>(value);
    if (write_int16(protocol, peer, stream, static_cast<std::int16_t>(version.field_count), err) != 0) {
        return wrap_error(err, __LINE__, ERR_ENCODE);
    }
    for (std::uint16_t i = 0; i < version.field_count; ++i) {
        if (const int rc = encode_field(*version.type, version.fields[i], record, protocol, peer, stream, err); rc != 0) {
            return rc;
        }
    }
    return 0;
}

void record_release(const RecordType &type, const rpc_protocol *protocol, std::uint32_t flags, void *value) {
    if (value == nullptr) {
        return;
    }
    auto *record = static_cast<unsigned char *>(value);
    for (std::uint16_t i = 0; i < type.owned_count; ++i) {
        const OwnedMember &m = type.owned[i];
        unsigned char *member = record + m.offset;
        switch (m.kind) {
        case FieldKind::Pointer:
            if (void *&p = pointer_at(record, m.offset); p != nullptr) {
                release_value(protocol, m.type_id, 0, 0, p);
                p = nullptr;
            }
            break;
        case FieldKind::Array:
            if (void *&p = pointer_at(record, m.offset); p != nullptr) {
                release_value(protocol, m.type_id, 0, std::max(int32_at(record, m.count_offset), 0), p);
                p = nullptr;
            }
            break;
        case FieldKind::InlineArray:
            release_value(protocol, m.type_id, inline_elements, std::max(int32_at(record, m.count_offset), 0),
                          member);
            break;
        case FieldKind::Embedded:
            release_value(protocol, m.type_id, caller_storage, 0, member);
            break;
        case FieldKind::Fixed:
            release_value(protocol, m.type_id, caller_storage | fixed_size, m.fixed_count, member);
            break;
        default:
            break;
        }
    }
    // Counts go to zero only now: arrays that share one count were all released with it.
    for (std::uint16_t i = 0; i < type.owned_count; ++i) {
        const OwnedMember &m = type.owned[i];
        if ((m.kind == FieldKind::Array || m.kind == FieldKind::InlineArray) && pointer_at(record, m.offset) == nullptr) {
            int32_at(record, m.count_offset) = 0;
        }
    }
    if (!(flags & caller_storage)) {
        std::free(record);
    }
}

// ---- arrays -------------------------------------------------------------------------------------

int array_decode(const ArrayType &array, const rpc_protocol *protocol, const rpc_peer_encodings *peer,
                 std::uint32_t flags, std::int32_t *count, void *destination, message_stream *stream, err_obj *err) {
    const RoutineScope routine(array.type_id);
    std::int32_t received = 0;
    if (Rpc::rpcdl_decode_value(protocol, peer, type_int32, 0, nullptr, &received, stream, err) != 0) {
        return wrap_error(err, __LINE__, ERR_DECODE);
    }
    if (received < 0) {
        return set_error(err, __LINE__, ERR_DECODE);
    }
    const bool in_caller_buffer = (flags & (caller_storage | fixed_size)) != 0;
    const bool inline_form = (flags & inline_elements) != 0;
    if (inline_form && array.element_size == 0) {
        // This hand-written element is always its own allocation: no inline block can hold it.
        return set_error(err, __LINE__, ERR_DECODE);
    }
    if (destination == nullptr) {
        return set_error(err, __LINE__, ERR_BAD_ARGUMENT);
    }
    if (in_caller_buffer) {
        if (count == nullptr || *count != received) {
            set_error(err, __LINE__, ERR_ARRAY_COUNT);
            return wrap_error(err, __LINE__, ERR_DECODE);
        }
    }
    // Every element takes at least its presence byte: a count beyond the bytes left is refused
    // before anything is allocated for it.
    const std::int64_t remaining = Base::stream_remaining(stream);
    if (remaining >= 0 && received > remaining) {
        return set_error(err, __LINE__, ERR_DECODE);
    }
    const std::size_t element_size = inline_form ? array.element_size : sizeof(void *);
    ElementStorage allocated(element_size, received);
    unsigned char *caller_block = in_caller_buffer ? static_cast<unsigned char *>(destination) : nullptr;
    auto slot = [&](std::int32_t i) {
        return caller_block != nullptr ? caller_block + static_cast<std::size_t>(i) * element_size : allocated.at(i);
    };
    for (std::int32_t i = 0; i < received; ++i) {
        if (caller_block == nullptr && !allocated.reserve(i, remaining >= 0)) {
            if (i > 0) {
                unsigned char *block = allocated.release();
                release_value(protocol, array.type_id, inline_form ? inline_elements : 0, i,
                              inline_form ? static_cast<void *>(&block) : block);
            }
            return set_error(err, __LINE__, ERR_OUT_OF_MEMORY);
        }
        std::uint8_t present = 0;
        int rc = Base::stream_read(stream, &present, 1, err);
        if (rc == 0 && present != 0) {
            rc = inline_form ? Rpc::rpcdl_decode_value(protocol, peer, array.element_type, caller_storage, nullptr,
                                                       slot(i), stream, err)
                             : Rpc::rpcdl_decode_value(protocol, peer, array.element_type, 0, nullptr, slot(i),
                                                       stream, err);
        }
        if (rc != 0) {
            if (caller_block == nullptr) {
                // Nothing reaches the caller: the elements decoded so far, the failing one
                // included, go back with the storage.
                unsigned char *block = allocated.release();
                release_value(protocol, array.type_id, inline_form ? inline_elements : 0, i + 1,
                              inline_form ? static_cast<void *>(&block) : block);
            }
            return wrap_error(err, __LINE__, ERR_DECODE);
        }
    }
    if (count != nullptr) {
        *count = received;
    }
    if (caller_block == nullptr) {
        unsigned char *block = allocated.release();
        if (inline_form && array.element == nullptr) {
            // The block may have moved as it grew: hand-written records that link into their
            // own place get their links renewed where they now lie.
            link_inline_records(array.element_type, block, received);
        }
        *static_cast<void **>(destination) = block;
    }
    return 0;
}

int array_encode(const ArrayType &array, const rpc_protocol *protocol, const rpc_peer_encodings *peer,
                 message_stream *stream, std::uint32_t flags, std::int32_t count, const void *value, err_obj *err) {
    const RoutineScope routine(array.type_id);
    const bool inline_form = (flags & inline_elements) != 0;
    if (count < 0 || (count > 0 && value == nullptr) || (inline_form && array.element_size == 0)) {
        return set_error(err, __LINE__, ERR_BAD_ARGUMENT);
    }
    if (Rpc::rpcdl_call_type_codec(protocol, peer, type_int32, stream, 0, 0, &count, err) != 0) {
        return wrap_error(err, __LINE__, ERR_ENCODE);
    }
    for (std::int32_t i = 0; i < count; ++i) {
        const void *element = inline_form
                                  ? static_cast<const unsigned char *>(value) +
                                        static_cast<std::size_t>(i) * array.element_size
                                  : static_cast<void *const *>(value)[i];
        const std::uint8_t present = element != nullptr ? 1 : 0;
        if (Base::stream_write(stream, &present, 1, err) != 0) {
            return wrap_error(err, __LINE__, ERR_ENCODE);
        }
        if (present && Rpc::rpcdl_call_type_codec(protocol, peer, array.element_type, stream, 0, 0, element, err) != 0) {
            return wrap_error(err, __LINE__, ERR_ENCODE);
        }
    }
    return 0;
}

void array_release(const ArrayType &array, const rpc_protocol *protocol, std::uint32_t flags, std::int32_t count,
                   void *value) {
    if (value == nullptr) {
        return;
    }
    if (flags & inline_elements) {
        auto *&block = *static_cast<unsigned char **>(value);
        if (block == nullptr) {
            return;
        }
        for (std::int32_t i = 0; i < count; ++i) {
            unsigned char *element = block + static_cast<std::size_t>(i) * array.element_size;
            if (array.element != nullptr) {
                record_release(*array.element, protocol, caller_storage, element);
            } else {
                // A hand-written element frees what it owns and leaves its place in the block.
                release_value(protocol, array.element_type, caller_storage, 0, element);
            }
        }
        if (!(flags & caller_storage)) {
            std::free(block);
            block = nullptr;
        }
        return;
    }
    auto *slots = static_cast<void **>(value);
    for (std::int32_t i = 0; i < count; ++i) {
        if (slots[i] != nullptr) {
            release_value(protocol, array.element_type, 0, 0, slots[i]);
            slots[i] = nullptr;
        }
    }
    if (!(flags & caller_storage)) {
        std::free(slots);
    }
}

void release_value(const rpc_protocol *protocol, std::uint16_t type_id, std::uint32_t flags, std::int32_t count,
                   void *value) {
    if (value == nullptr) {
        return;
    }
    if (const RecordType *record = find_record_type(type_id)) {
        record_release(*record, protocol, flags, value);
    } else if (const ArrayType *array = find_array_type(type_id)) {
        array_release(*array, protocol, flags, count, value);
    } else {
        Rpc::rpcdl_free_value(protocol, type_id, flags, count, value);
    }
}

// ---- lookups ------------------------------------------------------------------------------------

namespace {

constexpr std::uint32_t family_count = 16;  // the family number is the top four bits of a type id
constexpr std::uint32_t family_span = 0x800; // type ids of a family below the array bit

struct Index {
    const FamilyTables *family = nullptr;
    std::array<const RecordType *, family_span> records{};
    std::array<const ArrayType *, family_span> arrays{};
};

const std::array<std::unique_ptr<Index>, family_count> &index() {
    static const std::array<std::unique_ptr<Index>, family_count> built = [] {
        std::array<std::unique_ptr<Index>, family_count> all;
        for (const FamilyTables *f : generated_families()) {
            auto i = std::make_unique<Index>();
            i->family = f;
            for (const RecordType *t : f->records) {
                i->records[t->type_id & (family_span - 1)] = t;
            }
            for (const ArrayType *a : f->arrays) {
                i->arrays[a->element_type & (family_span - 1)] = a;
            }
            all[f->family % family_count] = std::move(i);
        }
        return all;
    }();
    return built;
}

const Index *index_of(std::uint32_t type_id) {
    return type_id <= 0xffff ? index()[(type_id >> 12) & (family_count - 1)].get() : nullptr;
}

} // namespace

const char *family_routine(std::uint32_t type_id) {
    const Index *i = index_of(type_id);
    return i != nullptr ? i->family->routine : kxvp_auto_types_routine;
}

const RecordType *find_record_type(std::uint32_t type_id) {
    const Index *i = index_of(type_id);
    if (i == nullptr || (type_id & 0x800) != 0) {
        return nullptr;
    }
    return i->records[type_id & (family_span - 1)];
}

const ArrayType *find_array_type(std::uint32_t type_id) {
    const Index *i = index_of(type_id);
    if (i == nullptr || (type_id & 0x800) == 0) {
        return nullptr;
    }
    return i->arrays[type_id & (family_span - 1)];
}

const RecordVersion *find_record_version(std::uint32_t type_id, std::uint32_t version) {
    const Index *i = index_of(type_id);
    if (i == nullptr) {
        return nullptr;
    }
    for (const RecordVersion *v : i->family->versions) {
        if (v->type->type_id == type_id && v->version == version) {
            return v;
        }
    }
    return nullptr;
}

int register_generated_family(const FamilyTables &family, bool with_client_versions) {
    for (const CodecEntry &entry : family.entries) {
        if (entry.client_only && !with_client_versions) {
            continue;
        }
        if (const int rc = Rpc::rpcdl_register_type_codec(entry.type_id, entry.version, entry.encode, entry.decode,
                                                          entry.release);
            rc != 0) {
            return rc;
        }
    }
    return 0;
}

} // namespace Vantrel::Protocol
