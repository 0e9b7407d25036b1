#include "engine/engine_session.hpp"
#include "engine/fault_report.hpp"
#include "host_test_support.hpp"

#include <gmock/gmock.h>

#include <atomic>
#include <csignal>
#include <ctime>
#include <fcntl.h>

namespace Vantrel::Engine {
namespace {

using ::testing::MatchesRegex;

TEST(FaultTimestamp, MatchesTheCalendarOfTheCLibrary) {
    // The C library's UTC calendar is the oracle; the offset moves the instant.
    const std::int64_t instants[] = {0,           951782400,  951868799,   1709164800, 1735689599,
                                     2147483647,  4102444800, -1,          -86400,     -2208988800,
                                     253402300799};
    for (const std::int64_t seconds : instants) {
        for (const long offset : {0L, 3600L, -5L * 3600 - 1800, 14L * 3600}) {
            const std::time_t shifted = static_cast<std::time_t>(seconds + offset);
            std::tm utc{};
            ASSERT_NE(::gmtime_r(&shifted, &utc), nullptr);
            char expected[64];
            std::strftime(expected, sizeof expected, "%Y-%m-%d %H:%M:%S", &utc);
            char text[fault_timestamp_size];
            const std::size_t n = format_fault_timestamp(text, seconds, 42, offset);
            EXPECT_EQ(std::string(text, n), std::string(expected) + ".042") << seconds << " " << offset;
        }
    }
    char text[fault_timestamp_size];
    EXPECT_STREQ((format_fault_timestamp(text, 86399, 999, 0), text), "1970-01-01 23:59:59.999");
    EXPECT_STREQ((format_fault_timestamp(text, 0, 7, 0), text), "1970-01-01 00:00:00.007");
}

// Reads everything the pipe holds once its writers are gone.
std::string drain(int fd) {
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
    return bytes;
}

std::string hex_of(const std::string &bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 0xf];
    }
    return text;
}

TEST(FaultReportDeathTest, AFaultIsReportedWhileAnotherThreadHoldsTheLog) {
    // Forked where it stands, so that the child writes where this test reads.
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string base = Testing::make_scratch_dir();
    int to_engine[2], from_engine[2];
    ASSERT_EQ(::pipe2(to_engine, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(from_engine, O_CLOEXEC), 0);
    EXPECT_EXIT(
        {
            kx_env &env = Testing::start_process_session(base);
            Base::ErrorObject err;
            if (serve_kxvp_session_on(&env, to_engine[0], from_engine[1], err) != 0) std::_Exit(1);
            // A report that waited for the log lock would never come, nor the notice behind it.
            Testing::hold_log_lock_for_good(*env.state);
            ::raise(SIGSEGV);
        },
        ::testing::ExitedWithCode(68), "");
    ::close(from_engine[1]);
    ::close(to_engine[0]);
    // client_term_notify with request number 1 (the first of a responder), type 68, source 0,
    // reason 0 and details "Software fault", the four as positional arguments, in one chunk.
    EXPECT_EQ(hex_of(drain(from_engine[0])), "00000039"
                                             "00000001"
                                             "00000000"
                                             "00000005"
                                             "00"
                                             "20a8"
                                             "01"
                                             "04"
                                             "100200000044"
                                             "100200000000"
                                             "100200000000"
                                             "1008"
                                             "01"
                                             "0000000e" +
                                                 hex_of("Software fault") + "00");
    ::close(from_engine[0]);
    ::close(to_engine[1]);

    const std::vector<std::string> lines = Testing::split_lines(Testing::read_file(base + "/logs/query.log"));
    ASSERT_GE(lines.size(), 3u);
    const std::vector<std::string> last(lines.end() - 3, lines.end());
    for (const std::string &line : last)
        EXPECT_THAT(line, MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}\t.*"));
    EXPECT_THAT(Testing::after_timestamp(last[0]),
                MatchesRegex("Event\t11\t1000\tSoftware fault\tUnhandled exception: 0xb at 0x[0-9a-f]+  \t"));
    EXPECT_EQ(Testing::after_timestamp(last[1]), "Event\t9\t1000\tSoftware fault\tSoftware fault\t");
    // The trace made single-line, as every traced message.
    EXPECT_EQ(Testing::after_timestamp(last[2]), "SentMsg\t0x1 [0x20a8] 1  68, 0, 0, Software fault, ");
}

TEST(FaultReportDeathTest, AnUncaughtExceptionIsReportedWhileAnotherThreadHoldsTheLog) {
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string base = Testing::make_scratch_dir();
    EXPECT_EXIT(
        {
            kx_env &env = Testing::start_process_session(base);
            Testing::hold_log_lock_for_good(*env.state);
            std::thread([] { throw std::runtime_error("boom password=hunter2"); }).join();
        },
        ::testing::ExitedWithCode(68), "");
    const std::vector<std::string> texts = Testing::log_texts_under(base);
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[texts.size() - 3], "Uncaught exception: boom password=***");
    EXPECT_EQ(texts[texts.size() - 2], "Event\t11\t1000\tSoftware fault\tUnhandled exception: 0x6 at 0x0  \t");
    EXPECT_EQ(texts.back(), "Event\t9\t1000\tSoftware fault\tSoftware fault\t");
}

} // namespace
} // namespace Vantrel::Engine
