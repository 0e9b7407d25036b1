// Named text properties of tables.
#pragma once

#include "common/name.hpp"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace Vantrel::Table {

// 64-bit FNV-1a over the bytes of the upper-case key.
struct NameKeyHash {
    std::size_t operator()(const Name &name) const noexcept;
};

// A map from case-insensitive names to texts; a key keeps the spelling it was first stored with.
class NameStringMap : public std::unordered_map<Name, std::string, NameKeyHash> {
public:
    using std::unordered_map<Name, std::string, NameKeyHash>::unordered_map;

    bool has(const Name &name) const { return count(name) != 0; }
    // The value text, or null when absent.
    const std::string *find(const Name &name) const;
    std::string *find(const Name &name);
    // An entry exists and its text is exactly "True".
    bool is_true(const Name &name) const;
};

class TableProperties {
public:
    static const Name LOCALE_PROPERTY;

    NameStringMap &system() { return _system; }
    const NameStringMap &system() const { return _system; }
    NameStringMap &custom() { return _custom; }
    const NameStringMap &custom() const { return _custom; }

    // The table's locale name; an assertion failure when the table has none.
    const std::string &locale() const;
    // Stores a locale name; an empty name is refused.
    void set_locale(std::string locale);

private:
    NameStringMap _system;
    NameStringMap _custom;
};

} // namespace Vantrel::Table
