// Pieces the request handlers share: their loggers, their error objects, timers that report
// under a label, and the texts of their log lines.
#pragma once

#include "common/logger.hpp"
#include "common/timer.hpp"
#include "common/vantrel_error.hpp"
#include "engine/base/err_obj.hpp"
#include "engine/session_context.hpp"

#include <cstdint>
#include <string>

namespace Vantrel::Engine {

// The routine the handlers' error objects name.
inline constexpr const char *handler_routine = "sondel_genesis";

// Error numbers the handlers return.
enum handler_error : std::int32_t {
    HANDLER_BAD_FORMAT = 1002,
    HANDLER_BAD_ARGUMENT = 1053,
    HANDLER_MISSING_ARGUMENT = 100049,
    HANDLER_FAILURE = 100099,
};

// A logger over the query log, at DEBUG when the session's debug switch is set (`debug`), else at
// its default level.
Logger handler_logger(kx_env *env, bool follow_debug_switch = true);

// Sets 100049 "Protocol error: A required argument is missing"; the argument's name as details.
int set_missing_argument(Base::err_obj *err, int line, const char *argument);
// Sets 1053 "Bad argument" with the reason as details.
int set_bad_argument(Base::err_obj *err, int line, const std::string &reason);
// Sets 100099 "$1": $1 the error's short description (origin and message), details the rest of
// its full description (context lines and causes) when it has any.
int set_handler_failure(Base::err_obj *err, int line, const VantrelError &error);
// Sets 100099 "$1" with the text of another exception.
int set_handler_failure(Base::err_obj *err, int line, const std::exception &error);

// A timer that starts now and reports under its label when it ends.
class LabelledTimer {
public:
    explicit LabelledTimer(std::string label) : _label(std::move(label)) {}
    ~LabelledTimer() { _timer.stop(_label); }
    LabelledTimer(const LabelledTimer &) = delete;
    LabelledTimer &operator=(const LabelledTimer &) = delete;

private:
    std::string _label;
    TimerGuard _timer;
};

// "<count> <noun>", with "s" added to the noun unless the count is 1.
std::string pluralize(std::uint64_t count, const std::string &singular, const std::string &plural = {});
// "<what> took <seconds with three decimals> seconds".
std::string took_seconds(const char *what, double seconds);

} // namespace Vantrel::Engine
