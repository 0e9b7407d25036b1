// Plain texts of numbers written without a format.
#pragma once

#include <cstdint>
#include <string>

namespace Vantrel {

// Hundredths as a plain decimal: 12345 -> "123.45", 12340 -> "123.4", 12300 -> "123",
// 5 -> "0.05", -5 -> "-0.05", 0 -> "0". The sentinel words are not values and are not passed.
std::string _fixed100_hundredths_to_string(std::int64_t hundredths);

// Fixed notation with seven decimals, trailing zeros (and a bare point) removed, "-0" -> "0":
// 1.5 -> "1.5", 2 -> "2", 0.12345678 -> "0.1234568", -0.00000001 -> "0".
std::string default_double_text(double value);

} // namespace Vantrel
