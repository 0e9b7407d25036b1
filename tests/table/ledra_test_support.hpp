// Helpers shared by the tests of Ledra files, detail tables and table hashes.
#pragma once

#include "table/calendar/calendar_manager.hpp"
#include "table/detail_table.hpp"
#include "table/ledra_format.hpp"
#include "table/ledra_writer.hpp"

#include "common/env.hpp"
#include "common/file_sink.hpp"
#include "common/logger.hpp"

#include "tests/common/stream_test_support.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace ledra_test {

using namespace Vantrel;
using namespace Vantrel::Table;

inline std::string read_bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void write_bytes(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A new path in the test process's scratch directory.
inline std::string new_path(const std::string &stem) {
    static std::atomic<int> counter{0};
    return stream_test::scratch_path(stem + "_" + std::to_string(counter++) + ".ledra");
}

inline Logger quiet_logger() { return Logger(Logger::discard_sink); }

inline TableProperties locale_properties(const std::string &locale = "en_US") {
    TableProperties properties;
    properties.set_locale(locale);
    return properties;
}

// The cells as bytes in memory.
template <class T>
std::string cells_of(const std::vector<T> &values) {
    return std::string(reinterpret_cast<const char *>(values.data()), values.size() * sizeof(T));
}

// A column whose cell writer hands over the given bytes.
inline ColumnToWrite column_to_write(const std::string &name, ColumnType type, std::string cells,
                                     const RawStringTable *strings = nullptr,
                                     const ColumnProperties *properties = nullptr) {
    ColumnToWrite c;
    c.name = Name(name);
    c.type = std::move(type);
    c.string_table = strings;
    c.column_properties = properties;
    c.write_cells = [cells = std::move(cells)](BytesWriters &out) { out.write_bytes(cells.size(), cells.data()); };
    return c;
}

struct WriteOptions {
    NameStringMap diagnostics;
    bool store_log = false;
    std::optional<std::string> existing_hash;
    std::function<void()> on_done;
};

// Writes the file through a FileSink with a quiet logger; returns its bytes.
inline std::string write_file(const std::string &path, unsigned rows, const std::vector<ColumnToWrite> &columns,
                              const TableProperties &properties, const WriteOptions &options = {}) {
    Env env(quiet_logger());
    IO::FileSink sink(path);
    write_detail_helper(rows, path, columns, properties, options.diagnostics, options.store_log, false,
                        options.existing_hash, sink, env, options.on_done, env.logger);
    return read_bytes(path);
}

inline std::string diagnostic(const DetailTable &table, const std::string &name) {
    auto entries = table.diagnostics();
    auto it = entries.find(Name(name));
    return it == entries.end() ? std::string() : std::string(it->second);
}

inline std::string file_hash(const std::string &path) {
    DetailTable table(path, nullptr, quiet_logger());
    return diagnostic(table, Ledra::HASH_DIAGNOSTIC);
}

// The text of the exception f throws ("" when none).
inline std::string error_text(const std::function<void()> &f) {
    try {
        f();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "";
}

inline std::string python() {
    const char *p = std::getenv("PYTHON3");
    return p && *p ? p : "python3";
}

// Runs the independent reader on the file with the expectations; returns its exit status and
// its output.
inline std::pair<int, std::string> run_reader(const std::string &path, const std::string &expected_json) {
    const std::string expected_path = path + ".expected.json";
    const std::string output_path = path + ".reader.txt";
    write_bytes(expected_path, expected_json);
    const std::string command = python() + " " + VANTREL_SOURCE_DIR + "/tests/table/ledra_reader.py " + path + " " +
                                expected_path + " > " + output_path + " 2>&1";
    const int status = std::system(command.c_str());
    return {status, read_bytes(output_path)};
}

} // namespace ledra_test
