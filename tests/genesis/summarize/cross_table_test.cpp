// Crosstabs: the cross columns against SQLite's pivot (SUM(CASE WHEN c IS 'v' THEN x END) per
// tuple), their order and properties, empty cells, the refusal of row_number, and cells mapped
// back to input rows.
#include "genesis/summarize/cross_table.hpp"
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
    } catch (const VantrelError &e) {
        return e.what() + std::string(" @") + std::to_string(e.origin().line);
    } catch (const std::exception &e) {
        return e.what();
    }
    return "no error";
}

std::vector<std::uint32_t> rows_of(const Table::WorkingSetContainer &c) {
    std::vector<std::uint32_t> rows;
    for (std::uint32_t p = 0; p < c.row_count(); ++p) rows.push_back(c.row(p));
    return rows;
}

// A crosstab row: dimensions, summaries, then the cross cells.
std::vector<std::string> crosstab_lines(const CrossResult &r) {
    std::vector<std::string> lines;
    for (std::uint32_t row = 0; row < r.row_count; ++row) {
        std::string line;
        for (const auto *group : {&r.dimension_columns, &r.summary_columns, &r.cross_columns})
            for (const RawColumn &c : *group) line += (line.empty() ? "" : "\t") + cell_text(c, row);
        lines.push_back(line);
    }
    return lines;
}

} // namespace

TEST(CrossTable, EqualsSqlitePivot) {
    for (std::uint32_t seed : {5u, 6u}) {
        std::mt19937_64 random(seed);
        const std::uint32_t n = 300;
        std::vector<std::optional<std::int32_t>> r(n);
        std::vector<std::optional<std::int64_t>> x(n);
        std::vector<std::string> c(n);
        std::ostringstream py;
        py << "[";
        for (std::uint32_t i = 0; i < n; ++i) {
            if (random() % 12) r[i] = static_cast<std::int32_t>(random() % 7);
            if (random() % 10) c[i] = "v" + std::to_string(random() % 5);
            if (random() % 9) x[i] = static_cast<std::int64_t>(random() % 201) - 100;
            py << "(" << (r[i] ? std::to_string(*r[i]) : "None") << "," << (c[i].empty() ? "None" : "'" + c[i] + "'")
               << "," << (x[i] ? std::to_string(*x[i]) : "None") << "),";
        }
        py << "]";
        std::string script = R"PY(
import sqlite3
db = sqlite3.connect(':memory:')
db.execute('create table t (r, c, x)')
db.executemany('insert into t values (?,?,?)', ROWS)
tuples = [v for (v,) in db.execute('select distinct c from t order by c')]
cells = ', '.join('sum(case when c is ? then x end)' for _ in tuples)
for row in db.execute('select r, sum(x), %s from t group by r order by r' % cells, tuples):
    print('\t'.join('NULL' if v is None else str(v) for v in row))
)PY";
        script.replace(script.find("ROWS"), 4, py.str());
        VantrelTest::PythonOracle oracle(script);
        ASSERT_TRUE(oracle.stream());
        std::vector<std::string> expected;
        char buffer[1024];
        while (std::fgets(buffer, sizeof buffer, oracle.stream())) expected.emplace_back(buffer, std::strlen(buffer) - 1);
        ASSERT_EQ(oracle.finish(), 0);

        auto env = test_env();
        RawColumn rc = column_of<std::int32_t>("r", int_type(4), r);
        rc.update_min_max_properties();
        auto t = table_of({rc, Table::make_column(Name("c"), c, "en_US"), column_of<std::int64_t>("x", int_type(8), x)});
        const CrossResult result = cross({input_of(t)}, {dimension("r")}, {summary("s", R"(sum(value("x")))")},
                                         {dimension("c")}, {summary("cs", R"(sum(value("x")))")}, true, false, false,
                                         false, env);
        EXPECT_EQ(crosstab_lines(result), expected) << "seed " << seed;
        EXPECT_EQ(result.cross_summary_count, 1u);
        EXPECT_EQ(result.cross_dimension_count, 1u);
        EXPECT_EQ(result.cross_columns.size(), result.cross_tuple_count);
    }
}

// Two cross dimensions, three cross summaries and four tuples: twelve unnamed columns, the three
// of tuple 0 first, each with its tuple id, its summary's name and the tuple's values.
TEST(CrossTable, CrossColumnsAreTupleMajor) {
    auto env = test_env();
    auto t = table_of({column_of<std::int32_t>("r", int_type(4), {1, 1, 2, 2, 2}),
                       column_of<std::int32_t>("a", int_type(4), {10, 10, 10, 20, 20}),
                       column_of<std::int32_t>("b", int_type(4), {5, 6, 5, 5, 6}),
                       column_of<std::int64_t>("x", int_type(8), {1, 2, 3, 4, 5})});
    CrossResult r = cross({input_of(t)}, {dimension("r")}, {}, {dimension("a"), dimension("b")},
                          {summary("s", R"(sum(value("x")))"), summary("n", "count()"), summary("m", R"(max(value("x")))")},
                          true, false, false, false, env);
    ASSERT_EQ(r.cross_tuple_count, 4u);
    ASSERT_EQ(r.cross_columns.size(), 12u);
    const std::vector<std::string> names{"s", "n", "m"};
    const std::vector<std::pair<std::string, std::string>> tuples{{"10", "5"}, {"10", "6"}, {"20", "5"}, {"20", "6"}};
    for (std::uint32_t t_ = 0; t_ < 4; ++t_)
        for (std::uint32_t m = 0; m < 3; ++m) {
            const RawColumn &c = r.cross_columns[t_ * 3 + m];
            EXPECT_TRUE(c.name().text().empty());
            EXPECT_TRUE(c.type().is_nullable());
            EXPECT_EQ(*c.properties().system().find(Name("_Cross Tuple ID")), std::to_string(t_));
            EXPECT_EQ(*c.properties().system().find(Name("Cross Summary Name")), names[m]);
            const auto &pairs = c.properties().ordered_properties();
            ASSERT_EQ(pairs.size(), 2u);
            EXPECT_EQ(pairs[0].first, Name("a"));
            EXPECT_EQ(pairs[0].second, tuples[t_].first);
            EXPECT_EQ(pairs[1].first, Name("b"));
            EXPECT_EQ(pairs[1].second, tuples[t_].second);
        }
    // Row 1 (r = 1): (10,5) 1, (10,6) 2, (20,5) empty, (20,6) empty.
    EXPECT_EQ(crosstab_lines(r), (std::vector<std::string>{"1\t1\t1\t1\t2\t1\t2\tNULL\tNULL\tNULL\tNULL\tNULL\tNULL",
                                                           "2\t3\t1\t3\tNULL\tNULL\tNULL\t4\t1\t4\t5\t1\t5"}));
    ASSERT_TRUE(r.breaks);
    ASSERT_TRUE(r.breaks->cell_break_indexes);
    const auto &cells = *r.breaks->cell_break_indexes;
    ASSERT_EQ(cells.size(), 8u);
    EXPECT_EQ(cells[2], NO_ROW);
    EXPECT_EQ(cells[3], NO_ROW);
    EXPECT_EQ(cells[5], NO_ROW);
    EXPECT_NE(cells[4], NO_ROW);

    // Back to input rows: every tuple of row 1 is the row's rows; tuple (20, 6) alone is row 4.
    const Table::WorkingSet second_row(1, std::vector<std::uint32_t>{1}.data());
    const auto all = apply_cross_breaks(r.row_indirections, 4, {0, 1, 2, 3}, *r.breaks, &second_row, env);
    EXPECT_EQ(rows_of(all[0]), (std::vector<std::uint32_t>{2, 3, 4}));
    const auto one = apply_cross_breaks(r.row_indirections, 4, {3}, *r.breaks, &second_row, env);
    EXPECT_EQ(rows_of(one[0]), (std::vector<std::uint32_t>{4}));
    // Tuple (20, 5) over all rows: empty in row 1, input row 3 in row 2.
    const auto one_tuple = apply_cross_breaks(r.row_indirections, 4, {2}, *r.breaks, nullptr, env);
    EXPECT_EQ(rows_of(one_tuple[0]), (std::vector<std::uint32_t>{3}));
    // Printing leaves the result as it was.
    const std::string printed = print_cross_result(r, env);
    EXPECT_FALSE(printed.empty());
    EXPECT_EQ(r.cross_columns.size(), 12u);
    EXPECT_EQ(r.dimension_columns.size(), 1u);
}

TEST(CrossTable, NothingToCrossAndRefusals) {
    auto env = test_env();
    auto t = table_of({column_of<std::int32_t>("r", int_type(4), {1, 2, 1}), column_of<std::int64_t>("x", int_type(8), {1, 2, 3})});
    const CrossResult plain = cross({input_of(t)}, {dimension("r")}, {summary("s", R"(sum(value("x")))")}, {dimension("x")}, {},
                                    false, false, false, false, env);
    EXPECT_EQ(plain.cross_columns.size(), 0u);
    EXPECT_EQ(plain.cross_tuple_count, 0u);
    EXPECT_EQ(column_texts(plain.summary_columns[0]), (std::vector<std::string>{"4", "2"}));
    const ColumnDefinition numbered(Origin("t.sums", 3, 1), Name("rn"), Expressions::parse_expression(R"(sum(row_number()))"));
    EXPECT_EQ(message_of([&] {
                  cross({input_of(t)}, {dimension("r")}, {}, {dimension("x")}, {numbered}, false, false, false, false, env);
              }).find("The 'row_number' function cannot be used in a cross summary @3"),
              std::string::npos);
}

// Two inputs: the cross dimension is in one of them; the non-cross table merges the multi table's
// groups of both and equals the plain join over the non-cross dimensions.
TEST(CrossTable, TwoInputs) {
    auto env = test_env();
    auto a = table_of({column_of<std::int32_t>("r", int_type(4), {1, 2, 1, 2, 3}), column_of<std::int32_t>("c", int_type(4), {7, 7, 8, 8, 8}),
                       column_of<std::int64_t>("x", int_type(8), {1, 2, 3, 4, 5})});
    auto b = table_of({column_of<std::int32_t>("r", int_type(4), {2, 1, 2, 4}), column_of<std::int64_t>("y", int_type(8), {10, 20, 30, 40})});
    auto named = [](const std::string &name, std::shared_ptr<const RawTable> t) {
        GenesisInput input(Name(name), t, Table::WorkingSetContainer(t->row_count()));
        auto rows = [input] { return input.top_set(); };
        return GenesisInputWithWorkingSetMaterializers{input, rows, rows};
    };
    const std::vector<ColumnDefinition> sums{summary("sy", R"(sum(value("y")))")};
    const CrossResult r = cross({named("a", a), named("b", b)}, {dimension("r")}, sums, {dimension("c")},
                                {summary("sx", R"(sum(value("x")))")}, true, false, false, false, env);
    const JoinResult plain = join({named("a", a), named("b", b)}, {dimension("r")}, sums, false, false, false, false, env);
    EXPECT_EQ(column_texts(r.dimension_columns[0]), column_texts(plain.dimension_columns[0]));
    EXPECT_EQ(column_texts(r.summary_columns[0]), column_texts(plain.summary_columns[0]));
    // r = 4 is only in b: its multi-table row has a null c, the first tuple.
    ASSERT_EQ(r.cross_tuple_count, 3u);
    EXPECT_EQ(r.cross_columns[0].properties().ordered_properties().at(0).first, Name("c"));
    EXPECT_EQ(column_texts(r.cross_columns[0]), (std::vector<std::string>{"NULL", "NULL", "NULL", "NULL"}));
    EXPECT_EQ(column_texts(r.cross_columns[1]), (std::vector<std::string>{"1", "2", "NULL", "NULL"}));
    EXPECT_EQ(column_texts(r.cross_columns[2]), (std::vector<std::string>{"3", "4", "5", "NULL"}));
    EXPECT_NE(r.breaks->cell_break_indexes->at(3 * 3 + 0), NO_ROW);
    // Row of r = 2 in tuple c = 8: a's row 3 and b's rows of r = 2.
    const Table::WorkingSet second(1, std::vector<std::uint32_t>{1}.data());
    const auto back = apply_cross_breaks(r.row_indirections, 3, {2}, *r.breaks, &second, env);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(rows_of(back[0]), (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(rows_of(back[1]), (std::vector<std::uint32_t>{0, 2}));
}
