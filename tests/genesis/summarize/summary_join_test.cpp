// Summaries over several inputs: each input summarised alone, the results joined on the common
// dimensions (a full outer join, checked against SQLite), summaries mixing inputs computed after
// the join, and joined rows mapped back to the input rows.
#include "genesis/join_plan.hpp"
#include "genesis/summarize/summary_join.hpp"
#include "summarize_test_support.hpp"
#include "tests/types/python_oracle.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>

using namespace Vantrel;
using namespace Vantrel::Genesis;
using namespace Vantrel::Genesis::Testing;

namespace {

std::string message_of(const std::function<void()> &f) {
    try {
        f();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "no error";
}

GenesisInputWithWorkingSetMaterializers named_input(const std::string &name, std::shared_ptr<const RawTable> table) {
    GenesisInput input(Name(name), std::move(table), Table::WorkingSetContainer(0));
    input = GenesisInput(Name(name), input.shared_table(), Table::WorkingSetContainer(input.table().row_count()));
    auto rows = [input] { return input.top_set(); };
    return {input, rows, rows};
}

std::vector<std::string> joined_lines(const JoinResult &r) {
    std::vector<std::string> lines;
    for (std::uint32_t row = 0; row < r.row_count; ++row) {
        std::string line;
        for (const RawColumn &c : r.dimension_columns) line += (line.empty() ? "" : "\t") + cell_text(c, row);
        for (const RawColumn &c : r.summary_columns) line += (line.empty() ? "" : "\t") + cell_text(c, row);
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::uint32_t> rows_of(const Table::WorkingSetContainer &c) {
    std::vector<std::uint32_t> rows;
    for (std::uint32_t p = 0; p < c.row_count(); ++p) rows.push_back(c.row(p));
    return rows;
}

struct RandomSide {
    std::shared_ptr<RawTable> table;
    std::string python;
};

RandomSide random_side(std::mt19937_64 &random, const std::string &value_name, std::uint32_t n, int key_range) {
    std::vector<std::optional<std::int32_t>> k(n);
    std::vector<std::optional<std::int64_t>> x(n);
    std::ostringstream py;
    py << "[";
    for (std::uint32_t r = 0; r < n; ++r) {
        if (random() % 10) k[r] = static_cast<std::int32_t>(random() % key_range) - 2;
        if (random() % 8) x[r] = static_cast<std::int64_t>(random() % 1001) - 500;
        py << "(" << (k[r] ? std::to_string(*k[r]) : "None") << "," << (x[r] ? std::to_string(*x[r]) : "None") << "),";
    }
    py << "]";
    RawColumn kc = column_of<std::int32_t>("k", int_type(4), k);
    kc.update_min_max_properties();
    return {table_of({kc, column_of<std::int64_t>(value_name, int_type(8), x)}), py.str()};
}

} // namespace

// Two inputs summarised by k and joined: SQLite's FULL OUTER JOIN of the two GROUP BYs on a.k IS b.k.
TEST(SummaryJoin, TwoInputsAreAFullOuterJoinOfTheirSummaries) {
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        std::mt19937_64 random(seed);
        const RandomSide a = random_side(random, "x", 200 + seed * 37, 9);
        const RandomSide b = random_side(random, "y", 150 + seed * 11, 12);
        std::string script = R"PY(
import sqlite3
db = sqlite3.connect(':memory:')
db.execute('create table a (k, x)')
db.execute('create table b (k, y)')
db.executemany('insert into a values (?,?)', AROWS)
db.executemany('insert into b values (?,?)', BROWS)
q = '''select coalesce(p.k, q.k), p.s, q.t from
       (select k, sum(x) s from a group by k) p
       full outer join (select k, sum(y) t from b group by k) q on p.k is q.k
       order by 1'''
for r in db.execute(q):
    print('\t'.join('NULL' if v is None else str(v) for v in r))
)PY";
        script.replace(script.find("AROWS"), 5, a.python);
        script.replace(script.find("BROWS"), 5, b.python);
        VantrelTest::PythonOracle oracle(script);
        ASSERT_TRUE(oracle.stream());
        std::vector<std::string> expected;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, oracle.stream())) {
            std::string line(buffer);
            if (!line.empty() && line.back() == '\n') line.pop_back();
            expected.push_back(line);
        }
        ASSERT_EQ(oracle.finish(), 0);

        auto env = test_env();
        const JoinResult r = join({named_input("a", a.table), named_input("b", b.table)}, {dimension("k")},
                                  {summary("s", R"(sum(value("x")))"), summary("t", R"(sum(value("y")))")}, false, false,
                                  false, false, env);
        EXPECT_EQ(joined_lines(r), expected) << "seed " << seed;
        EXPECT_TRUE(r.total_columns.empty());
        EXPECT_EQ(r.row_indirections.size(), 2u);
        EXPECT_FALSE(r.breaks);
    }
}

// sum(a) / sum(b) is split into one prejoin summary per input ("__kx_m_1", "__kx_m_2") and a
// division after the join; the requested summaries come back in request order without the
// intermediate columns.
TEST(SummaryJoin, SummaryOverTwoInputsIsComputedAfterTheJoin) {
    auto env = test_env();
    auto a = table_of({column_of<std::int32_t>("k", int_type(4), {1, 1, 2, 3}), column_of<std::int64_t>("a", int_type(8), {2, 4, 5, 14})});
    auto b = table_of({column_of<std::int32_t>("k", int_type(4), {1, 2, 2, 3, 4}),
                       column_of<std::int64_t>("b", int_type(8), {3, 1, 4, 7, 8})});
    const std::vector<ColumnDefinition> sums{summary("ratio", R"(sum(value("a")) / sum(value("b")))"),
                                             summary("sb", R"(sum(value("b")))")};
    const std::vector<GenesisInput> plain{named_input("a", a).input, named_input("b", b).input};
    const JoinPlan plan(plain, {dimension("k")}, {sums[0]}, env);
    ASSERT_EQ(plan.prejoin_input_summaries().size(), 2u);
    ASSERT_EQ(plan.prejoin_input_summaries()[0].size(), 1u);
    ASSERT_EQ(plan.prejoin_input_summaries()[1].size(), 1u);
    EXPECT_EQ(plan.prejoin_input_summaries()[0][0].name(), Name("__kx_m_1"));
    EXPECT_EQ(plan.prejoin_input_summaries()[1][0].name(), Name("__kx_m_2"));
    ASSERT_EQ(plan.post_join_summaries().size(), 1u);
    EXPECT_EQ(plan.post_join_summaries()[0].expression()->to_string(), R"(value("__kx_m_1") / value("__kx_m_2"))");

    const JoinResult r = join({named_input("a", a), named_input("b", b)}, {dimension("k")}, sums, false, false, false,
                              false, env);
    ASSERT_EQ(r.summary_columns.size(), 2u);
    EXPECT_EQ(r.summary_columns[0].name(), Name("ratio"));
    EXPECT_EQ(r.summary_columns[1].name(), Name("sb"));
    EXPECT_EQ(column_texts(r.dimension_columns[0]), (std::vector<std::string>{"1", "2", "3", "4"}));
    // 6 / 3, 5 / 5, 14 / 7, null / 8.
    EXPECT_EQ(column_texts(r.summary_columns[0]), (std::vector<std::string>{"2", "1", "2", "NULL"}));
    EXPECT_EQ(column_texts(r.summary_columns[1]), (std::vector<std::string>{"3", "5", "7", "8"}));
}

TEST(SummaryJoin, Refusals) {
    auto env = test_env();
    auto a = table_of({column_of<std::int32_t>("k", int_type(4), {1, 2}), column_of<std::int64_t>("a", int_type(8), {2, 4})});
    auto b = table_of({column_of<std::int32_t>("k", int_type(4), {1, 3}), column_of<std::int64_t>("b", int_type(8), {3, 1})});
    const std::vector<GenesisInputWithWorkingSetMaterializers> two{named_input("a", a), named_input("b", b)};
    EXPECT_EQ(message_of([&] { join(two, {dimension("zz")}, {}, false, false, false, false, env); }),
              "Dimension \"zz\" not found in any input");
    EXPECT_NE(message_of([&] { join(two, {dimension("k")}, {summary("s", R"(sum(value("a")))")}, false, false, true, false, env); })
                  .find("!want_totals"),
              std::string::npos);
    const ColumnDefinition expression_dimension(Origin(), Name("e"), Expressions::parse_expression(R"(value("q") + 1)"));
    EXPECT_EQ(message_of([&] { join(two, {expression_dimension}, {}, false, false, false, false, env); }),
              "The columns required for the expression dimension \"e\" were not found in any input");
    // Counting the values of a column that no input has is an error, not a count of a constant.
    EXPECT_NE(message_of([&] { join(two, {dimension("k")}, {summary("n", R"(dimcount("zz"))")}, false, false, false, false, env); })
                  .find("Dimension \"zz\" not found in any input"),
              std::string::npos);
}

// A dimension only one input has groups that input alone; the other is summarised without it.
TEST(SummaryJoin, DimensionOfOneInputOnly) {
    auto env = test_env();
    auto a = table_of({column_of<std::int32_t>("k", int_type(4), {1, 2, 2}), column_of<std::int32_t>("g", int_type(4), {7, 7, 8}),
                       column_of<std::int64_t>("a", int_type(8), {1, 2, 4})});
    auto b = table_of({column_of<std::int32_t>("k", int_type(4), {1, 2}), column_of<std::int64_t>("b", int_type(8), {10, 20})});
    const JoinResult r = join({named_input("a", a), named_input("b", b)}, {dimension("k"), dimension("g")},
                              {summary("sa", R"(sum(value("a")))"), summary("sb", R"(sum(value("b")))")}, false, false,
                              false, false, env);
    EXPECT_EQ(joined_lines(r), (std::vector<std::string>{"1\t7\t1\t10", "2\t7\t2\t20", "2\t8\t4\t20"}));
}

// One input: the summarise result itself, totals and single-input breaks included.
TEST(SummaryJoin, OneInputIsThePlainSummarise) {
    auto env = test_env();
    auto t = table_of({column_of<std::int32_t>("k", int_type(4), {2, 1, 2}), column_of<std::int64_t>("x", int_type(8), {1, 2, 3})});
    const std::vector<ColumnDefinition> sums{summary("s", R"(sum(value("x")))")};
    JoinResult r = join({input_of(t)}, {dimension("k")}, sums, true, false, true, false, env);
    const SummarizeResult plain = summarize({input_of(t)}, 0, WorkingSetBehavior::CURRENT, {dimension("k")}, sums, true,
                                            false, true, false, env);
    ASSERT_EQ(r.row_count, plain.row_count);
    EXPECT_EQ(column_texts(r.summary_columns[0]), column_texts(plain.summary_columns[0]));
    ASSERT_EQ(r.total_columns.size(), 1u);
    EXPECT_EQ(cell_text(r.total_columns[0], 0), "6");
    ASSERT_TRUE(r.breaks);
    EXPECT_EQ(r.breaks->input_breaks.size(), 1u);
    EXPECT_FALSE(r.breaks->row_map);
    EXPECT_EQ(r.breaks->input_breaks[0].data(), plain.breaks->data());
    // Selected groups map back through the single input's breaks, in selection order.
    const Table::WorkingSet selection(2, std::vector<std::uint32_t>{1, 0}.data());
    const auto back = apply_join_breaks({&r.row_indirections[0]}, *r.breaks, &selection, std::nullopt, env);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(rows_of(back[0]), (std::vector<std::uint32_t>{0, 2, 1}));
}

// Joined rows back to input rows: NO_ROW contributes nothing, a shared group is taken once, and
// only_input fills one container.
TEST(SummaryJoin, ApplyJoinBreaks) {
    auto env = test_env();
    auto a = table_of({column_of<std::int32_t>("k", int_type(4), {1, 2, 1}), column_of<std::int64_t>("a", int_type(8), {1, 2, 3})});
    auto b = table_of({column_of<std::int32_t>("k", int_type(4), {3, 2, 3}), column_of<std::int64_t>("b", int_type(8), {1, 2, 3})});
    auto c = table_of({column_of<std::int32_t>("k", int_type(4), {2, 4}), column_of<std::int32_t>("g", int_type(4), {5, 6})});
    JoinResult r = join({named_input("a", a), named_input("b", b), named_input("c", c)}, {dimension("k"), dimension("g")},
                        {summary("sa", R"(sum(value("a")))")}, true, false, false, false, env);
    // Only c has g. Joined (k, g): (1, null) a rows 0 2; (2, 5) a row 1, b row 1, c row 0;
    // (3, null) b rows 0 2; (4, 6) c row 1.
    ASSERT_TRUE(r.breaks);
    ASSERT_TRUE(r.breaks->row_map);
    ASSERT_EQ(r.breaks->row_map->size(), static_cast<std::size_t>(r.row_count) * 3);
    std::vector<const Table::WorkingSetContainer *> indirections;
    for (const auto &i : r.row_indirections) indirections.push_back(&i);
    // All rows: shared copies of the indirections.
    const auto all = apply_join_breaks(indirections, *r.breaks, nullptr, std::nullopt, env);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].row_count(), 3u);
    // Every joined row whose key is 1 or 3.
    std::vector<std::uint32_t> chosen;
    for (std::uint32_t row = 0; row < r.row_count; ++row) {
        const std::string k = cell_text(r.dimension_columns[0], row);
        if (k == "1" || k == "3") chosen.push_back(row);
    }
    ASSERT_FALSE(chosen.empty());
    const Table::WorkingSet selection(chosen.size(), chosen.data());
    const auto some = apply_join_breaks(indirections, *r.breaks, &selection, std::nullopt, env);
    EXPECT_EQ(rows_of(some[0]), (std::vector<std::uint32_t>{0, 2}));
    EXPECT_EQ(rows_of(some[1]), (std::vector<std::uint32_t>{0, 2}));
    EXPECT_EQ(some[2].row_count(), 0u);
    // Two selected rows sharing a group contribute it once: select every row.
    std::vector<std::uint32_t> every;
    for (std::uint32_t row = 0; row < r.row_count; ++row) every.push_back(row);
    const Table::WorkingSet everything(every.size(), every.data());
    const auto whole = apply_join_breaks(indirections, *r.breaks, &everything, std::nullopt, env);
    EXPECT_EQ(whole[0].row_count(), 3u);
    EXPECT_EQ(whole[1].row_count(), 3u);
    EXPECT_EQ(whole[2].row_count(), 2u);
    const auto second = apply_join_breaks(indirections, *r.breaks, &everything, 1, env);
    EXPECT_FALSE(second[0].has_value());
    EXPECT_EQ(second[1].row_count(), 3u);
    EXPECT_FALSE(second[2].has_value());
}

// sum(x) / sum(y) over two inputs, computed after the join by the production interpreter road:
// SQLite's FULL OUTER JOIN of the two GROUP BYs on a.k IS b.k with the division (y is positive, so
// no sum of y is 0; a missing side or an all-null group gives NULL).
TEST(SummaryJoin, RatioOverTwoInputsMatchesSqlite) {
    for (std::uint32_t seed : {4u, 5u, 6u}) {
        std::mt19937_64 random(seed);
        RandomSide a = random_side(random, "x", 180 + seed * 13, 10);
        RandomSide b = random_side(random, "y", 120 + seed * 7, 13);
        // y in 1 .. 1001 (the Python rows carry the same values).
        {
            RawColumn &y = b.table->column(1);
            auto *cells = static_cast<std::int64_t *>(y.writable_head());
            for (std::uint32_t r = 0; r < y.row_count(); ++r)
                if (cells[r] != CellSentinels<std::int64_t>::null) cells[r] += 501;
        }
        std::string script = R"PY(
import sqlite3
db = sqlite3.connect(':memory:')
db.execute('create table a (k, x)')
db.execute('create table b (k, y)')
db.executemany('insert into a values (?,?)', AROWS)
db.executemany('insert into b values (?, ? + 501)', BROWS)
q = '''select coalesce(p.k, q.k), p.s * 1.0 / q.t from
       (select k, sum(x) s from a group by k) p
       full outer join (select k, sum(y) t from b group by k) q on p.k is q.k
       order by 1'''
for r in db.execute(q):
    print('\t'.join('NULL' if v is None else repr(v) for v in r))
)PY";
        script.replace(script.find("AROWS"), 5, a.python);
        script.replace(script.find("BROWS"), 5, b.python);
        VantrelTest::PythonOracle oracle(script);
        ASSERT_TRUE(oracle.stream());
        std::vector<std::pair<std::string, std::string>> expected;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, oracle.stream())) {
            std::string line(buffer);
            if (!line.empty() && line.back() == '\n') line.pop_back();
            const std::size_t tab = line.find('\t');
            expected.emplace_back(line.substr(0, tab), line.substr(tab + 1));
        }
        ASSERT_EQ(oracle.finish(), 0);
        ASSERT_GT(expected.size(), 5u);

        auto env = test_env();
        const JoinResult r = join({named_input("a", a.table), named_input("b", b.table)}, {dimension("k")},
                                  {summary("ratio", R"(sum(value("x")) / sum(value("y")))")}, false, false, false, false, env);
        ASSERT_EQ(r.row_count, expected.size()) << "seed " << seed;
        ASSERT_EQ(r.summary_columns.size(), 1u);
        std::size_t non_null = 0;
        for (std::uint32_t row = 0; row < r.row_count; ++row) {
            EXPECT_EQ(cell_text(r.dimension_columns[0], row), expected[row].first) << "seed " << seed << " row " << row;
            const std::string got = cell_text(r.summary_columns[0], row);
            if (expected[row].second == "NULL") {
                EXPECT_EQ(got, "NULL") << "seed " << seed << " row " << row;
                continue;
            }
            ++non_null;
            ASSERT_NE(got, "NULL") << "seed " << seed << " row " << row;
            ASSERT_NE(got, "ERR") << "seed " << seed << " row " << row;
            const double want = std::stod(expected[row].second);
            EXPECT_NEAR(std::stod(got), want, 1e-12 * std::max(1.0, std::abs(want))) << "seed " << seed << " row " << row;
        }
        EXPECT_GT(non_null, 3u);
    }
}
