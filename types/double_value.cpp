#include "types/double_value.hpp"

#include "types/numeric_format_base.hpp"

#include "common/vantrel_error.hpp"

#include <charconv>

namespace Vantrel {

std::string DoubleValue::to_string() const {
    if (is_null()) return std::string(DEFAULT_NULL_TEXT);
    if (is_unknown()) return std::string(DEFAULT_UNKNOWN_TEXT);
    return default_double_text(_raw);
}

std::string round_trip_double_text(double value) {
    // The longest fixed form of a finite double is under 330 characters.
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc()) throw VANTREL_INTERNAL_ERROR("cannot print double");
    std::string text(buffer, result.ptr);
    std::size_t point = text.find('.');
    if (point == std::string::npos) {
        text += ".000";
    } else {
        std::size_t decimals = text.size() - point - 1;
        if (decimals < 3) text.append(3 - decimals, '0');
    }
    return text;
}

} // namespace Vantrel
