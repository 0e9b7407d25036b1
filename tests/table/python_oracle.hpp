// Runs one of the Python oracle scripts of tests/table (Python 3 standard library only; the
// interpreter comes from the PYTHON3 environment variable that ctest sets).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace table_test {

// The standard output of `python3 tests/table/<script> <arguments>`; a failing run fails the
// calling test.
inline std::string run_python_oracle(const std::string &script, const std::string &arguments) {
    const char *python = std::getenv("PYTHON3");
    const std::string command = std::string(python && *python ? python : "python3") + " " + VANTREL_SOURCE_DIR +
                                "/tests/table/" + script + " " + arguments;
    std::string output;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return output;
    }
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    EXPECT_EQ(pclose(pipe), 0) << command;
    return output;
}

// A file in the temporary directory, removed when the object goes.
class TempFile {
public:
    explicit TempFile(const std::string &stem) {
        const char *dir = std::getenv("TMPDIR");
        std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/" + stem + "-XXXXXX";
        const int fd = mkstemp(pattern.data());
        if (fd >= 0) close(fd);
        _path = pattern;
    }
    ~TempFile() { std::remove(_path.c_str()); }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    const std::string &path() const { return _path; }
    void write(const std::string &text) const {
        std::ofstream out(_path, std::ios::binary | std::ios::trunc);
        out << text;
    }

private:
    std::string _path;
};

} // namespace table_test
