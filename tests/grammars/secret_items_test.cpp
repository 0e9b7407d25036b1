// Secrets in documents: the generic walk over a tag tree with a test and a replacement, and the
// DFG grammar's secret items, in the texts made for logs and for cache keys.
#include "grammars/dfg/dfg_grammar.hpp"
#include "grammars/dfg/dfg_secrets.hpp"
#include "grammars/secret_items.hpp"

#include "sdl/sdl_parser.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

using namespace Vantrel;
using namespace Vantrel::Grammars;
using namespace Vantrel::SDL;

namespace {

SDLTag tag_of(const std::string &text) { return parse_sdl_string(text, "t.sdl").tags().at(0); }

// A stand-in for the keyed hash of cache keys: a keyed function whose result does not contain
// the secret.
SecretReplacement keyed(const std::string &key) {
    return [key](const std::string &secret) {
        return "h" + std::to_string(std::hash<std::string>{}(key + '\0' + secret));
    };
}

// ---- the generic walk

TEST(SecretItems, ListedItemsOnly) {
    const std::vector<SecretItem> items = {
        {"login", "token", {}},            // an attribute of "login"
        {"pin", "", {"card"}},             // the values of a "pin" child of "card"
        {"key", "", {}},                   // the values of every "key"
    };
    SDLTag tag = tag_of("root token=\"t0\" {\n"
                        "  # the card\n"
                        "  card {\n"
                        "    pin \"1111\" \"2222\" mode=\"m\"\n"
                        "    key 42\n"
                        "  }\n"
                        "  pin \"3333\"\n"
                        "  login \"name\" token=\"t1\" other=\"o\" {\n"
                        "    key \"k\" {\n"
                        "      key `x()`\n"
                        "    }\n"
                        "  }\n"
                        "}\n");
    const std::string before = tag.to_string(0, false);
    SDLTag masked = mask_secrets(tag, secret_test(items), masked_for_log);
    EXPECT_EQ(masked.to_string(0, false), "root token=\"t0\" {\n"
                                          "  # the card\n"
                                          "  card {\n"
                                          "    pin \"***\" \"***\" mode=\"m\"\n"
                                          "    key \"***\"\n"
                                          "  }\n"
                                          "  pin \"3333\"\n"
                                          "  login \"name\" token=\"***\" other=\"o\" {\n"
                                          "    key \"***\" {\n"
                                          "      key \"***\"\n"
                                          "    }\n"
                                          "  }\n"
                                          "}\n");
    // The original is untouched; the replaced values keep their origins.
    EXPECT_EQ(tag.to_string(0, false), before);
    EXPECT_EQ(masked.children()[0].children()[0].values()[1].origin(), tag.children()[0].children()[0].values()[1].origin());
    ASSERT_EQ(masked.children()[2].attributes().size(), 2u);
    EXPECT_EQ(masked.children()[2].attributes()[0].origin(), tag.children()[2].attributes()[0].origin());
    EXPECT_EQ(masked.children()[2].attributes()[0].origin().to_string(), "t.sdl:8:16");
}

TEST(SecretItems, TheReplacementSeesTheSecretText) {
    SDLTag tag = tag_of("a {\n  key \"text\" 12 true `f(1)`\n}\n");
    std::vector<std::string> seen;
    mask_secrets(tag, secret_test({{"key", "", {}}}), [&](const std::string &secret) {
        seen.push_back(secret);
        return std::string("x");
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"text", "12", "true", "`f(1)`"}));
    // A test of one's own: every attribute named like a credential, wherever it stands.
    SecretTest any_password = [](const SecretPlace &place) {
        return place.attribute && place.attribute->name().find("password") != std::string::npos;
    };
    SDLTag other = tag_of("a db-password=\"p\" {\n  b password=\"q\" user=\"u\"\n}\n");
    EXPECT_EQ(mask_secrets(other, any_password, masked_for_log).to_string(0, false),
              "a db-password=\"***\" {\n  b password=\"***\" user=\"u\"\n}\n");
}

// A list read with `SecretParents::any` counts an item under any parent (its parents only say
// where a grammar reads it); `SecretComments::dropped` leaves every comment out of the copy.
TEST(SecretItems, AnyParentAndCommentsDropped) {
    const std::vector<SecretItem> items = {{"pin", "", {"card"}}, {"login", "token", {"session"}}};
    SDLTag tag = tag_of("# before root\n"
                        "root {\n"
                        "  card {\n"
                        "    pin \"1111\"\n"
                        "  }\n"
                        "  # a stray pin\n"
                        "  pin \"3333\"\n"
                        "  other {\n"
                        "    pin 4444\n"
                        "    # closing\n"
                        "  }\n"
                        "  login token=\"t1\"\n"
                        "}\n");
    const std::string listed = mask_secrets(tag, secret_test(items), masked_for_log).to_string(0, false);
    EXPECT_EQ(listed, "# before root\n"
                      "root {\n"
                      "  card {\n"
                      "    pin \"***\"\n"
                      "  }\n"
                      "  # a stray pin\n"
                      "  pin \"3333\"\n"
                      "  other {\n"
                      "    pin 4444\n"
                      "    # closing\n"
                      "  }\n"
                      "  login token=\"***\"\n"
                      "}\n");
    const SDLTag anywhere =
        mask_secrets(tag, secret_test(items, SecretParents::any), masked_for_log, SecretComments::dropped);
    // Written with comments asked for: none are left in the copy.
    EXPECT_EQ(anywhere.to_string(0, false), "root {\n"
                                            "  card {\n"
                                            "    pin \"***\"\n"
                                            "  }\n"
                                            "  pin \"***\"\n"
                                            "  other {\n"
                                            "    pin \"***\"\n"
                                            "  }\n"
                                            "  login token=\"***\"\n"
                                            "}\n");
    EXPECT_EQ(anywhere.children()[2].children()[0].values()[0].origin(),
              tag.children()[2].children()[0].values()[0].origin());
    // The original keeps its comments.
    EXPECT_NE(tag.to_string(0, false).find("# closing"), std::string::npos);
}

// ---- the DFG items

const char *const document_text = "dfg {\n"
                                   "  input node-id=1 {\n"
                                   "    excel-input \"book.xlsx\" password=\"Excel-Pw-1\" sheet=\"S\"\n"
                                   "  }\n"
                                   "  input node-id=2 {\n"
                                   "    odbc-input {\n"
                                   "      dsn \"warehouse\"\n"
                                   "      user \"reader\"\n"
                                   "      password \"Odbc-Pw-2\"\n"
                                   "      connect-string \"DSN=w;UID=reader;PWD=Conn-Pw-3\"\n"
                                   "      query \"select 1\"\n"
                                   "    }\n"
                                   "  }\n"
                                   "  input node-id=3 {\n"
                                   "    pgsql-input {\n"
                                   "      connect-string \"host=db password=Pg-Pw-4\"\n"
                                   "    }\n"
                                   "  }\n"
                                   "  odbc-output node-id=4 {\n"
                                   "    connect-string \"Driver=x;PWD=Out-Pw-5\"\n"
                                   "    user \"writer\"\n"
                                   "    password \"Out-Pw-6\"\n"
                                   "    table \"t\"\n"
                                   "  }\n"
                                   "  edge from=1 to=4\n"
                                   "}\n";

const std::vector<std::string> secrets = {"Excel-Pw-1", "Odbc-Pw-2", "Conn-Pw-3", "Pg-Pw-4", "Out-Pw-5", "Out-Pw-6"};

TEST(DfgSecrets, NoSecretSurvivesInLogOrKeyText) {
    SDLTag document = tag_of(document_text);
    const std::string log_text = DFG::mask_secrets(document, masked_for_log).to_string(0, true);
    const std::string key_text = DFG::mask_secrets(document, keyed("installation key")).to_string(0, true);
    for (const std::string &secret : secrets) {
        EXPECT_NE(document.to_string(0, true).find(secret), std::string::npos) << secret;
        EXPECT_EQ(log_text.find(secret), std::string::npos) << secret;
        EXPECT_EQ(key_text.find(secret), std::string::npos) << secret;
    }
    // Exactly the six items are masked; names, users, paths and queries stay.
    std::size_t stars = 0;
    for (std::size_t at = log_text.find("\"***\""); at != std::string::npos; at = log_text.find("\"***\"", at + 1))
        ++stars;
    EXPECT_EQ(stars, 6u);
    for (const char *kept : {"book.xlsx", "sheet=\"S\"", "warehouse", "reader", "writer", "select 1", "table \"t\""})
        EXPECT_NE(log_text.find(kept), std::string::npos) << kept;
    // The masked document still validates.
    EXPECT_NO_THROW(DFG::Dfg::from_tag(DFG::mask_secrets(document, masked_for_log))->validate(nullptr));
}

TEST(DfgSecrets, KeyTextsTellSecretsApart) {
    const std::string text = document_text;
    auto with_password = [&](const std::string &password) {
        std::string changed = text;
        changed.replace(changed.find("Odbc-Pw-2"), 9, password);
        return DFG::mask_secrets(tag_of(changed), keyed("installation key")).to_string(0, true);
    };
    // Two passwords give two key texts, the same password the same one; the log texts are equal.
    EXPECT_NE(with_password("first-pw"), with_password("second-pw"));
    EXPECT_EQ(with_password("first-pw"), with_password("first-pw"));
    EXPECT_EQ(DFG::mask_secrets(tag_of(text), masked_for_log).to_string(0, true),
              DFG::mask_secrets(tag_of(std::string(text).replace(text.find("Odbc-Pw-2"), 9, "other-pw")),
                                masked_for_log)
                  .to_string(0, true));
    // Another installation key gives other key texts.
    EXPECT_NE(DFG::mask_secrets(tag_of(text), keyed("a")).to_string(0, true),
              DFG::mask_secrets(tag_of(text), keyed("b")).to_string(0, true));
}

TEST(DfgSecrets, TheItemsAndTheirPlaces) {
    // The three items, each as (tag, attribute, parents).
    using Item = std::tuple<std::string, std::string, std::vector<std::string>>;
    std::vector<Item> items;
    for (const SecretItem &item : DFG::secret_items()) items.emplace_back(item.tag, item.attribute, item.parents);
    const std::vector<Item> expected = {
        {"excel-input", "password", {}},
        {"password", "", {"odbc-input", "odbc-output"}},
        {"connect-string", "", {}},
    };
    EXPECT_EQ(items, expected);
    // A data input alone (the text of an input's cache key) is masked too; a "password" that is no
    // ODBC child and the spreadsheet's other attributes are not secret items.
    SDLTag odbc = tag_of("odbc-input {\n  password \"P\"\n}\n");
    EXPECT_EQ(DFG::mask_secrets(odbc, masked_for_log).to_string(0, true), "odbc-input {\n  password \"***\"\n}\n");
    SDLTag other = tag_of("json-input \"j\" password=\"keep\" {\n  password \"keep\"\n}\n");
    EXPECT_EQ(DFG::mask_secrets(other, masked_for_log).to_string(0, true), other.to_string(0, true));
    SDLTag sqlite = tag_of("sqlite-input {\n  connect-string 5\n}\n");
    EXPECT_EQ(DFG::mask_secrets(sqlite, keyed("k")).to_string(0, true),
              "sqlite-input {\n  connect-string \"" + keyed("k")("5") + "\"\n}\n");
}

} // namespace
