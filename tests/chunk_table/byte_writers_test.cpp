#include "chunk_table/byte_writers.hpp"

#include "common/output_stream.hpp"

#include "chunk_test_support.hpp"

#include <gtest/gtest.h>

#include <sstream>

using namespace Vantrel;
using namespace Vantrel::Table;
using chunk_test::message_of;

namespace {

// Collects what reaches the sink, one entry per write call.
class RecordingSink final : public IO::Sink {
public:
    void write(const void *bytes, std::uint64_t n) override {
        writes.emplace_back(static_cast<const char *>(bytes), n);
    }
    void pwrite(const void *, std::uint64_t, std::uint64_t) override {}
    bool can_seek() const override { return true; }
    std::uint64_t position() override { return all().size(); }
    void set_position(std::uint64_t) override {}
    std::string all() const {
        std::string out;
        for (const auto &w : writes) out += w;
        return out;
    }
    std::vector<std::string> writes;
};

TEST(BytesWritersToMemory, ValuesBackToBackUnaligned) {
    unsigned char buffer[16] = {};
    BytesWritersToMemory out(buffer, sizeof buffer);
    const std::uint8_t one = 0xAB;
    const std::uint64_t eight = 0x0102030405060708ull;
    out.write_u8(&one);
    out.write_u64(&eight);
    EXPECT_EQ(out.cursor(), buffer + 9);
    EXPECT_EQ(buffer[0], 0xAB);
    EXPECT_EQ(buffer[1], 0x08);
    EXPECT_EQ(buffer[8], 0x01);
    const std::uint32_t four = 0x01020304;
    out.write_u32(&four);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer + 9), 4), std::string("\x04\x03\x02\x01", 4));
    out.write_bytes(0, nullptr);
    EXPECT_EQ(out.cursor(), buffer + 13);
    const std::uint16_t two = 0xBEEF;
    out.write_u16(&two);
    EXPECT_EQ(out.remaining(), 1u);
}

TEST(BytesWritersToMemory, WritingPastTheEndIsRefusedBeforeCopying) {
    unsigned char buffer[8] = {};
    BytesWritersToMemory out(buffer, 6);
    const std::uint32_t four = 0xFFFFFFFF;
    out.write_u32(&four);
    EXPECT_EQ(message_of<InternalError>([&] { out.write_u32(&four); }), "bytes writer overrun: 2 bytes past the end");
    EXPECT_EQ(buffer[4], 0);
    EXPECT_EQ(buffer[5], 0);
    const char bytes[3] = {1, 2, 3};
    EXPECT_THROW(out.write_bytes(3, bytes), InternalError);
    out.write_bytes(2, bytes);
    EXPECT_EQ(out.remaining(), 0u);
}

TEST(BytesWritersToStream, EachValueAsOneElement) {
    RecordingSink sink;
    {
        IO::OutputStream stream(sink, IO::Format::LOCAL);
        BytesWritersToStream out(stream);
        const std::uint32_t four = 0x01020304;
        const std::uint8_t one = 7;
        const std::uint16_t two = 0x0A0B;
        const std::uint64_t eight = 0x1112131415161718ull;
        out.write_u32(&four);
        out.write_u8(&one);
        out.write_u16(&two);
        out.write_u64(&eight);
        out.write_bytes(0, nullptr);
        out.write_bytes(3, "xyz");
    }
    EXPECT_EQ(sink.all(), std::string("\x04\x03\x02\x01\x07\x0B\x0A\x18\x17\x16\x15\x14\x13\x12\x11xyz", 18));
    for (const auto &w : sink.writes) EXPECT_FALSE(w.empty());
}

} // namespace
