// The engine program end to end: its command line, how a session ends, the query log.
#include "e2e_support.hpp"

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
    const std::vector<Tools::PeerNotice> notices = peer.notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].type, 68);
    EXPECT_EQ(notices[0].source, 0);
    EXPECT_EQ(notices[0].reason, 0);
    EXPECT_EQ(notices[0].details, "Software fault");
    const std::vector<std::string> log = log_texts(base);
    EXPECT_THAT(log, Contains(::testing::StartsWith("Event\t11\t1000\tSoftware fault\tUnhandled exception: 0xb at 0x")));
    EXPECT_THAT(log, Contains("Event\t9\t1000\tSoftware fault\tSoftware fault\t"));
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
    EXPECT_EQ(peer.notices().size(), 1u);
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
