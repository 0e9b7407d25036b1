// Engine settings, the process-wide services behind every request, and the request environment
// built from them.
//
// Plan execution, the on-disk result cache and the expression compiler plug in through
// EngineServices (engine_services.hpp); this file owns what the engine host decides: which
// settings are read, which caches an environment gets, and the limits it runs under.
#pragma once

#include "common/env.hpp"
#include "common/logger.hpp"
#include "engine/session_context.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Vantrel::Engine {

// ---- settings -----------------------------------------------------------------------------------

// The value of an engine setting: what the settings store holds for the key, else the default.
// Settings: "vantrel_close_asap", "vantrel_no_compiler_cache", "vantrel_no_avx",
// "vantrel_query_timeout" (seconds), "vantrel_memory_limit" (GiB), all 0 (off, no limit) by
// default; "audit_vantrel_requests" (default 1, no effect in this engine).
int get_engine_setting(const char *key, int default_value);

// The settings store behind get_engine_setting: a lookup giving a key's value, or nothing. The
// engine has none (every setting keeps its default); tests install one. Returns the previous one.
using SettingsStore = std::function<std::optional<int>(const std::string &key)>;
SettingsStore set_settings_store(SettingsStore store);

// ---- process-wide services ------------------------------------------------------------------------

// The on-disk result cache ("data cache"), as the cache layer provides it.
class DataCache {
public:
    virtual ~DataCache();
};

// The process-wide cache of loaded plans and detail tables. Requests share one; an environment
// built with "vantrel_close_asap" keeps a private one. Emptying it means replacing it.
class PlanCache {
public:
    virtual ~PlanCache();
};

// The process-wide compiled-code cache of the expression compiler.
class CompiledCodeCache {
public:
    virtual ~CompiledCodeCache();
};

// Starts the services of a session: the data cache (only with a base directory), the
// parallelism cap. `main` calls it once before the session opens.
void init_process_services(kx_env *env);
// Releases the compiled-code cache, the data cache and the parallelism cap.
void release_process_services();
// Creates the data cache under "<base directory>/cache/data"; logs why when it cannot.
void init_data_cache(kx_env *env);
// Prepares the native code generator and installs its fatal-error report.
void init_code_generator(kx_env *env);

// The data cache, when present.
std::shared_ptr<DataCache> data_cache();
// The shared plan cache.
std::shared_ptr<PlanCache> shared_plan_cache();
// Replaces the shared plan cache with a new, empty one (after a memory-limit error).
void reset_shared_plan_cache();
// Whether the parallelism cap is in force.
bool parallelism_cap_present();

// ---- request environment ------------------------------------------------------------------------

// The path context of a request: the engine serves every request as the service user.
struct PathContext {
    std::string user = "_service";
    bool service = true;
};

PathContext make_path_context(kx_env *env);
// The session's extra text for request environments: empty in this engine.
std::string session_extra_text(kx_env *env);

// The environment every request runs in: the engine's Env (logger, limits), the request's base
// path and path context, and the caches it may use.
struct RequestEnv : public Env {
    explicit RequestEnv(Logger logger_ = Logger()) : Env(std::move(logger_)) {}

    std::string base_path;
    PathContext path_context;
    std::string extra_text;
    std::string project_text;
    kx_env *session = nullptr;
    std::shared_ptr<DataCache> result_cache;
    std::shared_ptr<PlanCache> plan_cache;
    CompiledCodeCache *compiled_code_cache = nullptr;
    bool no_avx = false;
};

// Builds the environment in place: the logger, base path (the request's reference path as the
// file system resolved it), path context, extra and project texts; the data cache as result cache
// unless `ignore_cache`; unless "vantrel_close_asap", the shared plan cache and (unless
// "vantrel_no_compiler_cache") the compiled-code cache, else a private plan cache and none; the
// no-AVX switch; the query timeout (seconds) and memory limit (GiB) when their settings are set.
void make_request_env(RequestEnv &env, const Logger &logger, const std::string &base_path,
                      const PathContext &path_context, const std::optional<std::string> &project, bool ignore_cache,
                      kx_env *session);

} // namespace Vantrel::Engine
