// Expression trees: immutable, shared nodes for calcs, filters and rewrite rules.
//
// A tree is built once and never changed: a changed expression is a new node above shared
// subtrees. Every node carries the origin of the text it came from, the height of its subtree
// and the digest of a canonical text that decides equality and hashing ("(1i+2i)" for the
// integers 1 plus 2). The canonical text itself is not kept: a node's text holds its whole
// subtree's, so keeping it in every node would hold the text of a deep tree once per level. It
// is built when asked, and compared piece by piece where two expressions are compared. Every
// walk over a tree here (printing, comparing, freeing) keeps its own stack, so trees of any
// depth (a chain of 100,000 "or" terms) are handled without deep recursion.
#pragma once

#include "common/vantrel_error.hpp"
#include "types/fixed100_value.hpp"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Vantrel::Expressions {

enum class ExpressionValueType : std::uint8_t {
    EXPR_NULL = 0,
    EXPR_BOOLEAN = 1,
    EXPR_INTEGER = 2,
    EXPR_FIXED100 = 3,
    EXPR_DOUBLE = 4,
    EXPR_STRING = 5,
};

// The value of a literal. Never holds a null or unknown sentinel of its type: null is
// EXPR_NULL. A string is a C string owned by the value.
class ExpressionValue {
public:
    ExpressionValue() noexcept : _type(ExpressionValueType::EXPR_NULL) { _value.integer = 0; }
    explicit ExpressionValue(bool value) noexcept;
    explicit ExpressionValue(std::int64_t value);
    explicit ExpressionValue(Fixed100Value value);
    explicit ExpressionValue(double value);
    explicit ExpressionValue(const char *value);
    explicit ExpressionValue(const std::string &value);
    // Other integer types would be ambiguous between int64 and double.
    explicit ExpressionValue(int value) : ExpressionValue(static_cast<std::int64_t>(value)) {}

    ExpressionValue(const ExpressionValue &other);
    ExpressionValue(ExpressionValue &&other) noexcept;
    ExpressionValue &operator=(const ExpressionValue &other);
    ExpressionValue &operator=(ExpressionValue &&other) noexcept;
    ~ExpressionValue();

    ExpressionValueType type() const { return _type; }
    bool boolean_value() const;
    std::int64_t integer_value() const;
    Fixed100Value fixed100_value() const;
    double double_value() const;
    const char *string_value() const;

    bool operator==(const ExpressionValue &other) const;

private:
    void _release() noexcept;

    ExpressionValueType _type;
    union {
        bool boolean;
        std::int64_t integer; // integers, and the hundredths of fixed100 values
        double real;
        char *string;
    } _value;
};

enum class BinaryOperator : std::uint8_t {
    MUL = 0,
    DIV = 1,
    ADD = 2,
    SUB = 3,
    GT = 4,
    LT = 5,
    GE = 6,
    LE = 7,
    EQ = 8,
    NE = 9,
    AND = 10,
    OR = 11,
};

enum class UnaryOperator : std::uint8_t {
    NEG = 0,
    NOT = 1,
};

enum class ExpressionKind : std::int32_t {
    KIND_LITERAL = 0,
    KIND_UNARY = 1,
    KIND_BINARY = 2,
    KIND_FUNCTION_CALL = 3,
    KIND_METAVAR = 4,
};

const char *binaryoperator_to_string(BinaryOperator op);
const char *unaryoperator_to_string(UnaryOperator op);
std::ostream &operator<<(std::ostream &out, UnaryOperator op);
// 1 binds tightest (* /), 6 loosest (or).
int binary_op_level(BinaryOperator op);
// Whether a binary child of a binary parent is printed in parentheses.
bool binop_use_parens(BinaryOperator parent, BinaryOperator child, bool child_is_left);

namespace detail {
class ExpressionBase;
class TextWalker;
// Releases a node handle; the nodes it frees are torn down one at a time from a per-thread
// list, so a tree of any depth is freed without recursing once per level.
void release_node(std::shared_ptr<const ExpressionBase> node) noexcept;
// Whether two nodes (of the given kinds) have the same canonical text, compared piece by piece
// without building either text.
bool equal_texts(const ExpressionBase &a, ExpressionKind a_kind, const ExpressionBase &b, ExpressionKind b_kind);

// The digest of a text: its length and a polynomial hash modulo 2^61 - 1, which the digests of
// two texts give for the two joined end to end. A node digests its canonical text from its
// children's digests and its own few characters, in constant time and space.
struct TextDigest {
    static constexpr std::uint64_t modulus = (std::uint64_t(1) << 61) - 1;
    static constexpr std::uint64_t base = 0x1d6b3a5f0c9e2471ULL % modulus;

    std::uint64_t size = 0;
    std::uint64_t polynomial = 0; // sum of (byte + 1) * B^(bytes after it), modulo 2^61 - 1
    std::uint64_t power = 1;      // B^size modulo 2^61 - 1

    void append(std::string_view text);
    void append(const TextDigest &other);
    // The 64-bit hash of the text.
    std::uint64_t hash() const;
};
}
class Literal;
class UnaryOperation;
class BinaryOperation;
class FunctionCall;
class Metavar;

// The value handle of an expression: a shared pointer to an immutable node and its kind.
class Expression {
public:
    Expression(); // a null literal with an empty origin
    Expression(Literal node);
    Expression(UnaryOperation node);
    Expression(BinaryOperation node);
    Expression(FunctionCall node);
    Expression(Metavar node);

    Expression(const Expression &) = default;
    Expression(Expression &&) noexcept = default;
    Expression &operator=(const Expression &other);
    Expression &operator=(Expression &&other) noexcept;
    // Frees a tree of any depth without deep recursion.
    ~Expression();

    ExpressionKind kind() const { return _kind; }
    const Literal *as_literal() const;
    const UnaryOperation *as_unary_operation() const;
    const BinaryOperation *as_binary_operation() const;
    const FunctionCall *as_function_call() const;
    const Metavar *as_metavar() const;

    std::string to_string() const;
    const Origin &origin() const;
    const detail::ExpressionBase &node() const { return *_node; }
    // The shared node, for callers that test node identity.
    const std::shared_ptr<const detail::ExpressionBase> &node_pointer() const { return _node; }

    bool operator==(const Expression &other) const;
    bool operator!=(const Expression &other) const { return !(*this == other); }

private:
    std::shared_ptr<const detail::ExpressionBase> _node;
    ExpressionKind _kind;
};

std::ostream &operator<<(std::ostream &out, const Expression &expression);

namespace detail {

class ExpressionBase {
public:
    virtual ~ExpressionBase();
    virtual std::string to_string() const = 0;
    virtual bool equals(const ExpressionBase &other) const = 0;

    const Origin &origin() const { return _origin; }
    // The hash of the canonical text: equal texts have equal hashes.
    std::uint64_t hash() const { return _hash; }
    std::uint64_t depth() const { return _depth; }
    const TextDigest &digest() const { return _digest; }
    // The length of the canonical text.
    std::uint64_t text_size() const { return _digest.size; }
    // The canonical text of the subtree, built on each call.
    std::string text_for_equality() const;

protected:
    ExpressionBase(Origin origin, std::uint64_t depth) : _origin(std::move(origin)), _depth(depth) {}
    ExpressionBase(const ExpressionBase &) = default;
    ExpressionBase(ExpressionBase &&) = default;
    ExpressionBase &operator=(const ExpressionBase &) = delete;
    ExpressionBase &operator=(ExpressionBase &&) = delete;

    void _set_digest(const TextDigest &digest);

private:
    Origin _origin;
    std::uint64_t _hash = 0;
    std::uint64_t _depth;
    TextDigest _digest;
};

} // namespace detail

class Literal final : public detail::ExpressionBase {
public:
    Literal(); // null, empty origin
    Literal(Origin origin, ExpressionValue value);
    explicit Literal(Origin origin);
    Literal(Origin origin, bool value);
    Literal(Origin origin, std::int64_t value);
    Literal(Origin origin, int value) : Literal(std::move(origin), static_cast<std::int64_t>(value)) {}
    Literal(Origin origin, Fixed100Value value);
    Literal(Origin origin, double value);
    Literal(Origin origin, const char *value);
    Literal(Origin origin, const std::string &value);

    const ExpressionValue &value() const { return _value; }
    std::string to_string() const override;
    bool equals(const detail::ExpressionBase &other) const override;

private:
    friend class detail::TextWalker;
    std::string _to_string_for_equality() const;

    ExpressionValue _value;
};

class UnaryOperation final : public detail::ExpressionBase {
public:
    UnaryOperation(Origin origin, UnaryOperator op, Expression operand);

    UnaryOperator op() const { return _op; }
    const Expression &operand() const { return _operand; }
    std::string to_string() const override;
    bool equals(const detail::ExpressionBase &other) const override;

private:
    UnaryOperator _op;
    Expression _operand;
};

class BinaryOperation final : public detail::ExpressionBase {
public:
    BinaryOperation(Origin origin, BinaryOperator op, Expression lhs, Expression rhs);

    BinaryOperator op() const { return _op; }
    const Expression &lhs() const { return _lhs; }
    const Expression &rhs() const { return _rhs; }
    std::string to_string() const override;
    bool equals(const detail::ExpressionBase &other) const override;

private:
    BinaryOperator _op;
    Expression _lhs;
    Expression _rhs;
};

class FunctionCall final : public detail::ExpressionBase {
public:
    FunctionCall(Origin origin, std::string name, std::vector<Expression> arguments);
    FunctionCall(Origin origin, std::string name);
    FunctionCall(std::string name, std::vector<Expression> arguments);

    const std::string &name() const { return _name; }
    const std::vector<Expression> &arguments() const { return _arguments; }
    std::size_t argument_count() const { return _arguments.size(); }
    // A copy of the argument at a zero-based index.
    Expression argument(std::size_t index) const;
    std::string to_string() const override;
    bool equals(const detail::ExpressionBase &other) const override;

private:
    std::string _name;
    std::vector<Expression> _arguments;
};

// A pattern variable of rewrite rules, written 'X; the name has no quote.
class Metavar final : public detail::ExpressionBase {
public:
    Metavar(Origin origin, std::string name);

    const std::string &name() const { return _name; }
    std::string to_string() const override;
    bool equals(const detail::ExpressionBase &other) const override;

private:
    std::string _name;
};

// Makes expressions whose new nodes all carry one origin.
class ExprGen {
public:
    explicit ExprGen(Origin origin) : _origin(std::move(origin)) {}

    const Origin &origin() const { return _origin; }

    Expression make_null_literal() const;
    Expression make_boolean_literal(bool value) const;
    Expression make_integer_literal(std::int64_t value) const;
    Expression make_fixed100_literal(Fixed100Value value) const;
    Expression make_double_literal(double value) const;
    Expression make_string_literal(const std::string &value) const;
    Expression make_string_literal(const char *value) const;
    Expression make_unary_operation(UnaryOperator op, Expression operand) const;
    Expression make_binary_operation(BinaryOperator op, Expression lhs, Expression rhs) const;
    Expression make_function_call(std::string name, std::vector<Expression> arguments) const;
    Expression call(std::string name) const;

    Expression binary_op_3(Expression lhs, Expression rhs) const;  // SUB
    Expression binary_op_6(Expression lhs, Expression rhs) const;  // GE
    Expression binary_op_7(Expression lhs, Expression rhs) const;  // LE
    Expression binary_op_8(Expression lhs, Expression rhs) const;  // EQ
    Expression binary_op_10(Expression lhs, Expression rhs) const; // AND
    Expression binary_op_11(Expression lhs, Expression rhs) const; // OR
    Expression unary_op_1(Expression operand) const;               // NOT

private:
    Origin _origin;
};

// ---- inline members that need the node classes ----

inline const Literal *Expression::as_literal() const {
    return _kind == ExpressionKind::KIND_LITERAL ? static_cast<const Literal *>(_node.get()) : nullptr;
}
inline const UnaryOperation *Expression::as_unary_operation() const {
    return _kind == ExpressionKind::KIND_UNARY ? static_cast<const UnaryOperation *>(_node.get()) : nullptr;
}
inline const BinaryOperation *Expression::as_binary_operation() const {
    return _kind == ExpressionKind::KIND_BINARY ? static_cast<const BinaryOperation *>(_node.get()) : nullptr;
}
inline const FunctionCall *Expression::as_function_call() const {
    return _kind == ExpressionKind::KIND_FUNCTION_CALL ? static_cast<const FunctionCall *>(_node.get())
                                                       : nullptr;
}
inline const Metavar *Expression::as_metavar() const {
    return _kind == ExpressionKind::KIND_METAVAR ? static_cast<const Metavar *>(_node.get()) : nullptr;
}
inline Expression::~Expression() {
    if (_node && _node.use_count() == 1) detail::release_node(std::move(_node));
}
inline Expression &Expression::operator=(const Expression &other) {
    Expression copy(other);
    std::swap(_node, copy._node);
    std::swap(_kind, copy._kind);
    return *this;
}
inline Expression &Expression::operator=(Expression &&other) noexcept {
    Expression taken(std::move(other));
    std::swap(_node, taken._node);
    std::swap(_kind, taken._kind);
    return *this;
}
inline const Origin &Expression::origin() const { return _node->origin(); }
inline std::string Expression::to_string() const { return _node->to_string(); }
inline bool Expression::operator==(const Expression &other) const {
    return _node == other._node ||
           (_node->hash() == other._node->hash() && _node->text_size() == other._node->text_size() &&
            detail::equal_texts(*_node, _kind, *other._node, other._kind));
}

} // namespace Vantrel::Expressions

template <> struct std::hash<Vantrel::Expressions::Expression> {
    std::size_t operator()(const Vantrel::Expressions::Expression &e) const noexcept {
        return static_cast<std::size_t>(e.node().hash());
    }
};
