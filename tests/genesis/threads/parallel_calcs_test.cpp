// Calcs computed as parallel tasks share the input, the environment and its simplifier: the
// results are those of the interpreter computing them one after another.
#include "tests/genesis/genesis_test_support.hpp"

#include "genesis/table_ops.hpp"

#include <random>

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
    auto tasks = quiet_env();
    tasks->max_threads = 16;
    auto serial = quiet_env();
    serial->use_interpreter = true;
    const std::vector<RawColumn> parallel = Genesis::add_columns(input, WorkingSetContainer(n), calcs, *tasks);
    const std::vector<RawColumn> one_by_one = Genesis::add_columns(input, WorkingSetContainer(n), calcs, *serial);
    ASSERT_EQ(parallel.size(), calcs.size());
    for (std::size_t c = 0; c < calcs.size(); ++c)
        for (std::uint32_t r = 0; r < n; ++r) {
            const Value x = Value::from_cell(parallel[c], r), y = Value::from_cell(one_by_one[c], r);
            ASSERT_TRUE(x == y || (x.is_unknown() && y.is_unknown())) << calcs[c].name().text() << " row " << r;
        }
}
