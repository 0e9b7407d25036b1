// What the SQL inputs (ODBC, PostgreSQL, SQLite) and the ODBC output are configured with: where to
// connect, what to run and with which bind values, and how a query given as an expression or as a
// file becomes a query text and parameter values.
#pragma once

#include "chunk_table/chunk_table.hpp"
#include "sdl/sdl_value.hpp"
#include "expression_semantics/annotated/value.hpp"
#include "expression_semantics/env.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Vantrel::Reader {

struct SqlConnectOptions {
    struct dsn_t {
        std::string dsn;
        std::optional<std::string> user;
        std::optional<std::string> password;
    };
    // A complete driver connection string (for the PostgreSQL reader: a libpq connection string;
    // for the SQLite reader: the database file).
    struct connect_string_t {
        std::string connect_string;
    };
    // The path of a connect file; every SQL input and the ODBC output refuse it.
    struct connect_file_t {
        std::string path;
    };
    std::variant<dsn_t, connect_string_t, connect_file_t> connect;
};

struct SqlReaderOptions {
    struct query_t {
        query_t() : query(Origin()) {}
        // A string, or an expression that evaluates to one.
        SDL::SDLValue query;
        // The bind values, in order.
        std::vector<SDL::SDLValue> parameters;
    };
    struct query_path_t {
        std::string path;
    };

    SqlConnectOptions connect_options;
    std::optional<std::string> locale;
    // The character encoding of the ODBC driver's narrow text; absent: text is fetched as UTF-16.
    std::optional<std::string> encoding;
    // Absent means true.
    std::optional<bool> trim;
    std::optional<std::uint32_t> limit_rows;
    std::variant<query_t, query_path_t> query;
};

// The settings of the result columns that are not declared one by one.
struct IncludeOtherColumns {
    std::optional<ChunkTable::ChunkVectorType> type;
};

// A bind value: the literal as configured, or the value an expression evaluated to.
struct ResolvedParameter {
    Origin origin;
    std::variant<SDL::SDLValue, ExpressionSemantics::Evaluator::Value> value;
};

struct ResolvedQuery {
    std::string text;
    std::vector<ResolvedParameter> parameters;
};

// The query text and the parameters: a string query as it is, an expression simplified and
// evaluated once by the interpreter with no table in scope (it must give a string; a null string
// is the empty text); parameters given as expressions are evaluated once in the same way, others
// kept as they are. An expression that evaluates to unknown is refused at its origin.
ResolvedQuery resolve_query(ExpressionSemantics::Env &env, const SDL::SDLValue &query,
                            const std::vector<SDL::SDLValue> &parameters);

// The text of a query file: the path is resolved against the directory of the request's source
// path and must stay inside it; the whole file is read, CR LF line ends become LF. A missing file
// is "File '<path>' not found"; a file that cannot be read is an error (never an empty query).
std::string read_query_file(const ExpressionSemantics::Env &env, const std::string &path);

// The same against an explicit base directory.
std::string read_query_file_in(const std::string &base_directory, const std::string &path);

// Every two-character sequence backslash, double quote replaced by a double quote, left to
// right without overlap (the PostgreSQL and SQLite readers' query texts).
std::string unescape_query_quotes(std::string text);

} // namespace Vantrel::Reader
