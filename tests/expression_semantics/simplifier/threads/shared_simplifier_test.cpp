// Sixteen threads share one environment's simplifier, as the parallel tasks of a request do: the
// rule library is built by whichever thread comes first, the record of produced expressions is
// written and read concurrently, and every thread gets the results one thread alone gets.
#include "../simplifier_test_support.hpp"

#include <gtest/gtest.h>

#include <barrier>
#include <thread>

using namespace Vantrel::ExpressionSemantics;
using namespace Vantrel::ExpressionSemantics::Testing;
using Vantrel::Expressions::Expression;

namespace {

const std::vector<std::string> &inputs() {
    static const std::vector<std::string> texts = {
        R"(value("A") = 1 or value("A") = 2 or value("a") = 3)",
        R"(pow(value("i"), 2) + case(value("i") > 1, 1, value("i") > 2, 2, 3))",
        R"(switch(value("s"), "c", 3, "a", 1, "b", 2, 0))",
        R"(ts_same_year(value("d")))",
        R"(ts_current_month(value("d")))",
        R"(is_in_list(value("s"), "a, b,,c"))",
        R"(if(value("i") > 0, 1, 0) = 0 and (value("f") > 0 and value("r") > 0))",
        R"(_let("a", pow(value("i"), 2), _letref("a") + coalesce(value("f"), 1)))",
        R"(concat(value("s"), "-", value("t")) + current_user())",
        R"(or(value("i") = 1, value("i") = 2, value("i") = 3))",
        R"(weekday(value("d"), "fiscal"))",
        R"(stddev(value("r")) + median(value("r")))",
    };
    return texts;
}

std::vector<std::string> simplify_all(Env &env) {
    std::vector<std::string> results;
    for (const std::string &text : inputs()) results.push_back(simplified_text(env, text));
    return results;
}

} // namespace

TEST(SharedSimplifier, SixteenThreadsGetTheOneThreadResults) {
    constexpr int threads = 16;
    constexpr int rounds = 8;
    Env shared = test_env();
    std::barrier start(threads);
    std::vector<std::vector<std::string>> results(threads);
    std::vector<int> failures(threads, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int round = 0; round < rounds; ++round) {
                std::vector<std::string> mine = simplify_all(shared);
                if (round == 0) results[t] = mine;
                else if (mine != results[t]) ++failures[t];
                // Readers of the record run beside its writers.
                for (std::size_t i = 0; i < mine.size(); ++i) {
                    const Expression input = parse(inputs()[i]);
                    const Expression result = shared.simplifier.simplify(input, &test_type);
                    if (!shared.simplifier.has_been_simplified(result)) ++failures[t];
                    if (input.as_function_call() && input.as_function_call()->name() == "_let") continue;
                    if (shared.simplifier.as_written(result) != input) ++failures[t];
                }
            }
        });
    for (std::thread &worker : workers) worker.join();

    Env alone = test_env();
    const std::vector<std::string> expected = simplify_all(alone);
    for (const std::string &result : expected) EXPECT_EQ(result.rfind("error", 0), std::string::npos) << result;
    for (int t = 0; t < threads; ++t) {
        EXPECT_EQ(results[t], expected) << "thread " << t;
        EXPECT_EQ(failures[t], 0) << "thread " << t;
    }
}
