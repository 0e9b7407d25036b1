#include "chunk_table/token_type.hpp"

#include "common/vantrel_error.hpp"

#include <array>
#include <string>

namespace Vantrel::ChunkTable {

namespace {

// Character classes.
enum : std::uint8_t { C_ZERO, C_DIGIT, C_MINUS, C_POINT, C_COMMA, C_EXP, C_PLUS, C_OTHER, CLASS_COUNT };

constexpr std::array<std::uint8_t, 256> make_classes() {
    std::array<std::uint8_t, 256> classes{};
    for (auto &c : classes) c = C_OTHER;
    classes['0'] = C_ZERO;
    for (int c = '1'; c <= '9'; ++c) classes[c] = C_DIGIT;
    classes['-'] = C_MINUS;
    classes['.'] = C_POINT;
    classes[','] = C_COMMA;
    classes['e'] = classes['E'] = C_EXP;
    classes['+'] = C_PLUS;
    return classes;
}
constexpr std::array<std::uint8_t, 256> CLASSES = make_classes();

struct Transition {
    std::uint8_t next;
    // Flags added; with `reset` the flags are replaced instead.
    std::uint8_t flags;
    bool reset;
};

constexpr Transition T(std::uint8_t next, std::uint8_t flags = 0, bool reset = false) { return {next, flags, reset}; }

constexpr std::uint8_t NOT_A_NUMBER = 11;
constexpr std::uint8_t STATE_COUNT = 15;

// Rows: states 0..14; columns: 0, 1-9, -, ., ,, e/E, +, other.
constexpr Transition TABLE[STATE_COUNT][CLASS_COUNT] = {
    /* 0 start */ {T(2), T(3), T(1), T(4, LEADING_DECIMAL, true), T(4, LEADING_DECIMAL | COMMA_DECIMAL, true), T(11), T(11), T(11)},
    /* 1 minus */ {T(2), T(3), T(11), T(4, LEADING_DECIMAL, true), T(4, LEADING_DECIMAL | COMMA_DECIMAL, true), T(11), T(11), T(11)},
    /* 2 zero */ {T(3, LEADING_ZEROS), T(3, LEADING_ZEROS), T(11), T(4), T(4, COMMA_DECIMAL), T(12), T(11), T(11)},
    /* 3 digits */ {T(3), T(3), T(11), T(4), T(4, COMMA_DECIMAL), T(12), T(11), T(11)},
    /* 4 separator */ {T(6), T(5), T(11), T(11), T(11), T(12), T(11), T(11)},
    /* 5 */ {T(8), T(7), T(11), T(11), T(11), T(12), T(11), T(11)},
    /* 6 */ {T(8), T(7), T(11), T(11), T(11), T(12), T(11), T(11)},
    /* 7 */ {T(8), T(9), T(11), T(11), T(11), T(12), T(11), T(11)},
    /* 8 */ {T(8), T(9), T(11), T(11), T(11), T(12), T(11), T(11)},
    /* 9 */ {T(10), T(9), T(11), T(11), T(11), T(12), T(11), T(11)},
    /* 10 */ {T(10), T(9), T(11), T(11), T(11), T(12), T(11), T(11)},
    /* 11 */ {T(11), T(11), T(11), T(11), T(11), T(11), T(11), T(11)},
    /* 12 exponent letter */ {T(14), T(14), T(13), T(11), T(11), T(11), T(13), T(11)},
    /* 13 exponent sign */ {T(14), T(14), T(11), T(11), T(11), T(11), T(11), T(11)},
    /* 14 exponent digits */ {T(14), T(14), T(11), T(11), T(11), T(11), T(11), T(11)},
};

} // namespace

GetTokenTypeResult get_token_type(std::string_view token) {
    // The canonical forms that most columns hold, without the state machine: an optional minus,
    // "0" or digits not starting with 0, then nothing, or a point and one or two digits whose
    // last is not 0. Everything else takes the state machine, which gives these the same answer.
    const char *p = token.data();
    const char *end = p + token.size();
    if (p != end) {
        const char *digits = p + (*p == '-' ? 1 : 0);
        const char *q = digits;
        while (q != end && static_cast<unsigned>(*q - '0') < 10u) ++q;
        const auto n = static_cast<std::size_t>(q - digits);
        if (n != 0 && (n == 1 || *digits != '0')) {
            if (q == end) return {TokenType::TOKEN_INTEGER, 0};
            if (*q == '.') {
                const auto m = static_cast<std::size_t>(end - q - 1);
                if (m == 1 && q[1] >= '1' && q[1] <= '9') return {TokenType::TOKEN_FIXED1, 0};
                if (m == 2 && static_cast<unsigned>(q[1] - '0') < 10u && q[2] >= '1' && q[2] <= '9')
                    return {TokenType::TOKEN_FIXED2, 0};
            }
        }
    }
    return detail::get_token_type_by_states(token);
}

GetTokenTypeResult detail::get_token_type_by_states(std::string_view token) {
    std::uint8_t state = 0;
    std::uint8_t flags = 0;
    for (const char c : token) {
        if (state >= STATE_COUNT) [[unlikely]]
            throw VANTREL_INTERNAL_ERROR("get_token_type1 " + std::to_string(state));
        const Transition &t = TABLE[state][CLASSES[static_cast<unsigned char>(c)]];
        state = t.next;
        flags = t.reset ? t.flags : static_cast<std::uint8_t>(flags | t.flags);
        if (state == NOT_A_NUMBER) return {TokenType::TOKEN_STRING, flags};
    }
    switch (state) {
    case 0: return {TokenType::TOKEN_EMPTY, 0};
    case 1: return {TokenType::TOKEN_STRING, flags};
    case 2:
    case 3: return {TokenType::TOKEN_INTEGER, flags};
    case 4:
        if (token.size() == 1) return {TokenType::TOKEN_STRING, 0};
        return {TokenType::TOKEN_FIXED0, static_cast<std::uint8_t>(flags | TRAILING_DECIMAL)};
    case 5: return {TokenType::TOKEN_FIXED1, flags};
    case 6: return {TokenType::TOKEN_FIXED1, static_cast<std::uint8_t>(flags | TRAILING_ZEROS)};
    case 7: return {TokenType::TOKEN_FIXED2, flags};
    case 8: return {TokenType::TOKEN_FIXED2, static_cast<std::uint8_t>(flags | TRAILING_ZEROS)};
    case 9: return {TokenType::TOKEN_DOUBLE, flags};
    case 10: return {TokenType::TOKEN_DOUBLE, static_cast<std::uint8_t>(flags | TRAILING_ZEROS)};
    case 11:
    case 12:
    case 13: return {TokenType::TOKEN_STRING, flags};
    case 14: return {TokenType::TOKEN_DOUBLE, flags};
    default: throw VANTREL_INTERNAL_ERROR("get_token_type2 " + std::to_string(state));
    }
}

} // namespace Vantrel::ChunkTable
