#include "types/datetime_parser.hpp"

#include "common/vantrel_error.hpp"
#include "types/date_time_strings.hpp"
#include "types/datetime_errors.hpp"
#include "types/local_date_time.hpp"

#include <unicode/timezone.h>

#include <charconv>
#include <cstring>

namespace Vantrel {

namespace {

constexpr bool _is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool _is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool _is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
constexpr char _upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char _lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// "At character N: message", N counting the format's characters from 1.
DateTimeFormatError _format_error(std::size_t position, const std::string &message) {
    return DateTimeFormatError(position, message);
}

DateTimeParseError _element_error(DateTimeElement element) {
    return DateTimeParseError("Failed at " + describe_element(element) + " element");
}

enum class _Kind : std::uint8_t { whitespace, quoted, escaped, literal, zone, element };

// How an element token reads and writes its value.
enum class _Form : std::uint8_t {
    variable,       // a single letter: one to five digits, a separator must follow
    fixed,          // exactly `width` digits
    two_digit_year, // YY
    short_names,    // AAA, MMM
    full_names,     // AAAA, MMMM
    letter_names,   // AAAAA, MMMMM
    am_pm,          // p, pp, ...
};

struct _Token {
    _Kind kind = _Kind::literal;
    std::size_t pos = 0; // where the token starts in the format
    std::size_t end = 0; // where the next token starts
    // Literals: the characters (the content of a quoted literal). {zone}: its argument.
    const char *text = nullptr;
    std::size_t length = 0;
    // Element tokens.
    DateTimeElement element = DateTimeElement::year;
    _Form form = _Form::variable;
    char letter = 0; // the element letter, upper-cased in date mode
    bool g_prefixed = false;
    int count = 0; // run length of the letter, 1 to 9
    int width = 0; // digits of a fixed form; for messages and the check: 1, 2 or 3 for single letters
};

// Splits a format into tokens, raising the format errors every engine shares.
class _Tokenizer {
public:
    _Tokenizer(const char *format, bool date_mode, bool formatting)
        : _format(format), _date_mode(date_mode), _formatting(formatting) {}

    bool next(_Token &token);
    const char *format() const { return _format; }

private:
    char _fold(char c) const { return _date_mode ? _upper(c) : c; }
    void _read_element(_Token &token);
    void _read_brace(_Token &token);

    const char *_format;
    std::size_t _pos = 0;
    bool _date_mode;
    bool _formatting;
};

bool _Tokenizer::next(_Token &token) {
    const char c = _format[_pos];
    if (c == '\0') return false;
    token.pos = _pos;
    if (_is_space(c)) {
        token.kind = _Kind::whitespace;
        token.text = _format + _pos;
        token.length = 1;
        token.end = _pos + 1;
    } else if (c == '"') {
        const char *close = std::strchr(_format + _pos + 1, '"');
        if (!close) {
            // Numbered one past the count of characters from the quote to the end of the format.
            throw _format_error(std::strlen(_format + _pos), "Unterminated quote");
        }
        token.kind = _Kind::quoted;
        token.text = _format + _pos + 1;
        token.length = static_cast<std::size_t>(close - token.text);
        token.end = static_cast<std::size_t>(close - _format) + 1;
    } else if (c == '\\') {
        if (_format[_pos + 1] == '\0') throw _format_error(_pos + 2, "Unterminated escape sequence");
        token.kind = _Kind::escaped;
        token.text = _format + _pos + 1;
        token.length = 1;
        token.end = _pos + 2;
    } else if (c == '{') {
        _read_brace(token);
    } else if (_is_letter(c)) {
        _read_element(token);
    } else {
        token.kind = _Kind::literal;
        token.text = _format + _pos;
        token.length = 1;
        token.end = _pos + 1;
    }
    _pos = token.end;
    return true;
}

void _Tokenizer::_read_brace(_Token &token) {
    const char *open = _format + _pos;
    const char *close = find_closing_brace(open + 1);
    const std::string_view inside(open + 1, static_cast<std::size_t>(close - open - 1));
    const bool plain = inside == "zone";
    const bool with_argument = inside.substr(0, 5) == "zone:";
    if (!plain && !with_argument) {
        if (_formatting) throw DateTimeFormatError("Invalid brace-enclosed argument.");
        throw DateTimeFormatError("Unknown brace argument: " + std::string(inside));
    }
    if (_date_mode)
        throw DateTimeFormatError(
            "Time zone format specifier \"{zone}\" cannot be used in a date format string");
    token.kind = _Kind::zone;
    token.text = with_argument ? inside.data() + 5 : inside.data() + inside.size();
    token.length = with_argument ? inside.size() - 5 : 0;
    token.end = static_cast<std::size_t>(close - _format) + 1;
}

void _Tokenizer::_read_element(_Token &token) {
    token.kind = _Kind::element;
    std::size_t start = _pos;
    char letter = _fold(_format[start]);
    token.g_prefixed = false;
    if (letter == 'G') {
        const char next = _fold(_format[start + 1]);
        if (!_is_letter(next)) throw _format_error(start, "Expected token after 'G'");
        token.g_prefixed = true;
        letter = next;
        ++start;
    }
    int count = 1;
    while (count < 9 && _fold(_format[start + count]) == letter) ++count;
    token.letter = letter;
    token.count = count;
    token.end = start + static_cast<std::size_t>(count);

    using E = DateTimeElement;
    bool known = true;
    switch (letter) {
    case 'Y': token.element = token.g_prefixed ? E::gregorian_year : E::year; break;
    case 'H': token.element = E::half_year; break;
    case 'T': token.element = E::tertile; break;
    case 'Q': token.element = E::quarter; break;
    case 'M':
        token.element = (token.g_prefixed || (count >= 3 && count <= 5)) ? E::gregorian_month : E::month;
        break;
    case 'W': token.element = E::week; break;
    case 'D': token.element = E::day; break;
    case 'A': token.element = E::weekday; break;
    case 'i': token.element = E::hour12; break;
    case 'h': token.element = E::hour24; break;
    case 'm': token.element = E::minute; break;
    case 's': token.element = E::second; break;
    case 'u': token.element = E::millisecond; break;
    case 'p': token.element = E::am_pm; break;
    default: known = false; break;
    }
    if (!known) {
        std::string message = "Unrecognized token '" + std::string(static_cast<std::size_t>(count), letter) + "'";
        if (letter == 'P' || letter == 'S' || letter == 'd' || letter == 'y')
            message += " - note that case is important for datetime format strings";
        throw _format_error(_pos, message);
    }

    token.width = count;
    if (letter == 'p') {
        token.form = _Form::am_pm;
    } else if (count == 1) {
        if (letter == 'm' || letter == 's') {
            token.form = _Form::fixed;
            token.width = 2;
        } else if (letter == 'u') {
            token.form = _Form::fixed;
            token.width = 3;
        } else {
            token.form = _Form::variable;
        }
    } else if (letter == 'Y' && count == 2) {
        token.form = _Form::two_digit_year;
    } else if (letter == 'Y' && count == 3) {
        throw DateTimeFormatError("Invalid 3 digit year element");
    } else if ((letter == 'A' || letter == 'M') && count >= 3 && count <= 5) {
        token.form = count == 3 ? _Form::short_names : count == 4 ? _Form::full_names : _Form::letter_names;
    } else {
        token.form = _Form::fixed;
    }
}

// Rule shared by the engines: a variable-width number must be followed by a separator.
void _check_separator(const char *format, const _Token &token) {
    if (token.form != _Form::variable) return;
    const char next = format[token.end];
    if (_is_letter(next) || next == '{')
        throw _format_error(token.end, std::string("'") + next +
                                           "' unexpected; separator character required after '" +
                                           token.letter + "'");
}

// Rule shared by the engines: the value type must have the element.
void _check_permitted(const DateTimeConfig &config, const _Token &token) {
    if (config.permitted[element_index(token.element)]) return;
    std::string name;
    if (token.g_prefixed) name += 'G';
    name.append(static_cast<std::size_t>(token.width), token.letter);
    throw _format_error(token.pos, "Token '" + name + "' not permitted, data type doesn't have element " +
                                       describe_element(token.element));
}

bool _starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (prefix.size() > text.size()) return false;
    for (std::size_t k = 0; k < prefix.size(); ++k)
        if (_lower(text[k]) != _lower(prefix[k])) return false;
    return true;
}

// The first name of the list that `rest` begins with (ignoring ASCII case); its 1-based position
// goes to `position`.
template <std::size_t N>
const std::string *_match_name(const std::array<std::string, N> &names, std::string_view rest, int &position) {
    for (std::size_t k = 0; k < N; ++k) {
        if (!names[k].empty() && _starts_with_ignoring_case(rest, names[k])) {
            position = static_cast<int>(k) + 1;
            return &names[k];
        }
    }
    return nullptr;
}

void _append_number(std::string &out, std::int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void _append_padded(std::string &out, std::int32_t value, int width) {
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    const auto digits = static_cast<int>(result.ptr - buffer);
    if (digits < width) out.append(static_cast<std::size_t>(width - digits), '0');
    out.append(buffer, result.ptr);
}

template <std::size_t N>
const std::string &_name_at(const std::array<std::string, N> &names, std::int32_t position, const char *what) {
    if (position < 1 || position > static_cast<std::int32_t>(N))
        throw DateTimeFormatError(std::string(what) + " number out of range: " + std::to_string(position));
    return names[static_cast<std::size_t>(position - 1)];
}

// The ICU display style of a {zone:...} argument.
icu::TimeZone::EDisplayType _zone_style(std::string_view argument) {
    if (argument.empty()) return icu::TimeZone::SHORT_COMMONLY_USED;
    if (argument == "short") return icu::TimeZone::SHORT;
    if (argument == "long") return icu::TimeZone::LONG;
    if (argument == "short-generic") return icu::TimeZone::SHORT_GENERIC;
    if (argument == "long-generic") return icu::TimeZone::LONG_GENERIC;
    if (argument == "short-gmt") return icu::TimeZone::SHORT_GMT;
    if (argument == "long-gmt") return icu::TimeZone::LONG_GMT;
    if (argument == "generic-location") return icu::TimeZone::GENERIC_LOCATION;
    throw DateTimeFormatError("Bad zone argument.");
}

} // namespace

std::string describe_element(DateTimeElement element) {
    switch (element) {
    case DateTimeElement::year: return "year";
    case DateTimeElement::half_year: return "half year";
    case DateTimeElement::tertile: return "tertile";
    case DateTimeElement::quarter: return "quarter";
    case DateTimeElement::month: return "month";
    case DateTimeElement::week: return "week";
    case DateTimeElement::day: return "day";
    case DateTimeElement::weekday: return "weekday";
    case DateTimeElement::gregorian_year: return "gregorian year";
    case DateTimeElement::gregorian_month: return "gregorian month";
    case DateTimeElement::hour12: return "hour";
    case DateTimeElement::hour24: return "hour";
    case DateTimeElement::minute: return "minute";
    case DateTimeElement::second: return "second";
    case DateTimeElement::millisecond: return "millisecond";
    case DateTimeElement::am_pm: return "AM/PM";
    }
    throw VANTREL_INTERNAL_ERROR("DateTimeElement " + std::to_string(static_cast<std::int32_t>(element)));
}

DateTimeCheckResult datetime_check_format(const DateTimeConfig &config, const char *format) {
    VANTREL_ASSERT(format);
    DateTimeCheckResult result;
    _Tokenizer tokens(format, config.datetime == 0, false);
    _Token token;
    while (tokens.next(token)) {
        if (token.kind != _Kind::element) continue;
        _check_separator(format, token);
        _check_permitted(config, token);
        result.widths[element_index(token.element)] = static_cast<std::uint8_t>(token.width);
    }
    return result;
}

void datetime_parse(const DateTimeConfig &config, DateTimeElements &out, const char *format,
                    std::string_view text, int pivot_year) {
    VANTREL_ASSERT(format);
    out.clear();
    const DateTimeStrings *names = nullptr; // fetched on the first name token
    std::size_t i = 0;
    _Tokenizer tokens(format, config.datetime == 0, false);
    _Token token;
    while (tokens.next(token)) {
        switch (token.kind) {
        case _Kind::whitespace:
            while (i < text.size() && _is_space(text[i])) ++i;
            continue;
        case _Kind::quoted:
        case _Kind::escaped:
            for (std::size_t k = 0; k < token.length; ++k, ++i)
                if (i >= text.size() || text[i] != token.text[k])
                    throw DateTimeParseError(std::string("Expected '") + token.text[k] + "'");
            continue;
        case _Kind::literal: {
            const char c = token.text[0];
            if (i >= text.size()) throw DateTimeParseError(std::string("Expected '") + c + "' but got end of string");
            if (text[i] != c) throw DateTimeParseError(std::string("Expected '") + c + "' at '" + text[i] + "'");
            ++i;
            continue;
        }
        case _Kind::zone: {
            if (i < text.size() && _is_space(text[i])) ++i;
            const std::size_t start = i;
            while (i < text.size() && !_is_space(text[i])) ++i;
            if (i == start) throw DateTimeParseError("Expected timezone specifier. Found empty string.");
            out.zone.append(text.substr(start, i - start));
            continue;
        }
        case _Kind::element: break;
        }

        int value = 0;
        switch (token.form) {
        case _Form::short_names:
        case _Form::full_names: {
            if (!names) names = &date_time_strings_for(std::string());
            const bool full = token.form == _Form::full_names;
            const std::string_view rest = i < text.size() ? text.substr(i) : std::string_view();
            const std::string *matched = nullptr;
            if (token.element == DateTimeElement::weekday)
                matched = _match_name(full ? names->full_weekdays : names->abbreviated_weekdays, rest, value);
            else
                matched = _match_name(full ? names->full_months : names->abbreviated_months, rest, value);
            if (!matched) throw _element_error(token.element);
            i += matched->size();
            break;
        }
        case _Form::letter_names:
            if (token.element == DateTimeElement::weekday)
                throw DateTimeFormatError(
                    "Cannot parse single-letter weekday abbreviations ('AAAAA'), they are ambiguous");
            throw DateTimeFormatError(
                "Cannot parse single-letter month abbreviations ('MMMMM'), they are ambiguous");
        case _Form::two_digit_year: {
            int yy = 0;
            if (!get_num(text, i, yy, 2)) throw _element_error(token.element);
            const int r = pivot_year % 100;
            value = yy >= r ? yy - r + pivot_year : yy + 100 - r + pivot_year;
            break;
        }
        case _Form::variable:
            if (!get_num(text, i, value, -1)) throw _element_error(token.element);
            _check_separator(format, token);
            break;
        case _Form::fixed:
            if (!get_num(text, i, value, token.width)) throw _element_error(token.element);
            break;
        case _Form::am_pm: {
            if (i >= text.size()) throw DateTimeParseError("Missing AM/PM element");
            const char c = _lower(text[i]);
            if (c != 'a' && c != 'p') throw DateTimeParseError("Missing AM/PM element");
            value = c == 'p' ? 1 : 0;
            ++i;
            if (i < text.size() && text[i] == '.') ++i;
            if (i < text.size() && _lower(text[i]) == 'm') ++i;
            if (i < text.size() && text[i] == '.') ++i;
            break;
        }
        }

        _check_permitted(config, token);
        std::int32_t &slot = out[token.element];
        if (slot != -1 && slot != value) {
            throw DateTimeParseError("Inconsistent values for " + describe_element(token.element) +
                                     " element: " + std::to_string(slot) + " and " + std::to_string(value));
        }
        slot = value;
    }
    if (i < text.size()) throw DateTimeParseError(std::string("Expected end of string at '") + text[i] + "'");
}

std::string datetime_format(const DateTimeConfig &config, const DateTimeElements &elements, const char *format,
                            const LocalDateTime *when) {
    VANTREL_ASSERT(format);
    std::string out;
    out.reserve(std::strlen(format) + 8);
    const DateTimeStrings *names = nullptr;
    _Tokenizer tokens(format, config.datetime == 0, true);
    _Token token;
    while (tokens.next(token)) {
        switch (token.kind) {
        case _Kind::whitespace:
        case _Kind::quoted:
        case _Kind::escaped:
        case _Kind::literal: out.append(token.text, token.length); continue;
        case _Kind::zone: {
            if (!when) throw DateTimeFormatError("TimeZone not provided.");
            const auto style = _zone_style(std::string_view(token.text, token.length));
            out += zone_display_text(*when, style);
            continue;
        }
        case _Kind::element: break;
        }

        // The format's own rules come before anything the value could make fail.
        _check_separator(format, token);
        _check_permitted(config, token);
        const std::int32_t value = elements[token.element];
        switch (token.form) {
        case _Form::short_names:
        case _Form::full_names:
        case _Form::letter_names: {
            if (!names) names = &date_time_strings_for(std::string());
            const bool weekday = token.element == DateTimeElement::weekday;
            if (weekday) {
                const auto &list = token.form == _Form::short_names ? names->abbreviated_weekdays
                                   : token.form == _Form::full_names ? names->full_weekdays
                                                                     : names->single_letter_weekdays;
                out += _name_at(list, value, "Weekday");
            } else {
                const auto &list = token.form == _Form::short_names ? names->abbreviated_months
                                   : token.form == _Form::full_names ? names->full_months
                                                                     : names->single_letter_months;
                out += _name_at(list, value, "Month");
            }
            break;
        }
        case _Form::two_digit_year: _append_padded(out, ((value % 100) + 100) % 100, 2); break;
        case _Form::am_pm:
            if (token.count == 1) out += value == 0 ? "A" : "P";
            else if (token.count == 2) out += value == 0 ? "AM" : "PM";
            break;
        case _Form::variable: _append_number(out, value); break;
        case _Form::fixed:
            VANTREL_ASSERT(value >= 0);
            if (token.width == 2 && value > 99) throw DateTimeFormatError("Element can't fit in 2 digits");
            _append_padded(out, value, token.width);
            break;
        }
    }
    return out;
}

bool get_num(std::string_view text, std::size_t &pos, int &value, int digits) {
    VANTREL_ASSERT(digits == -1 || digits > 0);
    if (pos >= text.size()) return false;
    value = 0;
    if (!_is_digit(text[pos])) return false;
    const std::size_t limit = pos + static_cast<std::size_t>(digits == -1 ? 6 : digits);
    for (;;) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        if (pos == limit) return digits != -1;
        if (pos >= text.size() || !_is_digit(text[pos])) return digits == -1;
    }
}

namespace {

bool _digits_at(std::string_view text, std::initializer_list<std::size_t> positions) {
    for (std::size_t p : positions)
        if (!_is_digit(text[p])) return false;
    return true;
}

int _two(std::string_view text, std::size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); }

int _four(std::string_view text, std::size_t at) { return _two(text, at) * 100 + _two(text, at + 2); }

[[noreturn]] void _trailing_text(std::string_view text, std::size_t at) {
    throw DateTimeParseError(std::string("Expected end of string at '") + text[at] + "'");
}

} // namespace

void read_default_date(DateTimeElements &out, std::string_view text) {
    if (text.size() >= 10 && text[4] == '/' && text[7] == '/' && _digits_at(text, {0, 1, 2, 3, 5, 6, 8, 9})) {
        // Anything after the date is refused, as datetime_parse refuses it.
        if (text.size() > 10) _trailing_text(text, 10);
        out.clear();
        out[DateTimeElement::year] = _four(text, 0);
        out[DateTimeElement::month] = _two(text, 5);
        out[DateTimeElement::day] = _two(text, 8);
        return;
    }
    if (text.size() < 5) throw DateTimeParseError("Expected digit");
    if (text[4] != '/' || (text.size() > 7 && text[7] != '/')) throw DateTimeParseError("Expected '/'");
    throw DateTimeParseError("Expected digit");
}

void read_default_datetime(DateTimeElements &out, std::string_view text) {
    if (text.size() >= 19 && text[4] == '/' && text[7] == '/' && text[10] == ' ' && text[13] == ':' &&
        text[16] == ':' && _digits_at(text, {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})) {
        if (text.size() > 19) _trailing_text(text, 19);
        out.clear();
        out[DateTimeElement::year] = _four(text, 0);
        out[DateTimeElement::month] = _two(text, 5);
        out[DateTimeElement::day] = _two(text, 8);
        out[DateTimeElement::hour24] = _two(text, 11);
        out[DateTimeElement::minute] = _two(text, 14);
        out[DateTimeElement::second] = _two(text, 17);
        return;
    }
    if (text.size() < 8) throw DateTimeParseError("Expected digit");
    if (text[4] != '/' || text[7] != '/') throw DateTimeParseError("Expected '/'");
    if (text.size() > 16 && (text[13] != ':' || text[16] != ':')) throw DateTimeParseError("Expected ':'");
    throw DateTimeParseError("Expected digit");
}

std::string next_format_section(const std::string &format, std::size_t &pos) {
    const std::size_t start = pos;
    for (std::size_t k = start; k < format.size(); ++k) {
        if (format[k] == ';' && (k == 0 || format[k - 1] != '\\')) {
            pos = k + 1;
            return format.substr(start, k - start);
        }
    }
    pos = std::string::npos;
    return format.substr(start);
}

std::vector<std::string> split_format_sections(const std::string &format) {
    std::vector<std::string> sections;
    std::size_t pos = 0;
    while (pos != std::string::npos) sections.push_back(next_format_section(format, pos));
    return sections;
}

const char *find_closing_brace(const char *after_open) {
    int depth = 1;
    for (const char *p = after_open; *p; ++p) {
        if (*p != '{' && *p != '}') continue;
        // The character before after_open is the opening brace, so this walk back stops there.
        std::size_t backslashes = 0;
        for (const char *q = p - 1; *q == '\\'; --q) ++backslashes;
        if (backslashes % 2 == 1) continue;
        if (*p == '{') {
            ++depth;
        } else if (--depth == 0) {
            return p;
        }
    }
    throw VantrelError("Missing end parenthesis: }");
}

} // namespace Vantrel
