// Helpers shared by the tests of the byte streams, encodings and files.
#pragma once

#include "common/input_stream.hpp"
#include "common/output_stream.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace stream_test {

// Runs f and returns the message of the exception of type E it throws ("" when none).
template <class E>
std::string message_of(const std::function<void()> &f) {
    try {
        f();
    } catch (const E &e) {
        return e.what();
    }
    return "";
}

// The bytes as "04 00 ..." so that a failure shows where they differ.
inline std::string hex(const std::string &bytes) {
    std::string text;
    for (unsigned char b : bytes) {
        char piece[4];
        std::snprintf(piece, sizeof piece, text.empty() ? "%02X" : " %02X", b);
        text += piece;
    }
    return text;
}

// Bytes from hexadecimal text ("04 00 ...").
inline std::string unhex(const std::string &text) {
    std::string bytes;
    std::istringstream in(text);
    std::string piece;
    while (in >> piece) bytes += static_cast<char>(std::stoi(piece, nullptr, 16));
    return bytes;
}

// The bytes an output stream of the format writes.
inline std::string encode(Vantrel::IO::Format format, const std::function<void(Vantrel::IO::OutputStream &)> &write) {
    std::ostringstream bytes;
    Vantrel::IO::StdSink sink(bytes);
    Vantrel::IO::OutputStream stream(sink, format);
    write(stream);
    return bytes.str();
}

// Heap memory of exactly the data's size, so that the address sanitizer catches any over-read.
struct Memory {
    explicit Memory(const std::string &bytes)
        : size(bytes.size()), data(new char[bytes.size() ? bytes.size() : 1]) {
        std::memcpy(data.get(), bytes.data(), bytes.size());
    }
    std::size_t size;
    std::unique_ptr<char[]> data;
    Vantrel::IO::MemorySource source() const { return Vantrel::IO::MemorySource(data.get(), data.get() + size); }
};

// A directory of this test process's own, removed when the process ends.
inline const std::filesystem::path &scratch_dir() {
    struct Scratch {
        Scratch() {
            std::string pattern = testing::TempDir() + "vantrel_streams_XXXXXX";
            if (!::mkdtemp(pattern.data())) std::abort();
            path = pattern;
        }
        ~Scratch() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
        std::filesystem::path path;
    };
    static Scratch scratch;
    return scratch.path;
}

inline std::string scratch_path(const std::string &name) { return (scratch_dir() / name).string(); }

} // namespace stream_test
