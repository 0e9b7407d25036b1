#include "table/table_properties.hpp"

#include "table/column_vocabulary.hpp"

#include "common/vantrel_error.hpp"

namespace Vantrel::Table {

std::size_t NameKeyHash::operator()(const Name &name) const noexcept {
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (unsigned char c : name.key()) {
        hash ^= c;
        hash *= 0x100000001B3ULL;
    }
    return static_cast<std::size_t>(hash);
}

const std::string *NameStringMap::find(const Name &name) const {
    auto it = unordered_map::find(name);
    return it == end() ? nullptr : &it->second;
}

std::string *NameStringMap::find(const Name &name) {
    auto it = unordered_map::find(name);
    return it == end() ? nullptr : &it->second;
}

bool NameStringMap::is_true(const Name &name) const {
    const std::string *value = find(name);
    return value && *value == TRUE_WORD;
}

const Name TableProperties::LOCALE_PROPERTY{"Locale"};

const std::string &TableProperties::locale() const {
    const std::string *p = _system.find(LOCALE_PROPERTY);
    VANTREL_ASSERT(p != nullptr);
    return *p;
}

void TableProperties::set_locale(std::string locale) {
    VANTREL_ASSERT(!locale.empty());
    auto it = _system.unordered_map::find(LOCALE_PROPERTY);
    if (it != _system.end())
        it->second = std::move(locale);
    else
        _system.emplace(LOCALE_PROPERTY, std::move(locale));
}

} // namespace Vantrel::Table
