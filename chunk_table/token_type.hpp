// Classification of one text token of a column whose type was not declared: which numeric form it
// has, if any, and which features of its written form are not canonical. One pass over the bytes,
// no allocation, no locale.
#pragma once

#include <cstdint>
#include <string_view>

namespace Vantrel::ChunkTable {

enum class TokenType : std::uint8_t {
    // No characters.
    TOKEN_EMPTY = 0,
    // An optional minus, then decimal digits only.
    TOKEN_INTEGER = 1,
    // A number ending in its decimal separator.
    TOKEN_FIXED0 = 2,
    // Exactly one digit after the separator.
    TOKEN_FIXED1 = 3,
    // Two digits after the separator, followed by nothing or only zeros.
    TOKEN_FIXED2 = 4,
    // A non-zero digit after the second decimal place, or an exponent.
    TOKEN_DOUBLE = 5,
    TOKEN_STRING = 6,
};

// Bits of the token flags.
enum TokenFlag : std::uint8_t {
    LEADING_ZEROS = 1,
    TRAILING_ZEROS = 2,
    LEADING_DECIMAL = 4,
    TRAILING_DECIMAL = 8,
    COMMA_DECIMAL = 16,
};

struct GetTokenTypeResult {
    TokenType type;
    std::uint8_t flags;
};

GetTokenTypeResult get_token_type(std::string_view token);

namespace detail {
// The state machine alone, without the shortcut of the common canonical forms (for tests).
GetTokenTypeResult get_token_type_by_states(std::string_view token);
} // namespace detail

} // namespace Vantrel::ChunkTable
