// The request handlers end to end: what the caller receives, in which order, and when nothing
// is sent before a refusal.
#include "e2e_support.hpp"

#include <gmock/gmock.h>

namespace Vantrel::E2E {
namespace {

using ::testing::HasSubstr;
using Tools::EnginePeer;
using Tools::PeerReply;
using Tools::PeerTranscript;

class EngineRequests : public ::testing::Test {
protected:
    EngineRequests() : base(scratch_dir()), peer(engine_options(base)) { peer.handshake(); }
    ~EngineRequests() override {
        peer.quit();
        peer.close();
        EXPECT_EQ(peer.wait(), 0);
    }

    std::string base;
    EnginePeer peer;
};

TEST_F(EngineRequests, AFreshTokenGetsOnlyTheFinalReply) {
    for (std::int32_t wwt : {2, 3, 7}) {
        const PeerTranscript reply = peer.plov_request(plov_request(), fresh_token, wwt);
        ASSERT_TRUE(reply.ok()) << reply.failure;
        ASSERT_EQ(reply.replies.size(), 1u);
        EXPECT_TRUE(reply.replies[0].values.empty());
    }
    EXPECT_THAT(log_texts(base), ::testing::Contains("Caller had fresh data, no need to execute plov"));
}

TEST_F(EngineRequests, ARequestThatMustBeComputedGetsAClearErrorAndNothingElse) {
    const PeerTranscript reply = peer.plov_request(plov_request(), "", 3);
    ASSERT_EQ(reply.replies.size(), 1u) << reply.failure;
    EXPECT_EQ(reply.replies[0].type, PeerReply::ERROR);
    EXPECT_EQ(reply.replies[0].error_number, 100099);
    EXPECT_EQ(reply.replies[0].error_text, "Plov execution is not available in this engine yet");
}

TEST_F(EngineRequests, WwtVersionsBelowTwoAreRefusedBeforeAnythingIsSent) {
    for (std::int32_t wwt : {1, 0, -1}) {
        const PeerTranscript reply = peer.plov_request(plov_request(), fresh_token, wwt);
        ASSERT_EQ(reply.replies.size(), 1u);
        EXPECT_EQ(reply.replies[0].type, PeerReply::ERROR);
        EXPECT_EQ(reply.replies[0].error_number, 1053);
        EXPECT_THAT(reply.replies[0].error_text, HasSubstr("wwt version " + std::to_string(wwt)));
    }
}

TEST_F(EngineRequests, OnlyVersionSixIsServed) {
    for (std::uint32_t version : {5u}) { // the arguments of version 6
        const PeerTranscript old = peer.plov_request(plov_request(), "", 3, std::nullopt, version);
        ASSERT_EQ(old.replies.size(), 1u) << old.failure;
        EXPECT_THAT(old.replies[0].error_chain, ::testing::Contains(100047)) << version;
    }
}

TEST_F(EngineRequests, ARequestThatDoesNotParseNamesTheProblem) {
    const PeerTranscript reply = peer.plov_request("quickview-set-request {\n}\n", "", 3);
    ASSERT_EQ(reply.replies.size(), 1u);
    EXPECT_EQ(reply.replies[0].error_number, 100099);
    EXPECT_EQ(reply.replies[0].error_text,
              "remote plov request:1: Invalid plov file: Invalid tag 'quickview-set-request', expected 'plov-request'");
}

TEST_F(EngineRequests, BatchCountsThatDifferAreRefusedBeforeAnythingIsSent) {
    const PeerTranscript reply = peer.plov_request_batch({plov_request(), plov_request()}, {fresh_token}, 3);
    ASSERT_EQ(reply.replies.size(), 1u);
    EXPECT_EQ(reply.replies[0].error_number, 1053);
    const PeerTranscript empty = peer.plov_request_batch({}, {}, 3);
    ASSERT_EQ(empty.replies.size(), 1u);
    EXPECT_EQ(empty.replies[0].error_number, 1053);
    EXPECT_THAT(log_texts(base), ::testing::Contains("ERROR: #tokens != #requests"));
}

TEST_F(EngineRequests, BatchWwtVersionsBelowTwoFailOnlyTheRequestsThatWriteThem) {
    // Fresh requests need no version; a metadata request (which cannot be computed in this
    // engine yet, and could not be written in version 0) fails alone, and the batch ends
    // normally.
    const PeerTranscript reply =
        peer.plov_request_batch({plov_request(), plov_request("metadata")}, {fresh_token, ""}, 0);
    ASSERT_TRUE(reply.ok()) << reply.failure;
    const auto fresh = reply.of(PeerReply::VALUES, 1);
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh[0].values.at("index"), "0");
    const auto failures = reply.of(PeerReply::VALUES, 2);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].values.at("indices"), "[1]");
    EXPECT_TRUE(reply.of(PeerReply::RAW).empty());
}

TEST_F(EngineRequests, EachBatchRequestIsAnsweredByItsIndexAndOneFailureDoesNotEndTheBatch) {
    const PeerTranscript reply =
        peer.plov_request_batch({plov_request(), "not a plov {", plov_request(), plov_request()},
                                {fresh_token, "", "", fresh_token}, std::nullopt);
    ASSERT_TRUE(reply.ok()) << reply.failure;
    const auto fresh = reply.of(PeerReply::VALUES, 1);
    ASSERT_EQ(fresh.size(), 2u);
    EXPECT_EQ(fresh[0].values.at("index"), "0");
    EXPECT_EQ(fresh[1].values.at("index"), "3");
    const auto failures = reply.of(PeerReply::VALUES, 2);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].values.at("indices"), "[1]");
    EXPECT_THAT(failures[0].values.at("error"), HasSubstr("100099: remote plov request:1:"));
    EXPECT_EQ(failures[1].values.at("indices"), "[2]");
    EXPECT_EQ(failures[1].values.at("error"), "100099: Plov execution is not available in this engine yet");
    const PeerReply &final = *reply.final();
    EXPECT_THAT(final.values.at("timing"), HasSubstr("Converted 1 requests"));
    EXPECT_TRUE(reply.of(PeerReply::RAW).empty());
}

TEST_F(EngineRequests, QuickviewSetRequestsAreCheckedAndAnsweredClearly) {
    const std::string request = "quickview-set-request {\n  reference-path \"/p/sales.plov\"\n  quickview-set\n}\n";
    const PeerTranscript refused = peer.quickview_set_request(request, 0);
    ASSERT_EQ(refused.replies.size(), 1u);
    EXPECT_EQ(refused.replies[0].error_number, 1053);
    const PeerTranscript wrong = peer.quickview_set_request(plov_request(), 3);
    ASSERT_EQ(wrong.replies.size(), 1u);
    EXPECT_EQ(wrong.replies[0].error_number, 100099);
    EXPECT_THAT(wrong.replies[0].error_text, HasSubstr("expected 'quickview-set-request'"));
    const PeerTranscript unavailable = peer.quickview_set_request(request, 9);
    ASSERT_EQ(unavailable.replies.size(), 1u);
    EXPECT_EQ(unavailable.replies[0].error_text, "The quickview engine is not available in this engine yet");
    EXPECT_THAT(log_texts(base), ::testing::Contains("Cache is unusable."));
}

TEST_F(EngineRequests, RequestsOnTheirOwnThreadsRunSideBySide) {
    std::vector<std::thread> callers;
    std::atomic<int> fresh{0};
    for (int i = 0; i < 8; ++i)
        callers.emplace_back([&] {
            const PeerTranscript reply = peer.plov_request(plov_request(), fresh_token, 3);
            if (reply.ok() && reply.replies.size() == 1) ++fresh;
        });
    for (std::thread &caller : callers) caller.join();
    EXPECT_EQ(fresh.load(), 8);
}

} // namespace
} // namespace Vantrel::E2E
