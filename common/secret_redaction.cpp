#include "common/secret_redaction.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace Vantrel {

namespace {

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
std::string redact_assignments(std::string_view text) {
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
        // Optional closing quote of a quoted name, blanks, the separator, blanks.
        std::size_t j = i;
        if (j < text.size() && (text[j] == '"' || text[j] == '\'')) ++j;
        while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
        if (j >= text.size() || (text[j] != '=' && text[j] != ':')) continue;
        ++j;
        while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
        if (j >= text.size()) continue;
        std::size_t value_begin = j, value_end;
        if (text[j] == '"' || text[j] == '\'') {
            const char quote = text[j];
            value_begin = j + 1;
            value_end = value_begin;
            while (value_end < text.size() && text[value_end] != quote && text[value_end] != '\n') {
                if (text[value_end] == '\\' && value_end + 1 < text.size()) ++value_end;
                ++value_end;
            }
        } else {
            value_end = j;
            while (value_end < text.size() && !ends_unquoted_value(text[value_end])) ++value_end;
        }
        if (value_end == value_begin) continue;
        out.append(text.substr(i, value_begin - i));
        out += "***";
        i = value_end;
    }
    return out;
}

// scheme://user:password@host: the password replaced.
std::string redact_url_passwords(const std::string &text) {
    std::string out;
    std::size_t i = 0;
    while (true) {
        const std::size_t scheme = text.find("://", i);
        if (scheme == std::string::npos) break;
        std::size_t authority = scheme + 3;
        std::size_t end = authority;
        while (end < text.size() && text[end] != '/' && text[end] != '?' && text[end] != '#' &&
               !std::isspace(static_cast<unsigned char>(text[end])) && text[end] != '"' && text[end] != '\'')
            ++end;
        const std::size_t at = text.rfind('@', end == 0 ? 0 : end - 1);
        out.append(text, i, authority - i);
        if (at != std::string::npos && at >= authority && at < end) {
            const std::size_t colon = text.find(':', authority);
            if (colon != std::string::npos && colon < at && colon + 1 < at) {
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
    out.append(text, i, std::string::npos);
    return out;
}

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

// End of a double-quoted string whose opening quote is at `open` (the index of the closing
// quote, or the text's size when it is not closed).
std::size_t end_of_quoted(std::string_view text, std::size_t open) {
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
            continue;
        }
        if (text[i] == '"') return i;
    }
    return text.size();
}

// End of an escaped string \"...\" whose backslash is at `open`: the index of the closing
// backslash, or the text's size.
std::size_t end_of_escaped_quoted(std::string_view text, std::size_t open) {
    for (std::size_t i = open + 2; i + 1 < text.size(); ++i)
        if (text[i] == '\\' && text[i + 1] == '"') return i;
    return text.size();
}

bool ends_bare_value(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0 || c == ';' || c == ',' || c == '}' || c == ')' ||
           c == '"' || c == '\'' || c == '\\' || c == '{';
}

// Credential words of request texts (SDL tags and attributes, connection texts): the value after
// the word, quoted, back-quoted or bare, is masked; a quoted name ("password") is left alone.
std::string mask_credential_words(std::string_view text) {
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
        const char c = text[j];
        if (c == '"') {
            const std::size_t close = end_of_quoted(text, j);
            out.append(text.substr(i, j + 1 - i)).append("***");
            i = close;
        } else if (c == '\\' && j + 1 < text.size() && text[j + 1] == '"') {
            const std::size_t close = end_of_escaped_quoted(text, j);
            out.append(text.substr(i, j + 2 - i)).append("***");
            i = close;
        } else if (c == '`') {
            std::size_t close = text.find('`', j + 1);
            if (close == std::string_view::npos) close = text.size();
            out.append(text.substr(i, j + 1 - i)).append("***");
            i = close;
        } else if (!ends_bare_value(c) && c != '\n' && c != '\r') {
            std::size_t k = j;
            while (k < text.size() && !ends_bare_value(text[k])) ++k;
            out.append(text.substr(i, j - i)).append("***");
            i = k;
        }
    }
    return out;
}

} // namespace

std::string redact_secrets(std::string_view text) {
    return redact_url_passwords(redact_assignments(mask_credential_words(text)));
}

} // namespace Vantrel
