// The SQL inputs: the declarations of the frame, the SQLite reader, the PostgreSQL reader on the
// scratch server, the ODBC reader through the PostgreSQL and SQLite ODBC drivers, and the same
// rows read equal through all four.
#include "reader/odbc_reader.hpp"
#include "reader/sql_reader.hpp"

#include "tests/reader/pg_test_server.hpp"
#include "tests/reader/sql_test_support.hpp"

#include "table/calendar/calendar_manager.hpp"

#include <gtest/gtest.h>

#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <filesystem>
#include <fstream>
#include <thread>

using namespace Vantrel;
using namespace Vantrel::Reader;
using namespace VantrelTest;

namespace {

using Lines = std::vector<std::string>;

SDL::SDLValue text(const std::string &value) { return SDL::SDLValue(Origin("flow.dfg", 2, 2), value); }
SDL::SDLValue integer(std::int64_t value) { return SDL::SDLValue(Origin("flow.dfg", 2, 2), value); }

std::string internal_message(const std::function<void()> &action) {
    try {
        action();
    } catch (const InternalError &e) {
        return e.what();
    }
    return "<no error>";
}

// A reader whose query is never run, for the declarations.
class DeclarationsOnly final : public SqlReader::SqlReaderData {
public:
    explicit DeclarationsOnly(ExpressionSemantics::Env &env) : SqlReaderData(env, sql_reader_base_options({})) {}
    std::optional<std::vector<Name>> read_column_names() override { return std::vector<Name>{}; }
    ChunkTable::ChunkTable read(Logger &) override { return finish_table(); }
};

} // namespace

TEST(SqlReaderFrame, Declarations) {
    SqlEnv e;
    DeclarationsOnly data(e.env);
    const Table::PeriodCalendarPtr calendar = e.env.calendar_manager->lookup(Name("Standard")).period_calendar(Table::Calendar::PeriodElement::YEAR_MONTH);
    EXPECT_EQ(internal_message([&] { data.set_column_type(Name("p"), ChunkVectorType::period); }),
              "[internal error] Period column with no calendar");
    EXPECT_EQ(internal_message([&] { data.set_column_type(Name("s"), ChunkVectorType::string, std::string("x")); }),
              "[internal error] This set_column_type function is for date and boolean columns only");
    EXPECT_EQ(internal_message([&] { data.set_column_type(Name("s"), ChunkVectorType::integer, calendar); }),
              "[internal error] This set_column_type function is for period columns only");
    EXPECT_EQ(internal_message([&] { data.set_column_type(Name("p"), ChunkVectorType::period, Table::PeriodCalendarPtr()); }),
              "[internal error] null calendar");
    EXPECT_TRUE(data.column_types.empty());
    data.set_column_type(Name("a"), ChunkVectorType::integer);
    data.set_column_type(Name("A"), ChunkVectorType::double_);
    EXPECT_EQ(data.column_types.at(Name("a")), ChunkVectorType::double_);
    data.set_column_type(Name("d"), ChunkVectorType::date, std::string("YYYY-MM-DD"));
    EXPECT_EQ(data.column_formats.at(Name("d")), "YYYY-MM-DD");
    data.set_column_type(Name("p"), ChunkVectorType::period, calendar, std::string("YYYY-MM"));
    EXPECT_EQ(data.column_calendars.at(Name("p")), calendar);
    data.disable_similar_values_warnings(Name("a"), true);
    data.disable_similar_values_warnings(Name("a"), false);
    EXPECT_TRUE(data.similar_values_warnings_disabled.at(Name("a")));
    data.disable_date_range_warnings(Name("d"), false);
    data.disable_date_range_warnings(Name("D"), true);
    EXPECT_FALSE(data.date_range_warnings_disabled.at(Name("d")));
}

// ---- SQLite

TEST(SqliteReader, ReadsTypedColumnsFromTheFirstStatement) {
    ScratchDir dir;
    const std::string db = dir.file("data.db");
    make_sqlite(db, "CREATE TABLE t (i INTEGER, x, s TEXT); INSERT INTO t VALUES (1, 1, 'a'), (-5000000000, 2.5, NULL), "
                    "(NULL, 0.12345678901234567, 'Łódź');");
    SqlEnv e;
    auto read = [&](const std::string &query, std::vector<SDL::SDLValue> parameters = {}, std::optional<std::uint32_t> limit = {}) {
        return make_and_read(
            [&] {
                SqlReaderOptions options = sql_options(db, query, std::move(parameters));
                options.limit_rows = limit;
                return make_sqlite_reader(e.env, std::move(options));
            },
            e.logger);
    };
    EXPECT_EQ(read("SELECT i, x, s FROM t ORDER BY rowid"),
              (Lines{"i: 1 -5000000000 <null>", "x: d:1 d:2.5 d:0.12345678901234566", "s: a <null> Łódź"}));
    // Only the first statement runs.
    EXPECT_EQ(read("SELECT count(*) AS n FROM t; DROP TABLE t"), (Lines{"n: 3"}));
    EXPECT_EQ(read("SELECT count(*) AS n FROM t"), (Lines{"n: 3"}));
    // Parameters: a 64-bit integer unchanged, a null leaves its position NULL.
    EXPECT_EQ(read("SELECT ?1 AS big, ?2 IS NULL AS missing, ?3 AS s", {integer(5000000000), SDL::SDLValue(Origin()), text("x")}),
              (Lines{"big: 5000000000", "missing: 1", "s: x"}));
    EXPECT_EQ(read("SELECT i FROM t WHERE 0"), (Lines{"i:"}));
    // The row limit applies.
    EXPECT_EQ(read("SELECT i FROM t ORDER BY rowid", {}, 2u), (Lines{"i: 1 -5000000000"}));
    // \" in the query text stands for ".
    EXPECT_EQ(read("SELECT 'a' AS \\\"quoted name\\\""), (Lines{"quoted name: a"}));
}

TEST(SqliteReader, ClearErrors) {
    ScratchDir dir;
    const std::string db = dir.file("data.db");
    make_sqlite(db, "CREATE TABLE t (b BLOB); INSERT INTO t VALUES (x'0102');");
    SqlEnv e;
    auto read = [&](const std::string &path, const std::string &query) {
        return make_and_read([&] { return make_sqlite_reader(e.env, sql_options(path, query)); }, e.logger);
    };
    EXPECT_EQ(read(db, "SELECT b FROM t"), (Lines{"error Column \"b\" holds a BLOB value in row 1, which cannot be read"}));
    EXPECT_EQ(read(db, ""), (Lines{"error The query holds no SQL statement"}));
    EXPECT_EQ(read(db, "-- nothing"), (Lines{"error The query holds no SQL statement"}));
    EXPECT_EQ(read(db, "SELECT nope FROM t"), (Lines{"error no such column: nope"}));
    // A missing file is never created.
    const std::string missing = dir.file("missing.db");
    EXPECT_EQ(read(missing, "SELECT 1")[0].substr(0, 6), "error ");
    EXPECT_FALSE(std::filesystem::exists(missing));
    // A damaged file.
    const std::string garbage = dir.write("garbage.db", std::string(4096, 'x'));
    EXPECT_EQ(read(garbage, "SELECT 1 FROM t"), (Lines{"error file is not a database"}));
    const std::string big = dir.file("big.db");
    std::string insert = "CREATE TABLE t (s TEXT); BEGIN;";
    for (int i = 0; i < 2000; ++i) insert += "INSERT INTO t VALUES ('row " + std::to_string(i) + std::string(100, 'x') + "');";
    make_sqlite(big, insert + "COMMIT;");
    {
        std::fstream file(big, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(4096 * 3);
        const std::string junk(4096 * 20, '\x5a');
        file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    EXPECT_EQ(read(big, "SELECT count(*) FROM t WHERE s LIKE '%x'"), (Lines{"error SQLite error: database disk image is malformed"}));
    // A locked database.
    sqlite3 *holder = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(read(db, "SELECT count(*) FROM t"), (Lines{"error database is locked"}));
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    // The DSN and connect-file forms.
    SqlReaderOptions dsn = sql_options(db, "SELECT 1");
    dsn.connect_options.connect = SqlConnectOptions::dsn_t{"x", std::nullopt, std::nullopt};
    EXPECT_EQ(make_and_read([&] { return make_sqlite_reader(e.env, dsn); }, e.logger), (Lines{"error sqlite-input does not support a DSN"}));
}

// ---- PostgreSQL

namespace {

std::vector<std::string> pg_read(PgTestServer &server, SqlEnv &e, const std::string &query,
                                 std::vector<SDL::SDLValue> parameters = {}, std::optional<std::uint32_t> limit = {}) {
    return make_and_read(
        [&] {
            SqlReaderOptions options = sql_options(server.conninfo(), query, std::move(parameters));
            options.limit_rows = limit;
            return make_pgsql_reader(e.env, std::move(options));
        },
        e.logger);
}

// The row counts logged after each FETCH.
std::vector<std::string> fetch_lines(const Logger &logger) {
    std::vector<std::string> out;
    for (const auto &entry : logger.entries())
        if (entry.message.size() > 2 && entry.message.compare(0, 2, "  ") == 0) out.push_back(entry.message);
    return out;
}

} // namespace

TEST(PgsqlReader, BinaryValues) {
    VANTREL_NEED_PG(server);
    SqlEnv e;
    EXPECT_EQ(pg_read(server, e,
                      "SELECT (-1)::int2 AS a, (-2147483648)::int4 AS b, 1.5::float4 AS c, DATE '1999-12-31' AS d, "
                      "9223372036854775807::int8 AS e, 0.1::float8 AS f, true AS g, 'x'::char(3) AS h, 'Łódź'::varchar AS i, "
                      "TIMESTAMP '2000-01-01 00:00:00.000001' AS j, NULL::text AS k, '\\\"q\\\"'::text AS l"),
              (Lines{"a: -1", "b: -2147483648", "c: d:1.5", "d: 1999/12/31", "e: 9223372036854775807", "f: d:0.10000000000000001",
                     "g: true", "h: x", "i: Łódź", "j: 2000/01/01 00:00:00", "k: <null>", "l: \"q\""}));
}

TEST(PgsqlReader, InfiniteAndOutOfRangeValuesAreErrorCells) {
    VANTREL_NEED_PG(server);
    SqlEnv e;
    EXPECT_EQ(pg_read(server, e,
                      "SELECT t, d FROM (VALUES ('infinity'::timestamp, 'infinity'::date), ('-infinity', '1300-01-01'), "
                      "('2020-05-06 07:08:09', '2020-05-06')) AS v(t, d)"),
              (Lines{"t: <error> <error> 2020/05/06 07:08:09", "d: <error> <error> 2020/05/06"}));
    EXPECT_TRUE(log_contains(e.logger, "Invalid datetime in column \"t\": Timestamp value out of range"));
    EXPECT_TRUE(log_contains(e.logger, "Invalid date in column \"d\": Date value out of range"));
    EXPECT_EQ(pg_read(server, e, "SELECT 1.5::numeric AS n"), (Lines{"error Unknown datatype in field n"}));
    EXPECT_EQ(pg_read(server, e, "SELECT nope"), (Lines{"error PostgreSQL error: ERROR:  column \"nope\" does not exist\n"
                                                        "LINE 1: DECLARE build_cursor CURSOR FOR SELECT nope;\n"
                                                        "                                               ^\n"}));
}

TEST(PgsqlReader, FetchBatches) {
    VANTREL_NEED_PG(server);
    struct Case {
        int rows;
        std::optional<std::uint32_t> limit;
        std::vector<std::string> fetches;
    };
    for (const Case &c : {Case{99999, std::nullopt, {"  99,999 rows"}},
                          Case{100000, std::nullopt, {"  100,000 rows", "  100,000 rows"}},
                          Case{300000, 250000u, {"  100,000 rows", "  200,000 rows", "  250,000 rows"}}}) {
        SqlEnv e;
        const Lines lines = pg_read(server, e, "SELECT g FROM generate_series(1, " + std::to_string(c.rows) + ") AS g", {}, c.limit);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(fetch_lines(e.logger), c.fetches) << c.rows;
    }
    SqlEnv none;
    EXPECT_EQ(pg_read(server, none, "SELECT 1 AS a", {}, 0u), (Lines{}));
    EXPECT_TRUE(fetch_lines(none.logger).empty());
}

TEST(PgsqlReader, ParametersAndNames) {
    VANTREL_NEED_PG(server);
    SqlEnv e;
    EXPECT_EQ(pg_read(server, e, "SELECT $1::text AS d, $2::text AS b, $3::text IS NULL AS n, $4::int8 AS i",
                      {SDL::SDLValue(Origin(), 0.1234567890123), SDL::SDLValue(Origin(), true), SDL::SDLValue(Origin()),
                       integer(-7)}),
              (Lines{"d: 0.1234567890123", "b: TRUE", "n: true", "i: -7"}));
    // A repeated name (letter case ignored) is not read, with a warning.
    SqlEnv twice;
    EXPECT_EQ(pg_read(server, twice, "SELECT 1 AS \"Total\", 2 AS \"TOTAL\", 3 AS other"), (Lines{"Total: 1", "other: 3"}));
    EXPECT_TRUE(log_contains(twice.logger, "Ignoring input column \"TOTAL\": its name matches the earlier column \"Total\""));
    SqlReader reader = make_pgsql_reader(e.env, sql_options(server.conninfo(), "SELECT $1::int AS x, 2 AS x", {integer(1)}));
    const auto names = reader.read_column_names();
    ASSERT_TRUE(names);
    ASSERT_EQ(names->size(), 2u);
    EXPECT_EQ((*names)[1].text(), "x");
}

TEST(PgsqlReader, ConnectionFailures) {
    SqlEnv e;
    SqlReaderOptions file = sql_options("", "SELECT 1");
    file.connect_options.connect = SqlConnectOptions::connect_file_t{"x"};
    EXPECT_EQ(make_and_read([&] { return make_pgsql_reader(e.env, file); }, e.logger),
              (Lines{"error This build cannot use ODBC connect files"}));
    SqlReaderOptions dsn = sql_options("", "SELECT 1");
    dsn.connect_options.connect = SqlConnectOptions::dsn_t{"x", std::nullopt, std::nullopt};
    EXPECT_THROW(make_pgsql_reader(e.env, dsn), AssertionFailureError);
    const Lines refused = make_and_read(
        [&] { return make_pgsql_reader(e.env, sql_options("host=/nonexistent/socket/dir dbname=x", "SELECT 1")); }, e.logger);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].rfind("error Connection to database failed: ", 0), 0u) << refused[0];
}

// ---- ODBC

TEST(OdbcReader, ParameterBinding) {
    auto bind = [](SDL::SDLValue value, SQLSMALLINT nullable = SQL_NULLABLE) {
        OdbcDescribedParameter described;
        described.data_type = SQL_INTEGER;
        described.nullable = nullable;
        return odbc_parameter_binding(ResolvedParameter{Origin("flow.dfg", 4, 2), std::move(value)}, described);
    };
    EXPECT_EQ(bind(integer(-2147483648)).c_type, SQL_C_LONG);
    EXPECT_EQ(bind(integer(2147483646)).c_type, SQL_C_LONG);
    EXPECT_EQ(bind(integer(2147483647)).c_type, SQL_C_ULONG);
    EXPECT_EQ(bind(integer(4294967294)).c_type, SQL_C_ULONG);
    EXPECT_EQ(bind(integer(4294967295)).c_type, SQL_C_SBIGINT);
    EXPECT_EQ(bind(integer(-2147483649)).c_type, SQL_C_SBIGINT);
    EXPECT_EQ(bind(SDL::SDLValue(Origin(), 2.5)).c_type, SQL_C_DOUBLE);
    const OdbcParameterBinding null = bind(SDL::SDLValue(Origin()));
    EXPECT_EQ(null.indicator, SQL_NULL_DATA);
    try {
        bind(SDL::SDLValue(Origin("flow.dfg", 4, 2)), SQL_NO_NULLS);
        FAIL();
    } catch (const VantrelError &e) {
        EXPECT_EQ(e.full_message(), "flow.dfg:4:2: Cannot bind a null to a non-nullable field.");
    }
    EXPECT_THROW(bind(SDL::SDLValue(Origin(), true)), VantrelError);
    const OdbcParameterBinding wide = bind(text("Łx"));
    EXPECT_EQ(wide.c_type, SQL_C_WCHAR);
    EXPECT_EQ(wide.buffer_length, 4);
    for (const auto kind : {EvaluatedValue::Kind::DATE, EvaluatedValue::Kind::PERIOD, EvaluatedValue::Kind::DATETIME}) {
        EvaluatedValue v;
        v.kind = kind;
        EXPECT_THROW(odbc_parameter_binding(ResolvedParameter{Origin(), v}, OdbcDescribedParameter{}), VantrelError);
    }
    // Without a description: the value's text.
    const OdbcParameterBinding undescribed = odbc_parameter_binding(ResolvedParameter{Origin(), integer(12)}, std::nullopt);
    EXPECT_EQ(undescribed.c_type, SQL_C_WCHAR);
    EXPECT_EQ(undescribed.sql_type, SQL_LONGVARCHAR);
    EXPECT_EQ(undescribed.column_size, 1024u);
}

TEST(OdbcReader, ColumnTypesBySqlType) {
    struct Case {
        SQLSMALLINT type, digits;
        ChunkVectorType column;
    };
    for (const Case c : {Case{SQL_BIT, 0, ChunkVectorType::boolean}, Case{SQL_TINYINT, 0, ChunkVectorType::integer},
                         Case{SQL_BIGINT, 0, ChunkVectorType::integer}, Case{SQL_INTEGER, 0, ChunkVectorType::integer},
                         Case{SQL_SMALLINT, 0, ChunkVectorType::integer}, Case{SQL_DECIMAL, 2, ChunkVectorType::fixed100},
                         Case{SQL_DECIMAL, 0, ChunkVectorType::fixed100}, Case{SQL_DECIMAL, 3, ChunkVectorType::double_},
                         Case{SQL_FLOAT, 0, ChunkVectorType::double_}, Case{SQL_REAL, 0, ChunkVectorType::double_},
                         Case{SQL_DOUBLE, 0, ChunkVectorType::double_}, Case{9, 0, ChunkVectorType::date},
                         Case{SQL_TYPE_DATE, 0, ChunkVectorType::date}, Case{11, 0, ChunkVectorType::datetime},
                         Case{SQL_TYPE_TIMESTAMP, 0, ChunkVectorType::datetime}, Case{SQL_NUMERIC, 2, ChunkVectorType::string},
                         Case{SQL_TYPE_TIME, 0, ChunkVectorType::string}, Case{SQL_WVARCHAR, 0, ChunkVectorType::string}})
        EXPECT_EQ(odbc_column_type(c.type, c.digits), c.column) << c.type << "," << c.digits;
}

TEST(OdbcReader, EncodingsAndRepeatedNamesThroughSqlite) {
    ScratchDir dir;
    const std::string db = dir.file("enc.db");
    make_sqlite(db, "CREATE TABLE t (a NUMERIC(10,2), s VARCHAR(10), n INTEGER); "
                    "INSERT INTO t VALUES (12.5, 'Ab', 1), (NULL, 'é', 2);");
    const std::string connect = "Driver={SQLite3};Database=" + db + ";";
    SqlEnv e;
    auto read = [&](std::optional<std::string> encoding, const std::string &query = "SELECT a, s, n FROM t") {
        return make_and_read(
            [&] {
                SqlReaderOptions options = sql_options(connect, query);
                options.encoding = encoding;
                return make_odbc_reader(e.env, std::move(options));
            },
            e.logger);
    };
    const Lines expected = {"a: d:12.5 <null>", "s: Ab é", "n: 1 2"};
    EXPECT_EQ(read(std::nullopt), expected);
    EXPECT_EQ(read(std::string("Utf-8")), expected);
    EXPECT_EQ(read(std::string("ascii")), expected);
    // Result columns a and A: the second is not read.
    SqlEnv twice;
    EXPECT_EQ(make_and_read([&] { return make_odbc_reader(twice.env, sql_options(connect, "SELECT n AS a, s AS \"A\" FROM t")); },
                            twice.logger),
              (Lines{"a: 1 2"}));
    EXPECT_TRUE(log_contains(twice.logger, "Ignoring input column \"A\": its name matches the earlier column \"a\""));
    const Lines unknown = read(std::string("no-such-encoding"));
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_EQ(unknown[0].rfind("error Cannot handle encoding 'no-such-encoding': ICU error ", 0), 0u) << unknown[0];
    SqlReaderOptions file = sql_options(connect, "SELECT 1");
    file.connect_options.connect = SqlConnectOptions::connect_file_t{"x"};
    EXPECT_EQ(make_and_read([&] { return make_odbc_reader(e.env, file); }, e.logger),
              (Lines{"error This build cannot use ODBC connect files"}));
}

TEST(OdbcReader, Latin1TextThroughPostgreSql) {
    VANTREL_NEED_PG(server);
    // The ANSI driver hands text over as bytes in the client encoding of the session, here Latin-1;
    // the named encoding converts it.
    SqlEnv e;
    const std::string connect = "Driver={PostgreSQL ANSI};Servername=" + server.socket_directory() +
                                ";Port=5432;Database=postgres;Username=postgres;ConnSettings={SET client_encoding TO 'LATIN1'};";
    SqlReaderOptions options = sql_options(connect, "SELECT 'caf' || chr(233) AS word");
    options.encoding = "latin1";
    EXPECT_EQ(make_and_read([&] { return make_odbc_reader(e.env, options); }, e.logger), (Lines{"word: café"}));
}

TEST(OdbcReader, DeclaredFixed100KeepsEveryDigit) {
    VANTREL_NEED_PG(server);
    SqlEnv e;
    const Lines lines = make_and_read(
        [&] {
            SqlReader reader = make_odbc_reader(
                e.env, sql_options(server.odbc_connect_string(),
                                   "SELECT v::numeric(20,2) AS amount FROM (VALUES (92233720368547758.07), (-0.05), (12.345), (NULL)) AS t(v)"));
            reader.data().set_column_type(Name("amount"), ChunkVectorType::fixed100);
            return reader;
        },
        e.logger);
    EXPECT_EQ(lines, (Lines{"amount: f:9223372036854775807 f:-5 f:1235 <null>"}));
}

TEST(OdbcReader, LongTextsAndValuesThroughPostgreSql) {
    VANTREL_NEED_PG(server);
    SqlEnv e;
    const Lines lines = make_and_read(
        [&] {
            return make_odbc_reader(e.env, sql_options(server.odbc_connect_string(),
                                                       "SELECT repeat('ab', 20000) AS long_text, 42::int8 AS n, "
                                                       "DATE '2020-02-29' AS d, TIMESTAMP '2020-01-01 10:00:00.5' AS t, "
                                                       "? ::text AS p",
                                                       {text("O'Brien")}));
        },
        e.logger);
    ASSERT_EQ(lines.size(), 5u) << lines[0];
    EXPECT_EQ(lines[0], "long_text: " + [] {
        std::string s;
        for (int i = 0; i < 20000; ++i) s += "ab";
        return s;
    }());
    EXPECT_EQ(lines[1], "n: 42");
    EXPECT_EQ(lines[2], "d: 2020/02/29");
    EXPECT_EQ(lines[3], "t: 2020/01/01 10:00:00");
    EXPECT_EQ(lines[4], "p: O'Brien");
}

TEST(OdbcReader, ReadsInParallelWithoutDeadlock) {
    VANTREL_NEED_PG(server);
    // Reads run as tasks of a 16-thread arena; finishing a table runs parallel work, which must not
    // happen under the ODBC lock (a waiting thread could pick up the other read's task and wait
    // for the lock it holds).
    tbb::task_arena arena(16);
    std::atomic<int> finished{0};
    arena.execute([&] {
        tbb::task_group group;
        for (int r = 0; r < 4; ++r) {
            group.run([&] {
                SqlEnv e;
                const Lines lines = make_and_read(
                    [&] {
                        return make_odbc_reader(e.env, sql_options(server.odbc_connect_string(),
                                                                   "SELECT g AS n, 'v' || (g % 97) AS s FROM generate_series(1, 20000) AS g"));
                    },
                    e.logger);
                if (lines.size() == 2) ++finished;
            });
        }
        group.wait();
    });
    EXPECT_EQ(finished.load(), 4);
}

// ---- The same rows through every reader

TEST(SqlReaders, SameRowsThroughEveryReader) {
    VANTREL_NEED_PG(server);
    ScratchDir dir;
    const std::string db = dir.file("same.db");
    const std::string rows = "(1, 1.5, 'a'), (-2, 0.1, 'O''Brien'), (NULL, NULL, NULL), (9000000000, -2.25, 'Łódź')";
    make_sqlite(db, "CREATE TABLE same (i INTEGER, d REAL, s TEXT); INSERT INTO same VALUES " + rows + ";");
    server.exec("DROP TABLE IF EXISTS same; CREATE TABLE same (i int8, d float8, s text); INSERT INTO same VALUES " + rows);
    const std::string query = "SELECT i, d, s FROM same ORDER BY i NULLS LAST";
    const Lines expected = {"i: -2 1 9000000000 <null>", "d: d:0.10000000000000001 d:1.5 d:-2.25 <null>", "s: O'Brien a Łódź <null>"};
    SqlEnv e;
    EXPECT_EQ(make_and_read([&] { return make_pgsql_reader(e.env, sql_options(server.conninfo(), query)); }, e.logger), expected);
    EXPECT_EQ(make_and_read([&] { return make_odbc_reader(e.env, sql_options(server.odbc_connect_string(), query)); }, e.logger),
              expected);
    EXPECT_EQ(make_and_read([&] { return make_sqlite_reader(e.env, sql_options(db, query)); }, e.logger), expected);
    EXPECT_EQ(make_and_read([&] { return make_odbc_reader(e.env, sql_options("Driver={SQLite3};Database=" + db + ";", query)); },
                            e.logger),
              expected);
}
