// C++ conveniences over the KXVP runtime: argument lists that own their values, results that
// free themselves and read their values by name, and a session object for both sides (serving
// handlers and making calls).
//
//     auto session = Rpc::Session::over_handles(from_engine, to_engine);
//     std::string charset = session->handshake();
//     Rpc::Result r = session->call(RPC_MSG_PLOV_REQUEST, 6,
//                                   Rpc::Args().utf8("request", text).utf8("freshness token", "")
//                                       .int32("wwt version", 3),
//                                   [](const Rpc::Result &reply) {
//                                       if (reply.is_raw()) reply.read_raw_all();  // the table
//                                       return 0;
//                                   });
//     if (!r.ok()) std::cerr << r.error_text();
#pragma once

#include "engine/base/err_obj.hpp"
#include "engine/rpc/rpc_args.hpp"
#include "engine/rpc/rpc_session.hpp"
#include "engine/rpc/rpcdl_versioning.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Vantrel::Rpc {

// A failure of the runtime itself (not an error reply), with the error object's number and text.
class RpcError : public std::runtime_error {
public:
    RpcError(int number, const std::string &text);
    int number() const { return _number; }

private:
    int _number;
};

// An argument list whose values this object owns; the list handed to the runtime leaves every
// value with it (all taken marks set).
class Args {
public:
    Args() = default;
    ~Args();
    Args(const Args &) = delete;
    Args &operator=(const Args &) = delete;
    Args(Args &&other) noexcept;
    Args &operator=(Args &&other) noexcept;

    Args &int32(const std::string &name, std::int32_t value);
    Args &boolean(const std::string &name, bool value);
    Args &string(const std::string &name, const std::string &value);
    Args &utf8(const std::string &name, const std::string &value);
    Args &password(const std::string &name, const std::string &value);
    Args &null_string(const std::string &name); // a "string" argument holding null
    Args &int32_array(const std::string &name, const std::vector<std::int32_t> &values);
    Args &utf8_array(const std::string &name, const std::vector<std::string> &values);
    Args &string_array(const std::string &name, const std::vector<std::string> &values);
    Args &errobj(const std::string &name, const Base::err_obj *error);

    rpc_args *list() { return &_list; }
    bool empty() const { return _list.count == 0; }

private:
    rpc_arg *add(const std::string &name, std::uint16_t type);
    void keep(void *block) { _blocks.push_back(block); }
    void release();

    rpc_args _list{};
    std::vector<void *> _blocks;          // malloc'd storage of the values
    std::vector<Base::err_obj *> _errors; // error objects of errobj arguments
};

// One result of a call: a values result or an error result. Frees itself.
class Result {
public:
    Result() = default;
    Result(const rpc_protocol *protocol, rpc_result *result) : _protocol(protocol), _result(result) {}
    ~Result();
    Result(const Result &) = delete;
    Result &operator=(const Result &) = delete;
    Result(Result &&other) noexcept;
    Result &operator=(Result &&other) noexcept;

    bool valid() const { return _result != nullptr; }
    bool ok() const { return _result != nullptr && _result->kind == RPC_RESULT_VALUES; }
    bool is_final() const { return _result != nullptr && _result->final != 0; }
    bool is_progress() const { return _result != nullptr && _result->progress != 0; }
    std::uint32_t reply_kind() const { return _result != nullptr ? _result->reply_kind : 0; }

    // Error results.
    const Base::err_obj *error() const { return rpc_result_error(_result); }
    int error_number() const;
    std::string error_text(int flags = Base::ERRFMT_NO_NUMBER) const;
    // Numbers of the error and its sub-errors, outermost first.
    std::vector<int> error_chain() const;

    // Values by name (and type); nothing when the result has no such value.
    std::optional<std::int32_t> int32(const char *name) const;
    std::optional<bool> boolean(const char *name) const;
    // A "string", "utf8string" or "password string" value.
    std::optional<std::string> text(const char *name) const;
    std::optional<std::vector<std::int32_t>> int32_array(const char *name) const;
    std::optional<std::vector<std::string>> text_array(const char *name) const;
    // An "errobj" value as a copy.
    bool errobj(const char *name, Base::err_obj *copy) const;
    rpc_args *values() const { return rpc_result_values(_result); }

    // Raw-data replies: the bytes that follow the reply.
    bool is_raw() const { return raw_stream() != nullptr; }
    message_stream *raw_stream() const { return rpc_result_stream(_result); }
    // Up to `capacity` bytes; 0 at the end of the data. Throws RpcError on failure.
    std::size_t read_raw(void *buffer, std::size_t capacity) const;
    // Everything that is left of the data.
    std::string read_raw_all() const;

    rpc_result *get() const { return _result; }
    rpc_result *release();

private:
    const rpc_protocol *_protocol = nullptr;
    rpc_result *_result = nullptr;
};

struct SessionOptions {
    bool responder = false;               // odd request numbers (the side that was started)
    void *owner = nullptr;                // handed to handlers; the Session object when null
    std::string charset = "UTF8";         // announced in the handshake
    rpc_channel_lost_fn lost = nullptr;   // called when a channel is lost
    rpc_admission_fn admission = nullptr; // asked before a served request is decoded
};

// A session over one transport.
class Session {
public:
    using Options = SessionOptions;

    // Over a pair of descriptors (pipes, or the same socket twice), which the session then owns.
    static std::unique_ptr<Session> over_handles(int read_fd, int write_fd, Options options = Options{});
    // Over a connected socket, which the session then owns.
    static std::unique_ptr<Session> over_socket(int socket_fd, Options options = Options{});
    // Connects to host:port.
    static std::unique_ptr<Session> connect(const std::string &host, std::uint32_t port, Options options = Options{});
    // Over any byte stream (owned by the session).
    static std::unique_ptr<Session> over_stream(Base::bytestream *stream, Options options = Options{});
    // Serves many channels (the multi-handle kind); add channels with add_channel.
    static std::unique_ptr<Session> multi_channel(Options options = Options{});

    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Installs the handler of a served message.
    void serve(std::uint32_t number, std::uint32_t version, rpc_handler_fn handler);
    // Multi-handle sessions: a new channel over the descriptors; its id.
    std::uintptr_t add_channel(int read_fd, int write_fd);

    // The initiating side of the handshake; the responder's charset.
    std::string handshake(std::int32_t reference = 1, std::uintptr_t channel = 0);
    std::string handshake(std::int32_t reference, const std::vector<rpc_version_offer> &offers, std::uintptr_t channel = 0);

    using ReplyCallback = std::function<int(const Result &reply)>;
    // Sends a request and waits for its final result (an error reply included), which it returns.
    // Every result, the final one too, is first shown to `on_reply` on this thread (raw data is
    // read there); a non-zero return for an intermediate result cancels the request and is
    // thrown as RpcError. Failures of the runtime throw RpcError.
    Result call(std::uint32_t number, std::uint32_t version, Args &args, const ReplyCallback &on_reply = {},
                std::optional<std::chrono::milliseconds> timeout = std::nullopt, std::uintptr_t channel = 0);
    Result call(std::uint32_t number, std::uint32_t version, Args &&args = Args(), const ReplyCallback &on_reply = {},
                std::optional<std::chrono::milliseconds> timeout = std::nullopt, std::uintptr_t channel = 0) {
        return call(number, version, args, on_reply, timeout, channel);
    }
    // Sends a request without waiting; every result goes to `on_reply` on the reply worker (a
    // raw-data reply's bytes must be read there). Returns the request number.
    std::uint32_t call_async(std::uint32_t number, std::uint32_t version, Args &args, ReplyCallback on_reply,
                             std::uintptr_t channel = 0);
    // Cancels a pending call.
    void abort(std::uint32_t request_number);
    void shutdown();

    void set_trace(rpc_trace_fn trace, void *data) { rpc_set_trace(_session, trace, data); }
    rpc_session *get() const { return _session; }
    rpc_protocol *protocol() const { return rpc_session_protocol(_session); }
    rpc_transport *transport() const { return rpc_session_transport(_session); }

private:
    Session() = default;
    static std::unique_ptr<Session> open(int kind, const void *params, Options options);

    rpc_session *_session = nullptr;
    std::string _charset;
};

} // namespace Vantrel::Rpc
