// What the request handlers ask of the subsystems that compute: the freshness test of tokens,
// the result cache, plan execution (one plov, the window path, a batch) and the quickview
// engine. The handlers speak to them only through EngineServices, so that they are complete
// and tested now and the computing subsystems plug in behind it as they arrive.
//
// The services in force until then (default_engine_services) test tokens with
// check_freshness_token, have no result cache and no compiled-code cache, and answer every
// request that must be computed with a VantrelError saying that execution is not available:
// the handlers turn it into a clear error reply.
#pragma once

#include "common/output_stream.hpp"
#include "common/vantrel_error.hpp"
#include "engine/request_environment.hpp"
#include "engine/request_parsing.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Vantrel::Engine {

// A computed result window as the handlers send it.
class ResultTable {
public:
    virtual ~ResultTable();
    virtual std::uint64_t row_count() const = 0;
    virtual std::uint64_t column_count() const = 0;
    // Writes the table as a wired window-table stream of the version (2 or 3); any other
    // version throws InternalError "unexpected zuv version".
    virtual void write(IO::OutputStream &out, int version) const = 0;
};

// What one plov request computed: the window and the freshness token of its data.
struct PlovRequestResult {
    std::unique_ptr<ResultTable> table;
    std::string freshness_token;
};

// A quickview set result; written in a result-stream version from 1 to 3.
class QuickviewSetResult {
public:
    virtual ~QuickviewSetResult();
    virtual void write(IO::OutputStream &out, int version) const = 0;
};

// A batch of plov requests on its way through translation and one merged run. The run reports
// each request's window and each failure as they come, on worker threads.
struct BatchCallbacks {
    // One request's result: its index, the freshness token of its window, and a writer of the
    // window (called at most once, while the handler holds the connection).
    std::function<void(std::size_t index, const std::string &token,
                       const std::function<void(IO::OutputStream &)> &write_window)>
        on_result;
    // A failure and the requests it touches.
    std::function<void(const VantrelError &error, const std::set<std::size_t> &indices)> on_error;
};

class BatchRun {
public:
    virtual ~BatchRun();
    // Translations that failed, as (error, request index), in the order found.
    virtual std::vector<std::pair<VantrelError, std::size_t>> take_failures() = 0;
    // The number of graphs translated.
    virtual std::size_t graph_count() const = 0;
    // Merges the graphs into one.
    virtual void merge() = 0;
    // Runs the merged graph; the callbacks receive results and failures.
    virtual void run(const BatchCallbacks &callbacks) = 0;
};

using PendingRequests = std::vector<std::pair<std::size_t, std::unique_ptr<PlovRequestView>>>;

class EngineServices {
public:
    virtual ~EngineServices();

    // Whether a caller's freshness token is still fresh; the reason when it is not.
    virtual bool is_token_fresh(const std::string &token, std::string *reason) = 0;
    // The path a request's reference path names, as the file system resolves it.
    virtual std::string resolve_reference_path(const std::string &raw_reference_path) = 0;
    // Opens the on-disk result cache at the path; null when this engine has none to open; throws
    // a std::exception when it cannot open it.
    virtual std::shared_ptr<DataCache> open_data_cache(const Logger &logger, const std::string &path) = 0;
    // The process-wide compiled-code cache, or null when there is none.
    virtual CompiledCodeCache *make_compiled_code_cache() = 0;
    virtual void free_compiled_code_cache(CompiledCodeCache *cache) = 0;

    // One plov request past the freshness test: the result cache when the environment has one,
    // else translation into a data-flow graph and its run (in `request_env`, with `root_env` as
    // the environment of the project root).
    virtual PlovRequestResult execute_plov(const PlovRequestView &request, RequestEnv &request_env,
                                           RequestEnv &root_env) = 0;
    // The window path: runs the plov of the request directly.
    virtual PlovRequestResult run_plov(const PlovRequestView &request, RequestEnv &env) = 0;
    // Groups and translates the pending requests of a batch.
    virtual std::unique_ptr<BatchRun> convert_batch(PendingRequests pending, RequestEnv &env) = 0;
    // Runs a quickview set request; fills the freshness token of its result.
    virtual std::unique_ptr<QuickviewSetResult> run_quickview_set(const QuickviewSetRequestView &request,
                                                                  RequestEnv &env, std::string &freshness_token) = 0;
};

// The services in force.
EngineServices &engine_services();
// Installs services (null: the defaults again); returns the ones replaced. For the program's
// start-up and for tests; not to be called while requests run.
EngineServices *set_engine_services(EngineServices *services);
// The services of this engine build.
EngineServices &default_engine_services();

// The messages of the default services for what they cannot do yet.
extern const char *const plov_execution_unavailable;
extern const char *const quickview_engine_unavailable;
extern const char *const result_cache_unavailable;

} // namespace Vantrel::Engine
