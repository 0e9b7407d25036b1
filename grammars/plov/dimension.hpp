// Dimensions, their groups, and date rollups.
//
//     dimension "Region" label="Sales region" {
//         group "West" "CA" "OR" "WA"
//     }
//     dimension "Size class" `if(Amount > 100, "big", "small")` sort-by=`max(Amount)`
//
//     dimension "Month" {                           (in a summary window)
//         date-rollup "Order date" calendar="Gregorian" period-type="month"
//     }
#pragma once

#include "grammars/plov/column_operation.hpp"
#include "grammars/plov/lookup_key.hpp"
#include "grammars/property.hpp"

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace Vantrel::Grammars::Plov {

// "group": a named group of the dimension's values (values 2 on, of any type).
class DimensionGroup : public TagClass<DimensionGroup> {
public:
    static inline const std::string keyword = "group";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string name(const ParameterContext &context) const { return _text(0, context); }
    // Values 2 on, each through the value form of the context's `apply`, keeping its origin.
    std::vector<SDL::SDLValue> values(const ParameterContext &context) const { return _substituted_values(1, context); }

    static std::unique_ptr<DimensionGroup> create(const std::string &name, const std::vector<SDL::SDLValue> &values,
                                                  const Origin &origin = Origin());
};

// "dimension" in an Osprel: a named input column, or with an expression a computed one.
class Dimension : public TagClass<Dimension, ColumnOperation> {
public:
    static inline const std::string keyword = "dimension";
    static constexpr std::uint32_t kind_number = ColumnOperationKind::dimension;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string name(const ParameterContext &context) const { return _text(0, context); }
    // The second value as an expression, substituted; empty with fewer than two values.
    std::optional<Expressions::Expression> second_value_expression(const ParameterContext &context) const {
        return _optional_expression(1, context);
    }
    std::optional<Expressions::Expression> sort_by(const ParameterContext &context) const {
        return _expression_attribute("sort-by", context);
    }
    std::optional<bool> suggested_dimension() const { return _boolean_attribute("suggested-dimension"); }
    std::optional<bool> duration() const { return _boolean_attribute("duration"); }
    std::optional<std::string> label(const ParameterContext &context) const { return _text_attribute("label", context); }
    std::optional<std::string> format(const ParameterContext &context) const {
        return _text_attribute("format", context);
    }
    std::vector<std::unique_ptr<DimensionGroup>> groups() const { return _children_of<DimensionGroup>(); }
    // The first "groups-from-file" child, or null.
    std::unique_ptr<LegacyGroupLookup> groups_from_file() const { return _first_child<LegacyGroupLookup>(); }
    using TagBase::custom_properties;
    using TagBase::properties;

    static std::unique_ptr<Dimension> create(const std::string &name,
                                             const std::optional<Expressions::Expression> &expression = std::nullopt,
                                             const Origin &origin = Origin());
    void add_group(std::unique_ptr<DimensionGroup> group) { _add_child<DimensionGroup>(std::move(group)); }
    void set_label(const std::optional<std::string> &label);
    // Replaces the "groups-from-file" children by the released tag of `groups` (a null object
    // only removes them).
    void set_groups_from_file(const std::unique_ptr<LegacyGroupLookup> &groups) {
        _set_single_child<LegacyGroupLookup>(groups);
    }
};

class DateRollup;

// The rollups of a summary window's dimension; "date-rollup" is the only one.
class Rollup : public TagFamily<Rollup> {
public:
    using Members = std::tuple<DateRollup>;
    static constexpr std::uint32_t kind_number = 0;
    static constexpr const char *family_name = "Rollup";
    static const TagGrammar &grammar();
    using TagFamily::TagFamily;

    // The date column the periods are computed from, substituted.
    std::string source_name(const ParameterContext &context) const { return _text(0, context); }
};

class DateRollup : public TagClass<DateRollup, Rollup> {
public:
    static inline const std::string keyword = "date-rollup";
    static constexpr std::uint32_t kind_number = 1;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The required attributes, substituted; InternalError "Invalid tag state" when absent.
    std::string calendar(const ParameterContext &context) const { return _required_text_attribute("calendar", context); }
    std::string period_type(const ParameterContext &context) const {
        return _required_text_attribute("period-type", context);
    }

    static std::unique_ptr<DateRollup> create(const std::string &source_name, const std::string &calendar,
                                              const std::string &period_type, const Origin &origin = Origin());
};

} // namespace Vantrel::Grammars::Plov
