#include "engine/objlang/ofile_lexer.hpp"

#include "engine/base/fatal_error.hpp"
#include "engine/base/object.hpp"

#include <array>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace Vantrel::Base {

namespace {

// The substitution of scrambled input: the k-th character of the first list becomes the k-th
// character of the second. Both lists hold the 96 characters from blank to DEL, so the
// substitution is a permutation; "~" becomes "/", so a first line "~~..." reads as a comment,
// and "kretch_" becomes "Version".
constexpr char _plain_chars[] =
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~\177";
constexpr char _scrambled_chars[] = "N 7v)x[5~X$,wg}-WuCc*%;_2Qm0SBG:]P?jpf(k^\"J6UORl"
                                    "1Ktd|ay<qYZ4{T+nA>ziLrHMoD9V@Fb\\#8ehs3`\177E'.!I=/&";
static_assert(sizeof _plain_chars == 97 && sizeof _scrambled_chars == 97);

const std::array<unsigned char, 256> &_substitution() {
    // Built once, by the first reader that needs it (thread-safe static initialisation).
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t{};
        for (int i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i);
        for (std::size_t k = 0; k + 1 < sizeof _plain_chars; ++k)
            t[static_cast<unsigned char>(_plain_chars[k])] = static_cast<unsigned char>(_scrambled_chars[k]);
        return t;
    }();
    return table;
}

inline bool _is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool _is_digit(int c) { return c >= '0' && c <= '9'; }
inline bool _is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool _is_word_char(int c) { return _is_letter(c) || _is_digit(c) || c == '#' || c == '_'; }
inline char _lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The current character without consuming it, reading pieces as needed; -1 at the end.
inline int _peek(ofile_lexer *lx) {
    while (lx->position >= lx->end) {
        if (lx->at_end || ofile_lex_read_piece(lx) == nullptr) {
            lx->at_end = true;
            return -1;
        }
    }
    return static_cast<unsigned char>(*lx->position);
}

inline void _advance(ofile_lexer *lx) { ++lx->position; }

// Consumes the current character, counting a line feed.
inline void _consume_counting(ofile_lexer *lx) {
    if (*lx->position == '\n') ++lx->line;
    ++lx->position;
}

// Skips the rest of a `//` comment (both slashes consumed): a line feed ends it and is counted,
// a carriage return ends it uncounted, the end of the input ends it.
void _skip_comment(ofile_lexer *lx) {
    for (;;) {
        const int c = _peek(lx);
        if (c < 0) return;
        _advance(lx);
        if (c == '\n') {
            ++lx->line;
            return;
        }
        if (c == '\r') return;
    }
}

// Skips a run of white space, counting line feeds.
void _skip_space(ofile_lexer *lx) {
    for (int c = _peek(lx); c >= 0 && _is_space(c); c = _peek(lx)) _consume_counting(lx);
}

// A growable text of a quoted string, on the run-time heap.
struct _Text {
    char *data = nullptr;
    std::size_t length = 0;
    std::size_t capacity = 0;
    ~_Text() { std::free(data); }
    // False when the text cannot grow.
    bool push(char c) {
        if (length + 1 >= capacity) {
            const std::size_t fresh = capacity == 0 ? 256 : capacity * 2;
            char *grown = static_cast<char *>(std::realloc(data, fresh));
            if (grown == nullptr) return false;
            data = grown;
            capacity = fresh;
        }
        data[length++] = c;
        return true;
    }
    char *take() {
        if (data == nullptr && !push('\0')) return nullptr;
        data[length] = '\0';
        char *out = data;
        data = nullptr;
        return out;
    }
};

// A string (delimiter '"') or a parameter string (delimiter '`'), the opening delimiter consumed.
std::int16_t _lex_quoted(ofile_lexer *lx, ofile_token *tok, char delimiter) {
    const bool param = delimiter == '`';
    const char *what = param ? "parameter string" : "quoted string";
    const std::size_t limit = param ? ofile_param_string_max : ofile_string_max;
    _Text text;
    for (;;) {
        int c = _peek(lx);
        if (c < 0) {
            ofile_lex_report(lx, "Syntax error on line %d.  End of file encountered in middle of %s.", lx->line,
                             param ? "parameter string" : "quoted string");
            lx->at_end = true;
            return tok->kind = OTK_ERROR;
        }
        if (c == '\r' || c == '\n') {
            ofile_lex_report(lx, "Syntax error on line %d.  %s spans across lines.", lx->line,
                             param ? "Parameter string" : "Quoted string");
            return tok->kind = OTK_ERROR;
        }
        _advance(lx);
        if (c == delimiter) {
            // Adjacent strings separated only by white space and comments are joined.
            bool joined = false;
            for (;;) {
                _skip_space(lx);
                const int d = _peek(lx);
                if (d == '/') {
                    _advance(lx);
                    if (_peek(lx) == '/') {
                        _advance(lx);
                        _skip_comment(lx);
                        continue;
                    }
                    --lx->position; // a single '/' stays in the input (the buffer keeps one
                                    // character of the previous piece for this)
                } else if (d == delimiter) {
                    _advance(lx);
                    joined = true;
                }
                break;
            }
            if (joined) continue;
            tok->text = text.take();
            if (tok->text == nullptr) raise_fatal_error("Out of memory");
            return tok->kind = param ? OTK_PARAM_STRING : OTK_STRING;
        }
        if (c == '\\') {
            const int d = _peek(lx);
            if (d < 0) continue; // reported as the end of the input above
            if (d == '\r' || d == '\n') {
                c = '\\'; // kept; the raw line break is then refused
            } else {
                _advance(lx);
                switch (d) {
                case '"':
                case '`':
                case '\\': c = d; break;
                case 'b': c = '\b'; break;
                case 'f': c = '\f'; break;
                case 'n': c = '\n'; break;
                case 'r': c = '\r'; break;
                case 't': c = '\t'; break;
                default:
                    if (d >= '0' && d <= '7') {
                        int value = d - '0';
                        for (int k = 1; k < 3; ++k) {
                            const int e = _peek(lx);
                            if (e < '0' || e > '7') break;
                            _advance(lx);
                            value = value * 8 + (e - '0');
                        }
                        c = value & 0xFF;
                    } else {
                        // A backslash before any other character is kept with it.
                        if (text.length >= limit || !text.push('\\')) goto too_long;
                        c = d;
                    }
                }
            }
        }
        if (text.length >= limit) goto too_long;
        if (!text.push(static_cast<char>(c))) {
            if (text.capacity == 0) {
                ofile_lex_report(lx, "Out of memory on line %d.  Cannot allocate space for long %s.", lx->line, what);
                return tok->kind = OTK_ERROR;
            }
            goto too_long;
        }
        continue;
    too_long:
        ofile_lex_report(lx, "Syntax error on line %d.  %s too long.", lx->line,
                         param ? "Parameter string" : "Quoted string");
        if (!param) return tok->kind = OTK_ERROR;
        // A parameter string ends with what it has; the character at the limit is dropped and
        // the rest of the text is read as further tokens.
        tok->text = text.take();
        if (tok->text == nullptr) raise_fatal_error("Out of memory");
        return tok->kind = OTK_PARAM_STRING;
    }
}

std::int16_t _lex_number(ofile_lexer *lx, ofile_token *tok) {
    char digits[ofile_number_max + 1];
    std::size_t n = 0;
    bool any_digit = false;
    bool point = false;
    for (int c = _peek(lx); c >= 0; c = _peek(lx)) {
        if (!(_is_digit(c) || c == '.' || (c == '-' && n == 0))) break;
        if (n == ofile_number_max) {
            ofile_lex_report(lx, "Syntax error on line %d.  Number contains too many characters.", lx->line);
            return tok->kind = OTK_ERROR;
        }
        any_digit = any_digit || _is_digit(c);
        point = point || c == '.';
        digits[n++] = static_cast<char>(c);
        _advance(lx);
    }
    if (!any_digit) {
        ofile_lex_report(lx, "Syntax error on line %d.  Number missing digits.", lx->line);
        return tok->kind = OTK_ERROR;
    }
    if (point) {
        // Locale-independent: the point is the decimal separator whatever the locale says.
        double value = 0.0;
        const auto r = std::from_chars(digits, digits + n, value);
        if (r.ec == std::errc::result_out_of_range) {
            ofile_lex_report(lx, "Syntax error on line %d.  Number out of range.", lx->line);
            return tok->kind = OTK_ERROR;
        }
        tok->decimal = value;
        return tok->kind = OTK_DECIMAL;
    }
    std::int32_t value = 0;
    const auto r = std::from_chars(digits, digits + n, value);
    if (r.ec != std::errc() || r.ptr != digits + n) {
        // Refused rather than wrapped into some other number.
        ofile_lex_report(lx, "Syntax error on line %d.  Number out of range.", lx->line);
        return tok->kind = OTK_ERROR;
    }
    tok->number = value;
    return tok->kind = OTK_INTEGER;
}

// A type code, the opening quote consumed: exactly four characters and a closing quote. The
// first character is the most significant byte; bytes are taken unsigned.
std::int16_t _lex_type_code(ofile_lexer *lx, ofile_token *tok) {
    std::uint32_t value = 0;
    for (int k = 0; k < 4; ++k) {
        const int c = _peek(lx);
        if (c < 0 || c == '\r' || c == '\n' || c == '\'') {
            if (c == '\'') _advance(lx);
            ofile_lex_report(lx, "Syntax error on line %d.  Premature end of type.", lx->line);
            return tok->kind = OTK_ERROR;
        }
        _advance(lx);
        value = (value << 8) | static_cast<std::uint32_t>(c);
    }
    const int c = _peek(lx);
    if (c >= 0 && c != '\r' && c != '\n') _advance(lx);
    if (c != '\'') {
        ofile_lex_report(lx, "Syntax error on line %d.  Malformed type expression.", lx->line);
        return tok->kind = OTK_ERROR;
    }
    tok->number = static_cast<std::int32_t>(value);
    return tok->kind = OTK_TYPE_CODE;
}

std::int16_t _classify(const std::string &lower) {
    // Whole words only: "#ifdef" is no `#if` and "android" no `and`.
    struct Keyword {
        const char *text;
        std::int16_t kind;
    };
    static constexpr Keyword keywords[] = {
        {"version", OTK_VERSION}, {"object", OTK_OBJECT}, {"charset", OTK_CHARSET}, {"or", OTK_OR},
        {"#if", OTK_IF},          {"#else", OTK_ELSE},    {"#endif", OTK_ENDIF},    {"and", OTK_AND},
    };
    for (const Keyword &k : keywords)
        if (lower == k.text) return k.kind;
    return OTK_NAME;
}

std::int16_t _lex_word(ofile_lexer *lx, ofile_token *tok) {
    char word[ofile_word_keep + 1];
    std::size_t n = 0;
    for (int c = _peek(lx); c >= 0 && _is_word_char(c); c = _peek(lx)) {
        if (n < ofile_word_keep) word[n++] = static_cast<char>(c);
        _advance(lx);
    }
    word[n] = '\0';
    const std::int64_t offset = ofile_lex_intern(lx, word, n);
    if (offset < 0) return tok->kind = OTK_ERROR;
    tok->number = static_cast<std::int32_t>(offset);
    std::string lower(word, n);
    for (char &ch : lower) ch = _lower(ch);
    return tok->kind = _classify(lower);
}

void _load_names(ofile_lexer *lx) {
    lx->names_loaded = true;
    const obj_context *c = lx->context;
    if (c == nullptr || c->name_pool == nullptr) return;
    for (std::uint32_t at = 0; at < c->name_pool_used;) {
        const char *entry = c->name_pool + at;
        const std::size_t len = strnlen(entry, c->name_pool_used - at);
        std::string lower(entry, len);
        for (char &ch : lower) ch = _lower(ch);
        lx->names.emplace(std::move(lower), at); // the first spelling wins
        at += static_cast<std::uint32_t>(len + 1);
    }
}

} // namespace

void ofile_emit(const ofile_message_sink *sink, const char *text) {
    if (sink != nullptr && sink->emit != nullptr) sink->emit(sink->user, text);
}

namespace {
int _text_read(char *buffer, int capacity, ofile_line_source *self) {
    auto *s = reinterpret_cast<ofile_text_source *>(self);
    if (capacity <= 0) return 0;
    std::size_t n = 0;
    const std::size_t room = static_cast<std::size_t>(capacity) - 1;
    while (n < room && s->position < s->length && s->text[s->position] != '\0') buffer[n++] = s->text[s->position++];
    buffer[n] = '\0';
    return static_cast<int>(n);
}

int _byte_read(char *buffer, int capacity, ofile_line_source *self) {
    auto *s = reinterpret_cast<ofile_byte_source *>(self);
    if (capacity < 2) return 0;
    char c = 0;
    if (s->read_byte(s->user, &c) != 1) {
        buffer[0] = '\0';
        return 0;
    }
    buffer[0] = c;
    buffer[1] = '\0';
    return 1;
}
} // namespace

void ofile_text_source_init(ofile_text_source *source, const char *text, std::size_t length) {
    source->base.read = _text_read;
    source->text = text != nullptr ? text : "";
    source->length = text != nullptr ? length : 0;
    source->position = 0;
}

void ofile_byte_source_init(ofile_byte_source *source, int (*read_byte)(void *, char *), void *user) {
    source->base.read = _byte_read;
    source->read_byte = read_byte;
    source->user = user;
}

void ofile_token_free(ofile_token *token) {
    std::free(token->text);
    token->text = nullptr;
}

void ofile_translate_chars(char *buffer, std::size_t length) {
    const auto &table = _substitution();
    for (std::size_t i = 0; i < length; ++i)
        buffer[i] = static_cast<char>(table[static_cast<unsigned char>(buffer[i])]);
}

void ofile_lex_init(obj_context *context, ofile_line_source *source, const ofile_message_sink *messages,
                    ofile_lexer *lx) {
    lx->position = lx->end = lx->buffer;
    lx->buffer[0] = '\0';
    lx->line = 1;
    lx->at_end = false;
    lx->first_piece_seen = false;
    lx->scrambled = false;
    lx->has_pushed = false;
    ofile_token_free(&lx->pushed);
    lx->pushed = ofile_token{};
    lx->source = source;
    lx->messages = messages;
    lx->context = context;
    lx->names.clear();
    lx->names_loaded = false;
    lx->depth = 0;
    lx->conditions = nullptr;
    lx->open_conditions = 0;
    lx->type_code = 0;
    lx->charset = 1208;
}

char *ofile_lex_read_piece(ofile_lexer *lx) {
    if (lx->at_end || lx->source == nullptr) return nullptr;
    char *dest = lx->buffer;
    int capacity = ofile_lex_buffer_size;
    if (lx->first_piece_seen) {
        // Later pieces go behind the first byte, which keeps the last character of the previous
        // piece so that a look-ahead across the boundary can step back by one.
        lx->buffer[0] = lx->end > lx->buffer ? lx->end[-1] : lx->buffer[0];
        ++dest;
        --capacity;
    }
    dest[0] = '\0';
    const int n = lx->source->read(dest, capacity, lx->source);
    if (n <= 0) {
        dest[0] = '\0';
        lx->position = lx->end = dest;
        return nullptr;
    }
    dest[capacity - 1] = '\0';
    const std::size_t length = std::strlen(dest);
    if (!lx->first_piece_seen) {
        lx->first_piece_seen = true;
        if (std::strncmp(dest, "~~", 2) == 0 || std::strncmp(dest, "kretch_", 7) == 0) lx->scrambled = true;
    }
    if (lx->scrambled) ofile_translate_chars(dest, length);
    lx->position = dest;
    lx->end = dest + length;
    return dest;
}

void ofile_lex_report(ofile_lexer *lx, const char *format, ...) {
    if (lx->messages == nullptr || lx->messages->emit == nullptr) return;
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ofile_emit(lx->messages, text);
}

const char *ofile_lex_name(const ofile_lexer *lx, const ofile_token *token) {
    if (lx->context == nullptr || lx->context->name_pool == nullptr || token->number < 0 ||
        static_cast<std::uint32_t>(token->number) >= lx->context->name_pool_used)
        return "";
    return lx->context->name_pool + token->number;
}

std::int64_t ofile_lex_intern(ofile_lexer *lx, const char *word, std::size_t length) {
    obj_context *c = lx->context;
    if (c == nullptr || c->name_pool == nullptr) return -1;
    if (!lx->names_loaded) _load_names(lx);
    std::string lower(word, length);
    for (char &ch : lower) ch = _lower(ch);
    if (auto it = lx->names.find(lower); it != lx->names.end()) return it->second;
    // Appended with its NUL; offsets stay below 2^31 so that a token can carry them.
    const std::uint64_t needed = std::uint64_t{c->name_pool_used} + length + 1;
    if (needed > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return -1;
    if (needed > c->name_pool_capacity) {
        std::uint64_t fresh = std::max<std::uint64_t>(needed, std::uint64_t{c->name_pool_capacity} * 2);
        fresh = std::min<std::uint64_t>(fresh, static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()));
        char *grown = static_cast<char *>(std::realloc(c->name_pool, fresh));
        if (grown == nullptr) return -1;
        c->name_pool = grown;
        c->name_pool_capacity = static_cast<std::uint32_t>(fresh);
    }
    const std::uint32_t at = c->name_pool_used;
    std::memcpy(c->name_pool + at, word, length);
    c->name_pool[at + length] = '\0';
    c->name_pool_used = static_cast<std::uint32_t>(needed);
    lx->names.emplace(std::move(lower), at);
    return at;
}

std::int16_t ofile_lex_next(ofile_lexer *lx, ofile_token *tok) {
    *tok = ofile_token{};
    if (lx->has_pushed) {
        *tok = lx->pushed;
        lx->pushed = ofile_token{};
        lx->has_pushed = false;
        return tok->kind == OTK_PARAM_STRING ? std::int16_t{OTK_STRING} : tok->kind;
    }
    if (lx->at_end && lx->position >= lx->end) return tok->kind = OTK_END;
    for (;;) {
        const int c = _peek(lx);
        if (c < 0) return tok->kind = OTK_END;
        switch (c) {
        case ' ':
        case '\t':
        case '\r':
        case '\n': _skip_space(lx); continue;
        case 0x1A: // control-Z ends the input
            lx->at_end = true;
            lx->position = lx->end;
            return tok->kind = OTK_END;
        case '/':
            _advance(lx);
            if (_peek(lx) == '/') {
                _advance(lx);
                _skip_comment(lx);
                continue;
            }
            ofile_lex_report(lx, "Syntax character:  Unrecognized character %c (0x%02X) on line %d", '/', '/',
                             lx->line);
            return tok->kind = OTK_ERROR;
        case '{': _advance(lx); return tok->kind = OTK_LBRACE;
        case '}': _advance(lx); return tok->kind = OTK_RBRACE;
        case ';': _advance(lx); return tok->kind = OTK_SEMICOLON;
        case ',': _advance(lx); return tok->kind = OTK_COMMA;
        case '=': _advance(lx); return tok->kind = OTK_EQUALS;
        case '(': _advance(lx); return tok->kind = OTK_LPAREN;
        case ')': _advance(lx); return tok->kind = OTK_RPAREN;
        case '!':
        case '<':
        case '>': {
            _advance(lx);
            const bool equal = _peek(lx) == '=';
            if (equal) _advance(lx);
            if (c == '!') return tok->kind = equal ? OTK_NOT_EQUAL : OTK_NOT;
            if (c == '<') return tok->kind = equal ? OTK_LESS_EQUAL : OTK_LESS;
            return tok->kind = equal ? OTK_GREATER_EQUAL : OTK_GREATER;
        }
        case '"': _advance(lx); return _lex_quoted(lx, tok, '"');
        case '`': {
            _advance(lx);
            const std::int16_t kind = _lex_quoted(lx, tok, '`');
            return kind == OTK_PARAM_STRING ? std::int16_t{OTK_STRING} : kind;
        }
        case '\'': _advance(lx); return _lex_type_code(lx, tok);
        default: break;
        }
        if (c == '.' || c == '-' || _is_digit(c)) return _lex_number(lx, tok);
        if (_is_letter(c) || c == '#' || c == '_') return _lex_word(lx, tok);
        _advance(lx);
        ofile_lex_report(lx, "Syntax character:  Unrecognized character %c (0x%02X) on line %d", c, c, lx->line);
        return tok->kind = OTK_ERROR;
    }
}

void ofile_lex_push_back(ofile_lexer *lx, ofile_token *tok) {
    if (lx->has_pushed) raise_internal_error("Double push in lex");
    lx->pushed = *tok;
    *tok = ofile_token{}; // the slot owns the text now
    lx->has_pushed = true;
}

std::int16_t ofile_lex_skip_to(ofile_lexer *lx, ofile_token *tok, std::int16_t wanted) {
    *tok = ofile_token{};
    if (lx->has_pushed) {
        ofile_token pushed = lx->pushed;
        lx->pushed = ofile_token{};
        lx->has_pushed = false;
        if (pushed.kind == wanted) {
            *tok = pushed;
            return tok->kind;
        }
        ofile_token_free(&pushed);
    }
    if (lx->at_end && lx->position >= lx->end) return tok->kind = OTK_END;
    for (;;) {
        const int c = _peek(lx);
        if (c < 0) return tok->kind = OTK_END;
        if (_is_space(c)) {
            _consume_counting(lx);
            continue;
        }
        switch (c) {
        case '/':
            _advance(lx);
            if (_peek(lx) == '/') {
                _advance(lx);
                _skip_comment(lx);
            }
            continue;
        case '"':
            _advance(lx);
            for (int d = _peek(lx); d >= 0; d = _peek(lx)) {
                _consume_counting(lx);
                if (d == '\\') {
                    if (_peek(lx) >= 0) _consume_counting(lx);
                } else if (d == '"' || d == '\n') {
                    break;
                }
            }
            continue;
        case '\'':
            _advance(lx);
            for (int k = 0; k < 5 && _peek(lx) >= 0; ++k) _consume_counting(lx);
            continue;
        case ';':
        case ',':
        case '=':
        case '{':
        case '}': {
            _advance(lx);
            const std::int16_t kind = c == ';'   ? OTK_SEMICOLON
                                      : c == ',' ? OTK_COMMA
                                      : c == '=' ? OTK_EQUALS
                                      : c == '{' ? OTK_LBRACE
                                                 : OTK_RBRACE;
            if (kind == wanted) return tok->kind = kind;
            continue;
        }
        default: break;
        }
        if (_is_digit(c) || c == '-' || c == '.') {
            for (int d = _peek(lx); d >= 0 && (_is_digit(d) || d == '-' || d == '.'); d = _peek(lx)) _advance(lx);
            continue;
        }
        if (_is_letter(c)) {
            char word[8];
            std::size_t n = 0;
            for (int d = _peek(lx); d >= 0 && (_is_letter(d) || _is_digit(d) || d == '_'); d = _peek(lx)) {
                if (n < sizeof word) word[n] = static_cast<char>(d);
                ++n;
                _advance(lx);
            }
            if (wanted == OTK_OBJECT && n == 6) {
                std::string lower(word, 6);
                for (char &ch : lower) ch = _lower(ch);
                if (lower == "object") {
                    const std::int64_t offset = ofile_lex_intern(lx, word, 6);
                    if (offset >= 0) {
                        tok->number = static_cast<std::int32_t>(offset);
                        return tok->kind = OTK_OBJECT;
                    }
                }
            }
            continue;
        }
        _advance(lx);
    }
}

} // namespace Vantrel::Base
