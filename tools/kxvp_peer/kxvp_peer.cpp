#include "tools/kxvp_peer/kxvp_peer.hpp"

#include "engine/rpc/rpc_args.hpp"

#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace Vantrel::Tools {

namespace {

std::string join_int32(const std::vector<std::int32_t> &values) {
    std::string text = "[";
    for (std::size_t i = 0; i < values.size(); ++i) text += (i ? "," : "") + std::to_string(values[i]);
    return text + "]";
}

PeerReply record(const Rpc::Result &result) {
    PeerReply reply;
    if (!result.ok()) {
        reply.type = PeerReply::ERROR;
        reply.error_number = result.error_number();
        reply.error_chain = result.error_chain();
        reply.error_text = result.error_text(Base::ERRFMT_NO_NUMBER | Base::ERRFMT_DETAILS);
        return reply;
    }
    reply.kind = static_cast<std::int32_t>(result.reply_kind());
    if (result.is_raw()) {
        reply.type = PeerReply::RAW;
        reply.raw = result.read_raw_all();
        return reply;
    }
    reply.type = result.is_final() ? PeerReply::FINAL : PeerReply::VALUES;
    if (Rpc::rpc_args *values = result.values()) {
        for (std::uint32_t i = 0; i < values->count; ++i) {
            const Rpc::rpc_arg *a = values->args[i];
            if (a == nullptr || a->name == nullptr) continue;
            const char *name = a->name;
            std::string text;
            if (auto v = result.int32(name)) text = std::to_string(*v);
            else if (auto s = result.text(name)) text = *s;
            else if (auto list = result.int32_array(name)) text = join_int32(*list);
            else if (Base::ErrorObject error; result.errobj(name, error))
                text = std::to_string(error.number()) + ": " + error.text();
            reply.values[name] = text;
        }
    }
    return reply;
}

std::string text_value(Rpc::rpc_args *ordered, const char *name) {
    const Rpc::rpc_arg *a = Rpc::rpc_args_find(ordered, name, Rpc::RPC_TYPE_STRING);
    return a != nullptr && a->value != nullptr ? static_cast<const char *>(a->value) : "";
}

std::int32_t int32_value(Rpc::rpc_args *ordered, const char *name) {
    const Rpc::rpc_arg *a = Rpc::rpc_args_find(ordered, name, Rpc::RPC_TYPE_INT32);
    return a != nullptr ? a->inline_word.i32 : 0;
}

} // namespace

const PeerReply *PeerTranscript::final() const {
    if (replies.empty()) return nullptr;
    const PeerReply &last = replies.back();
    return last.type == PeerReply::FINAL || last.type == PeerReply::ERROR ? &last : nullptr;
}

bool PeerTranscript::ok() const { return failure.empty() && final() != nullptr && final()->type == PeerReply::FINAL; }

std::vector<PeerReply> PeerTranscript::of(PeerReply::Type type, std::int32_t kind) const {
    std::vector<PeerReply> out;
    for (const PeerReply &reply : replies)
        if (reply.type == type && (kind == -2 || reply.kind == kind)) out.push_back(reply);
    return out;
}

EnginePeer::EnginePeer(Options options) : _options(std::move(options)), _holding(_options.hold_notices) {
    int to_engine[2], from_engine[2];
    if (::pipe2(to_engine, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    if (::pipe2(from_engine, O_CLOEXEC) != 0) {
        ::close(to_engine[0]);
        ::close(to_engine[1]);
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_engine[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, from_engine[1], STDOUT_FILENO);
    std::vector<char *> argv;
    argv.push_back(_options.engine.data());
    for (std::string &argument : _options.arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int rc = ::posix_spawn(&_pid, _options.engine.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_engine[0]);
    ::close(from_engine[1]);
    if (rc != 0) {
        ::close(to_engine[1]);
        ::close(from_engine[0]);
        throw std::runtime_error("cannot start " + _options.engine + ": " + std::strerror(rc));
    }
    Rpc::Session::Options session_options;
    session_options.owner = this;
    try {
        _session = Rpc::Session::over_handles(from_engine[0], to_engine[1], session_options);
        _session->serve(Rpc::RPC_MSG_CLIENT_TERM_NOTIFY, 1, &EnginePeer::on_client_term_notify);
    } catch (...) {
        ::kill(_pid, SIGKILL);
        wait();
        throw;
    }
}

EnginePeer::~EnginePeer() {
    release_notices();
    if (!_exit_code) {
        close();
        wait();
    }
    _session.reset();
}

int EnginePeer::on_client_term_notify(void *owner, std::uint32_t, std::uint32_t, Rpc::rpc_args *ordered,
                                      Rpc::rpc_request *, Base::err_obj *) {
    auto *peer = static_cast<EnginePeer *>(owner);
    PeerNotice notice{int32_value(ordered, "type"), int32_value(ordered, "source"), int32_value(ordered, "reason"),
                      text_value(ordered, "details")};
    {
        std::unique_lock lock(peer->_notices_mutex);
        peer->_notices.push_back(notice);
        peer->_notice_arrived.notify_all();
        peer->_notices_released.wait(lock, [peer] { return !peer->_holding; });
    }
    if (peer->_options.notice_delay.count() > 0) std::this_thread::sleep_for(peer->_options.notice_delay);
    return 0;
}

std::string EnginePeer::handshake() { return _session->handshake(); }

PeerTranscript EnginePeer::call(std::uint32_t number, std::uint32_t version, Rpc::Args &arguments) {
    PeerTranscript transcript;
    try {
        Rpc::Result final = _session->call(number, version, arguments, [&](const Rpc::Result &reply) {
            if (!reply.is_final() && reply.ok()) transcript.replies.push_back(record(reply));
            return 0;
        });
        transcript.replies.push_back(record(final));
    } catch (const std::exception &e) {
        transcript.failure = e.what();
    }
    return transcript;
}

PeerTranscript EnginePeer::quit() {
    Rpc::Args arguments;
    return call(Rpc::RPC_MSG_QUIT, 1, arguments);
}

PeerTranscript EnginePeer::plov_request(const std::string &request, const std::string &freshness_token,
                                        std::optional<std::int32_t> wwt_version, std::optional<bool> ignore_cache,
                                        std::uint32_t version) {
    Rpc::Args arguments;
    arguments.utf8("request", request).utf8("freshness token", freshness_token);
    if (wwt_version) arguments.int32("wwt version", *wwt_version);
    if (ignore_cache) arguments.boolean("ignore cache", *ignore_cache);
    return call(Rpc::RPC_MSG_PLOV_REQUEST, version, arguments);
}

PeerTranscript EnginePeer::plov_request_batch(const std::vector<std::string> &requests,
                                              const std::vector<std::string> &tokens,
                                              std::optional<std::int32_t> wwt_version,
                                              std::optional<bool> ignore_cache) {
    Rpc::Args arguments;
    arguments.utf8_array("requests", requests).utf8_array("freshness tokens", tokens);
    if (wwt_version) arguments.int32("wwt version", *wwt_version);
    if (ignore_cache) arguments.boolean("ignore cache", *ignore_cache);
    return call(Rpc::RPC_MSG_PLOV_REQUEST_BATCH, 3, arguments);
}

PeerTranscript EnginePeer::quickview_set_request(const std::string &request, std::optional<std::int32_t> qvsr_version) {
    Rpc::Args arguments;
    arguments.utf8("request", request);
    if (qvsr_version) arguments.int32("qvsr version", *qvsr_version);
    return call(Rpc::RPC_MSG_QUICKVIEW_SET_REQUEST, 4, arguments);
}

void EnginePeer::close() {
    if (_session) _session->shutdown();
}

int EnginePeer::wait() {
    if (_exit_code) return *_exit_code;
    int status = 0;
    while (::waitpid(_pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    _exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return *_exit_code;
}

namespace {

// The scheduler state of a thread of `pid` ('R', 'S', ...), or 0 when it cannot be read.
char thread_state(pid_t pid, pid_t tid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/stat";
    std::FILE *file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return 0;
    char buffer[512] = {};
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    // "pid (comm) S ...": the state follows the last closing parenthesis.
    const char *close = std::strrchr(buffer, ')');
    if (n == 0 || close == nullptr || close[1] != ' ') return 0;
    return close[2];
}

} // namespace

void EnginePeer::signal_main_thread(int signal) {
    // A reply reaches the peer a moment before its sender has finished with the connection: the
    // signal waits until the main thread sleeps (waiting for input, as an idle engine does), so
    // the fault does not land inside the engine's own last message.
    for (int waited = 0; waited < 5000 && thread_state(_pid, _pid) != 'S'; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::syscall(SYS_tgkill, _pid, _pid, signal);
}

void EnginePeer::release_notices() {
    std::lock_guard lock(_notices_mutex);
    _holding = false;
    _notices_released.notify_all();
}

bool EnginePeer::wait_for_notices(std::size_t count, std::chrono::milliseconds limit) {
    std::unique_lock lock(_notices_mutex);
    return _notice_arrived.wait_for(lock, limit, [&] { return _notices.size() >= count; });
}

std::vector<PeerNotice> EnginePeer::notices() const {
    std::lock_guard lock(_notices_mutex);
    return _notices;
}

std::string printable(const std::string &bytes, std::size_t limit) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 32 && c < 127 && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        }
    }
    if (bytes.size() > limit) out += "...";
    return out;
}

} // namespace Vantrel::Tools
