#include "sdl/sdl_value.hpp"

#include "types/double_value.hpp"
#include "types/integer_value.hpp"
#include "types/string_value.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace Vantrel::SDL {

namespace {

char *_duplicate(const char *text) {
    if (!text) return nullptr;
    char *copy = ::strdup(text);
    if (!copy) throw std::bad_alloc();
    return copy;
}

std::string _code(SDLValueType type) { return std::to_string(static_cast<unsigned>(type)); }

} // namespace

std::string sdl_value_type_to_string(SDLValueType type) {
    switch (type) {
    case SDLValueType::SDL_NULL: return "null";
    case SDLValueType::SDL_BOOLEAN: return "boolean";
    case SDLValueType::SDL_INTEGER: return "integer";
    case SDLValueType::SDL_FIXED100: return "fixed100";
    case SDLValueType::SDL_DOUBLE: return "double";
    case SDLValueType::SDL_STRING: return "string";
    case SDLValueType::SDL_EXPRESSION: return "expression";
    }
    throw VANTREL_INTERNAL_ERROR("SDLValueType.<< " + _code(type));
}

std::string quoted_expression(const char *value) {
    VANTREL_ASSERT(value != nullptr);
    std::string out;
    out.reserve(std::strlen(value) + 2);
    out.push_back('`');
    for (const char *p = value; *p; ++p) {
        switch (*p) {
        case '\t': out.append("\\t"); break;
        case '\n': out.append("\\n"); break;
        case '\\': out.append("\\\\"); break;
        case '`': out.append("\\`"); break;
        default: out.push_back(*p); break;
        }
    }
    out.push_back('`');
    return out;
}

SDLValue::SDLValue(Origin origin) : _origin(std::move(origin)), _type(SDLValueType::SDL_NULL) {
    _payload.integer = 0;
}

SDLValue::SDLValue(Origin origin, bool value) : _origin(std::move(origin)), _type(SDLValueType::SDL_BOOLEAN) {
    _payload.integer = 0;
    _payload.boolean = value;
}

SDLValue::SDLValue(bool value) : SDLValue(Origin(), value) {}

SDLValue::SDLValue(Origin origin, std::int64_t value)
    : _origin(std::move(origin)), _type(SDLValueType::SDL_INTEGER) {
    VANTREL_ASSERT(!IntegerValue::from_raw(value).is_unknown());
    VANTREL_ASSERT(!IntegerValue::from_raw(value).is_null());
    _payload.integer = value;
}

SDLValue::SDLValue(Origin origin, Fixed100Value value)
    : _origin(std::move(origin)), _type(SDLValueType::SDL_FIXED100) {
    VANTREL_ASSERT(!value.is_unknown());
    VANTREL_ASSERT(!value.is_null());
    _payload.integer = value.raw();
}

SDLValue::SDLValue(Origin origin, double value) : _origin(std::move(origin)), _type(SDLValueType::SDL_DOUBLE) {
    VANTREL_ASSERT(!DoubleValue::from_raw(value).is_unknown());
    VANTREL_ASSERT(!DoubleValue::from_raw(value).is_null());
    // SDL text has no form for infinity: refusing it here keeps every value writable.
    VANTREL_ASSERT(value != std::numeric_limits<double>::infinity());
    _payload.real = value;
}

SDLValue::SDLValue(Origin origin, const char *value)
    : _origin(std::move(origin)), _type(SDLValueType::SDL_STRING) {
    VANTREL_ASSERT(!StringValue::from_raw(value).is_unknown());
    VANTREL_ASSERT(!StringValue::from_raw(value).is_null());
    _payload.text = _duplicate(value);
}

SDLValue::SDLValue(Origin origin, const std::string &value)
    : _origin(std::move(origin)), _type(SDLValueType::SDL_STRING) {
    _payload.text = _duplicate(value.c_str());
}

SDLValue::SDLValue(Origin origin, Expressions::Expression value, const char *text)
    : _origin(std::move(origin)), _type(SDLValueType::SDL_EXPRESSION), _expression(std::move(value)) {
    _payload.integer = 0;
    _expression_text = _duplicate(text);
}

SDLValue::SDLValue(Expressions::Expression value) : SDLValue(Origin(), std::move(value), nullptr) {}

SDLValue::SDLValue(const SDLValue &other)
    : _origin(other._origin), _type(other._type), _payload(other._payload), _expression(other._expression) {
    if (_type == SDLValueType::SDL_STRING) _payload.text = _duplicate(other._payload.text);
    _expression_text = _duplicate(other._expression_text);
}

SDLValue::SDLValue(SDLValue &&other) noexcept
    : _origin(std::move(other._origin)), _type(other._type), _payload(other._payload),
      _expression(std::move(other._expression)), _expression_text(other._expression_text) {
    if (other._type == SDLValueType::SDL_STRING) other._payload.text = nullptr;
    other._expression_text = nullptr;
}

SDLValue &SDLValue::operator=(const SDLValue &other) {
    if (this != &other) {
        SDLValue copy(other);
        *this = std::move(copy);
    }
    return *this;
}

SDLValue &SDLValue::operator=(SDLValue &&other) noexcept {
    if (this != &other) {
        _release();
        _origin = std::move(other._origin);
        _type = other._type;
        _payload = other._payload;
        _expression = std::move(other._expression);
        _expression_text = other._expression_text;
        if (other._type == SDLValueType::SDL_STRING) other._payload.text = nullptr;
        other._expression_text = nullptr;
    }
    return *this;
}

SDLValue::~SDLValue() { _release(); }

void SDLValue::_release() noexcept {
    if (_type == SDLValueType::SDL_STRING) {
        std::free(_payload.text);
        _payload.text = nullptr;
    }
    std::free(_expression_text);
    _expression_text = nullptr;
}

bool SDLValue::boolean_value() const {
    VANTREL_ASSERT(_type == SDLValueType::SDL_BOOLEAN);
    return _payload.boolean;
}

std::int64_t SDLValue::integer_value() const {
    VANTREL_ASSERT(_type == SDLValueType::SDL_INTEGER);
    return _payload.integer;
}

Fixed100Value SDLValue::fixed100_value() const {
    VANTREL_ASSERT(_type == SDLValueType::SDL_FIXED100);
    return Fixed100Value::from_raw(_payload.integer);
}

double SDLValue::double_value() const {
    VANTREL_ASSERT(_type == SDLValueType::SDL_DOUBLE);
    return _payload.real;
}

const char *SDLValue::string_value() const {
    VANTREL_ASSERT(_type == SDLValueType::SDL_STRING);
    return _payload.text;
}

const Expressions::Expression &SDLValue::expression_value() const {
    VANTREL_ASSERT(_type == SDLValueType::SDL_EXPRESSION);
    return *_expression;
}

const char *SDLValue::expression_string() const {
    VANTREL_ASSERT(_type == SDLValueType::SDL_EXPRESSION);
    return _expression_text;
}

namespace {

// Hundredths as text with both decimals, so that the text reads back as a fixed100 number:
// 1200 is "12.00", -5 is "-0.05".
std::string _fixed100_text(std::int64_t hundredths) {
    std::uint64_t magnitude = hundredths < 0 ? 0 - static_cast<std::uint64_t>(hundredths)
                                             : static_cast<std::uint64_t>(hundredths);
    std::string text = hundredths < 0 ? "-" : "";
    text += std::to_string(magnitude / 100);
    text += '.';
    text += static_cast<char>('0' + magnitude % 100 / 10);
    text += static_cast<char>('0' + magnitude % 10);
    return text;
}

} // namespace

std::string SDLValue::to_string() const {
    switch (_type) {
    case SDLValueType::SDL_NULL: return "null";
    case SDLValueType::SDL_BOOLEAN: return _payload.boolean ? "true" : "false";
    case SDLValueType::SDL_INTEGER: return std::to_string(_payload.integer);
    case SDLValueType::SDL_FIXED100: return _fixed100_text(_payload.integer);
    case SDLValueType::SDL_DOUBLE: return round_trip_double_text(_payload.real);
    case SDLValueType::SDL_STRING:
        VANTREL_ASSERT(_payload.text != nullptr);
        return quote_c_string(_payload.text);
    case SDLValueType::SDL_EXPRESSION:
        if (_expression_text) return quoted_expression(_expression_text);
        return quoted_expression(_expression->to_string().c_str());
    }
    throw VANTREL_INTERNAL_ERROR("SDLValue.<< " + _code(_type));
}

Expressions::Expression SDLValue::as_expression() const {
    using Expressions::Literal;
    switch (_type) {
    case SDLValueType::SDL_NULL: return Literal(_origin);
    case SDLValueType::SDL_BOOLEAN: return Literal(_origin, _payload.boolean);
    case SDLValueType::SDL_INTEGER: return Literal(_origin, _payload.integer);
    case SDLValueType::SDL_FIXED100: return Literal(_origin, Fixed100Value::from_raw(_payload.integer));
    case SDLValueType::SDL_DOUBLE: return Literal(_origin, _payload.real);
    case SDLValueType::SDL_STRING: return Literal(_origin, static_cast<const char *>(_payload.text));
    case SDLValueType::SDL_EXPRESSION: return *_expression;
    }
    throw VANTREL_INTERNAL_ERROR("SDLValue.as_expression " + _code(_type));
}

double SDLValue::to_double() const {
    switch (_type) {
    case SDLValueType::SDL_INTEGER: return static_cast<double>(_payload.integer);
    case SDLValueType::SDL_FIXED100: return Fixed100Value::from_raw(_payload.integer).to_double();
    case SDLValueType::SDL_DOUBLE: return _payload.real;
    default: break;
    }
    throw VANTREL_INTERNAL_ERROR("SDLValue.to_double " + _code(_type));
}

} // namespace Vantrel::SDL
