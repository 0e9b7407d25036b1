#include "codec_harness.hpp"

#include "engine/base/object.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace Vantrel::Protocol::Testing {

rpc_protocol *kxvp() {
    static rpc_protocol *protocol = [] {
        if (const int rc = register_kxvp_auto_types(false); rc != 0) {
            throw std::runtime_error("registering the generated codecs failed: " + std::to_string(rc));
        }
        rpc_protocol *copy = Rpc::rpcdl_lookup_protocol("kxvp");
        if (copy == nullptr) {
            throw std::runtime_error("no kxvp protocol");
        }
        return copy;
    }();
    return protocol;
}

Peer::Peer(std::map<std::uint16_t, std::uint32_t> agreed) : _agreed(std::move(agreed)) {
    auto list = std::make_shared<std::vector<Rpc::rpc_negotiated_type>>();
    for (const auto &[type, version] : _agreed) {
        const Rpc::rpc_type_version *entry = Rpc::rpcdl_find_type_version(kxvp(), type, version);
        if (entry == nullptr) {
            throw std::runtime_error("no registered version " + std::to_string(version) + " of type " +
                                     std::to_string(type));
        }
        list->push_back(Rpc::rpc_negotiated_type{type, entry});
    }
    _encodings.channel = 0;
    _encodings.reference = 0;
    _encodings.list = std::move(list);
}

Peer Peer::newest_except(std::uint16_t type, std::uint32_t version) {
    std::map<std::uint16_t, std::uint32_t> agreed;
    for (const RecordVersion *v : kxvp_record_versions()) {
        if (v->client_only) {
            continue;
        }
        std::uint32_t &slot = agreed[v->type->type_id];
        slot = std::max(slot, v->version);
    }
    agreed[type] = version;
    for (auto it = agreed.begin(); it != agreed.end();) {
        it = it->second == 1 ? agreed.erase(it) : std::next(it);
    }
    return Peer(std::move(agreed));
}

std::uint32_t Peer::version_of(std::uint16_t type) const {
    const auto it = _agreed.find(type);
    return it == _agreed.end() ? 1 : it->second;
}

int encode(const Peer &peer, std::uint16_t type, const void *value, Bytes &out, Base::ErrorObject &err,
           std::uint32_t flags, std::int32_t count) {
    Base::memory_stream m;
    Base::memory_stream_init(&m, nullptr, 0);
    const int rc = Rpc::rpcdl_call_type_codec(kxvp(), peer.get(), type, &m.stream, flags, count, value, err.get());
    out.assign(m.out, m.out + m.out_size);
    Base::memory_stream_free(&m);
    return rc;
}

Bytes encode_ok(const Peer &peer, std::uint16_t type, const void *value, std::uint32_t flags, std::int32_t count) {
    Bytes out;
    Base::ErrorObject err;
    const int rc = encode(peer, type, value, out, err, flags, count);
    EXPECT_EQ(rc, 0) << "encoding type " << std::hex << type << ": " << err.text();
    return out;
}

namespace {

// A memory stream that cannot tell how many bytes remain.
struct BlindStream {
    Base::memory_stream inner;
    Base::message_stream stream;
};

} // namespace

int decode(const Peer &peer, std::uint16_t type, std::uint32_t flags, std::int32_t *count, void *destination,
           const Bytes &in, Base::ErrorObject &err, std::size_t *consumed, bool known_length) {
    BlindStream s;
    Base::memory_stream_init(&s.inner, in.data(), in.size());
    s.stream = s.inner.stream;
    if (!known_length) {
        s.stream.remaining = nullptr;
    }
    const int rc = Rpc::rpcdl_decode_value(kxvp(), peer.get(), type, flags, count, destination, &s.stream, err.get());
    if (consumed != nullptr) {
        *consumed = s.inner.position;
    }
    Base::memory_stream_free(&s.inner);
    return rc;
}

Bytes hex(const std::string &text) {
    Bytes out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        out.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

std::string to_hex(const Bytes &bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) {
            out += ' ';
        }
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

Wire &Wire::u8(std::uint8_t v) {
    _bytes.push_back(v);
    return *this;
}
Wire &Wire::i16(std::int16_t v) {
    const auto u = static_cast<std::uint16_t>(v);
    return u8(static_cast<std::uint8_t>(u >> 8)).u8(static_cast<std::uint8_t>(u));
}
Wire &Wire::i32(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    return i16(static_cast<std::int16_t>(u >> 16)).i16(static_cast<std::int16_t>(u));
}
Wire &Wire::i64(std::int64_t v) {
    const auto u = static_cast<std::uint64_t>(v);
    return i32(static_cast<std::int32_t>(u >> 32)).i32(static_cast<std::int32_t>(u));
}
Wire &Wire::text(const std::string &s) {
    i32(static_cast<std::int32_t>(s.size()));
    _bytes.insert(_bytes.end(), s.begin(), s.end());
    return *this;
}
Wire &Wire::bytes(const Bytes &b) {
    _bytes.insert(_bytes.end(), b.begin(), b.end());
    return *this;
}

// ---- filler -------------------------------------------------------------------------------------

namespace {

char *new_text(const std::string &text) {
    auto *copy = static_cast<char *>(std::malloc(text.size() + 1));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

void store_int(unsigned char *member, std::size_t size, std::int64_t value) {
    switch (size) {
    case 1: {
        const auto v = static_cast<std::uint8_t>(value);
        std::memcpy(member, &v, 1);
        break;
    }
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

std::int32_t &count_at(unsigned char *record, std::int32_t offset) {
    return *reinterpret_cast<std::int32_t *>(record + offset);
}

} // namespace

void *RecordFiller::make(std::uint16_t type, int depth) {
    const RecordVersion *v = find_record_version(type, _peer.version_of(type));
    if (v == nullptr) {
        return nullptr;
    }
    auto *record = static_cast<unsigned char *>(std::calloc(1, v->type->size));
    fill(*v, record, depth);
    return record;
}

void RecordFiller::fill(const RecordVersion &version, unsigned char *record, int depth) {
    // Counts first: arrays that share a count member get the same number of elements, and a
    // count that travels as a field of its own matches them.
    for (std::uint16_t i = 0; i < version.field_count; ++i) {
        const FieldDesc &f = version.fields[i];
        if (f.kind == FieldKind::Array || f.kind == FieldKind::InlineArray) {
            count_at(record, f.count_offset) = array_count;
            if (const std::int32_t own = own_count_offset(*version.type, f.offset); own >= 0) {
                count_at(record, own) = array_count;
            }
        }
    }
    for (std::uint16_t i = 0; i < version.field_count; ++i) {
        fill_field(version.fields[i], record, depth);
    }
}

void *RecordFiller::make_array(std::uint16_t array_type, std::int32_t count, int depth) {
    const std::uint16_t element = array_type & ~0x800;
    switch (element) {
    case 0x1000: {
        auto *bytes = static_cast<std::uint8_t *>(std::malloc(count));
        for (std::int32_t i = 0; i < count; ++i) {
            bytes[i] = static_cast<std::uint8_t>(0xA0 + _seed++);
        }
        return bytes;
    }
    case 0x1002: {
        auto *ints = static_cast<std::int32_t *>(std::malloc(sizeof(std::int32_t) * count));
        for (std::int32_t i = 0; i < count; ++i) {
            ints[i] = -1000 * _seed++;
        }
        return ints;
    }
    case 0x1008:
    case 0x100f: {
        auto **texts = static_cast<char **>(std::calloc(count, sizeof(char *)));
        texts[0] = new_text("element " + std::to_string(_seed++)); // the others stay absent
        return texts;
    }
    default:
        break;
    }
    if (find_record_type(element) == nullptr || depth >= _max_depth) {
        return nullptr; // hand-written elements travel through their own codecs
    }
    auto **records = static_cast<void **>(std::calloc(count, sizeof(void *)));
    records[0] = make(element, depth + 1); // the others stay absent
    return records;
}

void RecordFiller::fill_field(const FieldDesc &f, unsigned char *record, int depth) {
    unsigned char *member = record + f.offset;
    const int seed = _seed++;
    switch (f.kind) {
    case FieldKind::Scalar:
        switch (f.wire_type) {
        case 0x1000:
            store_int(member, f.member_size, 0x80 + seed);
            break;
        case 0x1001:
            store_int(member, f.member_size, -300 - seed); // negative: the sign must come back
            break;
        case 0x1002:
            store_int(member, f.member_size, -70000 - seed);
            break;
        case 0x1003:
            store_int(member, f.member_size, -(std::int64_t{1} << 40) - seed);
            break;
        case 0x100b:
            store_int(member, f.member_size, 1);
            break;
        case 0x1004: {
            const float v = 1.5f + static_cast<float>(seed);
            std::memcpy(member, &v, sizeof v);
            break;
        }
        case 0x1005: {
            const double v = -2.25 - seed;
            std::memcpy(member, &v, sizeof v);
            break;
        }
        default:
            ADD_FAILURE() << "no filler for scalar type " << std::hex << f.wire_type;
        }
        break;
    case FieldKind::Count:
        // Already set when an array of this version uses it; a count of its own otherwise.
        if (count_at(record, static_cast<std::int32_t>(f.offset)) == 0) {
            count_at(record, static_cast<std::int32_t>(f.offset)) = 40 + seed;
        }
        break;
    case FieldKind::Pointer: {
        void *&p = *reinterpret_cast<void **>(member);
        switch (f.wire_type) {
        case 0x1008:
        case 0x100f:
            p = new_text(std::string(f.member) + " " + std::to_string(seed));
            break;
        case 0x100a: {
            auto **list = static_cast<char **>(std::calloc(3, sizeof(char *)));
            list[0] = new_text("first");
            list[1] = new_text("second");
            p = list;
            break;
        }
        case 0x100e: {
            auto *list = static_cast<std::int32_t *>(std::calloc(3, sizeof(std::int32_t)));
            list[0] = seed;
            list[1] = -seed;
            p = list; // ends with its 0
            break;
        }
        case 0x1009: {
            Base::bitset *bits = Base::bitset_new(13);
            Base::bitset_set(bits, 0);
            Base::bitset_set(bits, 12);
            p = bits;
            break;
        }
        case 0x1006:
        case 0x1007: {
            // A small object tree: the object for "obj", the whole tree for "ofile".
            Base::obj_context *context = Base::obj_context_new();
            Base::obj *object = Base::obj_context_get_object(context, 1, "thing");
            const std::int32_t number = seed;
            Base::obj_set_attribute(object, "number", Base::ATTR_INT32, &number);
            Base::obj_set_attribute(object, "label", Base::ATTR_STRING, f.member);
            if (f.wire_type == 0x1006) {
                p = object;
            } else {
                p = context;
            }
            break;
        }
        default:
            if (find_record_type(f.wire_type) != nullptr && depth < _max_depth) {
                p = make(f.wire_type, depth + 1);
            } // hand-written values stay absent
            break;
        }
        break;
    }
    case FieldKind::Array:
        *reinterpret_cast<void **>(member) = make_array(f.wire_type, count_at(record, f.count_offset), depth);
        break;
    case FieldKind::InlineArray: {
        const RecordType *element = find_record_type(f.wire_type & ~0x800);
        const std::int32_t count = count_at(record, f.count_offset);
        auto *block = static_cast<unsigned char *>(std::calloc(count, element->size));
        const RecordVersion *v = find_record_version(element->type_id, _peer.version_of(element->type_id));
        for (std::int32_t i = 0; i < count; ++i) {
            fill(*v, block + static_cast<std::size_t>(i) * element->size, depth + 1);
        }
        *reinterpret_cast<void **>(member) = block;
        break;
    }
    case FieldKind::Embedded: {
        const RecordVersion *v = find_record_version(f.wire_type, _peer.version_of(f.wire_type));
        fill(*v, member, depth + 1);
        break;
    }
    case FieldKind::Fixed: {
        const std::uint16_t element = f.wire_type & ~0x800;
        for (std::int32_t i = 0; i < f.fixed_count; ++i) {
            if (element == 0x1000) {
                member[i] = static_cast<std::uint8_t>(i * 7 + seed);
            } else if (element == 0x1002) {
                store_int(member + 4 * i, 4, -i - seed);
            } else if (i % 2 == 0) { // every other slot holds a value, the others stay absent
                void *&slot = reinterpret_cast<void **>(member)[i];
                slot = element == 0x1008 ? new_text("slot " + std::to_string(i)) : make(element, depth + 1);
            }
        }
        break;
    }
    }
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> carried_ranges(const RecordVersion &version) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
    for (std::uint16_t i = 0; i < version.field_count; ++i) {
        const FieldDesc &f = version.fields[i];
        ranges.emplace_back(f.offset, f.offset + f.member_bytes);
        if (f.count_offset >= 0) {
            ranges.emplace_back(f.count_offset, f.count_offset + 4);
        }
        // An array sent with another array's count also sets its own count on decode.
        if (const std::int32_t own = own_count_offset(*version.type, f.offset); own >= 0) {
            ranges.emplace_back(own, own + 4);
        }
    }
    return ranges;
}

std::vector<std::size_t> field_positions(const Peer &peer, const RecordVersion &version, const void *record,
                                         const Bytes &bytes) {
    const auto *rec = static_cast<const unsigned char *>(record);
    std::vector<std::size_t> positions;
    std::size_t pos = 2;
    for (std::uint16_t i = 0; i < version.field_count; ++i) {
        const FieldDesc &f = version.fields[i];
        positions.push_back(pos);
        const std::uint16_t id = static_cast<std::uint16_t>(bytes.at(pos) << 8 | bytes.at(pos + 1));
        pos += 2;
        if (id == 0) {
            continue;
        }
        switch (id) {
        case 0x1000:
        case 0x100b:
            pos += 1;
            continue;
        case 0x1001:
            pos += 2;
            continue;
        case 0x1002:
        case 0x1004:
            pos += 4;
            continue;
        case 0x1003:
        case 0x1005:
            pos += 8;
            continue;
        default:
            break;
        }
        const unsigned char *member = rec + f.offset;
        const void *value = member;
        std::uint32_t flags = 0;
        std::int32_t count = 0;
        if (f.kind == FieldKind::Pointer || f.kind == FieldKind::Array || f.kind == FieldKind::InlineArray) {
            value = *reinterpret_cast<void *const *>(member);
        }
        if (f.kind == FieldKind::Array || f.kind == FieldKind::InlineArray) {
            count = *reinterpret_cast<const std::int32_t *>(rec + f.count_offset);
        }
        if (f.kind == FieldKind::InlineArray) {
            flags = 2;
        }
        if (f.kind == FieldKind::Fixed) {
            count = f.fixed_count;
        }
        pos += encode_ok(peer, id, value, flags, count).size();
    }
    return positions;
}

} // namespace Vantrel::Protocol::Testing
