// Query resolution of the SQL inputs (expressions through the simplifier and the interpreter) and
// query files.
#include "reader/sql_reader_options.hpp"

#include "expressions/expression_parser.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Vantrel;
using namespace Vantrel::Reader;
using ExpressionSemantics::Evaluator::Value;

namespace {

SDL::SDLValue expression(const std::string &text, Origin origin = Origin("req", 1, 1)) {
    return SDL::SDLValue(origin, Expressions::parse_expression(text, origin), text.c_str());
}

struct TestEnv {
    Logger logger{Logger::discard_sink};
    ExpressionSemantics::Env env{logger, nullptr, "", nullptr};
};

// The message and origin of the VantrelError (or a class derived from it) the call raises.
template <typename F>
std::pair<std::string, Origin> error_of(F &&f) {
    try {
        f();
    } catch (const VantrelError &e) {
        return {e.what(), e.origin()};
    }
    return {"<no error>", Origin()};
}

} // namespace

TEST(SqlQueryResolution, StringQueriesAndLiteralParametersStayAsTheyAre) {
    TestEnv t;
    const auto plain = resolve_query(t.env, SDL::SDLValue(Origin("q", 1, 1), std::string("SELECT \\\"x\\\"")),
                                     {SDL::SDLValue(Origin("p", 2, 3), std::int64_t(7)), SDL::SDLValue(Origin("p", 3, 1))});
    EXPECT_EQ(plain.text, "SELECT \\\"x\\\"");
    ASSERT_EQ(plain.parameters.size(), 2u);
    EXPECT_EQ(plain.parameters[0].origin, Origin("p", 2, 3));
    EXPECT_EQ(std::get<SDL::SDLValue>(plain.parameters[0].value).integer_value(), 7);
    EXPECT_EQ(std::get<SDL::SDLValue>(plain.parameters[1].value).type(), SDL::SDLValueType::SDL_NULL);
}

// Query expressions are simplified (the request's environment fills in current_user()) and
// evaluated by the interpreter into the query text.
TEST(SqlQueryResolution, ExpressionQueriesEvaluateToTheirText) {
    TestEnv t;
    ExpressionSemantics::RequestUser user{"O'Brien", {}};
    t.env.user = &user;
    struct Case {
        std::string expression, text;
    };
    for (const Case &c : std::vector<Case>{
             {R"("SELECT * FROM t WHERE y = " + "2024")", "SELECT * FROM t WHERE y = 2024"},
             {R"("SELECT " + ("a" + "b") + " FROM " + "t")", "SELECT ab FROM t"},
             {R"("SELECT * FROM t WHERE owner = '" + current_user() + "'")", "SELECT * FROM t WHERE owner = 'O'Brien'"},
             {R"("SELECT \"x\" FROM t")", "SELECT \"x\" FROM t"},
             // Computed parts: a condition and a switch over a computed subject.
             {R"("SELECT * FROM t LIMIT " + if(2 * 3 > 5, "10", "20"))", "SELECT * FROM t LIMIT 10"},
             {R"("SELECT " + switch(7 - 4, 1, "a", 3, "c", "z") + " FROM t")", "SELECT c FROM t"},
             // The empty text is the null string: an empty query.
             {R"("" + "")", ""},
         }) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(resolve_query(t.env, expression(c.expression), {}).text, c.text);
    }
}

// Parameters given as expressions are evaluated once into interpreter values of their own type;
// the origin is that of the configured value.
TEST(SqlQueryResolution, ExpressionParametersAreEvaluatedValues) {
    TestEnv t;
    const auto resolved = resolve_query(t.env, SDL::SDLValue(Origin("q", 1, 1), std::string("SELECT ?, ?, ?, ?, ?")),
                                        {expression("2500000000 * 2", Origin("p", 9, 9)), expression("1.5 + 1"),
                                         expression("\"a\" + \"b\""), expression("3 > 2"), SDL::SDLValue(Origin("p", 5, 5), 2.5)});
    ASSERT_EQ(resolved.parameters.size(), 5u);
    EXPECT_EQ(resolved.parameters[0].origin, Origin("p", 9, 9));
    EXPECT_EQ(std::get<Value>(resolved.parameters[0].value), Value::integer(5000000000));
    EXPECT_EQ(std::get<Value>(resolved.parameters[1].value), Value::fixed100(250));
    EXPECT_EQ(std::get<Value>(resolved.parameters[2].value), Value::string("ab"));
    EXPECT_EQ(std::get<Value>(resolved.parameters[3].value), Value::boolean(true));
    EXPECT_EQ(std::get<SDL::SDLValue>(resolved.parameters[4].value).double_value(), 2.5);
    EXPECT_EQ(resolved.parameters[4].origin, Origin("p", 5, 5));
}

TEST(SqlQueryResolution, RefusesQueriesThatAreNotStrings) {
    TestEnv t;
    using Error = std::pair<std::string, Origin>;
    EXPECT_EQ(error_of([&] { resolve_query(t.env, SDL::SDLValue(Origin("flow", 4, 2), std::int64_t(5)), {}); }),
              Error("Query must either be a string or an expression", Origin("flow", 4, 2)));
    EXPECT_EQ(error_of([&] { resolve_query(t.env, SDL::SDLValue(Origin("flow", 4, 3)), {}); }),
              Error("Query must either be a string or an expression", Origin("flow", 4, 3)));
    for (const std::string text : {"1.5", "2024", "3 > 2", "1 + 2 * 3"})
        EXPECT_EQ(error_of([&] { resolve_query(t.env, expression(text, Origin("flow", 5, 1)), {}); }),
                  Error("Query expression must evaluate to a string", Origin("flow", 5, 1)))
            << text;
}

// Faults in the expression itself are reported by the simplifier and the interpreter, with their
// messages and the position in the request; nothing is run.
TEST(SqlQueryResolution, FaultsInTheExpressionAreReported) {
    TestEnv t;
    struct Case {
        std::string expression, message;
        Origin origin;
    };
    for (const Case &c : std::vector<Case>{
             {R"("SELECT " + nosuch(1))", "The 'nosuch' function is not known.", Origin("req", 1, 13)},
             {R"("SELECT " + 1)", "Type error in expression `\"SELECT \" + 1`: Can't add string to non-string", Origin("req", 1, 11)},
             {R"("SELECT " + value("y"))", "value() being called without a table.", Origin("req", 1, 11)},
         }) {
        SCOPED_TRACE(c.expression);
        const auto [message, origin] = error_of([&] { resolve_query(t.env, expression(c.expression), {}); });
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_EQ(origin, c.origin);
    }
}

// An expression that evaluates to unknown (an error value) is refused at its origin: as a query
// it would run an empty text, as a parameter bind a NULL or an empty text.
TEST(SqlQueryResolution, UnknownValuesAreRefused) {
    TestEnv t;
    using Error = std::pair<std::string, Origin>;
    EXPECT_EQ(error_of([&] { resolve_query(t.env, expression("_error_for(\"SELECT 1\")", Origin("flow", 7, 1)), {}); }),
              Error("Query expression evaluated to unknown", Origin("flow", 7, 1)));
    // Computations that fail: a division by zero, an arc cosine outside its domain, an error
    // value carried through a concatenation.
    for (const std::string text : {"_error_for(1)", "1 / 0", "arccos(2)", "\"a\" + _error_for(\"b\")"})
        EXPECT_EQ(error_of([&] {
                      resolve_query(t.env, SDL::SDLValue(Origin("q", 1, 1), std::string("SELECT ?")),
                                    {expression(text, Origin("flow", 8, 2))});
                  }),
                  Error("Query parameter evaluated to unknown", Origin("flow", 8, 2)))
            << text;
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
