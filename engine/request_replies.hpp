// The reply operations of the request a handler serves, as the handlers see them: intermediate
// replies with named values, raw-data replies that hold the connection while the handler writes
// a result, and the values of the final reply. The KXVP session implements them for real
// requests (kxvp_handlers.cpp); tests record them.
#pragma once

#include "common/byte_stream.hpp"
#include "engine/base/err_obj.hpp"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace Vantrel::Engine {

// One named reply value: int32, utf8string, string, array of int32, or an error object.
struct ReplyString {
    std::string text;
};
struct ReplyValue {
    std::string name;
    std::variant<std::int32_t, std::string, ReplyString, std::vector<std::int32_t>, const Base::err_obj *> value;
};

class RequestReplies {
public:
    virtual ~RequestReplies();

    // Sends the values as an intermediate reply of the kind. 0, or an error number with `err`
    // set. Safe to call from several threads: each reply goes out whole.
    virtual int send_intermediate(std::int32_t reply_kind, const std::vector<ReplyValue> &values,
                                  Base::err_obj *err) = 0;
    // Sends a raw-data reply of the kind and holds the connection for this writer; *sink then
    // takes the bytes until end_raw. 0, or an error number with `err` set.
    virtual int begin_raw(std::int32_t reply_kind, IO::Sink **sink, Base::err_obj *err) = 0;
    virtual int end_raw(Base::err_obj *err) = 0;
    // The values of the final reply, which the session sends when the handler returns 0.
    virtual int set_final(const std::vector<ReplyValue> &values, Base::err_obj *err) = 0;
};

} // namespace Vantrel::Engine
