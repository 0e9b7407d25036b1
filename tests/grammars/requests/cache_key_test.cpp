// Cache keys: builders, the placement rules R (set one child) and A (add to a repeated child),
// the same text from the same builder calls, the DFG reader, and the secrets of the requests a
// key holds written as keyed hashes.
#include "request_test_util.hpp"

#include "../../types/python_oracle.hpp"

#include "expressions/expression_parser.hpp"
#include "grammars/dfg/dfg_grammar.hpp"

#include <gtest/gtest.h>

#include <cstdio>

using namespace request_test;

namespace {

// The one tag of a text as an owning object of class C (the owning cast).
template <class C>
std::unique_ptr<C> owned_from(const std::string &text) {
    SDLDocument document = parse(text);
    return C::from_tag(std::move(document.tags().at(0)));
}

std::string plov_request_text(const std::string &path) {
    return "plov-request {\n  reference-path \"" + path + "\"\n  plov {\n    osprel\n  }\n}\n";
}

const std::string hash_key = "installation key 0123456789abcdef";

template <class K>
concept HasToString = requires(const K &key) { key.to_string(); };

} // namespace

// The plain text of a key is not available: keys are written with their secrets hashed.
static_assert(!HasToString<Key>);
static_assert(HasToString<Extra>);

TEST(CacheKey, EmptyKeyAndCompleteCcache) {
    std::unique_ptr<Key> key = Key::create();
    EXPECT_EQ(key->key_text(hash_key), "key\n");
    std::vector<Report> reports;
    EXPECT_TRUE(key->try_validate(collecting(reports)));
    EXPECT_TRUE(reports.empty());

    std::unique_ptr<Ccache> ccache = Ccache::create("r1 000306a9", Token::create(-1), false);
    EXPECT_TRUE(ccache->try_validate(collecting(reports)));
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(ccache->to_string(), "ccache version=\"r1 000306a9\" {\n"
                                   "  token {\n    today -1\n    files\n    local-files\n  }\n"
                                   "  expressions\n  expression-names\n  column-names\n  column-types\n"
                                   "  working-set false\n"
                                   "}\n");
    // A token that fails its own class makes the builder fail.
    std::unique_ptr<Token> broken = owned_from<Token>("token\n");
    EXPECT_EQ(error_text([&] { Ccache::create("v", std::move(broken), true); }),
              "[internal error] Assertion failed: ret->try_validate(Vantrel::Grammars::TagLogger(nullptr, nullptr))");
}

// A compiled function's key fills the lists through the setters: their places stay.
TEST(CacheKey, CompiledFunctionKey) {
    std::unique_ptr<Ccache> ccache = Ccache::create("r2", Token::create(60000), true);
    auto expressions = CacheKey::Expressions::create();
    expressions->set_expressions({Vantrel::Expressions::parse_expression("'a + 1"), Vantrel::Expressions::parse_expression("'b * ('c / 2)")});
    ccache->set_expressions(std::move(expressions));
    auto names = ExpressionNames::create();
    names->set_names({"e1", "e2"});
    ccache->set_expression_names(std::move(names));
    auto columns = ColumnNames::create();
    columns->set_names({"a", "b", "c"});
    ccache->set_column_names(std::move(columns));
    auto types = ColumnTypes::create();
    types->set_types({"3", "3", "5"});
    ccache->set_column_types(std::move(types));
    ccache->set_dont_scan(DontScan::create());
    EXPECT_EQ(child_names(ccache->sdl()),
              "token,expressions,expression-names:e1,column-names:a,column-types:3,working-set,dont-scan");
    EXPECT_TRUE(ccache->try_validate(TagLogger(nullptr, nullptr)));
    std::unique_ptr<Key> key = Key::create();
    key->set_ccache(std::move(ccache));
    key->add_extra("what", "filter");
    key->add_extra("dimensions", "0 2");
    EXPECT_EQ(key->key_text(hash_key), "key {\n"
                                       "  ccache version=\"r2\" {\n"
                                       "    token {\n      today 60000\n      files\n      local-files\n    }\n"
                                       "    expressions `'a + 1` `'b * ('c / 2)`\n"
                                       "    expression-names \"e1\" \"e2\"\n"
                                       "    column-names \"a\" \"b\" \"c\"\n"
                                       "    column-types \"3\" \"3\" \"5\"\n"
                                       "    working-set true\n"
                                       "    dont-scan\n"
                                       "  }\n"
                                       "  extra \"what\" \"filter\"\n"
                                       "  extra \"dimensions\" \"0 2\"\n"
                                       "}\n");
    // An empty dont-scan pointer only removes the flag; the lists are required.
    std::unique_ptr<Ccache> again = Ccache::create("r2", Token::create(1), false);
    again->set_dont_scan(DontScan::create());
    again->set_dont_scan(nullptr);
    EXPECT_EQ(child_names(again->sdl()), "token,expressions,expression-names,column-names,column-types,working-set");
    EXPECT_NE(error_text([&] { again->set_expressions(nullptr); }).find("Assertion failed: expressions != nullptr"),
              std::string::npos);
}

// Rule R: a kind set twice leaves one child, where the first stood; surplus children go.
TEST(CacheKey, RuleRSetsOneChildInPlace) {
    std::unique_ptr<Key> key = Key::create();
    key->set_plov_request(owned_from<PlovRequest>(plov_request_text("a")));
    key->add_extra("wwt_ver", "3");
    key->set_plov_request(owned_from<PlovRequest>(plov_request_text("b")));
    EXPECT_EQ(child_names(key->sdl()), "plov-request,extra:wwt_ver");
    EXPECT_NE(key->key_text(hash_key).find("reference-path \"b\""), std::string::npos);

    // A key that already holds two children of the kind keeps one, at the earlier place.
    std::unique_ptr<Key> two = owned_from<Key>("key {\n  extra \"x\" \"1\"\n  acl-part \"a\"\n  extra \"y\" \"2\"\n"
                                               "  acl-part \"b\"\n}\n");
    two->set_acl_part(std::string("c"));
    EXPECT_EQ(child_names(two->sdl()), "extra:x,acl-part:c,extra:y");
    two->set_acl_part(std::nullopt);
    EXPECT_EQ(child_names(two->sdl()), "extra:x,extra:y");
    two->set_acl_part(std::string("d"));
    EXPECT_EQ(child_names(two->sdl()), "extra:x,extra:y,acl-part:d");

    // Every kind of request and the ccache follow the same rule; an empty pointer only removes.
    std::unique_ptr<Key> kinds = owned_from<Key>("key {\n  dfg\n  build-request\n  quickview-set-request\n"
                                                 "  ccache\n  plov-request\n}\n");
    kinds->set_dfg(DFG::Dfg::create());
    kinds->set_build_request(nullptr);
    kinds->set_quickview_set_request(nullptr);
    kinds->set_ccache(Ccache::create("v", Token::create(1), true));
    kinds->set_plov_request(nullptr);
    EXPECT_EQ(child_names(kinds->sdl()), "dfg,ccache");

    // An object that does not own its tag: the children of the kind are gone by then.
    const SDLTag view_tag = parse_tag(plov_request_text("v"));
    EXPECT_EQ(error_text([&] { key->set_plov_request(PlovRequest::from_tag(view_tag)); }),
              "[internal error] sdl not owned");
    EXPECT_EQ(child_names(key->sdl()), "extra:wwt_ver");
}

// Rule A: children of one kind stay together in call order.
TEST(CacheKey, RuleAKeepsKindsTogether) {
    // A quickview key as the quickview cache builds it, then scoped by user and groups.
    std::unique_ptr<Key> key = Key::create();
    key->set_quickview_set_request(owned_from<QuickviewSetRequest>(
        "quickview-set-request {\n  reference-path \"r\"\n  quickview-set\n}\n"));
    key->add_extra("qvsr_version", "3");
    key->add_referenced_properties("\"Region\": all values\n");
    key->set_acl_part(std::string("acl"));
    key->add_extra("user", "alice");
    key->add_extra("groups", "sales");
    EXPECT_EQ(child_names(key->sdl()), "quickview-set-request,extra:qvsr_version,extra:user,extra:groups,"
                                       "referenced-properties:\"Region\": all values\n,acl-part:acl");
    key->add_referenced_properties("second");
    EXPECT_EQ(child_names(key->sdl()), "quickview-set-request,extra:qvsr_version,extra:user,extra:groups,"
                                       "referenced-properties:\"Region\": all values\n,referenced-properties:second,"
                                       "acl-part:acl");
    // Two extras with the same k stay two, in call order.
    std::unique_ptr<Key> same = Key::create();
    same->add_extra("parameters", "outer");
    same->add_extra("parameters", "inner");
    EXPECT_EQ(child_names(same->sdl()), "extra:parameters,extra:parameters");
    EXPECT_EQ(Extra::from_tag(same->sdl().children()[1])->v(), "inner");
    // An extra that does not own its tag changes nothing.
    const SDLTag view_tag = parse_tag("extra \"k\" \"v\"\n");
    EXPECT_EQ(error_text([&] { same->add_extra(Extra::from_tag(view_tag)); }), "[internal error] sdl not owned");
    EXPECT_EQ(same->sdl().children().size(), 2u);
    std::vector<Report> reports;
    EXPECT_TRUE(key->try_validate(collecting(reports)));
    EXPECT_TRUE(reports.empty());
}

// The same builder calls give the same text; a different call gives another.
TEST(CacheKey, SameCallsSameText) {
    auto make = [](const std::string &user, const std::string &path) {
        std::unique_ptr<Key> key = Key::create();
        key->set_acl_part(std::string("region = 'North'"));
        key->set_plov_request(owned_from<PlovRequest>(plov_request_text(path)));
        key->add_referenced_properties("\"Region\": values: \"North\"\n");
        key->add_extra("wwt_ver", "3");
        if (!user.empty()) key->add_extra("user", user);
        return key->key_text(hash_key);
    };
    EXPECT_EQ(make("alice", "r"), make("alice", "r"));
    EXPECT_NE(make("alice", "r"), make("bob", "r"));
    EXPECT_NE(make("alice", "r"), make("", "r"));
    EXPECT_NE(make("alice", "r"), make("alice", "s"));
    // Values that could run together are written apart: quoted strings.
    std::unique_ptr<Key> one = Key::create();
    one->add_extra("a b", "c");
    std::unique_ptr<Key> other = Key::create();
    other->add_extra("a", "b c");
    EXPECT_NE(one->key_text(hash_key), other->key_text(hash_key));
    // A clone gives the same text and can be extended on its own.
    std::unique_ptr<Key> key = Key::create();
    key->add_extra("wwt_ver", "3");
    std::unique_ptr<Key> scoped = key->clone();
    scoped->add_extra("groups", "g");
    EXPECT_EQ(key->key_text(hash_key), "key {\n  extra \"wwt_ver\" \"3\"\n}\n");
    EXPECT_EQ(scoped->key_text(hash_key), "key {\n  extra \"wwt_ver\" \"3\"\n  extra \"groups\" \"g\"\n}\n");
}

TEST(CacheKey, DfgReader) {
    std::unique_ptr<Key> key = Key::create();
    EXPECT_EQ(key->dfg(), nullptr);
    key->set_dfg(owned_from<DFG::Dfg>("dfg {\n  input\n  concat\n  edge from=0 to=1\n}\n"));
    std::unique_ptr<DFG::Dfg> dfg = key->dfg();
    ASSERT_NE(dfg, nullptr);
    EXPECT_FALSE(dfg->owned());
    EXPECT_EQ(dfg->nodes().size(), 2u);
    EXPECT_EQ(dfg->input_ids(1), std::vector<std::int64_t>{0});
    // The view shares the key's tag.
    EXPECT_EQ(dfg->sdl().data(), key->sdl().children()[0].data());
}

// The secret items of the requests a key holds are written as keyed hashes: two passwords give
// two texts, equal ones one, and no secret can be read in the text.
TEST(CacheKey, SecretsAreWrittenAsKeyedHashes) {
    auto make = [](const std::string &password) {
        std::unique_ptr<Key> key = Key::create();
        key->set_plov_request(owned_from<PlovRequest>(
            "plov-request {\n  reference-path \"r\"\n  plov {\n    osprel {\n      odbc-input {\n"
            "        dsn \"warehouse\"\n        password \"" + password + "\"\n"
            "        connect-string \"DSN=w;PWD=conn-secret\"\n      }\n    }\n  }\n}\n"));
        key->set_build_request(owned_from<BuildRequest>(
            "build-request {\n  build {\n    excel-input \"book.xlsx\" password=\"book-secret\"\n"
            "    output \"o\"\n  }\n}\n"));
        key->set_dfg(owned_from<DFG::Dfg>("dfg {\n  odbc-input {\n    password \"dfg-secret\"\n  }\n"
                                          "  // the warehouse output\n"
                                          "  odbc-output {\n    password \"out-secret\"\n"
                                          "    connect-string \"cs-secret\"\n  }\n}\n"));
        return key;
    };
    const std::string one = make("db-secret")->key_text(hash_key);
    for (const char *secret : {"db-secret", "conn-secret", "PWD", "book-secret", "dfg-secret", "out-secret", "cs-secret"})
        EXPECT_EQ(one.find(secret), std::string::npos) << secret << "\n" << one;
    for (const char *kept : {"warehouse", "book.xlsx", "reference-path \"r\""})
        EXPECT_NE(one.find(kept), std::string::npos) << kept;
    EXPECT_NE(one.find("password \"" + keyed_secret_hash(hash_key, "db-secret") + "\""), std::string::npos);
    EXPECT_NE(one.find("password=\"" + keyed_secret_hash(hash_key, "book-secret") + "\""), std::string::npos);
    EXPECT_NE(one.find("password \"" + keyed_secret_hash(hash_key, "dfg-secret") + "\""), std::string::npos);
    // Comments stay out of the key.
    EXPECT_EQ(one.find("warehouse output"), std::string::npos);
    EXPECT_EQ(one, make("db-secret")->key_text(hash_key));
    EXPECT_NE(one, make("other-secret")->key_text(hash_key));
    // Another installation's key gives other texts.
    EXPECT_NE(one, make("db-secret")->key_text("another installation"));
    // The key object itself is unchanged (the requests still carry their secrets for execution).
    std::unique_ptr<Key> key = make("db-secret");
    key->key_text(hash_key);
    EXPECT_NE(static_cast<const TagBase &>(*key).to_string().find("db-secret"), std::string::npos);
    // An empty key would let anyone test guesses: refused.
    EXPECT_EQ(error_text([&] { key->key_text(""); }), "[internal error] empty key for the hashes of secrets");
}

// The keyed hash is HMAC-SHA-256, checked against Python's hmac module.
TEST(CacheKey, KeyedHashAgreesWithPython) {
    struct Row {
        std::string key;
        std::string secret;
    };
    const std::vector<Row> rows = {{"k", ""}, {"key", "The quick brown fox jumps over the lazy dog"},
                                   {std::string(100, 'x'), "p\xc3\xa4ss"}, {"\x01\x02", std::string("a\0b", 3)}};
    std::string script = "import hmac, hashlib\n";
    for (const Row &row : rows) {
        auto bytes = [](const std::string &text) {
            std::string out = "bytes([";
            for (unsigned char c : text) out += std::to_string(c) + ",";
            return out + "])";
        };
        script += "print('hmac-sha256:' + hmac.new(" + bytes(row.key) + ", " + bytes(row.secret) +
                  ", hashlib.sha256).hexdigest())\n";
    }
    VantrelTest::PythonOracle oracle(script);
    ASSERT_NE(oracle.stream(), nullptr);
    char line[256];
    for (const Row &row : rows) {
        ASSERT_NE(std::fgets(line, sizeof line, oracle.stream()), nullptr);
        std::string expected(line);
        expected.pop_back();
        EXPECT_EQ(keyed_secret_hash(row.key, row.secret), expected);
    }
    EXPECT_EQ(oracle.finish(), 0);
}
