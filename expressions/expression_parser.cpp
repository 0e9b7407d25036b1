#include "expressions/expression_parser.hpp"

#include "types/fixed100_value.hpp"

#include <charconv>
#include <system_error>
#include <vector>

namespace Vantrel::Expressions {

namespace {

using enum ExpressionTokenType;

[[noreturn]] void _unexpected(const ExpressionToken &token, const std::string &suffix = "") {
    throw VantrelError(token.origin(), "Unexpected " + token.to_string() + suffix);
}

std::string _too_deep_message() {
    return "Expression nested too deeply (more than " + std::to_string(max_expression_depth) + " levels)";
}

// One parse: the lexer and how deeply terms are being read inside one another (the only
// recursion of the parser, and what its bound counts).
class _Parser {
public:
    explicit _Parser(ExpressionLexer &lexer) : _lexer(lexer) {}

    Expression expression();
    Expression term();

private:
    struct PendingOperator {
        ExpressionToken token;
        BinaryOperator op;
        int level;
    };

    static void _reduce(std::vector<Expression> &term_stack, std::vector<PendingOperator> &op_stack);
    Expression _call(const ExpressionToken &name);
    Expression _integer(const ExpressionToken &token) const;
    Expression _fixed100(const ExpressionToken &token) const;
    Expression _double(const ExpressionToken &token) const;

    ExpressionLexer &_lexer;
    std::size_t _nesting = 0;
};

void _Parser::_reduce(std::vector<Expression> &term_stack, std::vector<PendingOperator> &op_stack) {
    Expression rhs = std::move(term_stack.back());
    term_stack.pop_back();
    Expression lhs = std::move(term_stack.back());
    term_stack.pop_back();
    PendingOperator entry = std::move(op_stack.back());
    op_stack.pop_back();
    term_stack.push_back(BinaryOperation(entry.token.origin(), entry.op, std::move(lhs), std::move(rhs)));
}

Expression _Parser::expression() {
    std::vector<Expression> term_stack;
    std::vector<PendingOperator> op_stack;
    term_stack.push_back(term());
    for (;;) {
        VANTREL_ASSERT(term_stack.size() == op_stack.size() + 1);
        const ExpressionToken &t = _lexer.peek();
        switch (t.type()) {
        case TOKEN_RPAREN:
        case TOKEN_COMMA:
        case TOKEN_END:
            while (!op_stack.empty()) {
                _reduce(term_stack, op_stack);
                VANTREL_ASSERT(term_stack.size() == op_stack.size() + 1);
            }
            return std::move(term_stack.back());
        case TOKEN_SYMBOL:
        case TOKEN_ID:
        case TOKEN_METAVAR: {
            BinaryOperator op = token_to_binary_operator(t);
            int level = binary_op_level(op);
            while (!op_stack.empty() && op_stack.back().level <= level) {
                _reduce(term_stack, op_stack);
                VANTREL_ASSERT(term_stack.size() == op_stack.size() + 1);
            }
            ExpressionToken token = _lexer.next();
            term_stack.push_back(term());
            op_stack.push_back(PendingOperator{std::move(token), op, level});
            break;
        }
        default: _unexpected(t);
        }
    }
}

Expression _Parser::term() {
    ExpressionToken t = _lexer.next();
    if (++_nesting > max_expression_depth) throw VantrelError(t.origin(), _too_deep_message());
    struct Leave {
        std::size_t &nesting;
        ~Leave() { --nesting; }
    } leave{_nesting};

    switch (t.type()) {
    case TOKEN_LPAREN: {
        Expression inner = expression();
        const ExpressionToken &u = _lexer.next();
        if (u.type() == TOKEN_COMMA) throw VantrelError(u.origin(), "Unexpected ','");
        if (u.type() != TOKEN_RPAREN)
            throw VantrelError(t.origin(), "Unterminated subexpression, no matching ')' for '('");
        return inner;
    }
    case TOKEN_RPAREN: throw VantrelError(t.origin(), "Unexpected ')'");
    case TOKEN_SYMBOL:
    case TOKEN_ID: {
        const std::string &text = t.data();
        if (text == "-") return UnaryOperation(t.origin(), UnaryOperator::NEG, term());
        if (text == "not") return UnaryOperation(t.origin(), UnaryOperator::NOT, term());
        if (text == "true") return Literal(t.origin(), true);
        if (text == "false") return Literal(t.origin(), false);
        if (text == "null") return Literal(t.origin());
        return _call(t);
    }
    case TOKEN_INTEGER: return _integer(t);
    case TOKEN_FIXED100: return _fixed100(t);
    case TOKEN_DOUBLE: return _double(t);
    case TOKEN_STRING: {
        // A string literal holds the text up to its first NUL byte.
        return Literal(t.origin(), std::string(t.data().c_str()));
    }
    case TOKEN_METAVAR: return Metavar(t.origin(), t.data());
    case TOKEN_END: throw VantrelError(t.origin(), "Unexpected end of expression");
    case TOKEN_COMMA: _unexpected(t);
    }
    unreachable();
}

Expression _Parser::_call(const ExpressionToken &name) {
    const ExpressionToken &u = _lexer.next();
    if (u.type() != TOKEN_LPAREN) _unexpected(u);
    std::vector<Expression> arguments;
    if (_lexer.peek().type() == TOKEN_RPAREN) {
        _lexer.next();
    } else {
        for (;;) {
            arguments.push_back(expression());
            const ExpressionToken &v = _lexer.next();
            if (v.type() == TOKEN_COMMA) continue;
            if (v.type() == TOKEN_RPAREN) break;
            _unexpected(v);
        }
    }
    return FunctionCall(name.origin(), name.data(), std::move(arguments));
}

// The lexer hands over digits only; a text it could not have made is an internal error.
template <class T> bool _convert(const std::string &text, T &value, bool &out_of_range) {
    const char *begin = text.data();
    const char *end = begin + text.size();
    std::from_chars_result result;
    if constexpr (std::is_floating_point_v<T>)
        result = std::from_chars(begin, end, value, std::chars_format::fixed);
    else
        result = std::from_chars(begin, end, value, 10);
    out_of_range = result.ec == std::errc::result_out_of_range;
    return !text.empty() && result.ptr == end && (result.ec == std::errc() || out_of_range);
}

Expression _Parser::_integer(const ExpressionToken &token) const {
    std::int64_t value = 0;
    bool out_of_range = false;
    if (!_convert(token.data(), value, out_of_range))
        throw VANTREL_INTERNAL_ERROR("cannot parse integer: " + token.data());
    if (out_of_range)
        throw VantrelError(token.origin(), "Integer cannot be represented in 64 bits: '" + token.data() + "'");
    return Literal(token.origin(), value);
}

Expression _Parser::_fixed100(const ExpressionToken &token) const {
    std::int64_t hundredths = 0;
    bool out_of_range = false;
    if (!_convert(token.data(), hundredths, out_of_range))
        throw VANTREL_INTERNAL_ERROR("cannot parse fixed100: " + token.data());
    if (out_of_range)
        throw VantrelError(token.origin(), "Fixed100 cannot be represented in 64 bits: '" + token.data() + "'");
    return Literal(token.origin(), Fixed100Value::from_hundredths(hundredths));
}

Expression _Parser::_double(const ExpressionToken &token) const {
    double value = 0;
    bool out_of_range = false;
    if (!_convert(token.data(), value, out_of_range))
        throw VANTREL_INTERNAL_ERROR("cannot parse double: " + token.data());
    if (out_of_range)
        throw VantrelError(token.origin(), "Number cannot be represented as a double: '" + token.data() + "'");
    return Literal(token.origin(), value);
}

} // namespace

BinaryOperator token_to_binary_operator(const ExpressionToken &token) {
    static const struct {
        const char *text;
        BinaryOperator op;
    } operators[] = {
        {"*", BinaryOperator::MUL}, {"/", BinaryOperator::DIV},  {"+", BinaryOperator::ADD},
        {"-", BinaryOperator::SUB}, {">", BinaryOperator::GT},   {"<", BinaryOperator::LT},
        {">=", BinaryOperator::GE}, {"<=", BinaryOperator::LE},  {"=", BinaryOperator::EQ},
        {"!=", BinaryOperator::NE}, {"and", BinaryOperator::AND}, {"or", BinaryOperator::OR},
    };
    for (const auto &entry : operators)
        if (token.data() == entry.text) return entry.op;
    _unexpected(token, " after term");
}

Expression next_expression(ExpressionLexer &lexer) { return _Parser(lexer).expression(); }

Expression next_term(ExpressionLexer &lexer) { return _Parser(lexer).term(); }

Expression parse_expression(const std::string &text, const Origin &origin, PositionMap map) {
    ExpressionLexer lexer(text, origin, map);
    Expression expression = next_expression(lexer);
    const ExpressionToken &t = lexer.next();
    if (t.type() == TOKEN_END) return expression;
    if (t.type() == TOKEN_RPAREN) _unexpected(t, ", no matching '('");
    _unexpected(t);
}

Expression parse_expression(const std::string &text, const Origin &origin, const std::int8_t *map) {
    return parse_expression(text, origin, map ? PositionMap(map, text.size()) : PositionMap());
}

Expression parse_expression(const std::string &text, const Origin &origin) {
    return parse_expression(text, origin, PositionMap());
}

Expression parse_expression(const std::string &text) { return parse_expression(text, Origin(), PositionMap()); }

} // namespace Vantrel::Expressions
