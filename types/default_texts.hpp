// Texts shared by the value types and their formats.
#pragma once

#include <string_view>

namespace Vantrel {

// What a null or unknown value prints as when a format gives no text of its own.
inline constexpr std::string_view DEFAULT_NULL_TEXT = "";
inline constexpr std::string_view DEFAULT_UNKNOWN_TEXT = "<unknown>";

// Display and normalized (plain) formats of the value types.
inline constexpr std::string_view INTEGER_DISPLAY_FORMAT = "#,0";
inline constexpr std::string_view INTEGER_NORMALIZED_FORMAT = "0";
inline constexpr std::string_view FIXED100_DISPLAY_FORMAT = "#,##0.0#";
inline constexpr std::string_view FIXED100_NORMALIZED_FORMAT = "0.##";
inline constexpr std::string_view DOUBLE_DISPLAY_FORMAT = "#,##0.0######";
inline constexpr std::string_view DOUBLE_NORMALIZED_FORMAT = "0.#######";
inline constexpr std::string_view DATE_DISPLAY_FORMAT = "YYYY/MM/DD";
inline constexpr std::string_view DATE_NORMALIZED_FORMAT = "YYYY/MM/DD";
inline constexpr std::string_view DATETIME_DISPLAY_FORMAT = "YYYY/MM/DD hh:mm:ss";
inline constexpr std::string_view DATETIME_NORMALIZED_FORMAT = "YYYY/MM/DD hh:mm:ss";
inline constexpr std::string_view BOOLEAN_DISPLAY_FORMAT = "True;False";
inline constexpr std::string_view BOOLEAN_NORMALIZED_FORMAT = "True;False";

// Raises InternalError with the message; kept out of line so that the checks of the value
// accessors stay small enough to inline.
[[noreturn]] [[gnu::cold]] void _raise_value_error(const char *message);

} // namespace Vantrel
