#include "engine/batch_request_handler.hpp"

#include "common/binary_string.hpp"
#include "common/output_stream.hpp"
#include "common/timer.hpp"
#include "engine/bytestream_helper.hpp"
#include "engine/engine_services.hpp"
#include "engine/handler_support.hpp"
#include "engine/plov_request_handler.hpp"
#include "engine/query_log.hpp"
#include "engine/request_environment.hpp"

#include <mutex>
#include <set>

namespace Vantrel::Engine {

namespace {

// The state of one batch call that the result and failure reports share across threads.
class BatchReplies {
public:
    BatchReplies(kx_env *env, RequestReplies &replies, const Logger &logger, std::size_t count,
                 std::int32_t wwt_version)
        : _env(env), _replies(replies), _logger(logger), _written(count, false), _wwt_version(wwt_version) {}

    // Kind 1: the caller's data for request i is fresh.
    void token_fresh(std::size_t index) {
        Base::ErrorObject err;
        if (_replies.send_intermediate(1, {{"index", static_cast<std::int32_t>(index)}}, err) != 0)
            _logger.warning("Couldn't send token fresh message");
    }

    // Kind 2: the error, for every request it touches (ascending, each once).
    void failure(const VantrelError &error, const std::set<std::size_t> &indices) {
        _logger.log_error(error);
        Base::ErrorObject report;
        set_handler_failure(report, __LINE__, error);
        std::vector<std::int32_t> list;
        for (std::size_t index : indices) list.push_back(static_cast<std::int32_t>(index));
        Base::ErrorObject err;
        if (_replies.send_intermediate(2, {{"indices", std::move(list)}, {"error", report.get()}}, err) != 0)
            _logger.warning("Couldn't send error");
    }
    void failure(const VantrelError &error, std::size_t index) { failure(error, std::set<std::size_t>{index}); }

    // Kind 0: one request's result, written whole while the connection is held. A second result
    // for the same request is refused before anything of it is sent. A result that cannot be
    // sent becomes a failure of its request.
    void result(std::size_t index, const std::string &token,
                const std::function<void(IO::OutputStream &)> &write_window) {
        try {
            if (index >= _written.size())
                throw VANTREL_INTERNAL_ERROR("Result for request " + std::to_string(index + 1) +
                                             " of a batch of " + std::to_string(_written.size()));
            {
                std::lock_guard lock(_mutex);
                if (_written[index])
                    throw AssertionFailureError("Assertion failed: !window_id_seatbelt[request_idx]",
                                                handler_routine, __func__);
                _written[index] = true;
            }
            LabelledTimer timer("Sent result for request " + std::to_string(index + 1));
            Base::ErrorObject err;
            RawReplyScope raw(_replies, 0, err);
            IO::OutputStream out(raw.sink(), IO::Format::REMOTE);
            const std::uint64_t index_word = index;
            IO::binwrite(out, index_word);
            binwrite_string(out, token);
            std::lock_guard lock(_mutex);
            write_window(out);
        } catch (const VantrelError &e) {
            failure(e, index);
        } catch (const std::exception &e) {
            failure(VantrelError(e.what()), index);
        }
    }

    // The window-path result of a metadata request: index, token, then the window in the
    // caller's version, which is checked before anything is sent.
    void metadata_result(std::size_t index, PlovRequestResult &computed, const std::string &token) {
        if (_wwt_version < 2)
            throw VantrelError("wwt version " + std::to_string(_wwt_version) +
                               " cannot be written: the engine writes versions 2 and 3");
        if (!computed.table) throw VANTREL_INTERNAL_ERROR("Plov result without a window");
        const ResultTable &table = *computed.table;
        result(index, token, [&](IO::OutputStream &out) { table.write(out, _wwt_version); });
    }

private:
    kx_env *_env;
    RequestReplies &_replies;
    const Logger &_logger;
    std::mutex _mutex;
    std::vector<bool> _written;
    std::int32_t _wwt_version;
};

bool request_text_switch(kx_env *env) {
    return env != nullptr && env->state != nullptr && env->state->request_text_switch != 0;
}

} // namespace

int serve_plov_request_batch(kx_env *env, const BatchRequestArguments &arguments, RequestReplies &replies,
                             Base::err_obj *err) {
    Logger logger = handler_logger(env);
    LabelledTimer rpc_timer("vantrel plov batch rpc");

    if (!arguments.requests) return set_missing_argument(err, __LINE__, "requests");
    for (const std::string &request : *arguments.requests) remember_request_secrets(env, request);
    if (!arguments.freshness_tokens) return set_missing_argument(err, __LINE__, "freshness tokens");
    // Only metadata requests write a wired window table in this version; the graph's results
    // do not use it. A version the engine cannot write (the default 1 included, whether given
    // or not) fails those requests alone, before anything of their result is sent.
    const std::int32_t wwt_version = capped_wwt_version(arguments.wwt_version.value_or(1));
    const bool ignore_cache = arguments.ignore_cache.value_or(false);
    const std::vector<std::string> &requests = *arguments.requests;
    const std::vector<std::string> &tokens = *arguments.freshness_tokens;
    if (requests.size() != tokens.size() || requests.empty()) {
        logger.error("#tokens != #requests");
        return set_bad_argument(err, __LINE__,
                                std::to_string(tokens.size()) + " tokens for " + std::to_string(requests.size()) +
                                    " requests");
    }

    try {
        Logger request_logger = make_request_logger(env);
        EngineServices &services = engine_services();
        const PathContext path_context = make_path_context(env);
        RequestEnv request_env;
        make_request_env(request_env, request_logger, services.resolve_reference_path("/."), path_context,
                         std::nullopt, ignore_cache, env);
        TimerGuard batch_timer;
        BatchReplies batch(env, replies, request_logger, requests.size(), wwt_version);

        PendingRequests pending;
        for (std::size_t i = 0; i < requests.size(); ++i) {
            if (!tokens[i].empty() && services.is_token_fresh(tokens[i], nullptr)) {
                if (request_text_switch(env)) {
                    write_log_line(env, "[debug] Executing plov request:\n" + requests[i]);
                    write_log_line(env, "Caller had fresh data, no need to execute plov");
                }
                batch.token_fresh(i);
                continue;
            }
            // One request that cannot be parsed or run fails alone.
            try {
                std::unique_ptr<PlovRequestView> request =
                    parse_plov_request(requests[i], "remote plov request", "plov", &request_logger);
                if (request->is_metadata_only()) {
                    LabelledTimer timer("Ran metadata plov for request " + std::to_string(i + 1));
                    run_vantrel_plov_request(env, request_logger, nullptr, request.get(), nullptr, nullptr, false,
                                             false, wwt_version,
                                             [&](PlovRequestResult &computed, const std::string &token) {
                                                 batch.metadata_result(i, computed, token);
                                             });
                    continue;
                }
                if (request_text_switch(env)) write_log_line(env, "[debug] Executing plov request:\n" + requests[i]);
                pending.emplace_back(i, std::move(request));
            } catch (const VantrelError &e) {
                batch.failure(e, i);
            } catch (const std::exception &e) {
                batch.failure(VantrelError(e.what()), i);
            }
        }

        std::unique_ptr<BatchRun> run;
        {
            LabelledTimer timer("Converted " + std::to_string(pending.size()) + " requests");
            run = services.convert_batch(std::move(pending), request_env);
        }
        for (auto &[error, index] : run->take_failures()) batch.failure(error, index);
        {
            LabelledTimer timer("Merged " + std::to_string(run->graph_count()) + " DFGs");
            run->merge();
        }
        {
            LabelledTimer timer("Executed DFG");
            BatchCallbacks callbacks;
            callbacks.on_result = [&](std::size_t index, const std::string &token,
                                      const std::function<void(IO::OutputStream &)> &write_window) {
                batch.result(index, token, write_window);
            };
            callbacks.on_error = [&](const VantrelError &error, const std::set<std::size_t> &indices) {
                batch.failure(error, indices);
            };
            run->run(callbacks);
        }
        const int rc = replies.set_final({{"timing", ReplyString{timing_report()}}}, err);
        request_logger.info(took_seconds("plov-request-batch", request_logger.elapsed_seconds()));
        return rc;
    } catch (const VantrelError &e) {
        return set_handler_failure(err, __LINE__, e);
    } catch (const std::exception &e) {
        return set_handler_failure(err, __LINE__, e);
    }
}

} // namespace Vantrel::Engine
