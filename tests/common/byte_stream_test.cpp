#include "common/byte_stream.hpp"

#include "tests/common/stream_test_support.hpp"

#include <gtest/gtest.h>

#include <cstdio>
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

namespace {

// A source with only the two operations every kind must have: everything else is the base's.
class BareSource final : public Source {
public:
    std::uint64_t try_read(void *, std::uint64_t) override { return 0; }
    void skip(std::uint64_t) override {}
};

class BareSink final : public Sink {
public:
    void write(const void *, std::uint64_t) override {}
    void pwrite(const void *, std::uint64_t, std::uint64_t) override {}
};

std::string write_temp_file(const std::string &name, const std::string &content) {
    std::string path = scratch_path(name);
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

} // namespace

TEST(Source, BaseOperationsRaiseInternalErrors) {
    BareSource source;
    EXPECT_FALSE(source.can_seek());
    EXPECT_FALSE(source.can_reset());
    EXPECT_FALSE(source.can_report_progress());
    EXPECT_FALSE(source.can_report_size());
    EXPECT_FALSE(source.is_memory());
    struct Case {
        std::function<void()> call;
        const char *message;
    };
    const Case cases[] = {
        {[&] { (void)source.position(); }, "[internal error] cannot seek"},
        {[&] { source.set_position(3); }, "[internal error] cannot seek"},
        {[&] { source.reset(); }, "[internal error] cannot reset"},
        {[&] { (void)source.progress(); }, "[internal error] cannot report progress"},
        {[&] { (void)source.size(); }, "[internal error] cannot report size"},
        {[&] { (void)source.read_pointer(1); }, "[internal error] not memory"},
        {[&] { (void)source.pointer(); }, "[internal error] not memory"},
    };
    for (const auto &c : cases) EXPECT_EQ(message_of<InternalError>(c.call), c.message);
    // The fixed-size reads go through read, which reports a short read.
    char byte;
    EXPECT_EQ(message_of<VantrelError>([&] { source.read4(&byte); }), "stream ended early");
}

TEST(Sink, BaseOperationsRaiseInternalErrors) {
    BareSink sink;
    EXPECT_FALSE(sink.can_seek());
    EXPECT_EQ(message_of<InternalError>([&] { (void)sink.position(); }), "[internal error] cannot seek");
    EXPECT_EQ(message_of<InternalError>([&] { sink.set_position(0); }), "[internal error] cannot seek");
}

// ---------------------------------------------------------------------------------------------
// MemorySource

class MemorySourceTest : public testing::Test {
protected:
    // Heap memory of exactly ten bytes, so that the address sanitizer sees any over-read.
    std::unique_ptr<char[]> memory{new char[10]{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}};
    MemorySource source{memory.get(), memory.get() + 10};
};

TEST_F(MemorySourceTest, ReportsEverything) {
    EXPECT_TRUE(source.can_seek());
    EXPECT_TRUE(source.can_reset());
    EXPECT_TRUE(source.can_report_progress());
    EXPECT_TRUE(source.can_report_size());
    EXPECT_TRUE(source.is_memory());
    EXPECT_EQ(source.size(), 10u);
    source.skip(4);
    EXPECT_EQ(source.position(), 4u);
    EXPECT_DOUBLE_EQ(source.progress(), 0.4);
    EXPECT_EQ(source.pointer(), reinterpret_cast<const std::byte *>(memory.get() + 4));
    source.reset();
    EXPECT_EQ(source.position(), 0u);
}

TEST_F(MemorySourceTest, ReadPointerHandsOutTheMemoryItself) {
    EXPECT_EQ(source.read_pointer(3), reinterpret_cast<const std::byte *>(memory.get()));
    EXPECT_EQ(source.read_pointer(7), reinterpret_cast<const std::byte *>(memory.get() + 3));
    EXPECT_EQ(source.position(), 10u);
    EXPECT_EQ(source.read_pointer(0), reinterpret_cast<const std::byte *>(memory.get() + 10));
    EXPECT_EQ(message_of<std::runtime_error>([&] { source.read_pointer(1); }), "read past end of file");
}

TEST_F(MemorySourceTest, FixedSizeReadsLoadUnalignedValues) {
    source.skip(1);
    std::uint32_t four;
    source.read4(&four);
    std::uint32_t expected;
    std::memcpy(&expected, memory.get() + 1, 4);
    EXPECT_EQ(four, expected);
    std::uint64_t eight;
    EXPECT_EQ(message_of<std::runtime_error>([&] { source.read8(&eight); }), "read past end of file");
    // A failed read leaves the position where it was.
    EXPECT_EQ(source.position(), 5u);
}

TEST_F(MemorySourceTest, PositionAtTheEndAndBeyond) {
    source.set_position(10);
    char byte;
    EXPECT_EQ(message_of<std::runtime_error>([&] { source.read1(&byte); }), "read past end of file");
    EXPECT_EQ(message_of<std::runtime_error>([&] { source.set_position(11); }), "read past end of file");
    // The position stays where it was set, so later reads fail the same way.
    EXPECT_EQ(source.position(), 11u);
    EXPECT_EQ(message_of<std::runtime_error>([&] { source.read1(&byte); }), "read past end of file");
    EXPECT_EQ(message_of<std::runtime_error>([&] { source.set_position(~std::uint64_t(0)); }),
              "read before start of file");
    source.reset();
    source.read1(&byte);
    EXPECT_EQ(byte, '0');
}

TEST_F(MemorySourceTest, TryReadStopsAtTheEnd) {
    source.set_position(4);
    char buffer[20];
    EXPECT_EQ(source.try_read(buffer, 20), 6u);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(source.try_read(buffer, 20), 0u);
}

TEST_F(MemorySourceTest, SkipPastTheEndFailsOnTheNextRead) {
    source.skip(std::uint64_t(1) << 62);
    source.skip(std::uint64_t(1) << 63); // saturates instead of wrapping back into the range
    char byte;
    EXPECT_EQ(message_of<std::runtime_error>([&] { source.read1(&byte); }), "read past end of file");
    EXPECT_EQ(message_of<std::runtime_error>([&] { source.read(&byte, 0); }), "read past end of file");
}

TEST(MemorySource, ConstructorAssertions) {
    char memory[4];
    EXPECT_EQ(message_of<AssertionFailureError>([] { MemorySource(nullptr, nullptr); }),
              "[internal error] Assertion failed: pointer != nullptr");
    EXPECT_EQ(message_of<AssertionFailureError>([&] { MemorySource(memory + 2, memory); }),
              "[internal error] Assertion failed: end >= pointer");
    MemorySource empty(memory, memory);
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_EQ(empty.try_read(memory, 4), 0u);
}

// ---------------------------------------------------------------------------------------------
// FileSource

TEST(FileSource, EmptyFile) {
    FileSource source(write_temp_file("empty", ""));
    EXPECT_EQ(source.size(), 0u);
    EXPECT_FALSE(source.can_report_progress());
    char byte;
    EXPECT_EQ(source.try_read(&byte, 1), 0u);
    EXPECT_EQ(message_of<VantrelError>([&] { source.read(&byte, 1); }), "stream ended early");
}

TEST(FileSource, ReadsSeeksAndReports) {
    FileSource source(write_temp_file("digits", "0123456789"));
    EXPECT_TRUE(source.can_seek());
    EXPECT_TRUE(source.can_reset());
    EXPECT_TRUE(source.can_report_size());
    EXPECT_TRUE(source.can_report_progress());
    EXPECT_FALSE(source.is_memory());
    EXPECT_EQ(source.size(), 10u);
    char buffer[16] = {};
    source.read(buffer, 3);
    EXPECT_EQ(std::string(buffer, 3), "012");
    source.skip(2);
    EXPECT_EQ(source.position(), 5u);
    EXPECT_DOUBLE_EQ(source.progress(), 0.5);
    std::uint16_t two;
    source.read2(&two);
    EXPECT_EQ(two, '5' | ('6' << 8));
    EXPECT_EQ(source.try_read(buffer, 16), 3u);
    EXPECT_EQ(std::string(buffer, 3), "789");
    source.set_position(8);
    source.read1(buffer);
    EXPECT_EQ(buffer[0], '8');
    source.reset();
    source.read1(buffer);
    EXPECT_EQ(buffer[0], '0');
    // Skipping beyond the end is allowed; the next read finds nothing.
    source.skip(100);
    EXPECT_EQ(source.try_read(buffer, 1), 0u);
}

TEST(FileSource, MissingFileNamesThePath) {
    std::string path = scratch_path("no_such_file");
    std::string message = message_of<VantrelError>([&] { FileSource source(path); });
    EXPECT_EQ(message, "Error opening file \"" + path + "\":No such file or directory");
}

TEST(FileSource, HasNoMemory) {
    FileSource source(write_temp_file("x", "x"));
    EXPECT_EQ(message_of<InternalError>([&] { source.read_pointer(1); }), "[internal error] Unreachable");
}

// ---------------------------------------------------------------------------------------------
// StdSource and StdSink

TEST(StdSource, CapabilitiesFollowTheFlags) {
    std::istringstream stream("0123456789");
    StdSource plain(stream, StdSource::NONE);
    EXPECT_FALSE(plain.can_seek());
    EXPECT_FALSE(plain.can_reset());
    EXPECT_FALSE(plain.can_report_progress());
    EXPECT_FALSE(plain.can_report_size());
    EXPECT_EQ(message_of<InternalError>([&] { (void)plain.position(); }), "[internal error] cannot seek");
    EXPECT_EQ(message_of<InternalError>([&] { plain.reset(); }), "[internal error] cannot reset");
    EXPECT_EQ(message_of<InternalError>([&] { (void)plain.size(); }), "[internal error] cannot report size");
    EXPECT_EQ(message_of<InternalError>([&] { (void)plain.progress(); }), "[internal error] cannot report progress");

    std::istringstream again("0123456789");
    StdSource resettable(again, StdSource::CAN_RESET);
    char buffer[4];
    resettable.read(buffer, 4);
    resettable.reset();
    resettable.read(buffer, 1);
    EXPECT_EQ(buffer[0], '0');
    EXPECT_EQ(message_of<InternalError>([&] { (void)resettable.position(); }), "[internal error] cannot seek");
}

TEST(StdSource, SeekableStreamMeasuresItsEnd) {
    std::istringstream stream("0123456789");
    char skipped[2];
    stream.read(skipped, 2);
    StdSource source(stream, StdSource::CAN_SEEK);
    EXPECT_TRUE(source.can_reset());
    EXPECT_EQ(source.size(), 10u);
    // Measuring the end leaves the read position where it was.
    EXPECT_EQ(source.position(), 2u);
    EXPECT_DOUBLE_EQ(source.progress(), 0.2);
    source.set_position(7);
    char byte;
    source.read1(&byte);
    EXPECT_EQ(byte, '7');
    source.skip(1);
    EXPECT_EQ(source.position(), 9u);
}

TEST(StdSource, ShortReads) {
    std::string thirty(30, 'x');
    std::istringstream stream(thirty + "");
    StdSource source(stream, StdSource::NONE);
    std::vector<char> buffer(100);
    EXPECT_EQ(source.try_read(buffer.data(), 100), 30u);
    // The stream's state was cleared: it is still usable.
    EXPECT_TRUE(stream.good());

    std::istringstream other(thirty);
    StdSource strict(other, StdSource::NONE);
    EXPECT_THROW(strict.read(buffer.data(), 100), std::ios_base::failure);

    std::istringstream third(thirty);
    StdSource skipping(third, StdSource::NONE);
    EXPECT_THROW(skipping.skip(31), std::ios_base::failure);
}

TEST(StdSource, FailedStreamThrowsAtOnce) {
    std::istringstream stream("x");
    stream.setstate(std::ios_base::failbit);
    EXPECT_THROW(StdSource(stream, StdSource::NONE), std::ios_base::failure);
}

TEST(StdSink, WritesAndSeeks) {
    std::ostringstream stream;
    StdSink sink(stream);
    EXPECT_TRUE(sink.can_seek());
    sink.write("abcdef", 6);
    EXPECT_EQ(sink.position(), 6u);
    sink.set_position(2);
    sink.write("XY", 2);
    sink.set_position(6);
    sink.write("g", 1);
    EXPECT_EQ(stream.str(), "abXYefg");
    EXPECT_EQ(message_of<InternalError>([&] { sink.pwrite("z", 1, 0); }), "[internal error] Unreachable");
}
