// "property" and "custom-property": one named property (or custom property) of the table,
// input, column or calc that the parent tag describes.
//
//     property "Description" "Monthly sales"
//     custom-property "owner" `user_name()`
#pragma once

#include "grammars/tag_class.hpp"

namespace Vantrel::Grammars {

// The grammar and operations the two tags share; D gives the keyword.
template <class D>
class PropertyTag : public TagClass<D> {
public:
    using TagClass<D>::TagClass;

    // 'name' (a string) and 'value' (any type), both required.
    static const TagGrammar &grammar() {
        static const TagGrammar grammar = TagGrammar().value("name", ValueType::string).value("value", ValueType::any);
        return grammar;
    }

    std::string name() const { return this->_text(0); }
    std::string name(const ParameterContext &context) const { return this->_text(0, context); }
    SDL::SDLValue value() const { return this->_value(1); }
    SDL::SDLValue value(const ParameterContext &context) const { return this->_substituted_value(1, context); }
    // Replaces the value (the tag must have its two values).
    void set_value(const SDL::SDLValue &value) {
        this->_value(1);
        this->_mutable_tag().set_value(1, value);
    }

    // A generated tag holding the name and a copy of the value (with the value's origin).
    static std::unique_ptr<D> create(const std::string &name, const SDL::SDLValue &value) {
        SDL::SDLTag tag = TagClass<D>::_new_tag();
        tag.add_value(SDL::SDLValue(Origin(), name));
        tag.add_value(value);
        return TagClass<D>::_built(std::move(tag));
    }
};

class Property : public PropertyTag<Property> {
public:
    static inline const std::string keyword = "property";
    using PropertyTag::PropertyTag;
};

class CustomProperty : public PropertyTag<CustomProperty> {
public:
    static inline const std::string keyword = "custom-property";
    using PropertyTag::PropertyTag;
};

} // namespace Vantrel::Grammars
