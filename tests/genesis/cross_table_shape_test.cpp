#include "genesis/cross_table_shape.hpp"

#include "expressions/expression_parser.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace Vantrel;
using namespace Vantrel::Genesis;

namespace {

std::string limit_error(const CrossTableShape &shape) {
    try {
        shape.check_column_limit();
        return "";
    } catch (const VantrelError &e) {
        return e.full_message();
    }
}

template <typename F> std::string error_of(F &&f) {
    try {
        f();
        return "";
    } catch (const VantrelError &e) {
        return e.full_message();
    }
}

// The multi table of a crosstab: per crosstab row, the tuples its group holds, in tuple order.
struct MultiTable {
    std::vector<std::uint32_t> group_begins{0};
    std::vector<std::uint32_t> tuple_of_row;

    explicit MultiTable(const std::vector<std::vector<std::uint32_t>> &tuples_per_group) {
        for (const auto &tuples : tuples_per_group) {
            tuple_of_row.insert(tuple_of_row.end(), tuples.begin(), tuples.end());
            group_begins.push_back(static_cast<std::uint32_t>(tuple_of_row.size()));
        }
    }
    auto same_tuple() const {
        return [this](std::uint32_t row, std::uint32_t tuple) { return tuple_of_row[row] == tuple; };
    }
};

} // namespace

TEST(CrossTableShape, ColumnLimit) {
    struct Case {
        CrossTableShape shape; // N, M, S, T
        const char *error;
    };
    const std::vector<Case> cases = {
        {{4, 6, 2, 2147483642u}, ""},
        {{4, 6, 2, 2147483643u},
         "Too many columns in cross table (2147483643 unique combinations of cross dimension values, 2 cross "
         "summaries, 4 non-cross dimensions, 6 non-cross summaries)"},
        {{0, 10, 2, 2147483643u},
         "Too many columns in cross table (2147483643 unique combinations of cross dimension values, 2 cross "
         "summaries, 0 non-cross dimensions, 10 non-cross summaries)"},
        {{0, 0, 1, 0xFFFFFFFFu}, ""},
        {{1, 0, 1, 0xFFFFFFFFu},
         "Too many columns in cross table (4294967295 unique combinations of cross dimension values, 1 cross "
         "summaries, 1 non-cross dimensions, 0 non-cross summaries)"},
        {{3, 2, 3, 1431655763u}, ""}, // 5 + 3 x 1431655763 = 4294967294
        {{3, 2, 3, 1431655764u},
         "Too many columns in cross table (1431655764 unique combinations of cross dimension values, 3 cross "
         "summaries, 3 non-cross dimensions, 2 non-cross summaries)"},
        // Large counts do not wrap round to a small width.
        {{0xFFFFFFFFu, 0xFFFFFFFFu, 1, 0},
         "Too many columns in cross table (0 unique combinations of cross dimension values, 1 cross summaries, "
         "4294967295 non-cross dimensions, 4294967295 non-cross summaries)"},
        {{0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu},
         "Too many columns in cross table (4294967295 unique combinations of cross dimension values, 4294967295 "
         "cross summaries, 0 non-cross dimensions, 0 non-cross summaries)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(limit_error(c.shape), c.error)
            << c.shape.noncross_dimension_count << " " << c.shape.noncross_summary_count << " "
            << c.shape.cross_summary_count << " " << c.shape.cross_tuple_count;
}

// The most tuples that pass is exactly where the check starts to fail.
TEST(CrossTableShape, MaxTupleCountIsTheBoundaryOfTheCheck) {
    EXPECT_EQ(CrossTableShape::max_tuple_count(4, 6, 2), 2147483642u);
    EXPECT_EQ(CrossTableShape::max_tuple_count(0xFFFFFFFFu, 1, 1), 0u);
    std::mt19937 random(35);
    std::uniform_int_distribution<std::uint32_t> small(0, 5000), summaries(1, 70000);
    for (int i = 0; i < 200; ++i) {
        const std::uint32_t n = small(random), m = small(random), s = summaries(random);
        const std::uint64_t max = CrossTableShape::max_tuple_count(n, m, s);
        ASSERT_LT(max, 0xFFFFFFFFu);
        EXPECT_EQ(limit_error({n, m, s, static_cast<std::uint32_t>(max)}), "");
        EXPECT_NE(limit_error({n, m, s, static_cast<std::uint32_t>(max + 1)}), "");
        EXPECT_LE((CrossTableShape{n, m, s, static_cast<std::uint32_t>(max)}.column_count()), 0xFFFFFFFFu);
    }
}

TEST(CrossTableShape, CrossColumnsAreTupleMajor) {
    const CrossTableShape shape{2, 1, 3, 4};
    EXPECT_EQ(shape.column_count(), 15u);
    std::set<std::uint32_t> seen;
    for (std::uint32_t t = 0; t < 4; ++t)
        for (std::uint32_t m = 0; m < 3; ++m) seen.insert(shape.cross_column_index(t, m));
    EXPECT_EQ(seen, (std::set<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(shape.cross_column_index(0, 2), 2u);
    EXPECT_EQ(shape.cross_column_index(1, 0), 3u);
    EXPECT_EQ(shape.cross_column_index(3, 2), 11u);
    EXPECT_EQ(shape.cell_index(0, 3), 3u);
    EXPECT_EQ(shape.cell_index(2, 1), 9u);
    // Cell indexes of a tall crosstab do not wrap in 32 bits.
    EXPECT_EQ((CrossTableShape{0, 0, 1, 0x10000u}.cell_index(0x10000u, 0)), std::size_t(1) << 32);
}

TEST(CrossTableShape, RowNumberIsRefusedInCrossSummaries) {
    struct Case {
        const char *expression;
        const char *error;
    };
    const std::vector<Case> cases = {
        {"row_number()", "t:1:1: The 'row_number' function cannot be used in a cross summary"},
        {"sum(value(\"x\")) + row_number()", "t:1:19: The 'row_number' function cannot be used in a cross summary"},
        {"abs(-(1 + f(2, row_number(value(\"x\")))))",
         "t:1:16: The 'row_number' function cannot be used in a cross summary"},
        // The first in the tree's left-to-right order is reported.
        {"f(g(row_number()), row_number())", "t:1:5: The 'row_number' function cannot be used in a cross summary"},
        {"sum(value(\"row_number\"))", ""},
        {"calc(\"row_number\") + 1", ""},
        {"ROW_NUMBER() + row_numbers()", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(error_of([&] { check_cross_summary(Expressions::parse_expression(c.expression, Origin("t", 1, 1))); }),
                  c.error)
            << c.expression;

    using ExpressionSemantics::Evaluator::ColumnDefinition;
    std::vector<ColumnDefinition> summaries;
    summaries.emplace_back(Origin("t", 1, 1), Name("plain"), std::nullopt);
    summaries.emplace_back(Origin("t", 1, 1), Name("fine"), Expressions::parse_expression("sum(value(\"x\"))"));
    summaries.emplace_back(Origin("t", 1, 1), Name("bad"),
                           Expressions::parse_expression("1 + row_number()", Origin("u", 2, 1)));
    EXPECT_EQ(error_of([&] { check_cross_summaries(summaries); }),
              "u:2:5: The 'row_number' function cannot be used in a cross summary");
    summaries.pop_back();
    EXPECT_EQ(error_of([&] { check_cross_summaries(summaries); }), "");
}

TEST(CrossTableShape, RowNumberCheckWalksDeepExpressions) {
    const Expressions::ExprGen gen(Origin("t", 1, 1));
    Expressions::Expression deep = gen.make_function_call("row_number", {});
    for (int i = 0; i < 200000; ++i) deep = gen.make_unary_operation(Expressions::UnaryOperator::NEG, deep);
    EXPECT_EQ(error_of([&] { check_cross_summary(deep); }),
              "t:1:1: The 'row_number' function cannot be used in a cross summary");
}

TEST(CrossTableShape, CellRowsOfGroupsSharingSomeTuples) {
    // Row 0 holds tuples 0 and 2, row 1 tuple 1 only, row 2 all three, row 3 none.
    const MultiTable multi({{0, 2}, {1}, {0, 1, 2}, {}});
    const std::vector<std::uint32_t> cells = cross_cell_rows(multi.group_begins, 3, multi.same_tuple());
    EXPECT_EQ(cells, (std::vector<std::uint32_t>{0, NO_CROSS_ROW, 1, NO_CROSS_ROW, 2, NO_CROSS_ROW, 3, 4, 5,
                                                 NO_CROSS_ROW, NO_CROSS_ROW, NO_CROSS_ROW}));
    EXPECT_TRUE(cross_cell_rows(multi.group_begins, 0, multi.same_tuple()).empty());
}

// The merge pass against a lookup of every (row, tuple) pair, over random groups; the cells
// also fill tuple-major cross columns.
TEST(CrossTableShape, WalkMatchesALookupOfEveryCell) {
    std::mt19937 random(2024);
    for (int round = 0; round < 50; ++round) {
        const std::uint32_t tuples = 1 + random() % 7;
        const std::uint32_t rows = random() % 9;
        std::vector<std::vector<std::uint32_t>> groups(rows);
        for (auto &group : groups)
            for (std::uint32_t t = 0; t < tuples; ++t)
                if (random() % 2) group.push_back(t);
        const MultiTable multi(groups);
        std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> lookup;
        for (std::uint32_t r = 0; r < rows; ++r)
            for (std::uint32_t row = multi.group_begins[r]; row < multi.group_begins[r + 1]; ++row)
                lookup[{r, multi.tuple_of_row[row]}] = row;

        const std::uint32_t summaries = 2;
        const CrossTableShape shape{1, 0, summaries, tuples};
        // Cross column c, row r; a summary value of multi-table row x and summary m is 10 x + m.
        std::vector<std::vector<std::int64_t>> columns(tuples * summaries, std::vector<std::int64_t>(rows, -1));
        std::vector<std::uint32_t> cells;
        walk_cross_cells(multi.group_begins, tuples, multi.same_tuple(),
                         [&](std::uint32_t r, std::uint32_t t, std::uint32_t row) {
                             ASSERT_EQ(shape.cell_index(r, t), cells.size());
                             cells.push_back(row);
                             for (std::uint32_t m = 0; m < summaries; ++m)
                                 columns[shape.cross_column_index(t, m)][r] = row == NO_CROSS_ROW ? -1 : 10 * row + m;
                         });
        ASSERT_EQ(cells.size(), std::size_t(rows) * tuples);
        EXPECT_EQ(cross_cell_rows(multi.group_begins, tuples, multi.same_tuple()), cells);
        for (std::uint32_t r = 0; r < rows; ++r)
            for (std::uint32_t t = 0; t < tuples; ++t) {
                const auto found = lookup.find({r, t});
                const std::uint32_t expected = found == lookup.end() ? NO_CROSS_ROW : found->second;
                EXPECT_EQ(cells[shape.cell_index(r, t)], expected);
                for (std::uint32_t m = 0; m < summaries; ++m)
                    EXPECT_EQ(columns[t * summaries + m][r], expected == NO_CROSS_ROW ? -1 : 10 * expected + m);
            }
    }
}

TEST(CrossTableShape, RowsOutOfTupleOrderBreakTheWalk) {
    const MultiTable multi({{2, 0}});
    try {
        cross_cell_rows(multi.group_begins, 3, multi.same_tuple());
        FAIL() << "no error";
    } catch (const AssertionFailureError &e) {
        EXPECT_EQ(std::string(e.what()), "[internal error] Assertion failed: next_tuple_id < cross_tuple_count");
    }
}

TEST(CrossTableShape, SelectedCrossRows) {
    const MultiTable multi({{0, 2}, {1}, {0, 1, 2}, {}});
    const std::vector<std::uint32_t> cells = cross_cell_rows(multi.group_begins, 3, multi.same_tuple());
    auto rows_of = [](const Table::WorkingSet &set) {
        return std::vector<std::uint32_t>(set.data(), set.data() + set.size());
    };
    EXPECT_EQ(rows_of(selected_cross_rows(cells, 3, {2}, nullptr)), (std::vector<std::uint32_t>{1, 5}));
    Table::WorkingSet selection;
    selection.push_back(2);
    selection.push_back(0);
    selection.push_back(1);
    EXPECT_EQ(rows_of(selected_cross_rows(cells, 3, {2, 0}, &selection)), (std::vector<std::uint32_t>{5, 3, 1, 0}));
    Table::WorkingSet twice;
    for (int i = 0; i < 5; ++i) twice.push_back(2);
    EXPECT_EQ(rows_of(selected_cross_rows(cells, 3, {0, 1}, &twice)),
              (std::vector<std::uint32_t>{3, 4, 3, 4, 3, 4, 3, 4, 3, 4}));
    EXPECT_EQ(rows_of(selected_cross_rows(cells, 3, {1}, &Table::empty_working_set)), std::vector<std::uint32_t>{});

    auto assertion = [&](const std::vector<std::uint32_t> &ids) {
        try {
            selected_cross_rows(cells, 3, ids, nullptr);
            return std::string();
        } catch (const AssertionFailureError &e) {
            return std::string(e.what());
        }
    };
    EXPECT_EQ(assertion({}), "[internal error] Assertion failed: !cross_tuple_ids.empty()");
    EXPECT_EQ(assertion({0, 1, 2}), "[internal error] Assertion failed: cross_tuple_ids.size() < cross_tuple_count");
    EXPECT_EQ(assertion({3}), "[internal error] Assertion failed: tuple < cross_tuple_count");
}
