// The basic multi-way outer join: against SQLite's FULL OUTER JOIN ... ON a.k IS b.k on random
// inputs (left-deep over two and three inputs, keys of other widths and signedness aligned first,
// nulls, unknowns, duplicates, keys some inputs lack), the row map, the final order, and the
// documented cases.
#include "table/basic_multi_outer_join.hpp"

#include "tests/table/lookup_test_support.hpp"
#include "tests/table/random_columns.hpp"
#include "tests/table/table_test_support.hpp"

#include "common/env.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <numeric>

using namespace random_columns;

namespace {

std::string error_text(const std::function<void()> &f) { return table_test::message_of<VantrelError>(f); }

std::vector<std::int64_t> ints(const RawColumn &c) {
    std::vector<std::int64_t> out;
    for (std::uint32_t r = 0; r < c.row_count(); ++r) out.push_back(c.get_integer(r).raw());
    return out;
}

constexpr std::int64_t NUL = IntegerValue::null_raw;

RawColumn int32_column(const std::string &name, const std::vector<std::int32_t> &values) {
    return cells_column(name, integer_type(4, true).with_nulls(), values);
}

TEST(BasicMultiOuterJoin, TwoInputsOnOneKey) {
    Env env;
    std::vector<TableForBasicMultiOuterJoin> inputs;
    inputs.emplace_back(std::vector<RawColumn>{int32_column("k", {2, 1})}, std::vector<RawColumn>{int32_column("a", {20, 10})}, 0);
    inputs.emplace_back(std::vector<RawColumn>{cells_column<std::int8_t>("K", integer_type(1, true), {3, 2})},
                        std::vector<RawColumn>{int32_column("b", {300, 200})}, 0);
    std::vector<std::uint32_t> map;
    const TableForBasicMultiOuterJoin out = basic_multi_outer_join({Name("k")}, std::move(inputs), env, &map);
    ASSERT_EQ(out.row_count, 3u);
    ASSERT_EQ(out.key_columns.size(), 1u);
    ASSERT_EQ(out.summary_columns.size(), 2u);
    EXPECT_EQ(ints(out.key_columns[0]), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(ints(out.summary_columns[0]), (std::vector<std::int64_t>{10, 20, NUL}));
    EXPECT_EQ(ints(out.summary_columns[1]), (std::vector<std::int64_t>{NUL, 200, 300}));
    EXPECT_TRUE(out.summary_columns[0].type().is_nullable());
    EXPECT_TRUE(out.summary_columns[1].type().is_nullable());
    EXPECT_EQ(map, (std::vector<std::uint32_t>{1, NO_ROW, 0, 1, NO_ROW, 0}));
}

TEST(BasicMultiOuterJoin, NoInputsAndOneInput) {
    Env env;
    std::vector<std::uint32_t> map = {42};
    const TableForBasicMultiOuterJoin none = basic_multi_outer_join({Name("k")}, {}, env, &map);
    EXPECT_EQ(none.row_count, 1u);
    EXPECT_TRUE(none.key_columns.empty() && none.summary_columns.empty());
    EXPECT_EQ(map, std::vector<std::uint32_t>{42});
    std::vector<TableForBasicMultiOuterJoin> one;
    one.emplace_back(std::vector<RawColumn>{int32_column("k", {5, 3, 4})}, std::vector<RawColumn>{int32_column("s", {0, 1, 2})}, 0);
    const TableForBasicMultiOuterJoin sorted = basic_multi_outer_join({Name("k")}, std::move(one), env, &map);
    EXPECT_EQ(ints(sorted.key_columns[0]), (std::vector<std::int64_t>{3, 4, 5}));
    EXPECT_EQ(map, (std::vector<std::uint32_t>{1, 2, 0}));
    EXPECT_EQ(table_test::internal_message([] {
                  TableForBasicMultiOuterJoin({}, {}, 2);
              }),
              "Assertion failed: row_count == 0 || row_count == 1");
    EXPECT_EQ(table_test::internal_message([] {
                  TableForBasicMultiOuterJoin({int32_column("k", {1})}, {int32_column("s", {1, 2})}, 0);
              }),
              "Assertion failed: col.row_count() == row_count");
}

TEST(BasicMultiOuterJoin, CrossProductDuplicatesAndMissingKeys) {
    Env env;
    // No common key: every row with every row; with an empty side the other comes through.
    std::vector<TableForBasicMultiOuterJoin> inputs;
    inputs.emplace_back(std::vector<RawColumn>{int32_column("a", {1, 2})}, std::vector<RawColumn>{}, 0);
    inputs.emplace_back(std::vector<RawColumn>{int32_column("b", {7, 8, 9})}, std::vector<RawColumn>{}, 0);
    const TableForBasicMultiOuterJoin cross = basic_multi_outer_join({Name("a"), Name("b")}, std::move(inputs), env, nullptr);
    EXPECT_EQ(cross.row_count, 6u);
    EXPECT_EQ(ints(cross.key_columns[0]), (std::vector<std::int64_t>{1, 1, 1, 2, 2, 2}));
    EXPECT_EQ(ints(cross.key_columns[1]), (std::vector<std::int64_t>{7, 8, 9, 7, 8, 9}));
    inputs.clear();
    inputs.emplace_back(std::vector<RawColumn>{int32_column("a", {1, 2})}, std::vector<RawColumn>{}, 0);
    inputs.emplace_back(std::vector<RawColumn>{int32_column("b", {})}, std::vector<RawColumn>{}, 0);
    const TableForBasicMultiOuterJoin one_side = basic_multi_outer_join({Name("a"), Name("b")}, std::move(inputs), env, nullptr);
    EXPECT_EQ(ints(one_side.key_columns[1]), (std::vector<std::int64_t>{NUL, NUL}));
    EXPECT_TRUE(one_side.key_columns[1].type().is_nullable());

    // Two left rows and three right rows of one key: six rows, every combination in the row map.
    inputs.clear();
    inputs.emplace_back(std::vector<RawColumn>{int32_column("k", {5, 5})}, std::vector<RawColumn>{int32_column("l", {0, 1})}, 0);
    inputs.emplace_back(std::vector<RawColumn>{int32_column("k", {5, 5, 5})}, std::vector<RawColumn>{int32_column("r", {0, 1, 2})}, 0);
    // A key only the third input has: no match on it; earlier rows get null there.
    inputs.emplace_back(std::vector<RawColumn>{int32_column("k", {5}), int32_column("z", {9})}, std::vector<RawColumn>{}, 0);
    std::vector<std::uint32_t> map;
    const TableForBasicMultiOuterJoin dup = basic_multi_outer_join({Name("k"), Name("z")}, std::move(inputs), env, &map);
    EXPECT_EQ(dup.row_count, 6u);
    std::set<std::pair<std::uint32_t, std::uint32_t>> combinations;
    for (std::uint32_t r = 0; r < 6; ++r) {
        combinations.emplace(map[r * 3], map[r * 3 + 1]);
        EXPECT_EQ(map[r * 3 + 2], 0u);
    }
    EXPECT_EQ(combinations.size(), 6u);
    EXPECT_EQ(ints(dup.key_columns[1]), (std::vector<std::int64_t>(6, 9)));
}

TEST(BasicMultiOuterJoin, BoundsMergeAndMessages) {
    Env env;
    RawColumn a = int32_column("k", {5, 9}), b = int32_column("k", {3, 12});
    a.properties().system().set(ColumnProperties::MIN_VALUE_PROPERTY, "5");
    a.properties().system().set(ColumnProperties::MAX_VALUE_PROPERTY, "9");
    b.properties().system().set(ColumnProperties::MIN_VALUE_PROPERTY, "3");
    b.properties().system().set(ColumnProperties::MAX_VALUE_PROPERTY, "12");
    std::vector<TableForBasicMultiOuterJoin> inputs;
    inputs.emplace_back(std::vector<RawColumn>{a}, std::vector<RawColumn>{}, 0);
    inputs.emplace_back(std::vector<RawColumn>{b}, std::vector<RawColumn>{}, 0);
    const TableForBasicMultiOuterJoin out = basic_multi_outer_join({Name("k")}, std::move(inputs), env, nullptr);
    EXPECT_EQ(*out.key_columns[0].properties().system().find(ColumnProperties::MIN_VALUE_PROPERTY), "3");
    EXPECT_EQ(*out.key_columns[0].properties().system().find(ColumnProperties::MAX_VALUE_PROPERTY), "12");

    inputs.clear();
    inputs.emplace_back(std::vector<RawColumn>{int32_column("k", {1}), int32_column("j", {1})}, std::vector<RawColumn>{}, 0);
    inputs.emplace_back(std::vector<RawColumn>{cells_column<double>("k", double_type(), {1.0}),
                                               cells_column<std::uint8_t>("j", ColumnType::string_column(1), {0}, strings_table({"x"}))},
                        std::vector<RawColumn>{}, 0);
    EXPECT_EQ(error_text([&] { basic_multi_outer_join({Name("k"), Name("j")}, std::move(inputs), env, nullptr); }),
              "Error joining column \"k\": Column \"k\" does not have the same type in all inputs. Column \"k\" has type "
              "integer in the first input but has type double in input 2.; Error joining column \"j\": Column \"j\" "
              "does not have the same type in all inputs. Column \"j\" has type integer in the first input but has "
              "type string in input 2.");

    // 65,536 x 65,536 rows without a common key: refused, naming the total.
    inputs.clear();
    inputs.emplace_back(std::vector<RawColumn>{RawColumn(Name("a"), integer_type(1, true), 65536)}, std::vector<RawColumn>{}, 0);
    inputs.emplace_back(std::vector<RawColumn>{RawColumn(Name("b"), integer_type(1, true), 65536)}, std::vector<RawColumn>{}, 0);
    EXPECT_EQ(error_text([&] { basic_multi_outer_join({Name("a"), Name("b")}, std::move(inputs), env, nullptr); }),
              "The joined table would have 4,294,967,296 rows, which is more than the maximum of 4,294,967,293 rows");
}

// ---------------------------------------------------------------------------------------------
// Against SQLite

struct Input {
    // Per key name (k0, k1): the column, or none when the input lacks that key.
    std::vector<std::optional<Column>> keys;
    std::uint32_t rows = 0;
};

// The order the join sorts by: unknown, null, then values.
std::tuple<int, std::int64_t> key_order(const std::string &cell) {
    if (cell == "U") return {0, 0};
    if (cell == "N") return {1, 0};
    return {2, std::stoll(cell)};
}

TEST(BasicMultiOuterJoin, AgainstSqliteFullOuterJoins) {
    Generator g{std::mt19937_64(77)};
    const std::vector<Name> key_names = {Name("k0"), Name("k1")};
    for (int iteration = 0; iteration < 150; ++iteration) {
        const int input_count = static_cast<int>(g.between(2, 3));
        std::vector<Input> inputs(input_count);
        for (int t = 0; t < input_count; ++t) {
            Input &in = inputs[t];
            in.rows = static_cast<std::uint32_t>(g.between(0, 25));
            for (int k = 0; k < 2; ++k) {
                if (!g.chance(k == 0 ? 0.85 : 0.5)) {
                    in.keys.emplace_back();
                    continue;
                }
                Column c = g.column(g.int_kind());
                for (std::uint32_t r = 0; r < in.rows; ++r) {
                    Value v = g.value(c);
                    if (v.state == Value::V) v.i = g.between(0, 5);
                    c.values.push_back(v);
                }
                in.keys.emplace_back(std::move(c));
            }
        }
        SCOPED_TRACE("iteration " + std::to_string(iteration));

        // The engine.
        std::vector<TableForBasicMultiOuterJoin> tables;
        for (int t = 0; t < input_count; ++t) {
            std::vector<RawColumn> keys;
            for (int k = 0; k < 2; ++k)
                if (inputs[t].keys[k]) keys.push_back(inputs[t].keys[k]->make("k" + std::to_string(k)));
            std::vector<std::int32_t> ids(inputs[t].rows);
            std::iota(ids.begin(), ids.end(), 0);
            tables.emplace_back(std::move(keys), std::vector<RawColumn>{int32_column("s" + std::to_string(t), ids)},
                                inputs[t].rows);
        }
        Env env;
        std::vector<std::uint32_t> map;
        const TableForBasicMultiOuterJoin out = basic_multi_outer_join(key_names, std::move(tables), env, &map);
        std::vector<std::vector<std::string>> got(out.row_count);
        std::map<std::string, const RawColumn *> by_name;
        for (const RawColumn &c : out.key_columns) by_name[c.name().text()] = &c;
        for (std::uint32_t r = 0; r < out.row_count; ++r) {
            for (const Name &name : key_names) {
                const auto it = by_name.find(name.text());
                if (it == by_name.end()) continue;
                const RawColumn &c = *it->second;
                got[r].push_back(c.is_error(r) ? "U" : c.is_null(r) ? "N" : std::to_string(c.get_integer(r).raw()));
            }
            for (int t = 0; t < input_count; ++t) {
                const RawColumn &s = out.summary_columns[t];
                got[r].push_back(s.is_null(r) ? "N" : std::to_string(s.get_integer(r).raw()));
                // The row map names the row each summary came from.
                const std::uint32_t from = map[std::size_t(r) * input_count + t];
                EXPECT_EQ(from == NO_ROW ? std::string("N") : std::to_string(from), got[r].back());
            }
        }
        // Sorted by the key columns.
        const std::size_t present_keys = by_name.size();
        for (std::uint32_t r = 1; r < out.row_count; ++r) {
            std::vector<std::tuple<int, std::int64_t>> a, b;
            for (std::size_t k = 0; k < present_keys; ++k) {
                a.push_back(key_order(got[r - 1][k]));
                b.push_back(key_order(got[r][k]));
            }
            EXPECT_LE(a, b);
        }

        // SQLite: left-deep FULL OUTER JOINs with ON ... IS ...; a key cell comes from the left side
        // when it has the row (and the key), else from the right; a row of a side without the key
        // holds null there (a null that matches later null keys).
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        auto exec = [&](const std::string &sql) {
            char *error = nullptr;
            ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << sql;
        };
        for (int t = 0; t < input_count; ++t) {
            std::string columns = "s";
            for (int k = 0; k < 2; ++k)
                if (inputs[t].keys[k]) columns += ", k" + std::to_string(k) + ", u" + std::to_string(k);
            exec("CREATE TABLE t" + std::to_string(t) + "(" + columns + ")");
            for (std::uint32_t r = 0; r < inputs[t].rows; ++r) {
                sqlite3_stmt *stmt = nullptr;
                std::string sql = "INSERT INTO t" + std::to_string(t) + " VALUES (?";
                for (int k = 0; k < 2; ++k)
                    if (inputs[t].keys[k]) sql += ",?,?";
                ASSERT_EQ(sqlite3_prepare_v2(db, (sql + ")").c_str(), -1, &stmt, nullptr), SQLITE_OK);
                sqlite3_bind_int64(stmt, 1, r);
                int p = 2;
                for (int k = 0; k < 2; ++k)
                    if (inputs[t].keys[k]) bind_value(stmt, p, *inputs[t].keys[k], r), p += 2;
                ASSERT_EQ(sqlite3_step(stmt), SQLITE_DONE);
                sqlite3_finalize(stmt);
            }
        }
        std::vector<bool> has(2, false);
        for (int k = 0; k < 2; ++k) has[k] = inputs[0].keys[k].has_value();
        std::string previous = "SELECT 1 AS p, s AS s0";
        for (int k = 0; k < 2; ++k)
            if (has[k]) previous += ", k" + std::to_string(k) + ", u" + std::to_string(k);
        previous += " FROM t0";
        for (int t = 1; t < input_count; ++t) {
            std::string select = "SELECT 1 AS p", on = "1";
            for (int s = 0; s < t; ++s) select += ", a.s" + std::to_string(s);
            select += ", b.s AS s" + std::to_string(t);
            std::vector<bool> next = has;
            for (int k = 0; k < 2; ++k) {
                const std::string key = "k" + std::to_string(k), flag = "u" + std::to_string(k);
                const bool right = inputs[t].keys[k].has_value();
                if (has[k] && right) {
                    on += " AND a." + key + " IS b." + key + " AND a." + flag + " IS b." + flag;
                    select += ", CASE WHEN a.p IS NULL THEN b." + key + " ELSE a." + key + " END AS " + key;
                    select += ", CASE WHEN a.p IS NULL THEN b." + flag + " ELSE a." + flag + " END AS " + flag;
                } else if (has[k]) {
                    // A row without this key gets the null code, which later matches null keys.
                    select += ", a." + key + ", coalesce(a." + flag + ", 0) AS " + flag;
                } else if (right) {
                    select += ", b." + key + ", coalesce(b." + flag + ", 0) AS " + flag;
                }
                next[k] = has[k] || right;
            }
            previous = select + " FROM (" + previous + ") a FULL OUTER JOIN t" + std::to_string(t) + " b ON " + on;
            has = next;
        }
        std::string final_select = "SELECT ";
        for (int k = 0; k < 2; ++k)
            if (has[k]) final_select += "k" + std::to_string(k) + ", u" + std::to_string(k) + ", ";
        for (int t = 0; t < input_count; ++t) final_select += (t ? ", s" : "s") + std::to_string(t);
        const std::string sql = final_select + " FROM (" + previous + ")";
        std::vector<std::vector<std::string>> want;
        sqlite3_stmt *stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db) << "\n" << sql;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::vector<std::string> row;
            int c = 0;
            for (int k = 0; k < 2; ++k) {
                if (!has[k]) continue;
                const bool unknown = sqlite3_column_type(stmt, c + 1) != SQLITE_NULL && sqlite3_column_int(stmt, c + 1) == 1;
                row.push_back(unknown ? "U" : sqlite3_column_type(stmt, c) == SQLITE_NULL ? "N"
                                                                                         : std::to_string(sqlite3_column_int64(stmt, c)));
                c += 2;
            }
            for (int t = 0; t < input_count; ++t, ++c)
                row.push_back(sqlite3_column_type(stmt, c) == SQLITE_NULL ? "N" : std::to_string(sqlite3_column_int64(stmt, c)));
            want.push_back(std::move(row));
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        if (got != want) {
            std::vector<std::vector<std::string>> only_got, only_want;
            std::set_difference(got.begin(), got.end(), want.begin(), want.end(), std::back_inserter(only_got));
            std::set_difference(want.begin(), want.end(), got.begin(), got.end(), std::back_inserter(only_want));
            auto show = [](const std::vector<std::vector<std::string>> &rows) {
                std::string text;
                for (const auto &row : rows) {
                    for (const auto &cell : row) text += cell + " ";
                    text += "| ";
                }
                return text;
            };
            FAIL() << got.size() << " rows against " << want.size() << "; only joined: " << show(only_got)
                   << "; only in SQLite: " << show(only_want);
        }
    }
}

TEST(BasicMultiOuterJoin, TheDocumentedCaseAgainstSqlite) {
    // Left keys 1, 2 and right keys 2, 3: SELECT ... FULL OUTER JOIN ... ON a.k IS b.k ORDER BY k.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE a(k, s); CREATE TABLE b(k, t); INSERT INTO a VALUES (1, 10), (2, 20);"
                           " INSERT INTO b VALUES (2, 200), (3, 300);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_stmt *stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT coalesce(a.k, b.k) AS k, a.s, b.t FROM a FULL OUTER JOIN b ON a.k IS b.k ORDER BY k",
                                 -1, &stmt, nullptr),
              SQLITE_OK);
    std::vector<std::vector<std::int64_t>> want;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::vector<std::int64_t> row;
        for (int c = 0; c < 3; ++c)
            row.push_back(sqlite3_column_type(stmt, c) == SQLITE_NULL ? NUL : sqlite3_column_int64(stmt, c));
        want.push_back(row);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);

    Env env;
    std::vector<TableForBasicMultiOuterJoin> inputs;
    inputs.emplace_back(std::vector<RawColumn>{int32_column("k", {1, 2})}, std::vector<RawColumn>{int32_column("s", {10, 20})}, 0);
    inputs.emplace_back(std::vector<RawColumn>{int32_column("k", {2, 3})}, std::vector<RawColumn>{int32_column("t", {200, 300})}, 0);
    const TableForBasicMultiOuterJoin out = basic_multi_outer_join({Name("k")}, std::move(inputs), env, nullptr);
    std::vector<std::vector<std::int64_t>> got;
    const auto k = ints(out.key_columns[0]), s = ints(out.summary_columns[0]), t = ints(out.summary_columns[1]);
    for (std::size_t r = 0; r < k.size(); ++r) got.push_back({k[r], s[r], t[r]});
    EXPECT_EQ(got, want);
    EXPECT_EQ(want.size(), 3u);
}

} // namespace
