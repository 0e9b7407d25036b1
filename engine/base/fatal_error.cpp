#include "engine/base/fatal_error.hpp"

#include "platform/fd_io.hpp"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace Vantrel::Base {

namespace {
std::atomic<error_message_hook> g_message_hook{nullptr};
std::atomic<error_abort_hook> g_abort_hook{nullptr};

// Standard output carries protocol bytes in the engine, so diagnostics go to standard error.
[[noreturn]] void finish(const char *hook_text, const char *printed_format, const char *text) {
    const int saved_errno = errno;
    if (error_message_hook hook = g_message_hook.load()) {
        hook(hook_text);
    } else {
        std::fprintf(stderr, printed_format, text != nullptr ? text : "");
        std::fflush(stderr);
        if (saved_errno != 0) {
            errno = saved_errno;
            print_errno_text("Program error");
        }
    }
    if (error_abort_hook hook = g_abort_hook.load()) hook();
    std::abort();
}
} // namespace

void set_error_hooks(error_message_hook message_hook, error_abort_hook abort_hook) {
    g_message_hook.store(message_hook);
    g_abort_hook.store(abort_hook);
}

void raise_internal_error(const char *text) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "Internal programming error: %s", text != nullptr ? text : "");
    finish(buffer, "Internal programming error: %s\n", text);
}

void raise_fatal_error(const char *text) { finish(text != nullptr ? text : "", "%s\n", text); }

void raise_bad_row(const char *source, int line, int row, int count) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "Bad row in %.20s:%d, %d/%d", source != nullptr ? source : "",
                  line, row, count);
    raise_internal_error(buffer);
}

void print_errno_text(const char *label) {
    const int e = errno;
    std::fprintf(stderr, "%s: %s\n", label != nullptr ? label : "",
                 Platform::system_error_text(e).c_str());
    std::fflush(stderr);
}

} // namespace Vantrel::Base
