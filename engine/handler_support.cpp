#include "engine/handler_support.hpp"

#include "engine/query_log.hpp"

#include <cstdio>

namespace Vantrel::Engine {

Logger handler_logger(kx_env *env, bool follow_debug_switch) {
    Logger logger = make_request_logger(env);
    if (follow_debug_switch && env != nullptr && env->state != nullptr && env->state->debug_switch != 0)
        logger.set_level(LogLevel::DEBUG);
    return logger;
}

int set_missing_argument(Base::err_obj *err, int line, const char *argument) {
    Base::errobj_set(err, handler_routine, line, Base::ERR_SEVERITY_ERROR, HANDLER_MISSING_ARGUMENT);
    Base::errobj_set_details(err, (std::string("Missing argument: ") + argument).c_str());
    return HANDLER_MISSING_ARGUMENT;
}

int set_bad_argument(Base::err_obj *err, int line, const std::string &reason) {
    Base::errobj_set(err, handler_routine, line, Base::ERR_SEVERITY_ERROR, HANDLER_BAD_ARGUMENT);
    Base::errobj_set_details(err, reason.c_str());
    return HANDLER_BAD_ARGUMENT;
}

int set_handler_failure(Base::err_obj *err, int line, const VantrelError &error) {
    Base::errobj_set(err, handler_routine, line, Base::ERR_SEVERITY_ERROR, HANDLER_FAILURE, error.full_message());
    // The context lines and causes, when the error has any.
    const std::string description = error.describe();
    if (!description.empty()) Base::errobj_set_details(err, description.c_str());
    return HANDLER_FAILURE;
}

int set_handler_failure(Base::err_obj *err, int line, const std::exception &error) {
    Base::errobj_set(err, handler_routine, line, Base::ERR_SEVERITY_ERROR, HANDLER_FAILURE,
                     std::string(error.what()));
    return HANDLER_FAILURE;
}

std::string pluralize(std::uint64_t count, const std::string &singular, const std::string &plural) {
    std::string text = std::to_string(count) + " ";
    if (count == 1) return text + singular;
    return text + (plural.empty() ? singular + "s" : plural);
}

std::string took_seconds(const char *what, double seconds) {
    char text[96];
    std::snprintf(text, sizeof text, "%s took %.3f seconds", what, seconds);
    return text;
}

} // namespace Vantrel::Engine
