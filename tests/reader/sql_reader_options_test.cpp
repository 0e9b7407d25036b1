// Query resolution of the SQL inputs (with a stand-in evaluator for expressions) and query files.
#include "reader/sql_reader_options.hpp"

#include "expressions/expression_parser.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Vantrel;
using namespace Vantrel::Reader;

namespace {

// Answers the texts of expressions from a table and counts its calls.
class StandInEvaluator : public QueryExpressionEvaluator {
public:
    std::map<std::string, EvaluatedValue> answers;
    int calls = 0;
    EvaluatedValue evaluate(ExpressionSemantics::Env &, const SDL::SDLValue &expression) override {
        ++calls;
        return answers.at(expression.expression_string());
    }
};

struct EvaluatorScope {
    std::shared_ptr<StandInEvaluator> evaluator = std::make_shared<StandInEvaluator>();
    std::shared_ptr<QueryExpressionEvaluator> previous = set_query_expression_evaluator(evaluator);
    ~EvaluatorScope() { set_query_expression_evaluator(previous); }
};

SDL::SDLValue expression(const std::string &text, Origin origin = Origin("req", 1, 1)) {
    return SDL::SDLValue(origin, Expressions::parse_expression(text, origin), text.c_str());
}

EvaluatedValue string_value(std::string text) {
    EvaluatedValue v;
    v.kind = EvaluatedValue::Kind::STRING;
    v.text = std::move(text);
    return v;
}

struct TestEnv {
    Logger logger{Logger::discard_sink};
    ExpressionSemantics::Env env{logger, nullptr, "", nullptr};
};

} // namespace

TEST(SqlQueryResolution, StringsStayAndExpressionsAreEvaluatedOnce) {
    EvaluatorScope scope;
    scope.evaluator->answers["concat(\"SELECT \", 1)"] = string_value("SELECT 1");
    EvaluatedValue number;
    number.kind = EvaluatedValue::Kind::INTEGER;
    number.integer = 5000000000;
    scope.evaluator->answers["2500000000 * 2"] = number;
    TestEnv t;

    const auto plain = resolve_query(t.env, SDL::SDLValue(Origin("q", 1, 1), std::string("SELECT \\\"x\\\"")),
                                     {SDL::SDLValue(Origin("p", 2, 3), std::int64_t(7)), SDL::SDLValue(Origin("p", 3, 1))});
    EXPECT_EQ(plain.text, "SELECT \\\"x\\\"");
    ASSERT_EQ(plain.parameters.size(), 2u);
    EXPECT_EQ(plain.parameters[0].origin, Origin("p", 2, 3));
    EXPECT_EQ(std::get<SDL::SDLValue>(plain.parameters[0].value).integer_value(), 7);
    EXPECT_EQ(std::get<SDL::SDLValue>(plain.parameters[1].value).type(), SDL::SDLValueType::SDL_NULL);
    EXPECT_EQ(scope.evaluator->calls, 0);

    const auto evaluated = resolve_query(t.env, expression("concat(\"SELECT \", 1)"), {expression("2500000000 * 2", Origin("p", 9, 9))});
    EXPECT_EQ(evaluated.text, "SELECT 1");
    ASSERT_EQ(evaluated.parameters.size(), 1u);
    EXPECT_EQ(std::get<EvaluatedValue>(evaluated.parameters[0].value).integer, 5000000000);
    EXPECT_EQ(evaluated.parameters[0].origin, Origin("p", 9, 9));
    EXPECT_EQ(scope.evaluator->calls, 2);
}

TEST(SqlQueryResolution, RefusesQueriesThatAreNotStrings) {
    EvaluatorScope scope;
    EvaluatedValue number;
    number.kind = EvaluatedValue::Kind::DOUBLE;
    number.real = 1.5;
    scope.evaluator->answers["1.5"] = number;
    EvaluatedValue null_string = string_value("ignored");
    null_string.is_null = true;
    scope.evaluator->answers["upper(\"\")"] = null_string;
    TestEnv t;
    try {
        resolve_query(t.env, SDL::SDLValue(Origin("flow", 4, 2), std::int64_t(5)), {});
        FAIL();
    } catch (const VantrelError &e) {
        EXPECT_EQ(std::string(e.what()), "Query must either be a string or an expression");
        EXPECT_EQ(e.origin(), Origin("flow", 4, 2));
    }
    try {
        resolve_query(t.env, expression("1.5", Origin("flow", 5, 1)), {});
        FAIL();
    } catch (const VantrelError &e) {
        EXPECT_EQ(std::string(e.what()), "Query expression must evaluate to a string");
        EXPECT_EQ(e.origin(), Origin("flow", 5, 1));
    }
    EXPECT_EQ(resolve_query(t.env, expression("upper(\"\")"), {}).text, "");
}

TEST(SqlQueryResolution, WithoutAnEvaluatorExpressionsAreRefused) {
    const auto previous = set_query_expression_evaluator(nullptr);
    TestEnv t;
    EXPECT_THROW(resolve_query(t.env, expression("\"x\""), {}), VantrelError);
    set_query_expression_evaluator(previous);
}

TEST(SqlQueryResolution, QueryQuoteUnescaping) {
    EXPECT_EQ(unescape_query_quotes("SELECT \\\"a\\\" FROM t"), "SELECT \"a\" FROM t");
    EXPECT_EQ(unescape_query_quotes("a\\\\\"b"), "a\\\"b"); // left to right without overlap
    EXPECT_EQ(unescape_query_quotes("end\\"), "end\\");
}

TEST(SqlQueryFiles, ReadsTheWholeFileWithLineFeeds) {
    const std::string dir = ::testing::TempDir() + "vantrel-query-files";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/sub");
    std::ofstream(dir + "/q.sql", std::ios::binary) << "SELECT 1\r\nFROM t\r\n\r";
    std::ofstream(dir + "/sub/empty.sql", std::ios::binary) << "";
    EXPECT_EQ(read_query_file_in(dir, "q.sql"), "SELECT 1\nFROM t\n\r");
    EXPECT_EQ(read_query_file_in(dir, "sub/empty.sql"), "");
    EXPECT_EQ(read_query_file_in(dir, "sub/../q.sql"), "SELECT 1\nFROM t\n\r");

    auto error = [&](const std::string &path) {
        try {
            read_query_file_in(dir, path);
        } catch (const VantrelError &e) {
            return std::string(e.what());
        }
        return std::string("<no error>");
    };
    EXPECT_EQ(error("missing.sql"), "File '" + std::filesystem::weakly_canonical(dir + "/missing.sql").string() + "' not found");
    EXPECT_NE(error("../outside.sql").find("lies outside the directory"), std::string::npos);
    EXPECT_NE(error("/etc/passwd").find("lies outside the directory"), std::string::npos);
    std::filesystem::create_symlink("/etc/passwd", dir + "/link.sql");
    EXPECT_NE(error("link.sql").find("lies outside the directory"), std::string::npos);
    // A file that cannot be read is an error, not an empty query.
    EXPECT_NE(error("sub").find("Cannot read query file"), std::string::npos);

    // Against the request's source path: the directory of the script.
    Logger logger(Logger::discard_sink);
    ExpressionSemantics::Env env(logger, nullptr, dir + "/flow.dfg", nullptr);
    EXPECT_EQ(read_query_file(env, "q.sql"), "SELECT 1\nFROM t\n\r");
    std::filesystem::remove_all(dir);
}
