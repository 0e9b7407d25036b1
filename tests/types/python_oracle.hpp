// Runs a Python 3 script (the interpreter that ctest names in PYTHON3) and reads its output.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace VantrelTest {

class PythonOracle {
public:
    // Writes the script to a temporary file and starts it; its standard output is read back
    // through stream().
    explicit PythonOracle(const std::string &script) {
        const char *python = std::getenv("PYTHON3");
        std::string interpreter = python && *python ? python : "python3";
        char path[] = "/tmp/vantrel-oracle-XXXXXX";
        int fd = mkstemp(path);
        if (fd < 0) return;
        _script_path = path;
        ::close(fd);
        std::ofstream(_script_path) << script;
        const std::string command = "'" + interpreter + "' '" + _script_path + "'";
        _pipe = popen(command.c_str(), "r");
    }
    ~PythonOracle() {
        if (_pipe) pclose(_pipe);
        if (!_script_path.empty()) std::remove(_script_path.c_str());
    }
    PythonOracle(const PythonOracle &) = delete;
    PythonOracle &operator=(const PythonOracle &) = delete;

    std::FILE *stream() const { return _pipe; }
    // The exit status once the output has been read to its end.
    int finish() {
        int status = _pipe ? pclose(_pipe) : -1;
        _pipe = nullptr;
        return status;
    }

private:
    std::string _script_path;
    std::FILE *_pipe = nullptr;
};

} // namespace VantrelTest
