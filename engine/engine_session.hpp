// The engine program from its command line to its exit code: it serves one KXVP session on its
// standard input and output and ends when the session ends, with the end reason as exit code.
//
// End reasons: 0 "Normal session termination" (the channel closes after a quit request), 65
// "Client lost" (it closes without one), 67 "Unknown" (an abort outside any request), 68
// "Software fault" (a fault: a fatal signal or an uncaught exception). For 67 and 68 the client
// first receives client_term_notify: for 67 the notice waits a bounded time for its answer, so a
// silent client cannot hold the process; for 68 it is written from the fault handler and no
// answer is awaited.
#pragma once

#include "engine/session_context.hpp"

#include <chrono>
#include <csignal>

namespace Vantrel::Rpc {
struct rpc_transport;
struct rpc_args;
}

namespace Vantrel::Engine {

// What the program prints when it is not started by its server.
extern const char *const support_program_message;

// How long the end-of-session notice waits for the client's answer.
inline constexpr std::chrono::milliseconds client_notice_timeout{3000};

// The whole program: the command line, start-up, the session, the exit code.
int engine_main(int argc, char **argv);

// Looks at descriptors 0 and 1 before the engine opens any descriptor and keeps what it found
// for serve_kxvp_session, which fails with 100052 for a handle that was closed. Every closed one
// of 0, 1 and 2 is then held by /dev/null, so that no descriptor opened later (the query log)
// takes a standard handle's number.
void check_standard_handles();

// Opens the KXVP session on the standard handles (mode "sock", compared without regard to case,
// or `force`): a byte transport over both, the "KXVP" protocol with charset "UTF8" and the
// engine's handlers, the session as responder with the channel-lost callback and the message
// trace. 0, or an error number with `err` set (1053 for another mode).
int serve_kxvp_session(kx_env *env, int force, const char *mode, Base::err_obj *err);
// The same over the given descriptors (tests and benchmarks serve sessions over pipes).
int serve_kxvp_session_on(kx_env *env, int read_fd, int write_fd, Base::err_obj *err);

// Logs how the session ends, notifies the client (reasons other than 0 and 65), stores the
// reason and wakes `main`. Any thread may call it.
void end_session(kx_env *env, int reason, int source, int detail, const char *text);

// Waits until end_session stored a reason; the reason, or -1 when the wait fails.
int wait_for_session_end(kx_env *env);

// client_term_notify to the client: (type, source, reason, details), waiting at most
// client_notice_timeout for the answer. 0, or an error number with `err` set.
int send_client_term_notify(kx_env *env, int type, int source, int reason, const char *details,
                            Base::err_obj *err);

// The arguments of client_term_notify (type, source, reason, details), owned by the list (free
// with rpc_args_free); null with `err` set when memory runs out.
Rpc::rpc_args *client_term_notify_args(int type, int source, int reason, const char *details, Base::err_obj *err);

// The transport's lost-channel callback: ends the session with 65 (detail 0 for an ordinary
// close by the peer, 1 for any other failure).
int on_channel_lost(void *owner, Rpc::rpc_transport *transport, std::uintptr_t channel, const Base::err_obj *error,
                    int locally, Base::err_obj *err);

// The procedural layer's fatal-error hooks: keep the abort text; abort the running request (by
// unwinding it), or end the session with 67 when no request runs on the calling thread.
void set_abort_text(kx_env *env, const char *text);
void abort_session(kx_env *env);

// The process's fault filter: fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) and
// std::terminate report "Software fault", end the session with 68 and end the process with 68.
// Installing it makes the report's log lines (serve_kxvp_session_on makes its notice).
void install_fault_filter();
// The report itself, for a fault of the given code at the given address; does not return. It is
// async-signal-safe: the event line of the fault (source 11) and the session-end line (source 9)
// go into the query log, the prepared client_term_notify (type 68, details "Software fault") to
// the client with write(2) only, without waiting for an answer; then the process ends with 68.
[[noreturn]] void report_unhandled_exception(unsigned code, unsigned long address);

// Raises the limit of open files to 8192, else 4096, else 2048 (never lowers it); the limit in
// force afterwards.
unsigned long raise_open_file_limit();

// Sets up the session context as `main` does: hooks, process session pointer, event sinks, the
// log mutex, the session mutex and the end event. 0, or 100041 with `err` set when a lock or the
// event cannot be made.
int init_session_context(kx_env *env, session_state *state, Base::err_obj *err);
// Releases what init_session_context made (and the query log).
void release_session_context(kx_env *env);

} // namespace Vantrel::Engine
