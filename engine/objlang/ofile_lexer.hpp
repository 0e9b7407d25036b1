// The object-language lexer: turns object-language text, pulled piece by piece from a line
// source, into tokens for the reader and the `#if` expression parser. It counts lines for
// messages, interns every word in the object context's name pool, keeps one token of push-back,
// passes scrambled input through a character substitution and offers the skip-ahead the reader
// uses to recover from syntax errors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace Vantrel::Base {

struct obj_context;
struct obj_condition;

// Receives the messages of a read or of a resolution, one text per call.
struct ofile_message_sink {
    void (*emit)(void *user, const char *text);
    void *user;
};
// Hands the text to the sink when there is one.
void ofile_emit(const ofile_message_sink *sink, const char *text);

// A line source: `read` stores at most capacity - 1 characters followed by a NUL and returns a
// positive number, or 0 or less at the end of the input. The lexer finds the end of a piece by
// its NUL; a token, string or comment may continue in the next piece.
struct ofile_line_source {
    int (*read)(char *buffer, int capacity, ofile_line_source *self);
};

// Pieces of an in-memory text, at most capacity - 1 characters per call; a NUL ends the text.
struct ofile_text_source {
    ofile_line_source base;
    const char *text;
    std::size_t length;
    std::size_t position;
};
void ofile_text_source_init(ofile_text_source *source, const char *text, std::size_t length);

// One byte per call from a byte stream, so that a read stops exactly where the text it wanted
// ends. `read_byte` returns 1 with a byte, anything else at the end or on failure. Its first
// piece is one character, so its input is never taken as scrambled.
struct ofile_byte_source {
    ofile_line_source base;
    int (*read_byte)(void *user, char *out);
    void *user;
};
void ofile_byte_source_init(ofile_byte_source *source, int (*read_byte)(void *user, char *out), void *user);

enum ofile_token_kind : std::int16_t {
    OTK_END = 0,  // end of the input
    OTK_ERROR,    // a lexical error that has already been reported
    OTK_LBRACE,
    OTK_RBRACE,
    OTK_SEMICOLON,
    OTK_COMMA,
    OTK_EQUALS, // also the comparison `=` of `#if` expressions
    OTK_STRING,
    OTK_PARAM_STRING,
    OTK_INTEGER,
    OTK_DECIMAL,
    OTK_TYPE_CODE,
    OTK_NAME,
    OTK_OBJECT, // keywords
    OTK_VERSION,
    OTK_CHARSET,
    OTK_IF,
    OTK_ELSE,
    OTK_ENDIF,
    OTK_AND,
    OTK_OR,
    OTK_NOT, // operators of `#if` expressions
    OTK_LPAREN,
    OTK_RPAREN,
    OTK_NOT_EQUAL,
    OTK_LESS,
    OTK_LESS_EQUAL,
    OTK_GREATER,
    OTK_GREATER_EQUAL,
};

struct ofile_token {
    std::int16_t kind = OTK_END;
    // An integer or type code's value, or a name or keyword's offset in the name pool.
    std::int32_t number = 0;
    // The text of a string or parameter string (run-time heap), owned by whoever takes the token.
    char *text = nullptr;
    double decimal = 0.0;
};
// Frees a token's text, if any, and clears it.
void ofile_token_free(ofile_token *token);

constexpr int ofile_lex_buffer_size = 2000;
// Longest word kept; the rest of a longer word is consumed and dropped.
constexpr std::size_t ofile_word_keep = 99;
// Longest number: room for any decimal the writer produces ("%.8f" of the largest double).
constexpr std::size_t ofile_number_max = 400;
// Longest parameter string.
constexpr std::size_t ofile_param_string_max = 64999;
// Longest string.
constexpr std::size_t ofile_string_max = 0x7FFFFFFE;

// The state of one read. The reader's bookkeeping (brace depth, open conditions, the type code of
// the object being read, the charset number) lives here because the parser shares it.
struct ofile_lexer {
    char buffer[ofile_lex_buffer_size];
    char *position = nullptr;
    char *end = nullptr;
    std::int32_t line = 1;
    bool at_end = false;
    bool first_piece_seen = false;
    bool scrambled = false;
    bool has_pushed = false;
    ofile_token pushed;
    ofile_line_source *source = nullptr;
    const ofile_message_sink *messages = nullptr;
    obj_context *context = nullptr;
    // Lower-cased names of the pool with their offsets, built on the first interned word.
    std::unordered_map<std::string, std::uint32_t> names;
    bool names_loaded = false;
    // Reader bookkeeping.
    std::int32_t depth = 0;
    obj_condition *conditions = nullptr; // the innermost open condition
    std::int32_t open_conditions = 0;
    std::int32_t type_code = 0;
    std::int32_t charset = 1208;

    ofile_lexer() = default;
    ofile_lexer(const ofile_lexer &) = delete;
    ofile_lexer &operator=(const ofile_lexer &) = delete;
    ~ofile_lexer() { ofile_token_free(&pushed); }
};

// Starts a lexer over the context's name pool and the line source.
void ofile_lex_init(obj_context *context, ofile_line_source *source, const ofile_message_sink *messages,
                    ofile_lexer *lexer);
// The next token (the record is cleared first). A parameter string is returned as the kind
// OTK_STRING while the token's own kind says OTK_PARAM_STRING.
std::int16_t ofile_lex_next(ofile_lexer *lexer, ofile_token *token);
// Stores one token for the next ofile_lex_next or ofile_lex_skip_to; a second push before the
// first is taken again is a programming error.
void ofile_lex_push_back(ofile_lexer *lexer, ofile_token *token);
// Skips input until a token of the wanted kind (OTK_SEMICOLON, OTK_COMMA, OTK_EQUALS,
// OTK_LBRACE, OTK_RBRACE or OTK_OBJECT) and returns it, or returns OTK_END.
std::int16_t ofile_lex_skip_to(ofile_lexer *lexer, ofile_token *token, std::int16_t wanted);
// Reads the next piece: the current position, or null at the end of the input.
char *ofile_lex_read_piece(ofile_lexer *lexer);
// Reports a message with the lexer's sink (formatted in a buffer of 256 bytes).
void ofile_lex_report(ofile_lexer *lexer, const char *format, ...) __attribute__((format(printf, 2, 3)));
// The pool text of a name or keyword token.
const char *ofile_lex_name(const ofile_lexer *lexer, const ofile_token *token);
// Interns a word in the context's name pool without regard to case: the offset of the first
// spelling met, or -1 when the pool cannot grow.
std::int64_t ofile_lex_intern(ofile_lexer *lexer, const char *word, std::size_t length);

// Passes a buffer through the substitution of scrambled input. Scrambling is a light
// obfuscation of files, never a protection of what they hold.
void ofile_translate_chars(char *buffer, std::size_t length);

} // namespace Vantrel::Base
