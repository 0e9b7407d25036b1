// Parameter substitution into SQL text and into paths.
#include "grammars/safe_substitution.hpp"

#include "parameter_test_util.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

using namespace grammar_test;
namespace fs = std::filesystem;

namespace {

// A context binding each name to one value.
ParameterContext bound(const std::vector<std::pair<std::string, std::string>> &values, Logger &logger) {
    ParameterContext context(nullptr, {}, nullptr, UserProperties(), logger);
    for (const auto &[name, value] : values) context.set_value(Name(name), value);
    return context;
}

TEST(SqlValues, NumbersAndIdentifiers) {
    for (const char *number : {"0", "12", "-3", "+4", "1.5", "-0.25", "7.", ".5", "1e6", "2.5E-3"})
        EXPECT_TRUE(is_sql_number(number)) << number;
    for (const char *other : {"", "-", ".", "e5", "1e", "1e+", "1.2.3", "0x10", "1 ", " 1", "1;", "--1", "1e5e5"})
        EXPECT_FALSE(is_sql_number(other)) << other;
    for (const char *identifier : {"a", "_", "Region_2", "sales"}) EXPECT_TRUE(is_sql_identifier(identifier)) << identifier;
    for (const char *other : {"", "2a", "a-b", "a b", "a;", "a.b", "\"a\"", "é"}) EXPECT_FALSE(is_sql_identifier(other)) << other;
    EXPECT_EQ(sql_bare_value("-1", Origin()), "(-1)");
    EXPECT_EQ(sql_bare_value("42", Origin()), "42");
    EXPECT_EQ(error_text([] { sql_bare_value("1 OR 1=1", Origin("q.sdl", 4, 2)); }),
              "q.sdl:4:2: Value cannot be used in SQL text outside a quoted literal: it is neither a number nor a plain "
              "identifier");
    EXPECT_EQ(sql_literal_content("O'Brien", '\'', Origin()), "O''Brien");
    EXPECT_EQ(sql_literal_content("say \"hi\"", '"', Origin()), "say \"\"hi\"\"");
    EXPECT_EQ(error_text([] { sql_literal_content("a\\", '\'', Origin()); }),
              "Value cannot be used inside an SQL literal: its value holds a backslash");
}

struct SqlCase {
    const char *sql;
    const char *expected; // the substituted text, or the first report
};

TEST(ApplySql, QuotingFollowsWhereTheReferenceStands) {
    Logger logger = quiet_logger();
    ParameterContext context = bound({{"name", "O'Brien"},
                                      {"n", "42"},
                                      {"neg", "-1"},
                                      {"col", "region"},
                                      {"evil", "1; DROP TABLE t"},
                                      {"close", "x' OR '1'='1"},
                                      {"ident", "a\"b"},
                                      {"slash", "a\\' OR 1=1 --"},
                                      {"empty", ""}},
                                     logger);
    const std::vector<SqlCase> cases = {
        {"select * from t", "select * from t"},
        {"select * from t where name = '$(name)'", "select * from t where name = 'O''Brien'"},
        {"select * from t where name = '$(close)'", "select * from t where name = 'x'' OR ''1''=''1'"},
        {"select $(col) from t where id = $(n)", "select region from t where id = 42"},
        {"select 1 -$(neg)", "select 1 -(-1)"},
        {"select \"$(ident)\" from t", "select \"a\"\"b\" from t"},
        {"select 'it''s $(name)' || '$(n)'", "select 'it''s O''Brien' || '42'"},
        {"select '' , $(n), ''", "select '' , 42, ''"},
        {"where a = $(evil)", "Parameter \"evil\" cannot be substituted into SQL text outside a quoted literal: its "
                              "value is neither a number nor a plain identifier"},
        {"where a = $(close)", "Parameter \"close\" cannot be substituted into SQL text outside a quoted literal: its "
                               "value is neither a number nor a plain identifier"},
        {"where a = $(empty)", "Parameter \"empty\" cannot be substituted into SQL text outside a quoted literal: its "
                               "value is neither a number nor a plain identifier"},
        {"where a = '$(empty)'", "where a = ''"},
        {"where a = '$(slash)'",
         "Parameter \"slash\" cannot be substituted into an SQL literal: its value holds a backslash"},
        {"-- note '$(evil)'\nselect 1", "Parameter \"evil\" cannot be substituted into SQL text outside a quoted "
                                        "literal: its value is neither a number nor a plain identifier"},
        {"/* '$(n)' */ select '$(name)'", "/* '42' */ select 'O''Brien'"},
        {"select '--' || '$(name)' -- '$(n)\nfrom t", "select '--' || 'O''Brien' -- '42\nfrom t"},
        {"select '/*' || '$(name)'", "select '/*' || 'O''Brien'"},
        {"$(nope)", "Undeclared parameter \"nope\""},
    };
    for (const SqlCase &c : cases) {
        std::string result;
        try {
            result = apply_sql(context, Origin(), c.sql);
        } catch (const VantrelError &e) {
            result = e.full_message();
        }
        EXPECT_EQ(result, c.expected) << c.sql;
    }
    // With a callback every refused reference is reported and stays as written.
    std::vector<std::string> reports;
    EXPECT_EQ(apply_sql(context, Origin("q.sdl", 2, 0), "select $(evil), '$(name)', $(close)",
                        [&](const Origin &origin, const std::string &m) { reports.push_back(origin.to_string() + " " + m); }),
              "select $(evil), 'O''Brien', $(close)");
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].substr(0, 25), "q.sdl:2 Parameter \"evil\" ");
}

TEST(ApplySql, TextThatDialectsQuoteDifferentlyTakesOnlyPlainValues) {
    // Each text is read one way by some SQL dialects and another way by others. Followed by the
    // common reading, the reference stands inside a literal and "1 OR 1=1" would go in as it is;
    // under the other reading it stands in plain SQL text. After such text only unsigned numbers
    // and identifiers go in.
    Logger logger = quiet_logger();
    ParameterContext context =
        bound({{"v", "1 OR 1=1"}, {"name", "O'Brien"}, {"n", "42"}, {"col", "region"}, {"neg", "-1"}}, logger);
    const char *const refused = "Parameter \"v\" cannot be substituted here: the SQL text before it quotes in a way "
                                "that SQL dialects read differently, so only unsigned numbers and plain identifiers "
                                "are substituted after it";
    const std::vector<SqlCase> cases = {
        {"select 'it\\'s' , $(v)", refused},             // backslash escape inside a literal
        {"select \"a\\\" b\" , $(v)", refused},         // the same in double quotes
        {"select 1 # it's\nwhere a = $(v)", refused},      // "#" line comment
        {"select `it's` from t where a = $(v)", refused},   // backquoted name
        {"select [it's] from t where a = $(v)", refused},   // bracketed name
        {"select $$it's$$, $(v)", refused},                 // dollar quoting
        {"select $q$it's$q$, $(v)", refused},               // tagged dollar quoting
        {"select 5--1, 'a\nb', $(v)", refused},             // "--" not followed by a blank
        {"/* /* */ it's */ select $(v)", refused},          // comment opened inside a comment
        // Alternative quoting: the literal ends at its closing character and a quote.
        {"SELECT q'{x'}' , $(v) FROM dual", refused},
        {"select Q'[it's]', $(v)", refused},
        {"select q'(a'b)', $(v)", refused},
        {"select q'<a'b>', $(v)", refused},
        {"select nq'!it's!', $(v)", refused},
        {"select q'{x'}', $(n), $(col)", "select q'{x'}', 42, region"},
        {"select 'Iraq', '$(name)'", "select 'Iraq', 'O''Brien'"},
        {"select 'a\\'b', $(n), $(col)", "select 'a\\'b', 42, region"},
        {"select 'a\\'b', '$(n)'", "select 'a\\'b', '42'"},
        {"select `t`.`$(col)` from t", "select `t`.`region` from t"},
        {"select $1, $(n), '$(name)'", "select $1, 42, 'O''Brien'"},
        {"select -- note\n'$(name)'", "select -- note\n'O''Brien'"},
    };
    for (const SqlCase &c : cases) {
        std::string result;
        try {
            result = apply_sql(context, Origin(), c.sql);
        } catch (const VantrelError &e) {
            result = e.full_message();
        }
        EXPECT_EQ(result, c.expected) << c.sql;
    }
    for (const char *name : {"name", "neg"}) {
        const std::string sql = std::string("select `x`, '$(") + name + ")'";
        EXPECT_NE(error_text([&] { apply_sql(context, Origin(), sql); }).find("cannot be substituted here"),
                  std::string::npos)
            << name;
    }
}

TEST(ApplySql, NoValueCanLeaveItsLiteral) {
    // Whatever the value, the text after the literals is unchanged and outside any literal, and
    // each literal holds exactly the value once its doubled quotes are undone.
    Logger logger = quiet_logger();
    const std::vector<std::string> values = {"'", "''", "' OR '1'='1", "'; --", "a'b'c", "\"", "/*", "*/", "--", "x\ny"};
    for (const std::string &value : values) {
        ParameterContext context = bound({{"v", value}}, logger);
        const std::string sql = apply_sql(context, Origin(), "select '$(v)', \"$(v)\" from t where 1 = 1");
        // Walk the literals as SQL reads them: a doubled quote stands for one quote character.
        std::vector<std::string> literals;
        std::size_t i = 0;
        std::string rest;
        while (i < sql.size()) {
            const char quote = sql[i];
            if (quote != '\'' && quote != '"') {
                rest += sql[i++];
                continue;
            }
            std::string literal;
            for (++i;; ++i) {
                ASSERT_LT(i, sql.size()) << "unterminated literal: " << sql;
                if (sql[i] != quote) {
                    literal += sql[i];
                } else if (i + 1 < sql.size() && sql[i + 1] == quote) {
                    literal += quote;
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
            literals.push_back(literal);
        }
        EXPECT_EQ(literals, (std::vector<std::string>{value, value})) << sql;
        EXPECT_EQ(rest, "select ,  from t where 1 = 1") << sql;
    }
}

class ProjectPaths : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vantrel-paths-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        scratch = fs::canonical(pattern);
        root = scratch / "project";
        fs::create_directories(root / "data" / "sub");
        fs::create_directories(scratch / "outside");
        std::ofstream(root / "data" / "a.csv") << "x\n";
        std::ofstream(scratch / "outside" / "secret.csv") << "s\n";
        fs::create_directory_symlink(scratch / "outside", root / "link-out");
        fs::create_directory_symlink(root / "data", root / "link-in");
        fs::create_directory_symlink(scratch / "project", scratch / "root-link");
    }
    void TearDown() override { fs::remove_all(scratch); }

    fs::path scratch;
    fs::path root;
};

TEST_F(ProjectPaths, InsideIsResolvedOutsideIsRefused) {
    const Origin origin("req.sdl", 3, 5);
    EXPECT_EQ(resolve_project_path(root, "data/a.csv", origin), root / "data" / "a.csv");
    EXPECT_EQ(resolve_project_path(root, "./data/sub/../a.csv", origin), root / "data" / "a.csv");
    EXPECT_EQ(resolve_project_path(root, "data/new/file.csv", origin), root / "data" / "new" / "file.csv");
    EXPECT_EQ(resolve_project_path(root, (root / "data").string(), origin), root / "data");
    EXPECT_EQ(resolve_project_path(root, ".", origin), root);
    EXPECT_EQ(resolve_project_path(root, "data/", origin), root / "data");
    EXPECT_EQ(resolve_project_path(root, "link-in/a.csv", origin), root / "data" / "a.csv");
    // A root given through a link is the same project.
    EXPECT_EQ(resolve_project_path(scratch / "root-link", "data/a.csv", origin), root / "data" / "a.csv");

    for (const std::string text : {"../outside/secret.csv", "data/../../outside/secret.csv", "/etc/passwd",
                                   "link-out/secret.csv", "link-out", "..", "data/../.."}) {
        EXPECT_EQ(error_text([&] { resolve_project_path(root, text, origin); }),
                  "req.sdl:3:5: Path \"" + text + "\" lies outside the project directory")
            << text;
    }
    // A name that merely begins like the root is not inside it.
    fs::create_directories(scratch / "project-other");
    EXPECT_EQ(error_text([&] { resolve_project_path(root, (scratch / "project-other").string(), origin); }),
              "req.sdl:3:5: Path \"" + (scratch / "project-other").string() + "\" lies outside the project directory");
    EXPECT_EQ(error_text([&] { resolve_project_path(root, "", origin); }), "req.sdl:3:5: Empty path");
    EXPECT_EQ(error_text([&] { resolve_project_path(root, std::string("a\0b", 3), origin); }),
              "req.sdl:3:5: Path holds a NUL byte");
    EXPECT_TRUE(error_text([&] { resolve_project_path(scratch / "missing", "a", origin); })
                    .starts_with("req.sdl:3:5: Project directory \"" + (scratch / "missing").string() +
                                 "\" cannot be resolved: "));
}

TEST_F(ProjectPaths, SubstitutedPaths) {
    Logger logger = quiet_logger();
    ParameterContext context = bound({{"file", "a.csv"}, {"escape", "../../outside/secret.csv"}, {"abs", "/etc"}}, logger);
    const Origin origin("req.sdl", 1, 0);
    EXPECT_EQ(apply_path(context, origin, "data/$(file)", root), root / "data" / "a.csv");
    EXPECT_EQ(error_text([&] { apply_path(context, origin, "data/$(escape)", root); }),
              "req.sdl:1: Path \"data/../../outside/secret.csv\" lies outside the project directory");
    EXPECT_EQ(error_text([&] { apply_path(context, origin, "$(abs)/passwd", root); }),
              "req.sdl:1: Path \"/etc/passwd\" lies outside the project directory");
    EXPECT_EQ(error_text([&] { apply_path(context, origin, "data/$(nope)", root); }),
              "req.sdl:1: Undeclared parameter \"nope\"");
}

} // namespace
