#include "engine/fault_report.hpp"

#include "common/secret_redaction.hpp"
#include "engine/engine_session.hpp"
#include "engine/query_log.hpp"
#include "engine/rpc/rpc_session.hpp"
#include "engine/rpc/rpc_transport.hpp"
#include "platform/fd_io.hpp"

#include <atomic>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace Vantrel::Engine {

namespace {

constexpr const char *fault_name = "Software fault";
constexpr int fault_code = 1000;

// The report's log texts, made by prepare_fault_lines and only read afterwards.
struct FaultLines {
    // The fault's event line up to its text: the line made with an empty text and an empty
    // error text, less the tab before the error text.
    std::string fault_head;
    std::string end_line; // the session-end line of a software fault
};
FaultLines g_lines;
std::atomic<bool> g_lines_ready{false};
std::atomic<long> g_utc_offset{0};

// The notice of one session. Published by storing `session` last; the handler uses it only for
// the session it is told about.
struct PreparedNotice {
    std::atomic<const Rpc::rpc_session *> session{nullptr};
    Rpc::rpc_transport *transport = nullptr;
    int fd = -1;
    Rpc::rpc_prepared_call call;
    std::string trace_line;
};
PreparedNotice g_notice;

void note_utc_offset() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) != nullptr) g_utc_offset.store(local.tm_gmtoff, std::memory_order_relaxed);
}

// A line put together in fixed storage; what does not fit is cut.
class LineBuffer {
public:
    LineBuffer(char *storage, std::size_t size) : _begin(storage), _end(storage + size), _at(storage) {}
    void add(const char *text, std::size_t n) {
        const std::size_t room = static_cast<std::size_t>(_end - _at);
        if (n > room) n = room;
        std::memcpy(_at, text, n);
        _at += n;
    }
    void add(const char *text) { add(text, std::strlen(text)); }
    void add(const std::string &text) { add(text.data(), text.size()); }
    void add_hex(unsigned long value) {
        char digits[2 * sizeof value];
        std::size_t n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value & 0xf];
            value >>= 4;
        } while (value != 0);
        while (n > 0) add(&digits[--n], 1);
    }
    void add_timestamp() {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        char stamp[fault_timestamp_size];
        add(stamp, format_fault_timestamp(stamp, now.tv_sec, now.tv_nsec / 1000000,
                                          g_utc_offset.load(std::memory_order_relaxed)));
    }
    const char *data() const { return _begin; }
    std::size_t size() const { return static_cast<std::size_t>(_at - _begin); }

private:
    char *_begin;
    char *_end;
    char *_at;
};

void put_decimal(char *&out, std::int64_t value, int width) {
    char digits[24];
    int n = 0;
    const bool negative = value < 0;
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) *out++ = '-';
    for (int pad = n; pad < width; ++pad) *out++ = '0';
    while (n > 0) *out++ = digits[--n];
}

// One log line: the timestamp, a tab, the texts, a line feed, in one write.
void write_line(int log_fd, char *storage, std::size_t size, const std::string &head, const char *tail = nullptr) {
    LineBuffer line(storage, size - 1);
    line.add_timestamp();
    line.add("\t");
    line.add(head);
    if (tail != nullptr) line.add(tail);
    storage[line.size()] = '\n';
    Platform::write_all(log_fd, line.data(), line.size() + 1);
}

} // namespace

std::size_t format_fault_timestamp(char *out, std::int64_t seconds, long milliseconds, long utc_offset) {
    // Days since the epoch to the civil date (proleptic Gregorian calendar).
    const std::int64_t local = seconds + utc_offset;
    std::int64_t days = local / 86400;
    std::int64_t second_of_day = local % 86400;
    if (second_of_day < 0) {
        second_of_day += 86400;
        --days;
    }
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t day_of_era = z - era * 146097;
    const std::int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const std::int64_t month_from_march = (5 * day_of_year + 2) / 153;
    const std::int64_t day = day_of_year - (153 * month_from_march + 2) / 5 + 1;
    const std::int64_t month = month_from_march < 10 ? month_from_march + 3 : month_from_march - 9;
    const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);

    char *p = out;
    put_decimal(p, year, 1);
    *p++ = '-';
    put_decimal(p, month, 2);
    *p++ = '-';
    put_decimal(p, day, 2);
    *p++ = ' ';
    put_decimal(p, second_of_day / 3600, 2);
    *p++ = ':';
    put_decimal(p, second_of_day / 60 % 60, 2);
    *p++ = ':';
    put_decimal(p, second_of_day % 60, 2);
    *p++ = '.';
    put_decimal(p, milliseconds < 0 ? 0 : milliseconds % 1000, 3);
    *p = '\0';
    return static_cast<std::size_t>(p - out);
}

void prepare_fault_lines() {
    if (!g_lines_ready.load(std::memory_order_acquire)) {
        const std::string head = event_line_text(EVENT_SOURCE_FAULT, fault_name, fault_code, "", "");
        g_lines.fault_head = head.substr(0, head.size() - 1);
        g_lines.end_line = redact_secrets(event_line_text(EVENT_SOURCE_SESSION, fault_name, fault_code, fault_name, ""));
        g_lines_ready.store(true, std::memory_order_release);
    }
    note_utc_offset();
}

int prepare_fault_notice(Rpc::rpc_session *session, int write_fd, Base::err_obj *err) {
    forget_fault_notice();
    Rpc::rpc_args *arguments = client_term_notify_args(END_SOFTWARE_FAULT, 0, 0, fault_name, err);
    if (arguments == nullptr) return err != nullptr && err->number != 0 ? err->number : Base::ERR_OUT_OF_MEMORY;
    Rpc::rpc_prepared_call call;
    const int rc = Rpc::rpc_prepare_call(session, Rpc::RPC_MSG_CLIENT_TERM_NOTIFY, 1, arguments, &call, err);
    Rpc::rpc_args_free(Rpc::rpc_session_protocol(session), arguments);
    if (rc != 0) return rc;
    g_notice.transport = Rpc::rpc_session_transport(session);
    g_notice.fd = write_fd;
    g_notice.trace_line = redact_secrets(trace_line_text(call.trace.c_str(), 2));
    g_notice.call = std::move(call);
    note_utc_offset();
    g_notice.session.store(session, std::memory_order_release);
    return 0;
}

void forget_fault_notice() {
    g_notice.session.store(nullptr, std::memory_order_release);
    g_notice.transport = nullptr;
    g_notice.fd = -1;
    g_notice.call = Rpc::rpc_prepared_call{};
    g_notice.trace_line.clear();
}

void write_fault_log_line(int log_fd, const std::string &text) {
    if (log_fd < 0) return;
    const std::string masked = redact_secrets(text);
    std::string line(masked.size() + fault_timestamp_size + 2, '\0');
    write_line(log_fd, line.data(), line.size(), masked);
}

void write_fault_report(int log_fd, const Rpc::rpc_session *session, unsigned code, unsigned long address) {
    // Only one thread reports (the caller makes sure): fixed storage of its own serves.
    static char storage[2048];
    if (log_fd >= 0 && g_lines_ready.load(std::memory_order_acquire)) {
        // "Unhandled exception: 0x%x at 0x%x \n" with the line feed made a blank, then the tab
        // before the empty error text.
        LineBuffer text(storage, sizeof storage / 2 - 1);
        text.add("Unhandled exception: 0x");
        text.add_hex(code);
        text.add(" at 0x");
        text.add_hex(address & 0xffffffffu);
        text.add("  \t");
        storage[text.size()] = '\0';
        write_line(log_fd, storage + sizeof storage / 2, sizeof storage / 2, g_lines.fault_head, storage);
        write_line(log_fd, storage, sizeof storage, g_lines.end_line);
    }
    if (session == nullptr || g_notice.session.load(std::memory_order_acquire) != session) return;
    // Nothing may go in the middle of a message another thread is writing.
    if (!Rpc::transport_seize_wire(g_notice.transport, fault_wire_wait_ms)) return;
    if (log_fd >= 0) write_line(log_fd, storage, sizeof storage, g_notice.trace_line);
    Platform::write_all(g_notice.fd, g_notice.call.framed.data(), g_notice.call.framed.size());
}

} // namespace Vantrel::Engine
