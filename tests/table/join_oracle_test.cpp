// Joins of random tables against SQLite: the same tables go into an in-memory database and the
// joined rows are compared as multisets with the rows of the SQL join of the same type, keys
// matched with IS (a null key equals a null key; an unknown key equals an unknown key through a
// flag column). Integer keys of every width on either side, strings with their own string tables,
// several keys, no keys (the cross product), duplicates, empty sides and working sets. Every join
// also runs with one thread and with sixteen, and the two tables must be identical.
#include "table/join.hpp"

#include "tests/table/lookup_test_support.hpp"
#include "tests/table/random_columns.hpp"

#include "common/env.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <numeric>
#include <sstream>

using namespace random_columns;

namespace {

const JoinType TYPES[] = {JoinType::LeftOuter, JoinType::RightOuter, JoinType::Inner, JoinType::Outer};

struct Case {
    std::string shape;
    // Per key: the left and the right key column.
    std::vector<Column> left_keys, right_keys;
    std::uint32_t left_rows = 0, right_rows = 0;
    std::optional<std::vector<std::uint32_t>> left_ws, right_ws;

    static TableProperties properties() {
        TableProperties p;
        p.set_locale("en_US");
        return p;
    }
    // Key columns lk0.. (rk0..), then the row number as lid (rid).
    RawTable table(const std::vector<Column> &keys, const std::string &prefix, std::uint32_t rows) const {
        std::vector<RawColumn> columns;
        for (std::size_t j = 0; j < keys.size(); ++j) columns.push_back(keys[j].make(prefix + "k" + std::to_string(j)));
        std::vector<std::int32_t> ids(rows);
        std::iota(ids.begin(), ids.end(), 0);
        columns.push_back(cells_column(prefix + "id", integer_type(4, true), ids));
        return RawTable(properties(), std::move(columns));
    }
    RawTable left() const { return table(left_keys, "l", left_rows); }
    RawTable right() const { return table(right_keys, "r", right_rows); }
    std::vector<std::pair<LookupKey, Name>> keys() const {
        std::vector<std::pair<LookupKey, Name>> k;
        for (std::uint32_t j = 0; j < left_keys.size(); ++j) k.emplace_back(LookupKey{j, j}, Name("K" + std::to_string(j)));
        return k;
    }
};

Case random_case(Generator &g) {
    Case c;
    const bool small = g.chance(0.3);
    c.left_rows = static_cast<std::uint32_t>(g.between(0, small ? 12 : 300));
    c.right_rows = static_cast<std::uint32_t>(g.between(0, small ? 12 : 200));
    auto key = [&](Kind left_kind, Kind right_kind) {
        Column l = g.column(left_kind), r = g.column(right_kind);
        for (std::uint32_t i = 0; i < c.left_rows; ++i) l.values.push_back(g.value(l));
        for (std::uint32_t i = 0; i < c.right_rows; ++i) r.values.push_back(g.value(r));
        c.left_keys.push_back(std::move(l));
        c.right_keys.push_back(std::move(r));
    };
    switch (g.between(0, 5)) {
    case 0: c.shape = "one integer key"; key(g.int_kind(), g.int_kind()); break;
    case 1: c.shape = "8-bit and 64-bit keys"; g.chance(0.5) ? key(Kind::I8, Kind::I64) : key(Kind::I64, Kind::U8); break;
    case 2: c.shape = "one string key"; key(g.string_kind(), g.string_kind()); break;
    case 3:
        c.shape = "integer and string keys";
        key(g.int_kind(), g.int_kind());
        key(g.string_kind(), g.string_kind());
        break;
    case 4:
        c.shape = "two integer keys";
        key(g.int_kind(), g.int_kind());
        key(g.int_kind(), g.int_kind());
        break;
    default:
        c.shape = "no keys";
        c.left_rows = std::min<std::uint32_t>(c.left_rows, 40);
        c.right_rows = std::min<std::uint32_t>(c.right_rows, 40);
        break;
    }
    c.left_ws = g.working_set(c.left_rows);
    c.right_ws = g.working_set(c.right_rows);
    return c;
}

std::string describe(const Case &c, JoinType type) {
    std::ostringstream out;
    out << c.shape << ", type " << static_cast<int>(type) << ", " << c.left_rows << " left rows"
        << (c.left_ws ? " (ws)" : "") << ", " << c.right_rows << " right rows" << (c.right_ws ? " (ws)" : "");
    return out.str();
}

// A row as texts: the key cells ("N" null, "U" unknown, "s:<text>" strings, numbers in decimal),
// then the left and the right row number ("N" for none).
using Row = std::vector<std::string>;

std::string key_text(const RawColumn &column, std::uint32_t r) {
    if (column.is_error(r)) return "U";
    if (column.is_null(r)) return "N";
    if (column.type().is_string()) return std::string("s:") + column.get_string(r).raw();
    return std::to_string(column.get_integer(r).raw());
}

std::vector<Row> engine_rows(const RawTable &t, std::size_t key_count) {
    std::vector<Row> rows(t.row_count());
    for (std::uint32_t r = 0; r < t.row_count(); ++r) {
        for (std::size_t k = 0; k < key_count; ++k) rows[r].push_back(key_text(t.column(static_cast<unsigned>(k)), r));
        for (unsigned c = static_cast<unsigned>(key_count); c < t.column_count(); ++c)
            rows[r].push_back(t.column(c).is_null(r) ? "N" : std::to_string(t.column(c).get_integer(r).raw()));
    }
    return rows;
}

std::vector<Row> sqlite_rows(const Case &c, JoinType type) {
    sqlite3 *db = nullptr;
    EXPECT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    auto exec = [&](const std::string &sql) {
        char *error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << sql;
        sqlite3_free(error);
    };
    auto load = [&](const std::string &name, const std::vector<Column> &keys, std::uint32_t rows,
                    const std::optional<std::vector<std::uint32_t>> &ws) {
        std::string columns = "id INTEGER";
        for (std::size_t j = 0; j < keys.size(); ++j) columns += ", k" + std::to_string(j) + ", ku" + std::to_string(j);
        exec("CREATE TABLE " + name + "_all(" + columns + ")");
        exec("CREATE TABLE " + name + "_ws(row INTEGER)");
        sqlite3_stmt *stmt = nullptr;
        std::string insert = "INSERT INTO " + name + "_all VALUES (?";
        for (std::size_t j = 0; j < keys.size(); ++j) insert += ",?,?";
        EXPECT_EQ(sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &stmt, nullptr), SQLITE_OK);
        for (std::uint32_t r = 0; r < rows; ++r) {
            sqlite3_reset(stmt);
            sqlite3_bind_int64(stmt, 1, r);
            for (std::size_t j = 0; j < keys.size(); ++j) bind_value(stmt, static_cast<int>(2 + 2 * j), keys[j], r);
            EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
        }
        sqlite3_finalize(stmt);
        for (std::uint32_t r = 0; r < rows; ++r)
            if (!ws || std::find(ws->begin(), ws->end(), r) != ws->end())
                exec("INSERT INTO " + name + "_ws VALUES (" + std::to_string(r) + ")");
    };
    load("l", c.left_keys, c.left_rows, c.left_ws);
    load("r", c.right_keys, c.right_rows, c.right_ws);

    const bool right_outer = type == JoinType::RightOuter;
    const std::string base = right_outer ? "r" : "l", other = right_outer ? "l" : "r";
    std::string select, on = "1";
    for (std::size_t j = 0; j < c.left_keys.size(); ++j) {
        const std::string k = "k" + std::to_string(j), u = "ku" + std::to_string(j);
        // The key cell of a row comes from the base side, of a leftover row from the other side.
        select += "CASE WHEN " + base + ".id IS NULL THEN " + other + "." + k + " ELSE " + base + "." + k + " END, ";
        select += "CASE WHEN " + base + ".id IS NULL THEN " + other + "." + u + " ELSE " + base + "." + u + " END, ";
        on += " AND l." + k + " IS r." + k + " AND l." + u + " = r." + u;
    }
    const char *join_words = type == JoinType::Inner       ? "INNER JOIN"
                             : type == JoinType::LeftOuter ? "LEFT JOIN"
                             : right_outer                 ? "RIGHT JOIN"
                                                           : "FULL OUTER JOIN";
    const std::string sql = "SELECT " + select + "l.id, r.id FROM (SELECT * FROM l_all WHERE id IN (SELECT row FROM l_ws)) l " +
                            join_words + " (SELECT * FROM r_all WHERE id IN (SELECT row FROM r_ws)) r ON " + on;
    std::vector<Row> rows;
    sqlite3_stmt *stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db) << "\n" << sql;
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        Row row;
        for (std::size_t j = 0; j < c.left_keys.size(); ++j) {
            const int v = static_cast<int>(2 * j);
            const bool string_key = is_string(c.left_keys[j].kind);
            if (sqlite3_column_type(stmt, v + 1) != SQLITE_NULL && sqlite3_column_int(stmt, v + 1) == 1)
                row.push_back("U");
            else if (sqlite3_column_type(stmt, v) == SQLITE_NULL)
                row.push_back("N");
            else if (string_key)
                row.push_back("s:" + std::string(reinterpret_cast<const char *>(sqlite3_column_text(stmt, v))));
            else
                row.push_back(std::to_string(sqlite3_column_int64(stmt, v)));
        }
        for (int v = static_cast<int>(2 * c.left_keys.size()); v < sqlite3_column_count(stmt); ++v)
            row.push_back(sqlite3_column_type(stmt, v) == SQLITE_NULL ? "N" : std::to_string(sqlite3_column_int64(stmt, v)));
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// Same columns (names, type codes) and the same cells, byte for byte.
void expect_identical(const RawTable &a, const RawTable &b) {
    ASSERT_EQ(a.column_count(), b.column_count());
    ASSERT_EQ(a.row_count(), b.row_count());
    for (unsigned c = 0; c < a.column_count(); ++c) {
        EXPECT_EQ(a.column(c).name().text(), b.column(c).name().text());
        EXPECT_EQ(a.column(c).type().code(), b.column(c).type().code());
        EXPECT_EQ(cell_bits(a.column(c)), cell_bits(b.column(c))) << "column " << c;
    }
}

TEST(JoinOracle, RandomTablesAgainstSqlite) {
    Generator g{std::mt19937_64(20240611)};
    Env one_thread, sixteen_threads;
    one_thread.max_threads = 1;
    sixteen_threads.max_threads = 16;
    std::map<std::string, int> shapes;
    for (int iteration = 0; iteration < 600; ++iteration) {
        const Case c = random_case(g);
        const JoinType type = TYPES[iteration % 4];
        SCOPED_TRACE(describe(c, type));
        ++shapes[c.shape];
        const RawTable left = c.left(), right = c.right();
        std::optional<WorkingSet> lws, rws;
        if (c.left_ws) lws.emplace(working_set(*c.left_ws));
        if (c.right_ws) rws.emplace(working_set(*c.right_ws));
        auto run = [&](const Env &env) {
            return join(left, lws ? &*lws : nullptr, right, rws ? &*rws : nullptr, LookupSummary::default_strict,
                        LookupSummary::default_strict, c.keys(), {"lid", "rid"}, false, false, type, &env);
        };
        const RawTable one = run(one_thread);
        const RawTable sixteen = run(sixteen_threads);
        expect_identical(one, sixteen);

        std::vector<Row> got = engine_rows(one, c.left_keys.size());
        std::vector<Row> want = sqlite_rows(c, type);
        // Base-driven rows follow the base side's order; a full outer join's leftovers come last.
        const bool right_outer = type == JoinType::RightOuter;
        const std::size_t base_column = c.left_keys.size() + (right_outer ? 1 : 0);
        const std::optional<std::vector<std::uint32_t>> &base_ws = right_outer ? c.right_ws : c.left_ws;
        std::int64_t last_position = -1;
        bool leftovers = false;
        for (const Row &row : got) {
            if (row[base_column] == "N") {
                leftovers = true;
                continue;
            }
            ASSERT_FALSE(leftovers) << "a base row after the leftover rows";
            const auto base_row = static_cast<std::uint32_t>(std::stoul(row[base_column]));
            const std::int64_t position =
                base_ws ? std::find(base_ws->begin(), base_ws->end(), base_row) - base_ws->begin() : base_row;
            ASSERT_GE(position, last_position);
            last_position = position;
        }
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        ASSERT_EQ(got, want);

        // Every output column but the keys is nullable, whatever the join wrote.
        for (unsigned col = static_cast<unsigned>(c.left_keys.size()); col < one.column_count(); ++col)
            EXPECT_TRUE(one.column(col).type().is_nullable());
    }
    for (const auto &[shape, count] : shapes) EXPECT_GE(count, 40) << shape;
}

} // namespace
