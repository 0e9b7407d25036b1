// The LZ4 block-stream buffers: block boundaries and lengths, positions, linked blocks read back,
// and damaged streams refused without reading past any buffer.
#include "table/lz4_stream_buf.hpp"

#include "common/vantrel_error.hpp"

#include <lz4.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using Vantrel::LZ4InputStreamBuf;
using Vantrel::LZ4OutputStreamBuf;

namespace {

// The block stream the writer produces for the steps.
std::string compress(const std::function<void(std::ostream &)> &steps) {
    std::ostringstream sink;
    LZ4OutputStreamBuf buffer(&sink);
    std::ostream out(&buffer);
    steps(out);
    return sink.str();
}

// The blocks of a stream: their stored lengths and data.
struct Block {
    std::int32_t length;
    std::string data;
};

std::vector<Block> blocks_of(const std::string &stream) {
    std::vector<Block> blocks;
    std::size_t at = 0;
    while (at < stream.size()) {
        Block b;
        std::memcpy(&b.length, stream.data() + at, 4);
        at += 4;
        b.data = stream.substr(at, static_cast<std::size_t>(b.length));
        at += static_cast<std::size_t>(b.length);
        blocks.push_back(b);
    }
    EXPECT_EQ(at, stream.size());
    return blocks;
}

// All bytes read back through the input buffer.
std::string decompress(const std::string &stream) {
    std::istringstream source(stream);
    LZ4InputStreamBuf buffer(&source);
    std::istream in(&buffer);
    std::ostringstream out;
    char piece[1000];
    while (in.read(piece, sizeof piece) || in.gcount() > 0) out.write(piece, in.gcount());
    return out.str();
}

// The message of the VantrelError that reading the whole stream raises ("" when none).
std::string read_error(const std::string &stream) {
    std::istringstream source(stream);
    LZ4InputStreamBuf buffer(&source);
    try {
        // Straight through the buffer: an istream would swallow the exception.
        while (buffer.sbumpc() != std::char_traits<char>::eof()) {
        }
    } catch (const Vantrel::VantrelError &e) {
        return e.what();
    }
    return "";
}

// Data that compresses, different in every block, with repeats of the block before.
std::string varied_data(std::size_t n) {
    std::string data;
    std::uint64_t x = 0x9E3779B97F4A7C15ULL;
    while (data.size() < n) {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        const std::size_t run = 20 + (x >> 58);
        if ((x >> 40) % 3 == 0 && data.size() > 70000) {
            // A phrase from about one block back.
            data += data.substr(data.size() - 65000 + (x >> 50) % 1000, run);
        } else {
            for (std::size_t i = 0; i < run; ++i) data += static_cast<char>('a' + ((x >> (i % 50)) % 26));
        }
    }
    data.resize(n);
    return data;
}

std::string stored_length(std::int32_t length) { return std::string(reinterpret_cast<const char *>(&length), 4); }

} // namespace

TEST(LZ4StreamBuf, SyncOnNothingWritesOneBlockOfLengthOne) {
    const std::string stream = compress([](std::ostream &out) { out.flush(); });
    const auto blocks = blocks_of(stream);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].length, 1);
    char nothing[1];
    EXPECT_EQ(LZ4_decompress_safe(blocks[0].data.data(), nothing, 1, 1), 0);
    EXPECT_EQ(decompress(stream), "");
}

TEST(LZ4StreamBuf, BlocksEndWhenTheBufferIsFullAndAtEachSync) {
    const std::string full(65536, 'x');
    EXPECT_EQ(blocks_of(compress([&](std::ostream &out) { out << full << std::flush; })).size(), 1u);

    // The 65,537th byte sends the full block before any sync.
    std::ostringstream sink;
    LZ4OutputStreamBuf buffer(&sink);
    std::ostream out(&buffer);
    out << full;
    EXPECT_TRUE(sink.str().empty());
    out << 'y';
    const auto first = blocks_of(sink.str());
    ASSERT_EQ(first.size(), 1u);
    std::string data(65536, '\0');
    // The first block stands alone.
    EXPECT_EQ(LZ4_decompress_safe(first[0].data.data(), data.data(), first[0].length, 65536), 65536);
    EXPECT_EQ(data, full);
    out.flush();
    const auto both = blocks_of(sink.str());
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(decompress(sink.str()), full + "y");
    for (const Block &b : both) EXPECT_LE(b.length, 65809);
}

TEST(LZ4StreamBuf, TheOutputPositionCountsCompressedBytesOnly) {
    std::ostringstream sink;
    LZ4OutputStreamBuf buffer(&sink);
    std::ostream out(&buffer);
    EXPECT_EQ(out.tellp(), 0);
    out << std::string(70000, 'q');
    EXPECT_EQ(out.tellp(), 65536);
    out.flush();
    EXPECT_EQ(out.tellp(), 70000);
    EXPECT_EQ(buffer.pubseekoff(0, std::ios_base::beg, std::ios_base::out), -1);
    EXPECT_EQ(buffer.pubseekoff(1, std::ios_base::cur, std::ios_base::out), -1);
    EXPECT_EQ(buffer.pubseekoff(0, std::ios_base::cur, std::ios_base::in), -1);

    std::istringstream source(sink.str());
    LZ4InputStreamBuf input(&source);
    std::istream in(&input);
    EXPECT_EQ(in.tellg(), -1);
    std::string got(10, '\0');
    in.read(got.data(), 10);
    EXPECT_EQ(input.pubseekoff(0, std::ios_base::cur, std::ios_base::out), 65536);
}

TEST(LZ4StreamBuf, LinkedBlocksReadBackByteForByte) {
    const std::string data = varied_data(5 * 65536 + 1234);
    const std::string stream = compress([&](std::ostream &out) { out << data << std::flush; });
    const auto blocks = blocks_of(stream);
    ASSERT_EQ(blocks.size(), 6u);
    EXPECT_EQ(decompress(stream), data);

    // The first two blocks stand alone; later ones refer to the block before them.
    std::string alone(65536, '\0');
    for (std::size_t k = 0; k < 2; ++k)
        EXPECT_EQ(LZ4_decompress_safe(blocks[k].data.data(), alone.data(), blocks[k].length, 65536), 65536) << k;
    int linked = 0;
    for (std::size_t k = 2; k < 5; ++k) {
        const int n = LZ4_decompress_safe(blocks[k].data.data(), alone.data(), blocks[k].length, 65536);
        if (n < 0 || alone != data.substr(k * 65536, 65536)) ++linked;
    }
    EXPECT_GT(linked, 0);
}

TEST(LZ4StreamBuf, EmptyBlocksArePassedOver) {
    const std::string a = varied_data(100000), b = varied_data(90000).substr(1000), c = b.substr(500, 30000);
    const std::string stream = compress([&](std::ostream &out) {
        out.flush();
        out << a;
        out.flush();
        out.flush();
        out << b << std::flush << std::flush;
        out << c << std::flush;
    });
    EXPECT_EQ(decompress(stream), a + b + c);
    // Reading past the last block gives end of file.
    std::istringstream source(stream);
    LZ4InputStreamBuf buffer(&source);
    std::istream in(&buffer);
    std::string all(a.size() + b.size() + c.size(), '\0');
    in.read(all.data(), static_cast<std::streamsize>(all.size()));
    EXPECT_EQ(in.get(), std::char_traits<char>::eof());
    EXPECT_TRUE(in.eof());
}

TEST(LZ4StreamBuf, DamagedStreamsAreMalformed) {
    const std::string good =
        compress([&](std::ostream &out) { out << varied_data(3 * 65536 + 77) << std::flush; });
    const auto blocks = blocks_of(good);
    const std::string first = stored_length(blocks[0].length) + blocks[0].data;
    struct Case {
        const char *name;
        std::string stream;
    };
    const Case cases[] = {
        {"negative length", stored_length(-1) + std::string(10, 'a')},
        {"length beyond the bound", stored_length(65810) + std::string(65810, 'a')},
        {"largest negative length", stored_length(INT32_MIN) + first},
        {"zero length", stored_length(0) + first},
        {"length cut short", first + good.substr(first.size(), 2)},
        {"block cut short", good.substr(0, first.size() + 4 + blocks[1].data.size() / 2)},
        {"block missing", good.substr(0, first.size() + 4)},
        {"history missing", good.substr(first.size() + 4 + blocks[1].data.size())},
        {"garbage block", stored_length(5) + std::string("\xF0\xFF\xFF\xFF\xFF", 5)},
    };
    for (const Case &c : cases) EXPECT_EQ(read_error(c.stream), "Malformed lz4 input stream") << c.name;
    EXPECT_EQ(read_error(good), "");
}

TEST(LZ4StreamBuf, FlippedBytesAreRefusedOrReadWithinBounds) {
    const std::string good = compress([&](std::ostream &out) { out << varied_data(2 * 65536 + 3000) << std::flush; });
    const std::string data = decompress(good);
    int refused = 0, differing = 0;
    for (std::size_t at = 0; at < good.size(); at += 211) {
        std::string bad = good;
        bad[at] = static_cast<char>(bad[at] ^ 0x5A);
        const std::string error = read_error(bad);
        if (!error.empty()) {
            EXPECT_EQ(error, "Malformed lz4 input stream");
            ++refused;
        } else if (decompress(bad) != data) {
            ++differing;
        }
    }
    EXPECT_GT(refused, 0);
}

TEST(LZ4StreamBuf, HandMadeBlocksOfTheFuzzSeedsRead) {
    const std::string dir = std::string(VANTREL_SOURCE_DIR) + "/tests/fuzz/corpus/lz4_reader_fuzz/";
    auto file = [&](const char *name) {
        std::ifstream in(dir + name, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    };
    EXPECT_EQ(decompress(file("empty_block")), "");
    EXPECT_EQ(decompress(file("one_literal_block")), "hello, block stream");
    std::string abc;
    for (int i = 0; i < 4; ++i) abc += "abcdefgh";
    std::string digits;
    for (int i = 0; i < 3; ++i) digits += "0123456789";
    EXPECT_EQ(decompress(file("two_blocks_and_empty")), abc + digits);
    // The second block's match starts 8 bytes back, 7 of them in the first block.
    EXPECT_EQ(decompress(file("linked_blocks")), "abcdefghijklmnopxjklmnopx12345");
}
