// "summaries": an operation that computes named summary columns over the groups of its input.
//
//     summaries node-id=5 totals=true {
//         column "Sales" `sum(Sales)` always-sum-total=true
//         column "Share" `sum(Sales) / total(sum(Sales))` totals=`1.0`
//     }
//
// Each "column" child holds the column's name and its summary expression, optionally an
// expression for its totals ("totals") and the flag that makes its total the sum of its values.
#pragma once

#include "grammars/dfg/column_definition.hpp"
#include "grammars/dfg/node.hpp"

#include <optional>
#include <vector>

namespace Vantrel::Grammars::DFG {

class SummaryColumnSpec : public TagClass<SummaryColumnSpec, ColumnDefinition> {
public:
    static inline const std::string keyword = "column";
    static constexpr std::uint32_t kind_number = ColumnKind::summary_column;
    // An optional 'expression' after the name (further values are not examined); the attributes
    // "always-sum-total" (boolean) and "totals" (expression).
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The summary expression, or nothing when the tag holds the name alone.
    std::optional<Expressions::Expression> expression() const;
    // The expression of the column's totals, or nothing.
    std::optional<Expressions::Expression> totals() const;
    std::optional<bool> always_sum_total() const { return _boolean_attribute("always-sum-total"); }

    // Removes every value after the name and appends the expression when one is given.
    void set_expression(const std::optional<Expressions::Expression> &expression);

    // A column holding its name alone; the expression is added with `set_expression`.
    static std::unique_ptr<SummaryColumnSpec> create(const std::string &name);
    static std::unique_ptr<SummaryColumnSpec> create(Origin origin, const std::string &name);
};

class Summaries : public TagClass<Summaries, Operation> {
public:
    static inline const std::string keyword = "summaries";
    static constexpr std::uint32_t kind_number = NodeKind::summaries;
    // "totals", a boolean; one or more "column" children.
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::optional<bool> totals() const { return _boolean_attribute("totals"); }
    // The "column" children; at least one (asserted).
    std::vector<std::unique_ptr<SummaryColumnSpec>> sum() const;

    void set_totals(const std::optional<bool> &totals);

    static std::unique_ptr<Summaries> create(std::vector<std::unique_ptr<SummaryColumnSpec>> columns);
    static std::unique_ptr<Summaries> create(Origin origin, std::vector<std::unique_ptr<SummaryColumnSpec>> columns);
};

} // namespace Vantrel::Grammars::DFG
