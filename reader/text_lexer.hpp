// The lexer of delimited text: decodes a byte source from a named character encoding into UTF-8
// through ICU and cuts the text into fields and records by one delimiter character, line ends and,
// when enabled, double-quote quoting.
//
// Fields are scanned a run of ordinary bytes at a time straight out of the decoded buffer; blocks
// of plain 7-bit text in an encoding that writes ASCII as ASCII skip the converter and are read in
// place.
#pragma once

#include "common/byte_stream.hpp"
#include "common/logger.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct UConverter;

namespace Vantrel::Reader {

// The longest field the lexer accepts, its terminating NUL included (2^30 bytes).
inline constexpr std::size_t DEFAULT_FIELD_SIZE_LIMIT = std::size_t(1) << 30;

struct TextLexerOptions {
    // ICU converter name of the source's encoding; empty selects ICU's default converter.
    std::string encoding;
    char delimiter = '\t';
    // A field that begins with a double quote is a quoted field.
    bool quoting = true;
    // A field whose text with its NUL reaches this many bytes is refused.
    std::size_t field_size_limit = DEFAULT_FIELD_SIZE_LIMIT;
};

// Receives the lexer's problems about lines: the level (ERROR or WARNING), the line number and
// the text without origin. Without one the lexer logs "<source>:<line>: <text>".
using LexerProblemSink = std::function<void(LogLevel level, std::uint32_t line, const std::string &text)>;

class TextLexer {
public:
    // Opens the converters and reads the first character (which may decode the first block, log
    // decoding errors or throw). VantrelError "Cannot handle encoding '<name>': ICU error <n>" for
    // an encoding ICU cannot open.
    TextLexer(IO::Source &source, std::string name, TextLexerOptions options, Logger logger,
              LexerProblemSink problems = {});
    ~TextLexer();
    TextLexer(const TextLexer &) = delete;
    TextLexer &operator=(const TextLexer &) = delete;

    // Scans the next field; false (doing nothing) once the previous field ended the input.
    bool next_field();

    // The current field's text, without its quotes. Valid until the next call of next_field.
    std::string_view text() const {
        return _view ? std::string_view(_view, _view_size) : std::string_view(field.data(), field.size() - 1);
    }
    // The line the lexer is on: 1 plus the line ends read so far.
    std::int32_t line() const { return _line; }
    const std::string &name() const { return _name; }
    // Whether the encoding writes the bytes 1 to 127 as those ASCII characters, with no shift
    // state, so that plain 7-bit blocks may bypass the converter.
    bool ascii_compatible() const { return _ascii_compatible; }

    // The current field's bytes followed by one NUL, where the field had to be put together (a
    // quoted field, one with leading blanks, or one running over the end of a decoded block);
    // an unquoted field that lies whole in the decoded block is read in place instead, so use
    // text() for the field in every case.
    std::vector<char> field;
    bool quoted = false;
    bool end_of_record = false;
    bool end_of_input = false;
    // The last field ran into the end of the input inside its quotes.
    bool unterminated_quote = false;
    std::atomic<std::int32_t> field_line{1};
    std::int32_t field_column = 0;

private:
    int _next_char() {
        ++_column;
        if (_position < _decoded_size) return static_cast<signed char>(_data[_position++]);
        return _fill_buffer();
    }
    int _fill_buffer();
    // Appends the run of bytes that follows in the current buffer up to the first byte marked in
    // `stop`.
    void _append_run(const bool *stop);
    void _check_field_size(std::size_t size_with_nul) const;
    void _report_decoding_errors();
    // The converter holds part of a character or decoded units not yet written out.
    bool _converter_pending() const;
    void _report(LogLevel level, std::uint32_t line, const std::string &text);
    // Reads over a line end whose first character c was just read; c becomes the character after it.
    void _end_line(int &c);
    // An unquoted field lying whole in the current block, read in place; false when the field
    // needs putting together.
    bool _field_in_place(int c);

    IO::Source &_source;
    std::string _name;
    TextLexerOptions _options;
    Logger _logger;
    LexerProblemSink _problems;

    bool _first_buffer = true;
    bool _bom_checked = false;
    bool _flushed = false;
    bool _ascii_compatible = false;
    std::vector<char> _raw;
    std::size_t _raw_length = 0;
    UConverter *_converter = nullptr;
    UConverter *_utf8_converter = nullptr;
    std::vector<char16_t> _pivot;
    char16_t *_pivot_source = nullptr;
    char16_t *_pivot_target = nullptr;
    std::vector<char> _decoded;
    std::size_t _decoded_size = 0;
    std::size_t _position = 0;
    const char *_data = nullptr;
    std::vector<const char *> _error_positions;
    std::int32_t _line = 1;
    std::int32_t _column = 0;
    int _lookahead = -1;
    const char *_view = nullptr;
    std::size_t _view_size = 0;
    bool _stop_outside[256] = {};
    bool _stop_inside[256] = {};
};

// The IANA name of an encoding as ICU knows it (ICU's own name when it has no IANA name), or
// "???" when no converter opens for the name. The empty name is ICU's default converter.
std::string iana_encoding_name(const std::string &name);
// The name the text reader logs: the same.
inline std::string canonical_encoding_name(const std::string &name) { return iana_encoding_name(name); }

// Whether the encoding writes every byte 1..127 as that ASCII character, keeps no shift state
// and never uses those bytes inside a multi-byte character: then line ends and quotes can be
// found in the raw bytes. False for an encoding ICU cannot open.
bool is_ascii_compatible_encoding(const std::string &name);

// Whether no byte 1..127 of the encoding is ever part of a longer character either: a single-byte
// ASCII-compatible encoding, UTF-8 or CESU-8 (not the double-byte encodings whose second bytes
// may be ASCII letters or punctuation). Only such text can be cut in its raw bytes.
bool is_ascii_transparent_encoding(const std::string &name);

} // namespace Vantrel::Reader
