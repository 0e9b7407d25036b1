// Helpers of the reader tests: scratch directories, running Python and system tools, lexing a
// byte string, and a logger that keeps its entries.
#pragma once

#include "reader/text_lexer.hpp"

#include "common/byte_stream.hpp"
#include "common/logger.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace VantrelTest {

// A fresh directory under the test temporary directory, removed with the object.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = ::testing::TempDir() + "vantrel-reader-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        const char *made = ::mkdtemp(buffer.data());
        if (!made) throw std::runtime_error("mkdtemp failed");
        _path = made;
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    const std::string &path() const { return _path; }
    std::string file(const std::string &name) const { return _path + "/" + name; }
    std::string write(const std::string &name, const std::string &bytes) const {
        const std::string p = file(name);
        std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return p;
    }

private:
    std::string _path;
};

inline std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline std::string shell_quote(const std::string &text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

// Runs a shell command and returns its standard output; fails the test on a non-zero status.
inline std::string run_command(const std::string &command) {
    std::FILE *pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return {};
    }
    std::string output;
    std::array<char, 65536> buffer;
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    EXPECT_EQ(status, 0) << command;
    return output;
}

// The interpreter that ctest names in PYTHON3; empty outside ctest.
inline std::string python3() {
    const char *python = std::getenv("PYTHON3");
    return python && *python ? python : "";
}

// Writes the script into the directory and runs it with the arguments; its standard output.
inline std::string run_python(const ScratchDir &dir, const std::string &script, const std::string &arguments = {}) {
    const std::string path = dir.write("oracle.py", script);
    return run_command(shell_quote(python3()) + " " + shell_quote(path) + " " + arguments);
}

// A logger whose entries are kept and not printed.
inline Vantrel::Logger quiet_logger() { return Vantrel::Logger(Vantrel::Logger::discard_sink); }

// "LEVEL: message" of every entry, in order.
inline std::vector<std::string> log_lines(const Vantrel::Logger &logger) {
    std::vector<std::string> lines;
    for (const auto &entry : logger.entries())
        lines.push_back(Vantrel::log_level_to_string(entry.level) + ": " + entry.message);
    return lines;
}

inline bool log_contains(const Vantrel::Logger &logger, const std::string &text) {
    for (const auto &entry : logger.entries())
        if (entry.message.find(text) != std::string::npos) return true;
    return false;
}

using Records = std::vector<std::vector<std::string>>;

struct LexResult {
    Records records;
    std::vector<std::int32_t> record_lines;
    std::vector<std::string> log;
};

// Every record of the bytes as the lexer cuts them (the empty field that ends an input after its
// last line end is left out).
inline LexResult lex_all(const std::string &bytes, Vantrel::Reader::TextLexerOptions options) {
    Vantrel::IO::MemorySource source(bytes.data(), bytes.data() + bytes.size());
    Vantrel::Logger logger = quiet_logger();
    Vantrel::Reader::TextLexer lexer(source, "input.csv", std::move(options), logger);
    LexResult result;
    std::vector<std::string> record;
    std::int32_t record_line = 0;
    while (lexer.next_field()) {
        if (record.empty()) record_line = lexer.field_line.load();
        record.emplace_back(lexer.text());
        if (lexer.end_of_record) {
            const bool final_empty = lexer.end_of_input && record.size() == 1 && record[0].empty() && !lexer.quoted;
            if (!final_empty) {
                result.records.push_back(std::move(record));
                result.record_lines.push_back(record_line);
            }
            record.clear();
        }
    }
    EXPECT_FALSE(lexer.next_field());
    result.log = log_lines(logger);
    return result;
}

} // namespace VantrelTest
