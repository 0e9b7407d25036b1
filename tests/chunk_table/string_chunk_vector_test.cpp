#include "chunk_table/string_chunk_vector.hpp"

#include "table/string_table.hpp"

#include "chunk_test_support.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <unordered_map>

using namespace Vantrel;
using namespace Vantrel::ChunkTable;
using chunk_test::message_of;
using chunk_test::Released;
using chunk_test::ScratchDirectory;

namespace {

// The sorted strings (freed here) and the released index cells as 64-bit values.
struct Release {
    std::vector<std::string> strings;
    std::vector<std::int64_t> rows;
};

Release release(StringChunkVector &v) {
    Release out;
    const std::uint32_t count = v.string_count();
    v.release_indices<std::uint32_t>([&](std::int64_t x) { out.rows.push_back(x); });
    char **strings = v.release_strings();
    for (std::uint32_t i = 0; i < count; ++i) {
        out.strings.emplace_back(strings[i]);
        std::free(strings[i]);
    }
    std::free(strings);
    return out;
}

std::vector<std::string> sorted(const std::vector<std::string> &input, StringOrdering ordering,
                                const std::string &locale = "en_US") {
    StringChunkVector v(locale, ordering, false);
    for (const auto &s : input) v.add(s);
    return release(v).strings;
}

TEST(StringChunkVector, RowsBecomeSortedPositions) {
    StringChunkVector v("en_US", StringOrdering::lexical, false);
    for (const char *s : {"b", "a", "b", "c", "a"}) v.add(s);
    EXPECT_EQ(v.string_count(), 3u);
    EXPECT_EQ(v.size(), 5u);
    // Visiting shows insertion indices.
    std::vector<std::uint8_t> visited;
    v.for_all_chunks([&](const void *cells, unsigned count) {
        const auto *c = static_cast<const std::uint8_t *>(cells);
        visited.assign(c, c + count);
        return true;
    });
    EXPECT_EQ(visited, (std::vector<std::uint8_t>{0, 1, 0, 2, 1}));
    const Release r = release(v);
    EXPECT_EQ(r.strings, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(r.rows, (std::vector<std::int64_t>{1, 0, 1, 2, 0}));
}

TEST(StringChunkVector, ReleaseRawRenumbersTheIndexCells) {
    StringChunkVector v("en_US", StringOrdering::lexical, false);
    for (const char *s : {"b", "a", "b", "c", "a"}) v.add(s);
    v.add_null();
    v.add_unknown();
    Released released;
    v.release_raw(released.sink());
    EXPECT_EQ(released.cells<std::uint8_t>(), (std::vector<std::uint8_t>{1, 0, 1, 2, 0, 255, 254}));
    EXPECT_EQ(v.string_count(), 3u);
    // The strings come out in the same order afterwards; the preparation ran once.
    char **strings = v.release_strings();
    EXPECT_STREQ(strings[0], "a");
    EXPECT_STREQ(strings[2], "c");
    for (int i = 0; i < 3; ++i) std::free(strings[i]);
    std::free(strings);
}

TEST(StringChunkVector, Orderings) {
    EXPECT_EQ(sorted({"a10", "a2"}, StringOrdering::natural), (std::vector<std::string>{"a2", "a10"}));
    EXPECT_EQ(sorted({"a2", "a10"}, StringOrdering::lexical), (std::vector<std::string>{"a10", "a2"}));
    EXPECT_EQ(sorted({"B", "a"}, StringOrdering::case_insensitive), (std::vector<std::string>{"a", "B"}));
    EXPECT_EQ(sorted({"b", "B", "a", "A"}, StringOrdering::case_insensitive),
              (std::vector<std::string>{"A", "a", "B", "b"}));
    // Canonically equivalent spellings collate equal and are ordered by their bytes.
    const std::string decomposed = "e\xCC\x81", precomposed = "\xC3\xA9";
    EXPECT_EQ(sorted({precomposed, decomposed}, StringOrdering::lexical),
              (std::vector<std::string>{decomposed, precomposed}));
    EXPECT_EQ(sorted({"\xC3\xA4pfel", "Zebra", "apfel"}, StringOrdering::lexical, "de_DE"),
              (std::vector<std::string>{"apfel", "\xC3\xA4pfel", "Zebra"}));
}

// The released order agrees with the string tables' own comparison, so that lookups in the
// released table find every string.
TEST(StringChunkVector, ReleasedTableFindsEveryString) {
    for (const StringOrdering ordering :
         {StringOrdering::natural, StringOrdering::lexical, StringOrdering::case_insensitive}) {
        StringChunkVector v("en_US", ordering, false);
        std::vector<std::string> input;
        for (int i = 0; i < 700; ++i) input.push_back((i % 3 ? "Item " : "item ") + std::to_string(i * 7919 % 1000));
        for (const auto &s : input) v.add(s);
        const std::uint32_t count = v.string_count();
        char **strings = v.release_strings();
        Table::RawStringTable table("en_US", count, Table::StringOwnership::Owned, ordering,
                                    const_cast<const char **>(strings), nullptr);
        for (const auto &s : input) {
            const auto found = table.find(s);
            ASSERT_TRUE(found.has_value()) << s;
            EXPECT_EQ(table.get(*found), s);
        }
    }
}

TEST(StringChunkVector, NullsAndUnknownValues) {
    StringChunkVector v("en_US", StringOrdering::natural, false);
    v.add("");
    v.add(std::string_view());
    v.add(unknown_string_view());
    EXPECT_EQ(v.null_count(), 2u);
    EXPECT_EQ(v.error_count(), 1u);
    EXPECT_EQ(v.string_count(), 0u);
    EXPECT_EQ(v.ctype().code(), 128 | 1 | 2);
    const Release r = release(v);
    EXPECT_TRUE(r.strings.empty());
    EXPECT_EQ(r.rows, (std::vector<std::int64_t>{NULL_INT64, NULL_INT64, ERROR_INT64}));
}

TEST(StringChunkVector, InvalidTextIsRefusedAndNothingIsAdded) {
    const std::string cases[] = {
        "ab\xFF",
        "\xC3",             // cut short
        "\xED\xA0\x80",     // an encoded surrogate
        "\xC0\xAF",         // an overlong encoding
        std::string("a\0b", 3), // a zero byte would cut the released string short
        std::string("a\0\xFF", 3),
    };
    for (const bool unique : {false, true}) {
        StringChunkVector v("en_US", StringOrdering::natural, unique);
        v.add("ok");
        for (const std::string &text : cases) {
            EXPECT_EQ(message_of<StringDecodeError>([&] { v.add(text); }),
                      "Could not decode string. This probably means the input is not in the encoding specified.");
        }
        EXPECT_EQ(v.size(), 1u);
        EXPECT_EQ(v.string_count(), 1u);
        v.add("gr\xC3\xBC\xC3\x9F"); // valid UTF-8 is kept
        EXPECT_EQ(v.size(), 2u);
    }
}

// Strings that agree up to a zero byte cannot both reach a string table of NUL-terminated
// strings: they are refused rather than released as two equal strings.
TEST(StringChunkVector, StringsDifferingAfterAZeroByteNeverCollapse) {
    StringChunkVector v("en_US", StringOrdering::natural, false);
    EXPECT_THROW(v.add(std::string("a\0x", 3)), StringDecodeError);
    EXPECT_THROW(v.add(std::string("a\0y", 3)), StringDecodeError);
    v.add("a");
    const Release r = release(v);
    EXPECT_EQ(r.strings, (std::vector<std::string>{"a"}));
}

TEST(StringChunkVector, UniqueColumns) {
    StringChunkVector v("en_US", StringOrdering::natural, true);
    for (const char *s : {"x", "y", "x"}) v.add(s);
    EXPECT_EQ(message_of([&] { v.prepare_release({}); }),
              "Column was declared as unique but actually isn't unique. At least string \"x\" occurs more than once.");
    EXPECT_EQ(message_of([&] { v.release_strings(); }),
              "Column was declared as unique but actually isn't unique. At least string \"x\" occurs more than once.");

    StringChunkVector w("en_US", StringOrdering::natural, true);
    for (const char *s : {"pear", "apple", "fig"}) w.add(s);
    w.add_null();
    EXPECT_EQ(w.string_count(), 3u);
    const Release r = release(w);
    EXPECT_EQ(r.strings, (std::vector<std::string>{"apple", "fig", "pear"}));
    EXPECT_EQ(r.rows, (std::vector<std::int64_t>{2, 0, 1, NULL_INT64}));
}

TEST(StringChunkVector, IndexWidthGrowsWithTheNumberOfStrings) {
    StringChunkVector v("en_US", StringOrdering::natural, false);
    for (int i = 0; i < 254; ++i) v.add("s" + std::to_string(i));
    EXPECT_EQ(v.ctype().width(), 1u);
    v.add("s254");
    EXPECT_EQ(v.ctype().width(), 2u);
    const Release r = release(v);
    EXPECT_EQ(r.strings.size(), 255u);
    for (std::size_t row = 0; row < r.rows.size(); ++row)
        EXPECT_EQ(r.strings[r.rows[row]], "s" + std::to_string(row));
}

TEST(StringChunkVector, DescribeText) {
    StringChunkVector v("en_US", StringOrdering::natural, false);
    for (const char *s : {"hello", "a", "bb", "hello", "zzzzz"}) v.add(s);
    v.add_null();
    EXPECT_EQ(describe_to_string(v), "string uint8 nulls=1 uniquevals=4 nemin=1 neminex=a nemax=5 nemaxex=hello");
    EXPECT_STREQ(v.nonempty_shortest(), "a");
    EXPECT_STREQ(v.nonempty_longest(), "hello");

    StringChunkVector same("en_US", StringOrdering::natural, false);
    same.add("ab");
    same.add("cd");
    EXPECT_EQ(describe_to_string(same), "string uint8 uniquevals=2 nelen=2 neval=ab");

    StringChunkVector empty("en_US", StringOrdering::natural, false);
    EXPECT_EQ(describe_to_string(empty), "string uint8");
    EXPECT_EQ(message_of<AssertionFailureError>([&] { empty.nonempty_shortest(); }),
              "Assertion failed: _nonempty_shortest_length");
}

TEST(StringChunkVector, IndexChunksSpillAndReleaseInOrder) {
    ScratchDirectory dir;
    StringChunkVector v("en_US", StringOrdering::natural, false);
    v.setup_cache({dir.string(), 64, 0});
    std::vector<std::string> input;
    for (int i = 0; i < 5000; ++i) input.push_back("v" + std::to_string(i * 37 % 1000));
    for (const auto &s : input) v.add(s);
    EXPECT_EQ(dir.files().size(), 1u);
    const std::uint32_t count = v.string_count();
    Released released;
    v.release_raw(released.sink());
    v.remove_cache();
    EXPECT_TRUE(dir.files().empty());
    char **strings = v.release_strings();
    const auto cells = released.cells<std::uint16_t>();
    ASSERT_EQ(cells.size(), input.size());
    for (std::size_t i = 0; i < input.size(); ++i) ASSERT_EQ(strings[cells[i]], input[i]) << i;
    for (std::uint32_t i = 0; i < count; ++i) std::free(strings[i]);
    std::free(strings);
}

// Many distinct strings go through the batches resolved on all cores: every row must get the
// insertion index of the row that first brought its string, as one by one, with nulls, unknown
// values and runs of equal texts in between, whenever the vector is looked at.
TEST(StringChunkVector, ManyDistinctStringsAreNumberedInTheOrderTheyFirstCome) {
    const std::uint32_t rows = 400000;
    std::mt19937 random(11);
    std::vector<std::string> texts(rows);
    for (std::uint32_t r = 0; r < rows; ++r) {
        const std::uint32_t k = static_cast<std::uint32_t>(random() % 250000);
        if (r % 97 == 5)
            texts[r] = ""; // null
        else if (r % 131 == 7)
            texts[r] = "?"; // unknown, below
        else if (r > 0 && r % 11 == 3)
            texts[r] = texts[r - 1]; // a run of equal texts
        else
            texts[r] = (k % 7 == 0 ? "\xC3\xA9l\xC3\xA9ment " : "item ") + std::to_string(k) + std::string(k % 13, 'x');
    }

    // The expected rows: insertion indices by first occurrence.
    std::unordered_map<std::string, std::int64_t> first;
    std::vector<std::string> by_index;
    std::vector<std::int64_t> expected(rows);
    std::uint32_t nulls = 0, unknowns = 0;
    for (std::uint32_t r = 0; r < rows; ++r) {
        if (texts[r].empty()) {
            expected[r] = NULL_INT64;
            ++nulls;
        } else if (texts[r] == "?") {
            expected[r] = ERROR_INT64;
            ++unknowns;
        } else {
            auto [it, inserted] = first.try_emplace(texts[r], static_cast<std::int64_t>(by_index.size()));
            if (inserted) by_index.push_back(texts[r]);
            expected[r] = it->second;
        }
    }
    ASSERT_GT(by_index.size(), 100000u); // far beyond the strings looked up row by row

    StringChunkVector v("en_US", StringOrdering::lexical, false);
    std::uint32_t seen_nulls = 0, seen_unknowns = 0;
    for (std::uint32_t r = 0; r < rows; ++r) {
        if (texts[r] == "?") {
            v.add(unknown_string_view());
            ++seen_unknowns;
        } else {
            v.add(texts[r]);
            seen_nulls += texts[r].empty();
        }
        // Text that is refused leaves the vector as it was, also while rows wait in a batch.
        if (r % 50000 == 49999) {
            EXPECT_THROW(v.add("bad \xFF"), StringDecodeError);
            EXPECT_EQ(v.size(), r + 1);
            EXPECT_EQ(v.null_count(), seen_nulls);
            EXPECT_EQ(v.error_count(), seen_unknowns);
        }
        if (r == 150000) {
            const std::set<std::string> distinct(texts.begin(), texts.begin() + r + 1);
            EXPECT_EQ(v.string_count(), distinct.size() - distinct.count("") - distinct.count("?"));
        }
    }
    EXPECT_EQ(v.size(), rows);
    EXPECT_EQ(v.null_count(), nulls);
    EXPECT_EQ(v.error_count(), unknowns);
    EXPECT_EQ(v.string_count(), by_index.size());
    EXPECT_EQ(v.ctype().width(), 4u);

    // The first-stored shortest and longest strings.
    std::string shortest = by_index[0], longest = by_index[0];
    for (const std::string &t : by_index) {
        if (t.size() < shortest.size()) shortest = t;
        if (t.size() > longest.size()) longest = t;
    }
    EXPECT_EQ(v.nonempty_shortest(), shortest);
    EXPECT_EQ(v.nonempty_longest(), longest);

    // The chunks hold the insertion indices.
    std::vector<std::int64_t> visited;
    v.for_all_chunks([&](const void *cells, unsigned count) {
        const auto *c = static_cast<const std::uint32_t *>(cells);
        for (unsigned i = 0; i < count; ++i)
            visited.push_back(c[i] == 0xFFFFFFFFu ? NULL_INT64 : c[i] == 0xFFFFFFFEu ? ERROR_INT64 : c[i]);
        return true;
    });
    EXPECT_EQ(visited, expected);

    // Released, every row reads its own text.
    const Release r = release(v);
    ASSERT_EQ(r.strings.size(), by_index.size());
    for (std::uint32_t row = 0; row < rows; ++row) {
        if (expected[row] == NULL_INT64 || expected[row] == ERROR_INT64) {
            ASSERT_EQ(r.rows[row], expected[row]) << row;
            continue;
        }
        ASSERT_EQ(r.strings[static_cast<std::size_t>(r.rows[row])], texts[row]) << row;
    }
}

// A text longer than the staging area of a batch is staged on its own.
TEST(StringChunkVector, LongTextsAmongManyDistinctStrings) {
    StringChunkVector v("en_US", StringOrdering::lexical, false);
    std::vector<std::string> texts;
    for (int i = 0; i < 70000; ++i) texts.push_back("t" + std::to_string(i));
    texts.push_back(std::string(5 << 20, 'L'));
    texts.push_back("t5");
    texts.push_back(std::string(5 << 20, 'L'));
    texts.push_back(std::string(6 << 20, 'M'));
    for (const auto &t : texts) v.add(t);
    EXPECT_EQ(v.string_count(), 70002u);
    EXPECT_EQ(v.nonempty_longest(), std::string(6 << 20, 'M'));
    const Release r = release(v);
    ASSERT_EQ(r.rows.size(), texts.size());
    for (std::size_t row = 0; row < texts.size(); ++row)
        ASSERT_EQ(r.strings[static_cast<std::size_t>(r.rows[row])], texts[row]) << row;
}

TEST(StringChunkVector, PreparationReportsProgressOnce) {
    StringChunkVector v("en_US", StringOrdering::natural, false);
    for (const char *s : {"x", "y", "z", "x"}) v.add(s);
    std::vector<unsigned> reports;
    v.prepare_release([&](unsigned n) { reports.push_back(n); });
    v.prepare_release([&](unsigned n) { reports.push_back(n); });
    EXPECT_EQ(reports, (std::vector<unsigned>{3}));
    EXPECT_TRUE(v.prepared());
}

} // namespace

namespace {

// The views by index stand at the indices the index chunks hold, before and after the release is
// prepared, in the shared and the unique mode.
TEST(StringChunkVector, StringsByIndexFollowTheIndexChunks) {
    for (bool unique : {false, true}) {
        StringChunkVector v("en_US", StringOrdering::natural, unique);
        const std::vector<std::string> rows = unique ? std::vector<std::string>{"pear", "apple", "fig"}
                                                     : std::vector<std::string>{"pear", "apple", "pear", "fig"};
        for (const auto &row : rows) v.add(row);
        v.add_null();
        for (bool prepare : {false, true}) {
            if (prepare) v.prepare_release({});
            const std::vector<std::string_view> views = v.strings_by_index();
            ASSERT_EQ(views.size(), v.string_count());
            std::vector<std::string> seen;
            v.indices().for_all_chunks([&](const void *cells, unsigned n) {
                for (unsigned i = 0; i < n; ++i) {
                    const std::int64_t index = static_cast<const std::uint8_t *>(cells)[i];
                    seen.push_back(index < static_cast<std::int64_t>(views.size()) ? std::string(views[index]) : "<null>");
                }
                return true;
            });
            std::vector<std::string> expected = rows;
            expected.push_back("<null>");
            EXPECT_EQ(seen, expected) << "unique " << unique << " prepared " << prepare;
        }
    }
}

} // namespace
