// "arrange": an operation that orders and groups its input by a list of dimensions, each a
// "dimension" child (a column definition that may roll a date column up to periods).
//
//     arrange node-id=4 {
//         dimension "Region"
//         dimension "Month" {
//             date-rollup source-name="OrderDate" calendar="Fiscal" period-type="year-month"
//         }
//         for-aux
//     }
//
// "multi-arrange" has the same form and builds on it.
#pragma once

#include "grammars/dfg/column_definition.hpp"
#include "grammars/dfg/node.hpp"

#include <vector>

namespace Vantrel::Grammars::DFG {

class DateRollup;

class ArrangeDimension : public TagClass<ArrangeDimension, ColumnDefinition> {
public:
    static inline const std::string keyword = "dimension";
    static constexpr std::uint32_t kind_number = ColumnKind::arrange_dimension;
    // One "date-rollup" child at most.
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // A view of the first "date-rollup" child, or null.
    std::unique_ptr<DateRollup> date_rollup() const;
    // Replaces the "date-rollup" children by the roll-up's released tag, where the first stood; a
    // null roll-up only removes. The roll-up must own its tag and stays a view of the child.
    void set_date_rollup(const std::unique_ptr<DateRollup> &rollup);

    static std::unique_ptr<ArrangeDimension> create(const std::string &name);
    static std::unique_ptr<ArrangeDimension> create(Origin origin, const std::string &name);
};

class Arrange : public TagClassWithSubclasses<Arrange, Operation> {
public:
    static inline const std::string keyword = "arrange";
    static constexpr std::uint32_t kind_number = NodeKind::arrange;
    static constexpr const auto &keywords = arrange_keywords;
    // "dimension" children (any number) and the flag "for-aux".
    static const TagGrammar &grammar();
    using TagClassWithSubclasses::TagClassWithSubclasses;

    // The "dimension" children, possibly none.
    std::vector<std::unique_ptr<ArrangeDimension>> dimensions() const { return _children_of<ArrangeDimension>(); }
    bool for_aux() const;

    void set_dimensions(std::vector<std::unique_ptr<ArrangeDimension>> dimensions);
    // Adds a dimension of that column right after the last one, or at the end.
    void add_dimension(const std::string &name);
    void set_for_aux(bool for_aux);

    static std::unique_ptr<Arrange> create();
    static std::unique_ptr<Arrange> create(Origin origin);
};

} // namespace Vantrel::Grammars::DFG
