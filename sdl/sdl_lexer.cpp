#include "sdl/sdl_lexer.hpp"

#include <cstdio>

namespace Vantrel::SDL {

namespace {

inline bool _is_digit(int c) { return c >= '0' && c <= '9'; }
inline bool _is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool _is_id_start(int c) { return _is_letter(c) || c == '_'; }
inline bool _is_id_char(int c) {
    return _is_letter(c) || _is_digit(c) || c == '_' || c == '-' || c == '.';
}
inline bool _is_printable(int c) { return c >= 32 && c <= 126; }

} // namespace

std::string describe_sdl_byte(int byte) {
    if (byte == '\'') return "'\\''";
    char buffer[16];
    if (byte >= 32 && byte <= 126) {
        std::snprintf(buffer, sizeof buffer, "'%c'", byte);
    } else {
        std::snprintf(buffer, sizeof buffer, "0x%02x", static_cast<unsigned>(byte));
    }
    return buffer;
}

bool is_valid_utf8(const char *data, std::size_t size) {
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    const auto *end = p + size;
    while (p != end) {
        unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        std::size_t length;
        unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0) low = 0xA0;      // no overlong forms
            else if (c == 0xED) high = 0x9F; // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0) low = 0x90;      // no overlong forms
            else if (c == 0xF4) high = 0x8F; // nothing above U+10FFFF
        } else {
            return false;
        }
        if (static_cast<std::size_t>(end - p) < length) return false;
        if (p[1] < low || p[1] > high) return false;
        for (std::size_t i = 2; i < length; ++i) {
            if (p[i] < 0x80 || p[i] > 0xBF) return false;
        }
        p += length;
    }
    return true;
}

SDLToken::SDLToken(SDLTokenType type, Origin origin, std::vector<std::int8_t> marks, std::string data)
    : _type(type), _origin(std::move(origin)), _marks(std::move(marks)), _data(std::move(data)) {
    VANTREL_ASSERT(type != TOKEN_ID || !_data.empty());
}

std::string SDLToken::to_string() const {
    switch (_type) {
    case TOKEN_NEWLINE: return "newline";
    case TOKEN_LEFT_BRACE: return "symbol '{'";
    case TOKEN_RIGHT_BRACE: return "symbol '}'";
    case TOKEN_EQUALS: return "symbol '='";
    case TOKEN_COMMENT: return "comment";
    case TOKEN_INTEGER: return "integer";
    case TOKEN_FIXED100: return "fixed100";
    case TOKEN_DOUBLE: return "double";
    case TOKEN_STRING: return "string";
    case TOKEN_EXPRESSION: return "expression";
    case TOKEN_BOOLEAN: return "boolean";
    case TOKEN_NULL: return "null";
    case TOKEN_ID: return "identifier '" + _data + "'";
    case TOKEN_EOF: return "end of file";
    }
    throw VANTREL_INTERNAL_ERROR("SDLToken " + std::to_string(static_cast<unsigned>(_type)));
}

SDLLexer::SDLLexer(const std::string &text, std::string source, Refill refill)
    : _text(text), _source(std::move(source)), _refill(std::move(refill)) {
    _pos = reinterpret_cast<const unsigned char *>(_text.data());
    _end = _pos + _text.size();
}

// Called when the current buffer is used up: moves on to the chunk, then to refills.
int SDLLexer::_peek_slow() {
    while (_pos == _end) {
        if (_input_done) return END;
        if (!_in_chunk) {
            // The initial text is done; the chunk is empty until the first refill.
            _in_chunk = true;
            _pos = _end = reinterpret_cast<const unsigned char *>(_chunk.data());
            continue;
        }
        std::optional<std::string> next;
        if (_refill) next = _refill();
        if (!next || next->empty()) {
            _input_done = true;
            return END;
        }
        _chunk = std::move(*next);
        _pos = reinterpret_cast<const unsigned char *>(_chunk.data());
        _end = _pos + _chunk.size();
    }
    return *_pos;
}

void SDLLexer::_fail(const Origin &origin, const std::string &message) const {
    throw VantrelError(origin, message);
}

void SDLLexer::_fail_byte(const Origin &origin, const std::string &message, int byte) const {
    if (byte != END && !_is_printable(byte)) throw InvalidCharacterError(origin, message);
    throw VantrelError(origin, message);
}

const SDLToken *SDLLexer::next_token() {
    if (!_current) {
        _current.emplace(SDLToken());
        _current->_origin.source = _source;
    }
    _scan(*_current);
    if (_current->_type == TOKEN_NEWLINE) _newline_seen = true;
    return &*_current;
}

void SDLLexer::_scan(SDLToken &token) {
    token._data.clear();
    token._marks.clear();
    for (;;) {
        int c = _peek();
        if (c == ' ' || c == '\t' || c == '\r') {
            _take();
            continue;
        }
        break;
    }
    _token_line = _line;
    _token_column = _column;
    token._origin.line = _line;
    token._origin.column = _column;

    int c = _take();
    switch (c) {
    case END:
        token._type = TOKEN_EOF;
        return;
    case '\n':
        token._type = TOKEN_NEWLINE;
        token._data.push_back('\n');
        return;
    case '{':
        token._type = TOKEN_LEFT_BRACE;
        token._data.push_back('{');
        return;
    case '}':
        token._type = TOKEN_RIGHT_BRACE;
        token._data.push_back('}');
        return;
    case '=':
        token._type = TOKEN_EQUALS;
        token._data.push_back('=');
        return;
    case '#':
        token._data.push_back('#');
        _line_comment(token);
        return;
    case '-': {
        int next = _take();
        if (next == END) _fail(_here(), "'-' at end of file");
        if (next == '-') {
            token._data.append("--");
            _line_comment(token);
            return;
        }
        if (_is_digit(next)) {
            _number(token, true, next);
            return;
        }
        _fail_byte(_here(), "Invalid sequence '-' " + describe_sdl_byte(next), next);
    }
    case '/': {
        int next = _take();
        if (next == END) _fail(_here(), "'/' at end of file");
        if (next == '/') {
            token._data.append("//");
            _line_comment(token);
            return;
        }
        if (next == '*') {
            token._data.append("/*");
            _block_comment(token);
            return;
        }
        _fail_byte(_here(), "Invalid sequence '/' " + describe_sdl_byte(next), next);
    }
    case '"':
        _string(token);
        return;
    case '`':
        _expression(token);
        return;
    default:
        break;
    }
    if (_is_id_start(c)) {
        _identifier(token, c);
        return;
    }
    if (_is_digit(c)) {
        _number(token, false, c);
        return;
    }
    _fail_byte(_here(), "Invalid character " + describe_sdl_byte(c), c);
}

// The introducer is already in the text; the comment runs to and including its newline.
void SDLLexer::_line_comment(SDLToken &token) {
    token._type = TOKEN_COMMENT;
    std::string &data = token._data;
    for (;;) {
        int c = _take();
        if (c == END) return;
        if (c == '\n') {
            data.push_back('\n');
            return;
        }
        if (c == '\r') {
            int next = _take();
            if (next == '\n') {
                data.push_back('\n');
                return;
            }
            data.push_back('\r');
            if (next == END) return;
            data.push_back(static_cast<char>(next));
            continue;
        }
        data.push_back(static_cast<char>(c));
    }
}

void SDLLexer::_block_comment(SDLToken &token) {
    token._type = TOKEN_COMMENT;
    std::string &data = token._data;
    Origin start(_source, _token_line, _token_column);
    for (;;) {
        int c = _take();
        if (c == END) _fail(start, "Unterminated comment");
        data.push_back(static_cast<char>(c));
        if (c == '*' && _peek() == '/') {
            _take();
            data.push_back('/');
            break;
        }
    }
    for (;;) {
        int c = _peek();
        if (c == ' ' || c == '\t' || c == '\r') {
            _take();
            continue;
        }
        break;
    }
    int c = _take();
    if (c == END) return;
    if (c == '\n') {
        data.push_back('\n');
        return;
    }
    _fail(_here(), "Invalid character " + describe_sdl_byte(c) + " after comment terminator '*/'");
}

void SDLLexer::_number(SDLToken &token, bool negative, int first_digit) {
    std::string &data = token._data;
    if (negative) data.push_back('-');
    data.push_back(static_cast<char>(first_digit));
    while (_is_digit(_peek())) data.push_back(static_cast<char>(_take()));
    token._type = TOKEN_INTEGER;
    if (_peek() == '.') {
        _take();
        if (!_is_digit(_peek())) _fail(_here(), "The '.' in a number must be followed by at least one digit");
        std::size_t point = data.size();
        while (_is_digit(_peek())) data.push_back(static_cast<char>(_take()));
        std::size_t fraction = data.size() - point;
        if (fraction == 1) {
            data.push_back('0');
            token._type = TOKEN_FIXED100;
        } else if (fraction == 2) {
            token._type = TOKEN_FIXED100;
        } else {
            data.insert(point, 1, '.');
            token._type = TOKEN_DOUBLE;
        }
    }
    int next = _peek();
    if (next == END || next == ' ' || next == '\t' || next == '\r' || next == '\n') return;
    _fail_byte(_here(), "Invalid character " + describe_sdl_byte(next) + " immediately after a number", next);
}

void SDLLexer::_identifier(SDLToken &token, int first) {
    std::string &data = token._data;
    data.push_back(static_cast<char>(first));
    while (_is_id_char(_peek())) data.push_back(static_cast<char>(_take()));
    int next = _peek();
    if (!(next == END || next == ' ' || next == '\t' || next == '\r' || next == '\n' || next == '=')) {
        _fail_byte(_here(), "Invalid character " + describe_sdl_byte(next) + " immediately after an identifier",
                   next);
    }
    if (data == "true" || data == "false") {
        token._type = TOKEN_BOOLEAN;
    } else if (data == "null") {
        token._type = TOKEN_NULL;
    } else {
        token._type = TOKEN_ID;
    }
}

void SDLLexer::_string(SDLToken &token) {
    token._type = TOKEN_STRING;
    std::string &data = token._data;
    Origin start(_source, _token_line, _token_column);
    for (;;) {
        int c = _take();
        if (c == END || c == '\n') _fail(start, "Unterminated string");
        if (c == '"') break;
        if (c != '\\') {
            data.push_back(static_cast<char>(c));
            continue;
        }
        int e = _take();
        switch (e) {
        case 'n': data.push_back('\n'); break;
        case 't': data.push_back('\t'); break;
        case '"': data.push_back('"'); break;
        case '\\': data.push_back('\\'); break;
        case '\n': data.push_back('\n'); break;
        case END: _fail(start, "Unterminated string");
        case '\r': {
            int next = _take();
            if (next != '\n') {
                _fail(_here(), "Invalid escape sequence '\\' '\r' " + describe_sdl_byte(next) + " in string");
            }
            data.push_back('\n');
            break;
        }
        default:
            _fail(_here(), "Invalid escape sequence '\\' " + describe_sdl_byte(e) + " in string");
        }
    }
    if (_peek() == '"') {
        // A quote right after the closing quote continues the string as raw multiline text up
        // to three quotes in a row.
        _take();
        for (;;) {
            int c = _take();
            if (c == END) _fail(start, "Unterminated multiline string");
            if (c == '"') {
                if (_peek() == '"') {
                    _take();
                    if (_peek() == '"') {
                        _take();
                        break;
                    }
                    data.append("\"\"");
                } else {
                    data.push_back('"');
                }
                continue;
            }
            if (c == '\r') {
                int next = _take();
                if (next == '\n') {
                    data.push_back('\n');
                    continue;
                }
                data.push_back('\r');
                if (next != END) data.push_back(static_cast<char>(next));
                continue;
            }
            data.push_back(static_cast<char>(c));
        }
    }
    // The whole text is checked, raw multiline text included and NUL bytes not ending the check:
    // every string value read from SDL is valid UTF-8, so a written tree reads back.
    if (!is_valid_utf8(data.data(), data.size())) _fail(start, "Invalid UTF-8 in string");
}

void SDLLexer::_expression(SDLToken &token) {
    token._type = TOKEN_EXPRESSION;
    std::string &data = token._data;
    std::vector<std::int8_t> &marks = token._marks;
    Origin start(_source, _token_line, _token_column);
    auto put = [&](int c, std::int8_t mark) {
        data.push_back(static_cast<char>(c));
        marks.push_back(mark);
    };
    for (;;) {
        int c = _take();
        if (c == END || c == '\n') _fail(start, "Unterminated expression");
        if (c == '`') break;
        if (c != '\\') {
            put(c, 0);
            continue;
        }
        int e = _take();
        switch (e) {
        case '`': put('`', 1); break;
        case '\\': put('\\', 1); break;
        case 'n': put('\n', 1); break;
        case 't': put('\t', 1); break;
        case '\n': put('\n', -1); break;
        case END: _fail(start, "Unterminated expression");
        case '\r': {
            int next = _take();
            if (next != '\n') {
                _fail(_here(), "Invalid escape sequence '\\' '\r' " + describe_sdl_byte(next) + " in expression");
            }
            put('\n', -1);
            break;
        }
        default:
            _fail(_here(), "Invalid escape sequence '\\' " + describe_sdl_byte(e) + " in expression");
        }
    }
    token._text_offset = 1;
    if (_peek() == '`') {
        _take();
        // The two backquotes between the parts take columns of their own: the position map
        // carries them on the byte before them, or the text starts three columns in.
        if (marks.empty()) {
            token._text_offset = 3;
        } else if (marks.back() >= 0) {
            marks.back() = static_cast<std::int8_t>(marks.back() + 2);
        }
        for (;;) {
            int c = _take();
            if (c == END) _fail(start, "Unterminated multiline expression");
            if (c == '`') {
                if (_peek() == '`') {
                    _take();
                    if (_peek() == '`') {
                        _take();
                        break;
                    }
                    put('`', 0);
                    put('`', 0);
                } else {
                    put('`', 0);
                }
                continue;
            }
            if (c == '\n') {
                put('\n', -1);
                continue;
            }
            if (c == '\r') {
                int next = _take();
                if (next == '\n') {
                    put('\n', -1);
                    continue;
                }
                put('\r', 0);
                if (next != END) put(next, 0);
                continue;
            }
            put(c, 0);
        }
    }
}

} // namespace Vantrel::SDL
