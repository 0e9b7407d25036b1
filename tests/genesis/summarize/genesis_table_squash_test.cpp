// The squash of a genesis table through the summariser: against SQLite's GROUP BY over the
// selected rows (plain and computed dimensions, "_squashmax" read as max), and the refusals,
// which leave the table as it was.
#include "genesis/genesis_table.hpp"

#include "summarize_test_support.hpp"
#include "tests/types/python_oracle.hpp"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

using namespace Vantrel;
using namespace Vantrel::Genesis;
using namespace Vantrel::Genesis::Testing;

namespace {

struct SquashCase {
    RawTable table;
    std::vector<std::uint32_t> subset;
    std::string python_rows;
};

SquashCase random_case(std::uint32_t n, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::optional<std::int32_t>> di(n);
    std::vector<std::optional<std::int64_t>> x(n);
    std::vector<std::string> ds(n);
    std::ostringstream py;
    py << "[";
    for (std::uint32_t r = 0; r < n; ++r) {
        if (random() % 100 >= 8) di[r] = static_cast<std::int32_t>(random() % 7) - 2;
        ds[r] = "s" + std::to_string(random() % 4);
        if (random() % 100 >= 10) x[r] = static_cast<std::int64_t>(random() % 1001) - 500;
        py << "(" << (di[r] ? std::to_string(*di[r]) : "None") << ",'" << ds[r] << "',"
           << (x[r] ? std::to_string(*x[r]) : "None") << "),";
    }
    py << "]";
    RawColumn cdi = column_of<std::int32_t>("di", int_type(4), di);
    cdi.update_min_max_properties();
    Table::TableProperties properties;
    properties.set_locale("en_US");
    SquashCase c{RawTable(std::move(properties), {cdi, Table::make_column(Name("ds"), ds, "en_US"),
                                                     column_of<std::int64_t>("x", int_type(8), x)}),
                 {}, py.str()};
    for (std::uint32_t r = 0; r < n; ++r)
        if (random() % 10 < 7) c.subset.push_back(r);
    return c;
}

// The rows of the query over the selected rows of table t(di, ds, x), cells as cell_text writes them.
std::vector<std::vector<std::string>> sqlite_rows(const SquashCase &c, const std::string &query) {
    std::ostringstream script;
    script << "import sqlite3\nrows=" << c.python_rows << "\nsubset=[";
    for (std::uint32_t r : c.subset) script << r << ",";
    script << "]\ndb=sqlite3.connect(':memory:')\n"
           << "db.execute('create table t(di int, ds text, x int)')\n"
           << "db.executemany('insert into t values(?,?,?)', [rows[r] for r in subset])\n"
           << "for row in db.execute(\"" << query << "\"):\n"
           << "  print('|'.join('NULL' if v is None else str(v) for v in row))\n";
    VantrelTest::PythonOracle oracle(script.str());
    std::vector<std::vector<std::string>> out;
    if (!oracle.stream()) return out;
    char line[4096];
    while (std::fgets(line, sizeof line, oracle.stream())) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        std::vector<std::string> row;
        std::istringstream cells(text);
        std::string cell;
        while (std::getline(cells, cell, '|')) row.push_back(cell);
        out.push_back(std::move(row));
    }
    EXPECT_EQ(oracle.finish(), 0);
    return out;
}

std::vector<std::vector<std::string>> rows_of(const GenesisTable &table) {
    std::vector<std::vector<std::string>> out(table.row_count());
    for (unsigned c = 0; c < table.column_count(); ++c) {
        const RawColumn column = table.column_copy(c);
        EXPECT_EQ(column.row_count(), table.row_count());
        for (std::uint32_t r = 0; r < table.row_count(); ++r) out[r].push_back(cell_text(column, r));
    }
    return out;
}

std::vector<std::string> names_of(const GenesisTable &table) {
    std::vector<std::string> out;
    for (unsigned c = 0; c < table.column_count(); ++c) out.push_back(table.column_name(c).text());
    return out;
}

GenesisTable genesis_table_of(const SquashCase &c) {
    return GenesisTable(RawTable(c.table.table_properties(), c.table.columns()),
                        Table::WorkingSetContainer(Table::WorkingSet(c.subset.size(), c.subset.data())));
}

TEST(GenesisTableSquash, GroupsTheSelectedRowsAsSqliteDoes) {
    struct Query {
        std::vector<ColumnDefinition> dimensions, summaries;
        std::vector<std::string> names;
        std::string sql;
    };
    const std::vector<Query> queries = {
        {{dimension("di"), dimension("ds")},
         {summary("s", R"(sum(value("x")))"), summary("n", "count()"), summary("m", R"(_squashmax(value("x")))")},
         {"di", "ds", "s", "n", "m"},
         "select di, ds, sum(x), count(*), max(x) from t group by di, ds order by di, ds"},
        {{summary("twice", R"(value("di") * 2)")},
         {summary("lo", R"(_squashmin(value("x")))")},
         {"twice", "lo"},
         "select di * 2 as k, min(x) from t group by k order by k"},
    };
    auto env = test_env();
    for (std::uint32_t seed : {3u, 4u, 5u}) {
        const SquashCase c = random_case(200 + seed * 150, seed);
        for (const Query &q : queries) {
            SCOPED_TRACE(q.sql + " seed " + std::to_string(seed));
            GenesisTable table = genesis_table_of(c);
            table.squash(Origin("build", 1, 1), q.dimensions, q.summaries, env);
            EXPECT_EQ(names_of(table), q.names);
            const auto expected = sqlite_rows(c, q.sql);
            ASSERT_FALSE(expected.empty());
            EXPECT_EQ(rows_of(table), expected);
            // The result selects all of its own rows.
            EXPECT_EQ(table.row_count(), table.column_copy(0).row_count());
        }
    }
}

TEST(GenesisTableSquash, RefusalsLeaveTheTableAsItWas) {
    struct Case {
        std::vector<ColumnDefinition> dimensions, summaries;
        std::string message;
    };
    auto at = [](ColumnDefinition d, std::uint32_t line) {
        return ColumnDefinition(Origin("build", line, 1), d.name(), d.expression());
    };
    const std::vector<Case> cases = {
        {{at(dimension("ds"), 1), at(dimension("DS"), 2)}, {}, "build:2:1: There already is a column with name \"DS\"."},
        {{at(dimension("ds"), 1)}, {at(summary("ds", "count()"), 4)}, "build:4:1: There already is a column with name \"ds\"."},
        {{dimension("nope")}, {}, "No such column \"nope\""},
        {{dimension("ds")}, {summary("s", R"(sum(value("missing")))")}, "No such column \"missing\""},
    };
    auto env = test_env();
    const SquashCase c = random_case(50, 9);
    for (const Case &k : cases) {
        GenesisTable table = genesis_table_of(c);
        try {
            table.squash(Origin("build", 1, 1), k.dimensions, k.summaries, env);
            ADD_FAILURE() << k.message;
        } catch (const VantrelError &e) {
            EXPECT_EQ(e.full_message(), k.message);
        }
        EXPECT_EQ(names_of(table), (std::vector<std::string>{"di", "ds", "x"}));
        EXPECT_EQ(table.row_count(), c.subset.size());
    }
}

} // namespace
