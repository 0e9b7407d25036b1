// Reading 10 million rows (int8, float8, text, date) from a PostgreSQL server with the
// PostgreSQL input into a chunk table, beside a plain libpq loop over the same binary cursor
// (FETCH 100000 at a time, values decoded into vectors), in the same run. Rows per second are
// rows of the table per second; both check the row count and the sum of the integer column.
//
// The server is the scratch server of the reader tests; VANTREL_PG_BENCH_ROWS sets the row count.
#include "reader/pgsql_support.hpp"
#include "reader/sql_reader.hpp"

#include "tests/reader/pg_test_server.hpp"

#include "chunk_table/integer_chunk_vector.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace Vantrel;
using namespace Vantrel::Reader;

namespace {

std::int64_t bench_rows() {
    const char *text = std::getenv("VANTREL_PG_BENCH_ROWS");
    return text ? std::atoll(text) : 10000000;
}

const std::string QUERY = "SELECT i, d, s, day FROM bench_rows";

// The server with its table, made once.
VantrelTest::PgTestServer *bench_server() {
    static VantrelTest::PgTestServer *server = [] {
        VantrelTest::PgTestServer *s = &VantrelTest::PgTestServer::shared();
        const std::string n = std::to_string(bench_rows());
        s->exec("CREATE TABLE bench_rows AS SELECT g::int8 AS i, (g * 0.25)::float8 AS d, 'name ' || (g % 1000) AS s, "
                "DATE '2000-01-01' + (g % 10000)::int AS day FROM generate_series(1, " + n + ") AS g");
        s->exec("VACUUM ANALYZE bench_rows");
        return s;
    }();
    return server;
}

struct Check {
    std::int64_t rows = 0;
    std::int64_t sum = 0;
};

Check expected() {
    const std::int64_t n = bench_rows();
    return Check{n, n * (n + 1) / 2};
}

// The plain loop: a binary cursor, FETCH 100000, every value decoded into a vector.
Check plain_libpq(const std::string &conninfo) {
    PGconn *conn = PQconnectdb(conninfo.c_str());
    PQclear(PQexec(conn, "BEGIN"));
    PQclear(PQexec(conn, ("DECLARE c CURSOR FOR " + QUERY).c_str()));
    std::vector<std::int64_t> ints;
    std::vector<double> doubles;
    std::vector<std::string> texts;
    std::vector<std::int32_t> days;
    Check check;
    for (;;) {
        PGresult *result = PQexecParams(conn, "FETCH 100000 IN c", 0, nullptr, nullptr, nullptr, nullptr, 1);
        const int n = PQntuples(result);
        for (int r = 0; r < n; ++r) {
            ints.push_back(static_cast<std::int64_t>(pgsql_be64(PQgetvalue(result, r, 0))));
            doubles.push_back(pgsql_float8(PQgetvalue(result, r, 1)));
            texts.emplace_back(PQgetvalue(result, r, 2), static_cast<std::size_t>(PQgetlength(result, r, 2)));
            days.push_back(static_cast<std::int32_t>(pgsql_be32(PQgetvalue(result, r, 3))));
            check.sum += ints.back();
        }
        check.rows += n;
        PQclear(result);
        if (n < 100000) break;
    }
    PQclear(PQexec(conn, "ROLLBACK"));
    PQfinish(conn);
    benchmark::DoNotOptimize(texts.data());
    return check;
}

Check with_reader(const std::string &conninfo) {
    Logger logger(Logger::discard_sink);
    ExpressionSemantics::Env env(logger, nullptr, "", nullptr);
    SqlReaderOptions options;
    options.connect_options.connect = SqlConnectOptions::connect_string_t{conninfo};
    SqlReaderOptions::query_t query;
    query.query = SDL::SDLValue(Origin(), QUERY);
    options.query = std::move(query);
    SqlReader reader = make_pgsql_reader(env, std::move(options));
    ChunkTable::ChunkTable table = reader.read(logger);
    ChunkTable::ChunkTable::Parts parts = std::move(table).take_apart();
    Check check;
    check.rows = parts.column_data.empty() ? 0 : parts.column_data[0]->size();
    auto *integers = ChunkTable::chunk_vector_cast<ChunkTable::IntegerChunkVector>(parts.column_data[0].get());
    if (integers) {
        integers->for_all_chunks([&](const void *cells, unsigned n) {
            integers->visit_impl([&](auto &impl) {
                using Cell = typename std::remove_reference_t<decltype(impl)>::packed_value_type::packed_type;
                const Cell *p = static_cast<const Cell *>(cells);
                for (unsigned i = 0; i < n; ++i) check.sum += static_cast<std::int64_t>(p[i]);
            });
            return true;
        });
    }
    return check;
}

void run(benchmark::State &state, Check (*read)(const std::string &)) {
    VantrelTest::PgTestServer *server = nullptr;
    try {
        server = bench_server();
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
        return;
    }
    for (auto _ : state) {
        const Check check = read(server->conninfo());
        if (check.rows != expected().rows || check.sum != expected().sum) state.SkipWithError("the rows differ");
    }
    state.SetItemsProcessed(bench_rows() * static_cast<std::int64_t>(state.iterations()));
}

void BM_PlainLibpqBinaryCursor(benchmark::State &state) { run(state, plain_libpq); }
void BM_PostgreSqlReader(benchmark::State &state) { run(state, with_reader); }

} // namespace

BENCHMARK(BM_PlainLibpqBinaryCursor)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_PostgreSqlReader)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
