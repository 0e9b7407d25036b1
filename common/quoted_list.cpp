#include "common/quoted_list.hpp"

#include <stdexcept>

namespace Vantrel {

namespace {

[[noreturn]] void missing_quote() { throw std::runtime_error("missing '\"'"); }

// The position of the closing quote of the string whose opening quote is at open, looking no
// further than limit. Escaped characters are stepped over.
std::size_t closing_quote(const std::string &text, std::size_t open, std::size_t limit) {
    std::size_t i = open + 1;
    while (i < limit) {
        if (text[i] == '\\') {
            i += 2;
            continue;
        }
        if (text[i] == '"') return i;
        ++i;
    }
    throw std::runtime_error("unterminated string");
}

std::size_t skip_blanks(const std::string &text, std::size_t pos, std::size_t limit) {
    while (pos < limit && text[pos] == ' ') ++pos;
    return pos;
}

std::size_t skip_separators(const std::string &text, std::size_t pos, std::size_t limit) {
    while (pos < limit && (text[pos] == ' ' || text[pos] == ',')) ++pos;
    return pos;
}

// Reads the quoted string at pos (which must be a double quote) and returns it unescaped;
// pos moves past its closing quote.
std::string read_quoted(const std::string &text, std::size_t &pos, std::size_t limit) {
    if (pos >= limit || text[pos] != '"') missing_quote();
    std::size_t close = closing_quote(text, pos, limit);
    std::string item = unescape_list_item(std::string_view(text).substr(pos + 1, close - pos - 1));
    pos = close + 1;
    return item;
}

} // namespace

std::string quote_list_item(std::string_view item) {
    std::string text;
    text.reserve(item.size() + 2);
    text += '"';
    for (char c : item) {
        if (c == '"' || c == '\\') text += '\\';
        text += c;
    }
    text += '"';
    return text;
}

std::string unescape_list_item(std::string_view text) {
    std::string item;
    item.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            if (i + 1 == text.size()) throw std::runtime_error("incomplete escape sequence");
            ++i;
        }
        item += text[i];
    }
    return item;
}

std::size_t parse_string_list(const std::string &text, const std::function<void(std::string)> &item,
                              std::size_t start) {
    const std::size_t size = text.size();
    if (start >= size || text[start] != '[') throw std::runtime_error("missing '['");
    std::size_t pos = skip_blanks(text, start + 1, size);
    if (pos >= size) throw std::runtime_error("missing ']'");
    if (text[pos] == ']') return pos + 1;
    for (;;) {
        item(read_quoted(text, pos, size));
        pos = skip_separators(text, pos, size);
        if (pos >= size) throw std::runtime_error("missing ']'");
        if (text[pos] == ']') return pos + 1;
    }
}

std::string format_string_map(const std::map<std::string, std::string> &pairs) {
    std::string text = "[";
    bool first = true;
    for (const auto &[key, value] : pairs) {
        if (!first) text += ", ";
        first = false;
        text += quote_list_item(key);
        text += ": ";
        text += quote_list_item(value);
    }
    text += ']';
    return text;
}

std::map<std::string, std::string> parse_string_map(const std::string &text) {
    if (text.empty() || text.front() != '[') throw std::runtime_error("missing '['");
    if (text.size() < 2 || text.back() != ']') throw std::runtime_error("missing ']'");
    const std::size_t close = text.size() - 1;
    std::map<std::string, std::string> pairs;
    std::size_t pos = skip_blanks(text, 1, close);
    while (pos < close) {
        std::string key = read_quoted(text, pos, close);
        pos = skip_blanks(text, pos, close);
        if (pos >= close || text[pos] != ':') throw std::runtime_error("missing ':'");
        pos = skip_blanks(text, pos + 1, close);
        std::string value = read_quoted(text, pos, close);
        pairs.emplace(std::move(key), std::move(value));
        pos = skip_separators(text, pos, close);
    }
    return pairs;
}

} // namespace Vantrel
