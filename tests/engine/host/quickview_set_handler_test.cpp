#include "engine/quickview_set_handler.hpp"
#include "host_test_support.hpp"

#include <gmock/gmock.h>

namespace Vantrel::Engine {
namespace {

using ::testing::HasSubstr;
using Testing::ComputingServices;
using Testing::RecordedReply;
using Testing::RecordingReplies;
using Testing::ServicesScope;
using Testing::TestSession;

const std::string qvset = "quickview-set-request {\n  reference-path \"/p/sales.plov\"\n  quickview-set\n}\n";

QuickviewSetArguments arguments(std::string request, std::int32_t version) {
    QuickviewSetArguments args;
    args.request = std::move(request);
    args.qvsr_version = version;
    return args;
}

class QuickviewSetHandler : public ::testing::Test {
protected:
    int serve(const QuickviewSetArguments &args) {
        return serve_quickview_set_request(&session.env, args, replies, err);
    }
    TestSession session;
    RecordingReplies replies;
    Base::ErrorObject err;
};

TEST_F(QuickviewSetHandler, AnswersTokenAndTimingThenTheResultStream) {
    ComputingServices services;
    ServicesScope scope(services);
    ASSERT_EQ(serve(arguments(qvset, 9)), 0) << err.text();
    ASSERT_EQ(replies.replies.size(), 3u);
    EXPECT_EQ(replies.replies[0].kind, 1);
    EXPECT_EQ(replies.replies[0].values.at("freshness token"), "qv-token");
    EXPECT_THAT(replies.replies[0].values.at("timing info"), HasSubstr("vantrel quickview set request rpc"));
    EXPECT_EQ(replies.replies[1].raw, "Q3");
    EXPECT_EQ(replies.replies[2].type, RecordedReply::FINAL);
    EXPECT_TRUE(session.log_has("\tCache is unusable.\n"));
    EXPECT_TRUE(session.log_has("\t[debug] Executing quickview set request:\nquickview-set-request {"));
    replies.replies.clear();
    ASSERT_EQ(serve(arguments(qvset, 2)), 0);
    EXPECT_EQ(replies.of(RecordedReply::RAW)[0].raw, "Q2");
}

TEST_F(QuickviewSetHandler, VersionsBelowOneAreRefusedBeforeAnythingIsSent) {
    ComputingServices services;
    ServicesScope scope(services);
    EXPECT_EQ(serve(arguments(qvset, 0)), 1053);
    EXPECT_TRUE(replies.replies.empty());
}

TEST_F(QuickviewSetHandler, MissingArgumentsAreRefused) {
    QuickviewSetArguments args = arguments(qvset, 3);
    args.qvsr_version.reset();
    EXPECT_EQ(serve(args), 100049);
    args = arguments(qvset, 3);
    args.request.reset();
    EXPECT_EQ(serve(args), 100049);
    EXPECT_TRUE(replies.replies.empty());
}

TEST_F(QuickviewSetHandler, ARequestOfAnotherKindFailsBeforeAnyReply) {
    EXPECT_EQ(serve(arguments("plov-request {\n}\n", 3)), 100099);
    EXPECT_EQ(err.text(), "quickview-set-request:1: Invalid Quickview Set Request file: Invalid tag 'plov-request', "
                          "expected 'quickview-set-request'");
    EXPECT_TRUE(replies.replies.empty());
}

TEST_F(QuickviewSetHandler, WithoutTheQuickviewEngineTheRequestGetsAClearError) {
    EXPECT_EQ(serve(arguments(qvset, 3)), 100099);
    EXPECT_EQ(err.text(), quickview_engine_unavailable);
    EXPECT_TRUE(replies.replies.empty());
}

TEST_F(QuickviewSetHandler, AStreamThatCannotBeWrittenEndsWithBadFormatAndTheCauseIsLogged) {
    ComputingServices services;
    ServicesScope scope(services);
    replies.fail_raw_after = 0;
    EXPECT_EQ(serve(arguments(qvset, 3)), 1002);
    EXPECT_EQ(replies.of(RecordedReply::INTERMEDIATE, 1).size(), 1u);
    EXPECT_TRUE(session.log_has("ERROR: Cannot send the quickview set result: I/O Error"));
    EXPECT_FALSE(replies.overlapped);
}

TEST(QuitHandler, MarksTheSessionAsQuittingAndAnswersEmpty) {
    TestSession session;
    RecordingReplies replies;
    Base::ErrorObject err;
    EXPECT_EQ(serve_quit(&session.env, replies, err), 0);
    EXPECT_EQ(session.state.quit_flag.load(), 1);
    ASSERT_EQ(replies.replies.size(), 1u);
    EXPECT_EQ(replies.replies[0].type, RecordedReply::FINAL);
}

} // namespace
} // namespace Vantrel::Engine
