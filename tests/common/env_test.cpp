#include "common/env.hpp"

#include "common/system_services.hpp"
#include "common/timer.hpp"
#include "common/unicode.hpp"
#include "fake_clock.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <thread>

using namespace Vantrel;
using Vantrel::Testing::FakeClock;
using Vantrel::Testing::SECOND;

namespace {

// Sets or clears the two sort variables for its lifetime.
class SortVariables {
public:
    SortVariables(bool pigeon, bool quick) {
        _set("PIGEONSORT", pigeon);
        _set("QUICKSORT", quick);
    }
    ~SortVariables() {
        unsetenv("PIGEONSORT");
        unsetenv("QUICKSORT");
    }

private:
    static void _set(const char *name, bool on) {
        if (on)
            setenv(name, "", 1); // any value counts, the empty one too
        else
            unsetenv(name);
    }
};

std::optional<std::uint64_t> fake_memory;
std::optional<std::uint64_t> read_fake_memory() { return fake_memory; }

class FakeMemory {
public:
    FakeMemory() { _previous = detail::set_current_memory_reader(&read_fake_memory); }
    ~FakeMemory() { detail::set_current_memory_reader(_previous); }

private:
    detail::CurrentMemoryFunction _previous;
};

} // namespace

TEST(Env, ForcedSortMethodFromTheProcessEnvironment) {
    struct Case { bool pigeon, quick; std::optional<SortMethod> expected; const char *debug_message; };
    const Case cases[] = {
        {true, true, SortMethod::PIGEONHOLE, "Environment variable PIGEONSORT is set, all sorting will use pigeonhole sort"},
        {true, false, SortMethod::PIGEONHOLE, "Environment variable PIGEONSORT is set, all sorting will use pigeonhole sort"},
        {false, true, SortMethod::QUICKSORT, "Environment variable QUICKSORT is set, all sorting will use quicksort"},
        {false, false, std::nullopt, nullptr},
    };
    for (const Case &c : cases) {
        SortVariables variables(c.pigeon, c.quick);
        Logger logger(Logger::Sink{});
        logger.set_level(LogLevel::DEBUG);
        Env env(logger);
        EXPECT_EQ(env.forced_sort_method, c.expected);
        std::vector<LogEntry> entries = logger.entries();
        if (c.debug_message) {
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_EQ(entries[0].level, LogLevel::DEBUG);
            EXPECT_EQ(entries[0].message, c.debug_message);
        } else {
            EXPECT_TRUE(entries.empty());
        }
        // Below DEBUG the message is not recorded.
        Logger quiet(Logger::Sink{});
        Env env2(quiet);
        EXPECT_EQ(env2.forced_sort_method, c.expected);
        EXPECT_TRUE(quiet.entries().empty());
    }
}

TEST(Env, NewEnvironmentHasNoLimitsAndSharesTheLog) {
    Logger logger(Logger::Sink{});
    Env env(logger);
    EXPECT_TRUE(env.logger.shares_log_with(logger));
    EXPECT_FALSE(env.max_threads);
    EXPECT_FALSE(env.memory_limit);
    EXPECT_FALSE(env.query_timeout);
    EXPECT_FALSE(env.explicit_locale());
    EXPECT_EQ(env.locale_source(), "");
    env.check_query_limits(); // no limits: nothing to check, no timer needed
}

TEST(Env, LocaleDefaultsToIcusDefaultWithPosixTurnedIntoUs) {
    const icu::Locale saved = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US_POSIX"), status);
    ASSERT_TRUE(U_SUCCESS(status));
    EXPECT_EQ(Env().locale(), "en_US");
    icu::Locale::setDefault(icu::Locale("de_DE"), status);
    EXPECT_EQ(Env().locale(), "de_DE");
    icu::Locale::setDefault(saved, status);
}

TEST(QueryLimits, MemoryLimitComparesTheCurrentWorkingSetStrictly) {
    FakeMemory memory;
    Env env;
    env.memory_limit = 1000;
    fake_memory = 1000;
    EXPECT_NO_THROW(env.check_query_limits());
    fake_memory = 1001;
    try {
        env.check_query_limits();
        FAIL() << "no error";
    } catch (const QueryMemoryLimitReachedError &e) {
        EXPECT_EQ(e.full_message(), "Query memory limit reached");
        EXPECT_TRUE(e.origin().is_generated());
        EXPECT_EQ(e.cause(), nullptr);
    }
    // Memory that cannot be read skips the test.
    fake_memory.reset();
    EXPECT_NO_THROW(env.check_query_limits());
}

TEST(QueryLimits, RealMemoryReadingTriggersTheLimit) {
    Env env;
    env.memory_limit = 1;
    EXPECT_THROW(env.check_query_limits(), QueryMemoryLimitReachedError);
    env.memory_limit = std::uint64_t(1) << 62;
    EXPECT_NO_THROW(env.check_query_limits());
}

TEST(QueryLimits, APastPeakDoesNotFailLaterRequests) {
    // One large request raises the process's peak; once its memory is returned, a request with a
    // limit between the current use and that peak must still run.
    const std::size_t big = std::size_t(256) << 20;
    void *block = mmap(nullptr, big, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(block, MAP_FAILED);
    std::memset(block, 1, big);
    ASSERT_EQ(munmap(block, big), 0);
    std::optional<ProcessMemory> memory = read_process_memory();
    ASSERT_TRUE(memory);
    ASSERT_GT(memory->peak_bytes, memory->current_bytes + big / 2);
    Env env;
    env.memory_limit = memory->current_bytes + big / 4;
    EXPECT_NO_THROW(env.check_query_limits());
}

TEST(QueryLimits, TimeoutIsMeasuredFromTheRootTimerStrictly) {
    std::thread([] {
        FakeClock clock;
        TimerGuard request;
        Env env;
        env.query_timeout = 5.0;
        clock.advance(5 * SECOND);
        EXPECT_NO_THROW(env.check_query_limits());
        clock.advance(1000);
        try {
            env.check_query_limits();
            ADD_FAILURE() << "no error";
        } catch (const QueryTimeoutError &e) {
            EXPECT_EQ(e.full_message(), "Query timeout reached");
        }
        // Nested timers do not restart the clock.
        TimerGuard step;
        EXPECT_THROW(env.check_query_limits(), QueryTimeoutError);
    }).join();
}

TEST(QueryLimits, MemoryIsCheckedBeforeTime) {
    std::thread([] {
        FakeClock clock;
        FakeMemory memory;
        TimerGuard request;
        Env env;
        env.query_timeout = 1.0;
        env.memory_limit = 10;
        fake_memory = 11;
        clock.advance(2 * SECOND);
        EXPECT_THROW(env.check_query_limits(), QueryMemoryLimitReachedError);
    }).join();
}

TEST(QueryLimits, TimeoutOnAThreadWithoutTimersIsAnAssertion) {
    std::thread([] {
        Env env;
        env.query_timeout = 1.0;
        EXPECT_THROW(env.check_query_limits(), AssertionFailureError);
    }).join();
}
