#include "common/input_stream.hpp"
#include "engine/plov_request_handler.hpp"
#include "host_test_support.hpp"

#include <gmock/gmock.h>

namespace Vantrel::Engine {
namespace {

using ::testing::HasSubstr;
using Testing::ComputingServices;
using Testing::plov_request_text;
using Testing::RecordedReply;
using Testing::RecordingReplies;
using Testing::ServicesScope;
using Testing::TestSession;

PlovRequestArguments arguments(std::string request, std::string token, std::int32_t wwt) {
    PlovRequestArguments args;
    args.request = std::move(request);
    args.freshness_token = std::move(token);
    args.wwt_version = wwt;
    return args;
}

class PlovHandler : public ::testing::Test {
protected:
    int serve(const PlovRequestArguments &args) { return serve_plov_request(&session.env, args, replies, err); }
    std::string error_text() const { return err.text(); }

    TestSession session;
    RecordingReplies replies;
    Base::ErrorObject err;
};

TEST_F(PlovHandler, AComputedResultIsAnsweredTokenThenWindowThenFinal) {
    ComputingServices services;
    ServicesScope scope(services);
    ASSERT_EQ(serve(arguments(plov_request_text(), "", 3)), 0) << error_text();
    ASSERT_EQ(replies.replies.size(), 3u);
    EXPECT_EQ(replies.replies[0].type, RecordedReply::INTERMEDIATE);
    EXPECT_EQ(replies.replies[0].kind, 1);
    EXPECT_EQ(replies.replies[0].values.at("freshness token"), "token-after-dfg");
    EXPECT_THAT(replies.replies[0].values.at("timing info"), HasSubstr("vantrel plov request rpc"));
    EXPECT_EQ(replies.replies[1].type, RecordedReply::RAW);
    EXPECT_EQ(replies.replies[1].kind, 0);
    EXPECT_EQ(replies.replies[1].raw, "W3:1x1");
    EXPECT_EQ(replies.replies[2].type, RecordedReply::FINAL);
    EXPECT_TRUE(replies.replies[2].values.empty());
    EXPECT_TRUE(session.log_has("\tResult has 1 row and 1 column\n"));
    EXPECT_TRUE(session.log_has("\t[debug] Executing plov request:\nplov-request {"));
    // Seconds with three decimals.
    EXPECT_THAT(session.log_text(), ::testing::ContainsRegex("\tplov-request took [0-9]+\\.[0-9]{3} seconds\n"));
}

TEST_F(PlovHandler, AFreshTokenGetsOnlyTheFinalReply) {
    ComputingServices services;
    ServicesScope scope(services);
    ASSERT_EQ(serve(arguments(plov_request_text(), "fresh", 3)), 0);
    ASSERT_EQ(replies.replies.size(), 1u);
    EXPECT_EQ(replies.replies[0].type, RecordedReply::FINAL);
    EXPECT_EQ(services.executed, 0);
    EXPECT_TRUE(session.log_has("\tCaller had fresh data, no need to execute plov\n"));
}

TEST_F(PlovHandler, ARealTokenOfAnEmptyRecordIsFreshWithTheEngineServices) {
    ASSERT_EQ(serve(arguments(plov_request_text(), "token {\n  today -1\n  files\n  local-files\n}\n", 3)), 0)
        << error_text();
    ASSERT_EQ(replies.replies.size(), 1u);
    EXPECT_EQ(replies.replies[0].type, RecordedReply::FINAL);
}

TEST_F(PlovHandler, WwtVersionsAboveThreeAreWrittenAsThree) {
    ComputingServices services;
    ServicesScope scope(services);
    services.rows = 2;
    ASSERT_EQ(serve(arguments(plov_request_text(), "stale", 7)), 0);
    ASSERT_EQ(replies.of(RecordedReply::RAW).size(), 1u);
    EXPECT_EQ(replies.of(RecordedReply::RAW)[0].raw, "W3:2x1");
    EXPECT_TRUE(session.log_has("\tResult has 2 rows and 1 column\n"));
    replies.replies.clear();
    ASSERT_EQ(serve(arguments(plov_request_text(), "stale", 2)), 0);
    EXPECT_EQ(replies.of(RecordedReply::RAW)[0].raw, "W2:2x1");
}

TEST_F(PlovHandler, WwtVersionsBelowTwoAreRefusedBeforeAnythingIsSent) {
    ComputingServices services;
    ServicesScope scope(services);
    for (std::int32_t version : {1, 0, -4}) {
        EXPECT_EQ(serve(arguments(plov_request_text(), "", version)), 1053);
        EXPECT_THAT(err->details, HasSubstr("wwt version " + std::to_string(version)));
    }
    EXPECT_TRUE(replies.replies.empty());
    EXPECT_EQ(services.executed, 0);
}

TEST_F(PlovHandler, MissingArgumentsAreRefusedWith100049) {
    PlovRequestArguments args = arguments(plov_request_text(), "", 3);
    args.request.reset();
    EXPECT_EQ(serve(args), 100049);
    args = arguments(plov_request_text(), "", 3);
    args.freshness_token.reset();
    EXPECT_EQ(serve(args), 100049);
    EXPECT_EQ(error_text(), "Protocol error: A required argument is missing");
    EXPECT_TRUE(replies.replies.empty());
}

TEST_F(PlovHandler, ARequestThatDoesNotParseFailsWithTheParsersMessage) {
    EXPECT_EQ(serve(arguments("", "", 3)), 100099);
    EXPECT_EQ(error_text(), "remote plov request: Invalid plov file: Missing tag");
    EXPECT_TRUE(replies.replies.empty());
}

TEST_F(PlovHandler, WithoutPlovExecutionTheRequestGetsAClearErrorReply) {
    EXPECT_EQ(serve(arguments(plov_request_text(), "", 3)), 100099);
    EXPECT_EQ(error_text(), plov_execution_unavailable);
    EXPECT_TRUE(replies.replies.empty());
}

TEST_F(PlovHandler, ACrossedSummaryWindowTakesTheWindowPathEvenWithAFreshToken) {
    ComputingServices services;
    ServicesScope scope(services);
    const std::string text = plov_request_text("ledra-input \"x\"", "    window {\n      cross\n    }\n");
    ASSERT_EQ(serve(arguments(text, "fresh", 3)), 0) << error_text();
    EXPECT_EQ(services.window_path_runs, 1);
    EXPECT_EQ(services.executed, 0);
    ASSERT_EQ(replies.of(RecordedReply::INTERMEDIATE, 1).size(), 1u);
    EXPECT_EQ(replies.of(RecordedReply::INTERMEDIATE, 1)[0].values.at("freshness token"), "token-after-window-path");
    EXPECT_EQ(replies.of(RecordedReply::RAW)[0].raw, "W3:1x1");
}

TEST_F(PlovHandler, AMemoryLimitOnTheWindowPathEmptiesTheSharedPlanCache) {
    ComputingServices services;
    ServicesScope scope(services);
    services.window_path_error = [] { throw QueryMemoryLimitReachedError(); };
    const std::shared_ptr<PlanCache> before = shared_plan_cache();
    const std::string text = plov_request_text("ledra-input \"x\"", "    window {\n      cross\n    }\n");
    EXPECT_EQ(serve(arguments(text, "", 3)), 100099);
    EXPECT_EQ(error_text(), "Query memory limit reached");
    EXPECT_NE(shared_plan_cache(), before);
}

TEST_F(PlovHandler, AFailedSendEndsTheRequestWithTheSendersError) {
    ComputingServices services;
    ServicesScope scope(services);
    replies.fail_intermediate = true;
    EXPECT_EQ(serve(arguments(plov_request_text(), "", 3)), 100099);
    EXPECT_THAT(error_text(), HasSubstr("Underlying transport has unexpectedly closed the input channel"));
    EXPECT_TRUE(replies.of(RecordedReply::RAW).empty());
}

TEST_F(PlovHandler, AWriteFailureHalfwayStillClosesTheRawData) {
    ComputingServices services;
    ServicesScope scope(services);
    replies.fail_raw_after = 2;
    EXPECT_EQ(serve(arguments(plov_request_text(), "", 3)), 100099);
    EXPECT_EQ(error_text(), "I/O Error");
    EXPECT_FALSE(replies.overlapped);
    // The raw phase was ended: another can begin.
    Base::ErrorObject local;
    IO::Sink *sink = nullptr;
    EXPECT_EQ(replies.begin_raw(0, &sink, local), 0);
}

} // namespace
} // namespace Vantrel::Engine
