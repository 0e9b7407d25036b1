#include "engine/request_parsing.hpp"
#include "host_test_support.hpp"

#include <gmock/gmock.h>

namespace Vantrel::Engine {
namespace {

using ::testing::HasSubstr;
using Testing::plov_request_text;

// Parses, returning the message of the error thrown ("" when none) and the warnings logged.
struct Outcome {
    std::string error;
    std::vector<std::string> warnings;
};

Outcome parse_plov(const std::string &text) {
    Outcome outcome;
    Logger logger(Logger::discard_sink);
    try {
        parse_plov_request(text, "remote plov request", "plov", &logger);
    } catch (const VantrelError &e) {
        outcome.error = e.full_message();
    }
    for (const LogEntry &entry : logger.entries())
        if (entry.level == LogLevel::WARNING) outcome.warnings.push_back(entry.message);
    return outcome;
}

struct ErrorCase {
    const char *what;
    std::string text;
    std::string error;
};

class PlovRequestErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(PlovRequestErrors, NameTheRequestAndThePlace) { EXPECT_EQ(parse_plov(GetParam().text).error, GetParam().error); }

INSTANTIATE_TEST_SUITE_P(
    Cases, PlovRequestErrors,
    ::testing::Values(
        ErrorCase{"empty", "", "remote plov request: Invalid plov file: Missing tag"},
        ErrorCase{"comment only", "// nothing\n", "remote plov request: Invalid plov file: Missing tag"},
        ErrorCase{"unterminated string", "plov-request \"unterminated", "remote plov request:1:14: Unterminated string"},
        ErrorCase{"not SDL at all", "\x01\x02 binary", "remote plov request: Invalid plov file: Invalid character 0x01"},
        ErrorCase{"another request kind", "quickview-set-request {\n}\n",
                  "remote plov request:1: Invalid plov file: Invalid tag 'quickview-set-request', expected "
                  "'plov-request'"},
        ErrorCase{"no reference path", "plov-request {\n plov {\n  osprel\n }\n}\n",
                  "remote plov request:1: Missing 'reference-path' tag in 'plov-request'"},
        ErrorCase{"reference path of two values",
                  "plov-request {\n reference-path \"a\" \"b\"\n plov {\n  osprel\n }\n}\n",
                  "remote plov request:2: Too many values for 'reference-path' tag"},
        ErrorCase{"reference path not a string", "plov-request {\n reference-path 5\n plov {\n  osprel\n }\n}\n",
                  "remote plov request:1: Invalid type for 'reference-path' tag, expected string but got integer"},
        ErrorCase{"no plov", "plov-request {\n reference-path \"a\"\n}\n",
                  "remote plov request:1: Missing 'plov' tag in 'plov-request'"},
        ErrorCase{"no osprel", "plov-request {\n reference-path \"a\"\n plov {\n }\n}\n",
                  "remote plov request:3: Missing 'osprel' tag in 'plov'"},
        ErrorCase{"filter without expression",
                  "plov-request {\n reference-path \"a\"\n plov {\n  osprel\n  filter \"x\"\n }\n}\n",
                  "remote plov request:5: Invalid type for 'expression' value, expected expression but got "
                  "string"},
        ErrorCase{"value on the request", "plov-request 1 {\n reference-path \"a\"\n plov {\n  osprel\n }\n}\n",
                  "remote plov request:1: Too many values for 'plov-request'"}),
    [](const ::testing::TestParamInfo<ErrorCase> &info) {
        std::string name = info.param.what;
        for (char &c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(PlovRequestParsing, TheSmallestRequestIsValid) {
    const Outcome outcome = parse_plov(plov_request_text());
    EXPECT_EQ(outcome.error, "");
    EXPECT_TRUE(outcome.warnings.empty());
}

TEST(PlovRequestParsing, ASecondTopLevelTagIsNamedInOneWarningAndIgnored) {
    const Outcome outcome = parse_plov(plov_request_text() + "extra 1\nmore 2\n");
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.warnings, std::vector<std::string>{"remote plov request:9: Extra tag 'extra'"});
    // Without a logger nothing is said.
    EXPECT_NO_THROW(parse_plov_request(plov_request_text() + "extra 1\n", "remote plov request", "plov", nullptr));
}

TEST(PlovRequestParsing, UnexpectedPartsAreWarnings) {
    const Outcome outcome = parse_plov(
        "plov-request x=1 {\n reference-path \"a\"\n reference-path \"b\"\n plov {\n  osprel\n  osprel\n }\n"
        " surprise\n}\n");
    EXPECT_EQ(outcome.error, "");
    EXPECT_THAT(outcome.warnings, ::testing::ElementsAre(HasSubstr("Unexpected attribute 'x' for 'plov-request'"),
                                                         HasSubstr("Duplicate 'reference-path' tag"),
                                                         HasSubstr("Duplicate 'osprel' tag"),
                                                         HasSubstr("Unexpected tag 'surprise' for 'plov-request'")));
}

TEST(PlovRequestParsing, ReadsWhatTheHandlersAskOfARequest) {
    Logger logger(Logger::discard_sink);
    auto plain = parse_plov_request(plov_request_text(), "remote plov request", "plov", &logger);
    EXPECT_EQ(plain->raw_reference_path(), "/projects/demo/sales.plov");
    EXPECT_EQ(plain->plov().name(), "plov");
    EXPECT_FALSE(plain->has_summary_window_cross());
    EXPECT_FALSE(plain->is_metadata_only());

    auto metadata = parse_plov_request(plov_request_text("metadata"), "remote plov request", "plov", &logger);
    EXPECT_TRUE(metadata->is_metadata_only());
    auto metadata_and_more = parse_plov_request(plov_request_text("metadata\n      ledra-input \"x.ledra\""),
                                                "remote plov request", "plov", &logger);
    EXPECT_FALSE(metadata_and_more->is_metadata_only());

    auto crossed = parse_plov_request(plov_request_text("ledra-input \"x\"", "    window {\n      cross\n    }\n"),
                                      "remote plov request", "plov", &logger);
    EXPECT_TRUE(crossed->has_summary_window_cross());
    auto detail = parse_plov_request(plov_request_text("ledra-input \"x\"", "    detail-window {\n      cross\n    }\n"),
                                     "remote plov request", "plov", &logger);
    EXPECT_FALSE(detail->has_summary_window_cross());
}

TEST(PlovRequestParsing, KeepsTheDocumentWhenAsked) {
    SDL::SDLDocument document{Origin()};
    auto request = parse_plov_request(plov_request_text(), "remote plov request", "plov", nullptr, &document);
    ASSERT_EQ(document.tags().size(), 1u);
    EXPECT_EQ(document.tags()[0].name(), "plov-request");
    EXPECT_EQ(request->raw_reference_path(), "/projects/demo/sales.plov");
}

TEST(QuickviewSetRequestParsing, ChecksItsParts) {
    auto error_of = [](const std::string &text) -> std::string {
        try {
            parse_quickview_set_request(text, "quickview-set-request", "Quickview Set Request", nullptr);
        } catch (const VantrelError &e) {
            return e.full_message();
        }
        return "";
    };
    EXPECT_EQ(error_of(""), "quickview-set-request: Invalid Quickview Set Request file: Missing tag");
    EXPECT_EQ(error_of("plov-request {\n}\n"),
              "quickview-set-request:1: Invalid Quickview Set Request file: Invalid tag 'plov-request', expected "
              "'quickview-set-request'");
    EXPECT_EQ(error_of("quickview-set-request {\n reference-path \"a\"\n}\n"),
              "quickview-set-request:1: Missing 'quickview-set' tag in 'quickview-set-request'");
    EXPECT_EQ(error_of("quickview-set-request {\n quickview-set\n}\n"),
              "quickview-set-request:1: Missing 'reference-path' tag in 'quickview-set-request'");
    auto request = parse_quickview_set_request("quickview-set-request {\n reference-path \"/p/x.plov\"\n quickview-set\n}\n",
                                               "quickview-set-request", "Quickview Set Request", nullptr);
    EXPECT_EQ(request->reference_path(), "/p/x.plov");
}

TEST(InputKeywords, AreTheSeventeenInputKinds) {
    for (const char *name : {"ledra-input", "input", "metadata", "multilevel", "osprel-input", "tunnel-input"})
        EXPECT_TRUE(is_input_keyword(name)) << name;
    for (const char *name : {"calc", "dimension", "osprel", ""}) EXPECT_FALSE(is_input_keyword(name)) << name;
}

} // namespace
} // namespace Vantrel::Engine
