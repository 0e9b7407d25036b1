// "add-columns": an operation that adds calculated columns to its input, each a "column" child
// with a name and an expression.
//
//     add-columns node-id=3 dont-fail-on-missing-columns=true {
//         totals
//         column "Margin" `Sales - Cost` always-sum-total=true {
//             format "#,##0"
//         }
//     }
//
// "replace-columns" has the same form and builds on it.
#pragma once

#include "grammars/dfg/column_definition.hpp"
#include "grammars/dfg/node.hpp"

#include <vector>

namespace Vantrel::Grammars::DFG {

// One calculated column: its name and its expression, with the column-definition children.
class AddColumnSpec : public TagClass<AddColumnSpec, ColumnDefinition> {
public:
    static inline const std::string keyword = "column";
    static constexpr std::uint32_t kind_number = ColumnKind::add_column_spec;
    // 'expression' after the name; "always-sum-total", a boolean.
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The second value's expression, as stored.
    Expressions::Expression expression() const { return _value(1).expression_value(); }
    std::optional<bool> always_sum_total() const { return _boolean_attribute("always-sum-total"); }

    // Replaces the second value (the tag must hold two values).
    void set_expression(const Expressions::Expression &expression);
    // Sets "always-sum-total" or, given nothing, removes it.
    void set_always_sum_total(const std::optional<bool> &always);

    static std::unique_ptr<AddColumnSpec> create(const std::string &name, const Expressions::Expression &expression);
    static std::unique_ptr<AddColumnSpec> create(Origin origin, const std::string &name,
                                                 const Expressions::Expression &expression);
};

class AddColumns : public TagClassWithSubclasses<AddColumns, Operation> {
public:
    static inline const std::string keyword = "add-columns";
    static constexpr std::uint32_t kind_number = NodeKind::add_columns;
    static constexpr const auto &keywords = add_columns_keywords;
    // "dont-fail-on-missing-columns", a boolean; the flag "totals"; one or more "column" children.
    static const TagGrammar &grammar();
    using TagClassWithSubclasses::TagClassWithSubclasses;

    // The "column" children; at least one (asserted).
    std::vector<std::unique_ptr<AddColumnSpec>> add() const;
    bool totals() const;
    std::optional<bool> dont_fail_on_missing_columns() const { return _boolean_attribute("dont-fail-on-missing-columns"); }

    // Replaces the "column" children by the given columns, where the first stood.
    void set_add(std::vector<std::unique_ptr<AddColumnSpec>> columns);
    // Removes every "totals" flag and, when true, puts one where the first stood.
    void set_totals(bool totals);
    void set_dont_fail_on_missing_columns(const std::optional<bool> &dont_fail);

    static std::unique_ptr<AddColumns> create(std::vector<std::unique_ptr<AddColumnSpec>> columns);
    static std::unique_ptr<AddColumns> create(Origin origin, std::vector<std::unique_ptr<AddColumnSpec>> columns);

protected:
    // The builders' step: the columns' released tags as children, in order.
    static void _init(SDL::SDLTag &tag, std::vector<std::unique_ptr<AddColumnSpec>> columns);
};

} // namespace Vantrel::Grammars::DFG
