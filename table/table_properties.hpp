// Named text properties of tables and columns: two maps each (system and custom) from
// case-insensitive names to texts, with their binary form.
#pragma once

#include "common/name.hpp"

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Vantrel::IO {
class InputStream;
class OutputStream;
} // namespace Vantrel::IO

namespace Vantrel::Table {

// 64-bit FNV-1a over the bytes of the upper-case key.
struct NameKeyHash {
    std::size_t operator()(const Name &name) const noexcept;
};

// Receives, in write order, the texts a binary write puts into a stream (hashing uses it).
using TextObserver = std::function<void(const std::string &)>;

// A map from case-insensitive names to texts; a key keeps the spelling it was first stored with.
class NameStringMap : public std::unordered_map<Name, std::string, NameKeyHash> {
public:
    using Base = std::unordered_map<Name, std::string, NameKeyHash>;
    using Base::Base;

    bool has(const Name &name) const { return count(name) != 0; }
    // The value text, or null when absent.
    const std::string *find(const Name &name) const;
    std::string *find(const Name &name);
    // An entry exists and its text is exactly "True".
    bool is_true(const Name &name) const;
    // Stores the value; an existing entry keeps the spelling of its name.
    void set(const Name &name, std::string value);
    // Stores a non-empty value; an empty one removes the entry.
    void set_or_remove(const Name &name, std::string value);
    void remove(const Name &name) { erase(name); }

    // The entries in writing order: names ascending under the collator of the default locale
    // (natural ordering); names the collator ranks equal are ordered by their key bytes, then by
    // their spelling, so that equal maps always give equal orders.
    std::vector<const value_type *> ordered() const;

    // Count (u32), then name text and value text of each entry in writing order. The observer,
    // when set, sees every written text except both texts of the "Build Timestamp" entry.
    void binwrite(IO::OutputStream &stream, const TextObserver &observer = {}) const;
    // Entries in any order; a repeated name keeps its last value.
    static NameStringMap binread(IO::InputStream &stream);

    // Both maps in writing order, compared entry by entry: names by Name::compare, then values
    // bytewise; a sequence that ends first is smaller. -1, 0 or 1.
    static int compare(const NameStringMap &a, const NameStringMap &b);
};

class TableProperties {
public:
    static const Name DESCRIPTION_PROPERTY;
    static const Name LOCALE_PROPERTY;
    static const Name BUILD_TIMESTAMP_PROPERTY;
    static const Name EXTRACT_TIMESTAMP_PROPERTY;
    static const Name DATE_DIMENSION_PROPERTY;
    static const Name CURRENT_DATE_PROPERTY;
    static const Name TIME_RANGES_PROPERTY;
    static const Name FACTORY_PROPERTY;
    static const Name COLUMN_ORDER_PROPERTY;
    static const Name DEFAULT_DIMENSION_PROPERTY;
    static const Name GENERATED_BY_PROPERTY;

    NameStringMap &system() { return _system; }
    const NameStringMap &system() const { return _system; }
    NameStringMap &custom() { return _custom; }
    const NameStringMap &custom() const { return _custom; }

    // The table's locale name; an assertion failure when the table has none.
    const std::string &locale() const;
    // Stores a locale name; an empty name is refused.
    void set_locale(std::string locale);

    // Each stores a non-empty text and removes the property for an empty one.
    void set_build_timestamp(std::string value) { _system.set_or_remove(BUILD_TIMESTAMP_PROPERTY, std::move(value)); }
    void set_extract_timestamp(std::string value) { _system.set_or_remove(EXTRACT_TIMESTAMP_PROPERTY, std::move(value)); }
    void set_date_dimension(std::string value) { _system.set_or_remove(DATE_DIMENSION_PROPERTY, std::move(value)); }
    void set_current_date(std::string value) { _system.set_or_remove(CURRENT_DATE_PROPERTY, std::move(value)); }
    void set_time_ranges(std::string value) { _system.set_or_remove(TIME_RANGES_PROPERTY, std::move(value)); }
    void set_factory(std::string value) { _system.set_or_remove(FACTORY_PROPERTY, std::move(value)); }
    void set_column_order(std::string value) { _system.set_or_remove(COLUMN_ORDER_PROPERTY, std::move(value)); }
    void set_default_dimension(std::string value) { _system.set_or_remove(DEFAULT_DIMENSION_PROPERTY, std::move(value)); }
    void set_generated_by(std::string value) { _system.set_or_remove(GENERATED_BY_PROPERTY, std::move(value)); }

    // The system map, the custom map, then a u32 zero.
    void binwrite(IO::OutputStream &stream) const;
    // "Assertion failed: zero == 0" when the field after the maps is not 0.
    static TableProperties binread(IO::InputStream &stream);

private:
    NameStringMap _system;
    NameStringMap _custom;
};

} // namespace Vantrel::Table
