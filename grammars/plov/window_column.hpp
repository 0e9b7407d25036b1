// Window columns: the columns of a window's result, in the order they stand.
//
//     window {
//         dimension "Region"
//         column "Revenue"                                  an existing calc or column
//         column "Share" `'Revenue / total('Revenue)` label="Share" format="0.0%" always-sum-total=true
//         calc-set "Measures"                               every calc of a calc set
//         calc "Old" `'x + 1`                               the older form of "column"
//     }
//
// The family is small and declared whole here: WindowColumnBase (kind 0) with "calc-set" (1),
// "column" (2) and its deprecated form "calc" (3), which derives from it.
#pragma once

#include "grammars/property.hpp"
#include "grammars/tag_class.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

namespace Vantrel::Grammars::Plov {

namespace WindowColumnKind {
inline constexpr std::uint32_t window_column_base = 0; // abstract
inline constexpr std::uint32_t calc_set = 1;
inline constexpr std::uint32_t column = 2;
inline constexpr std::uint32_t calc_deprecated = 3;
} // namespace WindowColumnKind

class WindowCalcSet;
class WindowColumn;
class WindowCalcDeprecated;

class WindowColumnBase : public TagFamily<WindowColumnBase> {
public:
    static constexpr std::uint32_t kind_number = WindowColumnKind::window_column_base;
    static constexpr KindRange kinds{WindowColumnKind::window_column_base, WindowColumnKind::calc_deprecated};
    static constexpr const char *family_name = "WindowColumnBase";
    using Members = std::tuple<WindowCalcSet, WindowColumn, WindowCalcDeprecated>;
    static const FamilyTable<WindowColumnBase> &family_table();
    using TagFamily::TagFamily;
};

// "calc-set": every calc of the named calc set becomes a column.
class WindowCalcSet : public TagClass<WindowCalcSet, WindowColumnBase> {
public:
    static inline const std::string keyword = "calc-set";
    static constexpr std::uint32_t kind_number = WindowColumnKind::calc_set;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string name(const ParameterContext &context) const { return _text(0, context); }

    static std::unique_ptr<WindowCalcSet> create(const std::string &name, const Origin &origin = Origin());
};

// "column": a calc or column of the plan by name, or with an expression a new column.
class WindowColumn : public TagClass<WindowColumn, WindowColumnBase> {
public:
    static inline const std::string keyword = "column";
    static constexpr std::uint32_t kind_number = WindowColumnKind::column;
    static constexpr KindRange kinds{WindowColumnKind::column, WindowColumnKind::calc_deprecated};
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // True for "column" and "calc".
    static bool is_keyword(const std::string &name) { return name == keyword || name == "calc"; }
    // "column" gives a WindowColumn, "calc" a WindowCalcDeprecated; another name raises "Invalid
    // tag '%s', expected one of: 'column', 'calc'".
    static std::unique_ptr<WindowColumn> from_tag(const SDL::SDLTag &tag);
    static std::unique_ptr<WindowColumn> from_tag(SDL::SDLTag &&tag);

    std::string name(const ParameterContext &context) const { return _text(0, context); }
    // Value 2, substituted; empty when the column names an existing calc or column.
    std::optional<Expressions::Expression> expression(const ParameterContext &context) const {
        return _optional_expression(1, context);
    }
    std::optional<std::string> label(const ParameterContext &context) const { return _text_attribute("label", context); }
    std::optional<std::string> format(const ParameterContext &context) const {
        return _text_attribute("format", context);
    }
    std::optional<bool> duration() const { return _boolean_attribute("duration"); }
    std::optional<bool> always_sum_total() const { return _boolean_attribute("always-sum-total"); }
    std::optional<Expressions::Expression> totals(const ParameterContext &context) const {
        return _expression_attribute("totals", context);
    }
    using TagBase::custom_properties;
    using TagBase::properties;
    using TagBase::set_custom_properties;
    using TagBase::set_properties;

    // A column of that name at the origin (the name's value has an empty origin), computed by
    // the expression when one is given.
    static std::unique_ptr<WindowColumn> create(Origin origin, const std::string &name,
                                                const std::optional<Expressions::Expression> &expression = std::nullopt);
    void set_label(const std::optional<std::string> &label);
    void set_format(const std::optional<std::string> &format);
    void set_always_sum_total(std::optional<bool> always_sum_total);
};

// "calc": the older form of "column", read the same; "Tag 'calc' is deprecated".
class WindowCalcDeprecated : public TagClass<WindowCalcDeprecated, WindowColumn> {
public:
    static inline const std::string keyword = "calc";
    static constexpr std::uint32_t kind_number = WindowColumnKind::calc_deprecated;
    static const TagGrammar &grammar();
    using TagClass::TagClass;
};

} // namespace Vantrel::Grammars::Plov
