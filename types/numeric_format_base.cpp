#include "types/numeric_format_base.hpp"

#include <charconv>
#include <cmath>

namespace Vantrel {

std::string _fixed100_hundredths_to_string(std::int64_t hundredths) {
    std::string out;
    // The magnitude of every non-sentinel value fits: the lowest value is INT64_MIN + 2.
    std::uint64_t h = static_cast<std::uint64_t>(hundredths);
    if (hundredths < 0) {
        out.push_back('-');
        h = ~h + 1;
    }
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, h).ptr;
    const std::size_t n = static_cast<std::size_t>(end - digits);
    if (n >= 3) {
        out.append(digits, n - 2);
        const char d1 = digits[n - 2], d2 = digits[n - 1];
        if (d1 != '0' || d2 != '0') {
            out.push_back('.');
            out.push_back(d1);
            if (d2 != '0') out.push_back(d2);
        }
    } else if (n == 2) {
        out += "0.";
        out.push_back(digits[0]);
        if (digits[1] != '0') out.push_back(digits[1]);
    } else if (digits[0] == '0') {
        out = "0";
    } else {
        out += "0.0";
        out.push_back(digits[0]);
    }
    return out;
}

std::string default_double_text(double value) {
    // Room for the 309 integer digits of the largest double, the point and seven decimals.
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 7);
    std::size_t n = static_cast<std::size_t>(result.ptr - buffer);
    std::string_view text(buffer, n);
    if (text.find('.') != std::string_view::npos) {
        while (n > 0 && buffer[n - 1] == '0') --n;
        if (n > 0 && buffer[n - 1] == '.') --n;
    }
    std::string out(buffer, n);
    if (out == "-0") out = "0";
    return out;
}

} // namespace Vantrel
