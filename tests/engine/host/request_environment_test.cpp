#include "engine/handler_support.hpp"
#include "engine/request_environment.hpp"
#include "host_test_support.hpp"

#include <gmock/gmock.h>

#include <set>

namespace Vantrel::Engine {
namespace {

using Testing::ComputingServices;
using Testing::ServicesScope;
using Testing::TestSession;

// Installs a settings store for the scope and records the keys read.
class SettingsScope {
public:
    explicit SettingsScope(std::map<std::string, int> values) : _values(std::move(values)) {
        _previous = set_settings_store([this](const std::string &key) -> std::optional<int> {
            read.insert(key);
            auto it = _values.find(key);
            if (it == _values.end()) return std::nullopt;
            return it->second;
        });
    }
    ~SettingsScope() { set_settings_store(_previous); }
    std::set<std::string> read;

private:
    std::map<std::string, int> _values;
    SettingsStore _previous;
};

class RequestEnvironment : public ::testing::Test {
protected:
    void TearDown() override { release_process_services(); }

    ComputingServices services;
    TestSession session;
};

TEST(EngineSettings, EverySettingHasItsDefaultWithoutAStore) {
    for (const char *key : {"vantrel_close_asap", "vantrel_no_compiler_cache", "vantrel_no_avx",
                            "vantrel_query_timeout", "vantrel_memory_limit"})
        EXPECT_EQ(get_engine_setting(key, 0), 0) << key;
    EXPECT_EQ(get_engine_setting("audit_vantrel_requests", 1), 1);
}

TEST_F(RequestEnvironment, DefaultsShareTheCachesAndSetNoLimits) {
    ServicesScope scope(services);
    services.data_cache_object = std::make_shared<DataCache>();
    init_process_services(&session.env);
    SettingsScope settings({});
    RequestEnv env;
    make_request_env(env, handler_logger(&session.env), "/data", make_path_context(&session.env), std::nullopt,
                     false, &session.env);
    EXPECT_EQ(env.base_path, "/data");
    EXPECT_EQ(env.path_context.user, "_service");
    EXPECT_EQ(env.result_cache, services.data_cache_object);
    EXPECT_EQ(env.plan_cache, shared_plan_cache());
    EXPECT_EQ(env.compiled_code_cache, &services.compiled_code_cache_object);
    EXPECT_FALSE(env.no_avx);
    EXPECT_FALSE(env.memory_limit.has_value());
    EXPECT_FALSE(env.query_timeout.has_value());
    // The five settings come through the one lookup.
    EXPECT_EQ(settings.read, (std::set<std::string>{"vantrel_close_asap", "vantrel_no_compiler_cache",
                                                    "vantrel_no_avx", "vantrel_query_timeout",
                                                    "vantrel_memory_limit"}));
    EXPECT_TRUE(session.log_has("DEBUG: Engine settings: vantrel_close_asap=0, vantrel_no_compiler_cache=0, "
                                "vantrel_no_avx=0, vantrel_query_timeout=0, vantrel_memory_limit=0"));
}

TEST_F(RequestEnvironment, IgnoreCacheDropsOnlyTheResultCache) {
    ServicesScope scope(services);
    services.data_cache_object = std::make_shared<DataCache>();
    init_process_services(&session.env);
    RequestEnv env;
    make_request_env(env, Logger(Logger::discard_sink), "/data", PathContext{}, std::nullopt, true, &session.env);
    EXPECT_EQ(env.result_cache, nullptr);
    EXPECT_EQ(env.plan_cache, shared_plan_cache());
    EXPECT_NE(env.compiled_code_cache, nullptr);
}

TEST_F(RequestEnvironment, LimitsComeFromTheSettings) {
    ServicesScope scope(services);
    SettingsScope settings({{"vantrel_memory_limit", 2}, {"vantrel_query_timeout", 30}, {"vantrel_no_avx", 1}});
    RequestEnv env;
    make_request_env(env, Logger(Logger::discard_sink), "/", PathContext{}, std::nullopt, false, &session.env);
    EXPECT_EQ(env.memory_limit, std::optional<std::uint64_t>(2147483648u));
    EXPECT_EQ(env.query_timeout, std::optional<double>(30.0));
    EXPECT_TRUE(env.no_avx);
}

TEST_F(RequestEnvironment, ANegativeMemoryLimitIsNoLimit) {
    ServicesScope scope(services);
    SettingsScope settings({{"vantrel_memory_limit", -1}});
    RequestEnv env;
    make_request_env(env, Logger(Logger::discard_sink), "/", PathContext{}, std::nullopt, false, &session.env);
    EXPECT_FALSE(env.memory_limit.has_value());
}

TEST_F(RequestEnvironment, CloseAsapKeepsAPrivatePlanCacheAndNoCompiledCode) {
    ServicesScope scope(services);
    SettingsScope settings({{"vantrel_close_asap", 1}, {"vantrel_no_compiler_cache", 0}});
    RequestEnv env;
    make_request_env(env, Logger(Logger::discard_sink), "/", PathContext{}, std::nullopt, false, &session.env);
    EXPECT_NE(env.plan_cache, nullptr);
    EXPECT_NE(env.plan_cache, shared_plan_cache());
    EXPECT_EQ(env.compiled_code_cache, nullptr);
    EXPECT_EQ(settings.read.count("vantrel_no_compiler_cache"), 0u);
}

TEST_F(RequestEnvironment, NoCompilerCacheKeepsTheSharedPlanCache) {
    ServicesScope scope(services);
    SettingsScope settings({{"vantrel_no_compiler_cache", 1}});
    RequestEnv env;
    make_request_env(env, Logger(Logger::discard_sink), "/", PathContext{}, std::nullopt, false, &session.env);
    EXPECT_EQ(env.plan_cache, shared_plan_cache());
    EXPECT_EQ(env.compiled_code_cache, nullptr);
    EXPECT_EQ(services.compiled_code_caches_made, 0);
}

TEST_F(RequestEnvironment, TheCompiledCodeCacheIsMadeOnceHoweverManyAskAtOnce) {
    ServicesScope scope(services);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            RequestEnv env;
            make_request_env(env, Logger(Logger::discard_sink), "/", PathContext{}, std::nullopt, false,
                             &session.env);
        });
    for (std::thread &thread : threads) thread.join();
    EXPECT_EQ(services.compiled_code_caches_made, 1);
    release_process_services();
    EXPECT_EQ(services.compiled_code_caches_freed, 1);
}

TEST_F(RequestEnvironment, AFreshSharedPlanCacheReplacesTheOldOne) {
    const std::shared_ptr<PlanCache> before = shared_plan_cache();
    reset_shared_plan_cache();
    EXPECT_NE(shared_plan_cache(), before);
}

TEST_F(RequestEnvironment, DataCacheFailureIsLoggedAndTheEngineGoesOn) {
    ServicesScope scope(services); // no cache object: opening the cache throws "no cache here"
    init_process_services(&session.env);
    EXPECT_EQ(data_cache(), nullptr);
    EXPECT_TRUE(parallelism_cap_present());
    EXPECT_TRUE(session.log_has("Initializing data cache at " + session.state.base_directory + "/cache/data"));
    EXPECT_TRUE(session.log_has("\tERROR: Cannot initialize data cache: no cache here\n"));
    release_process_services();
    EXPECT_FALSE(parallelism_cap_present());
}

TEST_F(RequestEnvironment, AnEngineWithoutAResultCacheStartsWithoutAnError) {
    // The engine's own services have no result cache yet: that is how it runs, not a failure.
    init_process_services(&session.env);
    EXPECT_EQ(data_cache(), nullptr);
    EXPECT_TRUE(session.log_has("\tInitializing data cache at " + session.state.base_directory + "/cache/data\n"));
    EXPECT_TRUE(session.log_has(std::string("\tRunning without a data cache: ") + result_cache_unavailable + "\n"));
    EXPECT_FALSE(session.log_has("ERROR")) << session.log_text();
}

TEST_F(RequestEnvironment, WithoutABaseDirectoryTheDataCacheIsSkipped) {
    ServicesScope scope(services);
    services.data_cache_object = std::make_shared<DataCache>();
    const std::string base = session.state.base_directory;
    session.state.base_directory.clear();
    init_data_cache(&session.env);
    session.state.base_directory = base;
    EXPECT_EQ(data_cache(), nullptr);
    EXPECT_TRUE(session.log_has("\tSkipping data cache initialization"));
}

} // namespace
} // namespace Vantrel::Engine
