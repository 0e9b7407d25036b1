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
