#include "common/secret_redaction.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using Vantrel::redact_secrets;

TEST(SecretRedaction, CredentialValuesAreMasked) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"DSN=sales;UID=u;PWD=hunter2;Port=5", "DSN=sales;UID=u;PWD=***;Port=5"},
        {"password=abc def", "password=*** def"},
        {"Password : 'two words' kept", "Password : '***' kept"},
        {"{\"db_password\": \"se\\\"cret\", \"user\": \"bob\"}", "{\"db_password\": \"***\", \"user\": \"bob\"}"},
        {"https://api.example/x?api_key=K123&page=2", "https://api.example/x?api_key=***&page=2"},
        {"AccessToken=xyz", "AccessToken=***"},
        {"aws_access_key = AKIA1, client_secret: shh", "aws_access_key = ***, client_secret: ***"},
        {"f(secret=x) credential: y", "f(secret=***) credential: ***"},
        {"postgres://bob:pa55@db:5432/sales and http://host/path@x", "postgres://bob:***@db:5432/sales and http://host/path@x"},
        {"ftp://anonymous@host/file", "ftp://anonymous@host/file"},
    };
    for (const auto &[text, expected] : cases) EXPECT_EQ(redact_secrets(text), expected) << text;
}

TEST(SecretRedaction, OrdinaryTextIsUntouched) {
    for (const std::string text :
         {"Wrote 3 columns to /data/sales.ledra", "passwordless login: enabled", "token count 5", "x=1; y=2",
          "password", "password=", "pwd: ", ""})
        EXPECT_EQ(redact_secrets(text), text);
}

namespace {

struct MaskCase {
    const char *text;
    const char *masked;
};

class RequestTextRedaction : public ::testing::TestWithParam<MaskCase> {};

TEST_P(RequestTextRedaction, MasksTheValueAfterEveryCredentialWord) {
    EXPECT_EQ(redact_secrets(GetParam().text), GetParam().masked);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RequestTextRedaction,
    ::testing::Values(
        // SDL tags and attributes.
        MaskCase{"odbc-input { password \"s3cret\" }", "odbc-input { password \"***\" }"},
        MaskCase{"odbc-input password=\"s3cret\" dsn=\"x\"", "odbc-input password=\"***\" dsn=\"x\""},
        MaskCase{"connect-string \"Driver=pg;Uid=u;Pwd=p\"", "connect-string \"***\""},
        MaskCase{"PASSWORD `raw secret`", "PASSWORD `***`"},
        // An escaped quote inside the value does not end it.
        MaskCase{"password \"a\\\"b\" next", "password \"***\" next"},
        // Key=value forms inside connection texts.
        MaskCase{"dsn \"Driver=pg;Uid=u;PWD=p4ss;Port=5\"", "dsn \"Driver=pg;Uid=u;PWD=***;Port=5\""},
        MaskCase{"api-key: abc123, user: bob", "api-key: ***, user: bob"},
        // A request nested in another string, quotes escaped.
        MaskCase{"\"plov-request { password \\\"pw\\\" }\"", "\"plov-request { password \\\"***\\\" }\""},
        // Names that only contain a credential word, quoted names, and words without a value.
        MaskCase{"passwords 3 mypassword \"x\"", "passwords 3 mypassword \"x\""},
        MaskCase{"column \"password\" type=\"string\"", "column \"password\" type=\"string\""},
        MaskCase{"password {\n  x 1\n}", "password {\n  x 1\n}"},
        MaskCase{"secret", "secret"},
        MaskCase{"freshness token \"token { today -1 }\"", "freshness token \"token { today -1 }\""},
        // An unclosed value is masked to the end.
        MaskCase{"password \"never closed", "password \"***"}));

// Every form a request text has for a string value, after a credential word or in an assignment.
INSTANTIATE_TEST_SUITE_P(
    ValueForms, RequestTextRedaction,
    ::testing::Values(
        // Raw text: three quotes open it, three close it; one or two quotes inside do not.
        MaskCase{"password \"\"\"s9RAW\"\"\" next", "password \"\"\"***\"\"\" next"},
        MaskCase{"password=\"\"\"a\"b\"\"c\"\"\"", "password=\"\"\"***\"\"\""},
        MaskCase{"password \"\"\"line one\nline two\"\"\"\n}", "password \"\"\"***\"\"\"\n}"},
        MaskCase{"password \"\"\"never closed\n}", "password \"\"\"***"},
        // A quoted part followed at once by a raw part is one value.
        MaskCase{"password \"ab\"\"\"cd SECRET3\"\"\" }", "password \"***\"\"\" }"},
        // An empty quoted value is masked too, and a single-line value ends at its line.
        MaskCase{"password \"\" x", "password \"***\" x"},
        MaskCase{"password \"cut\nnext line", "password \"***\nnext line"},
        // Expressions: escapes in the back-quoted form, raw text between three back quotes.
        MaskCase{"pwd `a\\`b` next", "pwd `***` next"},
        MaskCase{"secret ```raw `x` text``` next", "secret ```***``` next"},
        // Bare words: identifiers and numbers.
        MaskCase{"password wordSECRET\n", "password ***\n"},
        MaskCase{"odbc-input password=word.SECRET-2 dsn=x", "odbc-input password=*** dsn=x"},
        MaskCase{"password -12.50", "password ***"},
        // Inside another string, through its escapes.
        MaskCase{"\"x { password \\\"\\\"\\\"s9RAW\\\"\\\"\\\" }\"", "\"x { password \\\"\\\"\\\"***\\\"\\\"\\\" }\""},
        MaskCase{"\"x { password \\\"a\\\\\\\"b\\\" next }\"", "\"x { password \\\"***\\\" next }\""},
        MaskCase{"\"x { password \\\"cut\" rest", "\"x { password \\\"***\" rest"},
        // Assignments with secret names take the same forms.
        MaskCase{"db_password = \"\"\"x y\"\"\" z", "db_password = \"\"\"***\"\"\" z"},
        MaskCase{"{\\\"db_password\\\": \\\"x y\\\"}", "{\\\"db_password\\\": \\\"***\\\"}"},
        // A masked value that the same text quotes again, as an error message does.
        MaskCase{"password wordSECRET\nremote:6:21: Missing '=' after attribute 'wordSECRET'",
                 "password ***\nremote:6:21: Missing '=' after attribute '***'"},
        MaskCase{"password \"a\\\"b\" ... value 'a\"b' refused", "password \"***\" ... value '***' refused"}));

TEST(SecretValues, AreFoundAsWrittenAndAsRead) {
    using Vantrel::find_secret_values;
    using V = std::vector<std::string>;
    EXPECT_EQ(find_secret_values("password \"a\\\"b\" x"), (V{"a\\\"b", "a\"b"}));
    EXPECT_EQ(find_secret_values("password \"\"\"raw\"\"\""), (V{"raw"}));
    EXPECT_EQ(find_secret_values("password \"ab\"\"\"c\"d\"\"\""), (V{"ab\"\"\"c\"d", "ab\"c\"d"}));
    // A password inside a connection string is a value of its own.
    EXPECT_EQ(find_secret_values("connect-string \"Uid=u;Pwd=p4\" and postgres://bob:pa55@db/x"),
              (V{"Uid=u;Pwd=p4", "p4", "pa55"}));
    EXPECT_EQ(find_secret_values("password \"\" and column \"password\""), V{});
}

TEST(SecretValues, AreMaskedWhereTheyStandApart) {
    using Vantrel::mask_values;
    EXPECT_EQ(mask_values("abc xabc abcx abc_ 'abc' abc.", {"abc"}), "*** xabc abcx abc_ '***' ***.");
    EXPECT_EQ(mask_values("say two words, two wordsmith", {"two words"}), "say ***, two wordsmith");
    EXPECT_EQ(mask_values("a-b-c a-b-cd", {"a-b-c", "", "b"}), "*** a-***-cd");
    // Overlapping values are masked as one.
    EXPECT_EQ(mask_values("x secret-key y", {"secret", "secret-key"}), "x *** y");
    EXPECT_EQ(mask_values("caf\xc3\xa9 caf", {"caf"}), "caf\xc3\xa9 ***");
    // Punctuation alone is never a value worth masking everywhere.
    EXPECT_EQ(mask_values("f() = g(); ***", {"()", "", "***", ";"}), "f() = g(); ***");
}

TEST(SecretMemory, MasksRememberedValuesInLaterTexts) {
    Vantrel::SecretMemory memory;
    memory.remember("x {\n password wordSECRET\n connect-string \"Uid=u;Pwd=p4ss\"\n}");
    EXPECT_EQ(memory.size(), 3u);
    EXPECT_EQ(memory.redact("request:6:21: Missing '=' after attribute 'wordSECRET'"),
              "request:6:21: Missing '=' after attribute '***'");
    EXPECT_EQ(memory.redact("Cannot connect with Pwd p4ss"), "Cannot connect with Pwd ***");
    // The text's own credentials are masked as always.
    EXPECT_EQ(memory.redact("password other"), "password ***");
    EXPECT_EQ(memory.redact("nothing to hide"), "nothing to hide");
}

TEST(SecretMemory, ForgetsTheOldestValuesBeyondItsLimit) {
    Vantrel::SecretMemory memory(10);
    memory.remember("password first1");     // 6 bytes
    memory.remember("password second");     // 6 more: the first goes
    memory.remember("password first1");     // and comes back, pushing out the second
    memory.remember("password way-too-long-to-keep");
    EXPECT_EQ(memory.size(), 1u);
    EXPECT_EQ(memory.redact("first1 second"), "*** second");
}

} // namespace
