#include "engine/bytestream_helper.hpp"

#include <cstdio>
#include <cstdlib>

namespace Vantrel::Client {

void KXBytestreamSink::write(const void *bytes, std::uint64_t n) {
    if (n == 0) return;
    if (Base::stream_write(_stream, bytes, static_cast<std::int64_t>(n), _err) < 0) throw VantrelError("I/O Error");
}

void KXBytestreamSink::pwrite(const void *, std::uint64_t, std::uint64_t) {
    // The remote stream format writes forward only; nothing may ask for positioned writes.
    throw AssertionFailureError("Assertion failed: false", "bytestream_helper",
                                "Vantrel::Client::KXBytestreamSink::pwrite");
}

} // namespace Vantrel::Client

namespace Vantrel::Engine {

RequestReplies::~RequestReplies() = default;

std::string errobj_exception_text(const Base::err_obj *err) {
    if (err != nullptr) {
        char *text = nullptr;
        if (Base::errobj_get_text(err, Base::ERRFMT_ROUTINE | Base::ERRFMT_INDENTED, &text) == 0 && text != nullptr) {
            std::string result(text);
            std::free(text);
            if (!result.empty()) return result;
        }
    }
    char fallback[32];
    std::snprintf(fallback, sizeof fallback, "Error %d", err != nullptr ? err->number : -1);
    return fallback;
}

namespace {
std::string take_text(Base::err_obj *err) {
    std::string text = errobj_exception_text(err);
    if (err != nullptr) {
        Base::errobj_free(err);
        Base::errobj_clear_fields(err);
    }
    return text;
}
} // namespace

ErrobjVantrelError::ErrobjVantrelError(Base::err_obj *err) : VantrelError(take_text(err)) {}

RawReplyScope::RawReplyScope(RequestReplies &replies, std::int32_t reply_kind, Base::err_obj *err)
    : _replies(replies), _err(err) {
    if (_replies.begin_raw(reply_kind, &_sink, _err) != 0 || _sink == nullptr) throw ErrobjVantrelError(_err);
}

RawReplyScope::~RawReplyScope() {
    Base::ErrorObject local;
    _replies.end_raw(local);
}

} // namespace Vantrel::Engine
