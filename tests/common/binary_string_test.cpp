#include "common/binary_string.hpp"

#include "tests/common/stream_test_support.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Vantrel;
using namespace Vantrel::IO;
using namespace stream_test;
using namespace std::string_literals;

namespace {

// Each way a binary string arrives: a local stream over memory (read in place), over a file and
// over a seekable std::istream; a remote stream over memory and over a stream that cannot seek.
struct Road {
    const char *name;
    Format format;
    enum Kind { MEMORY, FILE, STD_SEEK, STD_PIPE } kind;
};
const Road roads[] = {
    {"local memory", Format::LOCAL, Road::MEMORY},   {"local file", Format::LOCAL, Road::FILE},
    {"local istream", Format::LOCAL, Road::STD_SEEK}, {"remote memory", Format::REMOTE, Road::MEMORY},
    {"remote pipe", Format::REMOTE, Road::STD_PIPE},
};

// Opens the bytes along a road and hands the stream to f.
void with_stream(const Road &road, const std::string &bytes, const std::function<void(InputStream &)> &f) {
    Memory memory(bytes);
    std::istringstream text(bytes);
    const std::string path = scratch_path("road.bin");
    std::unique_ptr<Source> source;
    switch (road.kind) {
    case Road::MEMORY: source = std::make_unique<MemorySource>(memory.data.get(), memory.data.get() + memory.size); break;
    case Road::FILE:
        std::ofstream(path, std::ios::binary) << bytes;
        source = std::make_unique<FileSource>(path);
        break;
    case Road::STD_SEEK: source = std::make_unique<StdSource>(text, StdSource::CAN_SEEK); break;
    case Road::STD_PIPE: source = std::make_unique<StdSource>(text, StdSource::NONE); break;
    }
    InputStream stream(*source, road.format);
    f(stream);
}

} // namespace

TEST(BinaryString, ExactBytes) {
    struct Case {
        std::function<void(OutputStream &)> write;
        const char *bytes;
    };
    const Case cases[] = {
        {[](OutputStream &s) { binwrite_string(s, "abc"); }, "04 00 00 00 61 62 63 00"},
        {[](OutputStream &s) { binwrite_string(s, ""); }, "01 00 00 00 00"},
        {[](OutputStream &s) { binwrite_string(s, "a\0b"s); }, "04 00 00 00 61 00 62 00"},
        // From a C string only the text up to its first zero byte.
        {[](OutputStream &s) { binwrite_string(s, static_cast<const char *>("a\0b")); }, "02 00 00 00 61 00"},
        {[](OutputStream &s) { binwrite_string(s, std::string("\xC3\xA9")); }, "03 00 00 00 C3 A9 00"},
    };
    for (Format format : {Format::LOCAL, Format::REMOTE})
        for (const auto &c : cases) EXPECT_EQ(hex(encode(format, c.write)), c.bytes);
}

TEST(BinaryString, WritingANullPointerIsRefused) {
    encode(Format::LOCAL, [](OutputStream &s) {
        EXPECT_EQ(message_of<AssertionFailureError>([&] { binwrite_string(s, static_cast<const char *>(nullptr)); }),
                  "[internal error] Assertion failed: str != nullptr");
    });
}

TEST(BinaryString, RoundTripsAlongEveryRoad) {
    std::string big(100000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
    const std::vector<std::string> texts = {"", "abc", "a\0b"s, "\xE2\x82\xAC uro", big, std::string(1, '\0')};
    for (Format format : {Format::LOCAL, Format::REMOTE}) {
        const std::string bytes = encode(format, [&](OutputStream &s) {
            s.begin_block(64);
            for (const auto &t : texts) binwrite_string(s, t);
            s.end_block();
            for (const auto &t : texts) binwrite_string(s, t);
        });
        for (const Road &road : roads) {
            if (road.format != format) continue;
            SCOPED_TRACE(road.name);
            with_stream(road, bytes, [&](InputStream &in) {
                in.begin_block();
                for (const auto &t : texts) EXPECT_EQ(binread_string(in), t);
                in.end_block();
                for (const auto &t : texts) {
                    char *copy = binread_cstr_malloc(in);
                    // The C string ends at the first zero byte, the stored bytes are all there.
                    EXPECT_EQ(std::string(copy), t.substr(0, t.find('\0')));
                    EXPECT_EQ(std::memcmp(copy, t.c_str(), t.size() + 1), 0);
                    std::free(copy);
                }
            });
        }
    }
}

TEST(BinaryString, LocalMemoryReadsInPlace) {
    const std::string bytes = unhex("04 00 00 00 61 62 63 00 02 00 00 00 7A 00");
    Memory memory(bytes);
    MemorySource source = memory.source();
    InputStream in(source, Format::LOCAL);
    const char *text = binread_cstr_const(in);
    EXPECT_EQ(text, memory.data.get() + 4);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(binread_string(in), "z");
    EXPECT_EQ(source.position(), bytes.size());
}

TEST(BinaryString, InPlaceReadsNeedLocalMemory) {
    const std::string bytes = unhex("02 00 00 00 61 00");
    with_stream(roads[3], bytes, [](InputStream &in) {
        EXPECT_EQ(message_of<AssertionFailureError>([&] { binread_cstr_const(in); }),
                  "[internal error] Assertion failed: stream.format() == Format::LOCAL");
    });
    with_stream(roads[1], bytes, [](InputStream &in) {
        EXPECT_EQ(message_of<AssertionFailureError>([&] { binread_cstr_const(in); }),
                  "[internal error] Assertion failed: stream.source().is_memory()");
    });
}

// Corrupt strings are refused by every reader along every road, without reading past the data.
TEST(BinaryString, CorruptStringsAreRefused) {
    struct Case {
        const char *bytes;
        const char *message;
    };
    const Case cases[] = {
        {"00 00 00 00 61 00", "corrupt data: binary string with a stored length of 0"},
        {"03 00 00 00 61 62 63", "corrupt data: binary string without its terminating zero byte"},
        {"01 00 00 00 20", "corrupt data: binary string without its terminating zero byte"},
        {"04 00 00 00 61 62", "corrupt data: binary string of 4 bytes runs past the end (2 bytes left)"},
        {"FF FF FF FF 61 62 00", "corrupt data: binary string of 4294967295 bytes runs past the end (3 bytes left)"},
    };
    using Reader = std::function<void(InputStream &)>;
    const Reader readers[] = {
        [](InputStream &in) { binread_string(in); },
        [](InputStream &in) { std::free(binread_cstr_malloc(in)); },
    };
    for (const Road &road : roads) {
        for (const auto &c : cases) {
            for (const auto &reader : readers) {
                with_stream(road, unhex(c.bytes), [&](InputStream &in) {
                    std::string message = message_of<std::exception>([&] { reader(in); });
                    // Without a known end (a pipe) a long length fails on the missing bytes.
                    if (road.kind == Road::STD_PIPE && std::strstr(c.message, "runs past"))
                        EXPECT_NE(message, "") << road.name << ": " << c.bytes;
                    else
                        EXPECT_EQ(message, c.message) << road.name << ": " << c.bytes;
                });
            }
            if (road.format == Format::LOCAL && road.kind == Road::MEMORY) {
                with_stream(road, unhex(c.bytes), [&](InputStream &in) {
                    EXPECT_EQ(message_of<CorruptStreamError>([&] { binread_cstr_const(in); }), c.message);
                });
            }
        }
    }
}

TEST(BinaryString, StringMayNotRunPastItsLocalBlock) {
    // The block holds 6 bytes, the string claims 4 after its length: 8 in all. More data follows
    // the block, so only the block's end can catch it.
    const std::string bytes = unhex("06 00 00 00 00 00 00 00 04 00 00 00 61 62 63 00 00 00");
    Memory memory(bytes);
    MemorySource source = memory.source();
    InputStream in(source, Format::LOCAL);
    in.begin_block();
    EXPECT_EQ(message_of<CorruptStreamError>([&] { binread_string(in); }),
              "corrupt data: binary string of 4 bytes runs past the end (2 bytes left)");
}
