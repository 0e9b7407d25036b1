#include "engine/credential_mask.hpp"

#include <array>
#include <cctype>

namespace Vantrel::Engine {

namespace {

constexpr std::array<std::string_view, 12> credential_words = {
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
    for (std::string_view w : credential_words)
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

} // namespace

std::string mask_credentials(std::string_view text) {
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

} // namespace Vantrel::Engine
