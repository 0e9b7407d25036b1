// The lexical layer of SDL: tokens with origins, read from a text and refill chunks.
#pragma once

#include "common/vantrel_error.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Vantrel::SDL {

// Token kinds; the codes are part of the language's messages and must not change.
enum SDLTokenType : std::uint8_t {
    TOKEN_NEWLINE = 0,
    TOKEN_LEFT_BRACE = 1,
    TOKEN_RIGHT_BRACE = 2,
    TOKEN_EQUALS = 3,
    TOKEN_COMMENT = 4,
    TOKEN_INTEGER = 5,
    TOKEN_FIXED100 = 6,
    TOKEN_DOUBLE = 7,
    TOKEN_STRING = 8,
    TOKEN_EXPRESSION = 9,
    TOKEN_BOOLEAN = 10,
    TOKEN_NULL = 11,
    TOKEN_ID = 12,
    TOKEN_EOF = 13,
};

// True for the tokens that make a value of a tag or attribute.
inline bool is_value_token(SDLTokenType type) {
    return type >= TOKEN_INTEGER && type <= TOKEN_NULL;
}

class SDLToken {
public:
    // Marks: one entry per byte of an expression token's text (0 the byte stood for itself,
    // 1 it came from a two-byte escape, -1 a newline that stands for a line break).
    SDLToken(SDLTokenType type, Origin origin, std::vector<std::int8_t> marks, std::string data);

    SDLTokenType type() const { return _type; }
    const Origin &origin() const { return _origin; }
    const std::vector<std::int8_t> &marks() const { return _marks; }
    const std::string &data() const { return _data; }
    // For expression tokens: the columns from the token's origin (its opening backquote) to the
    // first byte of the text, 1 or 3 when the text opens with three backquotes.
    std::uint32_t text_offset() const { return _text_offset; }

    // The description used in messages: "newline", "symbol '{'", "identifier 'x'", ...
    std::string to_string() const;

private:
    friend class SDLLexer;
    SDLToken() = default;

    SDLTokenType _type = TOKEN_EOF;
    Origin _origin;
    std::vector<std::int8_t> _marks;
    std::string _data;
    std::uint32_t _text_offset = 1;
};

// A lexical error about a single byte that cannot be printed (outside 32..126). The parser turns
// it into an invalid-file error when it happens before the first line ends.
struct InvalidCharacterError : public VantrelError {
    InvalidCharacterError(Origin origin, const std::string &message)
        : VantrelError(std::move(origin), message) {}
};

// How a byte is shown in messages: 'c' for printable bytes, \' for the quote, 0x%02x otherwise,
// 0xffffffff for the end of input (-1).
std::string describe_sdl_byte(int byte);

class SDLLexer {
public:
    using Refill = std::function<std::optional<std::string>()>;

    // `text` is read first and must outlive the lexer; `refill` supplies further chunks (an empty
    // chunk or none ends the input) and may be empty.
    SDLLexer(const std::string &text, std::string source, Refill refill);
    // The lexer keeps a reference to its text: a temporary would dangle.
    SDLLexer(std::string &&text, std::string source, Refill refill) = delete;

    SDLLexer(const SDLLexer &) = delete;
    SDLLexer &operator=(const SDLLexer &) = delete;

    // Scans the next token and returns it; the pointer stays valid until the next call. After the
    // end of input every call returns an end-of-file token. Lexical errors are thrown from here.
    const SDLToken *next_token();

    // Whether a newline token has been returned yet.
    bool newline_seen() const { return _newline_seen; }

    const std::string &source() const { return _source; }

private:
    static constexpr int END = -1;

    int _peek() {
        if (_pos != _end) [[likely]]
            return *_pos;
        return _peek_slow();
    }
    int _take() {
        if (_pos == _end && _peek_slow() == END) return END;
        unsigned char c = *_pos++;
        if (c == '\n') {
            ++_line;
            _column = 1;
        } else {
            ++_column;
        }
        return c;
    }
    int _peek_slow();

    Origin _here() const { return Origin(_source, _line, _column); }
    [[noreturn]] void _fail(const Origin &origin, const std::string &message) const;
    // A single-byte error: InvalidCharacterError when the byte cannot be printed.
    [[noreturn]] void _fail_byte(const Origin &origin, const std::string &message, int byte) const;

    void _scan(SDLToken &token);
    void _line_comment(SDLToken &token);
    void _block_comment(SDLToken &token);
    void _number(SDLToken &token, bool negative, int first_digit);
    void _identifier(SDLToken &token, int first);
    void _string(SDLToken &token);
    void _expression(SDLToken &token);

    const std::string &_text;
    bool _in_chunk = false;
    std::string _chunk;
    const unsigned char *_pos = nullptr;
    const unsigned char *_end = nullptr;
    std::string _source;
    std::uint32_t _line = 1;
    std::uint32_t _column = 1;
    std::uint32_t _token_line = 1;
    std::uint32_t _token_column = 1;
    std::optional<SDLToken> _current;
    bool _newline_seen = false;
    bool _input_done = false;
    Refill _refill;
};

// Whether the bytes are well-formed UTF-8 over their whole length (no overlong forms, no
// surrogates, nothing above U+10FFFF). NUL bytes are valid characters and do not end the check.
bool is_valid_utf8(const char *data, std::size_t size);

} // namespace Vantrel::SDL
