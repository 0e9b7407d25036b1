#include "common/file_sink.hpp"

#include "tests/common/stream_test_support.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Vantrel;
using namespace Vantrel::IO;
using namespace stream_test;
namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path &path, const std::string &content) {
    std::ofstream(path, std::ios::binary) << content;
}

class FileSinkTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = scratch_path("sink_XXXXXX");
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        target = dir / "t.bin";
    }
    void TearDown() override { fs::remove_all(dir); }

    std::set<std::string> names() const {
        std::set<std::string> result;
        for (const auto &entry : fs::directory_iterator(dir)) result.insert(entry.path().filename().string());
        return result;
    }

    fs::path dir;
    fs::path target;
};

constexpr std::size_t KiB = 1024;
constexpr std::size_t MiB = 1024 * 1024;

} // namespace

TEST_F(FileSinkTest, CommitCreatesTheTargetAndLeavesNoTemporaryFile) {
    FileSink sink(target.string());
    sink.write("hello", 5);
    EXPECT_FALSE(fs::exists(target));
    sink.commit();
    EXPECT_TRUE(sink.is_committed());
    EXPECT_EQ(read_file(target), "hello");
    EXPECT_EQ(names(), std::set<std::string>{"t.bin"});
}

TEST_F(FileSinkTest, TemporaryFileSitsNextToTheTarget) {
    FileSink sink(target.string());
    fs::path temp(sink.temp_path());
    EXPECT_EQ(temp.parent_path(), dir);
    EXPECT_TRUE(std::regex_match(temp.filename().string(), std::regex(R"(t\.bin\.tmp-[0-9a-f]{8})")))
        << temp;
    EXPECT_TRUE(fs::is_regular_file(temp));
}

TEST_F(FileSinkTest, CommitReplacesAnExistingTarget) {
    write_file(target, "old content that is longer");
    FileSink sink(target.string());
    sink.write("new", 3);
    sink.commit();
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(names(), std::set<std::string>{"t.bin"});
}

TEST_F(FileSinkTest, DestroyingWithoutCommitLeavesNoTrace) {
    write_file(target, "old");
    {
        FileSink sink(target.string());
        sink.write(std::string(3 * MiB, 'x').data(), 3 * MiB);
    }
    EXPECT_EQ(read_file(target), "old");
    EXPECT_EQ(names(), std::set<std::string>{"t.bin"});
}

TEST_F(FileSinkTest, SecondCommitDoesNothingAndOtherOperationsFail) {
    FileSink sink(target.string());
    sink.write("a", 1);
    sink.commit();
    sink.commit();
    EXPECT_EQ(read_file(target), "a");
    const std::string expected = "[internal error] Assertion failed: _data";
    EXPECT_EQ(message_of<AssertionFailureError>([&] { sink.write("b", 1); }), expected);
    EXPECT_EQ(message_of<AssertionFailureError>([&] { sink.pwrite("b", 1, 0); }), expected);
    EXPECT_EQ(message_of<AssertionFailureError>([&] { (void)sink.position(); }), expected);
    EXPECT_EQ(message_of<AssertionFailureError>([&] { sink.set_position(0); }), expected);
}

TEST_F(FileSinkTest, MissingDirectoryIsNamedInTheError) {
    fs::path missing = dir / "missing" / "t.bin";
    std::string message = message_of<VantrelError>([&] { FileSink sink(missing.string()); });
    std::regex expected("Could not open file '" + (dir / "missing").string() +
                        R"(/t\.bin\.tmp-[0-9a-f]{8}' for output because the directory does not exist\.)");
    EXPECT_TRUE(std::regex_match(message, expected)) << message;
}

TEST_F(FileSinkTest, BufferFillsExactlyBeforeItFlushes) {
    FileSink sink(target.string());
    const fs::path temp(sink.temp_path());
    std::vector<char> bytes(MiB, 'b');
    struct Step {
        std::size_t n;
        std::uintmax_t on_disk;
        std::size_t buffered;
    };
    // 400 KiB + 624 KiB fill the 1 MiB buffer exactly and stay in it; the next byte flushes.
    const Step steps[] = {{400 * KiB, 0, 400 * KiB}, {624 * KiB, 0, MiB}, {1, MiB, 1}};
    for (const auto &step : steps) {
        sink.write(bytes.data(), step.n);
        EXPECT_EQ(fs::file_size(temp), step.on_disk) << step.n;
        EXPECT_EQ(sink.buffered(), step.buffered) << step.n;
    }
}

TEST_F(FileSinkTest, LargeWritesBypassTheBuffer) {
    FileSink sink(target.string());
    const fs::path temp(sink.temp_path());
    std::string big(MiB, 'B');
    sink.write(big.data(), big.size());
    EXPECT_EQ(fs::file_size(temp), MiB);
    EXPECT_EQ(sink.buffered(), 0u);
    // With bytes buffered, a large write flushes them first and then goes straight out.
    sink.write("ab", 2);
    sink.write(big.data(), big.size());
    EXPECT_EQ(fs::file_size(temp), 2 * MiB + 2);
    EXPECT_EQ(sink.buffered(), 0u);
    sink.commit();
    EXPECT_EQ(read_file(target), big + "ab" + big);
}

TEST_F(FileSinkTest, EmptyWritesChangeNothing) {
    FileSink sink(target.string());
    sink.write(nullptr, 0);
    sink.pwrite(nullptr, 0, 5);
    EXPECT_EQ(sink.buffered(), 0u);
    EXPECT_EQ(sink.position(), 0u);
    sink.commit();
    EXPECT_EQ(fs::file_size(target), 0u);
}

TEST_F(FileSinkTest, PositionFlushesTheBuffer) {
    FileSink sink(target.string());
    sink.write("0123456789", 10);
    EXPECT_EQ(sink.buffered(), 10u);
    EXPECT_EQ(sink.position(), 10u);
    EXPECT_EQ(sink.buffered(), 0u);
    EXPECT_EQ(fs::file_size(sink.temp_path()), 10u);
}

TEST_F(FileSinkTest, SetPositionAndPwritePatchEarlierBytes) {
    FileSink sink(target.string());
    sink.write("abcdef", 6);
    sink.set_position(2);
    sink.write("XY", 2);
    sink.set_position(6);
    sink.write("gh", 2);
    // Straight into the file: the buffered "gh" is not affected.
    sink.pwrite("Z", 1, 0);
    sink.commit();
    EXPECT_EQ(read_file(target), "ZbXYefgh");
}

TEST_F(FileSinkTest, ModeOfTheNewFile) {
    mode_t old_mask = ::umask(022);
    {
        FileSink sink(target.string(), 0600);
        sink.commit();
    }
    ::umask(old_mask);
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(FileSinkTest, FailedReplacementKeepsTheTargetAndRemovesTheTemporaryFile) {
    fs::create_directory(target);
    write_file(target / "inside", "x");
    FileSink sink(target.string());
    sink.write("new", 3);
    std::string message = message_of<VantrelError>([&] { sink.commit(); });
    EXPECT_EQ(message.rfind("Error replacing file:", 0), 0u) << message;
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(names(), std::set<std::string>{"t.bin"});
}

TEST_F(FileSinkTest, ReaderOfTheOldFileKeepsItsContent) {
    write_file(target, "old!");
    std::ifstream reader(target, std::ios::binary);
    FileSink sink(target.string());
    sink.write("new", 3);
    sink.commit();
    std::string seen(std::istreambuf_iterator<char>(reader), {});
    EXPECT_EQ(seen, "old!");
    EXPECT_EQ(read_file(target), "new");
}

// Only this target's own stale backups go: exactly "<name>.tmp.in-use-" and eight lower-case
// hexadecimal digits, regular files only. Anything else in the directory stays.
TEST_F(FileSinkTest, ClearsOnlyItsOwnStaleBackups) {
    fs::path outside = fs::path(dir) / "elsewhere";
    fs::create_directory(outside);
    write_file(outside / "precious", "keep");
    const std::vector<std::string> kept = {
        "t.bin.tmp.in-use-XYZ",       "t.bin.tmp.in-use-0123abcd0", "t.bin.tmp.in-use-0123ABCD",
        "other.tmp.in-use-0123abcd", "t.bin.tmp-0123abcd",         "xt.bin.tmp.in-use-0123abcd",
    };
    for (const auto &name : kept) write_file(dir / name, "k");
    write_file(dir / "t.bin.tmp.in-use-0123abcd", "stale");
    fs::create_symlink(outside / "precious", dir / "t.bin.tmp.in-use-89abcdef");
    fs::create_directory(dir / "t.bin.tmp.in-use-aaaaaaaa");

    FileSink sink(target.string());
    std::set<std::string> expected(kept.begin(), kept.end());
    expected.insert({"elsewhere", "t.bin.tmp.in-use-89abcdef", "t.bin.tmp.in-use-aaaaaaaa",
                     fs::path(sink.temp_path()).filename().string()});
    EXPECT_EQ(names(), expected);
    EXPECT_EQ(read_file(outside / "precious"), "keep");
}

// A writer killed in the middle of its output leaves the old target whole. The child writes
// several megabytes (much of it already flushed to its temporary file), reports, and waits to be
// killed.
TEST_F(FileSinkTest, CrashMidWriteLeavesTheOldFileIntact) {
    const std::string old_content = "the old, complete file";
    write_file(target, old_content);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        try {
            FileSink sink(target.string());
            std::string chunk(MiB / 2, 'n');
            for (int i = 0; i < 7; ++i) sink.write(chunk.data(), chunk.size());
            char flag = 'r';
            if (::write(ready[1], &flag, 1) != 1) ::_exit(2);
            for (;;) ::pause();
        } catch (...) {
            ::_exit(3);
        }
    }
    ::close(ready[1]);
    char flag = 0;
    ASSERT_EQ(::read(ready[0], &flag, 1), 1);
    ::close(ready[0]);
    // The child is mid-write: its temporary file holds flushed bytes, the target is untouched.
    std::vector<fs::path> temps;
    for (const auto &entry : fs::directory_iterator(dir))
        if (entry.path().filename() != "t.bin") temps.push_back(entry.path());
    ASSERT_EQ(temps.size(), 1u);
    EXPECT_GE(fs::file_size(temps[0]), 3 * MiB);

    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(read_file(target), old_content);

    // A later writer still replaces the target normally.
    FileSink sink(target.string());
    sink.write("next", 4);
    sink.commit();
    EXPECT_EQ(read_file(target), "next");
}
