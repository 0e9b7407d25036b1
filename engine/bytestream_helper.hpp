// The adapters between the handlers, written in the engine's exception style, and the procedural
// KXVP layer below them: a sink that writes into the raw data of a reply, a scope that opens and
// closes that raw data, and an exception that carries an error object's account.
#pragma once

#include "common/byte_stream.hpp"
#include "common/vantrel_error.hpp"
#include "engine/base/err_obj.hpp"
#include "engine/base/marshal.hpp"
#include "engine/request_replies.hpp"

#include <string>

namespace Vantrel::Client {

// A sink over the byte stream of an open raw-data reply. Every write goes to the stream at once;
// a failed write throws VantrelError "I/O Error". It cannot seek, and positioned writes are a
// programming error. It owns neither the stream nor the error object.
class KXBytestreamSink final : public IO::Sink {
public:
    KXBytestreamSink(Base::message_stream *stream, Base::err_obj *err) : _stream(stream), _err(err) {}

    void write(const void *bytes, std::uint64_t n) override;
    void pwrite(const void *bytes, std::uint64_t n, std::uint64_t offset) override;

private:
    Base::message_stream *_stream;
    Base::err_obj *_err;
};

} // namespace Vantrel::Client

namespace Vantrel::Engine {

// A VantrelError whose message is an error object's text; the error object is cleared, so the
// exception holds the only account of the error.
class ErrobjVantrelError : public VantrelError {
public:
    explicit ErrobjVantrelError(Base::err_obj *err);
    ErrobjVantrelError(const ErrobjVantrelError &other) = default;
};

// The error object's text, indented with routine and line; "Error <number>" when no text can be
// had (-1 without an error object).
std::string errobj_exception_text(const Base::err_obj *err);

// Opens a raw-data reply of a kind for the lifetime of the scope: the constructor begins it (a
// failure throws ErrobjVantrelError), the destructor ends it, on every path out of the scope.
class RawReplyScope {
public:
    RawReplyScope(RequestReplies &replies, std::int32_t reply_kind, Base::err_obj *err);
    ~RawReplyScope();
    RawReplyScope(const RawReplyScope &) = delete;
    RawReplyScope &operator=(const RawReplyScope &) = delete;

    IO::Sink &sink() { return *_sink; }

private:
    RequestReplies &_replies;
    Base::err_obj *_err;
    IO::Sink *_sink = nullptr;
};

} // namespace Vantrel::Engine
