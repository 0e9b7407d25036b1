#include "engine/engine_session.hpp"

#include "engine/base/fatal_error.hpp"
#include "engine/engine_version.hpp"
#include "engine/fault_report.hpp"
#include "engine/kxvp_handlers.hpp"
#include "engine/protocol/protocol_registration.hpp"
#include "engine/query_log.hpp"
#include "engine/request_environment.hpp"
#include "engine/rpc/rpc_args.hpp"
#include "engine/rpc/rpc_session.hpp"
#include "engine/rpc/rpc_transport.hpp"
#include "engine/rpc/rpccommon_types.hpp"

#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <strings.h>
#include <sys/resource.h>
#include <unistd.h>

namespace Vantrel::Engine {

const char *const support_program_message = "This is a support program, not intended to be invoked directly.\n";

namespace {

using namespace Rpc;

constexpr const char *routine = "zephra-engine";

// Set once a fault is being reported: `main` must then leave the ending to the reporter.
std::atomic<bool> g_fault_in_progress{false};
// Set after an abort outside any request ended the session: the abort that follows ends the
// process with the reason stored, not as a fault.
std::atomic<bool> g_abort_ended_session{false};

session_state *state_of(kx_env *env) { return env == nullptr ? nullptr : env->state; }

struct EndReason {
    const char *name;
    int code;
};

EndReason end_reason_of(int reason) {
    switch (reason) {
    case END_NORMAL: return {"Normal session termination", 200};
    case END_WITH_CONTROLLER: return {"With KX-Controller", 300};
    case END_CLIENT_LOST: return {"Client lost", 500};
    case END_SOFTWARE_FAULT: return {"Software fault", 1000};
    default: return {"Unknown", 500};
    }
}

void trace_adapter(void *data, rpc_session *session, const char *text, int direction, int keep_alive,
                   std::uint32_t request_number, std::uintptr_t channel) {
    trace_message(data, session, text, direction, keep_alive, request_number, channel);
}

// The hooks the procedural layer calls without a context: through the process session.
void fatal_text_hook(const char *text) { set_abort_text(process_session(), text); }
void fatal_abort_hook() { abort_session(process_session()); }

void fault_signal_handler(int signal, siginfo_t *info, void *) {
    if (signal == SIGABRT && g_abort_ended_session.load()) {
        session_state *state = state_of(process_session());
        ::_exit(state != nullptr ? state->end_reason : END_UNKNOWN);
    }
    report_unhandled_exception(static_cast<unsigned>(signal),
                               reinterpret_cast<unsigned long>(info != nullptr ? info->si_addr : nullptr));
}

void terminate_handler() {
    // Written without the log lock, like the report that follows: a thread stuck with the lock
    // cannot hold up the end of the process.
    session_state *state = state_of(process_session());
    const int log_fd = state != nullptr ? state->query_log_fd : -1;
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception &e) {
            write_fault_log_line(log_fd, std::string("Uncaught exception: ") + e.what());
        } catch (...) {
            write_fault_log_line(log_fd, "Uncaught exception of an unknown type");
        }
    }
    report_unhandled_exception(SIGABRT, 0);
}

void watchdog_handler(int) { ::_exit(END_SOFTWARE_FAULT); }

bool valid_descriptor(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// Standard input and output as found at start-up, before the engine opened any descriptor of its
// own: 0 when open, else the error number of the test.
struct StandardHandles {
    bool checked = false;
    int error[2] = {0, 0};
};
StandardHandles g_standard_handles;

} // namespace

// ---- session end ----------------------------------------------------------------------------------

void end_session(kx_env *env, int reason, int source, int detail, const char *text) {
    session_state *state = state_of(env);
    if (state == nullptr) return;
    if ((reason == END_CLIENT_LOST && state->quit_flag.load(std::memory_order_acquire) != 0) || reason == END_NORMAL) {
        write_log_linef(env, "Event\t%d\t%d\t%s", EVENT_SOURCE_SESSION, 200, "Normal session termination");
        reason = END_NORMAL;
    } else {
        const EndReason end = end_reason_of(reason);
        const char *shown = text != nullptr ? text : "";
        if (source == 0 && detail == 0)
            Base::report_event_formatted(env, env->event_sinks, end.code, "9", end.name, "%s", shown);
        else
            Base::report_event_formatted(env, env->event_sinks, end.code, "9", end.name, "%d/%d,%s", source, detail,
                                         shown);
        if (reason != END_CLIENT_LOST) {
            Base::ErrorObject ignored;
            send_client_term_notify(env, reason, source, detail, shown, ignored);
        }
    }
    if (state->session_mutex == nullptr || Base::os_mutex_lock(&state->session_mutex) != 0) return;
    state->end_reason = reason;
    state->end_reason_stored = true;
    Base::os_event_set(&state->end_event);
    Base::os_mutex_unlock(&state->session_mutex);
}

int wait_for_session_end(kx_env *env) {
    session_state *state = state_of(env);
    if (state == nullptr || state->session_mutex == nullptr || state->end_event == nullptr) return -1;
    if (Base::os_mutex_lock(&state->session_mutex) != 0) return -1;
    while (!state->end_reason_stored) {
        if (Base::os_cond_wait(&state->end_event, &state->session_mutex) != 0) {
            Base::os_mutex_unlock(&state->session_mutex);
            return -1;
        }
    }
    const int reason = state->end_reason;
    Base::os_mutex_unlock(&state->session_mutex);
    return reason;
}

rpc_args *client_term_notify_args(int type, int source, int reason, const char *details, Base::err_obj *err) {
    char *details_copy = ::strdup(details != nullptr ? details : "");
    rpc_arg *const list[] = {arg_new_int32("type", type), arg_new_int32("source", source),
                             arg_new_int32("reason", reason), arg_new_string("details", details_copy), nullptr};
    rpc_args *arguments = details_copy != nullptr ? rpc_args_from_array(false, list, err) : nullptr;
    if (arguments == nullptr) {
        for (rpc_arg *a : list) rpc_arg_free_record(a);
        std::free(details_copy);
        if (err != nullptr && err->number == 0)
            Base::errobj_set(err, routine, __LINE__, Base::ERR_SEVERITY_CRITICAL, Base::ERR_OUT_OF_MEMORY);
    }
    return arguments;
}

int send_client_term_notify(kx_env *env, int type, int source, int reason, const char *details,
                            Base::err_obj *err) {
    session_state *state = state_of(env);
    rpc_session *session = state != nullptr ? state->rpc_session.load() : nullptr;
    if (session == nullptr) {
        Base::errobj_set(err, routine, __LINE__, Base::ERR_SEVERITY_ERROR, Base::ERR_CONNECTION_CLOSED);
        return Base::ERR_CONNECTION_CLOSED;
    }
    rpc_args *arguments = client_term_notify_args(type, source, reason, details, err);
    if (arguments == nullptr) return err != nullptr && err->number != 0 ? err->number : Base::ERR_OUT_OF_MEMORY;
    rpc_result *result = nullptr;
    // Bounded: a client that does not answer cannot keep the process from ending.
    int rc = rpc_remote_call_timed(session, 0, RPC_MSG_CLIENT_TERM_NOTIFY, 1, arguments, nullptr, nullptr,
                                   client_notice_timeout, &result, err);
    if (rc == 0 && result != nullptr && rpc_result_error(result) != nullptr) {
        Base::errobj_copy(err, rpc_result_error(result));
        rc = err->number != 0 ? err->number : -1;
    }
    rpc_result_free(rpc_session_protocol(session), result);
    rpc_args_free(rpc_session_protocol(session), arguments);
    return rc;
}

int on_channel_lost(void *owner, rpc_transport *, std::uintptr_t, const Base::err_obj *error, int,
                    Base::err_obj *) {
    // An ordinary close by the peer reads as "the input channel closed"; anything else failed.
    const int detail = error != nullptr && Base::errobj_has_number(error, Base::ERR_TRANSPORT_CLOSED) ? 0 : 1;
    end_session(static_cast<kx_env *>(owner), END_CLIENT_LOST, 0, detail, nullptr);
    return 0;
}

// ---- aborts and faults --------------------------------------------------------------------------

void set_abort_text(kx_env *env, const char *text) {
    session_state *state = state_of(env);
    if (state == nullptr) return;
    std::lock_guard lock(state->abort_text_lock);
    if (text != nullptr)
        state->abort_text = text;
    else
        state->abort_text.reset();
}

void abort_session(kx_env *env) {
    session_state *state = state_of(env);
    if (state == nullptr) return;
    std::string text;
    {
        std::lock_guard lock(state->abort_text_lock);
        text = state->abort_text.value_or(std::string());
    }
    // Inside a request this unwinds the request (the request is answered with the text) and does
    // not come back.
    if (rpc_session *session = state->rpc_session.load()) rpc_abort_current_request(session, text.c_str());
    end_session(env, END_UNKNOWN, 0, 0, nullptr);
    g_abort_ended_session.store(true);
}

void report_unhandled_exception(unsigned code, unsigned long address) {
    // Runs inside a signal handler: what it does is async-signal-safe. The log lines and the
    // notice were made ahead of time (fault_report.hpp); here they are only written.
    static std::atomic<bool> entered{false};
    if (entered.exchange(true)) {
        // Another thread reports already and ends the process.
        for (;;) ::pause();
    }
    g_fault_in_progress.store(true);
    // A write that blocks (a client that reads nothing more) cannot keep the process alive: it
    // ends with 68 within a bounded time whatever happens below.
    struct sigaction watchdog {};
    watchdog.sa_handler = watchdog_handler;
    sigemptyset(&watchdog.sa_mask);
    ::sigaction(SIGALRM, &watchdog, nullptr);
    ::alarm(static_cast<unsigned>(fault_wire_wait_ms / 1000 + 3));

    kx_env *env = process_session();
    session_state *state = state_of(env);
    write_fault_report(state != nullptr ? state->query_log_fd : -1, state != nullptr ? state->rpc_session.load() : nullptr,
                       code, address);
    ::_exit(END_SOFTWARE_FAULT);
}

void install_fault_filter() {
    prepare_fault_lines();
    std::set_terminate(terminate_handler);
    struct sigaction action {};
    action.sa_sigaction = fault_signal_handler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::sigaction(signal, &action, nullptr);
    // A stack of its own for the main thread's faults, so that an exhausted stack is reported too.
    static char alternate_stack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = alternate_stack;
    stack.ss_size = sizeof alternate_stack;
    ::sigaltstack(&stack, nullptr);
}

unsigned long raise_open_file_limit() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    for (rlim_t wanted : {rlim_t{8192}, rlim_t{4096}, rlim_t{2048}}) {
        if (limit.rlim_cur >= wanted) break;
        if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted) continue;
        struct rlimit raised = limit;
        raised.rlim_cur = wanted;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            limit = raised;
            break;
        }
    }
    return static_cast<unsigned long>(limit.rlim_cur);
}

// ---- start-up -----------------------------------------------------------------------------------

void check_standard_handles() {
    g_standard_handles = StandardHandles{};
    for (int fd : {STDIN_FILENO, STDOUT_FILENO})
        g_standard_handles.error[fd] = valid_descriptor(fd) ? 0 : (errno != 0 ? errno : EBADF);
    g_standard_handles.checked = true;
    // A closed standard handle's number would go to the next descriptor opened (the query log):
    // protocol bytes or diagnostics would land in that file. /dev/null holds each such number.
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (valid_descriptor(fd)) continue;
        const int null_fd = ::open("/dev/null", O_RDWR);
        if (null_fd < 0) continue;
        if (null_fd != fd) {
            ::dup2(null_fd, fd);
            ::close(null_fd);
        }
    }
}

int init_session_context(kx_env *env, session_state *state, Base::err_obj *err) {
    env->state = state;
    Base::set_fatal_text_handler(&env->fatal_error_hooks, fatal_text_hook);
    Base::set_fatal_abort_handler(&env->fatal_error_hooks, fatal_abort_hook);
    Base::set_error_hooks(fatal_text_hook, fatal_abort_hook);
    set_process_session(env);
    Base::register_event_sinks(&env->event_sinks, &log_event_with_error, &log_event_formatted);
    if (Base::os_mutex_create(&state->log_mutex) != 0 || Base::os_mutex_create(&state->session_mutex) != 0 ||
        Base::os_event_create(&state->end_event) != 0) {
        Base::errobj_set(err, routine, __LINE__, Base::ERR_SEVERITY_CRITICAL, Base::ERR_MULTITHREADING);
        return Base::ERR_MULTITHREADING;
    }
    return 0;
}

void release_session_context(kx_env *env) {
    session_state *state = state_of(env);
    forget_fault_notice();
    if (process_session() == env) set_process_session(nullptr);
    Base::set_error_hooks(nullptr, nullptr);
    Base::fatal_handlers_free(&env->fatal_error_hooks);
    Base::event_sinks_free(&env->event_sinks);
    if (state == nullptr) return;
    close_query_log(env);
    Base::os_handle_close(&state->log_mutex);
    Base::os_handle_close(&state->session_mutex);
    Base::os_handle_close(&state->end_event);
}

int serve_kxvp_session_on(kx_env *env, int read_fd, int write_fd, Base::err_obj *err) {
    session_state *state = state_of(env);
    Base::bytestream *stream = Base::bytestream_new_handles(read_fd, write_fd, err);
    if (stream == nullptr) return err != nullptr && err->number != 0 ? err->number : Base::ERR_OUT_OF_MEMORY;
    rpc_transport *transport = nullptr;
    if (int rc = rpc_init_transport(RPC_TRANSPORT_BYTESTREAM, &transport, err); rc != 0) {
        Base::bytestream_free(stream);
        return rc;
    }
    // The whole catalogue of types of every family on the chain (generated and hand-written),
    // so that any value a peer sends can be decoded and released.
    if (int rc = Protocol::register_protocol_codecs(false); rc != 0) {
        Base::errobj_set(err, routine, __LINE__, Base::ERR_SEVERITY_CRITICAL, rc);
        transport_free(transport);
        Base::bytestream_free(stream);
        return rc;
    }
    rpc_protocol *protocol = rpcdl_lookup_protocol("KXVP");
    if (protocol == nullptr) {
        Base::errobj_set(err, routine, __LINE__, Base::ERR_SEVERITY_CRITICAL, 100079, "KXVP");
        transport_free(transport);
        Base::bytestream_free(stream);
        return 100079;
    }
    rpcdl_set_string_charset(protocol, "UTF8");
    if (int rc = install_engine_handlers(protocol, err); rc != 0) {
        rpcdl_free_protocol(protocol);
        transport_free(transport);
        Base::bytestream_free(stream);
        return rc;
    }
    rpc_session *session = rpc_new_session(env, protocol, err);
    if (session == nullptr) {
        rpcdl_free_protocol(protocol);
        transport_free(transport);
        Base::bytestream_free(stream);
        return err != nullptr && err->number != 0 ? err->number : -1;
    }
    state->rpc_session.store(session);

    int rc = rpc_set_transport(session, transport, err);
    if (rc == 0) {
        transport_set_lost_callback(transport, &on_channel_lost);
        rpc_set_trace(session, &trace_adapter, env);
        rpc_arg *const options_list[] = {arg_new_boolean("responder", 1), nullptr};
        rpc_args *options = rpc_args_from_array(false, options_list, err);
        const rpc_bytestream_params params{stream};
        rc = options == nullptr ? Base::ERR_OUT_OF_MEMORY : rpc_open(session, &params, options, nullptr, err);
        rpc_args_free(protocol, options);
    } else {
        transport_free(transport);
        Base::bytestream_free(stream);
    }
    if (rc != 0) {
        state->rpc_session.store(nullptr);
        rpc_free_session(session);
        return rc;
    }
    // What a fault tells the client is made now: a signal handler cannot build a message.
    Base::ErrorObject notice_error;
    if (prepare_fault_notice(session, write_fd, notice_error) != 0)
        write_log_line(env, "WARNING: a fault could not be told to the client: " +
                                errobj_text(notice_error.get(), Base::ERRFMT_NO_NUMBER));
    return 0;
}

int serve_kxvp_session(kx_env *env, int force, const char *mode, Base::err_obj *err) {
    if (force == 0 && (mode == nullptr || ::strcasecmp(mode, "sock") != 0)) {
        Base::errobj_set(err, routine, __LINE__, Base::ERR_SEVERITY_CRITICAL, Base::ERR_BAD_ARGUMENT);
        return Base::ERR_BAD_ARGUMENT;
    }
    for (int fd : {STDIN_FILENO, STDOUT_FILENO}) {
        // After the start-up check a closed handle's number holds /dev/null: what counts is
        // what the check found.
        int error = 0;
        if (g_standard_handles.checked)
            error = g_standard_handles.error[fd];
        else if (!valid_descriptor(fd))
            error = errno;
        if (error != 0) {
            Base::errobj_set_errno(err, routine, __LINE__, Base::ERR_SEVERITY_ERROR, error);
            Base::errobj_set_details(err, fd == STDIN_FILENO ? "standard input" : "standard output");
            return Base::ERR_SYSTEM;
        }
    }
    // Standard output carries protocol bytes only: the session writes to a descriptor of its
    // own, and whatever else would have gone to standard output goes to standard error.
    const int protocol_out = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (protocol_out < 0) {
        Base::errobj_set_errno(err, routine, __LINE__, Base::ERR_SEVERITY_ERROR, errno);
        return Base::ERR_SYSTEM;
    }
    if (!valid_descriptor(STDERR_FILENO) || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        // Without a standard error stray output is dropped.
        const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null_fd >= 0) {
            ::dup2(null_fd, STDOUT_FILENO);
            ::close(null_fd);
        }
    }
    return serve_kxvp_session_on(env, STDIN_FILENO, protocol_out, err);
}

// ---- the program --------------------------------------------------------------------------------

int engine_main(int argc, char **argv) {
    if (argc < 2) {
        std::fputs(support_program_message, stdout);
        return 1;
    }
    if (::strcasecmp(argv[1], "-v") == 0) {
        std::fputs(engine_version_line().c_str(), stdout);
        return 0;
    }
    if (::strcasecmp(argv[1], "go") != 0) {
        std::fputs(support_program_message, stdout);
        return 1;
    }
    const std::string base_directory = argc > 2 ? argv[2] : "";

    // Before anything opens a descriptor.
    check_standard_handles();
    raise_open_file_limit();
    install_fault_filter();

    Base::ErrorObject err;
    static session_state state;
    static kx_env env;
    if (int rc = init_session_context(&env, &state, err); rc != 0) {
        // Without its locks the session cannot end in order: the program stops here.
        std::fprintf(stderr, "zephra-engine: Start-up failed:\n%s\n", errobj_text(err.get(), 13).c_str());
        return rc;
    }
    state.base_directory = base_directory;
    std::setlocale(LC_CTYPE, MB_CUR_MAX < 2 ? "" : "C");
    open_query_log(&env);
    state.debug_switch = 1;
    state.request_text_switch = 1;
    init_code_generator(&env);
    init_process_services(&env);

    const int rc = serve_kxvp_session(&env, 0, "sock", err);
    if (rc == Base::ERR_USER_ABORT) {
        release_process_services();
        return rc;
    }
    if (rc != 0) {
        std::fprintf(stderr, "zephra-engine: Start-up failed:\n%s\n", errobj_text(err.get(), 13).c_str());
        release_process_services();
        return rc;
    }

    const int result = wait_for_session_end(&env);
    if (g_fault_in_progress.load()) {
        // The fault's reporter ends the process.
        for (;;) ::pause();
    }
    Base::ErrorObject shutdown_error;
    rpc_shutdown(state.rpc_session.load(), shutdown_error);
    release_process_services();
    return result;
}

} // namespace Vantrel::Engine
