// "take-parameter": a document declares one parameter, with an optional default.
//
//     take-parameter "region" default="North"
//     take-parameter "years" selection=true {
//         default "2023" "2024"
//     }
// The default child is one of "default-all-values", "default-from-user-property" and "default"
// (the ParameterDefault family).
#pragma once

#include "grammars/tag_class.hpp"

#include <optional>
#include <tuple>

namespace Vantrel::Grammars {

class ParameterDefaultAllValues;
class ParameterDefaultUserProperty;
class ParameterDefaultValues;

// Any of the three default tags.
class ParameterDefault : public TagFamily<ParameterDefault> {
public:
    using Members = std::tuple<ParameterDefaultAllValues, ParameterDefaultUserProperty, ParameterDefaultValues>;
    static constexpr const char *family_name = "ParameterDefault";
    using TagFamily::TagFamily;
};

// "default-all-values": the parameter defaults to all values. Carries nothing.
class ParameterDefaultAllValues : public TagClass<ParameterDefaultAllValues, ParameterDefault> {
public:
    static inline const std::string keyword = "default-all-values";
    static constexpr std::uint32_t kind_number = 1;
    using TagClass::TagClass;

    static std::unique_ptr<ParameterDefaultAllValues> create(const Origin &origin);
};

// "default-from-user-property": the default is the value of the named user property.
class ParameterDefaultUserProperty : public TagClass<ParameterDefaultUserProperty, ParameterDefault> {
public:
    static inline const std::string keyword = "default-from-user-property";
    static constexpr std::uint32_t kind_number = 2;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The user property's name.
    std::string name() const { return _text(0); }

    static std::unique_ptr<ParameterDefaultUserProperty> create(const Origin &origin, const std::string &name);
};

// "default": a fixed list of default values, possibly with null.
class ParameterDefaultValues : public TagClass<ParameterDefaultValues, ParameterDefault> {
public:
    static inline const std::string keyword = "default";
    static constexpr std::uint32_t kind_number = 3;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The values as written (defaults are never substituted).
    std::vector<std::string> values() const { return _texts(0); }
    std::optional<bool> null() const { return _boolean_attribute("null"); }

    void add_value(const std::string &value);
    // Sets (or with no value removes) the "null" attribute.
    void set_null(std::optional<bool> null);

    static std::unique_ptr<ParameterDefaultValues> create(const Origin &origin);
};

class ParameterDeclaration : public TagClass<ParameterDeclaration> {
public:
    static inline const std::string keyword = "take-parameter";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string name() const { return _text(0); }
    // The "default" attribute as written.
    std::optional<std::string> default_text() const { return _text_attribute("default"); }
    std::optional<bool> selection() const { return _boolean_attribute("selection"); }
    // A view of the first default child, or null.
    std::unique_ptr<ParameterDefault> default_values() const { return _first_child<ParameterDefault>(); }

    // Replaces the default children by the released tag of `value` (placed where the first old
    // one stood); a null pointer only removes them.
    void set_default_values(const std::unique_ptr<ParameterDefault> &value) { _set_single_child(value); }

    static std::unique_ptr<ParameterDeclaration> create(const Origin &origin, const std::string &name);
};

} // namespace Vantrel::Grammars
