#include "reader/text_lexer.hpp"

#include "common/unicode.hpp"
#include "common/vantrel_error.hpp"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>

#include <algorithm>
#include <cstring>

namespace Vantrel::Reader {

namespace {

constexpr std::size_t RAW_CAPACITY = 1048576;
constexpr std::size_t PIVOT_UNITS = 1048576;

struct ConverterCloser {
    void operator()(UConverter *converter) const {
        if (converter) ucnv_close(converter);
    }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

ConverterPtr open_converter(const std::string &name, UErrorCode &status) {
    status = U_ZERO_ERROR;
    return ConverterPtr(ucnv_open(name.empty() ? nullptr : name.c_str(), &status));
}

// Records where undecodable input was met and writes ICU's substitute for it.
void conversion_callback(const void *context, UConverterToUnicodeArgs *args, const char *code_units,
                                     int32_t length, UConverterCallbackReason reason, UErrorCode *status) {
    (void)code_units;
    (void)length;
    if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR) return;
    auto *positions = static_cast<std::vector<const char *> *>(const_cast<void *>(context));
    positions->push_back(args->source);
    *status = U_ZERO_ERROR;
    ucnv_cbToUWriteSub(args, 0, status);
}

bool converter_is_ascii_compatible(UConverter *converter) {
    UErrorCode status = U_ZERO_ERROR;
    switch (ucnv_getType(converter)) {
    case UCNV_SBCS:
    case UCNV_DBCS:
    case UCNV_MBCS:
    case UCNV_LATIN_1:
    case UCNV_UTF8:
    case UCNV_US_ASCII:
    case UCNV_CESU8: break;
    default: return false;
    }
    // A fresh converter of the same name, so that this converter's state is not touched.
    const char *name = ucnv_getName(converter, &status);
    if (U_FAILURE(status)) return false;
    ConverterPtr probe = open_converter(name, status);
    if (U_FAILURE(status)) return false;
    char bytes[127];
    for (int i = 0; i < 127; ++i) bytes[i] = static_cast<char>(i + 1);
    UChar units[256];
    status = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(probe.get(), units, 256, bytes, 127, &status);
    if (U_FAILURE(status) || n != 127) return false;
    for (int i = 0; i < 127; ++i)
        if (units[i] != static_cast<UChar>(i + 1)) return false;
    return true;
}

} // namespace

TextLexer::TextLexer(IO::Source &source, std::string name, TextLexerOptions options, Logger logger,
                     LexerProblemSink problems)
    : _source(source), _name(std::move(name)), _options(std::move(options)), _logger(std::move(logger)),
      _problems(std::move(problems)) {
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr converter = open_converter(_options.encoding, status);
    if (U_FAILURE(status))
        throw VantrelError("Cannot handle encoding '" + _options.encoding + "': ICU error " +
                           std::to_string(static_cast<int>(status)));
    status = U_ZERO_ERROR;
    ucnv_setToUCallBack(converter.get(), conversion_callback, &_error_positions, nullptr, nullptr, &status);
    if (U_FAILURE(status))
        throw VantrelError("ICU error setting converter callback: " + std::to_string(static_cast<int>(status)));
    status = U_ZERO_ERROR;
    ucnv_setSubstString(converter.get(), u"?", 1, &status);
    if (U_FAILURE(status))
        throw VantrelError("ICU error setting substitution character: " + std::to_string(static_cast<int>(status)));
    ConverterPtr utf8 = open_converter("UTF-8", status);
    if (U_FAILURE(status))
        throw VANTREL_INTERNAL_ERROR("ucnv_open UTF-8 " + std::to_string(static_cast<int>(status)));
    _ascii_compatible = converter_is_ascii_compatible(converter.get());

    _raw.resize(RAW_CAPACITY);
    _decoded.resize(static_cast<std::size_t>(ucnv_getMaxCharSize(utf8.get())) * (RAW_CAPACITY + 10));
    _pivot.assign(PIVOT_UNITS, 0);
    _pivot_source = _pivot_target = _pivot.data();
    _converter = converter.release();
    _utf8_converter = utf8.release();

    const unsigned char delimiter = static_cast<unsigned char>(_options.delimiter);
    constexpr unsigned char CR = '\r', LF = '\n', QUOTE = '"';
    _stop_outside[delimiter] = _stop_outside[CR] = _stop_outside[LF] = true;
    _stop_inside[QUOTE] = _stop_inside[CR] = _stop_inside[LF] = true;

    field.reserve(4096);
    field.push_back('\0');
    try {
        _lookahead = _next_char();
    } catch (...) {
        ucnv_close(_converter);
        ucnv_close(_utf8_converter);
        throw;
    }
    field_line.store(_line);
    field_column = _column;
}

TextLexer::~TextLexer() {
    ucnv_close(_converter);
    ucnv_close(_utf8_converter);
}

void TextLexer::_report(LogLevel level, std::uint32_t line, const std::string &text) {
    if (_problems) {
        _problems(level, line, text);
        return;
    }
    const std::string message = Origin(_name, line, 0).to_string() + ": " + text;
    if (level == LogLevel::ERROR)
        _logger.error(message);
    else
        _logger.warning(message);
}

void TextLexer::_report_decoding_errors() {
    if (_error_positions.empty()) return;
    const std::string hint = _options.encoding.empty()
                                 ? std::string("You may need to specify an encoding")
                                 : "The specified encoding \"" + _options.encoding + "\" may not be correct.";
    // At most one message per raw line: an error on a line already reported is passed over.
    const char *begin = _raw.data();
    const char *end = begin + _raw_length;
    const char *p = begin;
    bool first = true;
    std::uint32_t newlines = 0;
    for (const char *e : _error_positions) {
        e = std::clamp(e, begin, end);
        if (!first && e <= p) continue;
        first = false;
        newlines += static_cast<std::uint32_t>(std::count(p, e, '\n'));
        _report(LogLevel::ERROR, static_cast<std::uint32_t>(_line) + newlines, "Character decoding error: " + hint);
        const char *lf = static_cast<const char *>(std::memchr(e, '\n', static_cast<std::size_t>(end - e)));
        p = lf ? lf : end;
    }
    _error_positions.clear();
}

bool TextLexer::_converter_pending() const {
    if (_pivot_source != _pivot_target) return true;
    UErrorCode status = U_ZERO_ERROR;
    return ucnv_toUCountPending(_converter, &status) > 0;
}

int TextLexer::_fill_buffer() {
    for (;;) {
        if (_decoded_size > 0) _first_buffer = false;
        const std::size_t held = _raw_length;
        const std::uint64_t got = _source.try_read(_raw.data() + held, RAW_CAPACITY - held);
        _raw_length += static_cast<std::size_t>(got);

        // A byte-order mark is looked for once, at the start of the input.
        if (_first_buffer && !_bom_checked) {
            _bom_checked = true;
            std::size_t bom = 0;
            const auto *bytes = reinterpret_cast<const unsigned char *>(_raw.data());
            const UConverterType type = ucnv_getType(_converter);
            // The byte-order-detecting UTF-16 converter reads the mark itself and takes its order
            // from it; the converters of one byte order skip it whichever order it has.
            if ((type == UCNV_UTF16_BigEndian || type == UCNV_UTF16_LittleEndian) &&
                _raw_length >= 2 && ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0xFF && bytes[1] == 0xFE)))
                bom = 2;
            else if (type == UCNV_UTF8 && _raw_length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
                bom = 3;
            if (bom) {
                std::memmove(_raw.data(), _raw.data() + bom, _raw_length - bom);
                _raw_length -= bom;
            }
        }

        const bool at_end = got == 0;
        if (_raw_length == 0) {
            // The end of the input. A character the converter still holds the start of is
            // flushed out once, as a decoding error, instead of vanishing.
            if (!at_end) continue;
            if (_flushed || !_converter_pending()) return -1;
        }

        // Plain 7-bit blocks are read in place, but only where ASCII means ASCII and the
        // converter holds nothing that would have to come first.
        if (_ascii_compatible && held == 0 && _raw_length > 0 && !_converter_pending() &&
            is_plain_ascii(_raw.data(), _raw_length)) {
            _data = _raw.data();
            _decoded_size = _raw_length;
            _raw_length = 0;
            _position = 1;
            return static_cast<signed char>(_data[0]);
        }

        const char *source = _raw.data();
        char *target = _decoded.data();
        UErrorCode status = U_ZERO_ERROR;
        ucnv_convertEx(_utf8_converter, _converter, &target, _decoded.data() + _decoded.size(), &source,
                       _raw.data() + _raw_length, reinterpret_cast<UChar *>(_pivot.data()),
                       reinterpret_cast<UChar **>(&_pivot_source), reinterpret_cast<UChar **>(&_pivot_target),
                       reinterpret_cast<const UChar *>(_pivot.data() + _pivot.size()), false, at_end, &status);
        if (at_end) _flushed = true;
        if (status == U_BUFFER_OVERFLOW_ERROR || status == U_ILLEGAL_CHAR_FOUND || status == U_TRUNCATED_CHAR_FOUND)
            status = U_ZERO_ERROR;
        if (U_FAILURE(status))
            throw VANTREL_INTERNAL_ERROR("ucnv_convertEx " + std::to_string(static_cast<int>(status)));
        const std::size_t consumed = static_cast<std::size_t>(source - _raw.data());
        const std::size_t written = static_cast<std::size_t>(target - _decoded.data());
        if (consumed == 0 && written == 0 && _raw_length > 0 && at_end)
            throw VantrelError(Origin(_name, static_cast<std::uint32_t>(_line), 0),
                               "Incomplete character sequence of " + std::to_string(_raw_length) +
                                   " bytes at end of stream");
        _report_decoding_errors();
        std::memmove(_raw.data(), _raw.data() + consumed, _raw_length - consumed);
        _raw_length -= consumed;
        if (written == 0) {
            // The input so far ends inside a character: read on.
            if (at_end && _raw_length == 0) return -1;
            continue;
        }
        _data = _decoded.data();
        _decoded_size = written;
        _position = 1;
        return static_cast<signed char>(_data[0]);
    }
}

void TextLexer::_check_field_size(std::size_t size_with_nul) const {
    if (size_with_nul >= _options.field_size_limit)
        throw VantrelError(Origin(_name, static_cast<std::uint32_t>(field_line.load()),
                                  static_cast<std::uint32_t>(field_column)),
                           quoted ? "Quoted field too large - check for missing end quote" : "Field too large");
}

void TextLexer::_append_run(const bool *stop) {
    const char *p = _data + _position;
    const char *end = _data + _decoded_size;
    // Never more than the limit allows: an unterminated quote fails without reading on.
    const std::size_t room = _options.field_size_limit > field.size() ? _options.field_size_limit - field.size() : 0;
    if (static_cast<std::size_t>(end - p) > room) end = p + room;
    const char *q = p;
    while (q < end && !stop[static_cast<unsigned char>(*q)]) ++q;
    if (q != p) {
        field.insert(field.end(), p, q);
        const std::size_t n = static_cast<std::size_t>(q - p);
        _position += n;
        _column += static_cast<std::int32_t>(n);
    }
    _check_field_size(field.size() + 1);
}

void TextLexer::_end_line(int &c) {
    const int first = c;
    c = _next_char();
    if (first == '\r' && c == '\n') c = _next_char();
    ++_line;
    _column = 1;
}

bool TextLexer::_field_in_place(int c) {
    const int delimiter = static_cast<signed char>(_options.delimiter);
    if (c == -1 || c == delimiter || c == '\r' || c == '\n' || (_options.quoting && c == '"') ||
        (c == ' ' && delimiter != ' '))
        return false;
    // c is the byte just before _position in the current block.
    const char *start = _data + _position - 1;
    const char *end = _data + _decoded_size;
    const char *q = _data + _position;
    while (q < end && !_stop_outside[static_cast<unsigned char>(*q)]) ++q;
    const auto n = static_cast<std::size_t>(q - start);
    // The field's end and the character after it (two after a CR) must lie in this block too:
    // reading on into the next block would overwrite the bytes the field is read from.
    if (end - q < 3 || n + 1 >= _options.field_size_limit) return false;
    _view = start;
    _view_size = n;
    _column += static_cast<std::int32_t>(n - 1);
    _position = static_cast<std::size_t>(q - _data);
    c = _next_char();
    if (c == delimiter) {
        c = _next_char();
    } else {
        _end_line(c);
        end_of_record = true;
    }
    _lookahead = c;
    return true;
}

bool TextLexer::next_field() {
    if (end_of_input) return false;
    _view = nullptr;
    quoted = false;
    end_of_record = false;
    // Other threads read it only for progress lines.
    field_line.store(_line, std::memory_order_relaxed);
    field_column = _column;
    if (_field_in_place(_lookahead)) return true;
    field.clear();
    const int delimiter = static_cast<signed char>(_options.delimiter);
    const bool quoting = _options.quoting;
    auto ends_field = [delimiter](int c) { return c == delimiter || c == '\r' || c == '\n' || c == -1; };

    int c = _lookahead;
    if (c == ' ' && delimiter != ' ') {
        while (c == ' ') {
            field.push_back(' ');
            c = _next_char();
        }
        if (quoting && c == '"') {
            field.clear();
            quoted = true;
            c = _next_char();
        }
    } else if (quoting && c == '"') {
        quoted = true;
        c = _next_char();
    }

    bool in_quotes = quoted;
    for (;;) {
        if (c == -1) {
            if (in_quotes) {
                unterminated_quote = true;
                _report(LogLevel::ERROR, static_cast<std::uint32_t>(field_line.load()),
                        "Quoted field is not closed before the end of the input - check for a missing end quote");
            }
            end_of_record = true;
            end_of_input = true;
            break;
        }
        if (in_quotes) {
            if (c == '"') {
                c = _next_char();
                if (ends_field(c)) {
                    in_quotes = false;
                } else if (c == '"') {
                    field.push_back('"');
                    c = _next_char();
                } else if (c == ' ') {
                    const std::size_t keep = field.size();
                    field.push_back('"');
                    while (c == ' ') {
                        field.push_back(' ');
                        c = _next_char();
                    }
                    if (ends_field(c)) {
                        field.resize(keep);
                        in_quotes = false;
                    }
                } else {
                    field.push_back('"');
                }
                continue;
            }
            if (c == '\r' || c == '\n') {
                field.push_back('\n');
                _end_line(c);
                continue;
            }
            field.push_back(static_cast<char>(c));
            _append_run(_stop_inside);
            c = _next_char();
            continue;
        }
        if (c == delimiter) {
            c = _next_char();
            break;
        }
        if (c == '\r' || c == '\n') {
            _end_line(c);
            end_of_record = true;
            break;
        }
        field.push_back(static_cast<char>(c));
        _append_run(_stop_outside);
        c = _next_char();
    }
    field.push_back('\0');
    _check_field_size(field.size());
    _lookahead = c;
    return true;
}

std::string iana_encoding_name(const std::string &name) {
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr converter = open_converter(name, status);
    if (U_FAILURE(status) || !converter) return "???";
    status = U_ZERO_ERROR;
    const char *icu_name = ucnv_getName(converter.get(), &status);
    if (U_FAILURE(status) || !icu_name) return "???";
    status = U_ZERO_ERROR;
    const char *standard = ucnv_getStandardName(icu_name, "IANA", &status);
    if (U_SUCCESS(status) && standard) return standard;
    return icu_name;
}

bool is_ascii_compatible_encoding(const std::string &name) {
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr converter = open_converter(name, status);
    if (U_FAILURE(status) || !converter) return false;
    return converter_is_ascii_compatible(converter.get());
}

} // namespace Vantrel::Reader

namespace Vantrel::Reader {

bool is_ascii_transparent_encoding(const std::string &name) {
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr converter = open_converter(name, status);
    if (U_FAILURE(status) || !converter) return false;
    switch (ucnv_getType(converter.get())) {
    case UCNV_SBCS:
    case UCNV_LATIN_1:
    case UCNV_US_ASCII:
    case UCNV_UTF8:
    case UCNV_CESU8: return converter_is_ascii_compatible(converter.get());
    default: return false;
    }
}

} // namespace Vantrel::Reader
