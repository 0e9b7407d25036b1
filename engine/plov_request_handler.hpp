// The single plov request (message vantrel_plov_request, version 6): one plov request in SDL
// text, the caller's freshness token and the wired window-table version the caller reads.
//
// The answer: nothing but the final reply when the caller's data is still fresh; otherwise a
// reply of kind 1 with the new "freshness token" and the "timing info", the result window as raw
// data (reply kind 0) in the caller's version, then the empty final reply.
#pragma once

#include "engine/engine_services.hpp"
#include "engine/request_parsing.hpp"
#include "engine/request_replies.hpp"
#include "engine/session_context.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Vantrel::Engine {

// The arguments as the message carried them; absent ones are empty.
struct PlovRequestArguments {
    std::optional<std::string> request;
    std::optional<std::string> freshness_token;
    std::optional<std::int32_t> wwt_version;
    std::optional<bool> ignore_cache;
};

// Serves one request. 0, or an error number with `err` set: 100049 for a missing argument, 1053
// for a "wwt version" below 2 (refused before anything is sent), 100099 for every failure of
// parsing or computing (the error's short description as "$1").
int serve_plov_request(kx_env *env, const PlovRequestArguments &arguments, RequestReplies &replies,
                       Base::err_obj *err);

// Turns a parsed request into a result; nothing when the caller's data is fresh.
std::optional<PlovRequestResult> run_plov_request(kx_env *env, const PlovRequestView &request,
                                                  const std::string *freshness_token);

// Receives a window-path result and its freshness token.
using WindowPathCallback = std::function<void(PlovRequestResult &result, const std::string &freshness_token)>;

// The window path: runs the plov of the request (given parsed, or as text) directly. True when
// the caller's token is fresh (the callback is not called), false after the callback received
// the result. A base path other than "/" is refused.
bool run_vantrel_plov_request(kx_env *env, const Logger &logger, const std::string *request_text,
                              const PlovRequestView *request, const std::string *freshness_token,
                              const std::string *base_path, bool ignore_cache, bool audit, int wwt_version,
                              const WindowPathCallback &callback);

// The "wwt version" a handler writes: above 3 becomes 3.
inline std::int32_t capped_wwt_version(std::int32_t version) { return version > 3 ? 3 : version; }

} // namespace Vantrel::Engine
