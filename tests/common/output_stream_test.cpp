#include "common/file_sink.hpp"
#include "common/input_stream.hpp"
#include "common/output_stream.hpp"

#include "tests/common/stream_test_support.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace Vantrel;
using namespace Vantrel::IO;
using namespace stream_test;

namespace {

const std::string Z8 = "00 00 00 00 00 00 00 00";

class NonSeekableSink final : public Sink {
public:
    void write(const void *, std::uint64_t) override {}
    void pwrite(const void *, std::uint64_t, std::uint64_t) override {}
};

} // namespace

TEST(OutputStream, BlockOfOneValue) {
    auto write = [](OutputStream &s) {
        s.begin_block(32768);
        binwrite<std::uint32_t>(s, 7);
        s.end_block();
    };
    EXPECT_EQ(hex(encode(Format::LOCAL, write)), "04 00 00 00 00 00 00 00 07 00 00 00");
    EXPECT_EQ(hex(encode(Format::REMOTE, write)), "04 00 00 00 00 00 00 00 07 00 00 00 " + Z8);
}

TEST(OutputStream, EmptyBlockIsEightZeroBytesInBothEncodings) {
    auto write = [](OutputStream &s) {
        s.begin_block(32768);
        s.end_block();
    };
    EXPECT_EQ(hex(encode(Format::LOCAL, write)), Z8);
    EXPECT_EQ(hex(encode(Format::REMOTE, write)), Z8);
}

TEST(OutputStream, OutsideBlocksBothEncodingsWriteTheSameBytes) {
    auto write = [](OutputStream &s) {
        binwrite<std::uint8_t>(s, 0xAB);
        binwrite<std::uint16_t>(s, 0x1234);
        binwrite<double>(s, 1.0);
        std::int32_t values[] = {-1, 2};
        s.write(values, 4, 2);
    };
    const std::string expected = "AB 34 12 00 00 00 00 00 00 F0 3F FF FF FF FF 02 00 00 00";
    EXPECT_EQ(hex(encode(Format::LOCAL, write)), expected);
    EXPECT_EQ(hex(encode(Format::REMOTE, write)), expected);
}

TEST(OutputStream, RemoteWriteLeavesWithTheBufferWhenItWouldFillIt) {
    // Size 8: the first value stays (4 bytes to spare), the second would fill the buffer and
    // leaves with the first as one packet of 8 bytes.
    std::string bytes = encode(Format::REMOTE, [](OutputStream &s) {
        s.begin_block(8);
        binwrite<std::uint32_t>(s, 1);
        binwrite<std::uint32_t>(s, 2);
        s.end_block();
    });
    EXPECT_EQ(hex(bytes), "08 00 00 00 00 00 00 00 01 00 00 00 02 00 00 00 " + Z8);
}

TEST(OutputStream, RemoteBufferNeverHoldsItsFullSize) {
    // Size 8 and three 32-bit values: the second leaves with the first (packet 8), the third
    // stays and goes out with the end of the block (packet 4).
    std::string bytes = encode(Format::REMOTE, [](OutputStream &s) {
        s.begin_block(8);
        for (std::uint32_t v : {1u, 2u, 3u}) binwrite(s, v);
        s.end_block();
    });
    EXPECT_EQ(hex(bytes), "08 00 00 00 00 00 00 00 01 00 00 00 02 00 00 00 "
                          "04 00 00 00 00 00 00 00 03 00 00 00 " +
                              Z8);
}

TEST(OutputStream, RemoteBufferOfZeroMakesEveryWriteAPacket) {
    std::string bytes = encode(Format::REMOTE, [](OutputStream &s) {
        s.begin_block(0);
        binwrite<std::uint16_t>(s, 5);
        s.write(nullptr, 4, 0); // nothing at all
        binwrite<std::uint8_t>(s, 9);
        s.end_block();
    });
    EXPECT_EQ(hex(bytes), "02 00 00 00 00 00 00 00 05 00 01 00 00 00 00 00 00 00 09 " + Z8);
}

TEST(OutputStream, NestedLocalBlocksPatchTheirLengths) {
    std::string bytes = encode(Format::LOCAL, [](OutputStream &s) {
        s.begin_block();
        binwrite<std::uint8_t>(s, 1);
        s.begin_block();
        binwrite<std::uint32_t>(s, 7);
        s.end_block();
        binwrite<std::uint8_t>(s, 2);
        s.end_block();
        binwrite<std::uint8_t>(s, 3);
    });
    EXPECT_EQ(hex(bytes), "0E 00 00 00 00 00 00 00 01 04 00 00 00 00 00 00 00 07 00 00 00 02 03");
}

TEST(OutputStream, NestedRemoteBlocksTravelInsideTheOuterPackets) {
    std::string bytes = encode(Format::REMOTE, [](OutputStream &s) {
        s.begin_block(32768);
        s.begin_block(32768);
        binwrite<std::uint32_t>(s, 7);
        s.end_block();
        binwrite<std::uint8_t>(s, 1);
        s.end_block();
    });
    // The inner block (packet of 4 bytes, terminator: 20 bytes) and the byte 1 form the outer
    // block's single packet of 21 bytes.
    EXPECT_EQ(hex(bytes), "15 00 00 00 00 00 00 00 "
                          "04 00 00 00 00 00 00 00 07 00 00 00 " +
                              Z8 + " 01 " + Z8);
}

TEST(OutputStream, NestedRemoteBlockWithSmallOuterBuffer) {
    // Outer buffer 4: the inner packet's length (8 bytes) does not fit and leaves at once as an
    // outer packet of its own.
    std::string bytes = encode(Format::REMOTE, [](OutputStream &s) {
        s.begin_block(4);
        s.begin_block(0);
        binwrite<std::uint8_t>(s, 0xEE);
        s.end_block();
        s.end_block();
    });
    // Its one byte stays in the outer buffer until the inner terminator takes it out as a packet
    // of 9 bytes; then the outer terminator.
    EXPECT_EQ(hex(bytes), "08 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 "
                          "09 00 00 00 00 00 00 00 EE " +
                              Z8 + " " + Z8);
}

TEST(OutputStream, CopiesShareTheEncoder) {
    std::string bytes = encode(Format::LOCAL, [](OutputStream &s) {
        OutputStream copy = s;
        s.begin_block();
        binwrite<std::uint8_t>(copy, 5);
        copy.end_block();
    });
    EXPECT_EQ(hex(bytes), "01 00 00 00 00 00 00 00 05");
}

TEST(OutputStream, LocalNeedsASeekableSink) {
    NonSeekableSink sink;
    EXPECT_EQ(message_of<AssertionFailureError>([&] { OutputStream(sink, Format::LOCAL); }),
              "[internal error] Assertion failed: _sink.can_seek()");
    OutputStream remote(sink, Format::REMOTE);
    EXPECT_EQ(remote.format(), Format::REMOTE);
    EXPECT_EQ(message_of<InternalError>([&] { remote.pwrite("x", 1, 1, 0); }), "[internal error] Unreachable");
}

TEST(OutputStream, LocalPwriteGoesToTheOffset) {
    std::string path = scratch_path("pwrite.bin");
    {
        FileSink sink(path);
        OutputStream s(sink, Format::LOCAL);
        binwrite<std::uint32_t>(s, 0);
        binwrite<std::uint32_t>(s, 0xFFFFFFFF);
        EXPECT_EQ(sink.position(), 8u);
        std::uint16_t patch[] = {0x0102, 0x0304};
        s.pwrite(patch, 2, 2, 0);
        sink.commit();
    }
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(hex(std::string(std::istreambuf_iterator<char>(in), {})), "02 01 04 03 FF FF FF FF");
    std::filesystem::remove(path);
}

TEST(OutputStream, CountOverflowIsRefused) {
    std::string bytes = encode(Format::LOCAL, [](OutputStream &s) {
        EXPECT_EQ(message_of<AssertionFailureError>([&] { s.write("x", 8, ~std::uint64_t(0) / 4); }),
                  "[internal error] Assertion failed: count <= std::numeric_limits<StreamOffset>::max() / element_size");
    });
    EXPECT_EQ(bytes, "");
}

// A block spanning the file sink's buffer several times: the length is patched in the file.
TEST(OutputStream, LocalBlocksThroughAFileSink) {
    std::string path = scratch_path("file.bin");
    std::vector<std::uint32_t> values(400000);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<std::uint32_t>(i * 2654435761u);
    {
        FileSink sink(path);
        OutputStream s(sink, Format::LOCAL);
        binwrite<std::uint8_t>(s, 0x5A);
        s.begin_block(0);
        for (std::uint32_t v : values) binwrite(s, v);
        s.begin_block(0);
        s.write(values.data(), 4, values.size());
        s.end_block();
        s.end_block();
        binwrite<std::uint8_t>(s, 0xA5);
        sink.commit();
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    const std::uint64_t inner = values.size() * 4, outer = inner + 8 + inner;
    ASSERT_EQ(bytes.size(), 1 + 8 + outer + 1);
    std::uint64_t stored_outer, stored_inner;
    std::memcpy(&stored_outer, bytes.data() + 1, 8);
    std::memcpy(&stored_inner, bytes.data() + 1 + 8 + inner, 8);
    EXPECT_EQ(stored_outer, outer);
    EXPECT_EQ(stored_inner, inner);
    EXPECT_EQ(0, std::memcmp(bytes.data() + 9, values.data(), inner));
    EXPECT_EQ(0, std::memcmp(bytes.data() + 17 + inner, values.data(), inner));
    EXPECT_EQ(static_cast<unsigned char>(bytes.back()), 0xA5);
    std::filesystem::remove(path);
}
