// The quickview set request (message vantrel_quickview_set_request, version 4): a quickview set
// request in SDL text and the quickview-set-result version the caller reads. The answer: a reply
// of kind 1 with "freshness token" and "timing info", the result stream as raw data, then the
// empty final reply.
#pragma once

#include "engine/request_replies.hpp"
#include "engine/session_context.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace Vantrel::Engine {

struct QuickviewSetArguments {
    std::optional<std::string> request;
    std::optional<std::int32_t> qvsr_version;
};

// Serves one request. 0, or an error number with `err` set: 100049 for a missing argument; 1053
// for a "qvsr version" below 1 (before anything is sent); 100099 for a request that does not
// parse or cannot be run; 1002 when the result stream cannot be written after it began.
int serve_quickview_set_request(kx_env *env, const QuickviewSetArguments &arguments, RequestReplies &replies,
                                Base::err_obj *err);

// The quit request: marks the session as quitting; the session then ends normally when the
// client closes the connection.
int serve_quit(kx_env *env, RequestReplies &replies, Base::err_obj *err);

} // namespace Vantrel::Engine
