// Fuzz target of KXVP message decoding: any input, read as one message or as a stream of framed
// messages, either decodes or fails with an error number; it never crashes, over-reads or leaks.
// A decoded message is checked against its declarations and, when it re-encodes, its encoding
// is a fixpoint: decoding and encoding it again gives the same bytes.
#include "engine/base/err_obj.hpp"
#include "engine/base/marshal.hpp"
#include "engine/rpc/chunk_framer.hpp"
#include "engine/rpc/rpc_args.hpp"
#include "engine/rpc/rpc_protocol.hpp"
#include "engine/rpc/rpcdl.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace Vantrel;
using namespace Vantrel::Base;
using namespace Vantrel::Rpc;

int served(void *, std::uint32_t, std::uint32_t, rpc_args *, rpc_request *, err_obj *) { return 0; }

// A live protocol copy in which every message of the top family has a handler, so that the
// argument lists of all of them are decoded.
rpc_protocol *protocol() {
    static rpc_protocol *p = [] {
        rpc_protocol *copy = rpcdl_lookup_protocol("kxvp");
        for (std::uint32_t i = 0; i < copy->message_count; ++i)
            rpcdl_set_handler(copy, copy->messages[i].number, copy->messages[i].version, served, nullptr);
        return copy;
    }();
    return p;
}

[[noreturn]] void fail(const char *what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

std::vector<unsigned char> encode(rpc_message *m) {
    memory_stream out;
    memory_stream_init(&out, nullptr, 0);
    ErrorObject err;
    std::vector<unsigned char> bytes;
    if (rpcdl_encode_msg(protocol(), &out.stream, m, err) == 0) bytes.assign(out.out, out.out + out.out_size);
    memory_stream_free(&out);
    return bytes;
}

// Decodes one message; null when it does not decode whole.
rpc_message *decode(const unsigned char *data, std::size_t size, std::size_t *used) {
    memory_stream in;
    memory_stream_init(&in, data, size);
    rpc_decode_context ctx{protocol(), nullptr, 0};
    rpc_message *m = nullptr;
    bool header = false;
    ErrorObject err;
    const int rc = rpcdl_decode_msg(&ctx, &in.stream, &m, &header, err);
    if (used != nullptr) *used = in.position;
    if (rc != 0) {
        if (m != nullptr && !header) fail("a message handed back without its header");
        rpc_message_free(protocol(), m);
        return nullptr;
    }
    if (err.number() != 0) fail("success with an error set");
    return m;
}

void check_message(rpc_message *m) {
    const bool reply = rpc_message_flag(m, RPC_BIT_REPLY);
    if (!reply) {
        rpc_args *ordered = nullptr;
        ErrorObject err;
        if (validate_and_unpackage_message(protocol(), m, &ordered, nullptr, err) == 0) rpc_args_free(protocol(), ordered);
        return;
    }
    // A reply is checked as an answer to the plov request.
    m->message_number = RPC_MSG_PLOV_REQUEST;
    m->version = 6;
    rpc_result *result = nullptr;
    ErrorObject err;
    if (rpcdl_validate_received_reply(protocol(), m, &result, err) == 0) rpc_result_free(protocol(), result);
}

struct MemorySource final : Rpc::detail::ChunkSource {
    const unsigned char *data;
    std::size_t size;
    std::size_t position = 0;
    long read(void *buffer, std::size_t capacity, err_obj *) override {
        const std::size_t n = std::min({capacity, std::size_t{4099}, size - position});
        std::memcpy(buffer, data + position, n);
        position += n;
        return static_cast<long>(n);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // 1. The input as one message.
    std::size_t used = 0;
    if (rpc_message *m = decode(data, size, &used)) {
        if (used > size) fail("read past the end");
        char *trace = rpcdl_describe_message(protocol(), m, true);
        if (trace == nullptr || std::strlen(trace) > 1023) fail("trace text too long");
        std::free(trace);
        const std::vector<unsigned char> first = encode(m);
        if (!first.empty()) {
            std::size_t again_used = 0;
            rpc_message *again = decode(first.data(), first.size(), &again_used);
            if (again == nullptr) fail("an encoded message does not decode");
            if (encode(again) != first) fail("encoding is not a fixpoint");
            rpc_message_free(protocol(), again);
        }
        check_message(m);
        rpc_message_free(protocol(), m);
    }

    // 2. The input as framed messages on a connection.
    MemorySource source;
    source.data = data;
    source.size = size;
    Rpc::detail::ChunkReader reader;
    std::vector<unsigned char> body;
    for (int messages = 0; messages < 64 && source.position < size; ++messages) {
        body.clear();
        ErrorObject err;
        for (;;) {
            unsigned char buffer[8192];
            std::size_t got = 0;
            if (reader.read_some(source, buffer, sizeof buffer, &got, err) != 0) return 0; // the connection failed
            if (got == 0) break;
            body.insert(body.end(), buffer, buffer + got);
            if (body.size() > (1u << 20)) return 0;
        }
        reader.skip_rest(source, err);
        if (rpc_message *m = decode(body.data(), body.size(), nullptr)) {
            check_message(m);
            rpc_message_free(protocol(), m);
        }
    }
    return 0;
}
