#include "expressions/expression.hpp"

#include "types/double_value.hpp"
#include "types/integer_value.hpp"
#include "types/string_value.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <system_error>

namespace Vantrel::Expressions {

// ---- ExpressionValue ----

ExpressionValue::ExpressionValue(bool value) noexcept : _type(ExpressionValueType::EXPR_BOOLEAN) {
    _value.integer = 0;
    _value.boolean = value;
}

ExpressionValue::ExpressionValue(std::int64_t value) : _type(ExpressionValueType::EXPR_INTEGER) {
    VANTREL_ASSERT(!IntegerValue::from_raw(value).is_unknown());
    VANTREL_ASSERT(!IntegerValue::from_raw(value).is_null());
    _value.integer = value;
}

ExpressionValue::ExpressionValue(Fixed100Value value) : _type(ExpressionValueType::EXPR_FIXED100) {
    VANTREL_ASSERT(!value.is_unknown());
    VANTREL_ASSERT(!value.is_null());
    _value.integer = value.raw();
}

ExpressionValue::ExpressionValue(double value) : _type(ExpressionValueType::EXPR_DOUBLE) {
    VANTREL_ASSERT(!DoubleValue::from_raw(value).is_unknown());
    VANTREL_ASSERT(!DoubleValue::from_raw(value).is_null());
    _value.real = value;
}

ExpressionValue::ExpressionValue(const char *value) : _type(ExpressionValueType::EXPR_STRING) {
    VANTREL_ASSERT(!StringValue::from_raw(value).is_unknown());
    VANTREL_ASSERT(!StringValue::from_raw(value).is_null());
    _value.string = ::strdup(value);
    if (!_value.string) throw std::bad_alloc();
}

ExpressionValue::ExpressionValue(const std::string &value) : _type(ExpressionValueType::EXPR_STRING) {
    _value.string = ::strdup(value.c_str());
    if (!_value.string) throw std::bad_alloc();
}

ExpressionValue::ExpressionValue(const ExpressionValue &other) : _type(other._type), _value(other._value) {
    if (_type == ExpressionValueType::EXPR_STRING) {
        _value.string = ::strdup(other._value.string);
        if (!_value.string) throw std::bad_alloc();
    }
}

ExpressionValue::ExpressionValue(ExpressionValue &&other) noexcept : _type(other._type), _value(other._value) {
    // The source keeps its type but no longer owns the text.
    if (_type == ExpressionValueType::EXPR_STRING) other._value.string = nullptr;
}

ExpressionValue &ExpressionValue::operator=(const ExpressionValue &other) {
    if (this != &other) {
        ExpressionValue copy(other);
        *this = std::move(copy);
    }
    return *this;
}

ExpressionValue &ExpressionValue::operator=(ExpressionValue &&other) noexcept {
    if (this != &other) {
        _release();
        _type = other._type;
        _value = other._value;
        if (_type == ExpressionValueType::EXPR_STRING) other._value.string = nullptr;
    }
    return *this;
}

ExpressionValue::~ExpressionValue() { _release(); }

void ExpressionValue::_release() noexcept {
    if (_type == ExpressionValueType::EXPR_STRING) {
        std::free(_value.string);
        _value.string = nullptr;
    }
}

bool ExpressionValue::boolean_value() const {
    VANTREL_ASSERT(_type == ExpressionValueType::EXPR_BOOLEAN);
    return _value.boolean;
}

std::int64_t ExpressionValue::integer_value() const {
    VANTREL_ASSERT(_type == ExpressionValueType::EXPR_INTEGER);
    return _value.integer;
}

Fixed100Value ExpressionValue::fixed100_value() const {
    VANTREL_ASSERT(_type == ExpressionValueType::EXPR_FIXED100);
    return Fixed100Value::from_raw(_value.integer);
}

double ExpressionValue::double_value() const {
    VANTREL_ASSERT(_type == ExpressionValueType::EXPR_DOUBLE);
    return _value.real;
}

const char *ExpressionValue::string_value() const {
    VANTREL_ASSERT(_type == ExpressionValueType::EXPR_STRING);
    // A moved-from string value holds no text; it reads as the empty text.
    return _value.string ? _value.string : "";
}

bool ExpressionValue::operator==(const ExpressionValue &other) const {
    if (_type != other._type) return false;
    switch (_type) {
    case ExpressionValueType::EXPR_NULL: return true;
    case ExpressionValueType::EXPR_BOOLEAN: return _value.boolean == other._value.boolean;
    case ExpressionValueType::EXPR_INTEGER:
    case ExpressionValueType::EXPR_FIXED100: return _value.integer == other._value.integer;
    case ExpressionValueType::EXPR_DOUBLE: return _value.real == other._value.real;
    case ExpressionValueType::EXPR_STRING: return std::strcmp(string_value(), other.string_value()) == 0;
    }
    throw VANTREL_INTERNAL_ERROR("type " + std::to_string(static_cast<int>(_type)));
}

// ---- operators ----

const char *binaryoperator_to_string(BinaryOperator op) {
    switch (op) {
    case BinaryOperator::MUL: return "*";
    case BinaryOperator::DIV: return "/";
    case BinaryOperator::ADD: return "+";
    case BinaryOperator::SUB: return "-";
    case BinaryOperator::GT: return ">";
    case BinaryOperator::LT: return "<";
    case BinaryOperator::GE: return ">=";
    case BinaryOperator::LE: return "<=";
    case BinaryOperator::EQ: return "=";
    case BinaryOperator::NE: return "!=";
    case BinaryOperator::AND: return "and";
    case BinaryOperator::OR: return "or";
    }
    throw VANTREL_INTERNAL_ERROR(std::to_string(static_cast<int>(op)));
}

const char *unaryoperator_to_string(UnaryOperator op) {
    switch (op) {
    case UnaryOperator::NEG: return "-";
    case UnaryOperator::NOT: return "not";
    }
    throw VANTREL_INTERNAL_ERROR(std::to_string(static_cast<int>(op)));
}

std::ostream &operator<<(std::ostream &out, UnaryOperator op) { return out << unaryoperator_to_string(op); }

int binary_op_level(BinaryOperator op) {
    switch (op) {
    case BinaryOperator::MUL:
    case BinaryOperator::DIV: return 1;
    case BinaryOperator::ADD:
    case BinaryOperator::SUB: return 2;
    case BinaryOperator::GT:
    case BinaryOperator::LT:
    case BinaryOperator::GE:
    case BinaryOperator::LE: return 3;
    case BinaryOperator::EQ:
    case BinaryOperator::NE: return 4;
    case BinaryOperator::AND: return 5;
    case BinaryOperator::OR: return 6;
    }
    throw VANTREL_INTERNAL_ERROR("BinaryOperator " + std::to_string(static_cast<int>(op)));
}

namespace {
bool _is_comparison(BinaryOperator op) {
    switch (op) {
    case BinaryOperator::GT:
    case BinaryOperator::LT:
    case BinaryOperator::GE:
    case BinaryOperator::LE:
    case BinaryOperator::EQ:
    case BinaryOperator::NE: return true;
    default: return false;
    }
}
} // namespace

// Printed text must read back as the same tree. The parser groups operators of one level from
// the left, so a left child needs parentheses only when it binds more loosely than its parent,
// while a right child needs them whenever it binds as loosely as its parent or more: a + (b + c)
// and a * (b / c) keep theirs, since a + b + c and a * b / c read back as (a + b) + c and
// (a * b) / c. Two cases keep parentheses that the levels alone would drop, for the reader's sake:
// a comparison under the same comparison, and "and" under "or".
bool binop_use_parens(BinaryOperator parent, BinaryOperator child, bool child_is_left) {
    const int parent_level = binary_op_level(parent);
    const int child_level = binary_op_level(child);
    if (parent == child && _is_comparison(parent)) return true;
    if (parent == BinaryOperator::OR && child == BinaryOperator::AND) return true;
    if (child_level > parent_level) return true;
    if (child_level == parent_level) return !child_is_left;
    return false;
}

// ---- nodes ----

namespace detail {

ExpressionBase::~ExpressionBase() = default;

void release_node(std::shared_ptr<const ExpressionBase> node) noexcept {
    // Destroying a node destroys its child handles, which come back here: while a release is
    // running on this thread they are only queued, and the outermost call frees them in turn.
    // The queue lives in the outermost call's frame, so nothing is left to tear down at exit.
    static thread_local std::vector<std::shared_ptr<const ExpressionBase>> *queue = nullptr;
    if (queue) {
        try {
            queue->push_back(std::move(node));
        } catch (...) {
            // Out of memory: the node is freed here, by plain recursion.
        }
        return;
    }
    std::vector<std::shared_ptr<const ExpressionBase>> pending;
    queue = &pending;
    node.reset();
    while (!pending.empty()) {
        std::shared_ptr<const ExpressionBase> next = std::move(pending.back());
        pending.pop_back();
        next.reset();
    }
    queue = nullptr;
}

void ExpressionBase::_set_text_for_equality(std::string text) {
    // 64-bit FNV-1a over the bytes of the canonical text.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    _hash = hash;
    _text_for_equality = std::move(text);
}

} // namespace detail

namespace {

// The text of a double literal that the lexer reads back as the same double (no "-0").
std::string _double_literal_text(double value) {
    DoubleValue::from_value(value); // refuses NaN and the infinities
    if (value == 0.0) value = 0.0;
    return round_trip_double_text(value);
}

// The text of a fixed100 literal that the lexer reads back as a fixed100: the plain text of the
// value, with ".00" added when it has no decimals (123 would read back as an integer).
std::string _fixed100_literal_text(Fixed100Value value) {
    std::string text = value.to_string();
    if (text.find('.') == std::string::npos) text += ".00";
    return text;
}

std::uint64_t _max_depth(const std::vector<Expression> &expressions) {
    std::uint64_t depth = 0;
    for (const Expression &e : expressions) depth = std::max(depth, e.node().depth());
    return depth;
}

} // namespace

Literal::Literal() : Literal(Origin()) {}

Literal::Literal(Origin origin, ExpressionValue value)
    : ExpressionBase(std::move(origin), 1), _value(std::move(value)) {
    _set_text_for_equality(_to_string_for_equality());
}

Literal::Literal(Origin origin) : Literal(std::move(origin), ExpressionValue()) {}
Literal::Literal(Origin origin, bool value) : Literal(std::move(origin), ExpressionValue(value)) {}
Literal::Literal(Origin origin, std::int64_t value) : Literal(std::move(origin), ExpressionValue(value)) {}
Literal::Literal(Origin origin, Fixed100Value value) : Literal(std::move(origin), ExpressionValue(value)) {}
Literal::Literal(Origin origin, double value) : Literal(std::move(origin), ExpressionValue(value)) {}
Literal::Literal(Origin origin, const char *value) : Literal(std::move(origin), ExpressionValue(value)) {}
Literal::Literal(Origin origin, const std::string &value) : Literal(std::move(origin), ExpressionValue(value)) {}

std::string Literal::to_string() const {
    switch (_value.type()) {
    case ExpressionValueType::EXPR_NULL: return "null";
    case ExpressionValueType::EXPR_BOOLEAN: return _value.boolean_value() ? "true" : "false";
    case ExpressionValueType::EXPR_INTEGER: return std::to_string(_value.integer_value());
    case ExpressionValueType::EXPR_FIXED100: return _fixed100_literal_text(_value.fixed100_value());
    case ExpressionValueType::EXPR_DOUBLE: return _double_literal_text(_value.double_value());
    case ExpressionValueType::EXPR_STRING: return quote_c_string(_value.string_value());
    }
    throw VANTREL_INTERNAL_ERROR("literal " + std::to_string(static_cast<int>(_value.type())));
}

std::string Literal::_to_string_for_equality() const {
    switch (_value.type()) {
    case ExpressionValueType::EXPR_NULL:
    case ExpressionValueType::EXPR_BOOLEAN:
    case ExpressionValueType::EXPR_STRING: return to_string();
    case ExpressionValueType::EXPR_INTEGER: return to_string() + "i";
    case ExpressionValueType::EXPR_FIXED100: return to_string() + "f";
    case ExpressionValueType::EXPR_DOUBLE: return to_string() + "d";
    }
    throw VANTREL_INTERNAL_ERROR("literal " + std::to_string(static_cast<int>(_value.type())));
}

bool Literal::equals(const detail::ExpressionBase &other) const {
    auto *literal = dynamic_cast<const Literal *>(&other);
    return literal && _value == literal->_value;
}

UnaryOperation::UnaryOperation(Origin origin, UnaryOperator op, Expression operand)
    : ExpressionBase(std::move(origin), operand.node().depth() + 1), _op(op), _operand(std::move(operand)) {
    std::string text = "(";
    text += unaryoperator_to_string(_op);
    text += _operand.node().text_for_equality();
    text += ')';
    _set_text_for_equality(std::move(text));
}

std::string UnaryOperation::to_string() const {
    std::string text = unaryoperator_to_string(_op);
    if (_op == UnaryOperator::NOT) text += ' ';
    if (_operand.kind() == ExpressionKind::KIND_BINARY) {
        text += '(';
        text += _operand.to_string();
        text += ')';
    } else {
        text += _operand.to_string();
    }
    return text;
}

bool UnaryOperation::equals(const detail::ExpressionBase &other) const {
    auto *unary = dynamic_cast<const UnaryOperation *>(&other);
    return unary && _op == unary->_op && _operand == unary->_operand;
}

BinaryOperation::BinaryOperation(Origin origin, BinaryOperator op, Expression lhs, Expression rhs)
    : ExpressionBase(std::move(origin), std::max(lhs.node().depth(), rhs.node().depth()) + 1), _op(op),
      _lhs(std::move(lhs)), _rhs(std::move(rhs)) {
    const std::string &left = _lhs.node().text_for_equality();
    const std::string &right = _rhs.node().text_for_equality();
    const char *op_text = binaryoperator_to_string(_op);
    std::string text;
    text.reserve(left.size() + right.size() + std::strlen(op_text) + 2);
    text += '(';
    text += left;
    text += op_text;
    text += right;
    text += ')';
    _set_text_for_equality(std::move(text));
}

std::string BinaryOperation::to_string() const {
    auto operand_text = [this](const Expression &operand, bool is_left) {
        const BinaryOperation *binary = operand.as_binary_operation();
        if (binary && binop_use_parens(_op, binary->op(), is_left)) return "(" + operand.to_string() + ")";
        return operand.to_string();
    };
    std::string text = operand_text(_lhs, true);
    text += ' ';
    text += binaryoperator_to_string(_op);
    text += ' ';
    text += operand_text(_rhs, false);
    return text;
}

bool BinaryOperation::equals(const detail::ExpressionBase &other) const {
    auto *binary = dynamic_cast<const BinaryOperation *>(&other);
    return binary && _op == binary->_op && _lhs == binary->_lhs && _rhs == binary->_rhs;
}

FunctionCall::FunctionCall(Origin origin, std::string name, std::vector<Expression> arguments)
    : ExpressionBase(std::move(origin), _max_depth(arguments) + 1), _name(std::move(name)),
      _arguments(std::move(arguments)) {
    std::size_t size = _name.size() + 2 + _arguments.size();
    for (const Expression &argument : _arguments) size += argument.node().text_for_equality().size();
    std::string text;
    text.reserve(size);
    text += _name;
    text += '(';
    for (std::size_t i = 0; i < _arguments.size(); ++i) {
        if (i) text += ',';
        text += _arguments[i].node().text_for_equality();
    }
    text += ')';
    _set_text_for_equality(std::move(text));
}

FunctionCall::FunctionCall(Origin origin, std::string name)
    : FunctionCall(std::move(origin), std::move(name), std::vector<Expression>()) {}

FunctionCall::FunctionCall(std::string name, std::vector<Expression> arguments)
    : FunctionCall(Origin(), std::move(name), std::move(arguments)) {}

Expression FunctionCall::argument(std::size_t index) const {
    if (index >= _arguments.size())
        throw VANTREL_INTERNAL_ERROR("tried to get argument " + std::to_string(index + 1) + " of call to function " +
                                     _name + " with only " + std::to_string(_arguments.size()) +
                                     " argument(s)");
    return _arguments[index];
}

std::string FunctionCall::to_string() const {
    std::string text = _name;
    text += '(';
    for (std::size_t i = 0; i < _arguments.size(); ++i) {
        if (i) text += ", ";
        text += _arguments[i].to_string();
    }
    text += ')';
    return text;
}

bool FunctionCall::equals(const detail::ExpressionBase &other) const {
    auto *call = dynamic_cast<const FunctionCall *>(&other);
    if (!call || _name != call->_name || _arguments.size() != call->_arguments.size()) return false;
    for (std::size_t i = 0; i < _arguments.size(); ++i)
        if (_arguments[i] != call->_arguments[i]) return false;
    return true;
}

Metavar::Metavar(Origin origin, std::string name) : ExpressionBase(std::move(origin), 1), _name(std::move(name)) {
    _set_text_for_equality("'" + _name);
}

std::string Metavar::to_string() const { return "'" + _name; }

bool Metavar::equals(const detail::ExpressionBase &other) const {
    auto *metavar = dynamic_cast<const Metavar *>(&other);
    return metavar && _name == metavar->_name;
}

// ---- Expression ----

Expression::Expression() : Expression(Literal()) {}

Expression::Expression(Literal node)
    : _node(std::make_shared<const Literal>(std::move(node))), _kind(ExpressionKind::KIND_LITERAL) {}
Expression::Expression(UnaryOperation node)
    : _node(std::make_shared<const UnaryOperation>(std::move(node))), _kind(ExpressionKind::KIND_UNARY) {}
Expression::Expression(BinaryOperation node)
    : _node(std::make_shared<const BinaryOperation>(std::move(node))), _kind(ExpressionKind::KIND_BINARY) {}
Expression::Expression(FunctionCall node)
    : _node(std::make_shared<const FunctionCall>(std::move(node))), _kind(ExpressionKind::KIND_FUNCTION_CALL) {}
Expression::Expression(Metavar node)
    : _node(std::make_shared<const Metavar>(std::move(node))), _kind(ExpressionKind::KIND_METAVAR) {}

std::ostream &operator<<(std::ostream &out, const Expression &expression) { return out << expression.to_string(); }

// ---- ExprGen ----

Expression ExprGen::make_null_literal() const { return Literal(_origin); }
Expression ExprGen::make_boolean_literal(bool value) const { return Literal(_origin, value); }
Expression ExprGen::make_integer_literal(std::int64_t value) const { return Literal(_origin, value); }
Expression ExprGen::make_fixed100_literal(Fixed100Value value) const { return Literal(_origin, value); }
Expression ExprGen::make_double_literal(double value) const { return Literal(_origin, value); }
Expression ExprGen::make_string_literal(const std::string &value) const { return Literal(_origin, value); }
Expression ExprGen::make_string_literal(const char *value) const { return Literal(_origin, value); }

Expression ExprGen::make_unary_operation(UnaryOperator op, Expression operand) const {
    return UnaryOperation(_origin, op, std::move(operand));
}
Expression ExprGen::make_binary_operation(BinaryOperator op, Expression lhs, Expression rhs) const {
    return BinaryOperation(_origin, op, std::move(lhs), std::move(rhs));
}
Expression ExprGen::make_function_call(std::string name, std::vector<Expression> arguments) const {
    return FunctionCall(_origin, std::move(name), std::move(arguments));
}
Expression ExprGen::call(std::string name) const { return FunctionCall(_origin, std::move(name)); }

Expression ExprGen::binary_op_3(Expression lhs, Expression rhs) const {
    return make_binary_operation(BinaryOperator::SUB, std::move(lhs), std::move(rhs));
}
Expression ExprGen::binary_op_6(Expression lhs, Expression rhs) const {
    return make_binary_operation(BinaryOperator::GE, std::move(lhs), std::move(rhs));
}
Expression ExprGen::binary_op_7(Expression lhs, Expression rhs) const {
    return make_binary_operation(BinaryOperator::LE, std::move(lhs), std::move(rhs));
}
Expression ExprGen::binary_op_8(Expression lhs, Expression rhs) const {
    return make_binary_operation(BinaryOperator::EQ, std::move(lhs), std::move(rhs));
}
Expression ExprGen::binary_op_10(Expression lhs, Expression rhs) const {
    return make_binary_operation(BinaryOperator::AND, std::move(lhs), std::move(rhs));
}
Expression ExprGen::binary_op_11(Expression lhs, Expression rhs) const {
    return make_binary_operation(BinaryOperator::OR, std::move(lhs), std::move(rhs));
}
Expression ExprGen::unary_op_1(Expression operand) const {
    return make_unary_operation(UnaryOperator::NOT, std::move(operand));
}

} // namespace Vantrel::Expressions
