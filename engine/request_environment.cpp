#include "engine/request_environment.hpp"

#include "common/parallelism.hpp"
#include "common/system_services.hpp"
#include "engine/engine_services.hpp"
#include "engine/query_log.hpp"

#include <mutex>

namespace Vantrel::Engine {

DataCache::~DataCache() = default;
PlanCache::~PlanCache() = default;
CompiledCodeCache::~CompiledCodeCache() = default;

namespace {

std::mutex g_settings_mutex;
SettingsStore g_settings_store;

// The process-wide services and the lock that guards their pointers.
struct ProcessServices {
    std::mutex mutex;
    std::shared_ptr<DataCache> data_cache;
    std::shared_ptr<PlanCache> plan_cache = std::make_shared<PlanCache>();
    CompiledCodeCache *compiled_code_cache = nullptr;
    bool compiled_code_cache_made = false;
    std::unique_ptr<ParallelismControl> parallelism_cap;
};

ProcessServices &services() {
    static ProcessServices instance;
    return instance;
}

// The compiled-code cache, made the first time an environment asks for it (once per process,
// however many requests ask at the same time).
CompiledCodeCache *compiled_code_cache() {
    ProcessServices &s = services();
    std::lock_guard lock(s.mutex);
    if (!s.compiled_code_cache_made) {
        s.compiled_code_cache = engine_services().make_compiled_code_cache();
        s.compiled_code_cache_made = true;
    }
    return s.compiled_code_cache;
}

} // namespace

int get_engine_setting(const char *key, int default_value) {
    std::lock_guard lock(g_settings_mutex);
    if (!g_settings_store || key == nullptr) return default_value;
    return g_settings_store(key).value_or(default_value);
}

SettingsStore set_settings_store(SettingsStore store) {
    std::lock_guard lock(g_settings_mutex);
    std::swap(store, g_settings_store);
    return store;
}

void init_data_cache(kx_env *env) {
    Logger logger = make_request_logger(env);
    const std::string base = env != nullptr && env->state != nullptr ? env->state->base_directory : std::string();
    if (base.empty()) {
        logger.info("Skipping data cache initialization");
        return;
    }
    const std::string path = base + "/cache/data";
    logger.info("Initializing data cache at " + path);
    try {
        std::shared_ptr<DataCache> cache = engine_services().open_data_cache(logger, path);
        if (cache == nullptr) {
            logger.info(std::string("Running without a data cache: ") + result_cache_unavailable);
            return;
        }
        std::lock_guard lock(services().mutex);
        services().data_cache = std::move(cache);
    } catch (const std::exception &e) {
        logger.error(std::string("Cannot initialize data cache: ") + e.what());
    }
}

void init_process_services(kx_env *env) {
    init_path_locale_once();
    init_data_cache(env);
    std::lock_guard lock(services().mutex);
    services().parallelism_cap.reset();
    services().parallelism_cap = std::make_unique<ParallelismControl>();
}

void release_process_services() {
    ProcessServices &s = services();
    std::unique_ptr<ParallelismControl> cap;
    {
        std::lock_guard lock(s.mutex);
        if (s.compiled_code_cache_made) {
            engine_services().free_compiled_code_cache(s.compiled_code_cache);
            s.compiled_code_cache = nullptr;
            s.compiled_code_cache_made = false;
        }
        s.data_cache.reset();
        cap = std::move(s.parallelism_cap);
    }
    // The cap's end waits for the worker threads; not under the lock.
    cap.reset();
}

void init_code_generator(kx_env *) {
    // The native code generator arrives with the expression compiler, which installs
    // log_llvm_fatal_error as its fatal-error report here.
}

std::shared_ptr<DataCache> data_cache() {
    std::lock_guard lock(services().mutex);
    return services().data_cache;
}

std::shared_ptr<PlanCache> shared_plan_cache() {
    std::lock_guard lock(services().mutex);
    return services().plan_cache;
}

void reset_shared_plan_cache() {
    std::shared_ptr<PlanCache> fresh = std::make_shared<PlanCache>();
    std::lock_guard lock(services().mutex);
    services().plan_cache.swap(fresh);
}

bool parallelism_cap_present() {
    std::lock_guard lock(services().mutex);
    return services().parallelism_cap != nullptr;
}

PathContext make_path_context(kx_env *) { return PathContext{}; }

std::string session_extra_text(kx_env *) { return {}; }

void make_request_env(RequestEnv &env, const Logger &logger, const std::string &base_path,
                      const PathContext &path_context, const std::optional<std::string> &project, bool ignore_cache,
                      kx_env *session) {
    env.logger = logger;
    env.base_path = base_path;
    env.path_context = path_context;
    env.extra_text = session_extra_text(session);
    env.project_text = project.value_or(std::string());
    env.session = session;
    env.result_cache = ignore_cache ? nullptr : data_cache();
    // A new environment starts with a private plan cache of its own.
    env.plan_cache = std::make_shared<PlanCache>();
    env.compiled_code_cache = nullptr;

    const int close_asap = get_engine_setting("vantrel_close_asap", 0);
    const int no_compiler_cache = close_asap != 0 ? 0 : get_engine_setting("vantrel_no_compiler_cache", 0);
    const int no_avx = get_engine_setting("vantrel_no_avx", 0);
    const int query_timeout = get_engine_setting("vantrel_query_timeout", 0);
    const int memory_limit = get_engine_setting("vantrel_memory_limit", 0);

    if (close_asap == 0) {
        env.plan_cache = shared_plan_cache();
        if (no_compiler_cache == 0) env.compiled_code_cache = compiled_code_cache();
    }
    env.no_avx = no_avx != 0;
    if (query_timeout != 0) env.query_timeout = static_cast<double>(query_timeout);
    // Gibibytes, the setting sign-extended: a negative setting is no limit rather than a huge one.
    if (memory_limit > 0) env.memory_limit = static_cast<std::uint64_t>(static_cast<std::int64_t>(memory_limit)) << 30;

    logger.debug("Engine settings: vantrel_close_asap=" + std::to_string(close_asap) +
                 ", vantrel_no_compiler_cache=" + std::to_string(no_compiler_cache) +
                 ", vantrel_no_avx=" + std::to_string(no_avx) +
                 ", vantrel_query_timeout=" + std::to_string(query_timeout) +
                 ", vantrel_memory_limit=" + std::to_string(memory_limit));
}

} // namespace Vantrel::Engine
