#include "grammars/grammar_messages.hpp"

namespace Vantrel::Grammars::Messages {

std::string fill(std::string_view pattern, std::initializer_list<std::string_view> arguments) {
    std::string out;
    out.reserve(pattern.size() + 32);
    auto next = arguments.begin();
    std::size_t pos = 0;
    while (pos < pattern.size()) {
        const std::size_t slot = pattern.find("%s", pos);
        if (slot == std::string_view::npos || next == arguments.end()) break;
        out.append(pattern, pos, slot - pos);
        out.append(*next++);
        pos = slot + 2;
    }
    out.append(pattern, pos, std::string_view::npos);
    return out;
}

std::string invalid_family_tag_message(std::string_view name, const std::vector<std::string> &keywords) {
    std::string message = fill(invalid_family_tag, {name});
    bool first = true;
    for (const std::string &keyword : keywords) {
        if (!first) message += ", ";
        message += '\'';
        message += keyword;
        message += '\'';
        first = false;
    }
    return message;
}

} // namespace Vantrel::Grammars::Messages
