// The query log: one text log per session, `<base directory>/logs/query.log`, truncated at every
// start, created with mode 0600, flushed after every line and shared by all threads under the
// log mutex. A line is a timestamp, a tab, the text and a line feed; every text passes through
// the credential mask before it is written, which also masks the credential values of the
// session's requests (remember_request_secrets).
#pragma once

#include "common/logger.hpp"
#include "engine/session_context.hpp"

#include <cstdarg>
#include <string>
#include <string_view>

namespace Vantrel::Engine {

// Event sources and codes of the session events.
enum event_source : int { EVENT_SOURCE_SESSION = 9, EVENT_SOURCE_FAULT = 11 };

// Opens the session's log under its base directory and writes the first line. Without a base
// directory, or when the directory or the file cannot be made, the session runs without a log.
void open_query_log(kx_env *env);
// Closes the log (the program itself never does; tests and benchmarks that build many sessions).
void close_query_log(kx_env *env);

// Writes one line (the text may span several physical lines); nothing without an open log.
void write_log_line(kx_env *env, std::string_view text);
void write_log_linef(kx_env *env, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Remembers the credential values of a request text the session received: later log lines
// mask them wherever they appear (error texts, message traces), not only where the text names
// them.
void remember_request_secrets(kx_env *env, std::string_view request_text);

// "YYYY-MM-DD hh:mm:ss.mmm" of the local time, or "YYYY-MM-DD hh:mm:ss" when it cannot be read.
std::string log_timestamp();

// The text made single-line: carriage return, line feed and tab become a blank; other control
// characters and 127 become '?'.
std::string single_line(std::string_view text);

// "Event\t<source>\t<code>\t<name>\t<text>\t<error text>"; absent texts are empty.
void log_event(kx_env *env, int source, const char *name, int code, const char *text, const Base::err_obj *err);
// The text of such a line, each field made single-line, as it goes into the log.
std::string event_line_text(int source, const char *name, int code, const char *text, const char *error_text);

// The two event sinks registered in the session context. Their `source` is the decimal text of
// the event source.
void log_event_with_error(void *env, int code, const char *source, const char *name, const char *text,
                          Base::err_obj *err);
void log_event_formatted(void *env, int code, const char *source, const char *name, const char *format,
                         va_list arguments);

// The session's message trace: "SentMsg" (direction 2) or "RecvMsg", a tab, the message text.
void trace_message(void *env, void *session, const char *text, int direction, int keep_alive,
                   std::uint32_t request_number, std::uintptr_t channel);
// The text of such a line, as it goes into the log.
std::string trace_line_text(const char *text, int direction);

// A logger whose entries go to the query log: RAW and INFO entries as their message, others as
// "<LEVEL>: <message>", and a non-empty detail as a line of its own.
Logger make_request_logger(kx_env *env);

// The native code generator's fatal-error report: "Fatal LLVM error: <reason>".
void log_llvm_fatal_error(kx_env *env, const char *reason);

} // namespace Vantrel::Engine
