// One typed value of an SDL tag: a positional value or an attribute's value.
#pragma once

#include "common/vantrel_error.hpp"
#include "expressions/expression.hpp"
#include "types/fixed100_value.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace Vantrel::SDL {

enum class SDLValueType : std::uint8_t {
    SDL_NULL = 0,
    SDL_BOOLEAN = 1,
    SDL_INTEGER = 2,
    SDL_FIXED100 = 3,
    SDL_DOUBLE = 4,
    SDL_STRING = 5,
    SDL_EXPRESSION = 6,
};

// "null", "boolean", "integer", "fixed100", "double", "string", "expression".
std::string sdl_value_type_to_string(SDLValueType type);

// The backquoted SDL form of an expression text: tab, newline, backslash and backquote escaped.
std::string quoted_expression(const char *value);

class SDLValue {
public:
    explicit SDLValue(Origin origin);
    SDLValue(Origin origin, bool value);
    explicit SDLValue(bool value);
    // Refuses the integer null and unknown sentinels.
    SDLValue(Origin origin, std::int64_t value);
    SDLValue(Origin origin, int value) : SDLValue(std::move(origin), static_cast<std::int64_t>(value)) {}
    // Refuses the fixed100 null and unknown sentinels.
    SDLValue(Origin origin, Fixed100Value value);
    // Refuses NaN and both infinities: every double value can be written as SDL text.
    SDLValue(Origin origin, double value);
    // Copies the text; refuses the null pointer and the unknown pointer value 1.
    SDLValue(Origin origin, const char *value);
    // Copies the text up to its first NUL byte.
    SDLValue(Origin origin, const std::string &value);
    // Shares the expression; copies `text` (the expression as written) when it is not null.
    SDLValue(Origin origin, Expressions::Expression value, const char *text);
    explicit SDLValue(Expressions::Expression value);

    SDLValue(const SDLValue &other);
    SDLValue(SDLValue &&other) noexcept;
    SDLValue &operator=(const SDLValue &other);
    SDLValue &operator=(SDLValue &&other) noexcept;
    ~SDLValue();

    SDLValueType type() const { return _type; }
    const Origin &origin() const { return _origin; }

    bool boolean_value() const;
    std::int64_t integer_value() const;
    Fixed100Value fixed100_value() const;
    double double_value() const;
    // The NUL-terminated text, owned by the value.
    const char *string_value() const;
    const Expressions::Expression &expression_value() const;
    // The expression as written, or null when the value was made from an expression alone.
    const char *expression_string() const;

    // The value as SDL text that reads back as the same type and value.
    std::string to_string() const;
    Expressions::Expression as_expression() const;
    double to_double() const;

private:
    void _release() noexcept;

    Origin _origin;
    SDLValueType _type;
    union {
        bool boolean;
        std::int64_t integer; // also the hundredths of a fixed100 value
        double real;
        char *text;           // C heap, strdup/free
    } _payload;
    std::optional<Expressions::Expression> _expression;
    char *_expression_text = nullptr; // C heap, strdup/free
};

} // namespace Vantrel::SDL
