#include "common/logger.hpp"

#include "fake_clock.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <stdexcept>

using namespace Vantrel;
using Vantrel::Testing::FakeClock;
using Vantrel::Testing::MS;
using Vantrel::Testing::SECOND;

namespace {

std::string printed(const LogEntry &entry, bool with_time = true) {
    std::ostringstream out;
    entry.print(out, with_time);
    return out.str();
}

// A logger whose sink collects the printed entries.
struct CollectingLogger {
    std::vector<std::string> lines;
    Logger logger{[this](const Logger &, const LogEntry &e) { lines.push_back(printed(e, false)); }};
};

} // namespace

TEST(LogEntry, PrintsTimeLevelMessageAndDetails) {
    const std::int64_t t = 3'723'004'000'000; // 1 h 2 min 3.004 s
    struct Case { LogEntry entry; bool with_time; const char *text; };
    const Case cases[] = {
        {{LogLevel::WARNING, t, "Careful", ""}, true, "01:02:03.004: WARNING: Careful\n"},
        {{LogLevel::ERROR, t, "Bad", ""}, true, "01:02:03.004: ERROR: Bad\n"},
        {{LogLevel::DEBUG, t, "Look", ""}, true, "01:02:03.004: DEBUG: Look\n"},
        {{LogLevel::INFO, t, "Note", ""}, true, "01:02:03.004: Note\n"},
        {{LogLevel::RAW, t, "raw line", ""}, true, "raw line\n"},
        {{LogLevel::WARNING, t, "Careful", ""}, false, "WARNING: Careful\n"},
        {{LogLevel::INFO, t, "Note", ""}, false, "Note\n"},
        // Hours keep all their digits; truncating division for every field.
        {{LogLevel::INFO, 100 * 3600 * SECOND + 999'999, "late", ""}, true, "100:00:00.000: late\n"},
        {{LogLevel::INFO, 0, "early", ""}, true, "00:00:00.000: early\n"},
        {{LogLevel::INFO, 59 * SECOND + 999 * MS + 999'999, "x", ""}, true, "00:00:59.999: x\n"},
        // Details: each line behind two blanks; an inner CR stays; an empty line is two blanks.
        {{LogLevel::ERROR, 0, "m", "one\r\ntwo"}, false, "ERROR: m\n  one\r\n  two\n"},
        {{LogLevel::ERROR, 0, "m", "a\n\nb"}, false, "ERROR: m\n  a\n  \n  b\n"},
    };
    for (const Case &c : cases) EXPECT_EQ(printed(c.entry, c.with_time), c.text) << c.text;
}

TEST(LogEntry, PrintRestoresStreamFillAndWidth) {
    std::ostringstream out;
    out.fill('*');
    LogEntry{LogLevel::INFO, 5 * MS, "x", ""}.print(out, true);
    out << std::setw(4) << 7;
    EXPECT_EQ(out.str(), "00:00:00.005: x\n***7");
}

TEST(Logger, LevelNames) {
    EXPECT_EQ(log_level_to_string(LogLevel::RAW), "RAW");
    EXPECT_EQ(log_level_to_string(LogLevel::ERROR), "ERROR");
    EXPECT_EQ(log_level_to_string(LogLevel::WARNING), "WARNING");
    EXPECT_EQ(log_level_to_string(LogLevel::INFO), "INFO");
    EXPECT_EQ(log_level_to_string(LogLevel::DEBUG), "DEBUG");
    try {
        log_level_to_string(static_cast<LogLevel>(7));
        FAIL() << "no error";
    } catch (const InternalError &e) {
        EXPECT_STREQ(e.what(), "[internal error] invalid level 7");
    }
}

TEST(Logger, WhatEachLevelRecords) {
    // Rows: logger level; columns: raw, error, warning, info, debug recorded?
    struct Case { LogLevel level; bool raw, error, warning, info, debug; };
    const Case cases[] = {
        {LogLevel::RAW, false, false, false, false, false},
        {LogLevel::ERROR, false, true, false, false, false},
        {LogLevel::WARNING, false, true, true, false, false},
        {LogLevel::INFO, true, true, true, true, false},
        {LogLevel::DEBUG, true, true, true, true, true},
    };
    for (const Case &c : cases) {
        Logger logger(Logger::Sink{});
        logger.set_level(c.level);
        logger.raw("r");
        logger.error("e");
        logger.warning("w");
        logger.info("i");
        logger.debug("d");
        std::string got;
        for (const LogEntry &e : logger.entries()) got += e.message;
        std::string expected = std::string(c.raw ? "r" : "") + (c.error ? "e" : "") + (c.warning ? "w" : "") +
                               (c.info ? "i" : "") + (c.debug ? "d" : "");
        EXPECT_EQ(got, expected) << log_level_to_string(c.level);
        // Filtered warnings and errors are still counted.
        EXPECT_EQ(logger.warning_count(), 1);
        EXPECT_EQ(logger.error_count(), 1);
    }
}

TEST(Logger, NewLoggerIsAtInfoAndCopiesShareLevelAndEntries) {
    CollectingLogger c;
    EXPECT_EQ(c.logger.level(), LogLevel::INFO);
    Logger copy = c.logger;
    copy.debug("hidden");
    copy.set_level(LogLevel::DEBUG);
    EXPECT_TRUE(c.logger.debug_enabled());
    c.logger.debug("shown");
    copy.info("also");
    EXPECT_THAT(c.lines, ::testing::ElementsAre("DEBUG: shown\n", "also\n"));
    EXPECT_EQ(copy.entries().size(), 2u);
    EXPECT_TRUE(copy.shares_log_with(c.logger));
    EXPECT_FALSE(Logger(Logger::Sink{}).shares_log_with(c.logger));
}

TEST(Logger, WarningLimitRecordsNoticeOnceAndKeepsCounting) {
    CollectingLogger c;
    for (int i = 1; i <= 100; ++i) c.logger.warning("w" + std::to_string(i));
    ASSERT_EQ(c.lines.size(), 100u);
    c.logger.warning("w101");
    ASSERT_EQ(c.lines.size(), 101u);
    EXPECT_EQ(c.lines.back(),
              "WARNING: Warning limit (100) was exceeded, some warnings have been dropped from this log\n");
    EXPECT_EQ(c.logger.warning_count(), 101);
    c.logger.warning("w102");
    EXPECT_EQ(c.lines.size(), 101u);
    EXPECT_EQ(c.logger.warning_count(), 102);
    // The error limit is separate.
    c.logger.error("e1");
    EXPECT_EQ(c.lines.back(), "ERROR: e1\n");
}

TEST(Logger, ErrorLimitNoticeAndUnlimitedErrors) {
    CollectingLogger c;
    for (int i = 0; i < 101; ++i) c.logger.error("e");
    EXPECT_EQ(c.lines.back(), "ERROR: Error limit (100) was exceeded, some errors have been dropped from this log\n");
    EXPECT_EQ(c.lines.size(), 101u);
    c.logger.error_unlimited("must be seen", "why");
    EXPECT_EQ(c.lines.back(), "ERROR: must be seen\n  why\n");
    EXPECT_EQ(c.logger.error_count(), 102);
    // error_unlimited ignores the level too.
    c.logger.set_level(LogLevel::RAW);
    c.logger.error_unlimited("still");
    EXPECT_EQ(c.lines.back(), "ERROR: still\n");
}

TEST(Logger, NoticeIsRecordedEvenWhenWarningsAreFiltered) {
    CollectingLogger c;
    c.logger.set_level(LogLevel::ERROR);
    for (int i = 0; i < 100; ++i) c.logger.warning("w");
    EXPECT_TRUE(c.lines.empty());
    c.logger.warning("w");
    ASSERT_EQ(c.lines.size(), 1u);
    EXPECT_THAT(c.lines[0], ::testing::HasSubstr("Warning limit (100) was exceeded"));
    EXPECT_EQ(c.logger.warning_count(), 101);
}

TEST(Logger, CounterSaturatesAt65535) {
    Logger logger(Logger::Sink{});
    for (int i = 0; i < 70000; ++i) logger.warning("w");
    EXPECT_EQ(logger.warning_count(), 65535);
    EXPECT_EQ(logger.entries().size(), 101u);
    for (int i = 0; i < 70000; ++i) logger.error_unlimited("e");
    EXPECT_EQ(logger.error_count(), 65535);
}

TEST(Logger, TrailingLineEndsOfDetailsAreRemoved) {
    Logger logger(Logger::Sink{});
    logger.info("m", "line one\nline two\r\n\r\n");
    ASSERT_EQ(logger.entries().size(), 1u);
    EXPECT_EQ(logger.entries()[0].details, "line one\nline two");
    EXPECT_EQ(logger.text(), logger.text());
    EXPECT_THAT(logger.text(), ::testing::EndsWith(": m\n  line one\n  line two\n"));
}

TEST(Logger, TextOfEmptyLoggerIsEmptyAndTextUsesTimes) {
    FakeClock clock;
    Logger logger(Logger::Sink{});
    EXPECT_EQ(logger.text(), "");
    clock.advance(3'723'004 * MS);
    logger.warning("a");
    logger.raw("b");
    EXPECT_EQ(logger.text(), "01:02:03.004: WARNING: a\nb\n");
}

TEST(Logger, LogsVantrelErrorsWithDescriptionsWhenDebuggingOrInternal) {
    CollectingLogger c;
    VantrelError cause(Origin("c.sdl", 1, 2), "root cause");
    VantrelError error(Origin("a.sdl", 3, 4), "went wrong", cause);
    c.logger.log_warning(error);
    EXPECT_EQ(c.lines.back(), "WARNING: a.sdl:3:4: went wrong\n");
    c.logger.log_error(InternalError("broken"));
    EXPECT_THAT(c.lines.back(), ::testing::StartsWith("ERROR: [internal error] broken\n  "));
    c.logger.set_level(LogLevel::DEBUG);
    c.logger.log_error(error);
    EXPECT_EQ(c.lines.back(), "ERROR: a.sdl:3:4: went wrong\n  Caused by c.sdl:1:2: root cause\n");
}

TEST(Logger, WarningCallbackPrefixesTheOrigin) {
    CollectingLogger c;
    auto callback = c.logger.warning_callback();
    callback(Origin("g.sdl", 2, 0), "odd tag");
    callback(Origin(), "generated");
    EXPECT_THAT(c.lines, ::testing::ElementsAre("WARNING: g.sdl:2: odd tag\n", "WARNING: <generated>: generated\n"));
}

TEST(Logger, ProgressIsDueAfterMoreThanFiveQuietSeconds) {
    FakeClock clock;
    Logger logger(Logger::Sink{});
    EXPECT_FALSE(logger.progress_due());
    clock.advance(5 * SECOND);
    EXPECT_FALSE(logger.progress_due());
    clock.advance(1);
    EXPECT_TRUE(logger.progress_due());
    logger.info("progress");
    EXPECT_FALSE(logger.progress_due());
    clock.advance(6 * SECOND);
    EXPECT_TRUE(logger.progress_due());
    for (LogLevel level : {LogLevel::ERROR, LogLevel::WARNING}) {
        logger.set_level(level);
        EXPECT_FALSE(logger.progress_due());
    }
    logger.set_level(LogLevel::DEBUG);
    EXPECT_TRUE(logger.progress_due());
    EXPECT_DOUBLE_EQ(logger.elapsed_seconds(), 11.000000001);
}

TEST(Logger, SinkErrorsReachTheCallerAndTheEntryStays) {
    int calls = 0;
    Logger logger([&](const Logger &, const LogEntry &) {
        if (++calls == 1) throw std::runtime_error("sink failed");
    });
    EXPECT_THROW(logger.info("first"), std::runtime_error);
    logger.info("second"); // the mutex was released
    EXPECT_EQ(logger.entries().size(), 2u);
    EXPECT_EQ(calls, 2);
}

TEST(Logger, DefaultSinkWritesToStandardError) {
    ::testing::internal::CaptureStderr();
    Logger logger;
    logger.warning("to stderr");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, ::testing::MatchesRegex("[0-9][0-9]:[0-9][0-9]:[0-9][0-9]\\.[0-9][0-9][0-9]: WARNING: to stderr\n"));
}
