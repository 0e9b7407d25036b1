// A text value: a pointer to a zero-terminated text owned elsewhere (a string table or another
// owner). The null pointer is null and the pointer value 1 is unknown.
#pragma once

#include "types/default_texts.hpp"

#include <cstdint>
#include <string>

namespace Vantrel {

class StringValue {
public:
    using raw_t = const char *;

    constexpr StringValue() noexcept = default;

    static StringValue from_raw(raw_t raw) noexcept { return StringValue(raw); }
    static StringValue null() noexcept { return StringValue(nullptr); }
    static StringValue unknown() noexcept { return StringValue(unknown_raw()); }
    // A text; the two sentinel pointers raise InternalError "string value out of range".
    static StringValue from_text(const char *text) {
        if (reinterpret_cast<std::uintptr_t>(text) <= 1) [[unlikely]]
            _raise_value_error("string value out of range");
        return StringValue(text);
    }

    static raw_t unknown_raw() noexcept { return reinterpret_cast<raw_t>(std::uintptr_t(1)); }

    raw_t raw() const noexcept { return _raw; }
    bool is_null() const noexcept { return _raw == nullptr; }
    bool is_unknown() const noexcept { return reinterpret_cast<std::uintptr_t>(_raw) == 1; }

    const char *value() const {
        if (reinterpret_cast<std::uintptr_t>(_raw) <= 1) [[unlikely]]
            _raise_value_error(_raw == nullptr ? "null string value" : "unknown string value");
        return _raw;
    }

    // "" for null, "<unknown>" for unknown, else a copy of the text.
    std::string to_string() const;

private:
    explicit StringValue(raw_t raw) noexcept : _raw(raw) {}
    raw_t _raw = nullptr;
};

// The text in double quotes with tab, line feed, double quote and backslash escaped by a
// backslash (\t, \n, \", \\); every other byte unchanged. Tag-language and expression texts
// print string values this way.
std::string quote_c_string(const char *text);

} // namespace Vantrel
