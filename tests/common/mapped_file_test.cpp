#include "common/binary_string.hpp"
#include "common/file_sink.hpp"
#include "common/mapped_file.hpp"
#include "common/varint.hpp"

#include "tests/common/stream_test_support.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace Vantrel;
using namespace Vantrel::IO;
using namespace stream_test;
namespace fs = std::filesystem;

namespace {

std::string temp_file(const std::string &name, const std::string &content) {
    std::string path = scratch_path(name);
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

std::string view(const MappedFile &file) {
    return std::string(reinterpret_cast<const char *>(file.const_data()), file.size());
}

} // namespace

TEST(MappedFile, MapsTheWholeFile) {
    MappedFile file(temp_file("ten", "0123456789"), MappedFile::READ_ONLY);
    EXPECT_EQ(file.end() - file.const_data(), 10);
    EXPECT_EQ(view(file), "0123456789");
}

TEST(MappedFile, EmptyFileCannotBeMapped) {
    std::string path = temp_file("empty", "");
    std::string message = message_of<MappedFileOpenError>([&] { MappedFile(path, MappedFile::READ_ONLY); });
    EXPECT_EQ(message.rfind("Cannot open \"" + path + "\": ", 0), 0u) << message;
}

TEST(MappedFile, MissingFile) {
    std::string path = scratch_path("missing");
    EXPECT_EQ(message_of<MappedFileOpenError>([&] { MappedFile(path, MappedFile::READ_ONLY); }),
              "Cannot open \"" + path + "\": No such file or directory");
}

TEST(MappedFile, UnknownModeAndEmptyHandle) {
    std::string path = temp_file("mode", "x");
    EXPECT_EQ(message_of<InternalError>([&] { MappedFile(path, static_cast<MappedFile::mapmode>(7)); }),
              "[internal error] mapmode");
    MappedFile none;
    EXPECT_EQ(message_of<AssertionFailureError>([&] { (void)none.const_data(); }),
              "[internal error] Assertion failed: _data");
    EXPECT_EQ(message_of<AssertionFailureError>([&] { (void)none.end(); }), "[internal error] Assertion failed: _data");
}

TEST(MappedFile, CopiesShareOneMapping) {
    MappedFile copy;
    const std::byte *address = nullptr;
    {
        MappedFile original(temp_file("shared", "shared bytes"), MappedFile::READ_ONLY);
        copy = original;
        address = original.const_data();
        EXPECT_EQ(copy.const_data(), address);
    }
    // The view stays valid until the last copy is gone.
    EXPECT_EQ(copy.const_data(), address);
    EXPECT_EQ(view(copy), "shared bytes");
}

TEST(MappedFile, ReadWriteChangesTheFile) {
    std::string path = temp_file("rw", "abcd");
    {
        MappedFile file(path, MappedFile::READ_WRITE);
        std::memcpy(file.data(), "XY", 2);
    }
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "XYcd");
    MappedFile read_only(path, MappedFile::READ_ONLY);
    EXPECT_THROW((void)read_only.data(), AssertionFailureError);
}

// A mapped file keeps its content while a file sink replaces the file under it.
TEST(MappedFile, SurvivesReplacementByAFileSink) {
    std::string path = temp_file("replaced", "old content");
    MappedFile old(path, MappedFile::READ_ONLY);
    FileSink sink(path);
    sink.write("new", 3);
    sink.commit();
    EXPECT_EQ(view(old), "old content");
    EXPECT_EQ(view(MappedFile(path, MappedFile::READ_ONLY)), "new");
}

// The road of the stored tables: written through a file sink in the local encoding, read back
// in place from the mapping.
TEST(MappedFile, LocalStreamWrittenByAFileSinkReadInPlace) {
    std::string path = scratch_path("stream.bin");
    std::vector<std::uint64_t> numbers(300000);
    for (std::size_t i = 0; i < numbers.size(); ++i) numbers[i] = i * i;
    {
        FileSink sink(path);
        OutputStream out(sink, Format::LOCAL);
        out.begin_block(0);
        binwrite_string(out, "header");
        binwrite_varint(out, static_cast<std::uint32_t>(numbers.size()));
        out.write(numbers.data(), 8, numbers.size());
        out.end_block();
        binwrite_string(out, "after");
        sink.commit();
    }
    MappedFile file(path, MappedFile::READ_ONLY);
    MemorySource source(file.const_data(), file.end());
    InputStream in(source, Format::LOCAL);
    in.begin_block();
    EXPECT_STREQ(binread_cstr_const(in), "header");
    std::uint32_t count = binread_varint(in);
    in.check_remaining(count, 8, "numbers");
    const std::byte *stored = in.read_const(8, count);
    ASSERT_EQ(count, numbers.size());
    EXPECT_EQ(0, std::memcmp(stored, numbers.data(), numbers.size() * 8));
    in.end_block();
    EXPECT_EQ(binread_string(in), "after");
    EXPECT_EQ(source.position(), file.size());
    fs::remove(path);
}
