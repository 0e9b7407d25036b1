// The report of a fatal fault, written from inside a signal handler. Whatever may allocate, lock
// or read the time zone happens ahead of time: the two query-log lines are made when the fault
// filter is installed, the client_term_notify request (type 68, source 0, reason 0, details
// "Software fault") with its trace line when the session opens. At the fault the report only
// formats two numbers and the time into fixed buffers and writes with write(2).
#pragma once

#include "engine/base/err_obj.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Vantrel::Rpc {
struct rpc_session;
}

namespace Vantrel::Engine {

// How long the report waits for a message that another thread is writing on the connection to be
// complete before it gives up the notice.
inline constexpr int fault_wire_wait_ms = 2000;

// Makes the log lines of the report and notes the local time's offset from UTC.
void prepare_fault_lines();

// Makes the session's notice ready to be written on `write_fd` (the descriptor the session's
// transport writes to) and notes the offset from UTC again. 0 or an error number.
int prepare_fault_notice(Rpc::rpc_session *session, int write_fd, Base::err_obj *err);
// Drops the prepared notice (its session ends).
void forget_fault_notice();

// The report: into the query log `log_fd` (none when negative) the fault's event line (source 11)
// and the session-end line (source 9), then, when a notice was prepared for `session` and the
// connection can be seized, the notice's trace line and the notice itself. Async-signal-safe.
void write_fault_report(int log_fd, const Rpc::rpc_session *session, unsigned code, unsigned long address);

// One query-log line written the same way, without the log lock (the credential mask applied):
// for what the process says about a fault before the report, where it may still allocate.
void write_fault_log_line(int log_fd, const std::string &text);

// "YYYY-MM-DD hh:mm:ss.mmm" of the instant (seconds since the epoch and milliseconds) at
// `utc_offset` seconds east of UTC, without the C library's time zone. Async-signal-safe. Writes
// at most fault_timestamp_size bytes with the terminator; returns the length.
inline constexpr std::size_t fault_timestamp_size = 40;
std::size_t format_fault_timestamp(char *out, std::int64_t seconds, long milliseconds, long utc_offset);

} // namespace Vantrel::Engine
