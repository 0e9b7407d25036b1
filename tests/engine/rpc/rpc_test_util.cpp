#include "rpc_test_util.hpp"

#include "engine/base/object.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>

namespace Vantrel::Rpc::Testing {

using namespace Base;

Bytes hex(const std::string &text) {
    Bytes out;
    int high = -1;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<unsigned char>(high * 16 + v));
            high = -1;
        }
    }
    return out;
}

std::string to_hex(const Bytes &bytes) {
    std::string out;
    char b[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(b, sizeof b, i == 0 ? "%02x" : " %02x", bytes[i]);
        out += b;
    }
    return out;
}

Bytes text_bytes(const std::string &text) { return Bytes(text.begin(), text.end()); }

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

ProtocolCopy::ProtocolCopy() : _p(rpcdl_lookup_protocol("kxvp")) {}
ProtocolCopy::~ProtocolCopy() { rpcdl_free_protocol(_p); }

Writer::Writer() { memory_stream_init(&_m, nullptr, 0); }
Writer::~Writer() { memory_stream_free(&_m); }
Bytes Writer::bytes() const { return Bytes(_m.out, _m.out + _m.out_size); }

Reader::Reader(Bytes bytes) : _bytes(std::move(bytes)) { memory_stream_init(&_m, _bytes.data(), _bytes.size()); }

Bytes encode(const rpc_protocol *protocol, rpc_message *message) {
    Writer w;
    ErrorObject err;
    EXPECT_EQ(rpcdl_encode_msg(protocol, w.stream(), message, err), 0) << err.text();
    return w.bytes();
}

std::vector<int> error_chain(const err_obj *err) {
    std::vector<int> numbers;
    if (err == nullptr || err->number == 0) return numbers;
    numbers.push_back(err->number);
    obj *sub = err->attrs != nullptr ? obj_get_object(err->attrs, "suberror") : nullptr;
    for (int depth = 0; sub != nullptr && depth < 50; ++depth) {
        std::int32_t n = 0;
        if (obj_get_int32(sub, "error_number", &n) != 0) break;
        numbers.push_back(n);
        sub = obj_get_object(sub, "suberror");
    }
    return numbers;
}

} // namespace Vantrel::Rpc::Testing
