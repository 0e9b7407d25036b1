#include "engine/credential_mask.hpp"

#include <gtest/gtest.h>

namespace Vantrel::Engine {
namespace {

struct MaskCase {
    const char *text;
    const char *masked;
};

class CredentialMask : public ::testing::TestWithParam<MaskCase> {};

TEST_P(CredentialMask, MasksTheValueAfterEveryCredentialWord) {
    EXPECT_EQ(mask_credentials(GetParam().text), GetParam().masked);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CredentialMask,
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
} // namespace Vantrel::Engine
