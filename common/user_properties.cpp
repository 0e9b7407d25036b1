#include "common/user_properties.hpp"

namespace Vantrel {

void UserPropertyValues::check_error() const {
    if (_error) throw VantrelError(*_error);
}

bool UserPropertyValues::all_values() const {
    check_error();
    return !_values.has_value();
}

const std::set<std::string> &UserPropertyValues::values() const {
    check_error();
    if (!_values) throw VANTREL_INTERNAL_ERROR("cannot enumerate all values");
    return *_values;
}

UserProperties::UserProperties(const UserProperties &other) {
    std::lock_guard lock(other._mutex);
    _content = other._content;
}

UserProperties &UserProperties::operator=(const UserProperties &other) {
    if (this == &other) return *this;
    std::variant<Map, Compute> copy;
    {
        std::lock_guard lock(other._mutex);
        copy = other._content;
    }
    std::lock_guard lock(_mutex);
    _content = std::move(copy);
    return *this;
}

UserProperties::Map &UserProperties::_map() const {
    std::lock_guard lock(_mutex);
    if (auto *compute = std::get_if<Compute>(&_content)) {
        Map computed = (*compute)();
        _content = std::move(computed);
    }
    return std::get<Map>(_content);
}

bool UserProperties::contains(const Name &name) const { return _map().count(name) != 0; }

const UserPropertyValues &UserProperties::get(const Name &name) const {
    static const UserPropertyValues none;
    const Map &map = _map();
    auto found = map.find(name);
    return found == map.end() ? none : found->second;
}

void UserProperties::set(const Name &name, const UserPropertyValues &value) { _map()[name] = value; }

} // namespace Vantrel
