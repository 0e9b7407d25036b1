#include "engine/plov_request_handler.hpp"

#include "common/output_stream.hpp"
#include "common/timer.hpp"
#include "engine/bytestream_helper.hpp"
#include "engine/handler_support.hpp"
#include "engine/query_log.hpp"
#include "engine/request_environment.hpp"

namespace Vantrel::Engine {

namespace {

bool request_text_switch(kx_env *env) {
    return env != nullptr && env->state != nullptr && env->state->request_text_switch != 0;
}

void log_result_size(const Logger &logger, const ResultTable &table) {
    logger.info("Result has " + pluralize(table.row_count(), "row") + " and " +
                pluralize(table.column_count(), "column"));
}

} // namespace

bool run_vantrel_plov_request(kx_env *env, const Logger &logger, const std::string *request_text,
                              const PlovRequestView *request, const std::string *freshness_token,
                              const std::string *base_path, bool ignore_cache, bool, int,
                              const WindowPathCallback &callback) {
    if (request_text == nullptr && request == nullptr) throw VANTREL_INTERNAL_ERROR("Missing plov request");
    std::unique_ptr<PlovRequestView> parsed;
    if (request == nullptr) {
        parsed = parse_plov_request(*request_text, "remote plov request", "plov", &logger);
        request = parsed.get();
    }
    if (request_text_switch(env))
        write_log_line(env, "[debug] Executing plov request:\n" +
                                (request_text != nullptr ? *request_text : request->to_string()));
    if (base_path != nullptr && *base_path != "/") throw VantrelError("RPC supplied a nontrivial base path");

    EngineServices &services = engine_services();
    const PathContext path_context = make_path_context(env);
    const std::string resolved = services.resolve_reference_path(request->raw_reference_path());

    if (freshness_token != nullptr && !freshness_token->empty()) {
        TimerGuard timer;
        if (services.is_token_fresh(*freshness_token, nullptr)) {
            timer.stop("Caller had fresh data, no need to execute plov");
            return true;
        }
    }

    RequestEnv request_env;
    make_request_env(request_env, logger, resolved, path_context, std::nullopt, ignore_cache, env);

    PlovRequestResult result;
    {
        TimerGuard timer;
        try {
            result = services.run_plov(*request, request_env);
        } catch (const QueryMemoryLimitReachedError &) {
            // Whatever the run loaded may be what filled the memory: start the shared cache anew.
            reset_shared_plan_cache();
            throw;
        }
        if (result.table) log_result_size(logger, *result.table);
        timer.stop("Executed plov");
    }
    if (env != nullptr && env->state != nullptr && env->state->timing_report_switch != 0)
        write_log_line(env, "[debug] Timing report:\n" + timing_report());
    const std::string token = result.freshness_token;
    callback(result, token);
    logger.info(took_seconds("plov-request", logger.elapsed_seconds()));
    return false;
}

std::optional<PlovRequestResult> run_plov_request(kx_env *env, const PlovRequestView &request,
                                                  const std::string *freshness_token) {
    Logger logger = handler_logger(env);
    EngineServices &services = engine_services();
    (void)request.plov();
    (void)cache_wwt_version(env);

    // A summary window that holds a cross runs on the window path, whatever the caller holds.
    if (request.has_summary_window_cross()) {
        std::optional<PlovRequestResult> result;
        run_vantrel_plov_request(env, logger, nullptr, &request, nullptr, nullptr, false, false,
                                 cache_wwt_version(env), [&](PlovRequestResult &computed, const std::string &token) {
                                     computed.freshness_token = token;
                                     result = std::move(computed);
                                 });
        return result;
    }

    if (request_text_switch(env)) write_log_line(env, "[debug] Executing plov request:\n" + request.to_string());

    if (freshness_token != nullptr && !freshness_token->empty() &&
        services.is_token_fresh(*freshness_token, nullptr)) {
        write_log_line(env, "Caller had fresh data, no need to execute plov");
        return std::nullopt;
    }

    const PathContext path_context = make_path_context(env);
    const std::string resolved = services.resolve_reference_path(request.raw_reference_path());
    RequestEnv request_env;
    make_request_env(request_env, logger, resolved, path_context, std::nullopt, false, env);
    RequestEnv root_env;
    make_request_env(root_env, logger, services.resolve_reference_path("/."), path_context, std::nullopt, false, env);

    PlovRequestResult result = services.execute_plov(request, request_env, root_env);
    logger.info(took_seconds("plov-request", logger.elapsed_seconds()));
    if (result.table) log_result_size(logger, *result.table);
    return result;
}

int serve_plov_request(kx_env *env, const PlovRequestArguments &arguments, RequestReplies &replies,
                       Base::err_obj *err) {
    Logger logger = handler_logger(env);
    TimerGuard timer;

    if (!arguments.request) return set_missing_argument(err, __LINE__, "request");
    remember_request_secrets(env, *arguments.request);
    if (!arguments.freshness_token) return set_missing_argument(err, __LINE__, "freshness token");
    if (!arguments.wwt_version) return set_missing_argument(err, __LINE__, "wwt version");
    // Versions are checked before anything is sent: the caller gets one clear refusal instead
    // of a reply, an empty raw phase and an error.
    if (*arguments.wwt_version < 2)
        return set_bad_argument(err, __LINE__,
                                "wwt version " + std::to_string(*arguments.wwt_version) +
                                    " cannot be written: the engine writes versions 2 and 3");
    const std::int32_t wwt_version = capped_wwt_version(*arguments.wwt_version);

    try {
        std::unique_ptr<PlovRequestView> request =
            parse_plov_request(*arguments.request, "remote plov request", "plov", &logger);
        std::optional<PlovRequestResult> result = run_plov_request(env, *request, &*arguments.freshness_token);
        if (result) {
            timer.stop("vantrel plov request rpc");
            const std::vector<ReplyValue> answer = {{"freshness token", result->freshness_token},
                                                    {"timing info", timing_report()}};
            if (replies.send_intermediate(1, answer, err) != 0) throw ErrobjVantrelError(err);
            RawReplyScope raw(replies, 0, err);
            IO::OutputStream out(raw.sink(), IO::Format::REMOTE);
            if (!result->table) throw VANTREL_INTERNAL_ERROR("Plov result without a window");
            result->table->write(out, wwt_version);
        }
        return replies.set_final({}, err);
    } catch (const VantrelError &e) {
        return set_handler_failure(err, __LINE__, e);
    } catch (const std::exception &e) {
        return set_handler_failure(err, __LINE__, e);
    }
}

} // namespace Vantrel::Engine
