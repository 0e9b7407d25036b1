// Helpers of the KXVP runtime tests: hex bytes, memory streams, a live protocol copy.
#pragma once

#include "engine/base/err_obj.hpp"
#include "engine/base/marshal.hpp"
#include "engine/rpc/rpc_protocol.hpp"
#include "engine/rpc/rpcdl.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace Vantrel::Rpc::Testing {

using Bytes = std::vector<unsigned char>;

// "00 0a ff" -> {0x00, 0x0a, 0xff}; blanks are ignored.
Bytes hex(const std::string &text);
std::string to_hex(const Bytes &bytes);
Bytes text_bytes(const std::string &text);
Bytes concat(std::initializer_list<Bytes> parts);

// A live copy of the kxvp definition, freed with the object.
class ProtocolCopy {
public:
    ProtocolCopy();
    ~ProtocolCopy();
    ProtocolCopy(const ProtocolCopy &) = delete;
    ProtocolCopy &operator=(const ProtocolCopy &) = delete;
    rpc_protocol *get() const { return _p; }
    operator rpc_protocol *() const { return _p; }

private:
    rpc_protocol *_p;
};

// Writes through a memory stream and returns what was written.
class Writer {
public:
    Writer();
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;
    Base::message_stream *stream() { return &_m.stream; }
    Bytes bytes() const;

private:
    Base::memory_stream _m;
};

// Reads from bytes in memory.
class Reader {
public:
    explicit Reader(Bytes bytes);
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;
    Base::message_stream *stream() { return &_m.stream; }
    std::size_t left() const { return _m.size - _m.position; }

private:
    Bytes _bytes;
    Base::memory_stream _m;
};

// Encodes the message; fails the test on error.
Bytes encode(const rpc_protocol *protocol, rpc_message *message);

// Numbers of an error and its chain of sub-errors, outermost first.
std::vector<int> error_chain(const Base::err_obj *err);

} // namespace Vantrel::Rpc::Testing
