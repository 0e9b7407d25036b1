#include "engine/query_log.hpp"

#include "engine/base/path.hpp"
#include "engine/base/schtime.hpp"
#include "common/secret_redaction.hpp"
#include "engine/engine_version.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vantrel::Engine {

namespace {

session_state *state_of(kx_env *env) { return env == nullptr ? nullptr : env->state; }

bool write_all(int fd, const char *data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string vformat(const char *format, va_list arguments) {
    va_list copy;
    va_copy(copy, arguments);
    char small[512];
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < sizeof small) return std::string(small, static_cast<std::size_t>(n));
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

} // namespace

std::string log_timestamp() {
    Base::schtime_value now{};
    if (Base::schtime_now(&now) != 0) return "YYYY-MM-DD hh:mm:ss";
    char *text = nullptr;
    if (Base::schtime_format(&text, &now, Base::SCHTIME_DATE_YMD_DASH | Base::SCHTIME_TIME_HMS_MS, nullptr) != 0 ||
        text == nullptr)
        return "YYYY-MM-DD hh:mm:ss";
    std::string stamp(text);
    std::free(text);
    return stamp;
}

void open_query_log(kx_env *env) {
    session_state *state = state_of(env);
    if (state == nullptr || state->base_directory.empty()) return;
    const std::string path = state->base_directory + "/logs/query.log";
    if (Base::path_make_parent_dirs(path.c_str(), nullptr, nullptr) != 0) return;
    // Created private to the engine's user; an existing log is truncated and made private too.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    if (::fchmod(fd, 0600) != 0) {
        ::close(fd);
        return;
    }
    state->query_log_path = path;
    state->query_log_fd = fd;
    write_log_linef(env, "Info\tThis is %s.", engine_version_text());
}

void close_query_log(kx_env *env) {
    session_state *state = state_of(env);
    if (state == nullptr || state->query_log_fd < 0) return;
    if (state->log_mutex != nullptr && Base::os_mutex_lock(&state->log_mutex) == 0) {
        ::close(state->query_log_fd);
        state->query_log_fd = -1;
        Base::os_mutex_unlock(&state->log_mutex);
    } else {
        ::close(state->query_log_fd);
        state->query_log_fd = -1;
    }
}

void write_log_line(kx_env *env, std::string_view text) {
    session_state *state = state_of(env);
    if (state == nullptr || state->query_log_fd < 0) return;
    std::string line = log_timestamp();
    line += '\t';
    line += state->request_secrets.redact(text);
    line += '\n';
    // Without the log mutex the line is dropped: lines of different threads never interleave.
    if (state->log_mutex == nullptr || Base::os_mutex_lock(&state->log_mutex) != 0) return;
    if (state->query_log_fd >= 0) write_all(state->query_log_fd, line.data(), line.size());
    Base::os_mutex_unlock(&state->log_mutex);
}

void remember_request_secrets(kx_env *env, std::string_view request_text) {
    session_state *state = state_of(env);
    // Without a log there is nothing to mask.
    if (state != nullptr && state->query_log_fd >= 0) state->request_secrets.remember(request_text);
}

void write_log_linef(kx_env *env, const char *format, ...) {
    session_state *state = state_of(env);
    if (state == nullptr || state->query_log_fd < 0) return;
    va_list arguments;
    va_start(arguments, format);
    const std::string text = vformat(format, arguments);
    va_end(arguments);
    write_log_line(env, text);
}

std::string single_line(std::string_view text) {
    std::string out(text);
    for (char &c : out) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\r' || c == '\n' || c == '\t')
            c = ' ';
        else if (u < 32 || u == 127)
            c = '?';
    }
    return out;
}

std::string event_line_text(int source, const char *name, int code, const char *text, const char *error_text) {
    return "Event\t" + std::to_string(source) + "\t" + std::to_string(code) + "\t" +
           single_line(name == nullptr ? "" : name) + "\t" + single_line(text == nullptr ? "" : text) + "\t" +
           single_line(error_text == nullptr ? "" : error_text);
}

void log_event(kx_env *env, int source, const char *name, int code, const char *text, const Base::err_obj *err) {
    session_state *state = state_of(env);
    if (state == nullptr || state->query_log_fd < 0) return;
    char *error_text = nullptr;
    if (err != nullptr && err->number != 0 && Base::errobj_get_text(err, 15, &error_text) != 0) error_text = nullptr;
    const std::string line = event_line_text(source, name, code, text, error_text);
    std::free(error_text);
    write_log_line(env, line);
}

void log_event_with_error(void *env, int code, const char *source, const char *name, const char *text,
                          Base::err_obj *err) {
    log_event(static_cast<kx_env *>(env), source == nullptr ? 0 : std::atoi(source), name, code, text, err);
}

void log_event_formatted(void *env, int code, const char *source, const char *name, const char *format,
                         va_list arguments) {
    // At most 511 characters of event text; the rest is cut.
    char text[512];
    text[0] = '\0';
    if (format != nullptr) std::vsnprintf(text, sizeof text, format, arguments);
    log_event(static_cast<kx_env *>(env), source == nullptr ? 0 : std::atoi(source), name, code, text, nullptr);
}

std::string trace_line_text(const char *text, int direction) {
    return std::string(direction == 2 ? "SentMsg" : "RecvMsg") + "\t" + single_line(text == nullptr ? "" : text);
}

void trace_message(void *env, void *, const char *text, int direction, int, std::uint32_t, std::uintptr_t) {
    session_state *state = state_of(static_cast<kx_env *>(env));
    if (state == nullptr || state->query_log_fd < 0) return;
    write_log_line(static_cast<kx_env *>(env), trace_line_text(text, direction));
}

Logger make_request_logger(kx_env *env) {
    return Logger([env](const Logger &, const LogEntry &entry) {
        if (entry.level == LogLevel::RAW || entry.level == LogLevel::INFO)
            write_log_line(env, entry.message);
        else
            write_log_line(env, log_level_to_string(entry.level) + ": " + entry.message);
        if (!entry.details.empty()) write_log_line(env, entry.details);
    });
}

void log_llvm_fatal_error(kx_env *env, const char *reason) {
    write_log_linef(env, "Fatal LLVM error: %s", reason == nullptr ? "" : reason);
}

} // namespace Vantrel::Engine
