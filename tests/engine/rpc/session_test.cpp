// Two peers in one process, over a socket pair and over pipes: handshake, calls with positional
// and named arguments, intermediate, final, error and raw-data replies, cancellation, abandoned
// handlers, lost connections and the multi-handle kind.
#include "engine/base/err_obj.hpp"
#include "engine/rpc/rpc_client.hpp"
#include "engine/rpc/rpccommon_types.hpp"
#include "engine/rpc/session_internal.hpp"
#include "platform/fd_io.hpp"
#include "rpc_test_util.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace Vantrel::Rpc::Testing {
namespace {

using namespace Base;
using namespace std::chrono_literals;

// Waits are bounded so that a fault shows as a failure, never as a hung test program.
constexpr auto patience = 20s;

class Gate {
public:
    void open() {
        std::lock_guard lock(_m);
        _open = true;
        _cv.notify_all();
    }
    bool wait() {
        std::unique_lock lock(_m);
        return _cv.wait_for(lock, patience, [this] { return _open; });
    }

private:
    std::mutex _m;
    std::condition_variable _cv;
    bool _open = false;
};

// Counts events and lets a test wait for a count.
class Counter {
public:
    void add() {
        std::lock_guard lock(_m);
        ++_n;
        _cv.notify_all();
    }
    int value() {
        std::lock_guard lock(_m);
        return _n;
    }
    bool wait_for(int n) {
        std::unique_lock lock(_m);
        return _cv.wait_for(lock, patience, [&] { return _n >= n; });
    }

private:
    std::mutex _m;
    std::condition_variable _cv;
    int _n = 0;
};

// The serving side's state; the owner handed to its handlers.
struct Server {
    Counter quits;
    Counter batch_entered;
    Counter batch_done;
    Counter blocked;
    Gate gate;
    std::mutex guard; // taken by the handler that is abandoned
    std::atomic<bool> ran_past_abort{false};
    std::atomic<bool> guard_released{false};
    Counter lost;
    std::atomic<int> lost_locally{-1};
    std::vector<std::uintptr_t> lost_channels;
    std::mutex lost_mutex;
};

struct Unwound {
    std::atomic<bool> *flag;
    ~Unwound() { *flag = true; }
};

char *dup(const std::string &s) { return strdup(s.c_str()); }

int quit_handler(void *owner, std::uint32_t, std::uint32_t, rpc_args *, rpc_request *, err_obj *) {
    static_cast<Server *>(owner)->quits.add();
    return 0;
}

int plov_handler(void *owner, std::uint32_t, std::uint32_t, rpc_args *ordered, rpc_request *request, err_obj *err) {
    auto *server = static_cast<Server *>(owner);
    char *request_text = nullptr;
    char *token = nullptr;
    std::int32_t wwt = 0;
    std::int32_t ignore = 0;
    arg_get_utf8string(ordered, "request", &request_text);
    arg_get_utf8string(ordered, "freshness token", &token);
    arg_get_int32(ordered, "wwt version", &wwt);
    const bool has_ignore = arg_get_boolean(ordered, "ignore cache", &ignore) == 0;
    const std::string text = request_text != nullptr ? request_text : "";
    const std::string echo = std::string(token != nullptr ? token : "") + "|" + std::to_string(wwt) + "|" +
                             (has_ignore ? std::to_string(ignore) : std::string("-"));
    std::free(request_text); // taken: ours to release
    std::free(token);

    if (text == "values" || text.rfind("raw:", 0) == 0) {
        rpc_returns_owned(request, err, arg_new_utf8string("freshness token", dup(echo)),
                          arg_new_utf8string("timing info", dup("0.125")));
        if (int rc = rpc_send_intermediate(request, 1, err); rc != 0) return rc;
        if (text == "values") return 0;
        const std::size_t n = std::stoul(text.substr(4));
        message_stream *raw = nullptr;
        if (int rc = rpc_begin_raw_reply(request, 0, &raw, err); rc != 0) return rc;
        std::string piece;
        for (std::size_t at = 0; at < n; at += piece.size()) {
            piece.clear();
            for (std::size_t i = at; i < n && piece.size() < 10007; ++i) piece += static_cast<char>(i % 251);
            if (stream_write(raw, piece.data(), static_cast<std::int64_t>(piece.size()), err) != 0) return 100054;
        }
        return rpc_end_raw_reply(request, err);
    }
    if (text == "fail") return errobj_set(err, "plov test", 7, ERR_SEVERITY_ERROR, 1053), 1053;
    if (text == "five") return 5;
    if (text == "throw") throw std::runtime_error("boom");
    if (text == "abandon") {
        Unwound unwound{&server->guard_released};
        std::lock_guard lock(server->guard);
        rpc_abort_current_request(rpc_request_session(request), "stopped here");
        server->ran_past_abort = true;
        return 0;
    }
    if (text == "block") {
        server->blocked.add();
        server->gate.wait();
        return 0;
    }
    return errobj_set(err, "plov test", 8, ERR_SEVERITY_ERROR, ERR_BAD_ARGUMENT), ERR_BAD_ARGUMENT;
}

int batch_handler(void *owner, std::uint32_t, std::uint32_t, rpc_args *ordered, rpc_request *request, err_obj *err) {
    auto *server = static_cast<Server *>(owner);
    server->batch_entered.add();
    std::int32_t n = 0, tokens = 0;
    char **requests = nullptr, **freshness = nullptr;
    arg_take_utf8string_array(ordered, "requests", &n, &requests);
    arg_take_utf8string_array(ordered, "freshness tokens", &tokens, &freshness);
    const rpc_protocol *protocol = rpc_session_protocol(rpc_request_session(request));
    int rc = 0;
    if (n != tokens) {
        errobj_set(err, "batch test", 1, ERR_SEVERITY_ERROR, ERR_BAD_ARGUMENT, "#tokens != #requests");
        rc = ERR_BAD_ARGUMENT;
    }
    for (std::int32_t i = 0; rc == 0 && i < n; ++i) {
        const std::string r = requests[i] != nullptr ? requests[i] : "";
        if (r == "wait") server->gate.wait();
        if (r == "threads") {
            // Replies from two threads of the handler at once, each reply whole.
            auto send = [&](int base) {
                for (int k = 0; k < 50; ++k) {
                    rpc_arg *index = arg_new_int32("index", base + k);
                    rpc_arg *const values[] = {index, nullptr};
                    ErrorObject send_error;
                    rpc_send_intermediate_values(request, 1, values, false, send_error);
                }
            };
            std::thread a(send, 1000);
            std::thread b(send, 2000);
            a.join();
            b.join();
            continue;
        }
        if (r.rfind("bad", 0) == 0) {
            auto *indices = static_cast<std::int32_t *>(std::malloc(sizeof(std::int32_t)));
            indices[0] = i;
            auto *e = static_cast<err_obj *>(std::calloc(1, sizeof(err_obj)));
            errobj_init(e, nullptr);
            errobj_set(e, "batch test", 2, ERR_SEVERITY_ERROR, ERR_BAD_VALUE);
            rpc_returns_owned(request, err, arg_new_int32_array("indices", 1, indices), arg_new_errobj("error", e));
            rc = rpc_send_intermediate(request, 2, err);
        } else {
            rpc_returns_owned(request, err, arg_new_int32("index", i));
            rc = rpc_send_intermediate(request, 1, err);
        }
    }
    rpc_release_string_array(protocol, n, requests);
    rpc_release_string_array(protocol, tokens, freshness);
    if (rc == 0) rc = rpc_returns_owned(request, err, arg_new_string("timing", dup("batch done")));
    server->batch_done.add();
    return rc;
}

int server_lost(void *owner, rpc_transport *, std::uintptr_t channel, const err_obj *, int locally, err_obj *) {
    auto *server = static_cast<Server *>(owner);
    {
        std::lock_guard lock(server->lost_mutex);
        server->lost_channels.push_back(channel);
    }
    server->lost_locally = locally;
    server->lost.add();
    return 0;
}

// The calling side's record of the channel-lost callback and of the messages it received.
struct ClientLog {
    Counter lost;
    std::atomic<int> lost_locally{-1};
    std::mutex m;
    std::vector<std::uint32_t> received; // request numbers of received messages
    std::vector<std::string> sent;       // trace texts of sent messages
};
ClientLog *client_log = nullptr;

int client_lost(void *, rpc_transport *, std::uintptr_t, const err_obj *, int locally, err_obj *) {
    client_log->lost_locally = locally;
    client_log->lost.add();
    return 0;
}

void client_trace(void *data, rpc_session *, const char *text, int direction, int, std::uint32_t request_number,
                  std::uintptr_t) {
    auto *log = static_cast<ClientLog *>(data);
    std::lock_guard lock(log->m);
    if (direction == 1)
        log->received.push_back(request_number);
    else
        log->sent.emplace_back(text);
}

enum class Link { SocketPair, Pipes };

std::string link_name(const ::testing::TestParamInfo<Link> &info) {
    return info.param == Link::SocketPair ? "SocketPair" : "Pipes";
}

class SessionTest : public ::testing::TestWithParam<Link> {
protected:
    Server server;
    ClientLog log;
    std::unique_ptr<Session> server_session;
    std::unique_ptr<Session> client;

    void SetUp() override {
        client_log = &log;
        SessionOptions server_options;
        server_options.responder = true;
        server_options.owner = &server;
        server_options.lost = server_lost;
        SessionOptions client_options;
        client_options.lost = client_lost;
        if (GetParam() == Link::SocketPair) {
            int pair[2];
            ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
            server_session = Session::over_socket(pair[0], server_options);
            client = Session::over_socket(pair[1], client_options);
        } else {
            int to_server[2], to_client[2];
            ASSERT_EQ(Platform::make_pipe(to_server[0], to_server[1]), 0);
            ASSERT_EQ(Platform::make_pipe(to_client[0], to_client[1]), 0);
            server_session = Session::over_handles(to_server[0], to_client[1], server_options);
            client = Session::over_handles(to_client[0], to_server[1], client_options);
        }
        server_session->serve(RPC_MSG_QUIT, 1, quit_handler);
        server_session->serve(RPC_MSG_PLOV_REQUEST, 6, plov_handler);
        server_session->serve(RPC_MSG_PLOV_REQUEST_BATCH, 3, batch_handler);
        client->set_trace(client_trace, &log);
    }

    void TearDown() override {
        server.gate.open();
        client.reset();
        server_session.reset();
        client_log = nullptr;
    }

    static Args plov_args(const std::string &request) {
        Args args;
        args.utf8("request", request).utf8("freshness token", "tok").int32("wwt version", 3);
        return args;
    }

    std::size_t received_count(std::uint32_t request_number) {
        std::lock_guard lock(log.m);
        return static_cast<std::size_t>(std::count(log.received.begin(), log.received.end(), request_number));
    }
};

TEST_P(SessionTest, HandshakeAgreesColsetSixAndTheCharset) {
    EXPECT_EQ(client->handshake(1, {{0x200a, {6, 5, 4, 3, 2}}}), "UTF8");
    for (rpc_protocol *p : {client->protocol(), server_session->protocol()}) {
        const rpc_peer_encodings peer = rpcdl_peer_encodings(p, 0);
        EXPECT_EQ(peer.reference, 1);
        ASSERT_NE(peer.list, nullptr);
        ASSERT_EQ(peer.list->size(), 1u);
        EXPECT_EQ((*peer.list)[0].type_id, 0x200a);
        EXPECT_EQ((*peer.list)[0].entry->version, 6u);
    }
    // A second handshake replaces the first one's choices.
    EXPECT_EQ(client->handshake(0, {{0x1006, {3, 2}}}), "UTF8");
    const rpc_peer_encodings again = rpcdl_peer_encodings(server_session->protocol(), 0);
    EXPECT_EQ(again.reference, 0);
    ASSERT_EQ(again.list->size(), 1u);
    EXPECT_EQ((*again.list)[0].type_id, 0x1006);
}

TEST_P(SessionTest, HandshakeVersionOneIsNotServed) {
    Args args;
    args.int32("reference", 1);
    rpc_arg *encodings = arg_new_type_encodings("type encodings", 0, nullptr);
    rpc_args_append(args.list(), encodings, true, nullptr);
    Result r = client->call(RPC_MSG_HANDSHAKE, 1, args);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.is_final());
    EXPECT_EQ(r.error_chain(), (std::vector<int>{100053, 100047}));
}

TEST_P(SessionTest, QuitIsAnsweredWithAnEmptyFinalReply) {
    Result r = client->call(RPC_MSG_QUIT, 1);
    ASSERT_TRUE(r.ok()) << r.error_text();
    EXPECT_TRUE(r.is_final());
    EXPECT_EQ(r.values(), nullptr);
    EXPECT_EQ(r.reply_kind(), 255u);
    EXPECT_EQ(server.quits.value(), 1);
}

TEST_P(SessionTest, PositionalAndNamedArgumentsReachTheHandler) {
    for (int ignore : {-1, 0, 1}) {
        Args args = plov_args("values");
        if (ignore >= 0) args.boolean("ignore cache", ignore != 0);
        std::vector<std::string> tokens;
        Result r = client->call(RPC_MSG_PLOV_REQUEST, 6, args, [&](const Result &reply) {
            if (reply.is_final()) return 0; // the final result reaches the callback too
            EXPECT_TRUE(reply.ok());
            EXPECT_FALSE(reply.is_final());
            EXPECT_EQ(reply.reply_kind(), 1u);
            tokens.push_back(reply.text("freshness token").value_or("?"));
            EXPECT_EQ(reply.text("timing info"), "0.125");
            return 0;
        });
        ASSERT_TRUE(r.ok()) << r.error_text();
        EXPECT_TRUE(r.is_final());
        ASSERT_EQ(tokens.size(), 1u);
        EXPECT_EQ(tokens[0], "tok|3|" + (ignore < 0 ? std::string("-") : std::to_string(ignore)));
    }
}

TEST_P(SessionTest, RawByteStreamRepliesCarryTheirBytes) {
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{65531}, std::size_t{300001}}) {
        std::string data;
        int kinds = 0;
        Result r = client->call(RPC_MSG_PLOV_REQUEST, 6, plov_args("raw:" + std::to_string(n)), [&](const Result &reply) {
            kinds += reply.is_final() ? 0 : 1;
            if (reply.is_raw()) data = reply.read_raw_all();
            return 0;
        });
        ASSERT_TRUE(r.ok()) << r.error_text();
        EXPECT_EQ(kinds, 2) << "the values, then the raw data";
        ASSERT_EQ(data.size(), n);
        bool same = true;
        for (std::size_t i = 0; i < n && same; ++i) same = static_cast<unsigned char>(data[i]) == i % 251;
        EXPECT_TRUE(same) << n;
    }
    // Raw data the callback leaves unread is skipped; the connection stays in step.
    Result r = client->call(RPC_MSG_PLOV_REQUEST, 6, plov_args("raw:100000"), [](const Result &) { return 0; });
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(client->call(RPC_MSG_QUIT, 1).ok());
}

TEST_P(SessionTest, RawRepliesOfAsynchronousCalls) {
    Counter finals;
    std::string data;
    Args args = plov_args("raw:70000");
    client->call_async(RPC_MSG_PLOV_REQUEST, 6, args, [&](const Result &reply) {
        if (reply.is_raw()) data = reply.read_raw_all();
        if (reply.is_final()) finals.add();
        return 0;
    });
    ASSERT_TRUE(finals.wait_for(1));
    EXPECT_EQ(data.size(), 70000u);
}

TEST_P(SessionTest, ErrorsAreAnsweredWithFinalErrorReplies) {
    Result fail = client->call(RPC_MSG_PLOV_REQUEST, 6, plov_args("fail"));
    ASSERT_FALSE(fail.ok());
    EXPECT_TRUE(fail.is_final());
    EXPECT_EQ(fail.error_number(), 1053);
    EXPECT_EQ(fail.error()->line, 7);

    Result five = client->call(RPC_MSG_PLOV_REQUEST, 6, plov_args("five"));
    EXPECT_EQ(five.error_number(), 5);
    ASSERT_NE(five.error()->routine, nullptr);
    EXPECT_STREQ(five.error()->routine, "unknown (dispatch_request)");

    Result thrown = client->call(RPC_MSG_PLOV_REQUEST, 6, plov_args("throw"));
    EXPECT_EQ(thrown.error_number(), 100099);
    EXPECT_EQ(thrown.error_text(), "boom");
}

TEST_P(SessionTest, BatchRepliesPerIndexAndCarriesErrorObjects) {
    std::vector<std::int32_t> indices;
    std::vector<int> errors;
    Args args;
    args.utf8_array("requests", {"a", "bad one", "c"}).utf8_array("freshness tokens", {"", "", ""});
    Result r = client->call(RPC_MSG_PLOV_REQUEST_BATCH, 3, args, [&](const Result &reply) {
        if (reply.reply_kind() == 1) indices.push_back(reply.int32("index").value_or(-1));
        if (reply.reply_kind() == 2) {
            EXPECT_EQ(reply.int32_array("indices"), (std::vector<std::int32_t>{1}));
            ErrorObject e;
            EXPECT_TRUE(reply.errobj("error", e));
            errors.push_back(e.number());
        }
        return 0;
    });
    ASSERT_TRUE(r.ok()) << r.error_text();
    EXPECT_EQ(r.text("timing"), "batch done");
    EXPECT_EQ(indices, (std::vector<std::int32_t>{0, 2}));
    EXPECT_EQ(errors, (std::vector<int>{ERR_BAD_VALUE}));

    Args mismatched;
    mismatched.utf8_array("requests", {"a", "b"}).utf8_array("freshness tokens", {"x"});
    Result refused = client->call(RPC_MSG_PLOV_REQUEST_BATCH, 3, mismatched);
    EXPECT_EQ(refused.error_number(), ERR_BAD_ARGUMENT);
    EXPECT_EQ(refused.error_text(), "Bad argument");
}

TEST_P(SessionTest, RepliesFromSeveralThreadsOfOneHandlerArriveWhole) {
    std::vector<std::int32_t> indices;
    Args args;
    args.utf8_array("requests", {"threads"}).utf8_array("freshness tokens", {""});
    Result r = client->call(RPC_MSG_PLOV_REQUEST_BATCH, 3, args, [&](const Result &reply) {
        if (reply.reply_kind() == 1) indices.push_back(reply.int32("index").value_or(-1));
        return 0;
    });
    ASSERT_TRUE(r.ok()) << r.error_text();
    std::sort(indices.begin(), indices.end());
    ASSERT_EQ(indices.size(), 100u);
    for (int k = 0; k < 50; ++k) {
        EXPECT_EQ(indices[k], 1000 + k);
        EXPECT_EQ(indices[50 + k], 2000 + k);
    }
}

TEST_P(SessionTest, AQueuedRequestCancelledByNumberIsNeverServedNorAnswered) {
    Counter batch_final;
    Args batch;
    batch.utf8_array("requests", {"wait"}).utf8_array("freshness tokens", {""});
    client->call_async(RPC_MSG_PLOV_REQUEST_BATCH, 3, batch, [&](const Result &reply) {
        if (reply.is_final()) batch_final.add();
        return 0;
    });
    ASSERT_TRUE(server.batch_entered.wait_for(1)); // worker 0 is busy
    Args none;
    bool answered = false;
    const std::uint32_t queued = client->call_async(RPC_MSG_QUIT, 1, none, [&](const Result &) {
        answered = true;
        return 0;
    });
    client->abort(queued);
    // The server's reader takes messages in order: once a plov request (served on a thread of its
    // own) has been answered, the abort before it has been handled.
    ASSERT_TRUE(client->call(RPC_MSG_PLOV_REQUEST, 6, plov_args("values")).ok());
    server.gate.open();
    ASSERT_TRUE(batch_final.wait_for(1));
    // The next quit is served; the cancelled one never was, and nothing came back for it.
    ASSERT_TRUE(client->call(RPC_MSG_QUIT, 1).ok());
    EXPECT_EQ(server.quits.value(), 1);
    EXPECT_FALSE(answered);
    EXPECT_EQ(received_count(queued), 0u);
    std::lock_guard lock(log.m);
    EXPECT_NE(std::find_if(log.sent.begin(), log.sent.end(),
                           [](const std::string &t) { return t.find("[0x2]\t1\tU") != std::string::npos; }),
              log.sent.end())
        << "the abort message went out";
}

TEST_P(SessionTest, ARequestCancelledWhileServedRunsOnButSendsNothing) {
    Args batch;
    batch.utf8_array("requests", {"wait", "x", "threads"}).utf8_array("freshness tokens", {"", "", ""});
    const std::uint32_t running = client->call_async(RPC_MSG_PLOV_REQUEST_BATCH, 3, batch, [](const Result &) { return 0; });
    ASSERT_TRUE(server.batch_entered.wait_for(1));
    client->abort(running);
    // Worker 0 is busy; a plov request runs on a thread of its own, and once it is answered the
    // abort before it has been handled.
    ASSERT_TRUE(client->call(RPC_MSG_PLOV_REQUEST, 6, plov_args("values")).ok());
    server.gate.open();
    ASSERT_TRUE(server.batch_done.wait_for(1));
    ASSERT_TRUE(client->call(RPC_MSG_QUIT, 1).ok()); // served after the batch by the same worker
    EXPECT_EQ(received_count(running), 0u)
        << "neither intermediate nor final replies reached the wire, from the worker or the handler's threads";
}

TEST_P(SessionTest, AnAbandonedRequestUnwindsAndReleasesItsLocks) {
    Result r = client->call(RPC_MSG_PLOV_REQUEST, 6, plov_args("abandon"));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error_number(), 100099);
    EXPECT_EQ(r.error_text(), "stopped here");
    EXPECT_FALSE(server.ran_past_abort);
    EXPECT_TRUE(server.guard_released) << "destructors of the handler's frame ran";
    ASSERT_TRUE(server.guard.try_lock()) << "the handler's lock was released";
    server.guard.unlock();
    rpc_abort_current_request(server_session->get(), "no request here"); // a thread serving nothing: no effect
}

TEST_P(SessionTest, PlovRequestsRunAtTheSameTimeOnThreadsOfTheirOwn) {
    Counter finals;
    for (int i = 0; i < 2; ++i) {
        Args args = plov_args("block");
        client->call_async(RPC_MSG_PLOV_REQUEST, 6, args, [&](const Result &reply) {
            if (reply.is_final()) finals.add();
            return 0;
        });
    }
    EXPECT_TRUE(server.blocked.wait_for(2)) << "both requests are in their handlers at once";
    server.gate.open();
    EXPECT_TRUE(finals.wait_for(2));
}

TEST_P(SessionTest, RequestNumbersOfInitiatorAndResponder) {
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(client->call(RPC_MSG_QUIT, 1).ok());
    // The responder calls back: the calling side serves client_term_notify.
    client->serve(RPC_MSG_CLIENT_TERM_NOTIFY, 1,
                  [](void *, std::uint32_t, std::uint32_t, rpc_args *ordered, rpc_request *, err_obj *) {
                      std::int32_t reason = 0;
                      return arg_get_int32(ordered, "reason", &reason) == 0 && reason == 68 ? 0 : 1053;
                  });
    std::vector<std::uint32_t> numbers;
    for (int i = 0; i < 3; ++i) {
        Args notify;
        notify.int32("type", 1).int32("source", 2).int32("reason", 68).string("details", "crash");
        Result r = server_session->call(RPC_MSG_CLIENT_TERM_NOTIFY, 1, notify, {}, 10s);
        EXPECT_TRUE(r.ok()) << r.error_text();
    }
    std::lock_guard lock(log.m);
    EXPECT_EQ(log.received, (std::vector<std::uint32_t>{0, 2, 4, 1, 3, 5}));
}

TEST_P(SessionTest, AbortOfAnUnknownRequestSendsNothing) {
    const std::size_t before = [&] {
        std::lock_guard lock(log.m);
        return log.sent.size();
    }();
    client->abort(12345);
    std::lock_guard lock(log.m);
    EXPECT_EQ(log.sent.size(), before);
}

TEST_P(SessionTest, AReplyCallbackThatCancelsEndsTheCall) {
    try {
        client->call(RPC_MSG_PLOV_REQUEST, 6, plov_args("values"), [](const Result &) { return 1; });
        FAIL() << "the call should end with the callback's value";
    } catch (const RpcError &e) {
        EXPECT_EQ(e.number(), 1);
    }
    EXPECT_TRUE(client->call(RPC_MSG_QUIT, 1).ok());
    EXPECT_EQ(client->get()->pending, nullptr);
}

TEST_P(SessionTest, AnUnpackageableRequestIsRejectedLocally) {
    Args extra;
    extra.int32("not declared", 1);
    try {
        client->call(RPC_MSG_QUIT, 1, extra);
        FAIL();
    } catch (const RpcError &e) {
        EXPECT_EQ(e.number(), 100042);
    }
    EXPECT_EQ(client->get()->pending, nullptr) << "nothing was registered";
    std::lock_guard lock(log.m);
    EXPECT_TRUE(log.sent.empty());
}

TEST_P(SessionTest, ANestedSynchronousCallIsRefused) {
    int nested = 0;
    bool own_thread_call = false;
    Args batch;
    batch.utf8_array("requests", {"a"}).utf8_array("freshness tokens", {""});
    Result r = client->call(RPC_MSG_PLOV_REQUEST_BATCH, 3, batch, [&](const Result &reply) {
        if (reply.is_final()) return 0;
        // From inside a waiting call, another call of the same session would hang: refused...
        try {
            client->call(RPC_MSG_QUIT, 1);
        } catch (const RpcError &e) {
            nested = e.number();
        }
        // ...except for a message that runs on a thread of its own.
        own_thread_call = client->call(RPC_MSG_PLOV_REQUEST, 6, plov_args("values")).ok();
        return 0;
    });
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(nested, 100382);
    EXPECT_TRUE(own_thread_call);
    EXPECT_EQ(server.quits.value(), 0);
}

TEST_P(SessionTest, ATimedCallGivesUpAndTheSessionCarriesOn) {
    try {
        client->call(RPC_MSG_PLOV_REQUEST, 6, plov_args("block"), {}, 50ms);
        FAIL() << "the handler never answers in time";
    } catch (const RpcError &e) {
        EXPECT_EQ(e.number(), 1066);
    }
    EXPECT_EQ(client->get()->pending, nullptr);
    server.gate.open();
    EXPECT_TRUE(client->call(RPC_MSG_QUIT, 1).ok());
}

TEST_P(SessionTest, AdmissionHookAndUnservedMessages) {
    // A message the server has no handler for: 100053 over 100047.
    Result unserved = client->call(0x2005, 1); // cs_open
    EXPECT_EQ(unserved.error_chain(), (std::vector<int>{100053, 100047}));
    rpcdl_set_admission_hook(server_session->protocol(), [](void *, std::uint32_t admission_class, err_obj *e) {
        if (admission_class != 5) return 0;
        errobj_set(e, "admission test", 1, ERR_SEVERITY_ERROR, 100119);
        return 100119;
    });
    Result refused = client->call(RPC_MSG_QUIT, 1);
    EXPECT_EQ(refused.error_chain(), (std::vector<int>{100053, 100119}));
    EXPECT_EQ(server.quits.value(), 0);
    EXPECT_TRUE(client->call(RPC_MSG_PLOV_REQUEST, 6, plov_args("values")).ok()) << "class 0 is admitted";
}

TEST_P(SessionTest, ClosingTheLocalSideEndsAWaitingCall) {
    std::thread closer([&] {
        server.blocked.wait_for(1);
        client->shutdown();
    });
    Result r = client->call(RPC_MSG_PLOV_REQUEST, 6, plov_args("block"));
    closer.join();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error_number(), 100077);
    EXPECT_TRUE(log.lost.wait_for(1));
    EXPECT_EQ(log.lost_locally, 1) << "this side disconnected";
    EXPECT_TRUE(server.lost.wait_for(1)) << "the peer sees the connection end";
    EXPECT_EQ(server.lost_locally, 0);
    // Calls after the loss fail at once.
    try {
        client->call(RPC_MSG_QUIT, 1);
        FAIL();
    } catch (const RpcError &e) {
        EXPECT_EQ(e.number(), 100078);
    }
    server.gate.open();
}

INSTANTIATE_TEST_SUITE_P(Links, SessionTest, ::testing::Values(Link::SocketPair, Link::Pipes), link_name);

// ---- a peer that speaks raw bytes ------------------------------------------------------------

// Writes framed messages to a session and reads what it answers.
class RawPeer {
public:
    RawPeer() {
        int to_session[2], from_session[2];
        Platform::make_pipe(to_session[0], to_session[1]);
        Platform::make_pipe(from_session[0], from_session[1]);
        _write_fd = to_session[1];
        _read_fd = from_session[0];
        session_read_fd = to_session[0];
        session_write_fd = from_session[1];
    }
    ~RawPeer() {
        close_write();
        if (_read_fd >= 0) ::close(_read_fd);
    }
    int session_read_fd;
    int session_write_fd;

    void send(const Bytes &message) {
        const Bytes framed = concat({hex(frame_header(message.size())), message});
        ASSERT_EQ(Platform::write_all(_write_fd, framed.data(), framed.size()), 0);
    }
    void send_bytes(const Bytes &bytes) { ASSERT_EQ(Platform::write_all(_write_fd, bytes.data(), bytes.size()), 0); }
    void close_write() {
        if (_write_fd >= 0) ::close(_write_fd);
        _write_fd = -1;
    }
    // One whole framed message, or nothing when the session closed its side.
    std::optional<Bytes> receive() {
        Bytes out;
        for (;;) {
            unsigned char h[4];
            if (!read_fully(h, 4)) return std::nullopt;
            const std::uint32_t header = (std::uint32_t{h[0]} << 24) | (h[1] << 16) | (h[2] << 8) | h[3];
            const std::size_t at = out.size();
            out.resize(at + (header & 0x7fffffff));
            if (!read_fully(out.data() + at, header & 0x7fffffff)) return std::nullopt;
            if ((header & 0x80000000u) == 0) return out;
        }
    }

private:
    static std::string frame_header(std::size_t n) {
        char text[16];
        std::snprintf(text, sizeof text, "%08zx", n);
        return text;
    }
    bool read_fully(unsigned char *p, std::size_t n) {
        std::size_t have = 0;
        while (have < n) {
            const ssize_t got = ::read(_read_fd, p + have, n - have);
            if (got <= 0) return false;
            have += static_cast<std::size_t>(got);
        }
        return true;
    }
    int _write_fd;
    int _read_fd;
};

// Decodes a reply received for (number, version) into a result.
Result reply_result(const rpc_protocol *protocol, const Bytes &bytes, std::uint32_t number, std::uint32_t version) {
    Reader r(bytes);
    rpc_decode_context ctx{const_cast<rpc_protocol *>(protocol), nullptr, 0};
    rpc_message *m = nullptr;
    bool header = false;
    ErrorObject err;
    EXPECT_EQ(rpcdl_decode_msg(&ctx, r.stream(), &m, &header, err), 0) << err.text();
    if (m == nullptr) return Result();
    m->message_number = static_cast<std::uint16_t>(number);
    m->version = static_cast<std::uint8_t>(version);
    rpc_result *result = nullptr;
    EXPECT_EQ(rpcdl_validate_received_reply(protocol, m, &result, err), 0) << err.text();
    rpc_message_free(protocol, m);
    return Result(protocol, result);
}

class RawPeerTest : public ::testing::Test {
protected:
    Server server;
    RawPeer peer;
    std::unique_ptr<Session> session;
    ProtocolCopy protocol;

    void SetUp() override {
        SessionOptions options;
        options.responder = true;
        options.owner = &server;
        options.lost = server_lost;
        session = Session::over_handles(peer.session_read_fd, peer.session_write_fd, options);
        session->serve(RPC_MSG_QUIT, 1, quit_handler);
        session->serve(RPC_MSG_PLOV_REQUEST, 6, plov_handler);
    }
    void TearDown() override {
        server.gate.open();
        session.reset();
    }
};

TEST_F(RawPeerTest, UnknownMessagesAndVersionsAre100053Over100045) {
    for (const char *request : {"00000008 00000000 00000005 00 7fff 01 00 00", "00000008 00000000 00000005 00 211f 07 00 00"}) {
        peer.send(hex(request));
        const std::optional<Bytes> reply = peer.receive();
        ASSERT_TRUE(reply);
        EXPECT_EQ(to_hex(Bytes(reply->begin(), reply->begin() + 4)), "00 00 00 08") << "answers the request's number";
        Result r = reply_result(protocol, *reply, 0x20a9, 1);
        ASSERT_TRUE(r.valid());
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.is_final());
        EXPECT_EQ(r.error_chain(), (std::vector<int>{100053, 100045})) << request;
    }
}

TEST_F(RawPeerTest, AMissingArgumentIsAnswered100049) {
    peer.send(concat({hex("0000000a 00000000 00000005 00 211f 06 02 100f 01 00000001"), text_bytes("r"),
                      hex("100f 01 00000001"), text_bytes("t"), hex("00")}));
    const std::optional<Bytes> reply = peer.receive();
    ASSERT_TRUE(reply);
    Result r = reply_result(protocol, *reply, RPC_MSG_PLOV_REQUEST, 6);
    EXPECT_EQ(r.error_chain(), (std::vector<int>{100049}));
    EXPECT_EQ(server.blocked.value(), 0);
}

TEST_F(RawPeerTest, AMessageThatCannotBeDecodedIsAnsweredAndTheNextOneServed) {
    // A text that claims more bytes than the message holds.
    peer.send(hex("0000000c 00000000 00000005 00 211f 06 01 100f 01 7ffffff0 41 00"));
    std::optional<Bytes> reply = peer.receive();
    ASSERT_TRUE(reply);
    Result r = reply_result(protocol, *reply, RPC_MSG_PLOV_REQUEST, 6);
    const std::vector<int> chain = r.error_chain();
    ASSERT_GE(chain.size(), 2u);
    EXPECT_EQ(chain[0], 100053);
    EXPECT_EQ(chain[1], 100055);
    peer.send(hex("0000000e 00000000 00000005 00 20a9 01 00 00"));
    reply = peer.receive();
    ASSERT_TRUE(reply);
    EXPECT_EQ(to_hex(*reply), "00 00 00 0e 00 00 00 02 00 00 00 05 03 ff 00 00");
}

TEST_F(RawPeerTest, ThePeerClosingEndsTheSessionsWaitingCall) {
    std::thread closer([&] {
        const std::optional<Bytes> request = peer.receive(); // the call's request arrives, unanswered
        EXPECT_TRUE(request);
        peer.close_write();
    });
    Args notify;
    notify.int32("type", 1).int32("source", 2).int32("reason", 3).string("details", "d");
    Result r = session->call(RPC_MSG_CLIENT_TERM_NOTIFY, 1, notify);
    closer.join();
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.is_final());
    EXPECT_EQ(r.error_chain(), (std::vector<int>{100077, 100055, 100267, 100057}));
    EXPECT_TRUE(server.lost.wait_for(1));
    EXPECT_EQ(server.lost_locally, 0);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(server.lost.value(), 1) << "the channel-lost callback runs once";
}

// ---- the multi-handle kind ------------------------------------------------------------------

TEST(MultiHandleSession, ChannelsAreIndependent) {
    Server server;
    SessionOptions options;
    options.responder = true;
    options.owner = &server;
    options.lost = server_lost;
    std::unique_ptr<Session> hub = Session::multi_channel(options);
    hub->serve(RPC_MSG_QUIT, 1, quit_handler);
    int a[2], b[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, a), 0);
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, b), 0);
    const std::uintptr_t channel_a = hub->add_channel(a[0], a[0]);
    const std::uintptr_t channel_b = hub->add_channel(b[0], b[0]);
    std::unique_ptr<Session> client_a = Session::over_socket(a[1]);

    // Each channel's handshake sets only its own encodings.
    EXPECT_EQ(client_a->handshake(1, {{0x200a, {6}}}), "UTF8");
    {
        std::unique_ptr<Session> client_b = Session::over_socket(b[1]);
        EXPECT_EQ(client_b->handshake(0, {{0x200a, {4}}}), "UTF8");
        const rpc_peer_encodings ea = rpcdl_peer_encodings(hub->protocol(), channel_a);
        const rpc_peer_encodings eb = rpcdl_peer_encodings(hub->protocol(), channel_b);
        ASSERT_TRUE(ea.list && eb.list);
        EXPECT_EQ((*ea.list)[0].entry->version, 6u);
        EXPECT_EQ((*eb.list)[0].entry->version, 4u);
        EXPECT_TRUE(client_a->call(RPC_MSG_QUIT, 1).ok());
        EXPECT_TRUE(client_b->call(RPC_MSG_QUIT, 1).ok());
        EXPECT_EQ(server.quits.value(), 2);
    } // client b's session ends and closes its socket
    ASSERT_TRUE(server.lost.wait_for(1));
    {
        std::lock_guard lock(server.lost_mutex);
        EXPECT_EQ(server.lost_channels, (std::vector<std::uintptr_t>{channel_b}));
    }
    EXPECT_TRUE(client_a->call(RPC_MSG_QUIT, 1).ok()) << "channel a carries on";
    EXPECT_EQ(rpcdl_peer_encodings(hub->protocol(), channel_b).list, nullptr) << "b's encodings are forgotten";
    client_a.reset();
    hub.reset();
}

TEST(MultiHandleSession, APeerBreakingOffMidMessageLosesOnlyItsChannel) {
    Server server;
    SessionOptions options;
    options.responder = true;
    options.owner = &server;
    options.lost = server_lost;
    std::unique_ptr<Session> hub = Session::multi_channel(options);
    hub->serve(RPC_MSG_QUIT, 1, quit_handler);
    int a[2], b[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, a), 0);
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, b), 0);
    const std::uintptr_t channel_a = hub->add_channel(a[0], a[0]);
    const std::uintptr_t channel_b = hub->add_channel(b[0], b[0]);
    std::unique_ptr<Session> client_a = Session::over_socket(a[1]);
    const Bytes partial = hex("00000012 00000004 00000000");
    ASSERT_EQ(Platform::write_all(b[1], partial.data(), partial.size()), 0);
    ::close(b[1]);
    ASSERT_TRUE(server.lost.wait_for(1));
    {
        std::lock_guard lock(server.lost_mutex);
        EXPECT_EQ(server.lost_channels, (std::vector<std::uintptr_t>{channel_b}));
    }
    EXPECT_TRUE(client_a->call(RPC_MSG_QUIT, 1).ok());
    (void)channel_a;
    client_a.reset();
    hub.reset();
}

} // namespace
} // namespace Vantrel::Rpc::Testing

namespace Vantrel::Rpc::Testing {
namespace {

// ---- the socket kind by host and port ---------------------------------------------------------

class Listener {
public:
    Listener() {
        _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(_fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(_fd, 8);
        socklen_t length = sizeof address;
        ::getsockname(_fd, reinterpret_cast<sockaddr *>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~Listener() { ::close(_fd); }
    int accept() { return ::accept4(_fd, nullptr, nullptr, SOCK_CLOEXEC); }
    std::uint32_t port = 0;

private:
    int _fd;
};

TEST(SocketSession, ConnectsByHostNameOrAddressAndRetriesWhenTheProxyAsks) {
    Listener listener;
    Server server;
    std::vector<std::unique_ptr<Session>> accepted;
    std::mutex accepted_mutex;
    std::thread acceptor([&] {
        for (int i = 0; i < 4; ++i) {
            const int fd = listener.accept();
            if (fd < 0) return;
            SessionOptions options;
            options.responder = true;
            options.owner = &server;
            std::unique_ptr<Session> s = Session::over_socket(fd, options);
            s->serve(RPC_MSG_QUIT, 1, quit_handler);
            std::lock_guard lock(accepted_mutex);
            accepted.push_back(std::move(s));
        }
    });
    for (const char *host : {"localhost", "127.0.0.1"}) {
        std::unique_ptr<Session> client = Session::connect(host, listener.port);
        EXPECT_EQ(client->handshake(), "UTF8") << host;
        EXPECT_TRUE(client->call(RPC_MSG_QUIT, 1).ok()) << host;
        char text[64];
        transport_describe(client->transport(), nullptr, text, sizeof text);
        EXPECT_EQ(std::string(text), std::string(host) + ":" + std::to_string(listener.port));
    }
    // The IPv4 host lookup, and a post-connect exchange that asks once for a new connection.
    {
        static int attempts = 0;
        rpc_session *session = rpc_new_session(nullptr, rpcdl_lookup_protocol("kxvp"), nullptr);
        rpc_transport *t = nullptr;
        ErrorObject err;
        ASSERT_EQ(rpc_init_transport(RPC_TRANSPORT_SOCKET, &t, err), 0);
        rpc_socket_params params;
        params.host = "127.0.0.1";
        params.port = listener.port;
        params.use_name_service = 0;
        params.post_connect = [](void *, const rpc_socket_params *, bytestream *, err_obj *e) {
            if (++attempts > 1) return 0;
            errobj_set(e, "proxy test", 1, ERR_SEVERITY_ERROR, 100389);
            return 100389;
        };
        ASSERT_EQ(rpc_open(session, &params, nullptr, t, err), 0) << err.text();
        EXPECT_EQ(attempts, 2);
        rpc_result *result = nullptr;
        ASSERT_EQ(rpc_call(session, RPC_MSG_QUIT, 1, nullptr, &result, err), 0) << err.text();
        EXPECT_EQ(result->kind, RPC_RESULT_VALUES);
        rpc_result_free(rpc_session_protocol(session), result);
        rpc_free_session(session);
    }
    acceptor.join();
    EXPECT_EQ(server.quits.value(), 3);
    accepted.clear();
}

TEST(SocketSession, AFailedConnectNamesTheEndpoint) {
    std::uint32_t dead_port = 0;
    {
        Listener gone;
        dead_port = gone.port;
    }
    try {
        Session::connect("127.0.0.1", dead_port);
        FAIL() << "nothing listens on the port";
    } catch (const RpcError &e) {
        EXPECT_EQ(e.number(), 100063) << "the system error wrapped with the endpoint";
        EXPECT_NE(std::string(e.what()).find("Could not connect to server 127.0.0.1:" + std::to_string(dead_port)),
                  std::string::npos)
            << e.what();
    }
}

} // namespace
} // namespace Vantrel::Rpc::Testing
