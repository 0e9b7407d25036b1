// Cuts the text of one expression into tokens, each with the origin of its first character.
#pragma once

#include "common/vantrel_error.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace Vantrel::Expressions {

enum class ExpressionTokenType : std::uint8_t {
    TOKEN_LPAREN = 0,
    TOKEN_RPAREN = 1,
    TOKEN_COMMA = 2,
    TOKEN_SYMBOL = 3,   // "*", "+", "-", "/", "=", "<", "<=", ">", ">=", "!="
    TOKEN_INTEGER = 4,  // the digits as written
    TOKEN_FIXED100 = 5, // the integer digits and exactly two decimals, without the point
    TOKEN_DOUBLE = 6,   // the digits, the point and three or more decimals
    TOKEN_STRING = 7,   // the content with escapes resolved
    TOKEN_ID = 8,
    TOKEN_METAVAR = 9, // the name without the quote
    TOKEN_END = 10,
};

class ExpressionToken {
public:
    ExpressionToken(Origin origin, ExpressionTokenType type, std::string data);

    const Origin &origin() const { return _origin; }
    ExpressionTokenType type() const { return _type; }
    const std::string &data() const { return _data; }
    // The description that the parser's "Unexpected ..." messages quote.
    std::string to_string() const;

private:
    Origin _origin;
    ExpressionTokenType _type;
    std::string _data;
};

// The text of a character for messages: 'c', '\'' for the quote, 0x%02x for bytes outside
// 32..126 (and 0xffffffff for the end of the text, -1).
std::string describe_char(int c);

// A position map tells how the characters of an expression text lay in the document they were
// decoded from: one entry per character, -1 for a character that stood for a line break, else
// the number of extra columns it took (1 for a two-byte escape).
using PositionMap = std::span<const std::int8_t>;

class ExpressionLexer {
public:
    // The text must outlive the lexer. Line and column start at the origin's (1 when 0).
    ExpressionLexer(const std::string &text, const Origin &origin, PositionMap map = {});
    // The map, when not null, has one entry per byte of the text.
    ExpressionLexer(const std::string &text, const Origin &origin, const std::int8_t *map);
    // The lexer keeps a reference to the text: a temporary would dangle.
    ExpressionLexer(std::string &&text, const Origin &origin, PositionMap map = {}) = delete;
    ExpressionLexer(std::string &&text, const Origin &origin, const std::int8_t *map) = delete;

    const ExpressionToken &peek();
    // Takes the pending token; the reference stays valid until the next call of next or peek.
    const ExpressionToken &next();
    // The next byte (0..255) without taking it, or -1 at the end of the text.
    int peek_char() const {
        return position < text.size() ? static_cast<unsigned char>(text[position]) : -1;
    }
    int next_char();

private:
    ExpressionToken _scan();
    ExpressionToken _scan_string(Origin origin);
    // The first digit is taken, or the point of a number written without its leading zero.
    ExpressionToken _scan_number(Origin origin, std::string digits, bool point_taken);
    Origin _here() const;
    [[noreturn]] void _fail(Origin origin, const std::string &message) const;

    const std::string &text;
    std::size_t position = 0;
    std::string source;
    PositionMap map;
    std::int32_t line;
    std::int32_t column;
    std::size_t map_index = 0;
    std::optional<ExpressionToken> current;
    std::optional<ExpressionToken> pending;
};

} // namespace Vantrel::Expressions
