// The batch path against the row-by-row path on random tables with null and error cells: the same
// values and the same log lines, on one thread and on all, over the whole table and over a
// working set.
#include "annotated_test_support.hpp"

#include <atomic>

#include <random>

namespace annotated_test {
namespace {

constexpr std::uint32_t ROWS = 5000;

RawTable random_table(std::uint32_t seed) {
    std::mt19937_64 random(seed);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<std::uint64_t>(n)); };
    auto integer = [&]() -> std::int64_t {
        const int k = pick(100);
        if (k < 8) return NUL;
        if (k < 12) return ERR;
        if (k < 14) return std::numeric_limits<std::int64_t>::max() - pick(3);
        return pick(2001) - 1000;
    };
    std::vector<std::int64_t> a(ROWS), b(ROWS), c(ROWS), rare(ROWS), f(ROWS);
    std::vector<double> d(ROWS);
    std::vector<std::int32_t> day(ROWS);
    std::vector<std::uint8_t> flag(ROWS), u(ROWS);
    std::vector<std::string> s(ROWS);
    const char *words[] = {"apple", "Apple", "banana", "cherry", "apple pie", "Zed", "zed"};
    for (std::uint32_t r = 0; r < ROWS; ++r) {
        a[r] = integer();
        b[r] = integer();
        c[r] = integer();
        // Equal to a except on a few rows, where _info_helper(a, rare) logs.
        rare[r] = pick(200) == 0 && a[r] > -2000 && a[r] < 2000 ? a[r] + 1 : a[r];
        f[r] = pick(10) == 0 ? NUL : (pick(20) == 0 ? ERR : (pick(200001) - 100000));
        const int k = pick(100);
        d[r] = k < 5 ? -std::numeric_limits<double>::infinity()
                     : (k < 8 ? std::numeric_limits<double>::quiet_NaN() : (pick(2001) - 1000) / 8.0);
        day[r] = pick(10) == 0 ? Encoding::I32_NULL : (pick(30) == 0 ? Encoding::I32_ERROR : pick(20000) - 5000);
        flag[r] = static_cast<std::uint8_t>(pick(10) == 0 ? 255 : (pick(20) == 0 ? 254 : pick(2)));
        u[r] = static_cast<std::uint8_t>(pick(254));
        const int w = pick(10);
        s[r] = w == 0 ? "" : (w == 1 ? "<error>" : words[pick(7)]);
    }
    return make_table({int64_column("a", a), int64_column("b", b), int64_column("c", c), int64_column("rare", rare),
                       fixed100_column("f", f), double_column("d", d), date_column("day", day),
                       boolean_column("flag", flag),
                       cell_column<std::uint8_t>("u", type_of(TypeInterpretation::INTEGER, TypeWidth::ONE_BYTE,
                                                              TypeSignedness::UNSIGNED),
                                                 u),
                       string_column("s", s)});
}

const char *const EXPRESSIONS[] = {
    "value(\"a\") * 2 + value(\"c\")",
    "value(\"b\") * 2 + value(\"c\")",
    "value(\"a\") > 0",
    "value(\"a\") - value(\"b\") * value(\"c\")",
    "value(\"a\") / value(\"b\")",
    "value(\"f\") + value(\"a\")",
    "value(\"f\") * value(\"a\")",
    "value(\"f\") * value(\"f\")",
    "value(\"d\") - value(\"a\") * 0.5",
    "value(\"d\") = value(\"a\") / 8",
    "value(\"f\") >= value(\"a\")",
    "value(\"day\") + value(\"u\")",
    "value(\"day\") - value(\"u\") > value(\"day\") - 3",
    "value(\"day\") - (value(\"day\") - 30) > value(\"a\")",
    "value(\"day\") != value(\"day\") - 1",
    "value(\"s\") + \"-\" + value(\"s\")",
    "value(\"s\") < \"b\"",
    "value(\"s\") = \"apple\"",
    "value(\"flag\") and value(\"a\") > 0",
    "value(\"flag\") or value(\"b\") < 0 and value(\"c\") != 0",
    "not value(\"flag\") = (value(\"u\") > 100)",
    "-value(\"a\") + -value(\"d\")",
    "value(\"u\") >= 0",
    "value(\"a\") + null",
    "null * value(\"a\")",
    "value(\"day\") = null",
    "value(\"s\") + null",
    "1 + 2 > 2",
    "value(\"c\") > 0 and _info_helper(value(\"a\"), value(\"rare\")) > 0",
    "value(\"c\") > 0 or _info_helper(value(\"a\"), value(\"rare\")) > 0",
    "pow(value(\"a\") / value(\"b\"), _info_helper(value(\"a\"), value(\"rare\")))",
    "pow(value(\"b\"), value(\"c\") + 1)",
    "value(\"a\") - sum(value(\"a\"))",
    "sum(value(\"b\")) * 2 > value(\"b\")",
    "filter(sum(value(\"a\")), value(\"flag\") = false) + value(\"c\")",
};

bool same(const Value &x, const Value &y) {
    return x == y || (x.is_unknown() && y.is_unknown() && x.interpretation() == y.interpretation());
}

class Vectorised : public ::testing::TestWithParam<std::uint32_t> {
protected:
    Vectorised()
        : pass(*builtin_function_id("pow"), &make_annotated_call<TestPassCall>),
          sum(*builtin_function_id("sum"), &make_annotated_call<TestSumCall>) {}

    struct Run {
        std::vector<Value> values;
        std::vector<std::string> log;
    };
    Run run(const RawTable &table, const std::string &text, RowPath path, std::optional<std::uint64_t> threads,
            const Table::WorkingSet *rows) {
        auto env = quiet_env();
        env->max_threads = threads;
        Job job(*env, &table);
        const AnnotatedExpression &root = job.prepare(text);
        Run result;
        result.values = evaluate_all(*env, table, root, path, rows);
        result.log = sorted_log(env->logger);
        return result;
    }
    void compare(const RawTable &table, const Table::WorkingSet *rows) {
        for (const char *text : EXPRESSIONS) {
            const Run reference = run(table, text, RowPath::ROW_BY_ROW, 1, rows);
            for (std::optional<std::uint64_t> threads : {std::optional<std::uint64_t>(1), std::optional<std::uint64_t>()}) {
                const Run batches = run(table, text, RowPath::VECTORISED, threads, rows);
                ASSERT_EQ(batches.values.size(), reference.values.size()) << text;
                std::size_t differences = 0;
                for (std::size_t i = 0; i < reference.values.size(); ++i)
                    if (!same(reference.values[i], batches.values[i]) && differences++ < 3)
                        ADD_FAILURE() << text << " at " << i << ": " << value_to_string(reference.values[i]) << " vs "
                                      << value_to_string(batches.values[i]);
                EXPECT_EQ(differences, 0u) << text;
                EXPECT_EQ(batches.log, reference.log) << text;
            }
        }
    }
    Testing::ScopedCallFactory pass;
    Testing::ScopedCallFactory sum;
};

TEST_P(Vectorised, SameValuesAndLogsAsRowByRow) {
    const RawTable table = random_table(GetParam());
    compare(table, nullptr);
}

TEST_P(Vectorised, OverAWorkingSet) {
    const RawTable table = random_table(GetParam() + 100);
    std::vector<std::uint32_t> rows;
    for (std::uint32_t r = ROWS; r-- > 0;)
        if (r % 3 != 1) rows.push_back(r);
    const Table::WorkingSet working_set(rows.size(), rows.data());
    compare(table, &working_set);
}

INSTANTIATE_TEST_SUITE_P(Seeds, Vectorised, ::testing::Values(1u, 2u, 3u));

// The log of the rare differences: every one of them, once, by either path.
TEST(VectorisedLog, EveryDifferenceLoggedOnce) {
    Testing::ScopedCallFactory sum(*builtin_function_id("sum"), &make_annotated_call<TestSumCall>);
    const RawTable table = random_table(7);
    const auto &a = table.column(0), &rare = table.column(3);
    std::size_t expected = 0;
    for (std::uint32_t r = 0; r < ROWS; ++r) {
        const Value x = Value::from_cell(a, r), y = Value::from_cell(rare, r);
        if (!x.is_special() && !y.is_special() && !(x == y)) ++expected;
    }
    ASSERT_GT(expected, 5u);
    auto env = quiet_env();
    Job job(*env, &table);
    const AnnotatedExpression &root = job.prepare("_info_helper(value(\"a\"), value(\"rare\"))");
    evaluate_all(*env, table, root, RowPath::VECTORISED);
    EXPECT_EQ(sorted_log(env->logger).size(), expected);
}

// A COLUMN node is computed once over the whole range, before the rows, also when the rows are
// split among threads.
TEST(VectorisedColumnNodes, SummariesCoverTheWholeRange) {
    Testing::ScopedCallFactory sum(*builtin_function_id("sum"), &make_annotated_call<TestSumCall>);
    std::vector<std::int64_t> a(ROWS);
    for (std::uint32_t r = 0; r < ROWS; ++r) a[r] = r;
    const RawTable table = make_table({int64_column("a", a)});
    auto env = quiet_env();
    Job job(*env, &table);
    const AnnotatedExpression &root = job.prepare("sum(value(\"a\")) - value(\"a\")");
    const std::int64_t total = static_cast<std::int64_t>(ROWS) * (ROWS - 1) / 2;
    const std::vector<Value> values = evaluate_all(*env, table, root, RowPath::VECTORISED);
    for (std::uint32_t r = 0; r < ROWS; ++r) ASSERT_EQ(values[r], Value::integer(total - r)) << r;
}

} // namespace
} // namespace annotated_test

namespace annotated_test {
namespace {

// Values written straight into the caller's array: computed batches in place, views of columns
// and constants copied there.
TEST(VectorisedOutput, IntoTheCallersArray) {
    const RawTable table = random_table(11);
    for (const char *text : {"value(\"a\") * 2 + value(\"c\")", "value(\"a\")", "3 * 4", "value(\"a\") > 0",
                             "value(\"day\") + 1", "value(\"d\") * 2"}) {
        auto env = quiet_env();
        Job job(*env, &table);
        const AnnotatedExpression &root = job.prepare(text);
        const std::vector<Value> expected = evaluate_all(*env, table, root, RowPath::ROW_BY_ROW);
        std::vector<std::uint64_t> output(ROWS, 0xDEADBEEFDEADBEEFull);
        RowRangeJob rows{*env, table, root.graph(), root, nullptr, nullptr, {}, output.data()};
        // Batches arrive from several tasks at once.
        std::atomic<std::uint32_t> seen{0};
        evaluate_rows(rows, [&](BatchContext &, std::uint32_t first, std::uint32_t count, const BatchVector &values) {
            EXPECT_EQ(values.data, static_cast<const void *>(reinterpret_cast<const std::byte *>(output.data()) +
                                                             std::size_t(first) * (root.type().is_boolean()   ? 1
                                                                                   : root.type().is_date() ? 4
                                                                                                           : 8)));
            seen += count;
        });
        EXPECT_EQ(seen.load(), ROWS);
        BatchVector in_place;
        in_place.interpretation = root.interpretation();
        in_place.data = output.data();
        for (std::uint32_t i = 0; i < ROWS; ++i) {
            const Value got = load_value(in_place, i);
            ASSERT_TRUE(same(got, expected[i])) << text << " at " << i;
        }
    }
}

} // namespace
} // namespace annotated_test

namespace annotated_test {
namespace {

// A stand-in of the previous-row slot call (its class belongs to another family): the value of
// slot n after the previous row, an integer.
class TestSlotCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &) override {
        set_type(type_of(TypeInterpretation::INTEGER, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED, true, true));
        set_mode(EvaluationMode::ROW);
        mutable_typing().preevaluable = false;
    }
    Value evaluate_impl(InterpreterRowContext &context) const override {
        const auto slot = static_cast<std::size_t>(argument(0)->preevaluated_value().integer_value());
        return context.column->slot_values.at(slot);
    }
    using AnnotatedFunctionCall::evaluate_impl;
};

// A running sum: the root reads its own value on the previous row through slot 0. A job with
// slots runs row by row, in order, whatever the thread limit.
TEST(VectorisedSlots, GraphsWithPreviousRowSlotsRunInOrder) {
    Testing::ScopedCallFactory slot(*builtin_function_id("_previous_slot"), &make_annotated_call<TestSlotCall>);
    std::vector<std::int64_t> amounts(ROWS);
    for (std::uint32_t r = 0; r < ROWS; ++r) amounts[r] = r % 7 == 3 ? NUL : static_cast<std::int64_t>(r % 11);
    const RawTable table = make_table({int64_column("amount", amounts)});
    auto env = quiet_env();
    Job job(*env, &table);
    const AnnotatedExpression &root = job.prepare("_previous_slot(0) + value(\"amount\")");
    std::vector<std::int64_t> out(ROWS);
    RowRangeJob rows{*env, table, root.graph(), root, nullptr, nullptr, {{0, &root}}};
    evaluate_rows(rows, [&](BatchContext &, std::uint32_t first, std::uint32_t count, const BatchVector &values) {
        for (std::uint32_t i = 0; i < count; ++i) out[first + i] = values.at<std::int64_t>(i);
    });
    std::int64_t running = 0;
    for (std::uint32_t r = 0; r < ROWS; ++r) {
        // Before the first row the slot is null, and null + x is x; a null amount adds nothing.
        running += amounts[r] == NUL ? 0 : amounts[r];
        ASSERT_EQ(out[r], running) << r;
    }
}

} // namespace
} // namespace annotated_test
