// User properties: named attributes of the user on whose behalf a request runs.
#pragma once

#include "common/name.hpp"
#include "common/vantrel_error.hpp"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <variant>

namespace Vantrel {

// The value of one user property: all values (no restriction), some values, no values, or the
// error that arose while the property was being determined (raised only when the value is used).
class UserPropertyValues {
public:
    // No values.
    UserPropertyValues() : _values(std::in_place) {}
    // Exactly these values (which may be none).
    explicit UserPropertyValues(std::set<std::string> values) : _values(std::move(values)) {}
    // Stands for every value.
    static UserPropertyValues all() {
        UserPropertyValues value;
        value._values.reset();
        return value;
    }
    // Failed: every use raises a copy of the error.
    static UserPropertyValues failed(const VantrelError &error) {
        UserPropertyValues value;
        value._error = std::make_shared<VantrelError>(error);
        return value;
    }

    // Throws a copy of the stored error, if any.
    void check_error() const;
    bool all_values() const;
    // The values; InternalError "cannot enumerate all values" for an all-values property.
    const std::set<std::string> &values() const;

private:
    std::shared_ptr<VantrelError> _error;
    std::optional<std::set<std::string>> _values;
};

// The user properties of one request: a map from property name to value, or a function that
// computes the map on first use. Shared by the threads of a request: the mutex guards the choice
// between map and function, the first computation and copying; set must not run while other
// threads read the same collection.
class UserProperties {
public:
    using Map = std::map<Name, UserPropertyValues>;
    using Compute = std::function<Map()>;

    UserProperties() : _content(Map()) {}
    explicit UserProperties(Compute compute) : _content(std::move(compute)) {}
    UserProperties(const UserProperties &other);
    UserProperties &operator=(const UserProperties &other);

    bool contains(const Name &name) const;
    // The property's value; for a name that is not there, one shared value with no values. The
    // reference stays valid as long as the collection.
    const UserPropertyValues &get(const Name &name) const;
    void set(const Name &name, const UserPropertyValues &value);

private:
    // The map, computing it first when the collection still holds the function. A function that
    // throws stays, to be called again on the next use.
    Map &_map() const;

    mutable std::mutex _mutex;
    mutable std::variant<Map, Compute> _content;
};

} // namespace Vantrel
