#include "genesis/env.hpp"

#include "table/raw_table.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unicode/locid.h>

using namespace Vantrel;

namespace {

Table::RawTable table_in(const std::string &locale) {
    Table::TableProperties properties;
    properties.set_locale(locale);
    return Table::RawTable(std::move(properties));
}

FileSystem::LocalFileSystem *const SOME_FILE_SYSTEM = reinterpret_cast<FileSystem::LocalFileSystem *>(0x1000);
const int SOME_CALLER = 0;

Genesis::Env make_env() { return Genesis::Env(Logger(Logger::Sink{}), SOME_FILE_SYSTEM, "/data/project", &SOME_CALLER); }

} // namespace

TEST(GenesisEnv, ConstructionKeepsItsArgumentsAndUsesTheDefaultCollator) {
    Genesis::Env env = make_env();
    EXPECT_EQ(env.file_system, SOME_FILE_SYSTEM);
    EXPECT_EQ(env.path, std::optional<std::string>("/data/project"));
    EXPECT_EQ(env.caller, &SOME_CALLER);
    EXPECT_EQ(env.collator(), get_collator("", StringOrdering::natural));
    EXPECT_FALSE(env.explicit_locale());
    // A manager of its own, with the standard calendars.
    ASSERT_NE(env.calendar_manager, nullptr);
    EXPECT_NO_THROW(env.calendar_manager->lookup(Name("Standard")));
    EXPECT_NE(make_env().calendar_manager, env.calendar_manager);
}

TEST(GenesisEnv, CopiesShareTheCalendars) {
    Genesis::Env env = make_env();
    env.calendar_manager->add(Name("Retail"), Name("4-4-5"));
    const Genesis::Env copy(env);
    EXPECT_EQ(copy.calendar_manager, env.calendar_manager);
    EXPECT_NO_THROW(copy.calendar_manager->lookup(Name("retail")));
}

TEST(GenesisEnv, UseLocaleAdoptsTheTablesLocaleOnce) {
    Genesis::Env env = make_env();
    env.use_locale(table_in("de_DE"), "input \"Sales\"");
    EXPECT_EQ(env.locale(), "de_DE");
    EXPECT_EQ(env.locale_source(), "input \"Sales\"");
    EXPECT_EQ(env.collator(), get_collator("de_DE", StringOrdering::natural));
    env.use_locale(table_in("de_DE"), "input \"Costs\""); // same locale: nothing changes
    EXPECT_EQ(env.locale_source(), "input \"Sales\"");
    try {
        env.use_locale(table_in("fr_FR"), "input \"Ventes\"");
        FAIL() << "no error";
    } catch (const VantrelError &e) {
        EXPECT_EQ(e.full_message(),
                  "Cannot use two locales at once: 'de_DE' (from input \"Sales\") and 'fr_FR' (from input \"Ventes\")");
    }
    EXPECT_EQ(env.locale(), "de_DE");
    EXPECT_EQ(env.collator(), get_collator("de_DE", StringOrdering::natural));
}

TEST(GenesisEnv, PosixTableLocaleMatchesUs) {
    Genesis::Env env = make_env();
    env.set_locale("en_US_POSIX");
    EXPECT_EQ(env.explicit_locale(), std::optional<std::string>("en_US"));
    EXPECT_NO_THROW(env.use_locale(table_in("en_US_POSIX"), "t"));
    EXPECT_EQ(env.locale_source(), ""); // unchanged: the locale was already in use
}

TEST(GenesisEnv, SetLocaleReplacesTheLocaleAndClearsTheSource) {
    Genesis::Env env = make_env();
    env.use_locale(table_in("de_DE"), "first table");
    env.set_locale("sv_SE");
    EXPECT_EQ(env.locale(), "sv_SE");
    EXPECT_EQ(env.locale_source(), "");
    EXPECT_EQ(env.collator(), get_collator("sv_SE", StringOrdering::natural));
}

TEST(GenesisEnv, TableWithoutLocaleIsAnAssertion) {
    Genesis::Env env = make_env();
    EXPECT_THROW(env.use_locale(Table::RawTable(), "t"), AssertionFailureError);
    EXPECT_FALSE(env.explicit_locale());
}

TEST(GenesisEnv, CopyKeepsLocaleAndSharedObjectsButNotLogLimitsOrSource) {
    Logger logger(Logger::Sink{});
    Genesis::Env env(logger, SOME_FILE_SYSTEM, "/p", &SOME_CALLER);
    env.use_locale(table_in("de_DE"), "source");
    env.max_threads = 2;
    env.memory_limit = 100;
    env.query_timeout = 3.0;
    env.forced_sort_method = SortMethod::QUICKSORT;
    Genesis::Env copy(env);
    EXPECT_FALSE(copy.logger.shares_log_with(logger));
    EXPECT_FALSE(copy.max_threads);
    EXPECT_FALSE(copy.memory_limit);
    EXPECT_FALSE(copy.query_timeout);
    EXPECT_FALSE(copy.forced_sort_method);
    EXPECT_EQ(copy.explicit_locale(), std::optional<std::string>("de_DE"));
    EXPECT_EQ(copy.locale_source(), "");
    EXPECT_EQ(copy.collator(), env.collator());
    EXPECT_EQ(copy.file_system, SOME_FILE_SYSTEM);
    EXPECT_EQ(copy.path, std::optional<std::string>("/p"));
    EXPECT_EQ(copy.caller, &SOME_CALLER);
    EXPECT_EQ(copy.now.raw(), env.now.raw());
}

TEST(GenesisEnv, RecordsTheRequestTimeToTheSecond) {
    const DateTimeValue before = DateTimeValue::now_local();
    Genesis::Env env = make_env();
    const DateTimeValue after = DateTimeValue::now_local();
    EXPECT_LE(before.raw(), env.now.raw());
    EXPECT_LE(env.now.raw(), after.raw());
    EXPECT_EQ(env.now.time_part().raw() % 1000, 0u);
}
