// The session context of the engine program: `kx_env`, which the procedural layer and every
// request handler receive, and the session state behind it. The program serves one session, so
// there is one of each per process; `main` creates them before the session opens and they live
// until it returns.
#pragma once

#include "common/secret_redaction.hpp"
#include "engine/base/bytestream.hpp"
#include "engine/base/err_obj.hpp"
#include "engine/base/os_primitives.hpp"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace Vantrel::Rpc {
struct rpc_session;
}

namespace Vantrel::Engine {

// End reasons of a session; the reason stored becomes the program's exit code.
enum end_reason : std::int32_t {
    END_NORMAL = 0,
    END_WITH_CONTROLLER = 64,
    END_CLIENT_LOST = 65,
    END_UNKNOWN = 67,
    END_SOFTWARE_FAULT = 68,
};

struct session_state {
    // What the client reported about itself; nothing in this program fills them in.
    std::optional<std::string> client_program_name;
    std::optional<std::string> client_version;

    // The last text given to set_abort_text, reported by abort_session; guarded by its own lock.
    std::optional<std::string> abort_text;
    std::mutex abort_text_lock;

    // The KXVP session while it is open.
    std::atomic<Rpc::rpc_session *> rpc_session{nullptr};

    // The second command-line argument; empty when none was given.
    std::string base_directory;

    // The query log: descriptor (-1 while closed), full path, and the mutex that makes each line
    // one unit.
    int query_log_fd = -1;
    std::string query_log_path;
    Base::os_handle log_mutex = nullptr;
    // Credential values of the requests this session received: every log line masks them, so
    // that an error or trace that quotes one (a bare word the parser refused) does not show it.
    SecretMemory request_secrets;

    // The end reason, guarded by the session mutex; the end event is set once it is stored.
    Base::os_handle session_mutex = nullptr;
    Base::os_handle end_event = nullptr;
    std::int32_t end_reason = 0;
    bool end_reason_stored = false;

    // 1 after a quit request.
    std::atomic<std::int32_t> quit_flag{0};
    // Request loggers run at DEBUG when set; `main` sets it.
    std::int32_t debug_switch = 0;
    // Handlers write the texts of requests (credentials masked) to the query log when set.
    std::int32_t request_text_switch = 0;
    // The window path writes its timing report to the query log when set; stays 0.
    std::int32_t timing_report_switch = 0;
    // Wired window-table version of cached results for this client: 0 until worked out.
    std::atomic<std::int32_t> cache_wwt_version{0};
};

struct kx_env {
    // Hooks the error-object layer calls on an internal programming error.
    Base::fatal_handlers *fatal_error_hooks = nullptr;
    session_state *state = nullptr;
    // Event callbacks through which the procedural layer reports session events.
    Base::event_sinks *event_sinks = nullptr;
};

// The process-wide session pointer, for the hooks that receive no context.
kx_env *process_session();
void set_process_session(kx_env *env);

// The session's wired window-table version for cached results: 2 when the client is known to be
// a release-7.0 "Quintar" program, else 3; worked out on first use and kept. 3 without a session.
std::int32_t cache_wwt_version(kx_env *env);

} // namespace Vantrel::Engine
