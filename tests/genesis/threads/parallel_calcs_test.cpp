// Calcs computed at once share the input, the environment and its simplifier: the results are
// those of the interpreter computing them one after another. The calls run on threads of their own
// with a thread limit of 1 (oneTBB's scheduler is not instrumented for the thread checker, so the
// tasks of one call run in turn here; how they spread over oneTBB's threads is covered by the
// unit tests).
#include "tests/genesis/genesis_test_support.hpp"

#include "genesis/table_ops.hpp"

#include <random>
#include <thread>

using namespace genesis_test;

TEST(ParallelCalcs, TasksGiveTheResultsOfOneCalcAfterAnother) {
    std::mt19937 random(3);
    const std::uint32_t n = 20000;
    std::vector<std::int64_t> a(n), b(n);
    std::vector<std::string> s(n);
    const char *words[] = {"red", "green", "blue", ""};
    for (std::uint32_t r = 0; r < n; ++r) {
        a[r] = random() % 50 == 0 ? NUL : std::int64_t(random() % 40);
        b[r] = std::int64_t(random() % 1000) - 500;
        s[r] = words[random() % 4];
    }
    RawColumn bounded = int64_column("a", a);
    bounded.properties().system().set(Table::ColumnProperties::MIN_VALUE_PROPERTY, "0");
    bounded.properties().system().set(Table::ColumnProperties::MAX_VALUE_PROPERTY, "39");
    std::vector<RawColumn> columns;
    columns.push_back(std::move(bounded));
    columns.push_back(int64_column("b", b));
    columns.push_back(string_column("s", s));
    const GenesisInput input = input_of(make_table(std::move(columns)));
    std::vector<ColumnDefinition> calcs;
    for (const char *text : {"value(\"a\") * 3", "value(\"a\") + value(\"b\")", "if(value(\"s\") = \"red\", \"R\", value(\"s\"))",
                             "if(value(\"a\") > 20, \"high\", \"low\")", "value(\"b\") / 7", "isnull(value(\"a\"))"})
        calcs.emplace_back(Origin(), Name(text), parse(text));
    auto serial = quiet_env();
    serial->use_interpreter = true;
    serial->max_threads = 1;
    const std::vector<RawColumn> one_by_one = Genesis::add_columns(input, WorkingSetContainer(n), calcs, *serial);
    // One environment shared by four calls on four threads, each computing one calc.
    auto shared = quiet_env();
    shared->max_threads = 1;
    std::vector<std::vector<RawColumn>> results(calcs.size());
    std::vector<std::thread> threads;
    for (std::size_t c = 0; c < calcs.size(); ++c)
        threads.emplace_back([&, c] {
            results[c] = Genesis::add_columns(input, WorkingSetContainer(n), {calcs[c]}, *shared);
        });
    for (std::thread &t : threads) t.join();
    for (std::size_t c = 0; c < calcs.size(); ++c) {
        ASSERT_EQ(results[c].size(), 1u);
        for (std::uint32_t r = 0; r < n; ++r) {
            const Value x = Value::from_cell(results[c][0], r), y = Value::from_cell(one_by_one[c], r);
            ASSERT_TRUE(x == y || (x.is_unknown() && y.is_unknown())) << calcs[c].name().text() << " row " << r;
        }
    }
}
