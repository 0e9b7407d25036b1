#include "expression_semantics/annotated/property_calls.hpp"

#include "expression_semantics/annotated/annotated_expression_graph.hpp"
#include "expression_semantics/annotated/interpreter_context.hpp"
#include "expression_semantics/annotated/period_calls.hpp"
#include "table/raw_column.hpp"
#include "table/raw_table.hpp"

namespace Vantrel::ExpressionSemantics::Evaluator {

namespace {

std::string _quote(const std::string &text) { return "\"" + text + "\""; }

void _set_property_type(AnnotatedFunctionCall &call) {
    call.set_type(Table::ColumnType::string_column(4).with_nulls());
    call.mutable_typing().makes_new_strings = true;
}

// The property's text, else the warning and the fallback (or null).
Value _lookup(const AnnotatedFunctionCall &call, InterpreterColumnContext &context, const Table::NameStringMap &map,
              const Value &name, const Value *fallback, const std::string &missing) {
    const Name key(name.string_value());
    if (const std::string *text = map.find(key)) return Value::string(*text);
    call.warn(context, missing + _quote(key.text()));
    return fallback ? *fallback : Value::null_of(TypeInterpretation::STRING);
}

} // namespace

void SpecialColumnPropertyCallBase::type_functioncall(AnnotationBaton &baton) {
    // The column name is computed without rows; a failing lookup surfaces at evaluation.
    try {
        _column = &baton.column_for_constant_name(evaluate_without_rows(baton, *argument(0)), *this);
    } catch (const VantrelError &) {
        _column = nullptr;
    }
    _set_property_type(*this);
}

Value SpecialColumnPropertyCallBase::_property(InterpreterCombinerContext &context, const std::vector<Value> &values,
                                               bool custom) const {
    if (!_column) throw VantrelError(origin(), "Column " + _quote(values[0].string_value()) + " not found");
    const Table::ColumnProperties &properties = _column->properties();
    const std::string missing = std::string("Couldn't find ") + (custom ? "custom" : "system") + " property ";
    const Value *fallback = values.size() == 3 ? &values[2] : nullptr;
    const Name key(values[1].string_value());
    if (const std::string *text = (custom ? properties.custom() : properties.system()).find(key)) return Value::string(*text);
    warn(*context.column, missing + _quote(key.text()) + " on column " + _quote(values[0].string_value()));
    return fallback ? *fallback : Value::null_of(TypeInterpretation::STRING);
}

Value SpecialColumnCustomPropertyCall::combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const {
    return _property(context, values, true);
}

Value SpecialColumnSystemPropertyCall::combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const {
    return _property(context, values, false);
}

void AnnotatedTableCustomPropertyCall::type_functioncall(AnnotationBaton &) { _set_property_type(*this); }

Value AnnotatedTableCustomPropertyCall::combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const {
    static const std::int32_t CUSTOM = *builtin_function_id("table_custom_property");
    const bool custom = function_id() == CUSTOM;
    const Table::TableProperties &properties = context.column->table.table_properties();
    return _lookup(*this, *context.column, custom ? properties.custom() : properties.system(), values[0],
                   values.size() == 2 ? &values[1] : nullptr,
                   custom ? "Couldn't find custom table property " : "Couldn't find system table property ");
}

void register_property_call_classes(AnnotatedCallFactories &factories) {
    // The node factory makes the Special classes of the column-property functions.
    register_call_class(factories, "column_custom_property", &make_annotated_call<SpecialColumnCustomPropertyCall>);
    register_call_class(factories, "column_system_property", &make_annotated_call<SpecialColumnSystemPropertyCall>);
    register_call_class(factories, "table_custom_property", &make_annotated_call<AnnotatedTableCustomPropertyCall>);
    register_call_class(factories, "table_system_property", &make_annotated_call<AnnotatedTableSystemPropertyCall>);
}

} // namespace Vantrel::ExpressionSemantics::Evaluator
