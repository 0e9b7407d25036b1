// Compressed files and archive members as byte sources, on fixtures made with the system tools
// (gzip, zstd, xz, bzip2, tar, zip) at test time: whole reads, concatenated streams, reset,
// progress, and clear errors naming the file for wrong formats, truncation, corruption, missing
// files, decompression bombs and the xz memory limit. Archives give their regular files only and
// never start an outside decompressor.
#include "reader/compressed_sources.hpp"
#include "reader/libarchive_source.hpp"

#include "tests/reader/reader_test_support.hpp"

#include "common/vantrel_error.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>

namespace {

using namespace Vantrel;
using namespace Vantrel::Reader;
using namespace VantrelTest;
using ::testing::HasSubstr;

std::string sample_text(std::size_t lines, unsigned seed) {
    std::mt19937 random(seed);
    std::string text;
    for (std::size_t i = 0; i < lines; ++i)
        text += std::to_string(i) + "," + std::to_string(random() % 100000) + ",name" + std::to_string(random() % 977) + "\n";
    return text;
}

std::string read_all(IO::Source &source, std::size_t step = 70001) {
    std::string out;
    std::vector<char> buffer(step);
    for (;;) {
        const std::uint64_t n = source.try_read(buffer.data(), buffer.size());
        out.append(buffer.data(), n);
        if (n < buffer.size()) break;
    }
    return out;
}

struct Codec {
    const char *name;
    const char *suffix;
    const char *command; // compresses the file named by $1 to standard output
    std::function<std::unique_ptr<DecompressingSource>(const std::string &, DecompressionLimits)> open;
};

const std::vector<Codec> &codecs() {
    static const std::vector<Codec> list = {
        {"gzip", ".gz", "gzip -c", [](const std::string &p, DecompressionLimits l) { return std::make_unique<GzipSource>(p, l); }},
        {"zstd", ".zst", "zstd -q -c", [](const std::string &p, DecompressionLimits l) { return std::make_unique<ZstdSource>(p, l); }},
        {"xz", ".xz", "xz -c", [](const std::string &p, DecompressionLimits l) { return std::make_unique<LzmaSource>(p, l); }},
        {"bzip2", ".bz2", "bzip2 -c", [](const std::string &p, DecompressionLimits l) { return std::make_unique<Bzip2Source>(p, l); }},
    };
    return list;
}

std::string compress(const ScratchDir &dir, const Codec &codec, const std::string &name, const std::string &text,
                     const std::string &options = "") {
    const std::string plain = dir.write(name, text);
    const std::string packed = plain + codec.suffix;
    run_command(std::string(codec.command) + " " + options + " " + shell_quote(plain) + " > " + shell_quote(packed));
    return packed;
}

std::string error_of(const std::function<void()> &f) {
    try {
        f();
    } catch (const VantrelError &e) {
        return e.full_message();
    }
    return "no error";
}

TEST(CompressedSources, ReadWholeWithProgressAndReset) {
    ScratchDir dir;
    const std::string text = sample_text(120000, 1);
    for (const Codec &codec : codecs()) {
        const std::string path = compress(dir, codec, std::string("data_") + codec.name, text);
        auto source = codec.open(path, {});
        EXPECT_TRUE(source->can_reset()) << codec.name;
        EXPECT_FALSE(source->can_seek());
        std::vector<char> head(1000);
        ASSERT_EQ(source->try_read(head.data(), head.size()), head.size());
        const double early = source->progress();
        EXPECT_EQ(std::string(head.data(), head.size()), text.substr(0, 1000));
        source->reset();
        EXPECT_EQ(read_all(*source), text) << codec.name;
        EXPECT_GE(source->progress(), early);
        EXPECT_DOUBLE_EQ(source->progress(), 1.0) << codec.name;
        // Through the chooser by file name as well.
        auto chosen = open_file_source(path);
        EXPECT_EQ(read_all(*chosen, 4096), text) << codec.name;
        // Skips move over decompressed bytes; beyond the end is an error naming the file.
        source->reset();
        source->skip(500000);
        char c;
        ASSERT_EQ(source->try_read(&c, 1), 1u);
        EXPECT_EQ(c, text[500000]);
        EXPECT_EQ(error_of([&] { source->skip(text.size()); }), path + ": unexpected end of data");
    }
}

TEST(CompressedSources, ConcatenatedStreamsReadAsOne) {
    ScratchDir dir;
    const std::string first = sample_text(50000, 2);
    const std::string second = "tail,1\n"; // small: it lies wholly in the last block read
    for (const Codec &codec : codecs()) {
        const std::string a = compress(dir, codec, std::string("a_") + codec.name, first);
        const std::string b = compress(dir, codec, std::string("b_") + codec.name, second);
        const std::string both = dir.file(std::string("both_") + codec.name + codec.suffix);
        run_command("cat " + shell_quote(a) + " " + shell_quote(b) + " " + shell_quote(b) + " > " + shell_quote(both));
        auto source = codec.open(both, {});
        EXPECT_EQ(read_all(*source), first + second + second) << codec.name;
    }
}

TEST(CompressedSources, VeryCompressibleDataReadsCompletely) {
    ScratchDir dir;
    const std::string zeros(60 << 20, '0');
    for (const Codec &codec : codecs()) {
        const std::string path = compress(dir, codec, std::string("zeros_") + codec.name, zeros);
        auto source = codec.open(path, {});
        const std::string out = read_all(*source, 1 << 20);
        EXPECT_EQ(out.size(), zeros.size()) << codec.name;
        EXPECT_TRUE(out == zeros) << codec.name;
    }
}

TEST(CompressedSources, BadInputGivesAnErrorNamingTheFile) {
    ScratchDir dir;
    const std::string text = sample_text(40000, 3);
    for (const Codec &codec : codecs()) {
        // Not in the format at all.
        const std::string plain = dir.write(std::string("plain_") + codec.name + codec.suffix, text);
        EXPECT_THAT(error_of([&] { read_all(*codec.open(plain, {})); }), ::testing::StartsWith(plain + ": not "))
            << codec.name;
        // Empty.
        const std::string empty = dir.write(std::string("empty_") + codec.name + codec.suffix, "");
        EXPECT_THAT(error_of([&] { read_all(*codec.open(empty, {})); }), ::testing::StartsWith(empty + ": not "))
            << codec.name;
        // Truncated.
        const std::string packed = compress(dir, codec, std::string("t_") + codec.name, text);
        const std::string bytes = read_file(packed);
        const std::string cut = dir.write(std::string("cut_") + codec.name + codec.suffix, bytes.substr(0, bytes.size() * 2 / 3));
        EXPECT_THAT(error_of([&] { read_all(*codec.open(cut, {})); }), HasSubstr(cut + ": ")) << codec.name;
        const std::string last_byte = dir.write(std::string("last_") + codec.name + codec.suffix, bytes.substr(0, bytes.size() - 1));
        EXPECT_THAT(error_of([&] { read_all(*codec.open(last_byte, {})); }), HasSubstr(last_byte + ": ")) << codec.name;
        // Corrupt in the middle.
        std::string damaged = bytes;
        for (std::size_t i = damaged.size() / 2; i < damaged.size() / 2 + 64; ++i) damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
        const std::string corrupt = dir.write(std::string("bad_") + codec.name + codec.suffix, damaged);
        EXPECT_THAT(error_of([&] { read_all(*codec.open(corrupt, {})); }), HasSubstr(corrupt + ": ")) << codec.name;
        // Trailing garbage after a complete stream.
        const std::string tail = dir.write(std::string("tail_") + codec.name + codec.suffix, bytes + "garbage!");
        EXPECT_THAT(error_of([&] { read_all(*codec.open(tail, {})); }), HasSubstr(tail + ": ")) << codec.name;
    }
    EXPECT_EQ(error_of([&] { GzipSource(dir.file("missing.gz")); }), dir.file("missing.gz") + ": No such file or directory");
    EXPECT_EQ(error_of([&] { LzmaSource(dir.file("missing.xz")); }), dir.file("missing.xz") + ": No such file or directory");
}

TEST(CompressedSources, DecompressionBombIsStoppedAtSettableBounds) {
    ScratchDir dir;
    const std::string zeros(20 << 20, '\0');
    for (const Codec &codec : codecs()) {
        const std::string path = compress(dir, codec, std::string("bomb_") + codec.name, zeros);
        DecompressionLimits tight;
        tight.max_output_bytes = 2 << 20;
        tight.max_ratio = 50;
        EXPECT_THAT(error_of([&] { read_all(*codec.open(path, tight)); }),
                    ::testing::StartsWith(path + ": Decompressed data exceeds 2,097,152 bytes and 50 times the compressed size"))
            << codec.name;
        // Either bound alone lets the data through.
        DecompressionLimits ratio_only = tight;
        ratio_only.max_ratio = 1000000;
        EXPECT_EQ(read_all(*codec.open(path, ratio_only)).size(), zeros.size()) << codec.name;
        DecompressionLimits size_only = tight;
        size_only.max_output_bytes = 64 << 20;
        EXPECT_EQ(read_all(*codec.open(path, size_only)).size(), zeros.size()) << codec.name;
    }
    const DecompressionLimits defaults;
    EXPECT_EQ(defaults.max_output_bytes, std::uint64_t(1) << 30);
    EXPECT_EQ(defaults.max_ratio, 1000u);
}

TEST(CompressedSources, XzMemoryLimit) {
    ScratchDir dir;
    const Codec &xz = codecs()[2];
    const std::string path = compress(dir, xz, "big_dictionary", sample_text(1000, 4), "-9");
    DecompressionLimits limits;
    limits.xz_memory_limit = 1 << 20;
    EXPECT_EQ(error_of([&] { read_all(*xz.open(path, limits)); }),
              path + ": the xz data needs more than 1,048,576 bytes of memory to decompress");
    EXPECT_EQ(read_all(*xz.open(path, {})), sample_text(1000, 4));
}

TEST(CompressedSources, ChoiceByFileName) {
    EXPECT_EQ(compression_for_path("a.csv.GZ"), Compression::gzip);
    EXPECT_EQ(compression_for_path("a.zst"), Compression::zstd);
    EXPECT_EQ(compression_for_path("a.txt.xz"), Compression::xz);
    EXPECT_EQ(compression_for_path("a.bz2"), Compression::bzip2);
    EXPECT_EQ(compression_for_path("a.csv"), Compression::none);
    EXPECT_TRUE(is_archive_path("x.tar.gz"));
    EXPECT_TRUE(is_archive_path("x.ZIP"));
    EXPECT_TRUE(is_archive_path("x.tgz"));
    EXPECT_FALSE(is_archive_path("x.csv.gz"));
}

// ---------------------------------------------------------------------------------------------
// Archives

struct Member {
    std::string name;
    std::string text;
};

std::vector<Member> read_members(const std::string &path) {
    LibArchiveFile archive(path);
    std::vector<Member> members;
    while (auto name = archive.next_file()) {
        LibArchiveSource source(archive);
        EXPECT_FALSE(source.can_reset());
        members.push_back({*name, read_all(source)});
    }
    return members;
}

class Archives : public ::testing::Test {
protected:
    void SetUp() override {
        _a = sample_text(30000, 5);
        _b = "x,y\n1,2\n";
        const std::string root = _dir.file("tree");
        run_command("mkdir -p " + shell_quote(root + "/sub/empty_dir"));
        _dir.write("tree/a.csv", _a);
        _dir.write("tree/sub/b.csv", _b);
        run_command("cd " + shell_quote(root) + " && ln -s a.csv link.csv && ln sub/b.csv hard.csv && mkfifo pipe");
    }
    // Members in archive order (as tar writes them, the order of the name list).
    std::string tar(const std::string &name, const std::string &flags) {
        const std::string path = _dir.file(name);
        run_command("cd " + shell_quote(_dir.file("tree")) + " && tar " + flags + " -cf " + shell_quote(path) +
                    " a.csv sub link.csv hard.csv pipe");
        return path;
    }
    ScratchDir _dir;
    std::string _a;
    std::string _b;
};

TEST_F(Archives, TarMembersAreTheRegularFilesInOrder) {
    for (const auto &[name, flags] : std::vector<std::pair<std::string, std::string>>{
             {"t.tar", ""}, {"t.tar.gz", "-z"}, {"t.tar.xz", "-J"}, {"t.tar.bz2", "-j"}, {"t.tar.zst", "--zstd"}}) {
        const auto members = read_members(tar(name, flags));
        ASSERT_EQ(members.size(), 2u) << name;
        EXPECT_EQ(members[0].name, "a.csv");
        EXPECT_EQ(members[0].text, _a);
        EXPECT_EQ(members[1].name, "sub/b.csv");
        EXPECT_EQ(members[1].text, _b);
    }
}

TEST_F(Archives, ZipMembers) {
    const std::string path = _dir.file("t.zip");
    run_command("cd " + shell_quote(_dir.file("tree")) + " && zip -q -y -r " + shell_quote(path) + " a.csv sub link.csv");
    const auto members = read_members(path);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].name, "a.csv");
    EXPECT_EQ(members[0].text, _a);
    EXPECT_EQ(members[1].name, "sub/b.csv");
    EXPECT_EQ(members[1].text, _b);
}

TEST_F(Archives, EntryCannotReset) {
    LibArchiveFile archive(tar("r.tar", ""));
    ASSERT_TRUE(archive.next_file());
    EXPECT_EQ(archive.entry_size(), static_cast<std::int64_t>(_a.size()));
    LibArchiveSource source(archive);
    EXPECT_FALSE(source.can_reset());
    EXPECT_THROW(source.reset(), InternalError);
    EXPECT_THROW(source.position(), InternalError);
}

TEST_F(Archives, BadArchivesGiveErrorsNamingTheFile) {
    const std::string missing = _dir.file("missing.tar");
    EXPECT_THAT(error_of([&] { LibArchiveFile archive(missing); }), ::testing::StartsWith(missing + ": "));
    const std::string plain = _dir.write("plain.tar", "this is not an archive at all\n");
    EXPECT_THAT(error_of([&] { read_members(plain); }), ::testing::StartsWith(plain + ": "));
    for (const std::string &name : {std::string("cut.tar.gz"), std::string("cut.tar")}) {
        const std::string whole = read_file(tar(name, name.ends_with(".gz") ? "-z" : ""));
        const std::string cut = _dir.write("short_" + name, whole.substr(0, whole.size() / 3));
        EXPECT_THAT(error_of([&] { read_members(cut); }), ::testing::StartsWith(cut + ": ")) << name;
    }
    std::string damaged = read_file(tar("dmg.tar.gz", "-z"));
    for (std::size_t i = damaged.size() / 2; i < damaged.size() / 2 + 32; ++i) damaged[i] = static_cast<char>(~damaged[i]);
    const std::string corrupt = _dir.write("corrupt.tar.gz", damaged);
    EXPECT_THAT(error_of([&] { read_members(corrupt); }), ::testing::StartsWith(corrupt + ": "));
}

TEST_F(Archives, DecompressionBoundAppliesToMembers) {
    _dir.write("tree/zeros.csv", std::string(12 << 20, '0'));
    const std::string path = _dir.file("bomb.tar.gz");
    run_command("cd " + shell_quote(_dir.file("tree")) + " && tar -czf " + shell_quote(path) + " zeros.csv");
    DecompressionLimits tight;
    tight.max_output_bytes = 1 << 20;
    tight.max_ratio = 20;
    LibArchiveFile archive(path, tight);
    ASSERT_TRUE(archive.next_file());
    LibArchiveSource source(archive);
    EXPECT_THAT(error_of([&] { read_all(source); }), ::testing::StartsWith(path + ": Decompressed data exceeds"));
}

// Filters that libarchive would run as outside programs (lrzip, lzop here) are not enabled: a
// decompressor planted on the PATH is never started.
TEST_F(Archives, NoOutsideDecompressorIsStarted) {
    const std::string bin = _dir.file("bin");
    const std::string marker = _dir.file("started");
    run_command("mkdir -p " + shell_quote(bin));
    for (const char *program : {"lrzip", "lzop", "grzip", "lz4", "zstd", "xz", "gzip", "bzip2"}) {
        _dir.write(std::string("bin/") + program, "#!/bin/sh\n/usr/bin/touch " + shell_quote(marker) + "\n/bin/cat >/dev/null\n");
        run_command("chmod +x " + shell_quote(bin + "/" + program));
    }
    const char *old_path = std::getenv("PATH");
    const std::string saved = old_path ? old_path : "";
    ::setenv("PATH", bin.c_str(), 1);
    const std::string lrzip = _dir.write("x.tar.lrz", std::string("LRZI\x00\x06", 6) + std::string(200, '\x01'));
    const std::string lzop = _dir.write("x.tar.lzo", std::string("\x89LZO\x00\r\n\x1a\n\x10\x30\x20\x80\x09\x40\x02", 16) +
                                                           std::string(200, '\x01'));
    for (const std::string &path : {lrzip, lzop}) EXPECT_THAT(error_of([&] { read_members(path); }), HasSubstr(path + ": "));
    ::setenv("PATH", saved.c_str(), 1);
    EXPECT_FALSE(std::filesystem::exists(marker)) << "an outside decompressor was started";
}

} // namespace
