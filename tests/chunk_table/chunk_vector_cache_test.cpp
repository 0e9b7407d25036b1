#include "chunk_table/chunk_vector_cache.hpp"
#include "chunk_table/raw_chunk_vector.hpp"

#include "chunk_test_support.hpp"

#include <gtest/gtest.h>

#include <lz4.h>

#include <fstream>
#include <functional>
#include <regex>
#include <set>

#include <sys/stat.h>

using namespace Vantrel::ChunkTable;
using chunk_test::message_of;
using chunk_test::ScratchDirectory;

namespace {

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The chunks of a cache file, decompressed record by record with the LZ4 library itself.
std::vector<std::string> decode_records(const std::string &bytes, std::size_t chunk_size) {
    std::vector<std::string> chunks;
    std::size_t at = 0;
    while (at < bytes.size()) {
        EXPECT_LE(at + 4, bytes.size());
        const auto *p = reinterpret_cast<const unsigned char *>(bytes.data() + at);
        const std::uint32_t n = p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
        EXPECT_LE(at + 4 + n, bytes.size());
        std::string chunk(chunk_size, '\0');
        const int got = LZ4_decompress_safe(bytes.data() + at + 4, chunk.data(), static_cast<int>(n),
                                            static_cast<int>(chunk_size));
        EXPECT_EQ(got, static_cast<int>(chunk_size));
        chunks.push_back(chunk);
        at += 4 + n;
    }
    return chunks;
}

std::string pattern_chunk(std::size_t size, int seed) {
    std::string chunk(size, '\0');
    for (std::size_t i = 0; i < size; ++i) chunk[i] = static_cast<char>((i * 7 + seed * 13) % 251);
    return chunk;
}

TEST(ChunkCacheFileName, IsPrefixAndRandomVersionFourUuid) {
    const std::regex shape("kx-chunk-cache-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> names;
    for (int i = 0; i < 64; ++i) {
        const std::string name = random_chunk_cache_file_name();
        EXPECT_EQ(name.size(), 51u);
        EXPECT_TRUE(std::regex_match(name, shape)) << name;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 64u);
}

TEST(ChunkCacheEntry, RecordsDecompressToTheChunksInOrder) {
    ScratchDirectory dir;
    ChunkVectorCacheEntry entry;
    entry.setup(dir.string(), 4096);
    EXPECT_TRUE(entry.path().empty());
    std::vector<std::string> chunks;
    for (int i = 0; i < 5; ++i) {
        chunks.push_back(pattern_chunk(4096, i));
        entry.write(chunks.back().data());
    }
    EXPECT_EQ(entry.chunks_written(), 5u);
    ASSERT_FALSE(entry.path().empty());
    EXPECT_EQ(std::filesystem::path(entry.path()).parent_path(), dir.path());
    EXPECT_EQ(decode_records(read_file(entry.path()), 4096), chunks);

    // Created for the engine alone.
    struct stat info {};
    ASSERT_EQ(::lstat(entry.path().c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Two passes over the records.
    for (int pass = 0; pass < 2; ++pass) {
        std::string buffer(4096, '\0');
        for (int i = 0; i < 5; ++i) {
            entry.read(buffer.data());
            EXPECT_EQ(buffer, chunks[i]) << pass << " " << i;
        }
        EXPECT_EQ(message_of<Vantrel::InternalError>([&] { entry.read(buffer.data()); }),
                  "read past end of chunk vector cache entry");
        EXPECT_EQ(message_of<Vantrel::InternalError>([&] { entry.write(buffer.data()); }), "write after read");
        entry.rewind();
    }
    // A write after a complete pass appends the next record.
    chunks.push_back(pattern_chunk(4096, 9));
    entry.write(chunks.back().data());
    EXPECT_EQ(decode_records(read_file(entry.path()), 4096), chunks);

    const std::string path = entry.path();
    entry.close();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(entry.path().empty());
    EXPECT_EQ(entry.chunks_written(), 0u);
    // A closed entry keeps its settings: the next write makes a new file.
    entry.write(chunks[0].data());
    EXPECT_FALSE(entry.path().empty());
    EXPECT_NE(entry.path(), path);
    EXPECT_EQ(dir.files().size(), 1u);
}

TEST(ChunkCacheEntry, EmptyDirectoryMeansTheTemporaryDirectory) {
    ChunkVectorCacheEntry entry;
    entry.setup("", 64);
    const std::string chunk = pattern_chunk(64, 1);
    entry.write(chunk.data());
    EXPECT_EQ(std::filesystem::path(entry.path()).parent_path(), std::filesystem::temp_directory_path());
    const std::string path = entry.path();
    entry.close();
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(ChunkCacheEntry, MissingDirectoryFailsAtTheFirstSpill) {
    ScratchDirectory dir;
    ChunkVectorCacheEntry entry;
    entry.setup((dir.path() / "missing").string(), 64);
    const std::string chunk = pattern_chunk(64, 1);
    EXPECT_EQ(message_of([&] { entry.write(chunk.data()); }), "Error creating chunk file: No such file or directory");
    EXPECT_EQ(entry.chunks_written(), 0u);
    // The next write tries again.
    std::filesystem::create_directory(dir.path() / "missing");
    entry.write(chunk.data());
    EXPECT_EQ(entry.chunks_written(), 1u);
}

TEST(ChunkCacheEntry, StateErrors) {
    ChunkVectorCacheEntry entry;
    char buffer[64] = {};
    EXPECT_EQ(message_of<Vantrel::InternalError>([&] { entry.write(buffer); }), "no chunk size set");
    EXPECT_EQ(message_of<Vantrel::InternalError>([&] { entry.read(buffer); }), "no data written yet");
    EXPECT_EQ(message_of<Vantrel::InternalError>([&] { entry.setup("", 0); }), "chunk_size");
    EXPECT_EQ(message_of<Vantrel::AssertionFailureError>([&] { entry.setup("", std::uint64_t(1) << 31); }),
              "Assertion failed: _chunk_size <= std::numeric_limits<int>::max()");
    entry.setup("", 64);
    EXPECT_EQ(message_of<Vantrel::InternalError>([&] { entry.read(buffer); }), "no data written yet");
    entry.write(buffer);
    EXPECT_EQ(message_of<Vantrel::InternalError>([&] { entry.setup("", 64); }), "data already written");
    entry.close();
    entry.close(); // nothing left to close
}

// Damaged files are refused with a clear error instead of reading past the buffers.
TEST(ChunkCacheEntry, DamagedRecordsAreRefused) {
    ScratchDirectory dir;
    struct Case {
        const char *name;
        std::function<void(std::string &)> damage;
        const char *message;
    };
    const Case cases[] = {
        {"length beyond the buffer",
         [](std::string &b) { b[0] = b[1] = b[2] = '\xFF', b[3] = '\x7F'; },
         "Error reading chunk file: record length 2147483647 out of range"},
        {"negative length", [](std::string &b) { b[3] = '\x80'; }, ""},
        {"zero length", [](std::string &b) { b[0] = b[1] = b[2] = b[3] = 0; },
         "Error reading chunk file: record length 0 out of range"},
        {"cut short", [](std::string &b) { b.resize(b.size() - 3); }, "Error reading chunk file: unexpected end of file"},
        {"block too short", [](std::string &b) {
             // A valid block of a smaller chunk: it decompresses to fewer bytes than a chunk.
             std::string small(100, 'x'), block(LZ4_compressBound(100), '\0');
             const int n = LZ4_compress_default(small.data(), block.data(), 100, static_cast<int>(block.size()));
             b.assign(4, '\0');
             b[0] = static_cast<char>(n);
             b.append(block.data(), static_cast<std::size_t>(n));
         },
         "Error reading chunk file: corrupt record 0"},
        {"garbage block", [](std::string &b) { std::fill(b.begin() + 4, b.end(), '\xF0'); },
         "Error reading chunk file: corrupt record 0"},
    };
    for (const Case &c : cases) {
        ChunkVectorCacheEntry entry;
        entry.setup(dir.string(), 4096);
        const std::string chunk = pattern_chunk(4096, 3);
        entry.write(chunk.data());
        std::string bytes = read_file(entry.path());
        c.damage(bytes);
        write_file(entry.path(), bytes);
        std::string buffer(4096, '\0');
        const std::string message = message_of([&] { entry.read(buffer.data()); });
        EXPECT_EQ(message.rfind("Error reading chunk file: ", 0), 0u) << c.name << ": " << message;
        if (*c.message) {
            EXPECT_EQ(message, c.message) << c.name;
        }
    }
}

TEST(ChunkCacheEntry, MovingTakesTheFile) {
    ScratchDirectory dir;
    ChunkVectorCacheEntry source;
    source.setup(dir.string(), 64);
    const std::string chunk = pattern_chunk(64, 5);
    source.write(chunk.data());
    const std::string path = source.path();
    {
        ChunkVectorCacheEntry target(std::move(source));
        EXPECT_EQ(target.path(), path);
        EXPECT_TRUE(source.path().empty());
        source.close(); // the source has no file to remove
        EXPECT_TRUE(std::filesystem::exists(path));
        std::string buffer(64, '\0');
        target.read(buffer.data());
        EXPECT_EQ(buffer, chunk);
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(ChunkCacheEntry, AFileRemovedBehindItsBackIsNoErrorOnClose) {
    ScratchDirectory dir;
    ChunkVectorCacheEntry entry;
    entry.setup(dir.string(), 64);
    const std::string chunk = pattern_chunk(64, 5);
    entry.write(chunk.data());
    std::filesystem::remove(entry.path());
    EXPECT_NO_THROW(entry.close());
}

} // namespace
