#include "common/byte_stream.hpp"
#include "common/input_stream.hpp"
#include "common/output_stream.hpp"

#include "tests/common/stream_test_support.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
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

// ---------------------------------------------------------------------------------------------
// Round trips of random nested content through every encoding, source kind and packet size.

struct Item {
    enum Kind { VALUE, ARRAY, BLOCK } kind = VALUE;
    std::size_t element_size = 1;
    std::uint64_t count = 1;
    std::string bytes;          // VALUE and ARRAY
    std::size_t packet_size = 0; // BLOCK
    std::vector<Item> children;  // BLOCK
    std::size_t read_prefix = 0; // BLOCK: how many children the reader reads before end_block
};

std::vector<Item> random_items(std::mt19937 &rng, int depth) {
    std::vector<Item> items(rng() % 6);
    const std::size_t packet_sizes[] = {0, 1, 7, 8, 13, 64, 32768};
    for (auto &item : items) {
        unsigned pick = rng() % 10;
        if (pick < 5) {
            item.kind = Item::VALUE;
            const std::size_t sizes[] = {1, 2, 4, 8, 3, 16};
            item.element_size = sizes[rng() % 6];
        } else if (pick < 7 || depth >= 3) {
            item.kind = Item::ARRAY;
            const std::size_t sizes[] = {1, 2, 4, 8};
            item.element_size = sizes[rng() % 4];
            item.count = rng() % 3 == 0 ? rng() % 5000 : rng() % 20;
        } else {
            item.kind = Item::BLOCK;
            item.packet_size = packet_sizes[rng() % 7];
            item.children = random_items(rng, depth + 1);
            item.read_prefix = rng() % (item.children.size() + 1);
        }
        if (item.kind != Item::BLOCK) {
            item.bytes.resize(item.element_size * item.count);
            for (auto &b : item.bytes) b = static_cast<char>(rng());
        }
    }
    return items;
}

void write_items(OutputStream &s, const std::vector<Item> &items) {
    for (const auto &item : items) {
        if (item.kind == Item::BLOCK) {
            s.begin_block(item.packet_size);
            write_items(s, item.children);
            s.end_block();
        } else {
            s.write(item.bytes.data(), item.element_size, item.count);
        }
    }
}

void read_items(InputStream &s, const std::vector<Item> &items, std::size_t how_many, bool use_pointers) {
    for (std::size_t i = 0; i < how_many; ++i) {
        const Item &item = items[i];
        if (item.kind == Item::BLOCK) {
            s.begin_block();
            read_items(s, item.children, item.read_prefix, use_pointers);
            s.end_block();
            continue;
        }
        if (use_pointers && item.kind == Item::ARRAY) {
            const std::byte *p = s.read_const(item.element_size, item.count);
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(0, std::memcmp(p, item.bytes.data(), item.bytes.size()));
            continue;
        }
        std::string got(item.bytes.size(), '\0');
        s.read(got.data(), item.element_size, item.count);
        ASSERT_EQ(got, item.bytes);
    }
}

} // namespace

TEST(StreamRoundTrip, RandomNestedContent) {
    std::mt19937 rng(20240531);
    const std::string path = scratch_path("round_trip.bin");
    for (int round = 0; round < 60; ++round) {
        std::vector<Item> items = random_items(rng, 0);
        for (Format format : {Format::LOCAL, Format::REMOTE}) {
            SCOPED_TRACE("round " + std::to_string(round) + (format == Format::LOCAL ? " LOCAL" : " REMOTE"));
            const std::string bytes = encode(format, [&](OutputStream &s) { write_items(s, items); });

            Memory memory(bytes);
            MemorySource in_memory = memory.source();
            InputStream from_memory(in_memory, format);
            read_items(from_memory, items, items.size(), format == Format::LOCAL);
            EXPECT_EQ(in_memory.position(), bytes.size());

            std::ofstream(path, std::ios::binary) << bytes;
            FileSource file(path);
            InputStream from_file(file, format);
            read_items(from_file, items, items.size(), false);
            EXPECT_EQ(file.position(), bytes.size());

            // A plain stream that cannot seek: the way a remote stream arrives.
            std::istringstream pipe(bytes);
            StdSource piped(pipe, format == Format::LOCAL ? StdSource::CAN_SEEK : StdSource::NONE);
            InputStream from_pipe(piped, format);
            read_items(from_pipe, items, items.size(), false);
            char extra;
            EXPECT_EQ(piped.try_read(&extra, 1), 0u);
        }
    }
    std::filesystem::remove(path);
}

TEST(StreamRoundTrip, PartialReadThenEndBlockContinuesAfterTheBlock) {
    for (Format format : {Format::LOCAL, Format::REMOTE}) {
        const std::string bytes = encode(format, [](OutputStream &s) {
            s.begin_block(8);
            for (std::uint32_t v : {10u, 20u, 30u}) binwrite(s, v);
            s.end_block();
            binwrite<std::uint32_t>(s, 99);
        });
        Memory memory(bytes);
        MemorySource source = memory.source();
        InputStream in(source, format);
        in.begin_block();
        EXPECT_EQ(binread<std::uint32_t>(in), 10u);
        in.end_block();
        EXPECT_EQ(binread<std::uint32_t>(in), 99u);
    }
}

TEST(StreamRoundTrip, InnerRemoteBlockSkippedUnread) {
    const std::string bytes = encode(Format::REMOTE, [](OutputStream &s) {
        s.begin_block(5);
        binwrite<std::uint16_t>(s, 0x1111);
        s.begin_block(3);
        for (std::uint32_t v = 0; v < 100; ++v) binwrite(s, v);
        s.end_block();
        binwrite<std::uint16_t>(s, 0x2222);
        s.end_block();
        binwrite<std::uint16_t>(s, 0x3333);
    });
    std::istringstream pipe(bytes);
    StdSource source(pipe, StdSource::NONE);
    InputStream in(source, Format::REMOTE);
    in.begin_block();
    EXPECT_EQ(binread<std::uint16_t>(in), 0x1111);
    in.begin_block();
    in.end_block();
    EXPECT_EQ(binread<std::uint16_t>(in), 0x2222);
    in.end_block();
    EXPECT_EQ(binread<std::uint16_t>(in), 0x3333);
}

TEST(InputStream, CopiesShareThePosition) {
    const std::string bytes = unhex("01 02 03");
    Memory memory(bytes);
    MemorySource source = memory.source();
    InputStream a(source, Format::LOCAL);
    InputStream b = a;
    EXPECT_EQ(binread<std::uint8_t>(a), 1);
    EXPECT_EQ(binread<std::uint8_t>(b), 2);
    EXPECT_EQ(binread<std::uint8_t>(a), 3);
    EXPECT_EQ(&a.source(), &source);
}

TEST(InputStream, ReadConstOnlyForLocalMemory) {
    const std::string bytes = unhex("01 00 02 00 03 00");
    Memory memory(bytes);
    MemorySource source = memory.source();
    InputStream local(source, Format::LOCAL);
    EXPECT_EQ(local.read_const(2, 3), reinterpret_cast<const std::byte *>(memory.data.get()));

    MemorySource again = memory.source();
    InputStream remote(again, Format::REMOTE);
    EXPECT_EQ(remote.read_const(2, 3), nullptr);
    EXPECT_EQ(again.position(), 0u);

    const std::string path = scratch_path("const.bin");
    std::ofstream(path, std::ios::binary) << bytes;
    FileSource file(path);
    InputStream from_file(file, Format::LOCAL);
    EXPECT_EQ(from_file.read_const(2, 3), nullptr);
    EXPECT_EQ(file.position(), 0u);
    std::filesystem::remove(path);
}

TEST(InputStream, LocalNeedsASeekableSource) {
    std::istringstream pipe("x");
    StdSource source(pipe, StdSource::NONE);
    EXPECT_EQ(message_of<AssertionFailureError>([&] { InputStream(source, Format::LOCAL); }),
              "[internal error] Assertion failed: _source.can_seek()");
}

TEST(InputStream, ElementSizesOfArrays) {
    const std::string bytes(48, 'x');
    Memory memory(bytes);
    MemorySource source = memory.source();
    InputStream in(source, Format::LOCAL);
    char buffer[48];
    // A single element of any size is fine; several need a value width.
    in.read(buffer, 12, 1);
    EXPECT_EQ(message_of<InternalError>([&] { in.read(buffer, 3, 2); }), "[internal error] Unreachable");
    EXPECT_EQ(message_of<InternalError>([&] { in.read_const(3, 2); }), "[internal error] Unreachable");
    EXPECT_EQ(message_of<AssertionFailureError>([&] { in.read(buffer, 8, std::uint64_t(1) << 62); }),
              "[internal error] Assertion failed: count <= std::numeric_limits<StreamOffset>::max() >> 3");
}

// ---------------------------------------------------------------------------------------------
// Corrupt and truncated input: refused with a clear error, never read beyond the data.

TEST(CorruptStream, EmptyBlockHasNoValues) {
    for (Format format : {Format::LOCAL, Format::REMOTE}) {
        // The empty block is followed by more data, which the block's reader must not reach.
        Memory memory(unhex("00 00 00 00 00 00 00 00 07 00 00 00"));
        MemorySource source = memory.source();
        InputStream in(source, format);
        in.begin_block();
        EXPECT_EQ(message_of<CorruptStreamError>([&] { binread<std::uint32_t>(in); }), "block ended early");
    }
}

TEST(CorruptStream, LocalReadStopsAtTheEndOfItsBlock) {
    const std::string bytes = encode(Format::LOCAL, [](OutputStream &s) {
        s.begin_block();
        binwrite<std::uint32_t>(s, 1);
        s.begin_block();
        binwrite<std::uint16_t>(s, 2);
        s.end_block();
        s.end_block();
        binwrite<std::uint64_t>(s, 3);
    });
    Memory memory(bytes);
    MemorySource source = memory.source();
    InputStream in(source, Format::LOCAL);
    in.begin_block();
    EXPECT_EQ(binread<std::uint32_t>(in), 1u);
    in.begin_block();
    char buffer[8];
    EXPECT_EQ(message_of<CorruptStreamError>([&] { in.read(buffer, 4, 1); }), "block ended early");
    EXPECT_EQ(message_of<CorruptStreamError>([&] { in.read(buffer, 1, 3); }), "block ended early");
    EXPECT_EQ(message_of<CorruptStreamError>([&] { in.read_const(2, 2); }), "block ended early");
    EXPECT_EQ(binread<std::uint16_t>(in), 2u);
    EXPECT_EQ(in.remaining_limit(), std::optional<StreamOffset>(0));
    in.end_block();
    in.end_block();
    EXPECT_EQ(in.remaining_limit(), std::optional<StreamOffset>(8));
    EXPECT_EQ(binread<std::uint64_t>(in), 3u);
}

TEST(CorruptStream, LocalBlockLengthsMustFit) {
    struct Case {
        const char *bytes;
        const char *message;
    };
    const Case cases[] = {
        // Longer than the data.
        {"05 00 00 00 00 00 00 00 01 02 03 04", "block runs past the end of the data"},
        // So long that its end would wrap around.
        {"F8 FF FF FF FF FF FF FF 01", "block runs past the end of the data"},
        // An inner block longer than the block around it (which is followed by more data).
        {"09 00 00 00 00 00 00 00 04 00 00 00 00 00 00 00 01 02 03 04", "block runs past the end of its enclosing block"},
        // A block length cut short.
        {"01 00 00", "read past end of file"},
    };
    for (const auto &c : cases) {
        Memory memory(unhex(c.bytes));
        MemorySource source = memory.source();
        InputStream in(source, Format::LOCAL);
        std::string message = message_of<std::runtime_error>([&] {
            in.begin_block();
            in.begin_block();
        });
        EXPECT_EQ(message, c.message) << c.bytes;
    }
}

TEST(CorruptStream, RemoteDefects) {
    struct Case {
        const char *bytes;
        int values; // 32-bit values to read inside the block
        const char *message;
    };
    const Case cases[] = {
        // The terminator comes before the value is complete.
        {"02 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00", 1, "block ended early"},
        // A packet longer than the data.
        {"10 00 00 00 00 00 00 00 01 00 00 00", 2, "read past end of file"},
        // A packet length cut short.
        {"04 00 00", 1, "read past end of file"},
        // A packet length that is never valid.
        {"FF FF FF FF FF FF FF FF 01 00 00 00", 1, "corrupt block: invalid packet length"},
    };
    for (const auto &c : cases) {
        Memory memory(unhex(c.bytes));
        MemorySource source = memory.source();
        InputStream in(source, Format::REMOTE);
        std::string message = message_of<std::runtime_error>([&] {
            in.begin_block();
            for (int i = 0; i < c.values; ++i) binread<std::uint32_t>(in);
        });
        EXPECT_EQ(message, c.message) << c.bytes;
    }
}

TEST(CorruptStream, RemoteEndBlockOverCorruptPackets) {
    // Skipping to the end of a block whose packet claims far more bytes than exist.
    const std::string too_long = unhex("00 00 00 00 00 00 00 40 01 02 03");
    Memory memory(too_long);
    MemorySource source = memory.source();
    InputStream in(source, Format::REMOTE);
    in.begin_block();
    EXPECT_EQ(message_of<std::runtime_error>([&] { in.end_block(); }), "read past end of file");

    // The same through a stream that cannot seek: it runs out of data.
    std::istringstream pipe(too_long);
    StdSource piped(pipe, StdSource::NONE);
    InputStream from_pipe(piped, Format::REMOTE);
    from_pipe.begin_block();
    EXPECT_THROW(from_pipe.end_block(), std::ios_base::failure);
}

TEST(CorruptStream, PacketLengthsOfTwoToTheSixtyThreeOrMoreAreRefused) {
    // Such lengths cannot describe real data; skipping them must not reach the source as a count
    // it cannot express. Whether the length opens the block or follows a skipped packet, and
    // whether the source is memory or a stream that cannot seek, the error is the same.
    const char *lengths[] = {"00 00 00 00 00 00 00 80", "00 00 00 00 00 00 00 F0", "FE FF FF FF FF FF FF FF"};
    for (const char *length : lengths) {
        const std::string first = unhex(std::string(length) + " 01 02 03");
        const std::string after_packet = unhex(std::string("01 00 00 00 00 00 00 00 07 ") + length + " 01 02 03");
        for (const std::string &bytes : {first, after_packet}) {
            for (bool piped : {false, true}) {
                Memory memory(bytes);
                MemorySource from_memory = memory.source();
                std::istringstream pipe(bytes);
                StdSource from_pipe(pipe, StdSource::NONE);
                Source &source = piped ? static_cast<Source &>(from_pipe) : from_memory;
                InputStream in(source, Format::REMOTE);
                in.begin_block();
                EXPECT_EQ(message_of<CorruptStreamError>([&] { in.end_block(); }),
                          "corrupt block: invalid packet length")
                    << length << (piped ? " piped" : " in memory");
            }
        }
        // Reading a value meets the same length.
        Memory memory(first);
        MemorySource source = memory.source();
        InputStream in(source, Format::REMOTE);
        in.begin_block();
        EXPECT_EQ(message_of<CorruptStreamError>([&] { binread<std::uint8_t>(in); }),
                  "corrupt block: invalid packet length")
            << length;
    }
}

TEST(CorruptStream, ArrayCountsAreCheckedBeforeAllocating) {
    const std::string bytes = unhex("01 00 00 00 02 00 00 00");
    Memory memory(bytes);
    MemorySource source = memory.source();
    InputStream in(source, Format::LOCAL);
    EXPECT_EQ(binread_vector<std::uint32_t>(in, 2), (std::vector<std::uint32_t>{1, 2}));
    in.source().reset();
    std::string message = message_of<CorruptStreamError>([&] { binread_vector<std::uint64_t>(in, std::uint64_t(1) << 40); });
    EXPECT_EQ(message, "corrupt data: array of 1099511627776 elements of 8 bytes runs past the end (8 bytes left)");

    // Where the bytes left are unknown, the array grows only as data arrives: a huge count
    // fails on the missing data, not on allocating for it.
    std::istringstream pipe(bytes);
    StdSource piped(pipe, StdSource::NONE);
    InputStream remote(piped, Format::REMOTE);
    EXPECT_FALSE(remote.remaining_limit());
    EXPECT_THROW(binread_vector<std::uint64_t>(remote, std::uint64_t(1) << 40), std::ios_base::failure);
}
