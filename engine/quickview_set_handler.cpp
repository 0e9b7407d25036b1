#include "engine/quickview_set_handler.hpp"

#include "common/output_stream.hpp"
#include "common/timer.hpp"
#include "engine/bytestream_helper.hpp"
#include "engine/engine_services.hpp"
#include "engine/handler_support.hpp"
#include "engine/query_log.hpp"
#include "engine/request_environment.hpp"

namespace Vantrel::Engine {

int serve_quickview_set_request(kx_env *env, const QuickviewSetArguments &arguments, RequestReplies &replies,
                                Base::err_obj *err) {
    Logger logger = handler_logger(env, false);
    TimerGuard timer;

    if (!arguments.request) return set_missing_argument(err, __LINE__, "request");
    remember_request_secrets(env, *arguments.request);
    if (!arguments.qvsr_version) return set_missing_argument(err, __LINE__, "qvsr version");
    if (*arguments.qvsr_version < 1)
        return set_bad_argument(err, __LINE__,
                                "qvsr version " + std::to_string(*arguments.qvsr_version) +
                                    " cannot be written: the engine writes versions 1 to 3");
    const std::int32_t qvsr_version = *arguments.qvsr_version > 3 ? 3 : *arguments.qvsr_version;

    std::unique_ptr<QuickviewSetResult> result;
    try {
        std::unique_ptr<QuickviewSetRequestView> request = parse_quickview_set_request(
            *arguments.request, "quickview-set-request", "Quickview Set Request", &logger);
        if (env != nullptr && env->state != nullptr && env->state->request_text_switch != 0)
            write_log_line(env, "[debug] Executing quickview set request:\n" + request->to_string());

        EngineServices &services = engine_services();
        const PathContext path_context = make_path_context(env);
        const std::string base_path = services.resolve_reference_path(request->reference_path());
        RequestEnv request_env;
        make_request_env(request_env, logger, base_path, path_context, std::nullopt, false, env);
        if (!data_cache()) logger.info("Cache is unusable.");

        std::string freshness_token;
        result = services.run_quickview_set(*request, request_env, freshness_token);
        if (!result) throw VANTREL_INTERNAL_ERROR("Quickview set request without a result");
        logger.info(took_seconds("qvset-request", logger.elapsed_seconds()));
        timer.stop("vantrel quickview set request rpc", "");

        const std::vector<ReplyValue> answer = {{"freshness token", freshness_token},
                                                {"timing info", timing_report()}};
        if (replies.send_intermediate(1, answer, err) != 0) throw ErrobjVantrelError(err);
    } catch (const VantrelError &e) {
        return set_handler_failure(err, __LINE__, e);
    } catch (const std::exception &e) {
        return set_handler_failure(err, __LINE__, e);
    }

    try {
        RawReplyScope raw(replies, 0, err);
        IO::OutputStream out(raw.sink(), IO::Format::REMOTE);
        result->write(out, qvsr_version);
    } catch (const std::exception &e) {
        // The answer and the first bytes of the stream are out: the caller learns that the
        // stream is unusable. The cause goes to the log.
        logger.error(std::string("Cannot send the quickview set result: ") + e.what());
        Base::errobj_set(err, handler_routine, __LINE__, Base::ERR_SEVERITY_ERROR, HANDLER_BAD_FORMAT);
        return HANDLER_BAD_FORMAT;
    }
    return replies.set_final({}, err);
}

int serve_quit(kx_env *env, RequestReplies &replies, Base::err_obj *err) {
    if (env != nullptr && env->state != nullptr) env->state->quit_flag.store(1, std::memory_order_release);
    return replies.set_final({}, err);
}

} // namespace Vantrel::Engine
