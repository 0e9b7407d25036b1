// The PostgreSQL input: the query runs in a server-side cursor inside a transaction that is
// rolled back at the end; rows arrive in binary form, FETCH by FETCH, and are decoded here.
// The client library is linked with the program, never looked up by a bare name at run time.
#include "reader/pgsql_support.hpp"
#include "reader/sql_reader.hpp"

#include "common/timer.hpp"

#include "types/datetime_errors.hpp"
#include "types/numeric_format.hpp"

#include <libpq-fe.h>

#include <boost/numeric/conversion/cast.hpp>

#include <cstdlib>
#include <map>
#include <unordered_set>

namespace Vantrel::Reader {

namespace {

// The twelve types read, by their pg_type names.
enum class PgType : std::uint8_t { BOOL, BPCHAR, CHAR, DATE, FLOAT4, FLOAT8, INT2, INT4, INT8, TEXT, TIMESTAMP, VARCHAR };

std::optional<PgType> _pg_type(std::string_view name) {
    static const std::pair<std::string_view, PgType> names[] = {
        {"bool", PgType::BOOL},     {"bpchar", PgType::BPCHAR}, {"char", PgType::CHAR},
        {"date", PgType::DATE},     {"float4", PgType::FLOAT4}, {"float8", PgType::FLOAT8},
        {"int2", PgType::INT2},     {"int4", PgType::INT4},     {"int8", PgType::INT8},
        {"text", PgType::TEXT},     {"timestamp", PgType::TIMESTAMP}, {"varchar", PgType::VARCHAR}};
    for (const auto &[text, type] : names)
        if (text == name) return type;
    return std::nullopt;
}

ChunkVectorType _column_type(PgType type) {
    switch (type) {
    case PgType::BOOL: return ChunkVectorType::boolean;
    case PgType::DATE: return ChunkVectorType::date;
    case PgType::FLOAT4:
    case PgType::FLOAT8: return ChunkVectorType::double_;
    case PgType::INT2:
    case PgType::INT4:
    case PgType::INT8: return ChunkVectorType::integer;
    case PgType::TIMESTAMP: return ChunkVectorType::datetime;
    default: return ChunkVectorType::string;
    }
}

// A result, cleared when it goes.
struct Result {
    PGresult *result;
    explicit Result(PGresult *r) : result(r) {}
    ~Result() { PQclear(result); }
    Result(const Result &) = delete;
    Result &operator=(const Result &) = delete;
};

class PgsqlReaderData final : public SqlReader::SqlReaderData {
public:
    PgsqlReaderData(ExpressionSemantics::Env &env, SqlReaderOptions options_)
        : SqlReaderData(env, sql_reader_base_options(options_)), options(std::move(options_)) {
        SqlQueryText query = sql_query_text(env, options);
        query_text = unescape_query_quotes(std::move(query.text));
        query_parameters = std::move(query.parameters);
        param_texts.reserve(query_parameters.size());
        for (const ResolvedParameter &parameter : query_parameters) {
            std::optional<std::string> text = pgsql_parameter_text(parameter);
            param_texts.push_back(text.value_or(std::string()));
            param_values.push_back(text ? param_texts.back().c_str() : nullptr);
        }
        if (std::holds_alternative<SqlConnectOptions::dsn_t>(options.connect_options.connect)) VANTREL_ASSERT(false);
        if (std::holds_alternative<SqlConnectOptions::connect_file_t>(options.connect_options.connect))
            throw VantrelError("This build cannot use ODBC connect files");
        const std::string info =
            pgsql_connection_info(std::get<SqlConnectOptions::connect_string_t>(options.connect_options.connect).connect_string);
        conn = PQconnectdb(info.c_str());
        if (PQstatus(conn) != CONNECTION_OK) {
            const std::string message = conn ? PQerrorMessage(conn) : "out of memory";
            PQfinish(conn);
            conn = nullptr;
            throw VantrelError("Connection to database failed: " + message);
        }
    }

    ~PgsqlReaderData() override {
        if (conn) PQfinish(conn);
    }

    std::optional<std::vector<Name>> read_column_names() override {
        const Result result(exec_params("SELECT tmp.* FROM (" + query_text + ") AS tmp WHERE FALSE", true));
        std::vector<Name> names;
        for (int f = 0; f < PQnfields(result.result); ++f) names.emplace_back(std::string(PQfname(result.result, f)));
        return names;
    }

    ChunkTable::ChunkTable read(Logger &logger) override;

private:
    [[noreturn]] void fail(PGresult *result) const {
        const std::string message = PQerrorMessage(conn);
        PQclear(result);
        throw VantrelError("PostgreSQL error: " + message);
    }

    PGresult *check(PGresult *result) const {
        const auto status = PQresultStatus(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail(result);
        return result;
    }

    PGresult *exec(const std::string &command) const { return check(PQexec(conn, command.c_str())); }

    PGresult *exec_params(const std::string &command, bool with_parameters) const {
        const int count = with_parameters ? boost::numeric_cast<int>(param_values.size()) : 0;
        return check(PQexecParams(conn, command.c_str(), count, nullptr, with_parameters ? param_values.data() : nullptr,
                                  nullptr, nullptr, 1));
    }

    SqlReaderOptions options;
    PGconn *conn = nullptr;
    std::vector<std::string> param_texts;
    std::vector<const char *> param_values;
};

ChunkTable::ChunkTable PgsqlReaderData::read(Logger &logger) {
    // The type map, from the server's catalogue.
    std::unordered_map<Oid, PgType> types;
    {
        const Result result(exec("SELECT oid, typname FROM pg_type"));
        for (int r = 0; r < PQntuples(result.result); ++r) {
            if (const auto type = _pg_type(PQgetvalue(result.result, r, 1)))
                types.emplace(static_cast<Oid>(std::atoi(PQgetvalue(result.result, r, 0))), *type);
        }
    }
    { const Result begin(exec("BEGIN")); }
    const char *integer_datetimes = PQparameterStatus(conn, "integer_datetimes");
    const bool integer_timestamps = integer_datetimes && std::string_view(integer_datetimes) == "on";

    logger.info("Executing query");
    { const Result declared(exec_params("DECLARE build_cursor CURSOR FOR " + query_text + ";", true)); }
    logger.info("Fetching results");

    std::vector<std::int64_t> field_map; // result field -> reader-base column, or -1
    std::vector<PgType> column_codes;
    std::vector<Name> column_names;
    std::unordered_map<Name, std::size_t> known;
    bool columns_made = false;
    std::uint64_t read_rows = 0;

    for (;;) {
        const std::optional<std::uint32_t> size = pgsql_fetch_size(options.limit_rows, read_rows);
        if (!size) break;
        const Result batch(check(PQexecParams(conn, ("FETCH " + std::to_string(*size) + " IN build_cursor").c_str(), 0,
                                              nullptr, nullptr, nullptr, nullptr, 1)));
        PGresult *result = batch.result;
        const int fields = PQnfields(result);
        if (fields > 0 && !columns_made) {
            columns_made = true;
            for (int f = 0; f < fields; ++f) {
                Name name{std::string(PQfname(result, f))};
                if (const auto found = known.find(name); found != known.end()) {
                    warn_repeated_column(name, column_names[found->second]);
                    field_map.push_back(-1);
                    continue;
                }
                const auto type = types.find(PQftype(result, f));
                if (type == types.end()) throw VantrelError("Unknown datatype in field " + name.text());
                known.emplace(name, column_names.size());
                field_map.push_back(static_cast<std::int64_t>(column_names.size()));
                column_codes.push_back(type->second);
                column_names.push_back(name);
                declare_column(name, Origin(), column_settings_for(name, _column_type(type->second)));
            }
        }
        const int rows = PQntuples(result);
        read_rows += static_cast<std::uint64_t>(rows);
        for (int r = 0; r < rows; ++r) {
            for (int f = 0; f < static_cast<int>(field_map.size()); ++f) {
                const std::int64_t c = field_map[static_cast<std::size_t>(f)];
                if (c < 0) continue;
                const auto column = static_cast<std::uint64_t>(c);
                if (PQgetisnull(result, r, f)) {
                    add_null(column);
                    continue;
                }
                const char *value = PQgetvalue(result, r, f);
                const int length = PQgetlength(result, r, f);
                const PgType code = column_codes[column];
                try {
                    switch (code) {
                    case PgType::BOOL: add_boolean(column, BooleanValue::from_bool(length > 0 && value[0] != 0)); break;
                    case PgType::DATE:
                        if (length != 4) throw VantrelError("malformed date value");
                        add_date(column, pgsql_date(static_cast<std::int32_t>(pgsql_be32(value))));
                        break;
                    case PgType::FLOAT4:
                        if (length != 4) throw VantrelError("malformed float4 value");
                        add_double(column, DoubleValue::from_raw(pgsql_float4(value)));
                        break;
                    case PgType::FLOAT8:
                        if (length != 8) throw VantrelError("malformed float8 value");
                        add_double(column, DoubleValue::from_raw(pgsql_float8(value)));
                        break;
                    case PgType::INT2:
                        if (length != 2) throw VantrelError("malformed int2 value");
                        add_integer(column, IntegerValue::from_raw(static_cast<std::int16_t>(pgsql_be16(value))));
                        break;
                    case PgType::INT4:
                        if (length != 4) throw VantrelError("malformed int4 value");
                        add_integer(column, IntegerValue::from_raw(static_cast<std::int32_t>(pgsql_be32(value))));
                        break;
                    case PgType::INT8: {
                        if (length != 8) throw VantrelError("malformed int8 value");
                        const auto n = static_cast<std::int64_t>(pgsql_be64(value));
                        if (n == IntegerValue::null_raw || n == IntegerValue::unknown_raw) {
                            logger.error("In column " + quote(column_names[column].text()) +
                                         ": Value is out of range for integer type: " + std::to_string(n));
                            add_error(column);
                        } else {
                            add_integer(column, IntegerValue::from_raw(n));
                        }
                        break;
                    }
                    case PgType::TIMESTAMP: {
                        if (length != 8) throw VantrelError("malformed timestamp value");
                        if (!integer_timestamps) throw DateTimeParseError("timestamps of this server are not integers");
                        add_datetime(column, pgsql_timestamp(static_cast<std::int64_t>(pgsql_be64(value))));
                        break;
                    }
                    default: add_string(column, std::string_view(value, std::strlen(value))); break;
                    }
                } catch (const DateTimeParseError &e) {
                    // Dates and timestamps a date value cannot hold (infinite ones included): a
                    // warning and an error cell; the read goes on.
                    logger.warning(std::string(code == PgType::DATE ? "Invalid date in column " : "Invalid datetime in column ") +
                                   quote(column_names[column].text()) + ": " + e.what());
                    add_error(column);
                }
            }
            end_record();
        }
        logger.info("  " + pluralize(static_cast<std::int64_t>(read_rows), "row"));
        if (static_cast<std::uint32_t>(rows) < PGSQL_FETCH_ROWS) break;
    }
    { const Result rollback(exec("ROLLBACK")); }
    return finish_table();
}

} // namespace

SqlReader make_pgsql_reader(ExpressionSemantics::Env &env, SqlReaderOptions options) {
    VANTREL_ASSERT(!std::get_if<SqlConnectOptions::dsn_t>(&options.connect_options.connect));
    return SqlReader(std::make_shared<PgsqlReaderData>(env, std::move(options)));
}

} // namespace Vantrel::Reader
