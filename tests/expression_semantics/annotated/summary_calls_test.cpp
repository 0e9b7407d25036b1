// The row summaries: percentile, weighted_percentile, geomean, kahan_sum and mode against Python's
// statistics and math modules; hyperloglog, info, first and last; per group and over any thread
// count.
#include "call_test_support.hpp"

#include "expression_semantics/annotated/summary_calls.hpp"
#include "expression_semantics/runtime/summary_functions.hpp"
#include "table/calendar/calendar_manager.hpp"

#include <cmath>
#include <random>

namespace annotated_test {
namespace {

const Value DOUBLE_NULL = Value::null_of(TypeInterpretation::DOUBLE);
const Value DOUBLE_UNKNOWN = Value::unknown_of(TypeInterpretation::DOUBLE);

// The oracle's answers, one per case: [kind, values, parameter].
std::vector<std::string> oracle(const std::string &cases_json) {
    std::ifstream in(std::string(VANTREL_SOURCE_DIR) + "/tests/expression_semantics/annotated/summary_oracle.py");
    std::stringstream program;
    program << in.rdbuf();
    return python_lines(program.str(), cases_json);
}

std::string json_list(const std::vector<double> &values) {
    std::ostringstream out;
    out.precision(17);
    out << "[";
    for (std::size_t i = 0; i < values.size(); ++i) out << (i ? ", " : "") << values[i];
    out << "]";
    return out.str();
}

// A double Value against the oracle's line.
void expect_matches(const Value &v, const std::string &line, double tolerance, const std::string &what) {
    if (line == "null") {
        EXPECT_TRUE(v.is_null()) << what;
        return;
    }
    if (line == "unknown") {
        EXPECT_TRUE(v.is_unknown()) << what;
        return;
    }
    ASSERT_TRUE(v.is_normal()) << what << " expected " << line;
    const double expected = std::stod(line);
    EXPECT_NEAR(v.as_double(), expected, tolerance * std::max(1.0, std::fabs(expected))) << what;
}

// Data sets: integers, hundredths and doubles with repeats, of sizes 1 to 120.
struct DataSet {
    std::string column;
    RawTable table;
    std::vector<double> values;
};

std::vector<DataSet> data_sets() {
    std::mt19937_64 random(20240701);
    std::vector<DataSet> out;
    for (int k = 0; k < 24; ++k) {
        const std::size_t n = 1 + random() % 120;
        std::vector<std::int64_t> ints;
        std::vector<double> values, doubles;
        for (std::size_t i = 0; i < n; ++i) {
            const std::int64_t v = static_cast<std::int64_t>(random() % 200) - 40;
            ints.push_back(v);
            doubles.push_back(static_cast<double>(v) * 0.37 + 0.001 * static_cast<double>(random() % 7));
        }
        switch (k % 3) {
        case 0:
            for (std::int64_t v : ints) values.push_back(static_cast<double>(v));
            out.push_back({"x", make_table({int64_column("x", ints)}), values});
            break;
        case 1:
            for (std::int64_t v : ints) values.push_back(static_cast<double>(v) / 100.0);
            out.push_back({"x", make_table({fixed100_column("x", ints)}), values});
            break;
        default: out.push_back({"x", make_table({double_column("x", doubles)}), doubles}); break;
        }
    }
    return out;
}

TEST(Percentile, AgreesWithPythonStatistics) {
    const std::vector<DataSet> sets = data_sets();
    const std::vector<int> percents = {0, 1, 25, 50, 73, 99, 100, 101};
    std::string cases = "[";
    for (const DataSet &set : sets)
        for (int p : percents) cases += (cases.size() > 1 ? ", " : "") + std::string("[\"percentile\", ") + json_list(set.values) + ", " + std::to_string(p) + "]";
    cases += ", [\"percentile\", [10, 20, 30, 40], 50]]";
    const std::vector<std::string> lines = oracle(cases);
    ASSERT_EQ(lines.size(), sets.size() * percents.size() + 1);
    std::size_t k = 0;
    for (const DataSet &set : sets)
        for (int p : percents) {
            const std::string text = "percentile(value(\"x\"), " + std::to_string(p) + ")";
            expect_matches(value_of(set.table, text), lines[k++], 1e-12, text + " over " + json_list(set.values));
        }
    EXPECT_EQ(lines.back(), "25.0");
    const RawTable four = make_table({int64_column("x", {10, 20, 30, 40})});
    EXPECT_EQ(value_of(four, R"(percentile(value("x"), 50))"), D(25));
    EXPECT_EQ(value_of(four, R"(percentile(value("x"), 0))"), D(10));
    EXPECT_EQ(value_of(four, R"(percentile(value("x"), 100))"), D(40));
    EXPECT_EQ(value_of(four, R"(percentile("x", 100))"), D(40));
    EXPECT_TRUE(value_of(four, R"(percentile(value("x"), 101))").is_unknown());
    EXPECT_TRUE(value_of(four, R"(percentile(value("x"), -1))").is_unknown());
}

TEST(Percentile, NullsUnknownsAndTyping) {
    const RawTable table = make_table({int64_column("n", {NUL, NUL}), int64_column("u", {3, ERR}), int64_column("one", {NUL, 7}),
                                       string_column("s", {"a", "b"}), int64_column("p", {50, 50})});
    EXPECT_EQ(value_of(table, R"(percentile(value("n"), 50))"), DOUBLE_NULL);
    EXPECT_EQ(value_of(table, R"(percentile(value("u"), 50))"), DOUBLE_UNKNOWN);
    for (int p : {0, 37, 100}) EXPECT_EQ(value_of(table, "percentile(value(\"one\"), " + std::to_string(p) + ")"), D(7));
    // A null percent is no percent.
    EXPECT_EQ(value_of(table, R"(percentile(value("one"), _null_for(1)))"), DOUBLE_UNKNOWN);
    {
        auto env = quiet_env();
        Job job(*env, &table);
        const ColumnType type = job.prepare(R"(percentile(value("one"), 50))").type();
        EXPECT_TRUE(type.is_double() && type.is_nullable() && type.is_unknowable());
    }
    EXPECT_NE(type_error_of(table, R"(percentile(value("s"), 50))").find("Can't take a percentile of a non-numeric column."),
              std::string::npos);
    EXPECT_NE(type_error_of(table, R"(percentile(value("u"), value("p")))").find("The percentile argument can't be a row expression"),
              std::string::npos);
}

TEST(WeightedPercentile, RunningWeights) {
    const RawTable table = make_table({int64_column("v", {1, 2, 3, NUL, 9}), int64_column("w", {1, 1, 2, 5, NUL}),
                                       int64_column("ones", {1, 1, 1, 1, 1}), int64_column("bad", {1, 1, ERR, 1, 1})});
    // Total weight 4, target 2: the running totals 1, 2 meet it at 2, and the mean of 2 and the
    // next value, 3, results.
    EXPECT_EQ(value_of(table, R"(weighted_percentile(value("v"), value("w"), 50))"), D(2.5));
    EXPECT_EQ(value_of(table, R"(weighted_percentile(value("v"), value("ones"), 10))"), D(1));
    EXPECT_EQ(value_of(table, R"(weighted_percentile(value("v"), value("ones"), 100))"), D(9));
    EXPECT_EQ(value_of(table, R"(weighted_percentile(value("v"), value("bad"), 50))"), DOUBLE_UNKNOWN);
    // A null percent is unknown, not the smallest value.
    EXPECT_EQ(value_of(table, R"(weighted_percentile(value("v"), value("w"), _null_for(1)))"), DOUBLE_UNKNOWN);
    const RawTable none = make_table({int64_column("v", {NUL}), int64_column("w", {1})});
    EXPECT_EQ(value_of(none, R"(weighted_percentile(value("v"), value("w"), 50))"), DOUBLE_NULL);
}

TEST(Geomean, AgreesWithPythonStatistics) {
    std::mt19937_64 random(7);
    std::vector<std::vector<double>> sets = {{1, 100}, {2, 0, 8}, {0, 0}, {-1, 4}, {2, 8}};
    for (int k = 0; k < 10; ++k) {
        std::vector<double> set;
        for (std::size_t i = 0, n = 1 + random() % 50; i < n; ++i) set.push_back(0.01 + static_cast<double>(random() % 100000) / 97.0);
        sets.push_back(set);
    }
    std::string cases = "[";
    for (const auto &set : sets) cases += (cases.size() > 1 ? ", " : "") + std::string("[\"geomean\", ") + json_list(set) + ", 0]";
    const std::vector<std::string> lines = oracle(cases + "]");
    ASSERT_EQ(lines.size(), sets.size());
    for (std::size_t k = 0; k < sets.size(); ++k)
        expect_matches(value_of(make_table({double_column("x", sets[k])}), R"(geomean(value("x")))"), lines[k], 1e-12, json_list(sets[k]));
    EXPECT_NEAR(value_of(make_table({int64_column("x", {1, 100})}), R"(geomean(value("x")))").as_double(), 10.0, 1e-12);
    EXPECT_EQ(value_of(make_table({int64_column("x", {2, 0, 8})}), R"(geomean(value("x")))"), D(0));
    EXPECT_EQ(value_of(make_table({int64_column("x", {0, 0, NUL})}), R"(geomean(value("x")))"), DOUBLE_NULL);
    EXPECT_EQ(value_of(make_table({int64_column("x", {-1, 4})}), R"(geomean(value("x")))"), DOUBLE_UNKNOWN);
    EXPECT_NEAR(value_of(make_table({fixed100_column("x", {200, 800})}), R"(geomean(value("x")))").as_double(), 4.0, 1e-12);
}

TEST(KahanSum, AgreesWithPythonFsum) {
    std::mt19937_64 random(11);
    std::vector<std::vector<double>> sets = {std::vector<double>(10, 0.1)};
    for (int k = 0; k < 8; ++k) {
        std::vector<double> set;
        for (std::size_t i = 0, n = 1 + random() % 2000; i < n; ++i)
            set.push_back(std::ldexp(static_cast<double>(random() % 1000000) - 500000.0, static_cast<int>(random() % 40) - 30));
        sets.push_back(set);
    }
    std::string cases = "[";
    for (const auto &set : sets) {
        cases += (cases.size() > 1 ? ", " : "") + std::string("[\"fsum\", ") + json_list(set) + ", 0]";
        cases += ", [\"kahan_bound\", " + json_list(set) + ", 0]";
    }
    const std::vector<std::string> lines = oracle(cases + "]");
    ASSERT_EQ(lines.size(), 2 * sets.size());
    for (std::size_t k = 0; k < sets.size(); ++k) {
        const Value sum = value_of(make_table({double_column("x", sets[k])}), R"(kahan_sum(value("x")))");
        ASSERT_TRUE(sum.is_normal());
        EXPECT_LE(std::fabs(sum.as_double() - std::stod(lines[2 * k])), std::stod(lines[2 * k + 1])) << k;
    }
    // Ten times 0.1 is exactly 1.0, as fsum gives it; plain addition gives 0.9999999999999999.
    EXPECT_EQ(lines[0], "1.0");
    EXPECT_EQ(value_of(make_table({double_column("x", std::vector<double>(10, 0.1))}), R"(kahan_sum(value("x")))"), D(1.0));
    EXPECT_EQ(value_of(make_table({double_column("x", {-std::numeric_limits<double>::infinity()})}), R"(kahan_sum(value("x")))"), DOUBLE_NULL);
    EXPECT_EQ(value_of(make_table({double_column("x", {1.0, std::nan("")})}), R"(kahan_sum(value("x")))"), DOUBLE_UNKNOWN);
}

TEST(KahanSum, KeepsTenMillionSmallTerms) {
    std::vector<double> values(10'000'001, 1e-16);
    values[0] = 1.0;
    const Value sum = value_of(make_table({double_column("x", values)}), R"(kahan_sum(value("x")))");
    ASSERT_TRUE(sum.is_normal());
    EXPECT_GT(sum.as_double(), 1.0);
    EXPECT_NEAR(sum.as_double(), 1.000000001, 1e-15);
}

TEST(Mode, AgreesWithPythonCounter) {
    std::mt19937_64 random(3);
    std::vector<std::vector<std::int64_t>> sets = {{3, 5, 5, 7}, {3, 5, 7}, {4, 4, 2, 2, 9}};
    for (int k = 0; k < 12; ++k) {
        std::vector<std::int64_t> set;
        for (std::size_t i = 0, n = 1 + random() % 80; i < n; ++i) set.push_back(static_cast<std::int64_t>(random() % 30) - 10);
        sets.push_back(set);
    }
    std::string cases = "[";
    for (const auto &set : sets) {
        std::vector<double> as_doubles(set.begin(), set.end());
        cases += (cases.size() > 1 ? ", " : "") + std::string("[\"mode\", ") + json_list(as_doubles) + ", 0]";
    }
    const std::vector<std::string> lines = oracle(cases + "]");
    ASSERT_EQ(lines.size(), sets.size());
    for (std::size_t k = 0; k < sets.size(); ++k) {
        const Value v = value_of(make_table({int64_column("x", sets[k])}), R"(mode(value("x")))");
        if (lines[k] == "null") {
            EXPECT_TRUE(v.is_null()) << k;
        } else {
            EXPECT_EQ(v, I(static_cast<std::int64_t>(std::stod(lines[k])))) << k;
        }
    }
    EXPECT_EQ(lines[0], "5");
    EXPECT_EQ(lines[1], "null");
}

TEST(Mode, NullsTextsAndOtherKinds) {
    // Null is a value: the most frequent here.
    EXPECT_TRUE(value_of(make_table({int64_column("x", {NUL, NUL, NUL, 5, 5})}), R"(mode(value("x")))").is_null());
    EXPECT_EQ(value_of(make_table({int64_column("x", {NUL, 5, 5})}), R"(mode(value("x")))"), I(5));
    EXPECT_TRUE(value_of(make_table({int64_column("x", {1, ERR, 1})}), R"(mode(value("x")))").is_unknown());
    // Texts get ids in the order they appear (b 0, a 1): the tie goes to b.
    EXPECT_EQ(value_of(make_table({string_column("s", {"b", "a", "b", "a"})}), R"(mode(value("s")))"), S("b"));
    EXPECT_EQ(value_of(make_table({string_column("s", {"b", "a", "a"})}), R"(mode(value("s")))"), S("a"));
    EXPECT_EQ(value_of(make_table({fixed100_column("f", {150, 150, 200})}), R"(mode(value("f")))"), F(150));
    EXPECT_EQ(value_of(make_table({double_column("d", {0.5, 2.5, 2.5})}), R"(mode(value("d")))"), D(2.5));
    EXPECT_EQ(value_of(make_table({boolean_column("b", {1, 0, 0})}), R"(mode(value("b")))"), B(false));
    EXPECT_EQ(value_of(make_table({date_column("d", {7, 9, 9})}), R"(mode(value("d")))"), Value::date(9));
    const ColumnType datetime = type_of(TypeInterpretation::DATETIME, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED, true, true);
    EXPECT_EQ(value_of(make_table({cell_column<std::int64_t>("t", datetime, {5, 5, 6})}), R"(mode(value("t")))"), Value::datetime(5));
    auto env = quiet_env();
    const auto months = env->calendar_manager->default_calendar().period_calendar(Table::Calendar::PeriodElement::YEAR_MONTH);
    const ColumnType period(ColumnType::period_column(4, TypeSignedness::SIGNED).with_nulls().code(), months);
    const Value p = value_of(make_table({cell_column<std::int32_t>("p", period, {300, 301, 301})}), R"(mode(value("p")))");
    EXPECT_EQ(p.period_index(), 301);
    EXPECT_EQ(p.calendar(), months);
}

TEST(Hyperloglog, ArgumentTextsStaySeparate) {
    const RawTable table = make_table({string_column("a", {"ab", "a", "", "ab"}), string_column("b", {"c", "bc", "", "c"})});
    // ("ab", "c") and ("a", "bc") are two combinations; the row of two nulls adds nothing.
    EXPECT_EQ(value_of(table, R"(hyperloglog(12, value("a"), value("b")))"), I(2));
    EXPECT_NE(hyperloglog_key({S("ab"), S("c")}), hyperloglog_key({S("a"), S("bc")}));
    EXPECT_NE(hyperloglog_key({S("ab"), S("")}), hyperloglog_key({S(""), S("ab")}));
    EXPECT_EQ(hyperloglog_key({S(""), S("")}), "");
    EXPECT_EQ(hyperloglog_key({S("abc")}), "abc");
    EXPECT_NE(type_error_of(table, R"(hyperloglog(3, value("a")))").find("The precision argument must be between 4 and 18"), std::string::npos);
    EXPECT_NE(type_error_of(table, R"(hyperloglog(19, value("a")))").find("The precision argument must be between 4 and 18"), std::string::npos);
    EXPECT_NE(type_error_of(table, R"(hyperloglog(12, 5))").find("The argument must not be a literal."), std::string::npos);
    EXPECT_NE(type_error_of(make_table({int64_column("p", {12})}), R"(hyperloglog(value("p"), value("p")))").find("The precision argument must be a constant integer"),
              std::string::npos);
}

TEST(Hyperloglog, CloseToTheExactCountAtLowCardinality) {
    std::vector<std::int64_t> values;
    for (int r = 0; r < 3; ++r)
        for (std::int64_t v = 0; v < 500; ++v) values.push_back(v * 7919);
    values.push_back(ERR);
    const RawTable table = make_table({int64_column("x", values)});
    const Value estimate = value_of(table, R"(filter(hyperloglog(14, value("x")), not is_unknown(value("x"))))");
    ASSERT_TRUE(estimate.is_normal());
    EXPECT_NEAR(static_cast<double>(estimate.integer_value()), 500.0, 5.0);
    EXPECT_TRUE(value_of(table, R"(hyperloglog(14, value("x")))").is_unknown());
}

// The run-time functions that compiled code calls give the same values on the same inputs.
TEST(RowSummaries, TheRunTimeTwinsAgree) {
    std::mt19937_64 random(13);
    std::vector<double> x;
    std::vector<std::string> texts;
    for (int i = 0; i < 5000; ++i) {
        x.push_back(static_cast<double>(random() % 100000) / 3.0);
        texts.push_back("t" + std::to_string(random() % 700));
    }
    const RawTable table = make_table({double_column("x", x), string_column("s", texts)});
    auto env = quiet_env();
    const std::int16_t double_code =
        static_cast<std::int16_t>(ColumnType(TypeInterpretation::DOUBLE, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED).code());
    for (double p : {0.0, 12.5, 50.0, 99.0}) {
        std::vector<std::uint32_t> rows(x.size());
        for (std::uint32_t i = 0; i < rows.size(); ++i) rows[i] = i;
        const double twin = percentile_of_cells(x.data(), rows.data(), static_cast<std::uint32_t>(x.size()), double_code, p, env.get());
        EXPECT_EQ(value_of(table, "percentile(value(\"x\"), " + std::to_string(p) + ")"), D(twin)) << p;
    }
    HyperLogLogSketch sketch;
    hyperloglog_init(12, &sketch);
    for (const std::string &t : texts) hyperloglog_add_bytes(&sketch, t.data(), static_cast<std::int64_t>(t.size()));
    EXPECT_EQ(value_of(table, R"(hyperloglog(12, value("s")))"), I(static_cast<std::int64_t>(hyperloglog_size(&sketch))));
    hyperloglog_destroy(&sketch);
}

TEST(Info, SkipsNullsAnywhere) {
    auto info = [](std::vector<std::int64_t> cells) { return value_of(make_table({int64_column("x", cells)}), R"(info(value("x")))"); };
    EXPECT_EQ(info({5, 5, NUL}), I(5));
    EXPECT_EQ(info({NUL, 5}), I(5));
    EXPECT_TRUE(info({5, 6}).is_unknown());
    EXPECT_TRUE(info({NUL, NUL}).is_null());
    EXPECT_TRUE(info({5, ERR}).is_unknown());
    EXPECT_TRUE(info({}).is_null());
    // A disagreement ends the walk: the later row that would log is never computed.
    auto env = quiet_env();
    const RawTable table = make_table({int64_column("x", {5, 6, 7}), int64_column("n", {1, 1, -1})});
    EXPECT_TRUE(evaluate_value(*env, RewriteHistory(), &table, nullptr, parse(R"(info(coalesce_nth(value("n"), value("x"))))")).is_unknown());
    EXPECT_TRUE(sorted_log(env->logger).empty());
}

TEST(FirstLast, LowestAndHighestRows) {
    // Rows 0..3; the working set lists them from the highest down.
    const RawTable table = make_table({int64_column("x", {NUL, 5, 6, 7}), boolean_column("b", {1, 0, 1, 1}), int64_column("u", {1, 2, ERR, 4})});
    const std::uint32_t descending[] = {3, 2, 1, 0};
    const Table::WorkingSet rows(4, descending);
    EXPECT_TRUE(value_of(table, R"(first(value("x")))", &rows).is_null());
    EXPECT_EQ(value_of(table, R"(last(value("x")))", &rows), I(7));
    EXPECT_EQ(value_of(table, R"(filter(first(value("x")), value("x") > 5))", &rows), I(6));
    EXPECT_TRUE(value_of(table, R"(first(value("u")))", &rows).is_unknown());
    EXPECT_TRUE(value_of(table, R"(last(value("u")))", &rows).is_unknown());
    EXPECT_NE(type_error_of(table, R"(first(value("b")))").find("first() does not work on booleans"), std::string::npos);
    EXPECT_NE(type_error_of(table, R"(last(value("b")))").find("last() does not work on booleans"), std::string::npos);
    const Table::WorkingSet none(0, descending);
    EXPECT_TRUE(value_of(table, R"(first(value("x")))", &none).is_null());
}

// Summaries per group give the same values whatever the thread limit (the percentile selects in
// parallel from a million values on).
TEST(RowSummaries, PerGroupAndThreadCountFree) {
    std::mt19937_64 random(5);
    const std::uint32_t n = 1'300'000;
    std::vector<double> x(n);
    std::vector<std::int64_t> k(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        x[i] = static_cast<double>(random() % 1000003) / 7.0;
        k[i] = static_cast<std::int64_t>(random() % 50);
    }
    const RawTable table = make_table({double_column("x", x), int64_column("k", k)});
    // Two groups: the first 1,200,000 rows and the rest, listed in reverse.
    std::vector<std::uint32_t> order(n);
    for (std::uint32_t i = 0; i < n; ++i) order[i] = n - 1 - i;
    const Table::WorkingSet rows(n, order.data());
    const std::vector<std::uint32_t> breaks = {0, 100'000, n};
    std::vector<ValueList> results;
    for (unsigned threads : {1u, 16u}) {
        auto env = quiet_env();
        env->max_threads = threads;
        ValueList all;
        for (const char *text : {R"(percentile(value("x"), 50))", R"(percentile(value("x"), 12.5))", R"(kahan_sum(value("x")))",
                                 R"(geomean(value("x") + 1))", R"(mode(value("k")))", R"(weighted_percentile(value("x"), value("k"), 30))",
                                 R"(hyperloglog(12, value("k")))", R"(first(value("x")))", R"(last(value("x")))"}) {
            Job job(*env, &table);
            for (const Value &v : per_group(*env, table, job.prepare(text), rows, breaks)) all.push_back(v);
        }
        results.push_back(all);
    }
    EXPECT_EQ(results[0], results[1]);
    // first() of the group is the lowest row in it, whatever the order of the working set.
    EXPECT_EQ(results[0][14], D(x[n - 100'000]));
    EXPECT_EQ(results[0][16], D(x[n - 1]));
}

} // namespace
} // namespace annotated_test
