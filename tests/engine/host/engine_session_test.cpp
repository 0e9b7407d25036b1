#include "engine/engine_session.hpp"
#include "host_test_support.hpp"

#include <gmock/gmock.h>

#include <sys/resource.h>

namespace Vantrel::Engine {
namespace {

using ::testing::Contains;
using Testing::TestSession;

// A session context as `main` builds it: hooks, event sinks, locks, query log.
class SessionContext {
public:
    SessionContext() {
        Base::ErrorObject err;
        if (init_session_context(&env, &state, err) != 0) std::abort();
        state.base_directory = Testing::make_scratch_dir();
        open_query_log(&env);
    }
    ~SessionContext() { release_session_context(&env); }

    std::vector<std::string> log_texts() const {
        std::vector<std::string> texts;
        for (const std::string &line : Testing::split_lines(Testing::read_file(state.query_log_path)))
            texts.push_back(Testing::after_timestamp(line));
        return texts;
    }

    session_state state;
    kx_env env;
};

struct EndCase {
    int reason;
    int detail;
    bool quit;
    int stored;
    std::string line;
};

class EndSession : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndSession, LogsTheEndAndStoresTheReason) {
    const EndCase &c = GetParam();
    SessionContext session;
    session.state.quit_flag = c.quit ? 1 : 0;
    end_session(&session.env, c.reason, 0, c.detail, nullptr);
    EXPECT_EQ(wait_for_session_end(&session.env), c.stored);
    EXPECT_EQ(session.log_texts().back(), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, EndSession,
    ::testing::Values(EndCase{0, 0, false, 0, "Event\t9\t200\tNormal session termination"},
                      EndCase{65, 0, true, 0, "Event\t9\t200\tNormal session termination"},
                      EndCase{65, 0, false, 65, "Event\t9\t500\tClient lost\t\t"},
                      EndCase{65, 1, false, 65, "Event\t9\t500\tClient lost\t0/1,\t"},
                      // No KXVP session: the notice cannot go out, the session ends all the same.
                      EndCase{64, 0, false, 64, "Event\t9\t300\tWith KX-Controller\t\t"},
                      EndCase{68, 0, false, 68, "Event\t9\t1000\tSoftware fault\t\t"},
                      EndCase{3, 0, false, 3, "Event\t9\t500\tUnknown\t\t"}));

TEST(ChannelLost, AnOrdinaryCloseIsToldFromAFailure) {
    for (const auto &[number, line] : std::vector<std::pair<int, std::string>>{
             {100057, "Event\t9\t500\tClient lost\t\t"}, {100052, "Event\t9\t500\tClient lost\t0/1,\t"}}) {
        SessionContext session;
        Base::ErrorObject closed;
        Base::errobj_set(closed, "bt recv", 1, Base::ERR_SEVERITY_CRITICAL, 100057);
        Base::ErrorObject lost;
        Base::errobj_set(lost, "x", 1, Base::ERR_SEVERITY_CRITICAL, number);
        if (number == 100057) {
            Base::errobj_copy(lost, closed);
        } else {
            Base::errobj_wrap(lost, "transport", 2, Base::ERR_SEVERITY_CRITICAL, 100267, lost);
        }
        Base::ErrorObject err;
        EXPECT_EQ(on_channel_lost(&session.env, nullptr, 0, lost, 0, err), 0);
        EXPECT_EQ(wait_for_session_end(&session.env), 65);
        EXPECT_EQ(session.log_texts().back(), line);
    }
}

TEST(AbortSession, OutsideAnyRequestTheSessionEndsAsUnknown) {
    SessionContext session;
    set_abort_text(&session.env, "Internal programming error: broken");
    abort_session(&session.env);
    EXPECT_EQ(wait_for_session_end(&session.env), 67);
    EXPECT_EQ(session.log_texts().back(), "Event\t9\t500\tUnknown\t\t");
    EXPECT_EQ(session.state.abort_text, std::optional<std::string>("Internal programming error: broken"));
}

TEST(ClientNotice, WithoutASessionItFailsAtOnce) {
    SessionContext session;
    Base::ErrorObject err;
    EXPECT_NE(send_client_term_notify(&session.env, 68, 0, 0, "Software fault", err), 0);
    EXPECT_EQ(err.number(), Base::ERR_CONNECTION_CLOSED);
}

TEST(ServeSession, OnlyTheSockModeIsServed) {
    SessionContext session;
    Base::ErrorObject err;
    EXPECT_EQ(serve_kxvp_session(&session.env, 0, "pipe", err), 1053);
    EXPECT_EQ(session.state.rpc_session.load(), nullptr);
}

TEST(OpenFileLimit, IsRaisedButNeverLowered) {
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    const unsigned long limit = raise_open_file_limit();
    struct rlimit after {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &after), 0);
    EXPECT_EQ(limit, static_cast<unsigned long>(after.rlim_cur));
    EXPECT_GE(after.rlim_cur, before.rlim_cur);
    if (before.rlim_max == RLIM_INFINITY || before.rlim_max >= 2048) {
        EXPECT_GE(after.rlim_cur, 2048u);
    }
}

TEST(FaultFilterDeathTest, AnUncaughtExceptionEndsTheSessionAsASoftwareFault) {
    // Forked where it stands, so that the child writes its log where this test reads it.
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string base = Testing::make_scratch_dir();
    EXPECT_EXIT(
        {
            Testing::start_process_session(base);
            std::thread([] { throw std::runtime_error("boom"); }).join();
        },
        ::testing::ExitedWithCode(68), "");
    const std::vector<std::string> texts = Testing::log_texts_under(base);
    EXPECT_THAT(texts, Contains("Uncaught exception: boom"));
    EXPECT_THAT(texts, Contains("Event\t11\t1000\tSoftware fault\tUnhandled exception: 0x6 at 0x0  \t"));
    EXPECT_EQ(texts.back(), "Event\t9\t1000\tSoftware fault\tSoftware fault\t");
}

} // namespace
} // namespace Vantrel::Engine
