// The folding summaries (sum, mul, min, max), the scalar min, max, abs and age, row_count,
// row_number and some; the exactness of integer folds, the blocks of double sums, and the
// one-pass fold over many groups against the fold of each group.
#include "annotated_test_support.hpp"

#include "expression_semantics/annotated/group_fold.hpp"

#include <cmath>
#include <limits>
#include <random>

namespace annotated_test {
namespace {

constexpr std::int64_t MAX64 = std::numeric_limits<std::int64_t>::max();

// The root's value over the whole table (or the working set), as a summary job sees it.
Value summary(Env &env, const RawTable &table, const std::string &text, const Table::WorkingSet *rows = nullptr) {
    Job job(env, &table);
    const AnnotatedExpression &root = job.prepare(text);
    InterpreterColumnContext context(env, table, job.baton->g);
    context.working_set = rows;
    context.first_position = 0;
    context.position_count = static_cast<std::int32_t>(rows ? rows->size() : table.row_count());
    return root.evaluate(context);
}

ColumnType u8_type(bool errors) {
    return type_of(TypeInterpretation::INTEGER, TypeWidth::ONE_BYTE, TypeSignedness::UNSIGNED, true, errors);
}

TEST(SummaryCalls, MinimumAndMaximumStartAtTheRegularExtremesOfTheCellType) {
    auto env = quiet_env();
    const RawTable all_253 = make_table({cell_column<std::uint8_t>("u", u8_type(true), {253, 253, 255})});
    EXPECT_EQ(summary(*env, all_253, "min(value(\"u\"))"), Value::integer(253));
    const RawTable mixed = make_table({cell_column<std::uint8_t>("u", u8_type(true), {253, 7, 255, 0})});
    EXPECT_EQ(summary(*env, mixed, "min(value(\"u\"))"), Value::integer(0));
    EXPECT_EQ(summary(*env, mixed, "max(value(\"u\"))"), Value::integer(253));
    // Through an expression (the value path) the same.
    EXPECT_EQ(summary(*env, mixed, "max(value(\"u\") + 0)"), Value::integer(253));
    const RawTable nulls = make_table({cell_column<std::uint8_t>("u", u8_type(true), {255, 255})});
    EXPECT_TRUE(summary(*env, nulls, "min(value(\"u\"))").is_null());
    // An error cell: the error of a type that may hold errors; a column that cannot hold errors
    // yields null.
    const RawTable with_error = make_table({cell_column<std::uint8_t>("u", u8_type(true), {3, 254})});
    EXPECT_TRUE(summary(*env, with_error, "min(value(\"u\"))").is_unknown());
    const RawTable claims_no_errors = make_table({cell_column<std::uint8_t>("u", u8_type(false), {3, 254})});
    EXPECT_TRUE(summary(*env, claims_no_errors, "min(value(\"u\"))").is_null());
    EXPECT_EQ(largest_regular_value(u8_type(false)), 253);
    EXPECT_EQ(smallest_regular_value(type_of(TypeInterpretation::INTEGER, TypeWidth::TWO_BYTES, TypeSignedness::SIGNED)),
              -32766);
}

TEST(SummaryCalls, SumsAndProducts) {
    auto env = quiet_env();
    const RawTable table = make_table({fixed100_column("f", {150, 200, NUL, NUL}), int64_column("n", {1, NUL, 2, 3}),
                                       int64_column("e", {1, ERR, 2, NUL})});
    EXPECT_EQ(summary(*env, table, "mul(value(\"f\"))"), Value::fixed100(300));
    EXPECT_EQ(summary(*env, table, "sum(value(\"f\"))"), Value::fixed100(350));
    EXPECT_EQ(summary(*env, table, "sum(value(\"n\"))"), Value::integer(6));
    EXPECT_EQ(summary(*env, table, "mul(value(\"n\"))"), Value::integer(6));
    EXPECT_TRUE(summary(*env, table, "sum(value(\"e\"))").is_unknown());
    EXPECT_TRUE(summary(*env, table, "sum(value(\"e\") * 2)").is_unknown());
    // A filter drops the rows where it is false or null.
    EXPECT_EQ(summary(*env, table, "filter(sum(value(\"n\")), value(\"n\") > 1)"), Value::integer(5));
    const RawTable empty = make_table({int64_column("n", {})});
    EXPECT_TRUE(summary(*env, empty, "sum(value(\"n\"))").is_null());
}

// Integer sums and products are exact: a result beyond 64 bits is the error value, not a wrapped
// number, and an intermediate beyond 64 bits that comes back in range is no error.
TEST(SummaryCalls, IntegerFoldsAreExact) {
    auto env = quiet_env();
    struct Case {
        std::vector<std::int64_t> cells;
        const char *text;
        std::optional<std::int64_t> expected; // none: the error value
    };
    const std::int64_t big = std::int64_t{1} << 40;
    const Case cases[] = {
        {{MAX64 - 1, 5}, "sum(value(\"x\"))", std::nullopt},
        {{MAX64 - 1, 5}, "sum(value(\"x\") + 0)", std::nullopt},
        {{MAX64 - 1, 5, -10}, "sum(value(\"x\"))", MAX64 - 6},
        {{MAX64 - 1, 5, -10}, "filter(sum(value(\"x\")), value(\"x\") != 0)", MAX64 - 6},
        {{-(MAX64 - 2), -5}, "sum(value(\"x\"))", std::nullopt},
        {{big, big}, "mul(value(\"x\"))", std::nullopt},
        {{big, big, 0}, "mul(value(\"x\"))", 0},
        {{big, -big}, "mul(value(\"x\"))", std::nullopt},
        {{-3, 4, NUL}, "mul(value(\"x\"))", -12},
    };
    for (const Case &c : cases) {
        const RawTable table = make_table({int64_column("x", c.cells)});
        const Value v = summary(*env, table, c.text);
        if (c.expected) {
            EXPECT_EQ(v, Value::integer(*c.expected)) << c.text;
        } else {
            EXPECT_TRUE(v.is_unknown()) << c.text << ": " << v.to_string();
        }
    }
}

TEST(SummaryCalls, MinAndMaxForms) {
    auto env = quiet_env();
    const RawTable table = make_table({int64_column("x", {5, 1, 4, 9, 2}), int64_column("c", {1, NUL, 1, NUL, 1}),
                                       string_column("s", {"b", "a", "", "c", ""})});
    EXPECT_EQ(summary(*env, table, "max(value(\"x\"), value(\"x\") > 3)"), Value::integer(9));
    EXPECT_EQ(summary(*env, table, "min(value(\"x\"), value(\"x\") > 3)"), Value::integer(4));
    // A null condition drops the row: rows 1 and 3 have a null c.
    EXPECT_EQ(summary(*env, table, "max(value(\"x\"), value(\"c\") = 1)"), Value::integer(5));
    // 1.5 is a fixed100 literal: the common type is fixed100.
    EXPECT_EQ(summary(*env, table, "min(3, _null_for(1), 1.5)"), Value::fixed100(150));
    {
        const RawTable doubles = make_table({double_column("d", {1.5})});
        Job job(*env, &doubles);
        const AnnotatedExpression &root = job.prepare("min(3, _null_for(1), value(\"d\"))");
        InterpreterColumnContext context(*env, doubles, job.baton->g);
        InterpreterRowContext row{&context, 0};
        EXPECT_EQ(root.evaluate(row), Value::from_double(1.5));
    }
    EXPECT_EQ(summary(*env, table, "max(\"b\", \"a\")"), Value::string("b"));
    EXPECT_EQ(summary(*env, table, "min(value(\"s\"))"), Value::string("a"));
    EXPECT_EQ(summary(*env, table, "max(value(\"s\"))"), Value::string("c"));
    EXPECT_EQ(summary(*env, table, "max(2, 7, 7.00)"), Value::fixed100(700));
    Job job(*env, &table);
    EXPECT_NE(message_of<TypeError>([&] { job.prepare("min(value(\"x\") > 1)"); }).find("min() does not work on booleans"),
              std::string::npos);
    Job job2(*env, &table);
    EXPECT_NE(message_of<TypeError>([&] { job2.prepare("max(true, false)"); }).find("max() does not work on booleans"),
              std::string::npos);
}

// A call typed as a string whose group fold is the sum: the texts appended in row order.
class TextSumCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &) override {
        set_type(argument(0)->type().with_nulls());
        mark_as_summary();
    }
    Value evaluate_impl(InterpreterColumnContext &context) const override {
        return fold_group(context, *this, FoldOperation::SUM);
    }
    using AnnotatedFunctionCall::evaluate_impl;
};

TEST(SummaryCalls, TextSumsAppendInRowOrder) {
    Testing::ScopedCallFactory any(*builtin_function_id("any"), &make_annotated_call<TextSumCall>);
    auto env = quiet_env();
    const RawTable table = make_table({string_column("s", {"a", "", "b", "c"}), string_column("e", {"a", "<error>", "", ""}),
                                       string_column("n", {"", "", "", ""})});
    EXPECT_EQ(summary(*env, table, "any(value(\"s\"))"), Value::string("abc"));
    EXPECT_TRUE(summary(*env, table, "any(value(\"e\"))").is_unknown());
    EXPECT_TRUE(summary(*env, table, "any(value(\"n\"))").is_null());
    const Table::WorkingSet reversed(3, std::vector<std::uint32_t>{3, 2, 0}.data());
    EXPECT_EQ(summary(*env, table, "any(value(\"s\"))", &reversed), Value::string("cba"));
}

// A call typed fixed100 whose argument yields integers: its sum folds each integer n as n * 100
// hundredths.
class FixedSumCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &) override {
        set_type(type_of(TypeInterpretation::FIXED100, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED, true, true));
        mark_as_summary();
    }
    Value evaluate_impl(InterpreterColumnContext &context) const override {
        return fold_group(context, *this, FoldOperation::SUM);
    }
    using AnnotatedFunctionCall::evaluate_impl;
};

// The row rules of the fold: an error in the filter is an error even though the row's value is
// never read; the reserved string codes (null skipped, error taken); a double column's minus
// infinity is null and NaN an error; integers into a fixed100 fold.
TEST(SummaryCalls, RowRulesOfTheFold) {
    auto env = quiet_env();
    const double inf = std::numeric_limits<double>::infinity();
    const RawTable table = make_table({int64_column("n", {1, 2, 3}), int64_column("e", {1, ERR, 1}),
                                       double_column("d", {1.5, -inf, 2.0}),
                                       double_column("nan", {1.5, std::numeric_limits<double>::quiet_NaN(), 2.0}),
                                       string_column("s", {"b", "", "a"}), string_column("t", {"b", "<error>", "a"})});
    EXPECT_EQ(summary(*env, table, "filter(sum(value(\"n\")), value(\"e\") > 5)").is_unknown(), true);
    EXPECT_EQ(summary(*env, table, "filter(sum(value(\"n\")), value(\"n\") > 5)").is_null(), true);
    EXPECT_EQ(summary(*env, table, "sum(value(\"d\"))"), Value::from_double(3.5));
    EXPECT_EQ(summary(*env, table, "max(value(\"d\") * 1)"), Value::from_double(2.0));
    EXPECT_TRUE(summary(*env, table, "sum(value(\"nan\"))").is_unknown());
    EXPECT_TRUE(summary(*env, table, "min(value(\"nan\") * 1)").is_unknown());
    EXPECT_EQ(summary(*env, table, "min(value(\"s\"))"), Value::string("a"));
    EXPECT_TRUE(summary(*env, table, "max(value(\"t\"))").is_unknown());
    Testing::ScopedCallFactory any(*builtin_function_id("any"), &make_annotated_call<FixedSumCall>);
    EXPECT_EQ(summary(*env, table, "any(value(\"n\"))"), Value::fixed100(600));
}

TEST(SummaryCalls, AbsAndAge) {
    auto env = quiet_env();
    const RawTable table = make_table({date_column("d", {0})});
    const Value zero = summary(*env, table, "abs(-0.0)");
    EXPECT_EQ(zero, Value::from_double(0.0));
    EXPECT_FALSE(std::signbit(zero.as_double()));
    EXPECT_EQ(summary(*env, table, "abs(-3)"), Value::from_double(3.0));
    // 2000-03-15 to 2010-03-14: one day before the tenth anniversary.
    const std::int32_t birth = 74, before = 74 + 3652 - 1, on = 74 + 3652;
    const RawTable dates = make_table({date_column("a", {birth}), date_column("b", {before}), date_column("c", {on})});
    auto age = [&](const char *text) {
        Job job(*env, &dates);
        const AnnotatedExpression &root = job.prepare(text);
        InterpreterColumnContext context(*env, dates, job.baton->g);
        context.first_position = 0;
        context.position_count = 1;
        InterpreterRowContext row{&context, 0};
        return root.evaluate(row);
    };
    EXPECT_EQ(age("age(value(\"a\"), value(\"b\"))"), Value::integer(9));
    EXPECT_EQ(age("age(value(\"a\"), value(\"c\"))"), Value::integer(10));
    EXPECT_EQ(age("age(value(\"c\"), value(\"a\"))"), Value::integer(0));
}

TEST(SummaryCalls, RowCountRowNumberAndSome) {
    auto env = quiet_env();
    const RawTable table = make_table({int64_column("x", {1, 2, 3, 4, 5, 6, 7, 8, 9}),
                                       boolean_column("b", {255, 255, 1, 254, 0, 0, 0, 0, 0})});
    Job job(*env, &table);
    const AnnotatedExpression &count = job.prepare("row_count()");
    InterpreterColumnContext context(*env, table, job.baton->g);
    context.first_position = 0;
    context.position_count = 9;
    EXPECT_EQ(count.evaluate(context), Value::integer(9));
    const std::vector<std::uint32_t> breaks{0, 4, 9};
    InterpreterColumnContext grouped(*env, table, job.baton->g);
    grouped.breaks = &breaks;
    grouped.first_position = 0;
    grouped.position_count = 4;
    EXPECT_EQ(count.evaluate(grouped), Value::integer(2));

    Job number(*env, &table);
    const AnnotatedExpression &n = number.prepare("row_number()");
    InterpreterColumnContext at(*env, table, number.baton->g);
    at.current_index = 0;
    InterpreterRowContext row{&at, 0};
    EXPECT_EQ(n.evaluate(row), Value::integer(1));
    EXPECT_FALSE(n.type().is_nullable());

    auto some_over = [&](std::int32_t first, std::int32_t positions) {
        Job some(*env, &table);
        const AnnotatedExpression &root = some.prepare("some(value(\"b\"))");
        InterpreterColumnContext c(*env, table, some.baton->g);
        c.first_position = first;
        c.position_count = positions;
        return root.evaluate(c);
    };
    EXPECT_TRUE(some_over(0, 2).is_null());
    EXPECT_EQ(some_over(0, 3), Value::boolean(true));
    EXPECT_EQ(some_over(4, 1), Value::boolean(false));
    // An error row gives the error even when another row is true.
    EXPECT_TRUE(some_over(0, 5).is_unknown());
}

// Double sums add blocks of FOLD_BLOCK_ROWS positions: the same bits on one thread or sixteen,
// on the direct column read and through a filter (row by row within the blocks), equal to the
// block sums added in order.
TEST(SummaryCalls, DoubleSumsAreTheSameOnEveryPath) {
    std::mt19937_64 random(5);
    const std::uint32_t n = 5 * FOLD_BLOCK_ROWS + 123;
    std::vector<double> cells(n);
    for (double &c : cells) c = std::ldexp(static_cast<double>(random() % 1000000), -static_cast<int>(random() % 40));
    double expected = 0.0;
    for (std::uint32_t b = 0; b < n; b += FOLD_BLOCK_ROWS) {
        double block = 0.0;
        for (std::uint32_t i = b; i < std::min(n, b + FOLD_BLOCK_ROWS); ++i) block += cells[i];
        expected += block;
    }
    const RawTable table = make_table({double_column("x", cells)});
    for (std::uint64_t threads : {1, 16}) {
        auto env = quiet_env();
        env->max_threads = threads;
        const Value direct = summary(*env, table, "sum(value(\"x\"))");
        const Value filtered = summary(*env, table, "filter(sum(value(\"x\")), value(\"x\") > -1.0)");
        ASSERT_EQ(direct.interpretation(), TypeInterpretation::DOUBLE);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(direct.as_double()), std::bit_cast<std::uint64_t>(expected)) << threads;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(filtered.as_double()), std::bit_cast<std::uint64_t>(expected)) << threads;
    }
}

// The one-pass fold over groups gives each group what the fold of that group's rows gives; the
// same with one and sixteen threads; a bad group number is refused.
TEST(SummaryCalls, OnePassFoldOverGroupsEqualsEachGroupsFold) {
    std::mt19937_64 random(11);
    const std::uint32_t n = 3 * FOLD_BLOCK_ROWS + 77, groups = 37;
    std::vector<std::int64_t> ints(n);
    std::vector<std::int32_t> narrow(n);
    std::vector<double> doubles(n);
    std::vector<std::uint8_t> group_of(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint64_t r = random();
        ints[i] = r % 1000 == 0 ? NUL : static_cast<std::int64_t>(r % 2000001) - 1000000;
        narrow[i] = r % 997 == 0 ? Encoding::I32_ERROR : static_cast<std::int32_t>(r % 5001) - 2500;
        doubles[i] = r % 1009 == 0 ? -std::numeric_limits<double>::infinity() : static_cast<double>(r % 100000) / 7.0;
        group_of[i] = static_cast<std::uint8_t>((r >> 32) % groups);
    }
    // Group 36 gets no rows at all.
    for (auto &g : group_of)
        if (g == 36) g = 0;
    const RawTable table = make_table({int64_column("i", ints),
                                       cell_column("n", type_of(TypeInterpretation::INTEGER, TypeWidth::FOUR_BYTES,
                                                                TypeSignedness::SIGNED, true, true),
                                                   narrow),
                                       double_column("d", doubles)});
    const char *texts[] = {"sum(value(\"i\"))", "min(value(\"n\"))", "max(value(\"d\"))", "sum(value(\"d\"))",
                           "sum(value(\"n\"))"};
    auto env = quiet_env();
    std::vector<std::unique_ptr<Job>> jobs;
    std::vector<ColumnFold> folds;
    for (const char *text : texts) {
        jobs.push_back(std::make_unique<Job>(*env, &table));
        const auto &call = dynamic_cast<const AnnotatedFunctionCall &>(jobs.back()->prepare(text));
        InterpreterColumnContext probe(*env, table, jobs.back()->baton->g);
        const std::string name = call.function_name();
        folds.push_back(ColumnFold{name == "sum" ? FoldOperation::SUM : name == "min" ? FoldOperation::MIN : FoldOperation::MAX,
                                   plain_column_argument(probe, call), call.type(), call.unknown_result()});
        ASSERT_NE(folds.back().column, nullptr);
    }
    // Each group's rows, in row order.
    std::vector<std::vector<std::uint32_t>> rows_of(groups);
    for (std::uint32_t i = 0; i < n; ++i) rows_of[group_of[i]].push_back(i);
    std::vector<std::vector<Value>> one_thread;
    for (std::uint64_t threads : {1, 16}) {
        env->max_threads = threads;
        const auto all = fold_columns_by_group(*env, nullptr, n, GroupNumbers(group_of), groups, folds);
        for (std::size_t f = 0; f < folds.size(); ++f) {
            for (std::uint32_t g = 0; g < groups; ++g) {
                const Table::WorkingSet rows(rows_of[g].size(), rows_of[g].data());
                InterpreterColumnContext context(*env, table, jobs[f]->baton->g);
                context.working_set = &rows;
                context.first_position = 0;
                context.position_count = static_cast<std::int32_t>(rows.size());
                const Value expected = jobs[f]->node().evaluate(context);
                if (expected.interpretation() == TypeInterpretation::DOUBLE && expected.is_normal() &&
                    folds[f].operation == FoldOperation::SUM) {
                    // Blocks of different positions: equal up to rounding.
                    EXPECT_NEAR(all[f][g].as_double(), expected.as_double(), 1e-6 * std::fabs(expected.as_double()))
                        << texts[f] << " group " << g;
                } else {
                    EXPECT_EQ(all[f][g], expected) << texts[f] << " group " << g;
                }
            }
        }
        if (threads == 1) one_thread = all;
        else
            for (std::size_t f = 0; f < folds.size(); ++f)
                for (std::uint32_t g = 0; g < groups; ++g)
                    EXPECT_TRUE(all[f][g] == one_thread[f][g] ||
                                (all[f][g].is_normal() && all[f][g].interpretation() == TypeInterpretation::DOUBLE &&
                                 std::bit_cast<std::uint64_t>(all[f][g].as_double()) ==
                                     std::bit_cast<std::uint64_t>(one_thread[f][g].as_double())))
                        << texts[f] << " group " << g;
    }
    EXPECT_TRUE(fold_columns_by_group(*env, nullptr, n, GroupNumbers(group_of), groups, folds)[0][36].is_null());
    std::vector<std::uint8_t> bad = group_of;
    bad[n / 2] = groups;
    EXPECT_THROW(fold_columns_by_group(*env, nullptr, n, GroupNumbers(bad), groups, folds), InternalError);
}

} // namespace
} // namespace annotated_test
