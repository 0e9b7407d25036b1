// Side tables built from the requests the semantic layer emits (routes, scheduling, ranks,
// filters, reshaping) and top() calls resolved into constants.
#include "genesis/summarize/side_tables.hpp"
#include "genesis/summarize/summary_join.hpp"
#include "summarize_test_support.hpp"
#include "tests/types/python_oracle.hpp"

#include <gtest/gtest.h>

#include "types/date_value.hpp"

#include <functional>
#include <random>
#include <sstream>

using namespace Vantrel;
using namespace Vantrel::Genesis;
using namespace Vantrel::Genesis::Testing;
using ExpressionSemantics::Evaluator::RankColumnEntry;
using ExpressionSemantics::Evaluator::RankInColumnEntry;

namespace {

std::string message_of(const std::function<void()> &f) {
    try {
        f();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "no error";
}

using Inputs = std::vector<GenesisInputWithWorkingSetMaterializers>;

// An input named `name` over all rows, whose current rows are `current` and whose parent
// materializer gives `parent` (nothing held when absent).
GenesisInputWithWorkingSetMaterializers input_with(const std::string &name, std::shared_ptr<const RawTable> table,
                                                   std::vector<std::uint32_t> current,
                                                   std::optional<std::vector<std::uint32_t>> parent = std::nullopt) {
    const std::uint32_t n = table->row_count();
    GenesisInput input(Name(name), std::move(table), Table::WorkingSetContainer(n));
    auto rows_of = [](const std::vector<std::uint32_t> &rows) {
        return Table::WorkingSetContainer(Table::WorkingSet(rows.size(), rows.data()));
    };
    return {input,
            [parent, rows_of] { return parent ? rows_of(*parent) : Table::WorkingSetContainer(); },
            [current, rows_of] { return rows_of(current); }};
}

SideTableSpecification spec_of(std::optional<std::vector<ColumnDefinition>> dimensions,
                               std::vector<ExpressionSemantics::Evaluator::SideTableColumn> columns,
                               WorkingSetBehavior behavior = WorkingSetBehavior::CURRENT) {
    SideTableSpecification spec;
    spec.grouping_columns = std::move(dimensions);
    spec.columns = std::move(columns);
    spec.working_set_behavior = behavior;
    return spec;
}

std::vector<std::string> texts(const RawTable &t, unsigned column) { return column_texts(t.column(column)); }

// The cells of a rank column as numbers (4294967295 is a rank cell's "no rank", not a null code).
std::vector<std::string> rank_texts(const RawColumn &c) {
    std::vector<std::string> out;
    for (std::uint32_t r = 0; r < c.row_count(); ++r) out.push_back(std::to_string(c.cells<std::uint32_t>()[r]));
    return out;
}

Expressions::Expression parse(const std::string &text) { return Expressions::parse_expression(text); }

std::shared_ptr<RawTable> sales() {
    // region k, year y, amount x
    return table_of({column_of<std::int32_t>("k", int_type(4), {1, 2, 1, 3, 2, 1}),
                     column_of<std::int32_t>("y", int_type(4), {2020, 2020, 2021, 2021, 2021, 2020}),
                     column_of<std::int64_t>("x", int_type(8), {5, 7, 1, 9, 3, 2})});
}

} // namespace

TEST(SideTables, EmptyListsAndMissingInputs) {
    auto env = test_env();
    std::vector<SideTableSpecification> none;
    EXPECT_TRUE(prep_side_tables(none, {}, 0, nullptr, env).empty());
    std::vector<SideTableSpecification> one{spec_of(std::vector<ColumnDefinition>{dimension("k")}, {summary("s", R"(sum(value("x")))")})};
    EXPECT_NE(message_of([&] { prep_side_tables(one, {}, 0, nullptr, env); }).find("Assertion failed: !inputs.empty()"),
              std::string::npos);
    one[0].calc_name = Name("nowhere");
    const Inputs inputs{input_with("sales", sales(), {0, 1, 2, 3, 4, 5})};
    EXPECT_NE(message_of([&] { prep_side_tables(one, inputs, 0, nullptr, env); })
                  .find("Assertion failed: index_of_input < inputs.size()"),
              std::string::npos);
    // The input is matched by name, in any letter case.
    one[0].calc_name = Name("SALES");
    const auto tables = prep_side_tables(one, inputs, 0, nullptr, env);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(texts(tables[0], 0), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(texts(tables[0], 1), (std::vector<std::string>{"8", "10", "9"}));
    EXPECT_TRUE(tables[0].table_properties().system().has(Table::TableProperties::LOCALE_PROPERTY));
}

// The working set a side table summarises: current, parent (top set when the parent gives
// nothing) or top.
TEST(SideTables, WorkingSetBehaviours) {
    auto env = test_env();
    const std::vector<ColumnDefinition> by_k{dimension("k")};
    auto sum_by_k = [&](const Inputs &inputs, WorkingSetBehavior behavior) {
        std::vector<SideTableSpecification> specs{spec_of(by_k, {summary("s", R"(sum(value("x")))")}, behavior)};
        const auto tables = prep_side_tables(specs, inputs, 0, nullptr, env);
        return texts(tables[0], 1);
    };
    const Inputs with_parent{input_with("t", sales(), {0, 1}, std::vector<std::uint32_t>{0, 1, 2})};
    EXPECT_EQ(sum_by_k(with_parent, WorkingSetBehavior::CURRENT), (std::vector<std::string>{"5", "7"}));
    EXPECT_EQ(sum_by_k(with_parent, WorkingSetBehavior::PARENT), (std::vector<std::string>{"6", "7"}));
    EXPECT_EQ(sum_by_k(with_parent, WorkingSetBehavior::TOP), (std::vector<std::string>{"8", "10", "9"}));
    const Inputs without_parent{input_with("t", sales(), {0, 1})};
    EXPECT_EQ(sum_by_k(without_parent, WorkingSetBehavior::PARENT), (std::vector<std::string>{"8", "10", "9"}));
}

// Without dimensions every working-set row is a group of its own.
TEST(SideTables, NoDimensionsGivesOneRowPerWorkingSetRow) {
    auto env = test_env();
    const Inputs inputs{input_with("t", sales(), {5, 0, 3, 1, 4})};
    std::vector<SideTableSpecification> specs{spec_of(std::nullopt, {summary("s", R"(sum(value("x")))")})};
    const auto tables = prep_side_tables(specs, inputs, 0, nullptr, env);
    EXPECT_EQ(texts(tables[0], 0), (std::vector<std::string>{"2", "5", "9", "7", "3"}));
}

// An outermost _squashmax of one input is max of its first argument; the dimension is rewritten
// in the request itself.
TEST(SideTables, OuterSquashExtremesArePlainExtremes) {
    auto env = test_env();
    const Inputs inputs{input_with("t", sales(), {0, 1, 2, 3, 4, 5})};
    std::vector<SideTableSpecification> specs{
        spec_of(std::vector<ColumnDefinition>{dimension("k")},
                {summary("m", R"(_squashmax(value("x"), value("y")))"), summary("n", R"(_squashmin(value("x"), 1))")})};
    const auto tables = prep_side_tables(specs, inputs, 0, nullptr, env);
    EXPECT_EQ(texts(tables[0], 1), (std::vector<std::string>{"5", "7", "9"}));
    EXPECT_EQ(texts(tables[0], 2), (std::vector<std::string>{"1", "3", "9"}));
    const ColumnDefinition squashed_dimension(Origin(), Name("k"), parse(R"(_squashmax(value("k"), 2))"));
    std::vector<SideTableSpecification> rewritten{spec_of(std::vector<ColumnDefinition>{squashed_dimension}, {})};
    EXPECT_EQ(message_of([&] { prep_side_tables(rewritten, inputs, 0, nullptr, env); }).find("_squashmax"), std::string::npos);
    EXPECT_EQ((*rewritten[0].grouping_columns)[0].expression()->to_string(), R"(max(value("k")))");
}

// Dependencies: [0 none, 1 on 0, 2 on 1] run in three lists, all tables in order.
TEST(SideTables, TablesFromEarlierTables) {
    auto env = test_env();
    const Inputs inputs{input_with("t", sales(), {0, 1, 2, 3, 4, 5})};
    std::vector<SideTableSpecification> specs;
    specs.push_back(spec_of(std::vector<ColumnDefinition>{dimension("k"), dimension("y")}, {summary("s", R"(sum(value("x")))")}));
    specs.push_back(spec_of(std::vector<ColumnDefinition>{dimension("k")}, {summary("best", R"(max(value("s")))")},
                            WorkingSetBehavior::TOP));
    specs[1].dependencies = {0};
    specs.push_back(spec_of(std::nullopt, {summary("all", R"(sum(value("best")))")}, WorkingSetBehavior::TOP));
    specs[2].dependencies = {1};
    const auto tables = prep_side_tables(specs, inputs, 0, nullptr, env);
    ASSERT_EQ(tables.size(), 3u);
    // (1,2020) 7, (1,2021) 1, (2,2020) 7, (2,2021) 3, (3,2021) 9.
    EXPECT_EQ(texts(tables[0], 2), (std::vector<std::string>{"7", "1", "7", "3", "9"}));
    EXPECT_EQ(texts(tables[1], 1), (std::vector<std::string>{"7", "7", "9"}));
    EXPECT_EQ(texts(tables[2], 0), (std::vector<std::string>{"7", "7", "9"}));
    // Built from another table, the behaviour must be the top working set.
    specs[1].working_set_behavior = WorkingSetBehavior::CURRENT;
    EXPECT_NE(message_of([&] { prep_side_tables(specs, inputs, 0, nullptr, env); }).find("Assertion failed: spec.working_set_behavior == ExpressionSemantics::Evaluator::WorkingSetBehavior::TOP"),
              std::string::npos);
}

// A table from two earlier tables: joined by the dimensions, the referenced columns carried.
TEST(SideTables, TableFromTwoEarlierTables) {
    auto env = test_env();
    const Inputs inputs{input_with("t", sales(), {0, 1, 2, 3, 4, 5})};
    std::vector<SideTableSpecification> specs;
    specs.push_back(spec_of(std::vector<ColumnDefinition>{dimension("k")}, {summary("s", R"(sum(value("x")))")}));
    specs.push_back(spec_of(std::vector<ColumnDefinition>{dimension("k")}, {summary("c", "count()")}));
    specs.push_back(spec_of(std::vector<ColumnDefinition>{dimension("k")}, {summary("both", R"(sum(value("s")))")},
                            WorkingSetBehavior::TOP));
    specs[2].dependencies = {0, 1};
    const auto tables = prep_side_tables(specs, inputs, 0, nullptr, env);
    EXPECT_EQ(texts(tables[2], 0), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(texts(tables[2], 1), (std::vector<std::string>{"8", "10", "9"}));
}

// Ranks: 7, 3, 5 give 1, 3, 2; a null takes no rank; ties rank in table order; squash groups.
TEST(SideTables, Ranks) {
    auto env = test_env();
    auto ranks_of = [&](std::vector<std::optional<std::int64_t>> values, std::vector<std::uint32_t> squash = {},
                        std::vector<std::optional<std::int32_t>> groups = {}) {
        std::vector<RawColumn> columns;
        if (!groups.empty()) columns.push_back(column_of<std::int32_t>("g", int_type(4), groups));
        columns.push_back(column_of<std::int64_t>("v", int_type(8), values));
        const RawTable table(Table::TableProperties(), columns);
        const RawColumn r = rank_column(table, Name("r"), groups.empty() ? 0 : 1, squash, env);
        EXPECT_EQ(r.type().code(), 48);
        return rank_texts(r);
    };
    EXPECT_EQ(ranks_of({7, 3, 5}), (std::vector<std::string>{"1", "3", "2"}));
    EXPECT_EQ(ranks_of({7, 3, 5, std::nullopt}), (std::vector<std::string>{"1", "3", "2", "4294967295"}));
    EXPECT_EQ(ranks_of({5, 7, 5, 5, 9, 5}), (std::vector<std::string>{"3", "2", "4", "5", "1", "6"}));
    EXPECT_EQ(ranks_of({7, 3, 5, 4, 8}, {0}, {1, 1, 2, 2, 1}), (std::vector<std::string>{"2", "3", "1", "2", "1"}));

    // Through a request: the rank column stands at its place among the columns.
    const Inputs inputs{input_with("t", sales(), {0, 1, 2, 3, 4, 5})};
    std::vector<SideTableSpecification> specs{spec_of(std::vector<ColumnDefinition>{dimension("k")},
                                                      {RankColumnEntry{Name("r"), 0, {}}, summary("s", R"(sum(value("x")))")})};
    // The ranked summary is the first ColumnDefinition after the dimensions: s at position 1.
    specs[0].columns[0] = RankColumnEntry{Name("r"), 0, {}};
    const auto tables = prep_side_tables(specs, inputs, 0, nullptr, env);
    ASSERT_EQ(tables[0].column_count(), 3u);
    EXPECT_EQ(tables[0].column_name(1), Name("r"));
    // s is at position 1 before the rank is inserted: 8, 10, 9 rank 3, 1, 2.
    EXPECT_EQ(rank_texts(tables[0].column(1)), (std::vector<std::string>{"3", "1", "2"}));
    EXPECT_EQ(texts(tables[0], 2), (std::vector<std::string>{"8", "10", "9"}));
}

// Ranks against SQLite's ROW_NUMBER() OVER (PARTITION BY g ORDER BY v DESC, row), nulls unranked.
TEST(SideTables, RanksEqualSqliteRowNumber) {
    auto env = test_env();
    std::mt19937_64 random(7);
    const std::uint32_t n = 300;
    std::vector<std::optional<std::int32_t>> g(n);
    std::vector<std::optional<std::int64_t>> v(n);
    std::ostringstream py;
    py << "[";
    for (std::uint32_t r = 0; r < n; ++r) {
        g[r] = static_cast<std::int32_t>(random() % 4);
        if (random() % 10) v[r] = static_cast<std::int64_t>(random() % 40);
        py << "(" << r << "," << *g[r] << "," << (v[r] ? std::to_string(*v[r]) : "None") << "),";
    }
    py << "]";
    std::string script = R"PY(
import sqlite3
db = sqlite3.connect(':memory:')
db.execute('create table t (i, g, v)')
db.executemany('insert into t values (?,?,?)', ROWS)
q = '''select i, case when v is null then 4294967295 else
       row_number() over (partition by g, v is null order by v desc, i) end from t order by i'''
for r in db.execute(q): print(r[1])
)PY";
    script.replace(script.find("ROWS"), 4, py.str());
    VantrelTest::PythonOracle oracle(script);
    ASSERT_TRUE(oracle.stream());
    std::vector<std::string> expected;
    char buffer[64];
    while (std::fgets(buffer, sizeof buffer, oracle.stream())) expected.emplace_back(std::string(buffer, std::strlen(buffer) - 1));
    ASSERT_EQ(oracle.finish(), 0);
    const RawTable table(Table::TableProperties(),
                         {column_of<std::int32_t>("g", int_type(4), g), column_of<std::int64_t>("v", int_type(8), v)});
    EXPECT_EQ(rank_texts(rank_column(table, Name("r"), 1, {0}, env)), expected);
}

// A rank-in column counts rows in table order within runs of the first column; with three
// columns the final sort has no keys and the order stays.
TEST(SideTables, RankIn) {
    auto env = test_env();
    auto t = table_of({column_of<std::int32_t>("k", int_type(4), {2, 2, 1, 1, 1})});
    const Inputs inputs{input_with("t", t, {0, 1, 2, 3, 4})};
    std::vector<SideTableSpecification> specs{spec_of(std::nullopt, {summary("s", R"(sum(value("k")))"),
                                                                      summary("c", "count()"),
                                                                      RankInColumnEntry{Name("ri"), {}, {}}})};
    const auto tables = prep_side_tables(specs, inputs, 0, nullptr, env);
    ASSERT_EQ(tables[0].column_count(), 3u);
    EXPECT_EQ(tables[0].column_name(2), Name("ri"));
    EXPECT_EQ(texts(tables[0], 0), (std::vector<std::string>{"2", "2", "1", "1", "1"}));
    EXPECT_EQ(rank_texts(tables[0].column(2)), (std::vector<std::string>{"1", "2", "1", "2", "3"}));
}

// The extra filter of one input is applied; a filter over a column the input lacks is refused
// rather than silently dropped; under the top working set the filter narrows what is summarised.
TEST(SideTables, ExtraFilterOfOneInput) {
    auto env = test_env();
    const Inputs inputs{input_with("t", sales(), {0, 1, 2, 3, 4, 5})};
    for (WorkingSetBehavior behavior : {WorkingSetBehavior::CURRENT, WorkingSetBehavior::TOP}) {
        std::vector<SideTableSpecification> specs{
            spec_of(std::vector<ColumnDefinition>{dimension("k")}, {summary("s", R"(sum(value("x")))")}, behavior)};
        specs[0].filter = parse(R"(value("y") = 2020)");
        const auto tables = prep_side_tables(specs, inputs, 0, nullptr, env);
        EXPECT_EQ(texts(tables[0], 0), (std::vector<std::string>{"1", "2"}));
        EXPECT_EQ(texts(tables[0], 1), (std::vector<std::string>{"7", "7"}));
        specs[0].filter = parse(R"(value("nope") = 1)");
        EXPECT_NE(message_of([&] { prep_side_tables(specs, inputs, 0, nullptr, env); }).find("\"nope\""), std::string::npos);
    }
}

// Several inputs and no input named: the join of all inputs, each narrowed by the conjuncts whose
// columns it has; an input with none keeps its rows.
TEST(SideTables, ExtraFilterOverSeveralInputs) {
    auto env = test_env();
    auto a = table_of({column_of<std::int32_t>("k", int_type(4), {1, 2, 1}), column_of<std::int64_t>("a", int_type(8), {1, 2, 4}),
                       column_of<std::int32_t>("f", int_type(4), {0, 1, 1})});
    auto b = table_of({column_of<std::int32_t>("k", int_type(4), {1, 2, 2}), column_of<std::int64_t>("b", int_type(8), {10, 20, 40})});
    const Inputs inputs{input_with("a", a, {0, 1, 2}), input_with("b", b, {0, 1, 2})};
    SideTableSpecification spec = spec_of(std::vector<ColumnDefinition>{dimension("k")}, {});
    spec.filter = parse(R"(value("f") = 1 and value("a") > 1)");
    const Inputs filtered = maybe_filter_applicable_inputs(spec, inputs, env);
    auto rows = [](const Table::WorkingSetContainer &c) {
        std::vector<std::uint32_t> out;
        for (std::uint32_t p = 0; p < c.row_count(); ++p) out.push_back(c.row(p));
        return out;
    };
    EXPECT_EQ(rows(filtered[0].current_materializer()), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(rows(filtered[1].current_materializer()), (std::vector<std::uint32_t>{0, 1, 2}));

    std::vector<SideTableSpecification> specs{spec_of(std::vector<ColumnDefinition>{dimension("k")},
                                                      {summary("sa", R"(sum(value("a")))"), summary("sb", R"(sum(value("b")))")})};
    specs[0].filter = parse(R"(value("f") = 1 and value("b") < 30)");
    const auto tables = prep_side_tables(specs, inputs, 0, nullptr, env);
    EXPECT_EQ(texts(tables[0], 0), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(texts(tables[0], 1), (std::vector<std::string>{"4", "2"}));
    EXPECT_EQ(texts(tables[0], 2), (std::vector<std::string>{"10", "20"}));
}

// Reshaping to the window's dimensions: the window's columns, then the side table's summaries
// looked up by the shared names.
TEST(SideTables, ReshapeToTheWindow) {
    auto env = test_env();
    const Inputs inputs{input_with("t", sales(), {0, 1, 2, 3, 4, 5})};
    const std::vector<RawColumn> window{column_of<std::int32_t>("k", int_type(4), {3, 1, 1, 2}),
                                        column_of<std::int32_t>("y", int_type(4), {2021, 2020, 2021, 2020}),
                                        column_of<std::int64_t>("sales", int_type(8), {9, 7, 1, 7})};
    std::vector<SideTableSpecification> specs{spec_of(std::vector<ColumnDefinition>{dimension("k")}, {summary("total", R"(sum(value("x")))")})};
    specs[0].window_columns = std::vector<ColumnDefinition>{dimension("k")};
    const auto tables = prep_side_tables(specs, inputs, 0, &window, env);
    ASSERT_EQ(tables[0].column_count(), 4u);
    EXPECT_EQ(texts(tables[0], 0), (std::vector<std::string>{"3", "1", "1", "2"}));
    EXPECT_EQ(texts(tables[0], 3), (std::vector<std::string>{"9", "8", "8", "10"}));
    // An empty target list leaves the table as it is.
    specs[0].window_columns = std::vector<ColumnDefinition>{};
    EXPECT_EQ(prep_side_tables(specs, inputs, 0, &window, env)[0].column_count(), 2u);
    // The window lacks the target: the combinations are computed again from the single input, and
    // each finds its own summary (not the side table's last row).
    specs[0].window_columns = std::vector<ColumnDefinition>{dimension("k")};
    const std::vector<RawColumn> other{column_of<std::int32_t>("z", int_type(4), {1})};
    const auto again = prep_side_tables(specs, inputs, 0, &other, env);
    EXPECT_EQ(texts(again[0], 0), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(texts(again[0], 1), (std::vector<std::string>{"8", "10", "9"}));
}

// ---- top calls ----

TEST(TopCalls, NestedTopCallsBecomeConstants) {
    auto env = test_env();
    auto t = table_of({column_of<std::int64_t>("x", int_type(8), {40, 42, 7})});
    // The current rows leave out the maximum: top() reads the whole top set.
    const Inputs inputs{input_with("t", t, {0, 2})};
    const Expressions::Expression top_max = parse(R"(top(max(value("x"))))");
    const Expressions::Expression whole_top = parse(R"(top(min(value("x"))))");
    std::vector<Expressions::Expression> es{parse(R"(top(max(value("x"))) + 1)"), whole_top,
                                            parse(R"(value("x") * top(max(value("x"))))"), parse(R"(top(sum(value("x"))) + 1)"),
                                            parse(R"(top(max(value("x")) - min(value("x"))) / 2)")};
    resolve_top_calls(inputs, es, env);
    EXPECT_EQ(es[0].to_string(), "42 + 1");
    EXPECT_EQ(es[0].as_binary_operation()->lhs().origin(), top_max.origin());
    // A top call that is the whole expression is left to normal evaluation.
    EXPECT_EQ(es[1].to_string(), whole_top.to_string());
    EXPECT_EQ(es[2].to_string(), R"(value("x") * 42)");
    EXPECT_EQ(es[3].to_string(), R"(top(sum(value("x"))) + 1)");
    // Not an extreme, but an expression over extremes: resolved (42 - 7).
    EXPECT_EQ(es[4].to_string(), "35 / 2");
}

// One summary per distinct call; a date extreme becomes a call of date() with the date's text.
TEST(TopCalls, SharedCallsAndDates) {
    auto env = test_env();
    auto t = table_of({column_of<std::int64_t>("x", int_type(8), {3, 8}),
                       column_of<std::int32_t>("d", date_type(), {7000, std::nullopt})});
    std::vector<Expressions::Expression> es{parse(R"(top(max(value("d"))) = value("d"))"),
                                            parse(R"(value("x") < top(max(value("x"))))"),
                                            parse(R"(top(max(value("x"))) * 2)")};
    resolve_top_calls({input_with("t", t, {0})}, es, env);
    EXPECT_EQ(es[0].to_string(), "date(\"" + DateValue::from_raw(7000).to_string() + "\") = value(\"d\")");
    EXPECT_EQ(es[1].to_string(), R"(value("x") < 8)");
    EXPECT_EQ(es[2].to_string(), "8 * 2");
}

TEST(TopCalls, NoRowsAndUnknownValues) {
    auto env = test_env();
    auto empty = table_of({column_of<std::int64_t>("x", int_type(8), {})});
    std::vector<Expressions::Expression> es{parse(R"(top(max(value("x"))) + 1)")};
    resolve_top_calls({input_with("t", empty, {})}, es, env);
    EXPECT_EQ(es[0].to_string(), R"(_null_for(top(max(value("x")))) + 1)");
    auto unknown = table_of({column_of<std::int64_t>("x", int_type(8), {1, 2}, {1})});
    std::vector<Expressions::Expression> fs{parse(R"(top(max(value("x"))) + 1)")};
    resolve_top_calls({input_with("t", unknown, {0, 1})}, fs, env);
    EXPECT_EQ(fs[0].to_string(), R"(_error_for(top(max(value("x")))) + 1)");
}

// A filter sees the whole top set through top(): the rows holding the largest value of all rows.
TEST(TopCalls, FilterSeesTheWholeTopSet) {
    auto env = test_env();
    auto t = table_of({column_of<std::int64_t>("x", int_type(8), {3, 9, 5, 9, 1})});
    const GenesisInput input(Name("t"), t, Table::WorkingSetContainer(5));
    const Table::WorkingSetContainer current(Table::WorkingSet(3, std::vector<std::uint32_t>{0, 2, 3}.data()));
    const Table::WorkingSetContainer kept =
        filter_with_side_tables(input, current, parse(R"(value("x") = top(max(value("x"))))"), env);
    ASSERT_EQ(kept.row_count(), 1u);
    EXPECT_EQ(kept.row(0), 3u);
    const Table::WorkingSetContainer none(Table::WorkingSet(2, std::vector<std::uint32_t>{0, 2}.data()));
    EXPECT_EQ(filter_with_side_tables(input, none, parse(R"(value("x") = top(max(value("x"))))"), env).row_count(), 0u);
}

// At DEBUG level each side table is described before it is computed, and printed after.
TEST(SideTables, DebugDescription) {
    auto entries = std::make_shared<std::vector<std::string>>();
    ExpressionSemantics::Env env(Logger([entries](const Logger &, const LogEntry &e) { entries->push_back(e.message); }),
                                 nullptr, std::string(), nullptr);
    env.logger.set_level(LogLevel::DEBUG);
    const Inputs inputs{input_with("t", sales(), {0, 1, 2, 3, 4, 5})};
    std::vector<SideTableSpecification> specs{spec_of(std::vector<ColumnDefinition>{dimension("k"), dimension("y")},
                                                      {summary("s", R"(sum(value("x")))")}, WorkingSetBehavior::PARENT)};
    specs[0].filter = parse(R"(value("x") > 1)");
    prep_side_tables(specs, inputs, 0, nullptr, env);
    const std::string expected = "Construct a side table for dimensions [ \"k\", \"y\" ]\n"
                                 "and columns\n"
                                 "\"s\": sum(value(\"x\"))\n"
                                 "From the detail table\n"
                                 "    Using the parent working set\n"
                                 "With extra filter value(\"x\") > 1\n";
    ASSERT_GE(entries->size(), 2u);
    EXPECT_NE(std::find(entries->begin(), entries->end(), expected), entries->end());
    EXPECT_NE(std::find_if(entries->begin(), entries->end(),
                           [](const std::string &m) { return m.rfind("Constructed a side table:\n", 0) == 0; }),
              entries->end());
}

// Two inputs and a window without the target dimension: the combinations come from the join of
// the inputs and each base row meets the side-table row of its own values.
TEST(SideTables, ReshapeOverJoinedInputs) {
    auto env = test_env();
    auto a = table_of({column_of<std::int32_t>("k", int_type(4), {1, 2, 1}), column_of<std::int64_t>("a", int_type(8), {1, 2, 4})});
    auto b = table_of({column_of<std::int32_t>("k", int_type(4), {3, 2}), column_of<std::int64_t>("b", int_type(8), {10, 20})});
    const Inputs inputs{input_with("a", a, {0, 1, 2}), input_with("b", b, {0, 1})};
    std::vector<SideTableSpecification> specs{spec_of(std::vector<ColumnDefinition>{dimension("k")}, {summary("sa", R"(sum(value("a")))")})};
    specs[0].window_columns = std::vector<ColumnDefinition>{dimension("k")};
    const std::vector<RawColumn> window{column_of<std::int32_t>("z", int_type(4), {1})};
    const auto tables = prep_side_tables(specs, inputs, 0, &window, env);
    ASSERT_EQ(tables[0].column_count(), 2u);
    EXPECT_EQ(texts(tables[0], 0), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(texts(tables[0], 1), (std::vector<std::string>{"5", "2", "NULL"}));
}

// A table whose dependency is not computed before it is refused, not read empty.
TEST(SideTables, DependencyComputedLaterIsRefused) {
    auto env = test_env();
    const Inputs inputs{input_with("t", sales(), {0, 1, 2, 3, 4, 5})};
    std::vector<SideTableSpecification> specs{
        spec_of(std::nullopt, {summary("a", R"(sum(value("s")))")}, WorkingSetBehavior::TOP),
        spec_of(std::nullopt, {summary("s", R"(sum(value("a")))")}, WorkingSetBehavior::TOP)};
    specs[0].dependencies = {1};
    specs[1].dependencies = {0};
    EXPECT_EQ(message_of([&] { prep_side_tables(specs, inputs, 0, nullptr, env); }),
              "[internal error] The side table 0 depends on the side table 1, which is not computed before it");
}
