#include "common/varint.hpp"

#include "tests/common/stream_test_support.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace Vantrel;
using namespace Vantrel::IO;
using namespace stream_test;

namespace {

std::string encoded(std::uint32_t value) {
    std::string bytes;
    encode_varint(value, [&](char b) { bytes += b; });
    return bytes;
}

} // namespace

TEST(Varint, ExactBytes) {
    struct Case {
        std::uint32_t value;
        const char *bytes;
    };
    const Case cases[] = {
        {0, "00"},
        {127, "7F"},
        {128, "80 01"},
        {300, "AC 02"},
        {16383, "FF 7F"},
        {16384, "80 80 01"},
        {2097151, "FF FF 7F"},
        {2097152, "80 80 80 01"},
        {268435455, "FF FF FF 7F"},
        {268435456, "80 80 80 80 01"},
        {4294967295u, "FF FF FF FF 0F"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(hex(encoded(c.value)), c.bytes) << c.value;
        for (Format format : {Format::LOCAL, Format::REMOTE}) {
            EXPECT_EQ(hex(encode(format, [&](OutputStream &s) { binwrite_varint(s, c.value); })), c.bytes);
            Memory memory(unhex(c.bytes));
            MemorySource source = memory.source();
            InputStream in(source, format);
            EXPECT_EQ(binread_varint(in), c.value);
            EXPECT_EQ(source.position(), memory.size);
        }
    }
}

// Python's own arithmetic encodes the same values independently.
TEST(Varint, AgreesWithAnIndependentEncoder) {
    const char *python = std::getenv("PYTHON3");
    if (!python) GTEST_SKIP() << "PYTHON3 is not set (run through ctest)";
    std::mt19937 rng(7);
    std::vector<std::uint32_t> values = {0, 1, 127, 128, 255, 256, 16383, 16384, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    for (int i = 0; i < 300; ++i) values.push_back(static_cast<std::uint32_t>(rng()) >> (rng() % 32));
    std::string program = "import sys\n"
                          "for v in map(int, sys.argv[1:]):\n"
                          "    out = bytearray()\n"
                          "    while True:\n"
                          "        b = v & 0x7F\n"
                          "        v >>= 7\n"
                          "        if v:\n"
                          "            out.append(b | 0x80)\n"
                          "        else:\n"
                          "            out.append(b)\n"
                          "            break\n"
                          "    print(out.hex())\n";
    std::string command = std::string(python) + " -c '" + program + "'";
    std::string ours;
    for (std::uint32_t v : values) {
        command += " " + std::to_string(v);
        std::string hex_text;
        for (unsigned char b : encoded(v)) {
            char piece[3];
            std::snprintf(piece, sizeof piece, "%02x", b);
            hex_text += piece;
        }
        ours += hex_text + "\n";
    }
    FILE *pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string theirs;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) theirs.append(buffer, n);
    ASSERT_EQ(::pclose(pipe), 0);
    EXPECT_EQ(ours, theirs);
}

TEST(Varint, RoundTripInsideBlocks) {
    std::vector<std::uint32_t> values;
    for (std::uint32_t v = 1; v != 0 && values.size() < 2000; v = v * 3 + 1) values.push_back(v);
    for (Format format : {Format::LOCAL, Format::REMOTE}) {
        std::string bytes = encode(format, [&](OutputStream &s) {
            s.begin_block(5);
            for (auto v : values) binwrite_varint(s, v);
            s.end_block();
        });
        Memory memory(bytes);
        MemorySource source = memory.source();
        InputStream in(source, format);
        in.begin_block();
        for (auto v : values) ASSERT_EQ(binread_varint(in), v);
        in.end_block();
        EXPECT_EQ(source.position(), bytes.size());
    }
}

// Values that do not fit in 32 bits are refused, not cut short; nothing past the fifth byte is
// read.
TEST(Varint, CorruptValuesAreRefused) {
    struct Case {
        const char *bytes;
        const char *message;
    };
    const Case cases[] = {
        {"FF FF FF FF 7F", "corrupt data: variable-length integer does not fit in 32 bits"},
        {"80 80 80 80 10", "corrupt data: variable-length integer does not fit in 32 bits"},
        {"FF FF FF FF 8F", "corrupt data: variable-length integer longer than five bytes"},
        {"FF FF FF FF FF 01", "corrupt data: variable-length integer longer than five bytes"},
        {"80 80", "read past end of file"},
        {"", "read past end of file"},
    };
    for (Format format : {Format::LOCAL, Format::REMOTE}) {
        for (const auto &c : cases) {
            Memory memory(unhex(c.bytes));
            MemorySource source = memory.source();
            InputStream in(source, format);
            EXPECT_EQ(message_of<std::runtime_error>([&] { binread_varint(in); }), c.message) << c.bytes;
            EXPECT_LE(source.position(), 5u);
        }
    }
}

TEST(Varint, StopsAtTheEndOfItsBlock) {
    // A local block of one byte holding an unfinished value, with more data after the block.
    Memory memory(unhex("01 00 00 00 00 00 00 00 80 01"));
    MemorySource source = memory.source();
    InputStream in(source, Format::LOCAL);
    in.begin_block();
    EXPECT_EQ(message_of<CorruptStreamError>([&] { binread_varint(in); }), "block ended early");
}
