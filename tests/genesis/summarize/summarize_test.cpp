// The summarising engine: its errors, the strategies without summaries, the built-in summaries on
// the indexed way and by breaks, totals, and the roads into the interpreter.
#include "genesis/summarize/builtin_summaries.hpp"
#include "genesis/summarize/summary_routes.hpp"
#include "summarize_test_support.hpp"
#include "tests/types/python_oracle.hpp"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

using namespace Vantrel;
using namespace Vantrel::Genesis;
using namespace Vantrel::Genesis::Testing;

namespace {

SummarizeResult run(ExpressionSemantics::Env &env, std::shared_ptr<RawTable> table, std::vector<ColumnDefinition> dims,
                    std::vector<ColumnDefinition> sums, bool breaks_requested = false, bool want_totals = false,
                    bool for_aux = false, bool allow_double = false) {
    return summarize({input_of(std::move(table))}, 0, WorkingSetBehavior::CURRENT, dims, sums, breaks_requested, for_aux,
                     want_totals, allow_double, env);
}

std::string message_of(const std::function<void()> &f) {
    try {
        f();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "no error";
}

std::vector<std::vector<std::string>> rows_of(const SummarizeResult &r) {
    std::vector<std::vector<std::string>> rows(r.row_count);
    for (std::uint32_t i = 0; i < r.row_count; ++i) {
        for (const RawColumn &c : r.dimension_columns) rows[i].push_back(cell_text(c, i));
        for (const RawColumn &c : r.summary_columns) rows[i].push_back(cell_text(c, i));
    }
    return rows;
}

} // namespace

TEST(Summarize, ErrorsNameTheColumn) {
    auto env = test_env();
    auto t = table_of({column_of<std::int32_t>("k", int_type(4), {1, 2}), column_of<double>("r", double_type(), {1.0, 2.0})});
    // With a summary the engine reports the dimension; the bitfield way (no summaries) the column.
    EXPECT_NE(message_of([&] { run(env, t, {dimension("X")}, {summary("n", "count()")}); }).find("No such dimension \"X\""),
              std::string::npos);
    EXPECT_EQ(message_of([&] { run(env, t, {dimension("X")}, {}); }), "Unknown column \"X\"");
    EXPECT_EQ(message_of([&] { run(env, t, {dimension("r")}, {summary("n", "count()")}); }),
              "Cannot plov on column \"r\", because it is a double column");
    // Double dimensions when allowed: arranged.
    const SummarizeResult r = run(env, t, {dimension("r")}, {summary("n", "count()")}, false, false, false, true);
    EXPECT_EQ(rows_of(r), (std::vector<std::vector<std::string>>{{"1", "1"}, {"2", "1"}}));
    EXPECT_NE(message_of([&] { run(env, t, {}, {summary("n", "count()")}, false, true, true); }).find("!(for_aux_table && want_totals)"),
              std::string::npos);
}

// The bitfield of combinations: radixes max - min + 3, the first dimension most significant, unknown
// (digit 0) before null (1) before the values.
TEST(Summarize, BitfieldOfCombinationsInArrangedOrder) {
    auto env = test_env();
    RawColumn a = column_of<std::int32_t>("a", int_type(4), {7, 0, 9, std::nullopt, 7, 3, 0}, {6});
    RawColumn b = column_of<std::int16_t>("b", int_type(2), {5, 5, std::nullopt, 5, 5, 5, 5});
    a.properties().system().set(Table::ColumnProperties::MIN_VALUE_PROPERTY, "0");
    a.properties().system().set(Table::ColumnProperties::MAX_VALUE_PROPERTY, "9");
    b.properties().system().set(Table::ColumnProperties::MIN_VALUE_PROPERTY, "5");
    b.properties().system().set(Table::ColumnProperties::MAX_VALUE_PROPERTY, "5");
    // (7, 5): index (7 - 0 + 2) x 3 + (5 - 5 + 2) = 29 of 12 x 3 = 36 combinations.
    EXPECT_EQ(Genesis::_combination_index({{0, 9}, {5, 5}}, {7, 5}), 29u);
    const SummarizeResult r = run(env, table_of({a, b}), {dimension("a"), dimension("b")}, {});
    EXPECT_EQ(rows_of(r), (std::vector<std::vector<std::string>>{
                              {"ERR", "5"}, {"NULL", "5"}, {"0", "5"}, {"3", "5"}, {"7", "5"}, {"9", "NULL"}}));
    EXPECT_FALSE(r.breaks);
}

TEST(Summarize, SingleDimensionStrategies) {
    auto env = test_env();
    // Booleans whose bounds say both values occur: both, and null first for a nullable type.
    RawColumn flag = column_of<std::uint8_t>("f", ColumnType(static_cast<std::uint16_t>(224)), {1, 1, std::nullopt});
    flag.properties().system().set(Table::ColumnProperties::MIN_VALUE_PROPERTY, "0");
    flag.properties().system().set(Table::ColumnProperties::MAX_VALUE_PROPERTY, "1");
    auto t = table_of({flag, Table::make_column(Name("s"), {"b", "a", "b"}, "en_US")});
    // A plain column goes the bitfield way: the values that occur.
    EXPECT_EQ(column_texts(run(env, t, {dimension("f")}, {}).dimension_columns[0]), (std::vector<std::string>{"NULL", "1"}));
    const RouteGuard guard;
    // A computed boolean column (here the column itself) whose bounds say min 0 and max 1: both
    // values from the bounds without reading a row, null first for a nullable type.
    summary_routes().calc_columns = [](const GenesisInput &input, const Table::WorkingSetContainer &,
                                       const std::vector<ColumnDefinition> &definitions, ExpressionSemantics::Env &) {
        RawColumn c = input.table().column(0);
        c.set_name(definitions[0].name());
        return std::vector<RawColumn>{c};
    };
    const ColumnDefinition computed(Origin(), Name("f2"), Expressions::parse_expression(R"(value("f") and value("f"))"));
    const SummarizeResult r = _summarize({input_of(t)}, 0, WorkingSetBehavior::CURRENT, std::nullopt, {computed}, {},
                                         false, false, false, false, env);
    EXPECT_EQ(column_texts(r.dimension_columns[0]), (std::vector<std::string>{"NULL", "0", "1"}));
    // A string column over all rows: every string of its table, in table order.
    const SummarizeResult s = run(env, t, {dimension("s")}, {});
    EXPECT_EQ(column_texts(s.dimension_columns[0]), (std::vector<std::string>{"a", "b"}));
}

// Built-ins: indexed (bounded dimensions), by arranging (a dimension without bounds) and with
// breaks asked for give the same groups; the totals and an all-null group.
TEST(Summarize, BuiltinsAgreeAcrossTheWays) {
    auto env = test_env();
    RawColumn k = column_of<std::int32_t>("k", int_type(4), {2, 1, 2, std::nullopt, 1, 2});
    RawColumn x = column_of<std::int64_t>("x", int_type(8), {10, 5, std::nullopt, 7, 1, 4});
    RawColumn y = column_of<std::int32_t>("y", int_type(4), {std::nullopt, std::nullopt, 1, 2, std::nullopt, 3});
    RawColumn bounded = k;
    bounded.set_name("kb");
    bounded.update_min_max_properties();
    auto t = table_of({k, bounded, x, y});
    const std::vector<ColumnDefinition> sums{summary("n", "count()"), summary("sx", R"(sum(value("x")))"),
                                             summary("sy", R"(sum(value("y")))"), summary("lo", R"(min(value("x")))"),
                                             summary("hi", R"(max(value("x")))"), summary("avg", R"(average(value("x")))")};
    const std::vector<std::vector<std::string>> expected{{"NULL", "1", "7", "2", "7", "7", "7"},
                                                         {"1", "2", "6", "NULL", "1", "5", "3"},
                                                         {"2", "3", "14", "4", "4", "10", "7"}};
    EXPECT_EQ(rows_of(run(env, t, {dimension("kb")}, sums)), expected);
    EXPECT_EQ(rows_of(run(env, t, {dimension("k")}, sums)), expected);
    const SummarizeResult with_breaks = run(env, t, {dimension("kb")}, sums, true);
    EXPECT_EQ(rows_of(with_breaks), expected);
    ASSERT_TRUE(with_breaks.breaks);
    EXPECT_EQ(with_breaks.breaks->data(), (std::vector<std::uint32_t>{0, 1, 3, 6}));
    const SummarizeResult totals = run(env, t, {dimension("kb")}, sums, false, true);
    std::vector<std::string> total_texts;
    for (const RawColumn &c : totals.total_columns) total_texts.push_back(cell_text(c, 0));
    EXPECT_EQ(total_texts, (std::vector<std::string>{"6", "27", "6", "1", "10", "5.4000000000000004"}));
    // No dimensions: one row over all rows; no rows: no row, but one empty row for an aux table.
    EXPECT_EQ(rows_of(run(env, t, {}, {summary("n", "count()")})), (std::vector<std::vector<std::string>>{{"6"}}));
    auto empty = table_of({column_of<std::int32_t>("x", int_type(4), {})});
    EXPECT_EQ(run(env, empty, {}, {summary("n", "count()")}).row_count, 0u);
    EXPECT_EQ(rows_of(run(env, empty, {}, {summary("s", R"(sum(value("x")))")}, false, false, true)),
              (std::vector<std::vector<std::string>>{{"NULL"}}));
}

TEST(Summarize, IntegerSumsOutsideSixtyFourBitsAreErrors) {
    auto env = test_env();
    const std::int64_t big = std::numeric_limits<std::int64_t>::max() - 5;
    auto t = table_of({column_of<std::int64_t>("x", int_type(8), {big, big, 3})});
    EXPECT_EQ(rows_of(run(env, t, {}, {summary("s", R"(sum(value("x")))")})), (std::vector<std::vector<std::string>>{{"ERR"}}));
    // Exact: a sum that passes beyond 64 bits on the way but ends inside is that number.
    auto u = table_of({column_of<std::int64_t>("x", int_type(8), {big, big, -big, 3})});
    EXPECT_EQ(rows_of(run(env, u, {}, {summary("s", R"(sum(value("x")))")})),
              (std::vector<std::vector<std::string>>{{std::to_string(big + 3)}}));
    // The same by groups on the indexed way: a group whose 64-bit sum overflows is summed again
    // exactly.
    RawColumn k = column_of<std::int32_t>("k", int_type(4), {1, 1, 2, 1, 2, 2});
    k.update_min_max_properties();
    auto v = table_of({k, column_of<std::int64_t>("x", int_type(8), {big, big, big, -big, big, 3})});
    EXPECT_EQ(rows_of(run(env, v, {dimension("k")}, {summary("s", R"(sum(value("x")))")})),
              (std::vector<std::vector<std::string>>{{"1", std::to_string(big)}, {"2", "ERR"}}));
}

// A cell outside its column's recorded bounds is refused, not written outside the accumulators.
TEST(Summarize, StaleBoundsAreRefused) {
    auto env = test_env();
    RawColumn k = column_of<std::int32_t>("k", int_type(4), {1, 50});
    k.properties().system().set(Table::ColumnProperties::MIN_VALUE_PROPERTY, "0");
    k.properties().system().set(Table::ColumnProperties::MAX_VALUE_PROPERTY, "9");
    auto t = table_of({k, column_of<std::int32_t>("x", int_type(4), {1, 2})});
    EXPECT_NE(message_of([&] { run(env, t, {dimension("k")}, {summary("s", R"(sum(value("x")))")}); }).find("outside its recorded bounds"),
              std::string::npos);
}

// The indexed way's code count is formed in 64 bits: dimensions whose codes multiply beyond 2^24
// (or beyond 32 bits) are arranged instead.
TEST(Summarize, TooManyCodesAreArranged) {
    auto env = test_env();
    std::vector<RawColumn> columns;
    std::vector<ColumnDefinition> dims;
    for (const char *name : {"a", "b", "c"}) {
        RawColumn c = column_of<std::int32_t>(name, int_type(4), {0, 2000000, 0});
        c.update_min_max_properties();
        columns.push_back(c);
        dims.push_back(dimension(name));
    }
    columns.push_back(column_of<std::int32_t>("x", int_type(4), {1, 2, 3}));
    EXPECT_GT(*indexed_group_count({&columns[0], &columns[1], &columns[2]}), std::uint64_t(1) << 32);
    EXPECT_EQ(rows_of(run(env, table_of(columns), dims, {summary("s", R"(sum(value("x")))")})),
              (std::vector<std::vector<std::string>>{{"0", "0", "0", "4"}, {"2000000", "2000000", "2000000", "2"}}));
}

// What the built-ins do not cover goes to the interpreter; the request may ask for the interpreter
// for built-ins too, with the same results. Without the road, a clear refusal.
TEST(Summarize, OtherSummariesTakeTheInterpreterRoad) {
    auto env = test_env();
    RawColumn kb = column_of<std::int32_t>("k", int_type(4), {1, 1, 2, std::nullopt});
    kb.update_min_max_properties();
    auto t = table_of({kb, column_of<std::int32_t>("x", int_type(4), {1, 2, 3, std::nullopt}),
                       Table::make_column(Name("s"), {"pear", "apple", "fig", ""}, "en_US")});
    const std::vector<std::vector<std::string>> expected{{"NULL", "NULL"}, {"1", "6"}, {"2", "6"}};
    EXPECT_EQ(rows_of(run(env, t, {dimension("k")}, {summary("s", R"(sum(value("x") * 2))")})), expected);
    // Strings come back through a translator into a string table of the results.
    const SummarizeResult strings = run(env, t, {dimension("k")}, {summary("m", R"(max(value("s")))")}, false, true);
    EXPECT_EQ(column_texts(strings.summary_columns[0]), (std::vector<std::string>{"NULL", "pear", "fig"}));
    EXPECT_EQ(cell_text(strings.total_columns[0], 0), "pear");
    const std::vector<ColumnDefinition> builtins{summary("n", "count()"), summary("sx", R"(sum(value("x")))"),
                                                 summary("ax", R"(average(value("x")))"), summary("lo", R"(min(value("x")))")};
    const SummarizeResult built = run(env, t, {dimension("k")}, builtins, false, true);
    env.use_interpreter = true;
    const SummarizeResult interpreted = run(env, t, {dimension("k")}, builtins, false, true);
    EXPECT_EQ(rows_of(interpreted), rows_of(built));
    for (std::size_t i = 0; i < builtins.size(); ++i)
        EXPECT_EQ(cell_text(interpreted.total_columns[i], 0), cell_text(built.total_columns[i], 0)) << i;
    const RouteGuard guard;
    summary_routes().interpreted_summaries = nullptr;
    EXPECT_NE(message_of([&] { run(env, t, {dimension("k")}, builtins); }).find("needs the expression interpreter"),
              std::string::npos);
}

// The unmaterialised single dimension: the expression computed on the distinct values only.
TEST(Summarize, SingleUnmaterialisedDimension) {
    auto env = test_env();
    RawColumn x = column_of<std::int32_t>("x", int_type(4), {15, 3, std::nullopt, 27, 12, 3});
    x.update_min_max_properties();
    auto t = table_of({x});
    std::uint32_t computed_rows = 0;
    const RouteGuard guard;
    // A stand-in of the calc road: value("x") / 10 in whole numbers, over the rows it is given.
    summary_routes().calc_columns = [&](const GenesisInput &input, const Table::WorkingSetContainer &rows,
                                        const std::vector<ColumnDefinition> &definitions, ExpressionSemantics::Env &) {
        const RawColumn &in = input.table().column(0);
        computed_rows += rows.row_count();
        RawColumn out(definitions[0].name(), int_type(4).with_nulls(), in.row_count());
        for (std::uint32_t r = 0; r < in.row_count(); ++r) {
            const std::int32_t v = in.cells<std::int32_t>()[r];
            static_cast<std::int32_t *>(out.writable_head())[r] = v == CellSentinels<std::int32_t>::null ? v : v / 10;
        }
        return std::vector<RawColumn>{out};
    };
    const ColumnDefinition tens(Origin(), Name("tens"), Expressions::parse_expression(R"(value("x") / 10)"));
    const SummarizeResult r = summarize({input_of(t)}, 0, WorkingSetBehavior::CURRENT, {tens}, {}, true, false, false, false, env);
    EXPECT_EQ(computed_rows, 5u); // null, 3, 12, 15, 27
    EXPECT_EQ(column_texts(r.dimension_columns[0]), (std::vector<std::string>{"NULL", "0", "1", "2"}));
    ASSERT_TRUE(r.breaks);
    EXPECT_EQ(r.breaks->data(), (std::vector<std::uint32_t>{0, 1, 3, 5, 6}));
}

// The values of one column among the rows that pass a filter (the filter road here: rows whose f
// is positive).
TEST(Summarize, FilteredDimensionValues) {
    auto env = test_env();
    RawColumn s = Table::make_column(Name("s"), {"c", "a", "", "b", "a", "c"}, "en_US");
    RawColumn k = column_of<std::int16_t>("k", int_type(2), {4, 9, std::nullopt, 2, 9, 4}, {3});
    auto t = table_of({s, k, column_of<std::int32_t>("f", int_type(4), {1, 1, 1, 1, 0, 0})});
    // The interpreter's filter.
    const SummarizeResult real = summarize_single_dimension_with_filter(*t, Name("s"), Expressions::parse_expression(R"(value("f") > 0)"), env);
    EXPECT_EQ(column_texts(real.dimension_columns[0]), (std::vector<std::string>{"NULL", "a", "b", "c"}));
    const RouteGuard guard;
    summary_routes().filter_rows = nullptr;
    EXPECT_NE(message_of([&] { summarize_single_dimension_with_filter(*t, Name("s"), Expressions::parse_expression("true"), env); })
                  .find("needs the expression interpreter"),
              std::string::npos);
    summary_routes().filter_rows = [](const RawTable &table, const Expressions::Expression &, ExpressionSemantics::Env &) {
        Table::WorkingSet rows(std::uint64_t(0));
        for (std::uint32_t r = 0; r < table.row_count(); ++r)
            if (table.column(2).cells<std::int32_t>()[r] > 0) rows.push_back(r);
        return rows;
    };
    const SummarizeResult strings = summarize_single_dimension_with_filter(*t, Name("S"), Expressions::parse_expression("true"), env);
    EXPECT_EQ(column_texts(strings.dimension_columns[0]), (std::vector<std::string>{"NULL", "a", "b", "c"}));
    EXPECT_TRUE(strings.dimension_columns[0].properties().string_table_may_be_sparse());
    const SummarizeResult ints = summarize_single_dimension_with_filter(*t, Name("k"), Expressions::parse_expression("true"), env);
    EXPECT_EQ(column_texts(ints.dimension_columns[0]), (std::vector<std::string>{"NULL", "ERR", "4", "9"}));
    EXPECT_EQ(message_of([&] { summarize_single_dimension_with_filter(*t, Name("nope"), Expressions::parse_expression("true"), env); }),
              "Unknown dimension \"nope\"");
}

// Unknown dimension values come first, then nulls, then the values, on the indexed way as on the
// arranged way.
TEST(Summarize, UnknownThenNullFirst) {
    auto env = test_env();
    RawColumn k = column_of<std::int16_t>("k", int_type(2), {3, std::nullopt, 1, 0, 3, std::nullopt}, {3});
    k.update_min_max_properties();
    RawColumn s = Table::make_column(Name("s"), {"b", "a", "", "b", "", "a"}, "en_US");
    auto t = table_of({k, s, column_of<std::int32_t>("x", int_type(4), {1, 2, 3, 4, 5, 6})});
    const std::vector<ColumnDefinition> sums{summary("n", "count()"), summary("sx", R"(sum(value("x")))")};
    const std::vector<std::vector<std::string>> expected{
        {"ERR", "b", "1", "4"}, {"NULL", "a", "2", "8"}, {"1", "NULL", "1", "3"}, {"3", "NULL", "1", "5"}, {"3", "b", "1", "1"}};
    EXPECT_EQ(rows_of(run(env, t, {dimension("k"), dimension("s")}, sums)), expected);
    EXPECT_EQ(rows_of(run(env, t, {dimension("k"), dimension("s")}, sums, true)), expected);
}

// The printed result lists the dimension columns before the summary columns and leaves the result
// as it was.
TEST(Summarize, TableTextOfAResult) {
    auto env = test_env();
    RawColumn k = column_of<std::int32_t>("k", int_type(4), {2, 1, 2});
    k.update_min_max_properties();
    auto t = table_of({column_of<std::int32_t>("x", int_type(4), {5, 6, 7}), k});
    SummarizeResult r = run(env, t, {dimension("k")}, {summary("sx", R"(sum(value("x")))")});
    const std::string text = summarize_table_text(r, env);
    EXPECT_LT(text.find('k'), text.find("sx"));
    EXPECT_NE(text.find("12"), std::string::npos);
    EXPECT_EQ(rows_of(r), (std::vector<std::vector<std::string>>{{"1", "6"}, {"2", "12"}}));
    const RawTable table = summarize_raw_table(r.dimension_columns, r.summary_columns);
    EXPECT_EQ(table.column_name(0).text(), "k");
    EXPECT_EQ(table.column_name(1).text(), "sx");
}

// An always-sum total is the sum of the group values (not the value over all rows), in widened
// cells.
TEST(Summarize, AlwaysSumTotals) {
    auto env = test_env();
    RawColumn k = column_of<std::int32_t>("k", int_type(4), {1, 1, 2, 2, 3});
    k.update_min_max_properties();
    auto t = table_of({k, column_of<std::int8_t>("x", int_type(1), {100, 90, 120, 7, 110})});
    ColumnDefinition top = summary("top", R"(max(value("x")))");
    top.set_always_sum_total(true);
    const SummarizeResult r = run(env, t, {dimension("k")}, {top}, false, true);
    EXPECT_EQ(rows_of(r), (std::vector<std::vector<std::string>>{{"1", "100"}, {"2", "120"}, {"3", "110"}}));
    EXPECT_EQ(r.summary_columns[0].type().width(), 8u);
    EXPECT_EQ(cell_text(r.total_columns[0], 0), "330");
}

// Which rows are summarised: the current window's (its top set when it gives nothing), the
// parent's, or the top set.
TEST(Summarize, WorkingSetBehaviours) {
    auto env = test_env();
    auto t = table_of({column_of<std::int32_t>("x", int_type(4), {1, 10, 100, 1000})});
    GenesisInput input(Name("t"), t, Table::WorkingSetContainer(Table::WorkingSet(std::uint64_t(2), std::vector<std::uint32_t>{0, 1}.data())));
    auto rows = [](std::vector<std::uint32_t> r) { return Table::WorkingSetContainer(Table::WorkingSet(r.size(), r.data())); };
    const GenesisInputWithWorkingSetMaterializers with{input, [&] { return rows({2, 3}); }, [&] { return rows({1, 3}); }};
    const GenesisInputWithWorkingSetMaterializers without_current{input, [&] { return rows({2}); },
                                                                  [] { return Table::WorkingSetContainer(); }};
    auto total = [&](const GenesisInputWithWorkingSetMaterializers &in, WorkingSetBehavior behavior) {
        const SummarizeResult r =
            summarize({in}, 0, behavior, {}, {summary("s", R"(sum(value("x")))")}, false, false, false, false, env);
        return cell_text(r.summary_columns[0], 0);
    };
    EXPECT_EQ(total(with, WorkingSetBehavior::CURRENT), "1010");
    EXPECT_EQ(total(with, WorkingSetBehavior::PARENT), "1100");
    EXPECT_EQ(total(with, WorkingSetBehavior::TOP), "11");
    EXPECT_EQ(total(without_current, WorkingSetBehavior::CURRENT), "11");
}

// The count of values: the rows whose cell is not null; 0 for a group without any.
TEST(Summarize, CountOfValues) {
    auto env = test_env();
    RawColumn k = column_of<std::int32_t>("k", int_type(4), {1, 1, 2, 2, 2});
    k.update_min_max_properties();
    auto t = table_of({k, column_of<double>("r", double_type(), {std::nullopt, std::nullopt, 1.5, std::nullopt, 2.5})});
    const std::vector<ColumnDefinition> sums{summary("c", R"(filter(count(), notnull(value("r"))))")};
    for (const bool breaks : {false, true})
        EXPECT_EQ(rows_of(run(env, t, {dimension("k")}, sums, breaks)),
                  (std::vector<std::vector<std::string>>{{"1", "0"}, {"2", "2"}}));
}

// Through the interpreter's calc road: an expression of one bounded column, computed on its
// distinct values only; and a dimension expression of two columns, which goes the general way
// (materialised into a copy of the table, then arranged).
TEST(Summarize, DimensionExpressionsThroughTheInterpreter) {
    auto env = test_env();
    RawColumn k = column_of<std::int32_t>("k", int_type(4), {5, 1, 7, 2, 5, 9, 3});
    k.update_min_max_properties();
    auto t = table_of({k, column_of<std::int32_t>("x", int_type(4), {1, 2, 3, 4, 5, 6, std::nullopt})});
    const ColumnDefinition big(Origin(), Name("big"), Expressions::parse_expression(R"(if(value("k") > 3, 10, 20))"));
    const SummarizeResult r = summarize({input_of(t)}, 0, WorkingSetBehavior::CURRENT, {big}, {}, true, false, false, false, env);
    EXPECT_EQ(column_texts(r.dimension_columns[0]), (std::vector<std::string>{"10", "20"}));
    ASSERT_TRUE(r.breaks);
    EXPECT_EQ(r.breaks->data(), (std::vector<std::uint32_t>{0, 4, 7}));
    const ColumnDefinition both(Origin(), Name("b"), Expressions::parse_expression(R"(value("x") + value("k"))"));
    const SummarizeResult g = run(env, t, {both}, {summary("n", "count()")});
    // A null summand is skipped (the value model's addition): 3 + null is 3.
    EXPECT_EQ(rows_of(g), (std::vector<std::vector<std::string>>{{"3", "2"}, {"6", "2"}, {"10", "2"}, {"15", "1"}}));
}

// A top() of a summary that is not a plain extreme, inside a summary: the interpreter reads it from
// a side table over the input's top set (the whole input, also when the current rows are fewer).
// Shares of the whole: sum(x) / top(sum(x)) by k, checked against Python.
TEST(Summarize, TopOfASummaryInsideASummary) {
    std::mt19937_64 random(11);
    const std::uint32_t n = 300;
    std::vector<std::optional<std::int32_t>> k(n);
    std::vector<std::optional<std::int64_t>> x(n);
    std::vector<std::uint32_t> current;
    std::ostringstream py;
    py << "rows = [";
    for (std::uint32_t r = 0; r < n; ++r) {
        if (random() % 9) k[r] = static_cast<std::int32_t>(random() % 6);
        if (random() % 7) x[r] = static_cast<std::int64_t>(random() % 1000) + 1;
        if (random() % 3) current.push_back(r);
        py << "(" << (k[r] ? std::to_string(*k[r]) : "None") << "," << (x[r] ? std::to_string(*x[r]) : "None") << ","
           << (current.size() && current.back() == r ? "True" : "False") << "),";
    }
    py << "]\n";
    py << R"PY(
total = sum(x for _, x, _ in rows if x is not None)
groups = {}
for key, x, cur in rows:
    if not cur: continue
    s = groups.setdefault(key, [None])
    if x is not None: s[0] = x if s[0] is None else s[0] + x
for key in sorted(groups, key=lambda v: (v is not None, v)):
    s = groups[key][0]
    print('NULL' if key is None else key, 'NULL' if s is None else repr(s / total), sep='\t')
)PY";
    VantrelTest::PythonOracle oracle(py.str());
    ASSERT_TRUE(oracle.stream());
    std::vector<std::pair<std::string, std::string>> expected;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, oracle.stream())) {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        const std::size_t tab = line.find('\t');
        expected.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    ASSERT_EQ(oracle.finish(), 0);

    RawColumn kc = column_of<std::int32_t>("k", int_type(4), k);
    kc.update_min_max_properties();
    auto t = table_of({kc, column_of<std::int64_t>("x", int_type(8), x)});
    // Top set: every row; current rows: the selected third.
    GenesisInput input(Name("t"), t, Table::WorkingSetContainer(n));
    const auto selected = std::make_shared<const Table::WorkingSet>(current.size(), current.data());
    auto current_rows = [selected] { return Table::WorkingSetContainer(selected); };
    for (const bool interpret : {false, true}) {
        auto env = test_env();
        env.use_interpreter = interpret;
        const SummarizeResult r = summarize({{input, current_rows, current_rows}}, 0, WorkingSetBehavior::CURRENT,
                                            {dimension("k")}, {summary("share", R"(sum(value("x")) / top(sum(value("x"))))")},
                                            false, false, false, false, env);
        ASSERT_EQ(r.row_count, expected.size());
        for (std::uint32_t row = 0; row < r.row_count; ++row) {
            EXPECT_EQ(cell_text(r.dimension_columns[0], row), expected[row].first) << row;
            const std::string got = cell_text(r.summary_columns[0], row);
            if (expected[row].second == "NULL") {
                EXPECT_EQ(got, "NULL") << row;
                continue;
            }
            ASSERT_NE(got, "NULL") << row;
            ASSERT_NE(got, "ERR") << row;
            EXPECT_NEAR(std::stod(got), std::stod(expected[row].second), 1e-12) << row;
        }
    }
}
