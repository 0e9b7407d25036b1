// What the SQL inputs (ODBC, PostgreSQL, SQLite) and the ODBC output are configured with: where to
// connect, what to run and with which bind values, and how a query given as an expression or as a
// file becomes a query text and parameter values.
#pragma once

#include "chunk_table/chunk_table.hpp"
#include "sdl/sdl_value.hpp"
#include "expression_semantics/env.hpp"

#include <cstdint>
#include <memory>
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

// A value an expression evaluated to, as the SQL readers bind it. The kinds are those of the
// engine's column types; a null value of any kind carries no payload (a null string reads as
// the empty text).
struct EvaluatedValue {
    enum class Kind : std::uint8_t { INTEGER, FIXED100, DOUBLE, STRING, DATE, PERIOD, BOOLEAN, DATETIME, UNKNOWN };
    Kind kind = Kind::UNKNOWN;
    bool is_null = false;
    std::int64_t integer = 0; // integers, fixed100 hundredths, booleans (0 or 1), day and datetime codes
    double real = 0;
    std::string text;

    // Numbers as a double: fixed100 hundredths divided by 100, integers converted.
    double as_double() const;
    // "null" for a null value, else the value's text.
    std::string to_string() const;
};

// Evaluates the expressions of SQL inputs (the query text and parameters given as expressions)
// once, with no table and no columns in scope. The engine's expression interpreter provides the
// implementation; until it is registered, a query or parameter given as an expression is refused.
class QueryExpressionEvaluator {
public:
    virtual ~QueryExpressionEvaluator();
    virtual EvaluatedValue evaluate(ExpressionSemantics::Env &env, const SDL::SDLValue &expression) = 0;
};

// The process's evaluator; returns the previous one. Null removes it.
std::shared_ptr<QueryExpressionEvaluator> set_query_expression_evaluator(std::shared_ptr<QueryExpressionEvaluator> evaluator);
std::shared_ptr<QueryExpressionEvaluator> query_expression_evaluator();

struct ResolvedParameter {
    Origin origin;
    std::variant<SDL::SDLValue, EvaluatedValue> value;
};

struct ResolvedQuery {
    std::string text;
    std::vector<ResolvedParameter> parameters;
};

// The query text and the parameters: a string query as it is, an expression evaluated once (it
// must give a string; a null string is the empty text); parameters given as expressions are
// evaluated once, others kept as they are.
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
