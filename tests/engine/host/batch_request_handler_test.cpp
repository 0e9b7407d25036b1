#include "common/binary_string.hpp"
#include "common/input_stream.hpp"
#include "engine/batch_request_handler.hpp"
#include "host_test_support.hpp"

#include <gmock/gmock.h>

namespace Vantrel::Engine {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Testing::ComputingServices;
using Testing::plov_request_text;
using Testing::RecordedReply;
using Testing::RecordingReplies;
using Testing::ServicesScope;
using Testing::TestSession;

// A raw result record: the request index, the freshness token, the window bytes.
struct ResultRecord {
    std::uint64_t index;
    std::string token;
    std::string window;
};

ResultRecord read_record(const std::string &raw) {
    IO::MemorySource source(raw.data(), raw.data() + raw.size());
    IO::InputStream in(source, IO::Format::REMOTE);
    ResultRecord record;
    record.index = IO::binread<std::uint64_t>(in);
    record.token = binread_string(in);
    record.window = raw.substr(source.position());
    return record;
}

BatchRequestArguments batch(std::vector<std::string> requests, std::vector<std::string> tokens,
                            std::optional<std::int32_t> wwt = 3) {
    BatchRequestArguments args;
    args.requests = std::move(requests);
    args.freshness_tokens = std::move(tokens);
    args.wwt_version = wwt;
    return args;
}

class BatchHandler : public ::testing::Test {
protected:
    int serve(const BatchRequestArguments &args) { return serve_plov_request_batch(&session.env, args, replies, err); }

    TestSession session;
    RecordingReplies replies;
    Base::ErrorObject err;
};

TEST_F(BatchHandler, CountsThatDifferOrAreZeroAreRefusedBeforeAnythingIsSent) {
    const std::string r = plov_request_text();
    for (const BatchRequestArguments &args : {batch({r, r}, {"", "", ""}), batch({}, {}), batch({r}, {})}) {
        EXPECT_EQ(serve(args), 1053);
        EXPECT_EQ(err.text(), "Bad argument");
    }
    EXPECT_TRUE(replies.replies.empty());
    EXPECT_TRUE(session.log_has("\tERROR: #tokens != #requests\n"));
}

TEST_F(BatchHandler, MissingArraysAreRefusedWith100049) {
    BatchRequestArguments args = batch({plov_request_text()}, {""});
    args.freshness_tokens.reset();
    EXPECT_EQ(serve(args), 100049);
    args = batch({plov_request_text()}, {""});
    args.requests.reset();
    EXPECT_EQ(serve(args), 100049);
    EXPECT_TRUE(replies.replies.empty());
}

TEST_F(BatchHandler, AGivenWwtVersionBelowTwoFailsOnlyTheRequestsThatWriteIt) {
    // The default version 1 sent explicitly, or 0 or a negative one, behaves as the default:
    // fresh and graph requests are served, a metadata request fails alone before its result.
    for (std::int32_t wwt : {1, 0, -4}) {
        ComputingServices services;
        ServicesScope scope(services);
        RecordingReplies local;
        Base::ErrorObject local_err;
        const BatchRequestArguments args =
            batch({plov_request_text(), plov_request_text("metadata")}, {"fresh", ""}, wwt);
        ASSERT_EQ(serve_plov_request_batch(&session.env, args, local, local_err), 0) << wwt << local_err.text();
        ASSERT_EQ(local.of(RecordedReply::INTERMEDIATE, 1).size(), 1u) << wwt;
        const auto failures = local.of(RecordedReply::INTERMEDIATE, 2);
        ASSERT_EQ(failures.size(), 1u) << wwt;
        EXPECT_EQ(failures[0].values.at("indices"), "[1]");
        EXPECT_THAT(failures[0].values.at("error"), HasSubstr("wwt version " + std::to_string(wwt)));
        EXPECT_TRUE(local.of(RecordedReply::RAW).empty()) << wwt;
        EXPECT_EQ(local.replies.back().type, RecordedReply::FINAL) << wwt;
    }
}

TEST_F(BatchHandler, FreshRequestsAreAnsweredByIndexInOrderThenTiming) {
    ComputingServices services;
    ServicesScope scope(services);
    const std::string r = plov_request_text();
    ASSERT_EQ(serve(batch({r, r, r}, {"fresh", "fresh", "fresh"}, std::nullopt)), 0) << err.text();
    ASSERT_EQ(replies.replies.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(replies.replies[i].kind, 1);
        EXPECT_EQ(replies.replies[i].values.at("index"), std::to_string(i));
    }
    EXPECT_EQ(replies.replies[3].type, RecordedReply::FINAL);
    const std::string timing = replies.replies[3].values.at("timing");
    EXPECT_THAT(timing, HasSubstr("Converted 0 requests"));
    EXPECT_THAT(timing, HasSubstr("Merged 0 DFGs"));
    EXPECT_THAT(timing, HasSubstr("Executed DFG"));
    EXPECT_THAT(session.log_text(), ::testing::ContainsRegex("\tplov-request-batch took [0-9]+\\.[0-9]{3} seconds\n"));
}

TEST_F(BatchHandler, OneFailingRequestGetsItsOwnErrorAndTheBatchGoesOn) {
    // Engine services: nothing can be computed yet, so every request that needs work fails alone.
    const std::string r = plov_request_text();
    const std::string empty_token = "token {\n  today -1\n  files\n  local-files\n}\n";
    ASSERT_EQ(serve(batch({r, "not { sdl", r}, {empty_token, "", ""})), 0) << err.text();
    ASSERT_EQ(replies.replies.size(), 4u);
    EXPECT_EQ(replies.replies[0].kind, 1);
    EXPECT_EQ(replies.replies[0].values.at("index"), "0");
    EXPECT_EQ(replies.replies[1].kind, 2);
    EXPECT_EQ(replies.replies[1].values.at("indices"), "[1]");
    EXPECT_THAT(replies.replies[1].values.at("error"), HasSubstr("error 100099: remote plov request:1:"));
    EXPECT_EQ(replies.replies[2].kind, 2);
    EXPECT_EQ(replies.replies[2].values.at("indices"), "[2]");
    EXPECT_EQ(replies.replies[2].values.at("error"), std::string("error 100099: ") + plov_execution_unavailable);
    EXPECT_EQ(replies.replies[3].type, RecordedReply::FINAL);
}

TEST_F(BatchHandler, ResultsAndFailuresReachTheRequestsTheyBelongTo) {
    ComputingServices services;
    ServicesScope scope(services);
    services.translation_failures.emplace_back(VantrelError("cannot translate"), 3);
    services.batch_script = [](const std::vector<std::size_t> &indices, const BatchCallbacks &callbacks) {
        EXPECT_THAT(indices, ElementsAre(0, 1, 2, 3, 4));
        // A vertex shared by requests 4 and 2 fails; the others deliver, out of order.
        callbacks.on_error(VantrelError("vertex failed"), {4, 2});
        for (std::size_t index : {1u, 0u})
            callbacks.on_result(index, "tok" + std::to_string(index), [index](IO::OutputStream &out) {
                const std::string text = "window" + std::to_string(index);
                out.write(text.data(), 1, text.size());
            });
    };
    const std::string r = plov_request_text();
    ASSERT_EQ(serve(batch({r, r, r, r, r}, {"", "", "", "", ""})), 0) << err.text();
    const auto failures = replies.of(RecordedReply::INTERMEDIATE, 2);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].values.at("indices"), "[3]");
    EXPECT_EQ(failures[0].values.at("error"), "error 100099: cannot translate");
    EXPECT_EQ(failures[1].values.at("indices"), "[2,4]");
    const auto results = replies.of(RecordedReply::RAW, 0);
    ASSERT_EQ(results.size(), 2u);
    const ResultRecord first = read_record(results[0].raw);
    EXPECT_EQ(first.index, 1u);
    EXPECT_EQ(first.token, "tok1");
    EXPECT_EQ(first.window, "window1");
    EXPECT_EQ(read_record(results[1].raw).index, 0u);
    EXPECT_EQ(replies.replies.back().type, RecordedReply::FINAL);
}

TEST_F(BatchHandler, ASecondResultForARequestIsRefusedBeforeItIsSent) {
    ComputingServices services;
    ServicesScope scope(services);
    services.batch_script = [](const std::vector<std::size_t> &, const BatchCallbacks &callbacks) {
        auto writer = [](IO::OutputStream &out) { out.write("w", 1, 1); };
        callbacks.on_result(0, "t", writer);
        callbacks.on_result(0, "t", writer);
    };
    ASSERT_EQ(serve(batch({plov_request_text()}, {""})), 0);
    EXPECT_EQ(replies.of(RecordedReply::RAW).size(), 1u);
    const auto failures = replies.of(RecordedReply::INTERMEDIATE, 2);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].values.at("indices"), "[0]");
    EXPECT_THAT(failures[0].values.at("error"), HasSubstr("window_id_seatbelt"));
}

TEST_F(BatchHandler, ResultsFromManyThreadsNeverInterleave) {
    ComputingServices services;
    ServicesScope scope(services);
    constexpr std::size_t count = 64;
    services.batch_script = [](const std::vector<std::size_t> &indices, const BatchCallbacks &callbacks) {
        std::vector<std::thread> workers;
        for (std::size_t index : indices)
            workers.emplace_back([&callbacks, index] {
                callbacks.on_result(index, "token" + std::to_string(index), [index](IO::OutputStream &out) {
                    const std::string text(1000, static_cast<char>('a' + index % 26));
                    for (char c : text) out.write(&c, 1, 1);
                });
                if (index % 8 == 0) callbacks.on_error(VantrelError("late failure"), {index});
            });
        for (std::thread &worker : workers) worker.join();
    };
    std::vector<std::string> requests(count, plov_request_text()), tokens(count, "");
    ASSERT_EQ(serve(batch(requests, tokens)), 0);
    EXPECT_FALSE(replies.overlapped);
    const auto results = replies.of(RecordedReply::RAW);
    ASSERT_EQ(results.size(), count);
    std::set<std::uint64_t> seen;
    for (const RecordedReply &reply : results) {
        const ResultRecord record = read_record(reply.raw);
        EXPECT_EQ(record.token, "token" + std::to_string(record.index));
        EXPECT_EQ(record.window, std::string(1000, static_cast<char>('a' + record.index % 26)));
        seen.insert(record.index);
    }
    EXPECT_EQ(seen.size(), count);
    EXPECT_EQ(replies.of(RecordedReply::INTERMEDIATE, 2).size(), count / 8);
}

TEST_F(BatchHandler, MetadataRequestsRunAtOnceWithTheirIndexFirst) {
    ComputingServices services;
    ServicesScope scope(services);
    const std::string metadata = plov_request_text("metadata");
    ASSERT_EQ(serve(batch({plov_request_text(), metadata}, {"", ""}, 9)), 0) << err.text();
    EXPECT_EQ(services.window_path_runs, 1);
    const auto results = replies.of(RecordedReply::RAW);
    ASSERT_EQ(results.size(), 1u);
    const ResultRecord record = read_record(results[0].raw);
    EXPECT_EQ(record.index, 1u);
    EXPECT_EQ(record.token, "token-after-window-path");
    EXPECT_EQ(record.window, "W3:1x1");
    EXPECT_THAT(replies.replies.back().values.at("timing"), HasSubstr("Ran metadata plov for request 2"));
}

TEST_F(BatchHandler, AMetadataRequestWithoutAWritableVersionFailsAloneBeforeItsResult) {
    ComputingServices services;
    ServicesScope scope(services);
    ASSERT_EQ(serve(batch({plov_request_text("metadata"), plov_request_text()}, {"", "fresh"}, std::nullopt)), 0);
    EXPECT_TRUE(replies.of(RecordedReply::RAW).empty());
    const auto failures = replies.of(RecordedReply::INTERMEDIATE, 2);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].values.at("indices"), "[0]");
    EXPECT_THAT(failures[0].values.at("error"), HasSubstr("wwt version 1 cannot be written"));
    EXPECT_EQ(replies.of(RecordedReply::INTERMEDIATE, 1).size(), 1u);
}

TEST_F(BatchHandler, FailuresToSendAreLoggedAndTheBatchGoesOn) {
    replies.fail_intermediate = true;
    ASSERT_EQ(serve(batch({plov_request_text(), "bad {"}, {"token {\n today -1\n files\n local-files\n}", ""})), 0);
    EXPECT_TRUE(session.log_has("WARNING: Couldn't send token fresh message"));
    EXPECT_TRUE(session.log_has("WARNING: Couldn't send error"));
    EXPECT_EQ(replies.replies.back().type, RecordedReply::FINAL);
}

} // namespace
} // namespace Vantrel::Engine
