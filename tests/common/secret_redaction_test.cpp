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

} // namespace
