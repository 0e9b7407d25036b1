// Runs the Python oracles of the expression-semantics tests (with the interpreter that ctest names
// in PYTHON3) and reads the lines they print.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace expression_semantics_test {

// The Python 3 interpreter to run: PYTHON3 when set, else python3 from the PATH.
inline std::string python3_interpreter() {
    const char *python = std::getenv("PYTHON3");
    return python && *python ? python : "python3";
}

// The lines a shell command prints (without their line ends); a failed exit fails the test.
inline std::vector<std::string> command_output_lines(const std::string &command) {
    std::vector<std::string> lines;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return lines;
    }
    std::string line;
    char buffer[65536];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        line += buffer;
        if (line.empty() || line.back() != '\n') continue;
        line.pop_back();
        lines.push_back(std::move(line));
        line.clear();
    }
    if (!line.empty()) lines.push_back(std::move(line));
    EXPECT_EQ(pclose(pipe), 0) << command;
    return lines;
}

// The lines that tests/expression_semantics/<script> prints for the arguments.
inline std::vector<std::string> oracle_script_lines(const std::string &script, const std::string &arguments) {
    return command_output_lines(python3_interpreter() + " " + VANTREL_SOURCE_DIR + "/tests/expression_semantics/" +
                                script + " " + arguments);
}

} // namespace expression_semantics_test
