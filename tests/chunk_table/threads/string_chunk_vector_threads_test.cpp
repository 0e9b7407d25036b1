// A string column with far more distinct strings than are looked up row by row resolves its
// batches on all cores: with sixteen threads allowed, and with two columns built at once, every
// row keeps the index of its string's first occurrence and reads its own text once released.
// (Also built under the thread sanitizer.)
#include "chunk_table/string_chunk_vector.hpp"

#include <gtest/gtest.h>

#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

using namespace Vantrel;
using namespace Vantrel::ChunkTable;

// oneTBB's library is not built for the thread sanitizer, so the sanitizer does not see how it
// orders its own tasks: its memory operations, and the bookkeeping of its task objects (whose
// memory it recycles between threads) and of its ranges, look unordered. Those reports are left
// out. The column's own parallel steps state their order with TaskHandOver
// (common/task_hand_over.hpp), so a race in the column's code is still reported.
#if defined(__SANITIZE_THREAD__)
extern "C" const char *__tsan_default_suppressions() {
    return "called_from_lib:libtbb.so\n"
           "race:check_being_stolen\n"
           "race:mark_task_stolen\n"
           "race:fold_tree\n"
           "race:offer_work_impl\n"
           "race:small_object_allocator\n"
           "race:tbb::detail::d1::tree_node\n"
           "race:tbb::detail::d1::node::node\n"
           "race_top:finalize\n"
           "race:tbb::detail::d1::affinity_slot\n"
           "race:tbb::detail::d1::task_group_context\n";
}
// A longer history, so that the earlier access of a report keeps its stack.
extern "C" const char *__tsan_default_options() { return "history_size=4"; }
#endif

namespace {

constexpr const char *UNKNOWN = "?";

// The rows of a column: texts drawn from about `spread` distinct ones, with nulls (""), unknown
// values, runs of equal texts and a few long texts; and what each row must become: its string's
// insertion index by first occurrence, or the null or error code.
struct Column {
    std::vector<std::string> texts;
    std::vector<std::int64_t> expected;
    std::vector<std::string> by_index;
    std::uint32_t nulls = 0;
    std::uint32_t unknowns = 0;
};

Column make_column(std::uint32_t rows, std::uint32_t spread, std::uint32_t seed, const std::string &prefix) {
    Column c;
    std::mt19937 random(seed);
    c.texts.resize(rows);
    for (std::uint32_t r = 0; r < rows; ++r) {
        const std::uint32_t k = static_cast<std::uint32_t>(random() % spread);
        if (r % 89 == 5)
            c.texts[r] = "";
        else if (r % 127 == 7)
            c.texts[r] = UNKNOWN;
        else if (r > 0 && r % 13 == 3)
            c.texts[r] = c.texts[r - 1];
        else if (k % 5000 == 1)
            c.texts[r] = prefix + std::string(3000 + k % 700, static_cast<char>('a' + k % 26)) + std::to_string(k);
        else
            c.texts[r] = (k % 3 == 0 ? "\xC3\xA9t\xC3\xA9 " : k % 3 == 1 ? "Item " : "item ") + prefix +
                         std::to_string(k) + std::string(k % 9, 'x');
    }
    std::unordered_map<std::string, std::int64_t> first;
    c.expected.resize(rows);
    for (std::uint32_t r = 0; r < rows; ++r) {
        if (c.texts[r].empty()) {
            c.expected[r] = NULL_INT64;
            ++c.nulls;
        } else if (c.texts[r] == UNKNOWN) {
            c.expected[r] = ERROR_INT64;
            ++c.unknowns;
        } else {
            auto [it, inserted] = first.try_emplace(c.texts[r], static_cast<std::int64_t>(c.by_index.size()));
            if (inserted) c.by_index.push_back(c.texts[r]);
            c.expected[r] = it->second;
        }
    }
    return c;
}

void fill(StringChunkVector &v, const Column &c) {
    for (const std::string &text : c.texts) v.add(text == UNKNOWN ? unknown_string_view() : std::string_view(text));
}

// The case-insensitive order: ASCII letters folded to lower case, then unsigned bytes; equal
// folded texts by their bytes.
bool ordered_case_insensitive(const std::string &a, const std::string &b) {
    auto fold = [](const std::string &s) {
        std::string out = s;
        for (char &ch : out)
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        return out;
    };
    const std::string fa = fold(a), fb = fold(b);
    const int folded = fa.compare(fb); // std::string compares as unsigned bytes
    if (folded != 0) return folded < 0;
    return a.compare(b) < 0;
}

// What a column shows once its batches are resolved: the counts, and every row's index.
void expect_resolved(StringChunkVector &v, const Column &c) {
    ASSERT_EQ(v.size(), c.texts.size());
    EXPECT_EQ(v.null_count(), c.nulls);
    EXPECT_EQ(v.error_count(), c.unknowns);
    ASSERT_EQ(v.string_count(), c.by_index.size());
    std::vector<std::int64_t> visited;
    const unsigned width = v.ctype().width();
    const std::uint64_t top = (std::uint64_t(1) << (8 * width)) - 1; // the null code; the error code is one less
    v.for_all_chunks([&](const void *cells, unsigned count) {
        for (unsigned i = 0; i < count; ++i) {
            std::uint64_t x = 0;
            std::memcpy(&x, static_cast<const char *>(cells) + std::size_t(i) * width, width);
            visited.push_back(x == top ? NULL_INT64 : x == top - 1 ? ERROR_INT64 : static_cast<std::int64_t>(x));
        }
        return true;
    });
    EXPECT_TRUE(visited == c.expected) << "the insertion indices differ from first occurrence";
}

// The released column: the strings in order, and every row reading its own text. Released on one
// thread: the sort of the release is not what these tests are about, and oneTBB's parallel sort
// orders its steps where the sanitizer cannot see it.
void expect_released(StringChunkVector &v, const Column &c) {
    oneapi::tbb::task_arena one(1);
    one.execute([&] {
        const std::uint32_t count = v.string_count();
        std::vector<std::int64_t> released_rows;
        v.release_indices<std::uint32_t>([&](std::int64_t x) { released_rows.push_back(x); });
        char **strings = v.release_strings();
        std::vector<std::string> sorted(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            sorted[i] = strings[i];
            std::free(strings[i]);
        }
        std::free(strings);
        EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), ordered_case_insensitive));
        ASSERT_EQ(released_rows.size(), c.texts.size());
        for (std::size_t r = 0; r < c.texts.size(); ++r) {
            if (c.expected[r] == NULL_INT64 || c.expected[r] == ERROR_INT64) {
                ASSERT_EQ(released_rows[r], c.expected[r]) << r;
            } else {
                ASSERT_EQ(sorted.at(static_cast<std::size_t>(released_rows[r])), c.texts[r]) << r;
            }
        }
    });
}

TEST(StringChunkVectorThreads, DistinctHeavyColumnWithSixteenThreads) {
    const Column c = make_column(120000, 1000000, 5, "");
    ASSERT_GT(c.by_index.size(), 65536u + 30000u); // well past the strings looked up row by row

    oneapi::tbb::global_control allowed(oneapi::tbb::global_control::max_allowed_parallelism, 16);
    oneapi::tbb::task_arena arena(16);
    StringChunkVector v("en_US", StringOrdering::case_insensitive, false);
    arena.execute([&] {
        fill(v, c);
        expect_resolved(v, c);
    });
    expect_released(v, c);
}

// Two columns resolved at once share the worker threads and nothing else.
TEST(StringChunkVectorThreads, TwoColumnsBuiltAtOnce) {
    const Column a = make_column(90000, 1000000, 21, "a");
    const Column b = make_column(90000, 1000000, 22, "b");
    ASSERT_GT(a.by_index.size(), 65536u);
    ASSERT_GT(b.by_index.size(), 65536u);

    oneapi::tbb::global_control allowed(oneapi::tbb::global_control::max_allowed_parallelism, 16);
    StringChunkVector va("en_US", StringOrdering::case_insensitive, false);
    StringChunkVector vb("en_US", StringOrdering::case_insensitive, false);
    std::thread first([&] { fill(va, a); });
    std::thread second([&] { fill(vb, b); });
    first.join();
    second.join();
    expect_resolved(va, a);
    expect_resolved(vb, b);
    expect_released(va, a);
    expect_released(vb, b);
}

} // namespace
