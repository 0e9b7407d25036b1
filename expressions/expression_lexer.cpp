#include "expressions/expression_lexer.hpp"

#include <cstdio>

namespace Vantrel::Expressions {

ExpressionToken::ExpressionToken(Origin origin, ExpressionTokenType type, std::string data)
    : _origin(std::move(origin)), _type(type), _data(std::move(data)) {
    using enum ExpressionTokenType;
    VANTREL_ASSERT(!(type == TOKEN_SYMBOL || type == TOKEN_ID || type == TOKEN_METAVAR) || !_data.empty());
}

std::string ExpressionToken::to_string() const {
    switch (_type) {
    case ExpressionTokenType::TOKEN_LPAREN: return "symbol '('";
    case ExpressionTokenType::TOKEN_RPAREN: return "symbol ')'";
    case ExpressionTokenType::TOKEN_COMMA: return "symbol ','";
    case ExpressionTokenType::TOKEN_SYMBOL: return "symbol '" + _data + "'";
    case ExpressionTokenType::TOKEN_INTEGER: return "integer";
    case ExpressionTokenType::TOKEN_FIXED100: return "fixed100";
    case ExpressionTokenType::TOKEN_DOUBLE: return "double";
    case ExpressionTokenType::TOKEN_STRING: return "string";
    case ExpressionTokenType::TOKEN_ID: return "identifier '" + _data + "'";
    case ExpressionTokenType::TOKEN_METAVAR: return "metavar '" + _data + "'";
    case ExpressionTokenType::TOKEN_END: return "end of expression";
    }
    throw VANTREL_INTERNAL_ERROR("ExpressionToken " + std::to_string(static_cast<int>(_type)));
}

std::string describe_char(int c) {
    if (c == '\'') return "'\\''";
    if (c < 32 || c > 126) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "0x%02x", static_cast<unsigned>(c));
        return buffer;
    }
    return std::string("'") + static_cast<char>(c) + "'";
}

namespace {
bool _is_blank(int c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }
bool _is_digit(int c) { return c >= '0' && c <= '9'; }
bool _is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool _is_word(int c) { return _is_letter(c) || _is_digit(c) || c == '_'; }
} // namespace

ExpressionLexer::ExpressionLexer(const std::string &text_, const Origin &origin, PositionMap map_)
    : text(text_), source(origin.source), map(map_),
      line(origin.line == 0 ? 1 : static_cast<std::int32_t>(origin.line)),
      column(origin.column == 0 ? 1 : static_cast<std::int32_t>(origin.column)) {}

ExpressionLexer::ExpressionLexer(const std::string &text_, const Origin &origin, const std::int8_t *map_)
    : ExpressionLexer(text_, origin, map_ ? PositionMap(map_, text_.size()) : PositionMap()) {}

const ExpressionToken &ExpressionLexer::peek() {
    if (!pending) pending.emplace(_scan());
    return *pending;
}

const ExpressionToken &ExpressionLexer::next() {
    peek();
    current = std::move(pending);
    pending.reset();
    return *current;
}

int ExpressionLexer::next_char() {
    int c = peek_char();
    if (c < 0) return c;
    ++position;
    if (map.data()) {
        // An entry missing from a short map counts as one plain column.
        int entry = map_index < map.size() ? map[map_index] : 0;
        ++map_index;
        if (entry == -1) {
            ++line;
            column = 1;
        } else {
            column += entry + 1;
            if (column < 1) column = 1;
        }
    } else if (c == '\n') {
        ++line;
        column = 1;
    } else {
        ++column;
    }
    return c;
}

Origin ExpressionLexer::_here() const {
    return Origin(source, static_cast<std::uint32_t>(line), static_cast<std::uint32_t>(column));
}

void ExpressionLexer::_fail(Origin origin, const std::string &message) const {
    throw VantrelError(std::move(origin), message);
}

ExpressionToken ExpressionLexer::_scan() {
    using enum ExpressionTokenType;
    for (;;) {
        while (_is_blank(peek_char())) next_char();
        Origin origin = _here();
        int c = next_char();
        switch (c) {
        case -1: return ExpressionToken(std::move(origin), TOKEN_END, "");
        case '(': return ExpressionToken(std::move(origin), TOKEN_LPAREN, "");
        case ')': return ExpressionToken(std::move(origin), TOKEN_RPAREN, "");
        case ',': return ExpressionToken(std::move(origin), TOKEN_COMMA, "");
        case '/':
            if (peek_char() == '/') {
                next_char();
                for (int d = next_char(); d != -1 && d != '\n'; d = next_char()) {
                }
                continue; // scan again after the comment
            }
            return ExpressionToken(std::move(origin), TOKEN_SYMBOL, "/");
        case '!': {
            int d = peek_char();
            if (d == -1) _fail(std::move(origin), "'!' at end of expression");
            if (d != '=') _fail(std::move(origin), "Invalid sequence '!' " + describe_char(d));
            next_char();
            return ExpressionToken(std::move(origin), TOKEN_SYMBOL, "!=");
        }
        case '"': return _scan_string(std::move(origin));
        case '\'': {
            const std::size_t start = position;
            while (_is_word(peek_char())) next_char();
            if (position == start) _fail(std::move(origin), "Illegal single quote");
            return ExpressionToken(std::move(origin), TOKEN_METAVAR, text.substr(start, position - start));
        }
        case '*':
        case '+':
        case '-':
        case '=': return ExpressionToken(std::move(origin), TOKEN_SYMBOL, std::string(1, static_cast<char>(c)));
        case '<':
        case '>': {
            std::string symbol(1, static_cast<char>(c));
            if (peek_char() == '=') {
                next_char();
                symbol += '=';
            }
            return ExpressionToken(std::move(origin), TOKEN_SYMBOL, std::move(symbol));
        }
        case '.': return _scan_number(std::move(origin), "0", true);
        default: break;
        }
        if (_is_letter(c) || c == '_') {
            const std::size_t start = position - 1;
            while (_is_word(peek_char())) next_char();
            return ExpressionToken(std::move(origin), TOKEN_ID, text.substr(start, position - start));
        }
        if (_is_digit(c)) return _scan_number(std::move(origin), std::string(1, static_cast<char>(c)), false);
        _fail(_here(), "Invalid character " + describe_char(c));
    }
}

ExpressionToken ExpressionLexer::_scan_string(Origin origin) {
    std::string data;
    for (;;) {
        int c = next_char();
        if (c == -1 || c == '\n') _fail(std::move(origin), "Unterminated string");
        if (c == '"') return ExpressionToken(std::move(origin), ExpressionTokenType::TOKEN_STRING, std::move(data));
        if (c != '\\') {
            data += static_cast<char>(c);
            continue;
        }
        int e = next_char();
        if (e == '\r') {
            int f = next_char();
            if (f != '\n') _fail(_here(), "Invalid sequence '\\' '\\r' " + describe_char(f) + " in string");
            e = '\n';
        }
        switch (e) {
        case '\n':
        case '"':
        case '\\': data += static_cast<char>(e); break;
        case 'n': data += '\n'; break;
        case 't': data += '\t'; break;
        default: _fail(_here(), "Invalid sequence '\\' " + describe_char(e) + " in string");
        }
    }
}

ExpressionToken ExpressionLexer::_scan_number(Origin origin, std::string digits, bool point_taken) {
    using enum ExpressionTokenType;
    if (!point_taken) {
        const std::size_t start = position;
        while (_is_digit(peek_char())) next_char();
        digits.append(text, start, position - start);
        if (peek_char() == '.') {
            next_char();
            point_taken = true;
        }
    }
    ExpressionTokenType type = TOKEN_INTEGER;
    if (point_taken) {
        if (!_is_digit(peek_char())) _fail(_here(), "The '.' in a number must be followed by at least one digit");
        const std::size_t start = position;
        while (_is_digit(peek_char())) next_char();
        const std::string decimals = text.substr(start, position - start);
        if (decimals.size() == 1) {
            digits += decimals;
            digits += '0';
            type = TOKEN_FIXED100;
        } else if (decimals.size() == 2) {
            digits += decimals;
            type = TOKEN_FIXED100;
        } else {
            digits += '.';
            digits += decimals;
            type = TOKEN_DOUBLE;
        }
    }
    int after = peek_char();
    if (_is_letter(after) || after == '_')
        _fail(_here(), "Invalid character " + describe_char(after) + " immediately after a number");
    return ExpressionToken(std::move(origin), type, std::move(digits));
}

} // namespace Vantrel::Expressions
