// The call classes that read properties: of an input column (column_custom_property,
// column_system_property), found once at typing, and of the current table
// (table_custom_property, table_system_property). Property names match ignoring letter case; a
// missing property logs a warning and gives the fallback argument, or null.
#pragma once

#include "expression_semantics/annotated/node_making.hpp"

namespace Vantrel::Table {
class RawColumn;
}

namespace Vantrel::ExpressionSemantics::Evaluator {

// The plain classes of the two column-property functions: never typed nor evaluated (the node
// factory makes the Special classes below).
class AnnotatedColumnCustomPropertyCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &) override { unreachable(); }
};
class AnnotatedColumnSystemPropertyCall : public AnnotatedColumnCustomPropertyCall {
public:
    using AnnotatedColumnCustomPropertyCall::AnnotatedColumnCustomPropertyCall;
};

// column_*_property(column name, property name[, fallback]): the column is the one the first
// argument names, computed without rows; a name that finds no column fails the evaluation with
// "Column "<name>" not found".
class SpecialColumnPropertyCallBase : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    const Table::RawColumn *column() const { return _column; }

protected:
    Value _property(InterpreterCombinerContext &context, const std::vector<Value> &values, bool custom) const;
    const Table::RawColumn *_column = nullptr;
};

class SpecialColumnCustomPropertyCall : public SpecialColumnPropertyCallBase {
public:
    using SpecialColumnPropertyCallBase::SpecialColumnPropertyCallBase;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};
class SpecialColumnSystemPropertyCall : public SpecialColumnPropertyCallBase {
public:
    using SpecialColumnPropertyCallBase::SpecialColumnPropertyCallBase;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

// table_*_property(property name[, fallback]) of the context's table.
class AnnotatedTableCustomPropertyCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};
class AnnotatedTableSystemPropertyCall : public AnnotatedTableCustomPropertyCall {
public:
    using AnnotatedTableCustomPropertyCall::AnnotatedTableCustomPropertyCall;
};

void register_property_call_classes(AnnotatedCallFactories &factories);

} // namespace Vantrel::ExpressionSemantics::Evaluator
