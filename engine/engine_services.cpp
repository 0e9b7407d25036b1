#include "engine/engine_services.hpp"

#include "engine/freshness_check.hpp"

#include <atomic>

namespace Vantrel::Engine {

const char *const plov_execution_unavailable = "Plov execution is not available in this engine yet";
const char *const quickview_engine_unavailable = "The quickview engine is not available in this engine yet";
const char *const result_cache_unavailable = "the result cache is not available in this engine yet";

ResultTable::~ResultTable() = default;
QuickviewSetResult::~QuickviewSetResult() = default;
BatchRun::~BatchRun() = default;
EngineServices::~EngineServices() = default;

namespace {

// Every pending request of the batch fails: nothing can be translated yet.
class UnavailableBatchRun final : public BatchRun {
public:
    explicit UnavailableBatchRun(PendingRequests pending) {
        for (auto &[index, request] : pending)
            _failures.emplace_back(VantrelError(plov_execution_unavailable), index);
    }
    std::vector<std::pair<VantrelError, std::size_t>> take_failures() override { return std::move(_failures); }
    std::size_t graph_count() const override { return 0; }
    void merge() override {}
    void run(const BatchCallbacks &) override {}

private:
    std::vector<std::pair<VantrelError, std::size_t>> _failures;
};

class DefaultEngineServices final : public EngineServices {
public:
    bool is_token_fresh(const std::string &token, std::string *reason) override {
        return check_freshness_token(token, reason);
    }
    std::string resolve_reference_path(const std::string &raw_reference_path) override { return raw_reference_path; }
    // No result cache is built into this engine yet: requests run uncached, which is not a failure.
    std::shared_ptr<DataCache> open_data_cache(const Logger &, const std::string &) override { return nullptr; }
    CompiledCodeCache *make_compiled_code_cache() override { return nullptr; }
    void free_compiled_code_cache(CompiledCodeCache *) override {}
    PlovRequestResult execute_plov(const PlovRequestView &, RequestEnv &, RequestEnv &) override {
        throw VantrelError(plov_execution_unavailable);
    }
    PlovRequestResult run_plov(const PlovRequestView &, RequestEnv &) override {
        throw VantrelError(plov_execution_unavailable);
    }
    std::unique_ptr<BatchRun> convert_batch(PendingRequests pending, RequestEnv &) override {
        return std::make_unique<UnavailableBatchRun>(std::move(pending));
    }
    std::unique_ptr<QuickviewSetResult> run_quickview_set(const QuickviewSetRequestView &, RequestEnv &,
                                                          std::string &) override {
        throw VantrelError(quickview_engine_unavailable);
    }
};

std::atomic<EngineServices *> g_services{nullptr};

} // namespace

EngineServices &default_engine_services() {
    static DefaultEngineServices services;
    return services;
}

EngineServices &engine_services() {
    EngineServices *services = g_services.load(std::memory_order_acquire);
    return services != nullptr ? *services : default_engine_services();
}

EngineServices *set_engine_services(EngineServices *services) {
    EngineServices *previous = g_services.exchange(services, std::memory_order_acq_rel);
    return previous != nullptr ? previous : &default_engine_services();
}

} // namespace Vantrel::Engine
