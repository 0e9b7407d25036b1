#include "grammars/property.hpp"

namespace Vantrel::Grammars {

std::vector<std::unique_ptr<Property>> TagBase::properties() const { return _children_of<Property>(); }

std::vector<std::unique_ptr<CustomProperty>> TagBase::custom_properties() const {
    return _children_of<CustomProperty>();
}

void TagBase::set_properties(std::vector<std::unique_ptr<Property>> properties) {
    _set_children(std::move(properties));
}

void TagBase::set_custom_properties(std::vector<std::unique_ptr<CustomProperty>> properties) {
    _set_children(std::move(properties));
}

} // namespace Vantrel::Grammars
