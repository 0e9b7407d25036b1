// The batch plov request (message vantrel_plov_request_batch, version 3): many plov requests in
// one call, each answered by its index.
//
// Replies: kind 1 {"index"} for a request whose caller holds fresh data; kind 0 raw data for one
// request's result (the index as 8 bytes, the freshness token as a counted string, the window);
// kind 2 {"indices", "error"} for a failure and the requests it touches; the final reply
// {"timing"}. A request that fails (it does not parse, it cannot be translated or run) gets its
// own kind 2 reply and the batch goes on with the others.
#pragma once

#include "engine/request_replies.hpp"
#include "engine/session_context.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Engine {

struct BatchRequestArguments {
    std::optional<std::vector<std::string>> requests;
    std::optional<std::vector<std::string>> freshness_tokens;
    std::optional<std::int32_t> wwt_version;
    std::optional<bool> ignore_cache;
};

// Serves one batch. 0, or an error number with `err` set: 100049 when "requests" or "freshness
// tokens" is missing; 1053 when their counts differ or are zero ("#tokens != #requests") or when
// a given "wwt version" is below 2 (both before anything is sent); 100099 when the batch as a
// whole fails.
int serve_plov_request_batch(kx_env *env, const BatchRequestArguments &arguments, RequestReplies &replies,
                             Base::err_obj *err);

} // namespace Vantrel::Engine
