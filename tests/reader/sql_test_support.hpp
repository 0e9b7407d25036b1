// Helpers of the SQL reader tests: an environment, reader options, SQLite files made with the
// library itself, and reading a reader's table as lines.
#pragma once

#include "reader/sql_reader.hpp"

#include "tests/reader/table_lines.hpp"

#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace VantrelTest {

struct SqlEnv {
    Vantrel::Logger logger = quiet_logger();
    Vantrel::ExpressionSemantics::Env env{logger, nullptr, "", nullptr};
};

inline Vantrel::Reader::SqlReaderOptions sql_options(const std::string &connect, const std::string &query,
                                                      std::vector<Vantrel::SDL::SDLValue> parameters = {}) {
    Vantrel::Reader::SqlReaderOptions options;
    options.connect_options.connect = Vantrel::Reader::SqlConnectOptions::connect_string_t{connect};
    Vantrel::Reader::SqlReaderOptions::query_t q;
    q.query = Vantrel::SDL::SDLValue(Vantrel::Origin("flow.dfg", 1, 1), query);
    q.parameters = std::move(parameters);
    options.query = std::move(q);
    return options;
}

// A SQLite database file holding what the statements make.
inline void make_sqlite(const std::string &path, const std::string &sql) {
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot make " + path);
    char *message = nullptr;
    const int status = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    const std::string text = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    if (status != SQLITE_OK) throw std::runtime_error("SQLite: " + text);
}

// The reader's table as lines, or "error " and the message.
inline std::vector<std::string> read_lines(Vantrel::Reader::SqlReader reader, Vantrel::Logger &logger) {
    try {
        Vantrel::ChunkTable::ChunkTable table = reader.read(logger);
        const auto released = release_table(table);
        return table_lines(released);
    } catch (const Vantrel::VantrelError &e) {
        return {"error " + e.full_message()};
    }
}

// The reader made and read, or the error of either.
template <class Make>
std::vector<std::string> make_and_read(Make make, Vantrel::Logger &logger) {
    try {
        return read_lines(make(), logger);
    } catch (const Vantrel::VantrelError &e) {
        return {"error " + e.full_message()};
    }
}

} // namespace VantrelTest
