// "pass-parameter": a request passes a value or values for one parameter of the document it runs.
//
//     pass-parameter "region" {
//         values "North" "South"
//     }
//     pass-parameter "period" {
//         values-extended type="date" "2024/01/01" "2024/03/31"
//     }
//     pass-parameter "region" "North"          (the older form: one value inline)
//     pass-parameter "region"                  (passes the caller's own binding through)
// The values child is one of "all-values", "values-extended" and "values" (the ParameterValues
// family).
#pragma once

#include "grammars/tag_class.hpp"

#include <optional>
#include <tuple>

namespace Vantrel::Grammars {

class ParameterValuesAllValues;
class ParameterValuesExtended;
class ParameterValuesSimple;

// Any of the three values tags.
class ParameterValues : public TagFamily<ParameterValues> {
public:
    using Members = std::tuple<ParameterValuesAllValues, ParameterValuesExtended, ParameterValuesSimple>;
    static constexpr const char *family_name = "ParameterValues";
    using TagFamily::TagFamily;
};

// "all-values": all values are passed. Carries nothing.
class ParameterValuesAllValues : public TagClass<ParameterValuesAllValues, ParameterValues> {
public:
    static inline const std::string keyword = "all-values";
    static constexpr std::uint32_t kind_number = 1;
    using TagClass::TagClass;

    static std::unique_ptr<ParameterValuesAllValues> create();
    static std::unique_ptr<ParameterValuesAllValues> create(const Origin &origin);
};

// "values-extended": typed values (type "string", "date", "period" or "datetime"), in tuples of
// one, two or three values per parameter value.
class ParameterValuesExtended : public TagClass<ParameterValuesExtended, ParameterValues> {
public:
    static inline const std::string keyword = "values-extended";
    static constexpr std::uint32_t kind_number = 2;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // Every value through the value form of the context's `apply`.
    std::vector<SDL::SDLValue> values(const ParameterContext &context) const { return _substituted_values(0, context); }
    // The required "type" attribute as written.
    std::string type() const { return _required_text_attribute("type"); }
    std::optional<bool> null() const { return _boolean_attribute("null"); }

    void add_value(const SDL::SDLValue &value);
    void set_null(std::optional<bool> null);

    // An empty tag of the given type; values and "null" are added with the setters.
    static std::unique_ptr<ParameterValuesExtended> create(const Origin &origin, const std::string &type);
};

// "values": a list of texts.
class ParameterValuesSimple : public TagClass<ParameterValuesSimple, ParameterValues> {
public:
    static inline const std::string keyword = "values";
    static constexpr std::uint32_t kind_number = 3;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::vector<std::string> values() const { return _texts(0); }
    std::vector<std::string> values(const ParameterContext &context) const { return _texts(0, context); }
    std::optional<bool> null() const { return _boolean_attribute("null"); }

    // Replaces all values by the texts, in order.
    void set_values(std::vector<std::string> values);
    void set_null(std::optional<bool> null);

    static std::unique_ptr<ParameterValuesSimple> create();
    static std::unique_ptr<ParameterValuesSimple> create(const Origin &origin);
};

class ParameterProvision : public TagClass<ParameterProvision> {
public:
    static inline const std::string keyword = "pass-parameter";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string name() const { return _text(0); }
    // The second value (the older inline form), substituted; empty when there is none.
    std::optional<std::string> value_deprecated(const ParameterContext &context) const {
        return _optional_text(1, context);
    }
    // A view of the first values child, or null.
    std::unique_ptr<ParameterValues> values() const { return _first_child<ParameterValues>(); }

    // Replaces the values children by the released tag of `values` (placed where the first old
    // one stood); a null pointer only removes them.
    void set_values(const std::unique_ptr<ParameterValues> &values) { _set_single_child(values); }

    static std::unique_ptr<ParameterProvision> create(const std::string &name);
    static std::unique_ptr<ParameterProvision> create(const Origin &origin, const std::string &name);
};

} // namespace Vantrel::Grammars
