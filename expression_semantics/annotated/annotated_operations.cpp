#include "expression_semantics/annotated/annotated_operations.hpp"

#include "expression_semantics/annotated/annotated_expression_graph.hpp"
#include "expression_semantics/annotated/annotated_literal.hpp"
#include "expression_semantics/annotated/batch.hpp"
#include "expression_semantics/annotated/interpreter_context.hpp"
#include "expression_semantics/annotated/type_errors.hpp"

#include <cstring>

namespace Vantrel::ExpressionSemantics::Evaluator {

using Expressions::BinaryOperator;
using Expressions::Expression;
using Expressions::ExprGen;
using Expressions::UnaryOperator;
using Table::ColumnType;
namespace S = Semantics;

namespace {

bool _numeric(TypeInterpretation i) {
    return i == TypeInterpretation::INTEGER || i == TypeInterpretation::FIXED100 || i == TypeInterpretation::DOUBLE;
}

S::NumberKind _number_kind(TypeInterpretation i) {
    if (i == TypeInterpretation::DOUBLE) return S::NumberKind::DOUBLE;
    if (i == TypeInterpretation::FIXED100) return S::NumberKind::FIXED100;
    return S::NumberKind::INTEGER;
}

bool _is_comparison(BinaryOperator op) {
    return op >= BinaryOperator::GT && op <= BinaryOperator::NE;
}

bool _is_null_literal(const Expression &e) {
    const auto *literal = e.as_literal();
    return literal && literal->value().type() == Expressions::ExpressionValueType::EXPR_NULL;
}

bool _is_literal_zero(const Expression &e) {
    const auto *literal = e.as_literal();
    return literal && literal->value().type() == Expressions::ExpressionValueType::EXPR_INTEGER &&
           literal->value().integer_value() == 0;
}

PeriodCalendarPtr _calendar(const Table::ColumnType &type) {
    return type.is_period() ? type.period_calendar() : PeriodCalendarPtr();
}

// The raw encoding of a value for a kernel side, and back.
template <class T>
T _raw(const Value &v) {
    if constexpr (std::is_same_v<T, std::int64_t>) return v.to_i64();
    else if constexpr (std::is_same_v<T, double>) return v.to_f64();
    else if constexpr (std::is_same_v<T, std::int32_t>) return v.to_i32();
    else if constexpr (std::is_same_v<T, std::uint8_t>) return v.to_bool();
    else return v.to_text();
}

template <class T>
Value _value(TypeInterpretation interpretation, T raw, const PeriodCalendarPtr &calendar) {
    if constexpr (std::is_same_v<T, std::int64_t>) return Value::from_i64(interpretation, raw);
    else if constexpr (std::is_same_v<T, double>) return Value::from_double(raw);
    else if constexpr (std::is_same_v<T, std::int32_t>) return Value::from_i32(interpretation, raw, calendar);
    else {
        static_assert(std::is_same_v<T, std::uint8_t>);
        if (raw == Encoding::BOOL_NULL) return Value::null_of(TypeInterpretation::BOOLEAN);
        if (raw == Encoding::BOOL_ERROR) return Value::unknown_of(TypeInterpretation::BOOLEAN);
        return Value::boolean(raw != 0);
    }
}

struct RowExec {
    const Value &left;
    const Value &right;
    TypeInterpretation result_interpretation;
    const PeriodCalendarPtr &calendar;
    Value result;

    template <class L, class R, class O, class F>
    void run(F f) {
        result = _value<O>(result_interpretation, f(_raw<L>(left), _raw<R>(right)), calendar);
    }
    template <class L, class R, class O, class Fast, class F>
    void run_fast(F f) {
        run<L, R, O>(f);
    }
};

struct BatchExec {
    const Selection &selection;
    const BatchVector &left;
    const BatchVector &right;
    BatchVector &out;

    template <class L, class R, class O, class F>
    void run(F f) {
        binary_loop<L, R, O>(selection, left, right, out, f);
    }
    template <class L, class R, class O, class Fast, class F>
    void run_fast(F f) {
        binary_loop_fast<L, R, O, Fast>(selection, left, right, out, f);
    }
};

Value _concatenate(const Value &a, const Value &b) {
    if (a.is_unknown() || b.is_unknown()) return Value::unknown_of(TypeInterpretation::STRING);
    if (a.is_null()) return b.is_null() ? Value::null_of(TypeInterpretation::STRING) : b;
    if (b.is_null()) return a;
    return Value::string(a.string_value() + b.string_value());
}

const char *_concatenate(TextArena &texts, const char *a, const char *b) {
    if (a == Encoding::TEXT_ERROR || b == Encoding::TEXT_ERROR) return Encoding::TEXT_ERROR;
    if (Encoding::is_null(a)) return Encoding::is_null(b) ? nullptr : b;
    if (Encoding::is_null(b)) return a;
    const std::size_t na = std::strlen(a), nb = std::strlen(b);
    char *p = texts.allocate(na + nb + 1);
    std::memcpy(p, a, na);
    std::memcpy(p + na, b, nb + 1);
    return p;
}

} // namespace

namespace Semantics {

BinaryKernel choose_binary_kernel(BinaryOperator op, TypeInterpretation l, TypeInterpretation r) {
    using K = BinaryKernel::Kind;
    BinaryKernel k;
    k.op = op;
    k.left = _number_kind(l);
    k.right = _number_kind(r);
    auto is = [](TypeInterpretation a, TypeInterpretation b) { return a == b; };
    const bool any_double = is(l, TypeInterpretation::DOUBLE) || is(r, TypeInterpretation::DOUBLE);
    const bool any_fixed = is(l, TypeInterpretation::FIXED100) || is(r, TypeInterpretation::FIXED100);
    if (_is_comparison(op)) {
        if (is(l, TypeInterpretation::STRING) && is(r, TypeInterpretation::STRING)) k.kind = K::COMPARE_TEXT;
        else if (is(l, TypeInterpretation::BOOLEAN) && is(r, TypeInterpretation::BOOLEAN)) k.kind = K::COMPARE_BOOLEAN;
        else if ((is(l, TypeInterpretation::DATE) && is(r, TypeInterpretation::DATE)) ||
                 (is(l, TypeInterpretation::PERIOD) && is(r, TypeInterpretation::PERIOD)))
            k.kind = K::COMPARE_DATE;
        else if (is(l, TypeInterpretation::DATETIME) && is(r, TypeInterpretation::DATETIME)) k.kind = K::COMPARE_DATETIME;
        else if (_numeric(l) && _numeric(r)) {
            if (any_double) k.kind = K::COMPARE_DOUBLE;
            else if (is(l, TypeInterpretation::FIXED100) && is(r, TypeInterpretation::FIXED100)) k.kind = K::COMPARE_HUNDREDTHS;
            else if (is(l, TypeInterpretation::FIXED100)) k.kind = K::COMPARE_HUNDREDTHS_INTEGER;
            else if (is(r, TypeInterpretation::FIXED100)) k.kind = K::COMPARE_INTEGER_HUNDREDTHS;
            else k.kind = K::COMPARE_INTEGER;
        }
        return k;
    }
    const bool ld = is(l, TypeInterpretation::DATE), rd = is(r, TypeInterpretation::DATE);
    const bool li = is(l, TypeInterpretation::INTEGER), ri = is(r, TypeInterpretation::INTEGER);
    switch (op) {
    case BinaryOperator::ADD:
        if (is(l, TypeInterpretation::STRING) && is(r, TypeInterpretation::STRING)) k.kind = K::CONCATENATION;
        else if (ld && ri) k.kind = K::DATE_PLUS_DAYS;
        else if (li && rd) k.kind = K::DAYS_PLUS_DATE;
        break;
    case BinaryOperator::SUB:
        if (ld && ri) k.kind = K::DATE_MINUS_DAYS;
        else if (li && rd) k.kind = K::DAYS_MINUS_DATE;
        else if (ld && rd) k.kind = K::DATE_DIFFERENCE;
        break;
    default: break;
    }
    if (k.kind != K::NONE || !_numeric(l) || !_numeric(r)) return k;
    switch (op) {
    case BinaryOperator::DIV: k.kind = K::DOUBLE_ARITHMETIC; break;
    case BinaryOperator::ADD:
    case BinaryOperator::SUB:
        if (any_double) k.kind = K::DOUBLE_ARITHMETIC;
        else if (any_fixed) {
            k.kind = K::FIXED100_ARITHMETIC;
            k.scale_left = li;
            k.scale_right = ri;
        } else k.kind = K::INTEGER_ARITHMETIC;
        break;
    case BinaryOperator::MUL:
        if (any_double || (!li && !ri)) k.kind = K::DOUBLE_ARITHMETIC;
        else if (any_fixed) k.kind = li ? K::INTEGER_TIMES_FIXED100 : K::FIXED100_TIMES_INTEGER;
        else k.kind = K::INTEGER_ARITHMETIC;
        break;
    default: break;
    }
    return k;
}

TypeInterpretation kernel_result(const BinaryKernel &kernel) {
    using K = BinaryKernel::Kind;
    switch (kernel.kind) {
    case K::INTEGER_ARITHMETIC:
    case K::DATE_DIFFERENCE: return TypeInterpretation::INTEGER;
    case K::FIXED100_ARITHMETIC:
    case K::FIXED100_TIMES_INTEGER:
    case K::INTEGER_TIMES_FIXED100: return TypeInterpretation::FIXED100;
    case K::DOUBLE_ARITHMETIC: return TypeInterpretation::DOUBLE;
    case K::DATE_PLUS_DAYS:
    case K::DAYS_PLUS_DATE:
    case K::DATE_MINUS_DAYS:
    case K::DAYS_MINUS_DATE: return TypeInterpretation::DATE;
    case K::CONCATENATION: return TypeInterpretation::STRING;
    case K::NONE: unreachable();
    default: return TypeInterpretation::BOOLEAN;
    }
}

} // namespace Semantics

// ---- unary operations ----

AnnotatedUnaryOperation::AnnotatedUnaryOperation(AnnotatedExpressionGraph &graph, Vertex vertex, Expression expression,
                                                 int window_level)
    : AnnotatedExpression(graph, vertex, std::move(expression), window_level),
      _op(this->expression().as_unary_operation()->op()) {}

Expression AnnotatedUnaryOperation::reconstruct_expression(const Origin &origin, std::vector<Expression> arguments,
                                                           std::optional<Expression>) const {
    if (_keeps_source_expression) return expression();
    return ExprGen(origin).make_unary_operation(_op, std::move(arguments.at(0)));
}

void AnnotatedUnaryOperation::type_expression(AnnotationBaton &baton) {
    const AnnotatedExpression *operand = argument(0);
    _typing = operand->typing();
    if (!_typing) return;
    ColumnType type = _typing->type;
    switch (_op) {
    case UnaryOperator::NOT:
        if (!type.is_boolean()) raise_type_error(baton, *this, "Operand is not boolean");
        if (operand->has_preevaluated_value()) {
            const Value negated = _apply(operand->preevaluated_value());
            _preevaluated.emplace(negated, value_to_literal(origin(), negated, TypeInterpretation::BOOLEAN));
            graph().clear_out_edges(vertex());
            set_mode(EvaluationMode::CONSTANT);
        }
        break;
    case UnaryOperator::NEG:
        if (type.is_integer() || type.is_fixed100()) {
            if (!type.is_signed()) type = type.as_wider_type().as_signed();
        } else if (!type.is_double()) {
            raise_type_error(baton, *this, "Can't negate a non-numeric value");
        }
        _typing->type = type;
        break;
    default: raise_type_error(baton, *this, "Unknown unary operator");
    }
    drop_filter_edge_if_row(baton);
}

void AnnotatedUnaryOperation::emit_type_constraints(std::vector<TypeConstraint> &constraints,
                                                    const VariableLookup &lookup) const {
    const std::int64_t v = lookup(vertex());
    if (has_preevaluated_value()) {
        constraints.push_back(TypeConstraint::is(v, preevaluated_value().interpretation()));
        return;
    }
    const std::int64_t a = lookup(argument(0)->vertex());
    if (_op == UnaryOperator::NOT) {
        constraints.push_back(TypeConstraint::is(v, TypeInterpretation::BOOLEAN));
        constraints.push_back(TypeConstraint::same(a, v));
        return;
    }
    constraints.push_back(TypeConstraint::same(v, a));
    constraints.push_back(number_type_pattern(a));
}

Value AnnotatedUnaryOperation::_apply(const Value &operand) const {
    if (operand.is_special()) return operand;
    if (_op == UnaryOperator::NOT) return Value::boolean(!operand.boolean_value());
    switch (operand.interpretation()) {
    case TypeInterpretation::INTEGER: return Value::integer(S::i64_negate(operand.integer_value()));
    case TypeInterpretation::FIXED100: return Value::fixed100(S::i64_negate(operand.as_fixed100()));
    case TypeInterpretation::DOUBLE: return Value::from_double(S::f64_negate(operand.to_f64()));
    default: unreachable();
    }
}

Value AnnotatedUnaryOperation::evaluate(InterpreterRowContext &context) const {
    if (_preevaluated) return _preevaluated->first;
    return _apply(argument(0)->evaluate(context));
}

Value AnnotatedUnaryOperation::evaluate_impl(InterpreterColumnContext &context) const {
    return _apply(arguments().front()->evaluate(context));
}

Value AnnotatedUnaryOperation::combine(InterpreterCombinerContext &, const std::vector<Value> &) const { unreachable(); }

void AnnotatedUnaryOperation::evaluate_batch(BatchContext &context, const Selection &selection, BatchVector &out) const {
    if (_preevaluated || mode() != EvaluationMode::ROW) return AnnotatedExpression::evaluate_batch(context, selection, out);
    const AnnotatedExpression *operand = arguments().front();
    BatchContext::Scratch value(context, operand->interpretation());
    operand->evaluate_batch(context, selection, *value);
    if (_op == UnaryOperator::NOT)
        return unary_loop<std::uint8_t, std::uint8_t>(selection, *value, out, S::bool_not);
    if (physical_kind(value->interpretation) == PhysicalKind::F64)
        return unary_loop<double, double>(selection, *value, out, S::f64_negate);
    unary_loop<std::int64_t, std::int64_t>(selection, *value, out, S::i64_negate);
}

// ---- binary operations ----

AnnotatedBinaryOperation::AnnotatedBinaryOperation(AnnotatedExpressionGraph &graph, Vertex vertex,
                                                   Expression expression, int window_level)
    : AnnotatedExpression(graph, vertex, std::move(expression), window_level) {
    const auto *operation = this->expression().as_binary_operation();
    _op = operation->op();
    _left_null = _is_null_literal(operation->lhs());
    _right_null = _is_null_literal(operation->rhs());
}

Expression AnnotatedBinaryOperation::reconstruct_expression(const Origin &origin, std::vector<Expression> arguments,
                                                            std::optional<Expression>) const {
    if (_keeps_source_expression || arguments.size() != 2) return expression();
    return ExprGen(origin).make_binary_operation(_op, std::move(arguments[0]), std::move(arguments[1]));
}

void AnnotatedBinaryOperation::_type_both_null(AnnotationBaton &baton) {
    switch (_op) {
    case BinaryOperator::GT:
    case BinaryOperator::LT:
    case BinaryOperator::NE: _known_result = false; break;
    case BinaryOperator::GE:
    case BinaryOperator::LE:
    case BinaryOperator::EQ: _known_result = true; break;
    default: raise_type_error(baton, *this, "Both sides cannot be null");
    }
    Typing typing;
    typing.type = ColumnType(TypeInterpretation::BOOLEAN, Table::TypeWidth::ONE_BYTE, Table::TypeSignedness::UNSIGNED);
    typing.mode = EvaluationMode::CONSTANT;
    typing.mode_known = true;
    typing.preevaluable = true;
    _typing = std::move(typing);
}

bool AnnotatedBinaryOperation::wire_arguments_specially(AnnotationBaton &baton, const FilterState &filters,
                                                        const LetBindings &bindings,
                                                        const ExpressionSet &filter_dependent) {
    _bindings = bindings;
    if (!_left_null && !_right_null) return false;
    if (_left_null && _right_null) {
        _type_both_null(baton);
        return true;
    }
    const auto *operation = expression().as_binary_operation();
    const Expression &null_side = _left_null ? operation->lhs() : operation->rhs();
    const Expression &other = _left_null ? operation->rhs() : operation->lhs();
    const Expression typed_null =
        ExprGen(null_side.origin()).make_function_call("_null_for", {close_over_bindings(other, bindings)});
    using Link = AnnotatedExpressionGraph::ChildLink;
    graph().add_expression(baton, _left_null ? typed_null : other, filters, bindings, filter_dependent, Link{vertex(), 0});
    graph().add_expression(baton, _left_null ? other : typed_null, filters, bindings, filter_dependent, Link{vertex(), 1});
    return true;
}

void AnnotatedBinaryOperation::type_expression(AnnotationBaton &baton) {
    if (_left_null && _right_null) {
        if (!_known_result) _type_both_null(baton);
        return;
    }
    const AnnotatedExpression *left = argument(0);
    const AnnotatedExpression *right = argument(1);
    if (!left->is_typed() || !right->is_typed()) return;
    const ColumnType lt = left->type(), rt = right->type();
    const auto *source = expression().as_binary_operation();
    const bool any_null_literal = _left_null || _right_null;
    // The type of the side that is not the literal null (the common type of both otherwise).
    const ColumnType &other = _left_null ? rt : lt;
    auto common = [&]() -> ColumnType {
        if (any_null_literal) return other;
        ColumnType c = derive_common_type(baton, *this, {{source->lhs(), lt}, {source->rhs(), rt}}).widened();
        return c.is_string() ? c : c.as_signed();
    };
    auto incompatible = [&]() { raise_type_error(baton, *this, "Incompatible types"); };
    const ColumnType boolean(TypeInterpretation::BOOLEAN, Table::TypeWidth::ONE_BYTE, Table::TypeSignedness::UNSIGNED);
    const ColumnType date = ColumnType::date_column(4, Table::TypeSignedness::SIGNED);
    auto with_operand_flags = [&](ColumnType t) {
        if (lt.is_nullable() || rt.is_nullable()) t = t.with_nulls();
        if (lt.is_unknowable() || rt.is_unknowable()) t = t.with_unknowns();
        return t;
    };
    // The interpretations the kernel reads: a literal null side reads as the other side, except
    // that beside a date in "+" and "-" it is a number of days.
    TypeInterpretation left_kind = lt.interpretation(), right_kind = rt.interpretation();
    const bool date_arithmetic = (_op == BinaryOperator::ADD || _op == BinaryOperator::SUB) &&
                                 other.is_date() && any_null_literal;
    if (_left_null) left_kind = date_arithmetic ? TypeInterpretation::INTEGER : right_kind;
    if (_right_null) right_kind = date_arithmetic ? TypeInterpretation::INTEGER : left_kind;

    ColumnType type;
    switch (_op) {
    case BinaryOperator::AND:
    case BinaryOperator::OR: {
        if (!_left_null && !lt.is_boolean()) raise_type_error(baton, *this, "First argument must be a boolean");
        if (!_right_null && !rt.is_boolean()) raise_type_error(baton, *this, "Second argument must be a boolean");
        // and() and or() give null only when both sides are null, and unknown when a side is.
        type = boolean;
        if (lt.is_nullable() && rt.is_nullable()) type = type.with_nulls();
        if (lt.is_unknowable() || rt.is_unknowable()) type = type.with_unknowns();
        const bool decisive = _op == BinaryOperator::OR;
        for (const AnnotatedExpression *side : {left, right}) {
            if (!side->has_preevaluated_value()) continue;
            const Value &v = side->preevaluated_value();
            if (v.is_normal() && v.boolean_value() == decisive) {
                set_type(type);
                const Value fixed = Value::boolean(decisive);
                _preevaluated.emplace(fixed, value_to_literal(origin(), fixed, TypeInterpretation::BOOLEAN));
                graph().clear_out_edges(vertex());
                set_mode(EvaluationMode::CONSTANT);
                return;
            }
        }
        break;
    }
    case BinaryOperator::MUL:
        if (lt.is_fixed100() && rt.is_fixed100() && !any_null_literal) {
            type = with_operand_flags(ColumnType(TypeInterpretation::DOUBLE, Table::TypeWidth::EIGHT_BYTES,
                                                 Table::TypeSignedness::SIGNED));
        } else {
            type = common();
            if (type.is_integer() || type.is_fixed100()) type = type.with_unknowns();
            else if (!type.is_double()) incompatible();
        }
        break;
    case BinaryOperator::DIV: {
        const ColumnType c = common();
        if (!_numeric(c.interpretation())) incompatible();
        type = ColumnType(TypeInterpretation::DOUBLE, Table::TypeWidth::EIGHT_BYTES, Table::TypeSignedness::SIGNED)
                   .with_unknowns();
        if (any_null_literal || lt.is_nullable() || rt.is_nullable()) type = type.with_nulls();
        break;
    }
    case BinaryOperator::ADD:
        if (lt.is_period() || rt.is_period()) raise_type_error(baton, *this, "Can't add periods");
        if (!any_null_literal && lt.is_string() != rt.is_string())
            raise_type_error(baton, *this, "Can't add string to non-string");
        if (!any_null_literal && lt.is_date() && rt.is_date()) raise_type_error(baton, *this, "Can't add dates");
        if ((lt.is_date() && (rt.is_integer() || _right_null)) || ((lt.is_integer() || _left_null) && rt.is_date())) {
            type = with_operand_flags(date);
            break;
        }
        type = common();
        if (type.is_integer() || type.is_fixed100()) {
            if (lt.width() == 8 || rt.width() == 8) type = type.with_unknowns();
        } else if (!type.is_double() && !type.is_string()) {
            incompatible();
        }
        break;
    case BinaryOperator::SUB:
        if ((lt.is_date() && (rt.is_integer() || _right_null)) || ((lt.is_integer() || _left_null) && rt.is_date())) {
            type = with_operand_flags(date);
        } else if (lt.is_date() && rt.is_date()) {
            type = with_operand_flags(ColumnType(TypeInterpretation::INTEGER, Table::TypeWidth::FOUR_BYTES,
                                                 Table::TypeSignedness::SIGNED));
        } else {
            type = common();
            if (type.is_integer() || type.is_fixed100()) type = type.with_unknowns();
            else if (!type.is_double()) incompatible();
        }
        if (lt.is_nullable() || rt.is_nullable()) type = type.with_nulls();
        break;
    default: { // comparisons
        bool comparable = true;
        if (!any_null_literal) {
            try {
                (void)derive_common_type(baton, *this, {{source->lhs(), lt}, {source->rhs(), rt}});
            } catch (const TypeError &) {
                comparable = false;
            }
            // Booleans are equal or not; they have no order.
            if (lt.is_boolean() && _op != BinaryOperator::EQ && _op != BinaryOperator::NE) comparable = false;
        } else if (other.is_boolean() && _op != BinaryOperator::EQ && _op != BinaryOperator::NE) {
            comparable = false;
        }
        if (!comparable) {
            auto text = [](const ColumnType &t, bool null) {
                return std::string(null ? "null" : ColumnType::interpretation_name(t.interpretation()));
            };
            raise_type_error(baton, *this,
                             "Operands can't be compared. `" + source->lhs().to_string() + "` on the left is " +
                                 text(lt, _left_null) + " and `" + source->rhs().to_string() +
                                 "` on the right is " + text(rt, _right_null));
        }
        type = boolean;
        if ((!_left_null && lt.is_unknowable()) || (!_right_null && rt.is_unknowable())) type = type.with_unknowns();
        // An unsigned side against the literal 0.
        if (_is_literal_zero(source->rhs()) && !_left_null && (lt.is_integer() && !lt.is_signed())) {
            if (_op == BinaryOperator::LT) _known_result = false;
            if (_op == BinaryOperator::GE) _known_result = true;
        }
        if (_is_literal_zero(source->lhs()) && !_right_null && (rt.is_integer() && !rt.is_signed())) {
            if (_op == BinaryOperator::GT) _known_result = false;
            if (_op == BinaryOperator::LE) _known_result = true;
        }
        break;
    }
    }
    _left_kind = left_kind;
    _right_kind = right_kind;
    if (_op != BinaryOperator::AND && _op != BinaryOperator::OR) {
        _kernel = S::choose_binary_kernel(_op, left_kind, right_kind);
        if (_kernel.kind == S::BinaryKernel::Kind::NONE) incompatible();
    }
    set_type(type);
    drop_filter_edge_if_row(baton);
}

void AnnotatedBinaryOperation::emit_type_constraints(std::vector<TypeConstraint> &constraints,
                                                     const VariableLookup &lookup) const {
    const std::int64_t v = lookup(vertex());
    if (has_preevaluated_value()) {
        constraints.push_back(TypeConstraint::is(v, preevaluated_value().interpretation()));
        return;
    }
    if (num_sub_expressions() < 2) {
        constraints.push_back(TypeConstraint::is(v, TypeInterpretation::BOOLEAN));
        return;
    }
    const std::int64_t l = lookup(argument(0)->vertex()), r = lookup(argument(1)->vertex());
    using TC = TypeConstraint;
    const auto I = TypeInterpretation::INTEGER, F = TypeInterpretation::FIXED100, D = TypeInterpretation::DOUBLE;
    auto numeric = [](std::int64_t x) { return number_type_pattern(x); };
    switch (_op) {
    case BinaryOperator::DIV:
        constraints.push_back(numeric(l));
        constraints.push_back(numeric(r));
        constraints.push_back(TC::is(v, D));
        return;
    case BinaryOperator::ADD:
    case BinaryOperator::SUB:
    case BinaryOperator::MUL: {
        // Each alternative: (left, right -> node), every part of it holding.
        std::vector<TC> alternatives;
        auto alt = [&](std::vector<TC> parts) { alternatives.push_back(TC::all_of(std::move(parts))); };
        alt({TC::is(l, D), numeric(r), TC::is(v, D)});
        alt({numeric(l), TC::is(r, D), TC::is(v, D)});
        alt({TC::is(l, F), TC::one_of({TC::is(r, I), TC::is(r, F)}), TC::is(v, F)});
        alt({TC::one_of({TC::is(l, I), TC::is(l, F)}), TC::is(r, F), TC::is(v, F)});
        alt({TC::is(l, I), TC::is(r, I), TC::is(v, I)});
        if (_op == BinaryOperator::ADD)
            alt({TC::is(l, TypeInterpretation::STRING), TC::is(r, TypeInterpretation::STRING),
                 TC::is(v, TypeInterpretation::STRING)});
        constraints.push_back(TC::one_of(std::move(alternatives)));
        return;
    }
    default:
        constraints.push_back(TC::is(v, TypeInterpretation::BOOLEAN));
        constraints.push_back(TC::one_of({TC::same(l, r), TC::all_of({numeric(l), numeric(r)})}));
        return;
    }
}

Value AnnotatedBinaryOperation::_null_side(bool left) const {
    const TypeInterpretation kind = left ? _left_kind : _right_kind;
    return Value::null_of(kind, _calendar(left ? argument(0)->type() : argument(1)->type()));
}

template <class Context>
Value AnnotatedBinaryOperation::_compute(Context &context) const {
    if (_known_result) return Value::boolean(*_known_result);
    const std::vector<AnnotatedExpression *> &args = arguments();
    auto side = [&](bool left) { return (left ? _left_null : _right_null) ? _null_side(left) : args[left ? 0 : 1]->evaluate(context); };
    if (_op == BinaryOperator::AND || _op == BinaryOperator::OR) {
        const std::uint8_t decisive = _op == BinaryOperator::AND ? 0 : 1;
        const Value l = side(true);
        const std::uint8_t a = l.to_bool();
        if (a == decisive) return Value::boolean(decisive == 1);
        const std::uint8_t b = side(false).to_bool();
        return _value<std::uint8_t>(TypeInterpretation::BOOLEAN,
                                    _op == BinaryOperator::AND ? S::and_combine(a, b) : S::or_combine(a, b), {});
    }
    const Value l = side(true);
    const Value r = side(false);
    if (_kernel.kind == S::BinaryKernel::Kind::CONCATENATION) return _concatenate(l, r);
    InterpreterColumnContext *column;
    if constexpr (std::is_same_v<Context, InterpreterRowContext>) column = context.column;
    else column = &context;
    std::shared_ptr<const icu::Collator> collator;
    if (_kernel.kind == S::BinaryKernel::Kind::COMPARE_TEXT) collator = column->env.collator();
    const PeriodCalendarPtr calendar = _calendar(type());
    RowExec exec{l, r, interpretation(), calendar, Value()};
    S::dispatch_binary_kernel(_kernel, collator.get(), exec);
    return std::move(exec.result);
}

Value AnnotatedBinaryOperation::evaluate(InterpreterRowContext &context) const {
    if (_preevaluated) return _preevaluated->first;
    return _compute(context);
}

Value AnnotatedBinaryOperation::evaluate_impl(InterpreterColumnContext &context) const { return _compute(context); }

Value AnnotatedBinaryOperation::combine(InterpreterCombinerContext &, const std::vector<Value> &) const { unreachable(); }

void AnnotatedBinaryOperation::evaluate_batch(BatchContext &context, const Selection &selection, BatchVector &out) const {
    if (_preevaluated || mode() != EvaluationMode::ROW) return AnnotatedExpression::evaluate_batch(context, selection, out);
    if (_known_result) return out.set_constant<std::uint8_t>(*_known_result ? 1 : 0);
    const std::vector<AnnotatedExpression *> &args = arguments();
    auto evaluate_side = [&](bool left, const Selection &rows, BatchVector &vector) {
        if (left ? _left_null : _right_null) return broadcast_value(context, vector, _null_side(left));
        args[left ? 0 : 1]->evaluate_batch(context, rows, vector);
    };
    if (_op == BinaryOperator::AND || _op == BinaryOperator::OR) {
        const bool is_and = _op == BinaryOperator::AND;
        BatchContext::Scratch l(context, TypeInterpretation::BOOLEAN);
        BatchContext::Scratch r(context, TypeInterpretation::BOOLEAN);
        BatchContext::SelectionScratch rest(context);
        evaluate_side(true, selection, *l);
        // The right side only where the left one does not decide.
        const Selection undecided =
            is_and ? select_not_false(selection, *l, rest.positions) : select_not_true(selection, *l, rest.positions);
        if (undecided.count) evaluate_side(false, undecided, *r);
        std::uint8_t *o = out.writable<std::uint8_t>();
        const std::uint8_t decisive = is_and ? 0 : 1;
        const BatchVector &lv = *l, &rv = *r;
        selection.for_each([&](std::uint32_t i) {
            const std::uint8_t a = lv.at<std::uint8_t>(i);
            if (a == decisive) o[i] = decisive;
            else o[i] = is_and ? S::and_combine(a, rv.at<std::uint8_t>(i)) : S::or_combine(a, rv.at<std::uint8_t>(i));
        });
        return;
    }
    BatchContext::Scratch l(context, _left_kind);
    BatchContext::Scratch r(context, _right_kind);
    evaluate_side(true, selection, *l);
    evaluate_side(false, selection, *r);
    if (_kernel.kind == S::BinaryKernel::Kind::CONCATENATION) {
        TextArena &texts = context.texts();
        return binary_loop<const char *, const char *, const char *>(
            selection, *l, *r, out, [&](const char *a, const char *b) { return _concatenate(texts, a, b); });
    }
    std::shared_ptr<const icu::Collator> collator;
    if (_kernel.kind == S::BinaryKernel::Kind::COMPARE_TEXT) collator = context.column.env.collator();
    BatchExec exec{selection, *l, *r, out};
    S::dispatch_binary_kernel(_kernel, collator.get(), exec);
}

} // namespace Vantrel::ExpressionSemantics::Evaluator
