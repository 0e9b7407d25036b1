#include "types/integer_value.hpp"

#include <charconv>

namespace Vantrel {

std::string IntegerValue::to_string() const {
    if (is_null()) return std::string(DEFAULT_NULL_TEXT);
    if (is_unknown()) return std::string(DEFAULT_UNKNOWN_TEXT);
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, _raw);
    return std::string(buffer, result.ptr);
}

} // namespace Vantrel
