// The engine program end to end: its command line, how a session ends, the query log.
#include "e2e_support.hpp"

#include "engine/rpc/rpc_client.hpp"

#include <gmock/gmock.h>

#include <csignal>
#include <sys/stat.h>

namespace Vantrel::E2E {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using Tools::EnginePeer;
using Tools::PeerReply;

const std::string support_message = "This is a support program, not intended to be invoked directly.\n";

TEST(EngineCommandLine, RefusesToRunWithoutItsServer) {
    for (const std::vector<std::string> &argv : {std::vector<std::string>{ZEPHRA_ENGINE_PATH},
                                                 std::vector<std::string>{ZEPHRA_ENGINE_PATH, "serve"},
                                                 std::vector<std::string>{ZEPHRA_ENGINE_PATH, "-x", "go"}}) {
        const ProgramRun run = run_program(argv);
        EXPECT_EQ(run.exit_code, 1) << argv.size();
        EXPECT_EQ(run.output, support_message);
    }
}

TEST(EngineCommandLine, PrintsItsVersion) {
    for (const char *flag : {"-v", "-V"}) {
        const ProgramRun run = run_program({ZEPHRA_ENGINE_PATH, flag});
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.output, "8.0 (12 2026-04-21 defa08d63) [5]\n");
    }
}

TEST(EngineSession, QuitThenCloseEndsNormally) {
    const std::string base = scratch_dir();
    EnginePeer peer(engine_options(base));
    EXPECT_EQ(peer.handshake(), "UTF8");
    const auto quit = peer.quit();
    ASSERT_TRUE(quit.ok()) << quit.failure;
    EXPECT_EQ(quit.replies.size(), 1u);
    peer.close();
    EXPECT_EQ(peer.wait(), 0);
    const std::vector<std::string> log = log_texts(base);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "Event\t9\t200\tNormal session termination");
    // Nothing went wrong: the log reports no error, not even about the result cache it lacks.
    EXPECT_THAT(log, ::testing::Not(Contains(::testing::StartsWith("ERROR"))));
    EXPECT_THAT(log, Contains(::testing::StartsWith("Running without a data cache: ")));
    EXPECT_TRUE(peer.notices().empty());
}

TEST(EngineSession, CloseWithoutQuitIsAClientLost) {
    const std::string base = scratch_dir();
    EnginePeer peer(engine_options(base));
    peer.handshake();
    peer.close();
    EXPECT_EQ(peer.wait(), 65);
    EXPECT_EQ(log_texts(base).back(), "Event\t9\t500\tClient lost\t\t");
    EXPECT_TRUE(peer.notices().empty());
}

TEST(EngineSession, GoIsAcceptedInAnyCaseAndWithoutADirectoryThereIsNoLog) {
    Tools::EnginePeer::Options options = engine_options("");
    options.arguments = {"GO"};
    EnginePeer peer(options);
    EXPECT_EQ(peer.handshake(), "UTF8");
    peer.quit();
    peer.close();
    EXPECT_EQ(peer.wait(), 0);
}

TEST(EngineSession, AFaultNotifiesTheClientAndEndsWith68) {
    const std::string base = scratch_dir();
    EnginePeer peer(engine_options(base));
    peer.handshake();
    peer.signal_main_thread(SIGSEGV);
    EXPECT_EQ(peer.wait(), 68);
    ASSERT_TRUE(peer.wait_for_notices(1, std::chrono::seconds(30)));
    const std::vector<Tools::PeerNotice> notices = peer.notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].type, 68);
    EXPECT_EQ(notices[0].source, 0);
    EXPECT_EQ(notices[0].reason, 0);
    EXPECT_EQ(notices[0].details, "Software fault");
    // The report ends the log: the fault, the end of the session, the notice as sent. The
    // engine's reader may still log the peer's answer to the notice before the process ends.
    std::vector<std::string> log = log_texts(base);
    while (!log.empty() && log.back().rfind("RecvMsg\t", 0) == 0) log.pop_back();
    ASSERT_GE(log.size(), 3u);
    EXPECT_THAT(log[log.size() - 3],
                ::testing::MatchesRegex("Event\t11\t1000\tSoftware fault\tUnhandled exception: 0xb at 0x[0-9a-f]+  \t"));
    EXPECT_EQ(log[log.size() - 2], "Event\t9\t1000\tSoftware fault\tSoftware fault\t");
    EXPECT_EQ(log.back(), "SentMsg\t0x1 [0x20a8] 1  68, 0, 0, Software fault, ");
}

TEST(EngineSession, ASilentClientCannotHoldTheEndOfTheSession) {
    // The peer never answers the notice while the engine runs: without a bound on its wait the
    // engine would never end and this test would not finish.
    const std::string base = scratch_dir();
    Tools::EnginePeer::Options options = engine_options(base);
    options.hold_notices = true;
    EnginePeer peer(options);
    peer.handshake();
    peer.signal_main_thread(SIGSEGV);
    EXPECT_EQ(peer.wait(), 68);
    peer.release_notices();
    EXPECT_TRUE(peer.wait_for_notices(1, std::chrono::seconds(30)));
    EXPECT_EQ(peer.notices().size(), 1u);
}

TEST(EngineStartUp, AClosedStandardInputOrOutputFailsTheStart) {
    // The handles are looked at before the query log opens: the log cannot take the number of a
    // closed one and receive the session's bytes in its place.
    for (const int closed : {STDIN_FILENO, STDOUT_FILENO}) {
        const std::string base = scratch_dir();
        const ProgramRun run = run_program({ZEPHRA_ENGINE_PATH, "go", base}, {closed});
        EXPECT_EQ(run.exit_code, 100052 & 0xff) << closed;
        EXPECT_THAT(run.errors, ::testing::StartsWith("zephra-engine: Start-up failed:\n")) << closed;
        EXPECT_THAT(run.errors, HasSubstr("System error: ")) << closed;
        EXPECT_THAT(run.errors, HasSubstr("Bad file descriptor")) << closed;
        EXPECT_EQ(run.output, "") << closed;
        // The log holds its own lines only, and no session ran.
        const std::string text = read_file(base + "/logs/query.log");
        EXPECT_THAT(text, HasSubstr("\tInfo\tThis is zephra-engine ")) << closed;
        for (const std::string &line : log_texts(base)) EXPECT_THAT(line, ::testing::Not(::testing::StartsWith("Event"))) << closed;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            EXPECT_THAT(line, ::testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}\t.*"))
                << closed;
    }
}

TEST(EngineStartUp, AClosedStandardErrorIsHeldByTheNullDevice) {
    // Without standard error the query log would take descriptor 2, and with it whatever the
    // engine writes as diagnostics.
    const std::string base = scratch_dir();
    int to_engine[2], from_engine[2];
    ASSERT_EQ(::pipe2(to_engine, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(from_engine, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_engine[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, from_engine[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, STDERR_FILENO);
    std::string program = ZEPHRA_ENGINE_PATH, go = "go", directory = base;
    char *argv[] = {program.data(), go.data(), directory.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_engine[0]);
    ::close(from_engine[1]);
    {
        auto session = Rpc::Session::over_handles(from_engine[0], to_engine[1]);
        // The engine answers: its start-up is over.
        EXPECT_EQ(session->handshake(), "UTF8");
        auto link = [&](int fd) {
            char target[4096];
            const std::string path = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
            const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
            return n < 0 ? std::string() : std::string(target, static_cast<std::size_t>(n));
        };
        EXPECT_EQ(link(STDERR_FILENO), "/dev/null");
        // Standard output carries no stray text either: it is standard error's copy.
        EXPECT_EQ(link(STDOUT_FILENO), "/dev/null");
        session->shutdown();
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 65);
    EXPECT_EQ(log_texts(base).back(), "Event\t9\t500\tClient lost\t\t");
}

TEST(QueryLog, StartsWithTheVersionIsPrivateAndTruncatedAtEveryStart) {
    const std::string base = scratch_dir() + "/fresh/base";
    {
        EnginePeer peer(engine_options(base));
        peer.handshake();
        peer.plov_request(plov_request("odbc-input {\n password \"first-session-secret\"\n }"), "", 3);
        peer.close();
        peer.wait();
    }
    EXPECT_THAT(read_file(base + "/logs/query.log"), HasSubstr("password \"***\""));
    EXPECT_THAT(read_file(base + "/logs/query.log"), ::testing::Not(HasSubstr("first-session-secret")));
    {
        EnginePeer peer(engine_options(base));
        peer.handshake();
        peer.quit();
        peer.close();
        peer.wait();
    }
    const std::string text = read_file(base + "/logs/query.log");
    EXPECT_THAT(text, ::testing::ContainsRegex("^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}\t"
                                               "Info\tThis is zephra-engine 8\\.0 \\(12 2026-04-21 defa08d63\\) "
                                               "Unicode\\.\n"));
    EXPECT_THAT(text, ::testing::Not(HasSubstr("***")));
    struct stat status {};
    ASSERT_EQ(::stat((base + "/logs/query.log").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST(QueryLog, CredentialsInRequestsAndTracesAreMasked) {
    const std::string base = scratch_dir();
    EnginePeer peer(engine_options(base));
    peer.handshake();
    const std::string request =
        plov_request("odbc-input {\n connect-string \"Driver=pg;Uid=bob;Pwd=hunter2\"\n password \"s3cr3t\"\n }");
    peer.plov_request(request, "", 3);
    peer.plov_request_batch({request}, {""}, 3);
    peer.quit();
    peer.close();
    peer.wait();
    const std::string text = read_file(base + "/logs/query.log");
    EXPECT_THAT(text, HasSubstr("[debug] Executing plov request:"));
    EXPECT_THAT(text, HasSubstr("RecvMsg\t"));
    EXPECT_THAT(text, HasSubstr("connect-string \"***\""));
    EXPECT_THAT(text, ::testing::Not(HasSubstr("hunter2")));
    EXPECT_THAT(text, ::testing::Not(HasSubstr("s3cr3t")));
}

TEST(QueryLog, CredentialsInEveryValueFormAndInErrorsQuotingThemAreMasked) {
    // Raw text, a quoted part before raw text, a bare word the parser refuses as an attribute
    // name, a bare word as an attribute value: each secret must stay out of the log, whether in
    // the message traces, the request texts or the errors that quote it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"odbc-input {\n password \"\"\"s9RAW\"\"\"\n }", "s9RAW"},
        {"odbc-input {\n password \"ab\"\"\"cd\nSECRET3\"\"\"\n }", "SECRET3"},
        {"odbc-input {\n password wordSECRET1\n }", "wordSECRET1"},
        {"odbc-input password=wordSECRET2", "wordSECRET2"},
    };
    const std::string base = scratch_dir();
    EnginePeer peer(engine_options(base));
    peer.handshake();
    for (const auto &[input, secret] : cases) {
        peer.plov_request(plov_request(input), "", 3);
        peer.plov_request_batch({plov_request(input)}, {""}, 3);
    }
    peer.quit();
    peer.close();
    peer.wait();
    const std::string text = read_file(base + "/logs/query.log");
    // The requests reached the log, and so did the parser's refusals.
    EXPECT_THAT(text, HasSubstr("[debug] Executing plov request:"));
    EXPECT_THAT(text, HasSubstr("Missing '=' after attribute '***'"));
    EXPECT_THAT(text, HasSubstr("Invalid token identifier '***' as value for attribute 'password'"));
    EXPECT_THAT(text, HasSubstr("password \"\"\"***\"\"\""));
    for (const auto &[input, secret] : cases) EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

TEST(EngineSettings, EveryRequestEnvironmentReadsTheFiveSettingsWithDefaultZero) {
    const std::string base = scratch_dir();
    EnginePeer peer(engine_options(base));
    peer.handshake();
    peer.plov_request(plov_request(), "", 3);
    peer.close();
    peer.wait();
    EXPECT_THAT(log_texts(base), Contains("DEBUG: Engine settings: vantrel_close_asap=0, vantrel_no_compiler_cache=0, "
                                          "vantrel_no_avx=0, vantrel_query_timeout=0, vantrel_memory_limit=0"));
}

TEST(TestPeerProgram, RunsASessionAndPrintsTheReplies) {
    const std::string base = scratch_dir();
    const ProgramRun run = run_program({KXVP_PEER_PATH, ZEPHRA_ENGINE_PATH, base, "handshake", "plov",
                                        plov_request(), "token=" + fresh_token, "wwt=3", "quit"});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("> handshake\n< string charset \"UTF8\"\n"));
    EXPECT_THAT(run.output, HasSubstr("> vantrel_plov_request v6\n< final reply\n"));
    EXPECT_THAT(run.output, HasSubstr("> quit\n< final reply\n"));
    EXPECT_THAT(run.output, HasSubstr("= engine exited with 0\n"));
}

} // namespace
} // namespace Vantrel::E2E
