// A stand-in for the server that starts the engine: it starts `zephra-engine go <dir>` on two
// pipes, speaks the calling side of the KXVP protocol, sends the handshake, quit and the three
// request messages, answers client_term_notify, and records every reply it gets.
#pragma once

#include "engine/rpc/rpc_client.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Vantrel::Tools {

// One reply of a call, as received.
struct PeerReply {
    enum Type { VALUES, RAW, FINAL, ERROR } type = VALUES;
    std::int32_t kind = -1;
    // Values by name: int32 in decimal, texts as they are, int32 arrays as "[a,b]", error
    // objects as "<number>: <text>".
    std::map<std::string, std::string> values;
    std::string raw;        // the bytes of a raw-data reply
    int error_number = 0;   // an error reply
    std::vector<int> error_chain; // its number and the numbers of its sub-errors, outermost first
    std::string error_text;
};

// What one call brought back, in order; the last one is the final or error reply.
struct PeerTranscript {
    std::vector<PeerReply> replies;
    // A failure of the runtime itself (the engine went away, a time-out); empty otherwise.
    std::string failure;

    const PeerReply *final() const;
    bool ok() const;
    std::vector<PeerReply> of(PeerReply::Type type, std::int32_t kind = -2) const;
};

// A client_term_notify the engine sent.
struct PeerNotice {
    std::int32_t type = 0, source = 0, reason = 0;
    std::string details;
};

class EnginePeer {
public:
    struct Options {
        std::string engine;                 // path of zephra-engine
        std::vector<std::string> arguments; // after the program name, e.g. {"go", "/base"}
        // How long the peer takes to answer client_term_notify; longer than the engine waits
        // makes a silent client.
        std::chrono::milliseconds notice_delay{0};
        // The peer holds every client_term_notify unanswered until release_notices: a client
        // that does not answer at all.
        bool hold_notices = false;
    };

    explicit EnginePeer(Options options);
    ~EnginePeer();
    EnginePeer(const EnginePeer &) = delete;
    EnginePeer &operator=(const EnginePeer &) = delete;

    pid_t pid() const { return _pid; }

    // The handshake (version 2); the engine's string charset.
    std::string handshake();
    PeerTranscript quit();
    PeerTranscript plov_request(const std::string &request, const std::string &freshness_token,
                                std::optional<std::int32_t> wwt_version, std::optional<bool> ignore_cache = {},
                                std::uint32_t version = 6);
    PeerTranscript plov_request_batch(const std::vector<std::string> &requests, const std::vector<std::string> &tokens,
                                      std::optional<std::int32_t> wwt_version, std::optional<bool> ignore_cache = {});
    PeerTranscript quickview_set_request(const std::string &request, std::optional<std::int32_t> qvsr_version);
    // Any message with the given arguments.
    PeerTranscript call(std::uint32_t number, std::uint32_t version, Rpc::Args &arguments);

    // Closes the peer's side: the engine reads the end of its input.
    void close();
    // Waits for the engine to end; its exit code (128 + the signal for a killed engine).
    int wait();
    // Delivers a signal to the engine's main thread.
    void signal_main_thread(int signal);

    std::vector<PeerNotice> notices() const;
    // Waits until `count` notices have arrived or `limit` has passed; whether they arrived. The
    // engine may end before the peer's reader has taken a notice it sent without waiting.
    bool wait_for_notices(std::size_t count, std::chrono::milliseconds limit);
    // Lets held client_term_notify requests be answered.
    void release_notices();

private:
    static int on_client_term_notify(void *owner, std::uint32_t number, std::uint32_t version, Rpc::rpc_args *ordered,
                                     Rpc::rpc_request *request, Base::err_obj *err);

    Options _options;
    pid_t _pid = -1;
    std::optional<int> _exit_code;
    std::unique_ptr<Rpc::Session> _session;
    mutable std::mutex _notices_mutex;
    std::condition_variable _notices_released;
    std::condition_variable _notice_arrived;
    bool _holding = false;
    std::vector<PeerNotice> _notices;
};

// A short printable form of bytes: printable characters as they are, others as \xNN.
std::string printable(const std::string &bytes, std::size_t limit = 160);

} // namespace Vantrel::Tools
