// Case-insensitive names: the text as written plus a key with the ASCII letters upper-cased.
#pragma once

#include <unicode/uversion.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

U_NAMESPACE_BEGIN
class Collator;
U_NAMESPACE_END

namespace Vantrel {

class Name {
public:
    Name() = default;
    Name(std::string text) : _text(std::move(text)), _key(make_key(_text)) {}
    Name(const char *text) : Name(std::string(text)) {}
    Name(std::string_view text) : Name(std::string(text)) {}

    // Every ASCII lower-case letter upper-cased; every other byte (also of multi-byte UTF-8
    // sequences) unchanged, so the key has the text's length.
    static std::string make_key(std::string_view text);

    const std::string &text() const { return _text; }
    const std::string &key() const { return _key; }

    // Collates the two keys as UTF-8 under the collator; keys that collate equal are ordered by
    // their bytes. -1, 0 or 1.
    int compare_with_collator(const Name &other, const std::shared_ptr<const icu::Collator> &collator) const;
    // compare_with_collator under the default locale's natural-ordering collator.
    static int compare(const Name &a, const Name &b);

    friend bool operator==(const Name &a, const Name &b) { return a._key == b._key; }
    friend bool operator<(const Name &a, const Name &b) { return compare(a, b) < 0; }

private:
    std::string _text;
    std::string _key;
};

// The text between double quotes, without escaping.
std::string quoted(const Name &name);

} // namespace Vantrel

template <>
struct std::hash<Vantrel::Name> {
    std::size_t operator()(const Vantrel::Name &name) const noexcept { return std::hash<std::string>()(name.key()); }
};
