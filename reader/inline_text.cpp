#include "reader/inline_text.hpp"

#include <optional>

namespace Vantrel::Reader {

namespace {

std::size_t count_blanks(const std::string &text, std::size_t from) {
    std::size_t n = 0;
    while (from + n < text.size() && text[from + n] == ' ') ++n;
    return n;
}

} // namespace

std::string remove_inline_text_margin(const std::string &text, const Origin &origin) {
    if (text.empty()) return {};
    if (text[0] == ' ') throw VantrelError(origin, "Inline text input cannot begin with a space.");
    std::optional<std::size_t> margin;
    std::size_t at = 0;
    if (text[0] == '\n') {
        at = 1;
        margin = count_blanks(text, at);
    }
    std::string result;
    result.reserve(text.size());
    std::size_t line = 1;
    while (at < text.size()) {
        if (margin) {
            for (std::size_t k = 0; k < *margin && at < text.size(); ++k, ++at) {
                const unsigned char c = static_cast<unsigned char>(text[at]);
                if (c == ' ') continue;
                const std::string where = " at line " + std::to_string(line) + " of inline text input.";
                if (c == '\n') throw VantrelError(origin, "Insufficient margin" + where);
                if (c >= 0x21 && c <= 0x7E)
                    throw VantrelError(origin, std::string("Stray character '") + static_cast<char>(c) + "' in margin" + where);
                throw VantrelError(origin, "Stray character in margin" + where);
            }
        }
        const std::size_t lf = text.find('\n', at);
        const std::size_t end = lf == std::string::npos ? text.size() : lf;
        result.append(text, at, end - at);
        if (lf == std::string::npos) break;
        result += '\n';
        at = lf + 1;
        ++line;
        if (!margin) margin = count_blanks(text, at);
    }
    return result;
}

} // namespace Vantrel::Reader
