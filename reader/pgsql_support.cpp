#include "reader/pgsql_support.hpp"

#include "types/datetime_errors.hpp"
#include "types/fixed100_value.hpp"
#include "types/time_value.hpp"

#include <charconv>
#include <limits>

namespace Vantrel::Reader {

std::string pgsql_connection_info(const std::string &connect_string) {
    static const std::string scheme = "postgresql://";
    if (connect_string.compare(0, scheme.size(), scheme) == 0)
        return connect_string + (connect_string.find('?') == std::string::npos ? "?" : "&") + "client_encoding=UTF8";
    return connect_string + " client_encoding=UTF8";
}

std::optional<std::uint32_t> pgsql_fetch_size(std::optional<std::uint32_t> limit_rows, std::uint64_t read) {
    if (!limit_rows) return PGSQL_FETCH_ROWS;
    if (read >= *limit_rows) return std::nullopt;
    const std::uint64_t left = *limit_rows - read;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(left, PGSQL_FETCH_ROWS));
}

namespace {

std::string _shortest(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

} // namespace

std::optional<std::string> pgsql_parameter_text(const ResolvedParameter &parameter) {
    if (const auto *literal = std::get_if<SDL::SDLValue>(&parameter.value)) {
        switch (literal->type()) {
        case SDL::SDLValueType::SDL_NULL: return std::nullopt;
        case SDL::SDLValueType::SDL_BOOLEAN: return literal->boolean_value() ? "TRUE" : "FALSE";
        case SDL::SDLValueType::SDL_INTEGER: return std::to_string(literal->integer_value());
        case SDL::SDLValueType::SDL_FIXED100: return literal->fixed100_value().to_string();
        case SDL::SDLValueType::SDL_DOUBLE: return _shortest(literal->double_value());
        case SDL::SDLValueType::SDL_STRING: return std::string(literal->string_value());
        default: unreachable();
        }
    }
    const auto &value = std::get<EvaluatedValue>(parameter.value);
    using Kind = EvaluatedValue::Kind;
    if (value.is_null && value.kind != Kind::STRING) return std::nullopt; // no value of its type: NULL
    switch (value.kind) {
    case Kind::INTEGER: return std::to_string(value.integer);
    case Kind::FIXED100: return Fixed100Value::from_raw(value.integer).to_string();
    case Kind::DOUBLE: return _shortest(value.real);
    case Kind::STRING: return value.is_null ? std::string() : value.text;
    case Kind::BOOLEAN: return value.integer ? "TRUE" : "FALSE";
    case Kind::DATE: throw VantrelError(parameter.origin, "Cannot bind date parameters");
    case Kind::PERIOD: throw VantrelError(parameter.origin, "Cannot bind period parameters");
    case Kind::DATETIME: throw VantrelError(parameter.origin, "Cannot bind datetime parameters");
    default: unreachable();
    }
}

DateValue pgsql_date(std::int32_t days) { return DateValue::from_days(days); }

DateTimeValue pgsql_timestamp(std::int64_t microseconds) {
    constexpr std::int64_t per_day = std::int64_t(86400) * 1000000;
    std::int64_t days = microseconds / per_day;
    std::int64_t rest = microseconds % per_day;
    if (rest < 0) {
        rest += per_day;
        --days;
    }
    if (days < DateValue::min_days || days > DateValue::max_days) throw DateTimeParseError("Timestamp value out of range");
    const DateValue date = DateValue::from_days(static_cast<int>(days));
    return DateTimeValue::combine(date, TimeValue::from_ms_since_midnight(static_cast<std::uint32_t>(rest / 1000)));
}

} // namespace Vantrel::Reader
