#include "engine/session_context.hpp"

namespace Vantrel::Engine {

namespace {
std::atomic<kx_env *> g_process_session{nullptr};
} // namespace

kx_env *process_session() { return g_process_session.load(std::memory_order_acquire); }

void set_process_session(kx_env *env) { g_process_session.store(env, std::memory_order_release); }

std::int32_t cache_wwt_version(kx_env *env) {
    if (env == nullptr || env->state == nullptr) return 3;
    session_state &state = *env->state;
    std::int32_t version = state.cache_wwt_version.load(std::memory_order_acquire);
    if (version != 0) return version;
    version = 3;
    if (state.client_program_name && state.client_version &&
        state.client_program_name->find("Quintar") != std::string::npos &&
        state.client_version->find("7.0 (") != std::string::npos)
        version = 2;
    // Every thread that works it out writes the same value.
    state.cache_wwt_version.store(version, std::memory_order_release);
    return version;
}

} // namespace Vantrel::Engine
