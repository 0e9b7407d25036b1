// Fatal errors of the procedural library: a broken internal invariant is reported through the
// process-wide hooks (or on standard error) and ends the request or the process.
#pragma once

namespace Vantrel::Base {

using error_message_hook = void (*)(const char *text);
using error_abort_hook = void (*)();

// Installs the process-wide hooks (null removes them). The abort hook may end the current
// request by throwing; when it returns, the process aborts.
void set_error_hooks(error_message_hook message_hook, error_abort_hook abort_hook);

// "Internal programming error: <text>" to the message hook (or standard error), then the abort
// hook, then abort.
[[noreturn]] void raise_internal_error(const char *text);
// The same with the text unchanged.
[[noreturn]] void raise_fatal_error(const char *text);
// "Bad row in <source, 20 characters at most>:<line>, <row>/<count>" as an internal error.
[[noreturn]] void raise_bad_row(const char *source, int line, int row, int count);
// Prints "<label>: <text of errno>" and a newline to standard error.
void print_errno_text(const char *label);

} // namespace Vantrel::Base
