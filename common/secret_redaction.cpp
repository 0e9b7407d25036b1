#include "common/secret_redaction.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <mutex>
#include <unordered_set>
#include <utility>

namespace Vantrel {

namespace {

// The values a pass masked, as written and as read; null when the pass only masks.
using Found = std::vector<std::string>;

void note(Found *found, std::string_view written, std::string_view read) {
    if (found == nullptr) return;
    if (!written.empty()) found->emplace_back(written);
    if (!read.empty() && read != written) found->emplace_back(read);
}

// ---- quoted values -------------------------------------------------------------------------

// The characters of a text as a reader of the request sees them. A request written inside another
// double-quoted string carries that string's escapes on top of its own (\" a quote, \\ a
// backslash, \n \t \r); `nested` reads through them, and an unescaped quote ends that string.
struct CharReader {
    std::string_view text;
    bool nested = false;

    // The character at `pos` and the position after it; false at the end.
    bool read(std::size_t pos, char &c, std::size_t &next) const {
        if (pos >= text.size()) return false;
        if (!nested) {
            c = text[pos];
            next = pos + 1;
            return true;
        }
        if (text[pos] == '"' || (text[pos] == '\\' && pos + 1 >= text.size())) return false;
        if (text[pos] != '\\') {
            c = text[pos];
            next = pos + 1;
            return true;
        }
        const char escaped = text[pos + 1];
        c = escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped == 'r' ? '\r' : escaped;
        next = pos + 2;
        return true;
    }

    // Where a value cut off at `pos` ends: the end of the outer string, else of the text.
    std::size_t cut_at(std::size_t pos) const {
        return nested && pos < text.size() && text[pos] == '"' ? pos : text.size();
    }
};

// The part of a text that holds a value, replaced by "***", and the value as read.
struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string read;
};

char escaped_character(char c) { return c == 'n' ? '\n' : c == 't' ? '\t' : c; }

// A quoted value of a request text whose opening quote (`quote`: '"' for strings, '`' for
// expressions) ends just before `pos`. First a part up to the closing quote, with backslash
// escapes, that also ends at a line feed; when another quote follows the closing one at once, a
// raw part follows, without escapes, up to three quotes in a row (so three quotes open a raw text
// and "a"""b""" is one value). A value cut off runs to the end of the text.
Span quoted_span(const CharReader &in, std::size_t pos, char quote) {
    Span span;
    span.begin = pos;
    char c = 0;
    std::size_t next = 0;
    for (;;) {
        if (!in.read(pos, c, next)) {
            span.end = in.cut_at(pos);
            return span;
        }
        if (c == '\n') {
            span.end = pos;
            return span;
        }
        if (c == quote) break;
        if (c == '\\') {
            std::size_t after = 0;
            if (!in.read(next, c, after)) {
                span.end = in.cut_at(next);
                return span;
            }
            span.read += escaped_character(c);
            pos = after;
            continue;
        }
        span.read += c;
        pos = next;
    }
    const std::size_t close = pos;
    std::size_t raw = 0;
    if (!in.read(next, c, raw) || c != quote) {
        span.end = close;
        return span;
    }
    if (close == span.begin) span.begin = raw; // three quotes open the raw text: they stay
    pos = raw;
    std::size_t run = 0, run_start = pos;
    for (;;) {
        if (!in.read(pos, c, next)) {
            span.end = in.cut_at(pos);
            span.read.append(run, quote);
            return span;
        }
        if (c == quote) {
            if (run == 0) run_start = pos;
            if (++run == 3) {
                span.end = run_start;
                return span;
            }
        } else {
            span.read.append(run, quote);
            run = 0;
            span.read += c;
        }
        pos = next;
    }
}

// The quoted value whose opening is at `open`: a quote or back quote, or an escaped quote \" of a
// request inside another string. False when no quoted value opens there.
bool quoted_value_at(std::string_view text, std::size_t open, Span &span) {
    if (open >= text.size()) return false;
    const char c = text[open];
    if (c == '"' || c == '`') {
        span = quoted_span(CharReader{text, false}, open + 1, c);
        return true;
    }
    if (c == '\\' && open + 1 < text.size() && text[open + 1] == '"') {
        span = quoted_span(CharReader{text, true}, open + 2, '"');
        return true;
    }
    return false;
}

// ---- name = value pairs --------------------------------------------------------------------

constexpr std::array<std::string_view, 10> SECRET_WORDS = {
    "password", "passwd", "pwd", "secret", "token", "apikey", "api_key", "api-key", "credential", "accesskey"};

bool is_name_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
}

bool names_secret(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // "access_key" and "access-key" are the same word as "accesskey".
    std::string squeezed;
    for (char c : lower)
        if (c != '_' && c != '-') squeezed += c;
    for (std::string_view word : SECRET_WORDS) {
        if (lower.find(word) != std::string::npos) return true;
        if (word == "accesskey" && squeezed.find(word) != std::string::npos) return true;
    }
    return false;
}

bool ends_unquoted_value(char c) {
    return std::isspace(static_cast<unsigned char>(c)) || c == ';' || c == ',' || c == '&' || c == ')' ||
           c == '}' || c == ']' || c == '"' || c == '\'';
}

// Name = value pairs: returns the text with the values replaced.
std::string redact_assignments(std::string_view text, Found *found) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (!is_name_char(text[i]) || (i > 0 && is_name_char(text[i - 1]))) {
            out += text[i++];
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && is_name_char(text[end])) ++end;
        const std::string_view name = text.substr(i, end - i);
        out.append(name);
        i = end;
        if (!names_secret(name)) continue;
        // Optional closing quote of a quoted name (also escaped), blanks, the separator, blanks.
        std::size_t j = i;
        if (j < text.size() && (text[j] == '"' || text[j] == '\''))
            ++j;
        else if (j + 1 < text.size() && text[j] == '\\' && text[j + 1] == '"')
            j += 2;
        while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
        if (j >= text.size() || (text[j] != '=' && text[j] != ':')) continue;
        ++j;
        while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
        if (j >= text.size()) continue;
        Span span;
        if (text[j] == '`' || !quoted_value_at(text, j, span)) {
            if (text[j] == '\'') {
                span.begin = j + 1;
                span.end = span.begin;
                while (span.end < text.size() && text[span.end] != '\'' && text[span.end] != '\n') {
                    if (text[span.end] == '\\' && span.end + 1 < text.size()) ++span.end;
                    ++span.end;
                }
            } else {
                span.begin = j;
                span.end = j;
                while (span.end < text.size() && !ends_unquoted_value(text[span.end])) ++span.end;
            }
        }
        if (span.end <= span.begin) continue;
        note(found, text.substr(span.begin, span.end - span.begin), span.read);
        out.append(text.substr(i, span.begin - i));
        out += "***";
        i = span.end;
    }
    return out;
}

// ---- URL user information ------------------------------------------------------------------

// scheme://user:password@host: the password replaced.
std::string redact_url_passwords(std::string_view text, Found *found) {
    std::string out;
    std::size_t i = 0;
    while (true) {
        const std::size_t scheme = text.find("://", i);
        if (scheme == std::string_view::npos) break;
        std::size_t authority = scheme + 3;
        std::size_t end = authority;
        while (end < text.size() && text[end] != '/' && text[end] != '?' && text[end] != '#' &&
               !std::isspace(static_cast<unsigned char>(text[end])) && text[end] != '"' && text[end] != '\'')
            ++end;
        const std::size_t at = text.rfind('@', end == 0 ? 0 : end - 1);
        out.append(text, i, authority - i);
        if (at != std::string_view::npos && at >= authority && at < end) {
            const std::size_t colon = text.find(':', authority);
            if (colon != std::string_view::npos && colon < at && colon + 1 < at) {
                note(found, text.substr(colon + 1, at - colon - 1), {});
                out.append(text, authority, colon + 1 - authority);
                out += "***";
                out.append(text, at, end - at);
                i = end;
                continue;
            }
        }
        out.append(text, authority, end - authority);
        i = end;
    }
    out.append(text, i, std::string_view::npos);
    return out;
}

// ---- credential words of request texts -----------------------------------------------------

constexpr std::array<std::string_view, 12> CREDENTIAL_WORDS = {
    "password",          "passwd",           "pwd",     "secret",  "client-secret", "connect-string",
    "connection-string", "connectionstring", "api-key", "apikey",  "access-token",  "auth-token",
};

bool is_word_char(char c) {
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) != 0 || c == '_' || c == '-';
}

bool equal_no_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool is_credential_word(std::string_view word) {
    for (std::string_view w : CREDENTIAL_WORDS)
        if (equal_no_case(word, w)) return true;
    return false;
}

bool ends_bare_value(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0 || c == ';' || c == ',' || c == '}' || c == ')' ||
           c == '"' || c == '\'' || c == '\\' || c == '{' || c == '`';
}

// Credential words of request texts (SDL tags and attributes, connection texts): the value after
// the word, in any quoted form or bare, is masked; a quoted name ("password") is left alone.
std::string mask_credential_words(std::string_view text, Found *found) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (!is_word_char(text[i]) || (i > 0 && is_word_char(text[i - 1]))) {
            out += text[i++];
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && is_word_char(text[end])) ++end;
        const std::string_view word = text.substr(i, end - i);
        out.append(word);
        i = end;
        if (!is_credential_word(word)) continue;
        // A quoted name ("password") names something; it is not a credential.
        const std::size_t word_start = end - word.size();
        if (word_start > 0 && text[word_start - 1] == '"' && end < text.size() && text[end] == '"') continue;

        std::size_t j = end;
        while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
        if (j < text.size() && (text[j] == '=' || text[j] == ':')) {
            ++j;
            while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
        }
        if (j >= text.size()) continue;
        Span span;
        if (quoted_value_at(text, j, span)) {
            // A quoted value is masked even when empty: its length is not shown either.
            note(found, text.substr(span.begin, span.end - span.begin), span.read);
            out.append(text.substr(i, span.begin - i)).append("***");
            i = span.end;
        } else if (!ends_bare_value(text[j]) && text[j] != '\n' && text[j] != '\r') {
            std::size_t k = j;
            while (k < text.size() && !ends_bare_value(text[k])) ++k;
            note(found, text.substr(j, k - j), {});
            out.append(text.substr(i, j - i)).append("***");
            i = k;
        }
    }
    return out;
}

// ---- values masked wherever they appear ----------------------------------------------------

// Letters, digits, '_' and the bytes of multi-byte characters: what a value must stand apart from.
bool is_value_char(char c) {
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) != 0 || c == '_' || u >= 0x80;
}

bool all_value_chars(std::string_view value) {
    return std::all_of(value.begin(), value.end(), is_value_char);
}

// Values made of other characters too are looked for one by one; at most this many of them.
constexpr std::size_t max_searched_values = 256;

std::string mask_value_views(std::string_view text, const std::vector<std::string_view> &values) {
    std::unordered_set<std::string_view> words;
    std::vector<std::string_view> others;
    for (std::string_view value : values) {
        // A value without a letter or digit ("()" after a function named like a credential) is
        // no secret worth masking everywhere: it would mask ordinary punctuation.
        if (std::none_of(value.begin(), value.end(), is_value_char)) continue;
        if (all_value_chars(value))
            words.insert(value);
        else if (others.size() < max_searched_values &&
                 std::find(others.begin(), others.end(), value) == others.end())
            others.push_back(value);
    }
    std::vector<std::pair<std::size_t, std::size_t>> hits;
    if (!words.empty()) {
        // A value of letters and digits stands apart exactly where it is a whole run of them.
        for (std::size_t i = 0; i < text.size();) {
            if (!is_value_char(text[i])) {
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < text.size() && is_value_char(text[end])) ++end;
            if (words.count(text.substr(i, end - i)) != 0) hits.emplace_back(i, end);
            i = end;
        }
    }
    for (std::string_view value : others) {
        const bool open_word = is_value_char(value.front());
        const bool close_word = is_value_char(value.back());
        for (std::size_t at = text.find(value); at != std::string_view::npos; at = text.find(value, at + 1)) {
            const std::size_t end = at + value.size();
            if (open_word && at > 0 && is_value_char(text[at - 1])) continue;
            if (close_word && end < text.size() && is_value_char(text[end])) continue;
            hits.emplace_back(at, end);
        }
    }
    if (hits.empty()) return std::string(text);
    std::sort(hits.begin(), hits.end());
    std::string out;
    out.reserve(text.size());
    std::size_t done = 0;
    for (std::size_t h = 0; h < hits.size();) {
        std::size_t begin = hits[h].first, end = hits[h].second;
        for (++h; h < hits.size() && hits[h].first <= end; ++h) end = std::max(end, hits[h].second);
        out.append(text.substr(done, begin - done)).append("***");
        done = end;
    }
    out.append(text.substr(done));
    return out;
}

// The values the passes mask in a text: each pass reads the whole text, so that a value inside
// another (a password inside a connection string) is found as well.
Found collect_values(std::string_view text) {
    Found found;
    mask_credential_words(text, &found);
    redact_assignments(text, &found);
    redact_url_passwords(text, &found);
    Found distinct;
    std::unordered_set<std::string_view> seen;
    for (std::string &value : found)
        if (seen.insert(value).second) distinct.push_back(value);
    return distinct;
}

std::string redact_with(std::string_view text, const Found &found, const std::deque<std::string> *remembered) {
    const std::string masked = redact_url_passwords(
        redact_assignments(mask_credential_words(text, nullptr), nullptr), nullptr);
    std::vector<std::string_view> values(found.begin(), found.end());
    if (remembered != nullptr) values.insert(values.end(), remembered->rbegin(), remembered->rend());
    return mask_value_views(masked, values);
}

} // namespace

std::string redact_secrets(std::string_view text) { return redact_with(text, collect_values(text), nullptr); }

std::vector<std::string> find_secret_values(std::string_view text) { return collect_values(text); }

std::string mask_values(std::string_view text, const std::vector<std::string> &values) {
    return mask_value_views(text, std::vector<std::string_view>(values.begin(), values.end()));
}

void SecretMemory::remember(std::string_view text) {
    const Found found = collect_values(text);
    if (found.empty()) return;
    std::unique_lock lock(_mutex);
    for (const std::string &value : found) {
        if (value.size() > _max_bytes || _index.count(value) != 0 ||
            std::none_of(value.begin(), value.end(), is_value_char))
            continue;
        while (!_values.empty() && _bytes + value.size() > _max_bytes) {
            _bytes -= _values.front().size();
            _index.erase(_values.front());
            _values.pop_front();
        }
        _values.push_back(value);
        _index.insert(_values.back());
        _bytes += value.size();
    }
}

std::string SecretMemory::redact(std::string_view text) const {
    const Found found = collect_values(text);
    std::shared_lock lock(_mutex);
    return redact_with(text, found, &_values);
}

std::size_t SecretMemory::size() const {
    std::shared_lock lock(_mutex);
    return _values.size();
}

} // namespace Vantrel
