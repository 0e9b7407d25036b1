// Quoted string lists and maps: several strings in one text field.
//
// A list is ["a", "b"]; a map is ["k": "v", "k2": "v2"]. Inside the quotes a backslash escapes
// the next character, whatever it is; the writers escape exactly the double quote and the
// backslash. The readers also accept blanks after the opening bracket, any run of commas and
// blanks between items (or none) and blanks around a map's colon. Failures are
// std::runtime_error; callers that store these texts turn them into errors of their own.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace Vantrel {

// The string in double quotes, with '"' and '\' each preceded by a backslash.
std::string quote_list_item(std::string_view item);

// The text with its escapes removed; a lone backslash at the end raises
// "incomplete escape sequence".
std::string unescape_list_item(std::string_view text);

// The list of the strings of a range, in the range's order (a std::set: in its order).
template <class Range>
std::string format_string_list(const Range &items) {
    std::string text = "[";
    bool first = true;
    for (const auto &item : items) {
        if (!first) text += ", ";
        first = false;
        text += quote_list_item(item);
    }
    text += ']';
    return text;
}

// Reads the list that starts at offset start of the text, calling item once per string in order.
// Returns the position just after the closing bracket, so that the caller can read on.
std::size_t parse_string_list(const std::string &text, const std::function<void(std::string)> &item,
                              std::size_t start = 0);

// The map text, in key order.
std::string format_string_map(const std::map<std::string, std::string> &pairs);

// Reads a whole map text. Where a key occurs twice, its first value is kept.
std::map<std::string, std::string> parse_string_map(const std::string &text);

} // namespace Vantrel
