#include "expressions/expression.hpp"
#include "expressions/expression_parser.hpp"

#include "tests/common/small_stack.hpp"
#include "tests/types/python_oracle.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <pthread.h>
#include <random>
#include <sstream>

using namespace Vantrel;
using namespace Vantrel::Expressions;

namespace {

const Origin here("t.sdl", 2, 5);

Expression lit(std::int64_t v) { return Literal(here, v); }
Expression call(const std::string &name, std::vector<Expression> args = {}) {
    return FunctionCall(here, name, std::move(args));
}
Expression bin(BinaryOperator op, Expression l, Expression r) {
    return BinaryOperation(here, op, std::move(l), std::move(r));
}
Expression un(UnaryOperator op, Expression e) { return UnaryOperation(here, op, std::move(e)); }

template <class F> std::string assertion_message(F f) {
    try {
        f();
    } catch (const AssertionFailureError &e) {
        return e.what();
    } catch (...) {
        return "other exception";
    }
    return "no exception";
}

template <class F> std::string internal_message(F f) {
    try {
        f();
    } catch (const InternalError &e) {
        return e.what();
    } catch (...) {
        return "other exception";
    }
    return "no exception";
}

} // namespace

TEST(ExpressionTree, TextForEqualityOfEveryKind) {
    struct Case {
        Expression e;
        const char *text;
    };
    const Case cases[] = {
        {bin(BinaryOperator::ADD, lit(1), lit(2)), "(1i+2i)"},
        {un(UnaryOperator::NOT, Literal(here, true)), "(nottrue)"},
        {un(UnaryOperator::NEG, lit(7)), "(-7i)"},
        {Literal(here, "5"), "\"5\""},
        {Literal(here), "null"},
        {Literal(here, false), "false"},
        {Literal(here, Fixed100Value::from_hundredths(150)), "1.5f"},
        {Literal(here, Fixed100Value::from_hundredths(100)), "1.00f"},
        {Literal(here, 1.0), "1.000d"},
        {Literal(here, -2.25), "-2.250d"},
        {call("f", {lit(1), Literal(here, "a b")}), "f(1i,\"a b\")"},
        {call("g"), "g()"},
        {Metavar(here, "X"), "'X"},
        {bin(BinaryOperator::AND, Metavar(here, "A"), bin(BinaryOperator::NE, lit(1), lit(2))), "('Aand(1i!=2i))"},
    };
    for (const auto &c : cases) EXPECT_EQ(c.e.node().text_for_equality(), c.text);
}

TEST(ExpressionTree, EqualityFollowsTextsForEquality) {
    Expression a = parse_expression("f(1,2)");
    Expression b = parse_expression("  f ( 1 ,\n 2 ) ");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.node().hash(), b.node().hash());
    EXPECT_NE(a, parse_expression("F(1, 2)"));
    // The value one as integer, fixed100 and double: three different expressions.
    Expression one_i = parse_expression("1"), one_f = parse_expression("1.00"), one_d = parse_expression("1.000");
    EXPECT_NE(one_i, one_f);
    EXPECT_NE(one_f, one_d);
    EXPECT_NE(one_i, one_d);
    // Origins do not take part in equality.
    EXPECT_EQ(Expression(Literal(Origin("x", 1, 1), std::int64_t(3))), Expression(Literal(here, std::int64_t(3))));
    // The hash is the digest of the canonical text, whatever tree gives that text.
    detail::TextDigest whole;
    whole.append("(1i+2i)");
    EXPECT_EQ(parse_expression("1 + 2").node().hash(), whole.hash());
    EXPECT_EQ(parse_expression("1 + 2").node().text_size(), 7u);
}

TEST(ExpressionTree, DigestsAreThoseOfTheCanonicalTexts) {
    // Every node digests its text from its children's digests; Python's integers digest the
    // whole texts directly: sum of (byte + 1) * B^(bytes after it), modulo 2^61 - 1.
    const std::vector<Expression> trees = {
        parse_expression("1 + 2"),
        parse_expression("f(1, -x(), \"s\\t\", 'Y) or not (a() = 2.5 and b() != 1.250)"),
        parse_expression("g()"),
        Expression(Literal(here, std::string(3000, 'q'))),
        call("h", {call("h", {call("h", {Literal(here, "\xff\x01 deep")})})}),
    };
    std::string script = "M = (1 << 61) - 1\nB = " + std::to_string(detail::TextDigest::base) + "\n";
    script += "for text in [";
    for (const Expression &tree : trees) {
        script += "bytes([";
        for (unsigned char c : tree.node().text_for_equality()) script += std::to_string(c) + ",";
        script += "]),";
    }
    script += "]:\n    p = 0\n    for b in text:\n        p = (p * B + b + 1) % M\n";
    script += "    print(len(text), p, pow(B, len(text), M))\n";
    VantrelTest::PythonOracle oracle(script);
    ASSERT_NE(oracle.stream(), nullptr);
    for (const Expression &tree : trees) {
        unsigned long long size = 0, polynomial = 0, power = 0;
        ASSERT_EQ(std::fscanf(oracle.stream(), "%llu %llu %llu", &size, &polynomial, &power), 3);
        const detail::TextDigest &digest = tree.node().digest();
        EXPECT_EQ(digest.size, size) << tree;
        EXPECT_EQ(digest.polynomial, polynomial) << tree;
        EXPECT_EQ(digest.power, power) << tree;
        EXPECT_EQ(tree.node().text_size(), tree.node().text_for_equality().size());
    }
    EXPECT_EQ(oracle.finish(), 0);
}

TEST(ExpressionTree, DistinctDoubleLiteralsStayDistinct) {
    // Texts for equality keep every digit of a double, so close values are never merged.
    EXPECT_NE(parse_expression("0.12345678"), parse_expression("0.12345679"));
    EXPECT_NE(parse_expression("0.00000001"), parse_expression("0.000"));
    EXPECT_EQ(Expression(Literal(here, 0.1)).to_string(), "0.100");
    EXPECT_EQ(Expression(Literal(here, 1e20)).to_string(), "100000000000000000000.000");
    EXPECT_EQ(Expression(Literal(here, -0.0)).to_string(), "0.000");
    EXPECT_EQ(Expression(Literal(here, 3.14159)).to_string(), "3.14159");
}

TEST(ExpressionTree, PrintedTextsOfTheParenthesisRule) {
    using B = BinaryOperator;
    Expression a = call("a"), b = call("b"), c = call("c");
    struct Case {
        Expression e;
        const char *printed;
    };
    const Case cases[] = {
        {bin(B::SUB, a, bin(B::SUB, b, c)), "a() - (b() - c())"},
        {bin(B::SUB, bin(B::SUB, a, b), c), "a() - b() - c()"},
        {bin(B::ADD, a, bin(B::SUB, b, c)), "a() + (b() - c())"},
        {bin(B::MUL, a, bin(B::DIV, b, c)), "a() * (b() / c())"},
        {bin(B::DIV, a, bin(B::MUL, b, c)), "a() / (b() * c())"},
        {bin(B::ADD, a, bin(B::ADD, b, c)), "a() + (b() + c())"},
        {bin(B::ADD, bin(B::ADD, a, b), c), "a() + b() + c()"},
        {bin(B::ADD, a, bin(B::MUL, b, c)), "a() + b() * c()"},
        {bin(B::MUL, bin(B::ADD, a, b), c), "(a() + b()) * c()"},
        {bin(B::EQ, bin(B::LT, a, b), c), "a() < b() = c()"},
        {bin(B::EQ, bin(B::EQ, a, b), c), "(a() = b()) = c()"},
        {bin(B::LT, a, bin(B::GT, b, c)), "a() < (b() > c())"},
        {bin(B::OR, a, bin(B::AND, b, c)), "a() or (b() and c())"},
        {bin(B::AND, bin(B::OR, a, b), c), "(a() or b()) and c()"},
        {un(UnaryOperator::NEG, bin(B::ADD, a, b)), "-(a() + b())"},
        {bin(B::MUL, un(UnaryOperator::NEG, a), b), "-a() * b()"},
        {un(UnaryOperator::NOT, bin(B::AND, a, b)), "not (a() and b())"},
        {un(UnaryOperator::NEG, un(UnaryOperator::NEG, a)), "--a()"},
        {un(UnaryOperator::NOT, un(UnaryOperator::NOT, a)), "not not a()"},
        {call("f", {a, lit(2), Literal(here, "x")}), "f(a(), 2, \"x\")"},
        {Metavar(here, "X"), "'X"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.e.to_string(), c.printed);
        // Printed text reads back as the same tree.
        EXPECT_EQ(parse_expression(c.e.to_string()), c.e) << c.printed;
    }
}

TEST(ExpressionTree, BinopUseParensRuleTable) {
    using B = BinaryOperator;
    const B all[] = {B::MUL, B::DIV, B::ADD, B::SUB, B::GT, B::LT, B::GE, B::LE, B::EQ, B::NE, B::AND, B::OR};
    for (B parent : all)
        for (B child : all) {
            int p = binary_op_level(parent), c = binary_op_level(child);
            bool cmp_same = parent == child && p >= 3 && p <= 4;
            bool and_or = parent == B::OR && child == B::AND;
            EXPECT_EQ(binop_use_parens(parent, child, true), cmp_same || and_or || c > p);
            EXPECT_EQ(binop_use_parens(parent, child, false), cmp_same || and_or || c >= p);
        }
}

TEST(ExpressionTree, RandomTreesReadBackFromTheirPrintedText) {
    std::mt19937 random(12345);
    const char *names[] = {"f", "g", "_x1"};
    std::function<Expression(int)> make = [&](int depth) -> Expression {
        int pick = depth <= 0 ? static_cast<int>(random() % 5) : static_cast<int>(random() % 9);
        switch (pick) {
        case 0: return lit(static_cast<std::int64_t>(random() % 1000));
        case 1: return Literal(here, Fixed100Value::from_hundredths(static_cast<std::int64_t>(random() % 100000)));
        case 2: return Literal(here, static_cast<double>(random() % 1000000) / 4096.0);
        case 3: return Literal(here, std::string("s\t\"\\\n\r") + static_cast<char>('a' + random() % 26));
        case 4: return random() % 2 ? Expression(Metavar(here, "M")) : Expression(Literal(here, random() % 2 == 0));
        case 5: return un(random() % 2 ? UnaryOperator::NEG : UnaryOperator::NOT, make(depth - 1));
        case 6: {
            std::vector<Expression> args;
            for (unsigned i = random() % 3; i > 0; --i) args.push_back(make(depth - 1));
            return call(names[random() % 3], std::move(args));
        }
        default:
            return bin(static_cast<BinaryOperator>(random() % 12), make(depth - 1), make(depth - 1));
        }
    };
    for (int i = 0; i < 3000; ++i) {
        Expression e = make(6);
        std::string printed = e.to_string();
        Expression back = parse_expression(printed);
        ASSERT_EQ(back, e) << printed;
        ASSERT_EQ(back.to_string(), printed);
    }
}

TEST(ExpressionTree, StringLiteralsPrintEscapedAndReadBack) {
    Expression tab = Literal(here, "a\tb");
    EXPECT_EQ(tab.to_string(), "\"a\\tb\"");
    EXPECT_EQ(parse_expression(tab.to_string()), tab);
    Expression cr = Literal(here, "a\rb");
    EXPECT_EQ(cr.to_string(), "\"a\rb\"");
    EXPECT_EQ(parse_expression(cr.to_string()), cr);
}

TEST(ExpressionTree, DepthOfNodes) {
    EXPECT_EQ(call("f").node().depth(), 1u);
    EXPECT_EQ(call("f").to_string(), "f()");
    EXPECT_EQ(call("f", {call("g", {lit(1)})}).node().depth(), 3u);
    EXPECT_EQ(bin(BinaryOperator::ADD, lit(1), un(UnaryOperator::NEG, lit(2))).node().depth(), 3u);
    EXPECT_EQ(Expression(Metavar(here, "X")).node().depth(), 1u);
}

TEST(ExpressionTree, DefaultExpressionAndKindCasts) {
    Expression e;
    EXPECT_EQ(e.to_string(), "null");
    EXPECT_EQ(e.kind(), ExpressionKind::KIND_LITERAL);
    EXPECT_EQ(e.origin(), Origin());
    EXPECT_EQ(e.as_function_call(), nullptr);
    ASSERT_NE(e.as_literal(), nullptr);
    EXPECT_EQ(e.as_literal()->value().type(), ExpressionValueType::EXPR_NULL);

    Expression c = call("f", {lit(1)});
    EXPECT_EQ(c.kind(), ExpressionKind::KIND_FUNCTION_CALL);
    EXPECT_EQ(c.as_literal(), nullptr);
    ASSERT_NE(c.as_function_call(), nullptr);
    EXPECT_EQ(c.as_function_call()->name(), "f");
    std::ostringstream out;
    out << c << ' ' << UnaryOperator::NOT;
    EXPECT_EQ(out.str(), "f(1) not");
}

TEST(ExpressionTree, StructuralEqualsMatchesExpressionEquality) {
    Expression a = parse_expression("f(1, -x(), \"s\") + 'Y");
    Expression b = parse_expression("f(1,-x(),\"s\")+'Y");
    EXPECT_TRUE(a.node().equals(b.node()));
    EXPECT_FALSE(a.node().equals(parse_expression("f(1, -x(), \"s\") - 'Y").node()));
    EXPECT_FALSE(parse_expression("1").node().equals(parse_expression("1.00").node()));
    EXPECT_FALSE(parse_expression("'X").node().equals(parse_expression("x()").node()));
    EXPECT_TRUE(parse_expression("'X").node().equals(parse_expression("'X").node()));
}

TEST(ExpressionTree, ValueAssertions) {
    const std::int64_t int_null = std::numeric_limits<std::int64_t>::min() + 1;
    const std::int64_t int_unknown = std::numeric_limits<std::int64_t>::min();
    struct Case {
        std::function<void()> f;
        const char *message;
    };
    const Case cases[] = {
        {[&] { ExpressionValue v(int_unknown); }, "Assertion failed: !IntegerValue::from_raw(value).is_unknown()"},
        {[&] { ExpressionValue v(int_null); }, "Assertion failed: !IntegerValue::from_raw(value).is_null()"},
        {[&] { ExpressionValue v(Fixed100Value::unknown()); }, "Assertion failed: !value.is_unknown()"},
        {[&] { ExpressionValue v(Fixed100Value::null()); }, "Assertion failed: !value.is_null()"},
        {[&] { ExpressionValue v(std::nan("")); }, "Assertion failed: !DoubleValue::from_raw(value).is_unknown()"},
        {[&] { ExpressionValue v(-std::numeric_limits<double>::infinity()); },
         "Assertion failed: !DoubleValue::from_raw(value).is_null()"},
        {[&] { ExpressionValue v(reinterpret_cast<const char *>(1)); },
         "Assertion failed: !StringValue::from_raw(value).is_unknown()"},
        {[&] { ExpressionValue v(static_cast<const char *>(nullptr)); },
         "Assertion failed: !StringValue::from_raw(value).is_null()"},
        {[&] { ExpressionValue(std::int64_t(1)).boolean_value(); },
         "Assertion failed: _type == ExpressionValueType::EXPR_BOOLEAN"},
        {[&] { ExpressionValue(true).integer_value(); }, "Assertion failed: _type == ExpressionValueType::EXPR_INTEGER"},
        {[&] { ExpressionValue(1.5).fixed100_value(); }, "Assertion failed: _type == ExpressionValueType::EXPR_FIXED100"},
        {[&] { ExpressionValue("x").double_value(); }, "Assertion failed: _type == ExpressionValueType::EXPR_DOUBLE"},
        {[&] { ExpressionValue().string_value(); }, "Assertion failed: _type == ExpressionValueType::EXPR_STRING"},
    };
    for (const auto &c : cases) EXPECT_EQ(assertion_message(c.f), std::string("[internal error] ") + c.message);
}

TEST(ExpressionTree, ValuesCompareByTypeAndPayload) {
    EXPECT_EQ(ExpressionValue(), ExpressionValue());
    EXPECT_EQ(ExpressionValue("ab"), ExpressionValue(std::string("ab")));
    EXPECT_FALSE(ExpressionValue("ab") == ExpressionValue("abc"));
    EXPECT_FALSE(ExpressionValue(std::int64_t(1)) == ExpressionValue(Fixed100Value::from_hundredths(1)));
    EXPECT_EQ(ExpressionValue(0.0), ExpressionValue(-0.0));
    EXPECT_FALSE(ExpressionValue(true) == ExpressionValue(false));
    // Copies own their own text; a moved-from value frees nothing.
    ExpressionValue a("text");
    ExpressionValue b(a);
    ExpressionValue c(std::move(a));
    EXPECT_STREQ(b.string_value(), "text");
    EXPECT_STREQ(c.string_value(), "text");
    EXPECT_NE(b.string_value(), c.string_value());
    b = c;
    c = ExpressionValue(std::int64_t(4));
    EXPECT_STREQ(b.string_value(), "text");
    EXPECT_EQ(c.integer_value(), 4);
    // Positive infinity is a value, but a literal of it cannot be printed and is refused.
    ExpressionValue inf(std::numeric_limits<double>::infinity());
    EXPECT_EQ(inf.double_value(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(internal_message([] { Literal l(here, std::numeric_limits<double>::infinity()); }),
              "[internal error] double value out of range");
}

TEST(ExpressionTree, ArgumentIndexIsChecked) {
    Expression c = call("f", {lit(1), lit(2)});
    EXPECT_EQ(c.as_function_call()->argument(1), lit(2));
    EXPECT_EQ(c.as_function_call()->argument_count(), 2u);
    EXPECT_EQ(internal_message([&] { c.as_function_call()->argument(2); }),
              "[internal error] tried to get argument 3 of call to function f with only 2 argument(s)");
}

TEST(ExpressionTree, InternalErrorsOfCorruptCodes) {
    EXPECT_EQ(internal_message([] { binary_op_level(static_cast<BinaryOperator>(40)); }),
              "[internal error] BinaryOperator 40");
    EXPECT_EQ(internal_message([] { binaryoperator_to_string(static_cast<BinaryOperator>(12)); }),
              "[internal error] 12");
    EXPECT_EQ(internal_message([] { unaryoperator_to_string(static_cast<UnaryOperator>(2)); }), "[internal error] 2");
}

TEST(ExpressionTree, ExprGenMakesNodesAtItsOrigin) {
    const Origin o("gen.sdl", 9, 3);
    ExprGen gen(o);
    const Expression made[] = {
        gen.make_null_literal(),
        gen.make_boolean_literal(true),
        gen.make_integer_literal(-4),
        gen.make_fixed100_literal(Fixed100Value::from_hundredths(5)),
        gen.make_double_literal(0.5),
        gen.make_string_literal(std::string("s")),
        gen.make_string_literal("c"),
        gen.make_unary_operation(UnaryOperator::NEG, lit(1)),
        gen.make_function_call("f", {lit(1)}),
        gen.call("g"),
        gen.binary_op_3(lit(1), lit(2)),
        gen.binary_op_6(lit(1), lit(2)),
        gen.binary_op_7(lit(1), lit(2)),
        gen.binary_op_8(lit(1), lit(2)),
        gen.binary_op_10(lit(1), lit(2)),
        gen.binary_op_11(lit(1), lit(2)),
        gen.unary_op_1(lit(1)),
    };
    const char *texts[] = {"null",     "true",     "-4i",      "0.05f",    "0.500d",   "\"s\"",
                           "\"c\"",    "(-1i)",    "f(1i)",    "g()",      "(1i-2i)",  "(1i>=2i)",
                           "(1i<=2i)", "(1i=2i)",  "(1iand2i)", "(1ior2i)", "(not1i)"};
    for (std::size_t i = 0; i < std::size(made); ++i) {
        EXPECT_EQ(made[i].origin(), o) << i;
        EXPECT_EQ(made[i].node().text_for_equality(), texts[i]) << i;
    }
    // Operands keep their own origins.
    EXPECT_EQ(gen.binary_op_3(lit(1), lit(2)).as_binary_operation()->lhs().origin(), here);
}

namespace {
void *_free_deep_tree(void *arg) {
    auto *depth = static_cast<int *>(arg);
    {
        Expression e = lit(0);
        for (int i = 0; i < *depth; ++i) e = un(UnaryOperator::NEG, std::move(e));
    }
    return nullptr;
}
} // namespace

TEST(ExpressionTree, DeepTreeIsFreedWithoutDeepRecursion) {
    // A thread with a 64 KiB stack frees a tree 5000 levels deep: one stack frame per level
    // would not fit.
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 64 * 1024);
    pthread_t thread;
    int depth = 5000;
    ASSERT_EQ(pthread_create(&thread, &attr, _free_deep_tree, &depth), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

namespace {

// "x() = 0 or x() = 1 or ... ": as the parser builds it, left-deep. The term `odd` (if any)
// compares with -1 instead.
Expression or_chain(int terms, int odd = -1) {
    Expression chain;
    for (int i = 0; i < terms; ++i) {
        Expression term = bin(BinaryOperator::EQ, call("x"), lit(i == odd ? -1 : i));
        chain = i == 0 ? term : bin(BinaryOperator::OR, std::move(chain), std::move(term));
    }
    return chain;
}

} // namespace

TEST(ExpressionTree, LongChainsArePrintedComparedAndFreedWithoutDeepRecursion) {
    VantrelTest::on_small_stack([] {
        const int n = 100000;
        const Expression a = or_chain(n);
        const Expression b = or_chain(n);
        EXPECT_EQ(a.node().depth(), std::uint64_t(n) + 1);

        std::string printed = "x() = 0", canonical = std::string(n - 1, '(') + "(x()=0i)";
        for (int i = 1; i < n; ++i) {
            printed += " or x() = " + std::to_string(i);
            canonical += "or(x()=" + std::to_string(i) + "i))";
        }
        EXPECT_TRUE(a.to_string() == printed);
        EXPECT_TRUE(a.node().text_for_equality() == canonical);
        EXPECT_EQ(a.node().text_size(), canonical.size());

        // Two trees built apart are compared through their whole texts.
        EXPECT_EQ(a, b);
        EXPECT_EQ(a.node().hash(), b.node().hash());
        for (int odd : {0, n / 2, n - 1}) {
            const Expression c = or_chain(n, odd);
            EXPECT_FALSE(detail::equal_texts(a.node(), a.kind(), c.node(), c.kind())) << odd;
            EXPECT_NE(a, c) << odd;
        }
        // Subtrees that both sides share are passed over whole; the rest is still compared.
        EXPECT_EQ(bin(BinaryOperator::AND, a, a), bin(BinaryOperator::AND, a, b));
        EXPECT_NE(bin(BinaryOperator::AND, a, a), bin(BinaryOperator::AND, a, or_chain(n, n - 1)));

        // Right-deep: every right operand keeps its parentheses.
        Expression right = lit(0);
        for (int i = 1; i < n; ++i) {
            right = bin(BinaryOperator::SUB, lit(i), std::move(right));
            if (i == 3) {
                EXPECT_EQ(right.to_string(), "3 - (2 - (1 - 0))");
            }
        }
        std::string right_printed;
        for (int i = n - 1; i > 1; --i) right_printed += std::to_string(i) + " - (";
        right_printed += "1 - 0" + std::string(n - 2, ')');
        EXPECT_TRUE(right.to_string() == right_printed);
        EXPECT_EQ(right.node().depth(), std::uint64_t(n));
        // Every tree here is freed when the block ends, on this small stack too.
    });
}

TEST(ExpressionTree, EqualityNeedsTheWholeTextToMatch) {
    // Texts that differ in one piece only, or split differently into pieces, are compared right.
    struct Case {
        Expression a, b;
        bool equal;
    };
    const Case cases[] = {
        {call("f", {lit(1), lit(23)}), call("f", {lit(12), lit(3)}), false},
        {call("f", {Literal(here, "ab")}), call("f", {Literal(here, "ab")}), true},
        {Expression(Metavar(here, "x()")), Expression(call("'x")), true}, // both read 'x()
        {bin(BinaryOperator::ADD, lit(1), lit(2)), bin(BinaryOperator::ADD, lit(1), lit(3)), false},
        {un(UnaryOperator::NOT, Literal(here, true)), Expression(call("(nottrue", {})), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(detail::equal_texts(c.a.node(), c.a.kind(), c.b.node(), c.b.kind()), c.equal) << c.a << " " << c.b;
        EXPECT_EQ(c.a == c.b, c.equal) << c.a << " " << c.b;
        if (c.equal) {
            EXPECT_EQ(c.a.node().hash(), c.b.node().hash());
        }
    }
}
