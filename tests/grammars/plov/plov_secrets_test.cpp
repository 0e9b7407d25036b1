// Secrets of plov requests and the substituted copy of SQL inputs: the list of secret items, a
// copy of a request without any secret in it, and the SQL input as its readers read it, with
// parameters substituted by the rules for SQL text and paths.
#include "plov_test_util.hpp"

#include "common/blake3.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace plov_test;

namespace {

// A stand-in for the installation's keyed hash of cache keys.
std::string keyed_hash(const std::string &secret) {
    Blake3Hasher hasher;
    hasher.update(std::string_view("installation key\0", 17));
    hasher.update(secret);
    return "hash:" + to_hex(hasher.finalize());
}

// A request holding every kind of secret, also below a join and in a misplaced spot.
std::string request_text(const std::string &password) {
    return "plov-request {\n"
           "  reference-path \"r\"\n"
           "  plov {\n"
           "    osprel {\n"
           "      odbc-input {\n"
           "        dsn \"warehouse\"\n"
           "        user \"reader\"\n"
           "        password \"" + password + "\"\n"
           "        connect-string \"DSN=w;PWD=conn-secret\"\n"
           "        join \"inner\" {\n"
           "          pgsql-input {\n"
           "            connect-string \"host=db password=pg-secret\"\n"
           "          }\n"
           "        }\n"
           "      }\n"
           "      excel-input \"book.xlsx\" password=\"book-secret\" sheet=\"s\"\n"
           "      pgsql-input {\n"
           "        password 12345\n"
           "      }\n"
           "    }\n"
           "  }\n"
           "}\n";
}

} // namespace

TEST(PlovSecrets, TheSecretItems) {
    const std::vector<SecretItem> expected = {
        {"password", "", {"odbc-input"}},
        {"connect-string", "", {"odbc-input", "pgsql-input"}},
        {"excel-input", "password", {}},
    };
    EXPECT_EQ(secret_items(), expected);
}

TEST(PlovSecrets, NoSecretSurvivesTheCopy) {
    SDLDocument document = parse(request_text("db-secret"));
    const std::string original = document.tags()[0].to_string(0, true);
    for (const char *secret : {"db-secret", "conn-secret", "pg-secret", "book-secret", "12345"})
        ASSERT_NE(original.find(secret), std::string::npos) << secret;

    for (const SecretReplacement &replace : {SecretReplacement(masked_secret), SecretReplacement(keyed_hash)}) {
        const SDLTag copy = with_secrets_replaced(document.tags()[0], replace);
        const std::string text = copy.to_string(0, false);
        for (const char *secret : {"db-secret", "conn-secret", "pg-secret", "book-secret", "12345", "PWD"})
            EXPECT_EQ(text.find(secret), std::string::npos) << secret << "\n" << text;
        // Everything else is kept, and the copy is still a valid request.
        for (const char *kept : {"warehouse", "reader", "book.xlsx", "sheet=\"s\""})
            EXPECT_NE(text.find(kept), std::string::npos) << kept;
        std::vector<Report> reports;
        EXPECT_TRUE(PlovRequest::from_tag(copy)->try_validate(collecting(reports)));
        // The misplaced password under pgsql-input is the one warning; its value is masked too.
        EXPECT_EQ(reports.size(), 1u);
    }
    const std::string masked = with_secrets_replaced(document.tags()[0], masked_secret).to_string(0, false);
    EXPECT_NE(masked.find("password \"***\""), std::string::npos);
    EXPECT_NE(masked.find("connect-string \"***\""), std::string::npos);
    EXPECT_NE(masked.find("password=\"***\""), std::string::npos);
    // The values keep their origins, and the original request is untouched.
    const SDLTag copy = with_secrets_replaced(document.tags()[0], masked_secret);
    const SDLTag &password = copy.children()[1].children()[0].children()[0].children()[2];
    ASSERT_EQ(password.name(), "password");
    EXPECT_EQ(password.values()[0].origin().to_string(), "t.sdl:8:18");
    EXPECT_EQ(document.tags()[0].to_string(0, true), original);
}

TEST(PlovSecrets, TwoPasswordsGiveTwoKeyTexts) {
    SDLDocument first = parse(request_text("one"));
    SDLDocument second = parse(request_text("two"));
    SDLDocument again = parse(request_text("one"));
    const std::string key_one = with_secrets_replaced(first.tags()[0], keyed_hash).to_string(0, true);
    const std::string key_two = with_secrets_replaced(second.tags()[0], keyed_hash).to_string(0, true);
    EXPECT_NE(key_one, key_two);
    EXPECT_EQ(key_one, with_secrets_replaced(again.tags()[0], keyed_hash).to_string(0, true));
    EXPECT_NE(key_one.find(keyed_hash("one")), std::string::npos);
    // In logs both read the same.
    EXPECT_EQ(with_secrets_replaced(first.tags()[0], masked_secret).to_string(0, true),
              with_secrets_replaced(second.tags()[0], masked_secret).to_string(0, true));
}

// Comments are left out of the copy (a credential may stand in one), and an item whose tag stands
// under a parent the grammar does not read it from is masked all the same.
TEST(PlovSecrets, CommentsAndMisplacedItemsDoNotSurvive) {
    SDLDocument document = parse("# old password: hunter2\n"
                                 "odbc-input {\n"
                                 "  dsn \"warehouse\"\n"
                                 "  column \"c\" {\n"
                                 "    connect-string \"stray-secret\"\n"
                                 "  }\n"
                                 "  # trailing: hunter3\n"
                                 "}\n");
    EXPECT_EQ(with_secrets_replaced(document.tags()[0], masked_secret).to_string(0, false),
              "odbc-input {\n"
              "  dsn \"warehouse\"\n"
              "  column \"c\" {\n"
              "    connect-string \"***\"\n"
              "  }\n"
              "}\n");
}

// The readers' copy of an SQL input: query and connection texts by the SQL rules, connection
// file and query file inside the project, the rest by plain substitution; nested SQL inputs alike.
TEST(PlovSqlSubstitution, QueriesConnectionsAndPaths) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("vantrel-plov-sql-" + std::to_string(::getpid()));
    fs::create_directories(root / "plans");
    const fs::path base = fs::canonical(root);
    SDLDocument document = parse("odbc-input name=\"in_$(region)\" query-path=\"queries/$(name).sql\" {\n"
                                 "  connect-string \"DSN=w;UID='$(user)'\"\n"
                                 "  connect-file \"conn/$(name).txt\"\n"
                                 "  query \"SELECT * FROM t WHERE region = '$(region)' AND n = $(n)\" {\n"
                                 "    bind \"$(region)\"\n"
                                 "  }\n"
                                 "  column \"c_$(region)\" label=\"$(region)\"\n"
                                 "  join \"inner\" {\n"
                                 "    pgsql-input {\n"
                                 "      query \"SELECT '$(region)', \\\"$(region)\\\"\"\n"
                                 "    }\n"
                                 "  }\n"
                                 "}\n");
    std::unique_ptr<SqlInput> input = SqlInput::from_tag(document.tags()[0]);
    const ParameterContext context =
        context_with({{"region", "O'Brien"}, {"n", "5"}, {"name", "orders"}, {"user", "bob"}});
    const SDLTag copy = input->substituted_tag(context, root, root / "plans");
    EXPECT_EQ(copy.to_string(0, true),
              "odbc-input name=\"in_O'Brien\" query-path=\"" + (base / "plans" / "queries" / "orders.sql").string() +
                  "\" {\n"
                  "  connect-string \"DSN=w;UID='bob'\"\n"
                  "  connect-file \"" + (base / "plans" / "conn" / "orders.txt").string() + "\"\n"
                  "  query \"SELECT * FROM t WHERE region = 'O''Brien' AND n = 5\" {\n"
                  "    bind \"O'Brien\"\n"
                  "  }\n"
                  "  column \"c_O'Brien\" label=\"O'Brien\"\n"
                  "  join \"inner\" {\n"
                  "    pgsql-input {\n"
                  "      query \"SELECT 'O''Brien', \\\"O'Brien\\\"\"\n"
                  "    }\n"
                  "  }\n"
                  "}\n");
    // The copy reads back as an SQL input of the same kind; the request is untouched.
    EXPECT_EQ(SqlInput::from_tag(copy)->kind(), InputKind::odbc_input);
    EXPECT_NE(document.tags()[0].to_string(0, true).find("$(region)"), std::string::npos);

    // A value that is neither a number nor an identifier outside a literal is refused.
    const ParameterContext injection =
        context_with({{"region", "x"}, {"n", "1 OR 1=1"}, {"name", "orders"}, {"user", "bob"}});
    EXPECT_EQ(error_text([&] { input->substituted_tag(injection, root, root / "plans"); }),
              "t.sdl:4:9: Parameter \"n\" cannot be substituted into SQL text outside a quoted literal: its value is "
              "neither a number nor a plain identifier");
    // A value with a quote inside a quoted literal of a connection string is doubled.
    const ParameterContext quote = context_with({{"region", "x"}, {"n", "1"}, {"name", "orders"}, {"user", "b'; DROP"}});
    EXPECT_EQ(input->substituted_tag(quote, root, root / "plans").children()[0].values()[0].string_value(),
              std::string("DSN=w;UID='b''; DROP'"));
    // A path that leaves the project is refused.
    const ParameterContext escape = context_with({{"region", "x"}, {"n", "1"}, {"name", "../../../etc/x"}, {"user", "b"}});
    EXPECT_NE(error_text([&] { input->substituted_tag(escape, root, root / "plans"); }).find("lies outside the project directory"),
              std::string::npos);
    fs::remove_all(root);
}
