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

namespace {

constexpr std::uint64_t digest_modulus = TextDigest::modulus;
constexpr std::uint64_t digest_base = TextDigest::base;

std::uint64_t _mul_mod(std::uint64_t a, std::uint64_t b) {
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    std::uint64_t folded = static_cast<std::uint64_t>(product & digest_modulus) + static_cast<std::uint64_t>(product >> 61);
    if (folded >= digest_modulus) folded -= digest_modulus;
    return folded;
}

std::uint64_t _add_mod(std::uint64_t a, std::uint64_t b) {
    std::uint64_t sum = a + b;
    if (sum >= digest_modulus) sum -= digest_modulus;
    return sum;
}

} // namespace

void TextDigest::append(std::string_view text) {
    for (unsigned char c : text) {
        polynomial = _add_mod(_mul_mod(polynomial, digest_base), std::uint64_t(c) + 1);
        power = _mul_mod(power, digest_base);
    }
    size += text.size();
}

void TextDigest::append(const TextDigest &other) {
    polynomial = _add_mod(_mul_mod(polynomial, other.power), other.polynomial);
    power = _mul_mod(power, other.power);
    size += other.size;
}

std::uint64_t TextDigest::hash() const {
    // The length and the polynomial mixed into 64 well-spread bits (splitmix64's finaliser).
    std::uint64_t x = polynomial ^ (size * 0x9e3779b97f4a7c15ULL);
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

void ExpressionBase::_set_digest(const TextDigest &digest) {
    _digest = digest;
    _hash = digest.hash();
}

namespace {

// A call in both texts: the name, the arguments between brackets and separators.
template <class Out> void _call_parts(const FunctionCall &call, std::string_view separator, Out &out) {
    out.piece(call.name());
    out.piece("(");
    for (std::size_t i = 0; i < call.arguments().size(); ++i) {
        if (i) out.piece(separator);
        out.child(call.arguments()[i]);
    }
    out.piece(")");
}

// A metavariable in both texts: a quote and the name.
template <class Out> void _metavar_parts(const Metavar &metavar, Out &out) {
    out.piece("'");
    out.piece(metavar.name());
}

// The canonical text of a node other than a literal, as its pieces and children in order: the
// one place that says what the canonical text is, for the digests and for the text itself.
template <class Out> void _canonical_parts(const ExpressionBase &node, ExpressionKind kind, Out &out) {
    switch (kind) {
    case ExpressionKind::KIND_UNARY: {
        const auto &unary = static_cast<const UnaryOperation &>(node);
        out.piece("(");
        out.piece(unaryoperator_to_string(unary.op()));
        out.child(unary.operand());
        out.piece(")");
        return;
    }
    case ExpressionKind::KIND_BINARY: {
        const auto &binary = static_cast<const BinaryOperation &>(node);
        out.piece("(");
        out.child(binary.lhs());
        out.piece(binaryoperator_to_string(binary.op()));
        out.child(binary.rhs());
        out.piece(")");
        return;
    }
    case ExpressionKind::KIND_FUNCTION_CALL: return _call_parts(static_cast<const FunctionCall &>(node), ",", out);
    case ExpressionKind::KIND_METAVAR: return _metavar_parts(static_cast<const Metavar &>(node), out);
    case ExpressionKind::KIND_LITERAL: break;
    }
    unreachable();
}

// The printed text of a node other than a literal, as its pieces and children in order.
template <class Out> void _printed_parts(const ExpressionBase &node, ExpressionKind kind, Out &out) {
    switch (kind) {
    case ExpressionKind::KIND_UNARY: {
        const auto &unary = static_cast<const UnaryOperation &>(node);
        out.piece(unaryoperator_to_string(unary.op()));
        if (unary.op() == UnaryOperator::NOT) out.piece(" ");
        const bool parens = unary.operand().kind() == ExpressionKind::KIND_BINARY;
        if (parens) out.piece("(");
        out.child(unary.operand());
        if (parens) out.piece(")");
        return;
    }
    case ExpressionKind::KIND_BINARY: {
        const auto &binary = static_cast<const BinaryOperation &>(node);
        auto operand = [&](const Expression &side, bool is_left) {
            const BinaryOperation *child = side.as_binary_operation();
            const bool parens = child && binop_use_parens(binary.op(), child->op(), is_left);
            if (parens) out.piece("(");
            out.child(side);
            if (parens) out.piece(")");
        };
        operand(binary.lhs(), true);
        out.piece(" ");
        out.piece(binaryoperator_to_string(binary.op()));
        out.piece(" ");
        operand(binary.rhs(), false);
        return;
    }
    case ExpressionKind::KIND_FUNCTION_CALL: return _call_parts(static_cast<const FunctionCall &>(node), ", ", out);
    case ExpressionKind::KIND_METAVAR: return _metavar_parts(static_cast<const Metavar &>(node), out);
    case ExpressionKind::KIND_LITERAL: break;
    }
    unreachable();
}

// Digests a node's canonical text from its children's digests.
struct DigestBuilder {
    TextDigest digest;
    void piece(std::string_view text) { digest.append(text); }
    void child(const Expression &expression) { digest.append(expression.node().digest()); }
};

ExpressionKind _kind_of(const ExpressionBase &node) {
    if (dynamic_cast<const Literal *>(&node)) return ExpressionKind::KIND_LITERAL;
    if (dynamic_cast<const UnaryOperation *>(&node)) return ExpressionKind::KIND_UNARY;
    if (dynamic_cast<const BinaryOperation *>(&node)) return ExpressionKind::KIND_BINARY;
    if (dynamic_cast<const FunctionCall *>(&node)) return ExpressionKind::KIND_FUNCTION_CALL;
    return ExpressionKind::KIND_METAVAR;
}

} // namespace

// Hands out the text of a tree piece by piece, from a stack of its own: the canonical text or
// the printed text. A literal's text is made when it is reached and kept until the next piece.
class TextWalker {
public:
    enum class Form { canonical, printed };

    TextWalker(const ExpressionBase &root, ExpressionKind kind, Form form) : _form(form) {
        _stack.push_back(Item{&root, kind, {}});
    }

    // The next piece (never empty); false at the end of the text.
    bool next(std::string_view &piece) {
        while (!_stack.empty()) {
            const Item item = _stack.back();
            _stack.pop_back();
            if (item.node == nullptr) {
                if (item.piece.empty()) continue;
                piece = item.piece;
                return true;
            }
            if (item.kind == ExpressionKind::KIND_LITERAL) {
                const auto &literal = static_cast<const Literal &>(*item.node);
                _literal_text = _form == Form::canonical ? literal._to_string_for_equality() : literal.to_string();
                if (_literal_text.empty()) continue;
                piece = _literal_text;
                return true;
            }
            _parts.clear();
            if (_form == Form::canonical)
                _canonical_parts(*item.node, item.kind, *this);
            else
                _printed_parts(*item.node, item.kind, *this);
            _stack.insert(_stack.end(), _parts.rbegin(), _parts.rend());
        }
        return false;
    }

    // Whether both walkers are about to hand out the text of one and the same node.
    bool next_node_is_shared_with(const TextWalker &other) const {
        return !_stack.empty() && !other._stack.empty() && _stack.back().node != nullptr &&
               _stack.back().node == other._stack.back().node;
    }
    void skip_next() { _stack.pop_back(); }

    // The text whole.
    std::string text() {
        std::string out;
        for (std::string_view piece; next(piece);) out.append(piece);
        return out;
    }

    // Receivers of the part lists.
    void piece(std::string_view text) { _parts.push_back(Item{nullptr, ExpressionKind::KIND_LITERAL, text}); }
    void child(const Expression &expression) { _parts.push_back(Item{&expression.node(), expression.kind(), {}}); }

private:
    struct Item {
        const ExpressionBase *node; // null for a piece of text
        ExpressionKind kind;
        std::string_view piece;
    };

    Form _form;
    std::vector<Item> _stack;
    std::vector<Item> _parts;
    std::string _literal_text;
};

std::string ExpressionBase::text_for_equality() const {
    return TextWalker(*this, _kind_of(*this), TextWalker::Form::canonical).text();
}

bool equal_texts(const ExpressionBase &a, ExpressionKind a_kind, const ExpressionBase &b, ExpressionKind b_kind) {
    TextWalker left(a, a_kind, TextWalker::Form::canonical);
    TextWalker right(b, b_kind, TextWalker::Form::canonical);
    std::string_view l, r;
    for (;;) {
        // Where both sides stand at one and the same subtree, its text is the same on both.
        if (l.empty() && r.empty()) {
            while (left.next_node_is_shared_with(right)) {
                left.skip_next();
                right.skip_next();
            }
        }
        const bool left_ended = l.empty() && !left.next(l);
        const bool right_ended = r.empty() && !right.next(r);
        if (left_ended || right_ended) return left_ended && right_ended;
        const std::size_t n = std::min(l.size(), r.size());
        if (l.substr(0, n) != r.substr(0, n)) return false;
        l.remove_prefix(n);
        r.remove_prefix(n);
    }
}

namespace {

std::string _printed_text(const ExpressionBase &node, ExpressionKind kind) {
    return TextWalker(node, kind, TextWalker::Form::printed).text();
}

template <class Node> TextDigest _digest_of(const Node &node, ExpressionKind kind) {
    DigestBuilder builder;
    _canonical_parts(node, kind, builder);
    return builder.digest;
}

} // namespace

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
    detail::TextDigest text_digest;
    text_digest.append(_to_string_for_equality());
    _set_digest(text_digest);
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
    _set_digest(detail::_digest_of(*this, ExpressionKind::KIND_UNARY));
}

std::string UnaryOperation::to_string() const { return detail::_printed_text(*this, ExpressionKind::KIND_UNARY); }

bool UnaryOperation::equals(const detail::ExpressionBase &other) const {
    auto *unary = dynamic_cast<const UnaryOperation *>(&other);
    return unary && _op == unary->_op && _operand == unary->_operand;
}

BinaryOperation::BinaryOperation(Origin origin, BinaryOperator op, Expression lhs, Expression rhs)
    : ExpressionBase(std::move(origin), std::max(lhs.node().depth(), rhs.node().depth()) + 1), _op(op),
      _lhs(std::move(lhs)), _rhs(std::move(rhs)) {
    _set_digest(detail::_digest_of(*this, ExpressionKind::KIND_BINARY));
}

std::string BinaryOperation::to_string() const { return detail::_printed_text(*this, ExpressionKind::KIND_BINARY); }

bool BinaryOperation::equals(const detail::ExpressionBase &other) const {
    auto *binary = dynamic_cast<const BinaryOperation *>(&other);
    return binary && _op == binary->_op && _lhs == binary->_lhs && _rhs == binary->_rhs;
}

FunctionCall::FunctionCall(Origin origin, std::string name, std::vector<Expression> arguments)
    : ExpressionBase(std::move(origin), _max_depth(arguments) + 1), _name(std::move(name)),
      _arguments(std::move(arguments)) {
    _set_digest(detail::_digest_of(*this, ExpressionKind::KIND_FUNCTION_CALL));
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
    return detail::_printed_text(*this, ExpressionKind::KIND_FUNCTION_CALL);
}

bool FunctionCall::equals(const detail::ExpressionBase &other) const {
    auto *call = dynamic_cast<const FunctionCall *>(&other);
    if (!call || _name != call->_name || _arguments.size() != call->_arguments.size()) return false;
    for (std::size_t i = 0; i < _arguments.size(); ++i)
        if (_arguments[i] != call->_arguments[i]) return false;
    return true;
}

Metavar::Metavar(Origin origin, std::string name) : ExpressionBase(std::move(origin), 1), _name(std::move(name)) {
    _set_digest(detail::_digest_of(*this, ExpressionKind::KIND_METAVAR));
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
