// Summary windows against SQLite (Python's sqlite3) on random tables: the window is GROUP BY of
// its dimensions in their order (nulls first), its expression filter HAVING, its totals aux table
// the ungrouped sum, a one-dimension aux table GROUP BY of that dimension, a calc column the same
// expression over the grouped rows (its always-sum totals in the aux tables the sums of it), and a
// sort inside within groups ROW_NUMBER() OVER (PARTITION BY ...), a filter on it a WHERE over that
// number, and a crossed window one SUM(CASE WHEN ...) column per value of the cross dimension.
// Filters and calc columns are the genesis operations the windows use. Every check runs twice:
// with the tests' stand-in summariser (what is checked is what the window does with its
// summaries) and with the real one.
#include "window_test_support.hpp"

#include "genesis/summarize/window_summariser.hpp"

#include "tests/types/python_oracle.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <tuple>
#include <sstream>

using namespace window_test;

namespace {

using Rows = std::vector<std::vector<std::optional<std::int64_t>>>;

struct RandomTable {
    std::vector<std::int32_t> d1, d2, d3, x;
};

RandomTable random_table(std::uint32_t seed, int n) {
    std::mt19937 gen(seed);
    RandomTable t;
    auto dim = [&](int values, int null_percent) {
        return int(gen() % 100) < null_percent ? NUL32 : std::int32_t(gen() % values);
    };
    for (int i = 0; i < n; ++i) {
        t.d1.push_back(dim(5, 8));
        t.d2.push_back(dim(4, 10));
        t.d3.push_back(dim(3, 0));
        t.x.push_back(std::int32_t(gen() % 151) - 50);
    }
    return t;
}

std::string py_list(const std::vector<std::int32_t> &values) {
    std::string out = "[";
    for (std::int32_t v : values) out += (v == NUL32 ? std::string("None") : std::to_string(v)) + ",";
    return out + "]";
}

// The result sets of the queries, by name, each row's values as integers (nothing for NULL).
std::map<std::string, Rows> run_queries(const RandomTable &t, std::int64_t having) {
    std::ostringstream script;
    script << "import sqlite3\n"
           << "d1=" << py_list(t.d1) << "\nd2=" << py_list(t.d2) << "\nd3=" << py_list(t.d3)
           << "\nx=" << py_list(t.x) << "\n"
           << "db=sqlite3.connect(':memory:')\n"
           << "db.execute('create table t(d1 int, d2 int, d3 int, x int)')\n"
           << "db.executemany('insert into t values(?,?,?,?)', zip(d1,d2,d3,x))\n"
           << "queries = {\n"
           << " 'window': 'select d1,d2,d3,sum(x) from t group by d1,d2,d3 order by d1,d2,d3',\n"
           << " 'having': 'select d1,d2,d3,sum(x) from t group by d1,d2,d3 having sum(x) > " << having
           << " order by d1,d2,d3',\n"
           << " 'totals': 'select sum(x) from t',\n"
           << " 'by_d1': 'select d1,sum(x) from t group by d1 order by d1',\n"
           << " 'within': 'select d1,d2,d3,s,row_number() over (partition by d1 order by s desc, d2, d3) from "
              "(select d1,d2,d3,sum(x) as s from t group by d1,d2,d3) order by d1,d2,d3',\n"
           << " 'top2': 'select d1,d2,d3,s from (select d1,d2,d3,s,row_number() over (partition by d1 order by s "
              "desc, d2, d3) as rn from (select d1,d2,d3,sum(x) as s from t group by d1,d2,d3)) where rn <= 2 "
              "order by d1,d2,d3',\n"
           << " 'calc': 'select d1,d2,d3,sum(x),sum(x)*2-d3 from t group by d1,d2,d3 order by d1,d2,d3',\n"
           << " 'calc_totals': 'select sum(v) from (select sum(x)*3+1 as v from t group by d1,d2,d3)',\n"
           << " 'calc_by_d1': 'select d1,sum(v) from (select d1,sum(x)*2-d3 as v from t group by d1,d2,d3) "
              "group by d1 order by d1',\n"
           << " 'crossed': 'select d1,sum(x),' + ','.join('sum(case when d3 = %d then x end)' % v for v in "
              "sorted(set(d3))) + ' from t group by d1 order by d1',\n"
           << "}\n"
           << "for name, q in queries.items():\n"
           << "  for row in db.execute(q):\n"
           << "    print(name + '|' + ','.join('N' if v is None else str(v) for v in row))\n";
    VantrelTest::PythonOracle oracle(script.str());
    std::map<std::string, Rows> out;
    if (!oracle.stream()) return out;
    char line[4096];
    while (std::fgets(line, sizeof line, oracle.stream())) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        const auto bar = text.find('|');
        std::vector<std::optional<std::int64_t>> row;
        std::istringstream values(text.substr(bar + 1));
        std::string value;
        while (std::getline(values, value, ','))
            row.push_back(value == "N" ? std::nullopt : std::optional<std::int64_t>(std::stoll(value)));
        out[text.substr(0, bar)].push_back(std::move(row));
    }
    EXPECT_EQ(oracle.finish(), 0);
    return out;
}

Rows rows_of_table(const Table::TableBase &table, std::vector<unsigned> columns) {
    Rows out(table.row_count());
    for (unsigned c : columns) {
        const auto values = window_values(table, c);
        for (std::size_t r = 0; r < values.size(); ++r) out[r].push_back(values[r]);
    }
    return out;
}

// The parameter: whether the window summarises through the real summariser (the filters and calc
// columns are the same either way).
struct SqliteFixture : ::testing::TestWithParam<bool> {
    std::unique_ptr<ExpressionSemantics::Env> env = quiet_env();
    Standin standin;
    std::shared_ptr<const Genesis::WindowServices> services = services_of(standin, GetParam());

    static std::shared_ptr<const Genesis::WindowServices> services_of(Standin &standin, bool real) {
        auto services = std::make_shared<Genesis::WindowServices>(*standin.services());
        if (real) Genesis::use_summariser(*services);
        return services;
    }

    static Genesis::GenesisInput input_of(const RandomTable &t) {
        return Genesis::GenesisInput(std::make_shared<RawTable>(table_of(
            {int_column("d1", t.d1), int_column("d2", t.d2), int_column("d3", t.d3), int_column("x", t.x)})));
    }
    PlovWindowTable window_of(const RandomTable &t, std::optional<Name> totals) {
        return PlovWindowTable({input_of(t)}, {}, {plain("d1"), plain("d2"), plain("d3")},
                               {calc("total", "sum(value(\"x\"))")}, {}, {}, true, totals, false, *env, services);
    }
};

INSTANTIATE_TEST_SUITE_P(Summarisers, SqliteFixture, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Real" : "Standin"; });

TEST_P(SqliteFixture, WindowsAgreeWithGroupedQueries) {
    for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        const RandomTable t = random_table(seed, 300 + int(seed) * 97);
        const std::int64_t having = 40 + seed * 10;
        std::map<std::string, Rows> expected = run_queries(t, having);
        ASSERT_FALSE(expected["window"].empty());

        PlovWindowTable window = window_of(t, Name("Totals"));
        EXPECT_EQ(rows_of_table(window, {0, 1, 2, 3}), expected["window"]);
        EXPECT_EQ(rows_of_table(window.aux_table(0), {0}), expected["totals"]);

        window.filter_by_expression(parse("value(\"total\") > " + std::to_string(having)));
        EXPECT_EQ(rows_of_table(window, {0, 1, 2, 3}), expected["having"]);
        EXPECT_EQ(rows_of_table(window.aux_table(0), {0}), expected["totals"]);
        // The input rows behind the remaining groups, through the breaks: the rows whose group's sum passes.
        std::map<std::tuple<std::int32_t, std::int32_t, std::int32_t>, std::int64_t> sums;
        for (std::size_t r = 0; r < t.x.size(); ++r) sums[{t.d1[r], t.d2[r], t.d3[r]}] += t.x[r];
        std::vector<std::uint32_t> passing;
        for (std::size_t r = 0; r < t.x.size(); ++r)
            if (sums[{t.d1[r], t.d2[r], t.d3[r]}] > having) passing.push_back(std::uint32_t(r));
        std::vector<std::uint32_t> behind = rows_of(window.data()->release_row_indirections().at(0));
        std::sort(behind.begin(), behind.end());
        EXPECT_EQ(behind, passing);

        PlovWindowTable grouped = window_of(t, std::nullopt);
        grouped.add_aux_table("by d1", {Name("d1")}, std::nullopt);
        EXPECT_EQ(rows_of_table(grouped.aux_table(0), {0, 1}), expected["by_d1"]);

        PlovWindowTable ranked = window_of(t, std::nullopt);
        ranked.within({Name("d1")},
                      {std::vector<PlovWindowSortColumn>{{Name("total"), true}}, calc("rn", "row_number()")});
        EXPECT_EQ(rows_of_table(ranked, {0, 1, 2, 3, 4}), expected["within"]);

        PlovWindowTable top = window_of(t, std::nullopt);
        top.within({Name("d1")},
                   {std::vector<PlovWindowSortColumn>{{Name("total"), true}}, parse("row_number() <= 2")});
        EXPECT_EQ(rows_of_table(top, {0, 1, 2, 3}), expected["top2"]);

        // d3 holds no nulls, so SQL's and the value model's "-" agree.
        PlovWindowTable computed = window_of(t, std::nullopt);
        computed.add_aux_table("by d1", {Name("d1")}, std::nullopt);
        ColumnDefinition summed = calc("v", "value(\"total\") * 2 - value(\"d3\")");
        summed.set_always_sum_total(true);
        computed.add_column(summed);
        EXPECT_EQ(rows_of_table(computed, {0, 1, 2, 3, 4}), expected["calc"]);
        EXPECT_EQ(rows_of_table(computed.aux_table(0), {0, 2}), expected["calc_by_d1"]);
        // The totals aux table holds no dimension: a calc it can compute, summed over all window rows.
        PlovWindowTable totalled = window_of(t, Name("Totals"));
        ColumnDefinition tripled = calc("v", "value(\"total\") * 3 + 1");
        tripled.set_always_sum_total(true);
        totalled.add_column(tripled);
        EXPECT_EQ(rows_of_table(totalled.aux_table(0), {1}), expected["calc_totals"]);

        PlovWindowTable crossed({input_of(t)}, {}, {plain("d1")}, {calc("total", "sum(value(\"x\"))")}, {plain("d3")},
                                {calc("cx", "sum(value(\"x\"))")}, true, std::nullopt, false, *env, services);
        ASSERT_FALSE(expected["crossed"].empty());
        std::vector<unsigned> all(expected["crossed"].front().size());
        std::iota(all.begin(), all.end(), 0u);
        ASSERT_EQ(crossed.column_count(), all.size());
        EXPECT_EQ(rows_of_table(crossed, all), expected["crossed"]);
    }
    // Nine windows and aux tables per seed summarise; the real summariser leaves the stand-in alone.
    EXPECT_EQ(standin.cross_calls, GetParam() ? 0 : 45);
}

} // namespace
