#include "engine/engine_version.hpp"
#include "engine/query_log.hpp"
#include "host_test_support.hpp"

#include <gmock/gmock.h>

#include <regex>
#include <sys/stat.h>

namespace Vantrel::Engine {
namespace {

using Testing::TestSession;
using ::testing::Contains;
using ::testing::HasSubstr;

TEST(QueryLog, CreatesTheLogsDirectoryAndStartsWithTheVersionLine) {
    TestSession session;
    EXPECT_EQ(session.state.query_log_path, session.state.base_directory + "/logs/query.log");
    const std::vector<std::string> lines = Testing::split_lines(session.log_text());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}\t.*)")))
        << lines[0];
    EXPECT_EQ(Testing::after_timestamp(lines[0]),
              "Info\tThis is zephra-engine 8.0 (12 2026-04-21 defa08d63) Unicode.");
}

TEST(QueryLog, IsPrivateToTheEngineUserAndTruncatedAtEveryStart) {
    TestSession session;
    const std::string path = session.state.query_log_path;
    write_log_line(&session.env, "from the first session");
    close_query_log(&session.env);
    ::chmod(path.c_str(), 0644);

    open_query_log(&session.env);
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_FALSE(session.log_has("from the first session"));
    EXPECT_EQ(Testing::split_lines(session.log_text()).size(), 1u);
}

TEST(QueryLog, WithoutABaseDirectoryNothingIsWritten) {
    TestSession session(false);
    EXPECT_EQ(session.state.query_log_fd, -1);
    write_log_line(&session.env, "dropped");
    log_event(&session.env, 9, "Client lost", 500, nullptr, nullptr);
    EXPECT_TRUE(session.state.query_log_path.empty());
}

TEST(QueryLog, ABaseDirectoryThatCannotHoldTheLogLeavesTheSessionWithoutOne) {
    TestSession session(false);
    session.state.base_directory = Testing::make_scratch_dir() + "/file";
    { std::ofstream(session.state.base_directory) << "x"; } // "logs" cannot be made under a file
    open_query_log(&session.env);
    EXPECT_EQ(session.state.query_log_fd, -1);
}

TEST(QueryLog, ARequestTextSpansSeveralLinesUnderOneTimestamp) {
    TestSession session;
    write_log_line(&session.env, "[debug] Executing plov request:\nplov-request {\n}");
    const std::vector<std::string> lines = Testing::split_lines(session.log_text());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(Testing::after_timestamp(lines[1]), "[debug] Executing plov request:");
    EXPECT_EQ(lines[2], "plov-request {");
    EXPECT_EQ(lines[3], "}");
}

TEST(QueryLog, CredentialsInLoggedTextsAreMasked) {
    TestSession session;
    write_log_line(&session.env, "[debug] Executing plov request:\nodbc-input { password \"hunter2\" }");
    trace_message(&session.env, nullptr, "0x5\t[0x211f]\t6\t\tpassword=\"hunter2\", ", 1, 0, 5, 0);
    EXPECT_FALSE(session.log_has("hunter2"));
    EXPECT_TRUE(session.log_has("password \"***\""));
    EXPECT_TRUE(session.log_has("RecvMsg\t0x5 [0x211f] 6  password=\"***\", "));
}

TEST(QueryLog, CredentialsOfReceivedRequestsAreMaskedInLaterLines) {
    TestSession session;
    remember_request_secrets(&session.env, "odbc-input {\n password wordSECRET\n}");
    trace_message(&session.env, nullptr, "0x6\t\t\tRFE\tremote:2:11: Missing '=' after attribute 'wordSECRET'", 2, 0,
                  6, 0);
    write_log_line(&session.env, "ERROR: wordSECRET refused");
    EXPECT_FALSE(session.log_has("wordSECRET"));
    EXPECT_TRUE(session.log_has("SentMsg\t0x6   RFE remote:2:11: Missing '=' after attribute '***'"));
    EXPECT_TRUE(session.log_has("ERROR: *** refused"));
}

TEST(QueryLog, EventLinesAreSingleLineWithSourceCodeNameTextAndErrorText) {
    TestSession session;
    Base::ErrorObject err;
    Base::errobj_set(err, "test", 1, Base::ERR_SEVERITY_ERROR, 1053);
    log_event(&session.env, 9, "Client\tlost", 500, "line one\nline two\x01", err);
    log_event(&session.env, 9, "Client lost", 500, nullptr, nullptr);
    const std::vector<std::string> texts = session.log_texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_THAT(texts[1], HasSubstr("Event\t9\t500\tClient lost\tline one line two?\t"));
    EXPECT_THAT(texts[1], HasSubstr("Bad argument"));
    EXPECT_EQ(texts[2], "Event\t9\t500\tClient lost\t\t");
}

TEST(QueryLog, TheFormattedEventSinkCutsTheTextAt511Characters) {
    TestSession session;
    Base::event_sinks *sinks = nullptr;
    Base::register_event_sinks(&sinks, &log_event_with_error, &log_event_formatted);
    const std::string long_text(600, 'x');
    Base::report_event_formatted(&session.env, sinks, 1000, "11", "Software fault", "%s", long_text.c_str());
    Base::event_sinks_free(&sinks);
    const std::vector<std::string> texts = session.log_texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1], "Event\t11\t1000\tSoftware fault\t" + std::string(511, 'x') + "\t");
}

TEST(QueryLog, TracesNameTheDirection) {
    TestSession session;
    trace_message(&session.env, nullptr, "0x4\t\t\tRF\t", 2, 0, 4, 0);
    trace_message(&session.env, nullptr, "0x4\t[0x20a9]\t1\t\t", 1, 0, 4, 0);
    const std::vector<std::string> texts = session.log_texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1], "SentMsg\t0x4   RF ");
    EXPECT_EQ(texts[2], "RecvMsg\t0x4 [0x20a9] 1  ");
}

TEST(QueryLog, RequestLoggerEntriesCarryTheirLevelAndDetail) {
    TestSession session;
    Logger logger = make_request_logger(&session.env);
    logger.set_level(LogLevel::DEBUG);
    logger.info("plain info");
    logger.warning("careful");
    logger.error("broken", "first detail\nsecond detail");
    logger.debug("deep");
    const std::vector<std::string> texts = session.log_texts();
    EXPECT_THAT(texts, Contains("plain info"));
    EXPECT_THAT(texts, Contains("WARNING: careful"));
    EXPECT_THAT(texts, Contains("ERROR: broken"));
    EXPECT_THAT(texts, Contains("first detail"));
    EXPECT_THAT(texts, Contains("second detail"));
    EXPECT_THAT(texts, Contains("DEBUG: deep"));
}

TEST(QueryLog, LinesOfManyThreadsNeverInterleave) {
    TestSession session;
    constexpr int threads = 8, lines_each = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back([&, t] {
            const std::string text = "writer " + std::to_string(t) + " " + std::string(300, char('a' + t));
            for (int i = 0; i < lines_each; ++i) write_log_line(&session.env, text);
        });
    for (std::thread &writer : writers) writer.join();
    const std::vector<std::string> texts = session.log_texts();
    ASSERT_EQ(texts.size(), 1u + threads * lines_each);
    for (std::size_t i = 1; i < texts.size(); ++i) {
        const int t = texts[i][7] - '0';
        ASSERT_EQ(texts[i], "writer " + std::to_string(t) + " " + std::string(300, char('a' + t)));
    }
}

TEST(QueryLog, SingleLineReplacesControlCharacters) {
    EXPECT_EQ(single_line("a\r\nb\tc\x7f\x02"), "a  b c??");
}

TEST(EngineVersion, VersionLineHasTheInterfaceLevel) {
    EXPECT_EQ(engine_version_line(), "8.0 (12 2026-04-21 defa08d63) [5]\n");
}

} // namespace
} // namespace Vantrel::Engine
