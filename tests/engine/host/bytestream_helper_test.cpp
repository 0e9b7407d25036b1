#include "common/output_stream.hpp"
#include "engine/bytestream_helper.hpp"
#include "host_test_support.hpp"

#include <gmock/gmock.h>

namespace Vantrel::Engine {
namespace {

TEST(KXBytestreamSink, PassesEveryWriteToTheStream) {
    Base::memory_stream memory;
    Base::memory_stream_init(&memory, nullptr, 0);
    Base::ErrorObject err;
    {
        Client::KXBytestreamSink sink(&memory.stream, err);
        IO::OutputStream out(sink, IO::Format::REMOTE);
        out.write("abc", 1, 3);
        out.write("", 1, 0);
    }
    EXPECT_EQ(std::string(reinterpret_cast<char *>(memory.out), memory.out_size), "abc");
    Base::memory_stream_free(&memory);
}

TEST(KXBytestreamSink, CannotSeekOrWriteAtAnOffset) {
    Base::memory_stream memory;
    Base::memory_stream_init(&memory, nullptr, 0);
    Base::ErrorObject err;
    Client::KXBytestreamSink sink(&memory.stream, err);
    EXPECT_FALSE(sink.can_seek());
    EXPECT_ANY_THROW(sink.position());
    try {
        sink.pwrite("x", 1, 0);
        FAIL() << "pwrite must refuse";
    } catch (const AssertionFailureError &e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("Assertion failed: false"));
    }
    Base::memory_stream_free(&memory);
}

TEST(KXBytestreamSink, AFailedWriteIsAnIOError) {
    Base::message_stream failing{nullptr,
                                 [](void *, const void *, std::int64_t, Base::err_obj *err) -> std::int64_t {
                                     Base::errobj_set(err, "test", 1, Base::ERR_SEVERITY_ERROR, 100057);
                                     return -1;
                                 },
                                 nullptr, nullptr};
    Base::ErrorObject err;
    Client::KXBytestreamSink sink(&failing, err);
    try {
        sink.write("x", 1);
        FAIL() << "write must fail";
    } catch (const VantrelError &e) {
        EXPECT_STREQ(e.what(), "I/O Error");
    }
}

TEST(ErrobjVantrelError, TakesTheErrorObjectsAccountAndClearsIt) {
    Base::ErrorObject err;
    Base::errobj_set(err, "rpc_send", 12, Base::ERR_SEVERITY_ERROR, 100057);
    const ErrobjVantrelError error(err);
    EXPECT_THAT(error.what(), ::testing::HasSubstr("Underlying transport has unexpectedly closed the input channel"));
    EXPECT_THAT(error.what(), ::testing::HasSubstr("rpc_send"));
    EXPECT_EQ(err.number(), 0);
}

TEST(ErrobjVantrelError, WithoutATextCarriesTheNumber) {
    EXPECT_EQ(errobj_exception_text(nullptr), "Error -1");
    Base::ErrorObject err;
    Base::errobj_set(err, "x", 1, Base::ERR_SEVERITY_ERROR, 999999); // no message text of its own
    EXPECT_THAT(errobj_exception_text(err), ::testing::HasSubstr("999999"));
}

TEST(RawReplyScope, EndsTheRawDataOnEveryPath) {
    Testing::RecordingReplies replies;
    Base::ErrorObject err;
    try {
        RawReplyScope scope(replies, 0, err);
        scope.sink().write("ab", 2);
        throw VantrelError("halfway");
    } catch (const VantrelError &) {
    }
    IO::Sink *sink = nullptr;
    EXPECT_EQ(replies.begin_raw(0, &sink, err), 0); // would wait forever if the first were open
    replies.end_raw(err);
    replies.fail_raw = true;
    EXPECT_THROW(RawReplyScope(replies, 0, err), ErrobjVantrelError);
}

} // namespace
} // namespace Vantrel::Engine
