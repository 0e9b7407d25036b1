// Calculated columns ("calcs") and calc sets.
//
//     calc "Margin" `Revenue - Cost` label="Margin" format="#,##0.00" {
//         copy-properties-from "Revenue"
//     }
//     calc-set "Measures" {          (in an Osprel: defines a set by listing its member calcs)
//         calc "Revenue"
//         calc "Margin"
//     }
//     for "p" "a" "b" {
//         calc-set "Generated"       (in a calc generator: names a set that receives its calcs)
//         calc "x_$(p)" `1`
//     }
#pragma once

#include "grammars/plov/column_operation.hpp"
#include "grammars/plov/sort_column.hpp"
#include "grammars/property.hpp"

#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Grammars::Plov {

// "copy-properties-from": where a calc's properties are copied from.
class CopyPropertiesFrom : public TagClass<CopyPropertiesFrom> {
public:
    static inline const std::string keyword = "copy-properties-from";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string name(const ParameterContext &context) const { return _text(0, context); }
};

// "calc": one calculated column. A calc without an expression is grammatical: it amends a calc
// defined earlier (the Osprel loader decides).
class Calc : public TagClass<Calc, CalcSource> {
public:
    static inline const std::string keyword = "calc";
    static constexpr std::uint32_t kind_number = ColumnOperationKind::calc;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string name(const ParameterContext &context) const { return _text(0, context); }
    std::optional<Expressions::Expression> expression(const ParameterContext &context) const {
        return _optional_expression(1, context);
    }
    std::optional<Expressions::Expression> filter(const ParameterContext &context) const {
        return _expression_attribute("filter", context);
    }
    std::optional<Expressions::Expression> totals(const ParameterContext &context) const {
        return _expression_attribute("totals", context);
    }
    std::optional<std::string> label(const ParameterContext &context) const { return _text_attribute("label", context); }
    std::optional<std::string> format(const ParameterContext &context) const {
        return _text_attribute("format", context);
    }
    std::optional<bool> duration() const { return _boolean_attribute("duration"); }
    // The first "copy-properties-from" child, or null.
    std::unique_ptr<CopyPropertiesFrom> copy_properties_from() const { return _first_child<CopyPropertiesFrom>(); }
    // The "related-to" children, in document order.
    std::vector<std::unique_ptr<RelatedTo>> related_to() const { return _children_of<RelatedTo>(); }
    // Inserts a "related-to" child after the last one (at the end when there is none).
    void add_related_to(std::unique_ptr<RelatedTo> related) { _add_child<RelatedTo>(std::move(related)); }
    using TagBase::custom_properties;
    using TagBase::properties;
    using TagBase::set_custom_properties;
    using TagBase::set_properties;

    // A calc named `name`, with the expression as its second value when one is given.
    static std::unique_ptr<Calc> create(const std::string &name,
                                        const std::optional<Expressions::Expression> &expression = std::nullopt,
                                        const Origin &origin = Origin());
    void set_label(const std::optional<std::string> &label);
    void set_format(const std::optional<std::string> &format);
    void set_filter(const std::optional<Expressions::Expression> &filter);
};

// "calc" inside a calc-set definition: the name of one member calc.
class CalcSetCalc : public TagClass<CalcSetCalc> {
public:
    static inline const std::string keyword = "calc";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string name(const ParameterContext &context) const { return _text(0, context); }
    static std::unique_ptr<CalcSetCalc> create(const std::string &name, const Origin &origin = Origin());
};

// "calc-set" in an Osprel: defines a calc set by listing its member calcs.
class CalcSet : public TagClass<CalcSet> {
public:
    static inline const std::string keyword = "calc-set";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string name(const ParameterContext &context) const { return _text(0, context); }
    std::vector<std::unique_ptr<CalcSetCalc>> calcs() const { return _children_of<CalcSetCalc>(); }

    static std::unique_ptr<CalcSet> create(const std::string &name, const Origin &origin = Origin());
    void add_calc(std::unique_ptr<CalcSetCalc> calc) { _add_child<CalcSetCalc>(std::move(calc)); }
};

// "calc-set" in a calc generator: names a calc set that receives the generator's calcs.
class AutoCalcSet : public TagClass<AutoCalcSet> {
public:
    static inline const std::string keyword = "calc-set";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string name(const ParameterContext &context) const { return _text(0, context); }
    static std::unique_ptr<AutoCalcSet> create(const std::string &name, const Origin &origin = Origin());
};

} // namespace Vantrel::Grammars::Plov
