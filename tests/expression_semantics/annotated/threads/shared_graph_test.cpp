// One finalised graph evaluated by several threads at once: every job has contexts of its own and
// shares the graph's nodes, which evaluation only reads. (The jobs run their batches on their own
// thread here: oneTBB's own scheduler is not instrumented for the thread checker, and the split of
// one job among oneTBB's threads is checked by the vectorised tests.)
#include "../annotated_test_support.hpp"

#include <thread>

namespace annotated_test {
namespace {

TEST(SharedGraph, ConcurrentJobsAndTasksAgree) {
    constexpr std::uint32_t rows = 20000;
    std::vector<std::int64_t> a(rows), b(rows);
    std::vector<std::string> s(rows);
    for (std::uint32_t r = 0; r < rows; ++r) {
        a[r] = r % 13 == 0 ? NUL : static_cast<std::int64_t>(r) - 10000;
        b[r] = r % 17 == 0 ? ERR : static_cast<std::int64_t>(r % 100);
        s[r] = r % 5 == 0 ? "" : (r % 2 ? "odd" : "even");
    }
    const RawTable table = make_table({int64_column("a", a), int64_column("b", b), string_column("s", s)});
    auto env = quiet_env();
    Job job(*env, &table);
    const AnnotatedExpression &root =
        job.prepare("(value(\"a\") * 3 - value(\"b\") > 0 and value(\"s\") + \"!\" = \"odd!\") or value(\"b\") = 5");
    const std::vector<Value> reference = evaluate_all(*env, table, root, RowPath::ROW_BY_ROW);
    std::vector<std::vector<Value>> results(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < results.size(); ++t)
        threads.emplace_back([&, t] {
            auto own = quiet_env();
            own->max_threads = 1;
            results[t] = evaluate_all(*own, table, root, RowPath::VECTORISED);
        });
    for (std::thread &t : threads) t.join();
    for (const auto &result : results) EXPECT_EQ(result, reference);
}

} // namespace
} // namespace annotated_test
