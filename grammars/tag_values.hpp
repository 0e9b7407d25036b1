// Values that builders and setters put into tags: generated (empty) origins, expressions with
// their text, and the "absent" form of optional items.
#pragma once

#include "sdl/sdl_tag.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Grammars {

inline SDL::SDLValue text_value(const std::string &text) { return SDL::SDLValue(Origin(), text); }

// An expression value that writes the expression as its printer gives it.
inline SDL::SDLValue expression_value(const Expressions::Expression &expression) {
    const std::string text = expression.to_string();
    return SDL::SDLValue(Origin(), expression, text.c_str());
}

inline std::optional<SDL::SDLValue> optional_value(const std::optional<std::string> &text) {
    if (!text) return std::nullopt;
    return text_value(*text);
}
inline std::optional<SDL::SDLValue> optional_value(std::optional<std::int64_t> number) {
    if (!number) return std::nullopt;
    return SDL::SDLValue(Origin(), *number);
}
inline std::optional<SDL::SDLValue> optional_value(std::optional<bool> flag) {
    if (!flag) return std::nullopt;
    return SDL::SDLValue(Origin(), *flag);
}
inline std::optional<SDL::SDLValue> optional_value(const std::optional<Expressions::Expression> &expression) {
    if (!expression) return std::nullopt;
    return expression_value(*expression);
}

// Appends each text as a string value.
inline void add_texts(SDL::SDLTag &tag, const std::vector<std::string> &texts) {
    for (const std::string &text : texts) tag.add_value(text_value(text));
}

} // namespace Vantrel::Grammars
