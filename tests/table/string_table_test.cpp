#include "table/string_table.hpp"

#include "tests/table/table_test_support.hpp"

#include "common/input_stream.hpp"
#include "common/mapped_file.hpp"
#include "common/varint.hpp"

#include <boost/numeric/conversion/converter_policies.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace Vantrel;
using namespace Vantrel::Table;
using table_test::internal_message;
using table_test::message_of;
using table_test::raw_table;
using table_test::timer_names;

namespace {

// The strings of a table, "<null>" for a missing entry.
std::vector<std::string> strings_of(const StringTable &table) {
    std::vector<std::string> out;
    for (std::uint32_t i = 0; i < table.string_count(); ++i) {
        const char *s = table.get(i);
        out.push_back(s ? s : "<null>");
    }
    return out;
}

SparseStringTable sparse_table(const std::map<std::uint32_t, std::string> &entries) {
    std::map<std::uint32_t, char *> strings;
    for (const auto &[i, s] : entries) strings[i] = ::strdup(s.c_str());
    return SparseStringTable("en_US", std::move(strings), StringOrdering::natural);
}

std::string varint(std::uint32_t v) {
    std::string out;
    IO::encode_varint(v, [&](char c) { out += c; });
    return out;
}

// A string-table block: u64 count, [ordering byte], lengths, strings, key flag, [lengths, keys].
std::string block(const std::vector<std::string> &strings, int ordering_byte, int key_flag,
                  const std::vector<std::string> &keys = {}) {
    std::string out(8, '\0');
    const std::uint64_t n = strings.size();
    std::memcpy(out.data(), &n, 8);
    if (ordering_byte >= 0) out += static_cast<char>(ordering_byte);
    for (const auto &s : strings) out += varint(static_cast<std::uint32_t>(s.size() + 1));
    for (const auto &s : strings) out += s + '\0';
    out += static_cast<char>(key_flag);
    if (key_flag == 1) {
        for (const auto &k : keys) out += varint(static_cast<std::uint32_t>(k.size() + 1));
        for (const auto &k : keys) out += k + '\0';
    }
    return out;
}

// The bytes mapped from a file of their own.
std::shared_ptr<MappedFile> mapped(const std::string &bytes) {
    static int counter = 0;
    const std::string path = stream_test::scratch_path("strings" + std::to_string(counter++));
    std::ofstream(path, std::ios::binary) << bytes;
    return std::make_shared<MappedFile>(path, MappedFile::READ_ONLY);
}

DeferredStringTable deferred(const std::shared_ptr<MappedFile> &file, bool has_ordering_byte) {
    return DeferredStringTable("en_US", has_ordering_byte, file, file->const_data(), Logger());
}

} // namespace

TEST(RawStringTable, GetAndFindUnderEachOrdering) {
    StringTable natural(raw_table({"file2", "file10", "zeta"}));
    EXPECT_EQ(natural.find("file10"), std::optional<std::uint32_t>(1));
    EXPECT_EQ(natural.find("file3"), std::nullopt);
    EXPECT_EQ(natural.find("zeta"), std::optional<std::uint32_t>(2));
    StringTable lexical(raw_table({"file10", "file2", "zeta"}, StringOrdering::lexical));
    EXPECT_EQ(lexical.find("file2"), std::optional<std::uint32_t>(1));
    StringTable folded(raw_table({"abc", "Def", "ghi"}, StringOrdering::case_insensitive));
    EXPECT_EQ(folded.find("abc"), std::optional<std::uint32_t>(0));
    EXPECT_EQ(folded.find("ABC"), std::nullopt); // a case variant found at the lower bound does not count
    EXPECT_EQ(folded.find("Def"), std::optional<std::uint32_t>(1));
    EXPECT_EQ(folded.find("zzz"), std::nullopt);
    // Case variants both present: each is found, whichever the binary search meets first.
    StringTable variants(raw_table({"Item 5", "item 5", "item 6"}, StringOrdering::case_insensitive));
    EXPECT_EQ(variants.find("Item 5"), std::optional<std::uint32_t>(0));
    EXPECT_EQ(variants.find("item 5"), std::optional<std::uint32_t>(1));
    EXPECT_EQ(variants.find("ITEM 5"), std::nullopt);
    // With sort keys the strings are in an alternate order and are searched linearly.
    const std::vector<std::string> keys = {"p1", "p2", "p3"};
    StringTable keyed(raw_table({"March", "January", "February"}, StringOrdering::natural, "en_US", &keys));
    EXPECT_TRUE(keyed.has_sort_keys());
    EXPECT_EQ(keyed.find("February"), std::optional<std::uint32_t>(2));
    EXPECT_STREQ(keyed.sort_key(1), "p2");
    EXPECT_EQ(internal_message([&] { natural.sort_key(0); }), "Assertion failed: _sort_keys != nullptr");

    StringTable five(raw_table({"a", "b", "c", "d", "e"}));
    EXPECT_EQ(internal_message([&] { five.get(5); }), "string index 5 >= 5");
    EXPECT_STREQ(five.get(4), "e");
}

TEST(RawStringTable, EmptyTable) {
    StringTable empty;
    EXPECT_EQ(empty.string_count(), 0u);
    EXPECT_EQ(empty.find("a"), std::nullopt);
    int calls = 0;
    empty.for_each_string([&](const char *, const char *, std::uint32_t) { ++calls; });
    EXPECT_EQ(calls, 0);
    std::vector<std::uint32_t> map;
    empty.compact(map);
    EXPECT_EQ(empty.string_count(), 0u);
    EXPECT_EQ(internal_message([] { RawStringTable("", 2, StringOwnership::Borrowed, StringOrdering::natural, nullptr, nullptr); }),
              "Assertion failed: _strings || !_string_count");
}

TEST(RawStringTable, FindNeverReadsAMissingEntry) {
    // A table with holes (as released from a sparse table) is searched without touching them.
    StringTable holes(sparse_table({{0, "a"}, {3, "d"}}));
    holes.raw_table();
    EXPECT_EQ(strings_of(holes), (std::vector<std::string>{"a", "<null>", "<null>", "d"}));
    EXPECT_EQ(holes.find("d"), std::optional<std::uint32_t>(3));
    EXPECT_EQ(holes.find("b"), std::nullopt);
}

TEST(RawStringTable, FromTextsMovesAndOwnership) {
    RawStringTable texts(std::vector<std::string>{"a", "b"}, "de_DE");
    EXPECT_EQ(texts.ownership(), StringOwnership::Owned);
    EXPECT_EQ(texts.ordering, StringOrdering::natural);
    EXPECT_EQ(texts.locale, "de_DE");
    RawStringTable moved(std::move(texts));
    EXPECT_EQ(texts.string_count(), 0u);
    EXPECT_EQ(texts.raw_strings(), nullptr);
    EXPECT_EQ(texts.ownership(), StringOwnership::Borrowed);
    EXPECT_STREQ(moved.get(1), "b");
    RawStringTable borrowed = moved.borrowed_copy();
    EXPECT_EQ(borrowed.ownership(), StringOwnership::Borrowed);
    EXPECT_EQ(borrowed.get(0), moved.get(0)); // the same bytes
    borrowed.make_owning();
    EXPECT_EQ(borrowed.ownership(), StringOwnership::Owned);
    EXPECT_NE(borrowed.get(0), moved.get(0));
    EXPECT_STREQ(borrowed.get(0), "a");
}

TEST(SparseStringTable, CountGetAndRelease) {
    SparseStringTable sparse = sparse_table({{0, "x"}, {7, "y"}});
    EXPECT_EQ(sparse.string_count(), 8u);
    EXPECT_STREQ(sparse.get(7), "y");
    EXPECT_EQ(internal_message([&] { sparse.get(3); }), "string index 3");
    EXPECT_EQ(sparse.find("y"), std::optional<std::uint32_t>(7));
    std::vector<std::uint32_t> seen;
    sparse.for_each_string([&](const char *, const char *key, std::uint32_t i) {
        EXPECT_EQ(key, nullptr);
        seen.push_back(i);
    });
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{0, 7}));
    RawStringTable raw = sparse.release();
    EXPECT_EQ(raw.string_count(), 8u);
    for (std::uint32_t i = 1; i <= 6; ++i) EXPECT_EQ(raw.get(i), nullptr);
    EXPECT_STREQ(raw.get(7), "y");
    EXPECT_EQ(sparse.string_count(), 0u);
    EXPECT_EQ(sparse_table({}).release().string_count(), 0u);
}

TEST(StringTable, SparseKindThroughTheHandle) {
    StringTable table(sparse_table({{0, "x"}, {7, "y"}}));
    EXPECT_EQ(table.table_type(), StringTableType::Sparse);
    EXPECT_EQ(internal_message([&] { table.get(3); }), "string index 3");
    EXPECT_EQ(internal_message([&] { table.raw_strings(); }), "not a raw string table");
    EXPECT_FALSE(table.has_sort_keys());
    StringTable same = table.shallow_copy(); // another handle on the same data
    EXPECT_TRUE(same.shares_data_with(table));
    EXPECT_EQ(same.identity_hash(), table.identity_hash());
    table.raw_table();
    EXPECT_EQ(same.table_type(), StringTableType::Raw); // seen through every handle
    EXPECT_EQ(same.string_count(), 8u);
}

TEST(StringTable, CopiesShareOrDuplicate) {
    StringTable table(raw_table({"a", "b"}));
    StringTable shallow = table.shallow_copy();
    EXPECT_FALSE(shallow.shares_data_with(table));
    EXPECT_EQ(shallow.get(0), table.get(0)); // the strings are shared
    EXPECT_EQ(shallow.raw_table().ownership(), StringOwnership::Borrowed);
    StringTable deep = table.deep_copy();
    EXPECT_NE(deep.get(0), table.get(0));
    EXPECT_STREQ(deep.get(1), "b");
    EXPECT_NE(deep.identity_hash(), table.identity_hash());
    StringTable handle = table;
    EXPECT_EQ(handle.identity_hash(), table.identity_hash());
}

TEST(StringTable, Compact) {
    StringTable table(raw_table({"a", "b", "c"}));
    StringTable other = table; // shares the table, sees the change
    std::vector<std::uint32_t> map = {1, 0, 1};
    table.compact(map);
    EXPECT_EQ(strings_of(other), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(map, (std::vector<std::uint32_t>{0, 0, 1}));
    EXPECT_EQ(table.string_count(), 2u);

    // Sort keys move with their strings; a borrowed table is first made owning.
    const std::vector<std::string> keys = {"k0", "k1", "k2", "k3"};
    StringTable keyed(raw_table({"w", "x", "y", "z"}, StringOrdering::natural, "en_US", &keys));
    StringTable borrowed = keyed.shallow_copy();
    std::vector<std::uint32_t> used = {0, 1, 0, 1};
    borrowed.compact(used);
    EXPECT_EQ(strings_of(borrowed), (std::vector<std::string>{"x", "z"}));
    EXPECT_STREQ(borrowed.sort_key(1), "k3");
    EXPECT_EQ(strings_of(keyed), (std::vector<std::string>{"w", "x", "y", "z"})); // the source is untouched

    std::vector<std::uint32_t> short_map = {1};
    StringTable two(raw_table({"a", "b"}));
    EXPECT_EQ(internal_message([&] { two.compact(short_map); }), "Assertion failed: map.size() >= _string_count");
}

TEST(StringTable, DenseMapMethods) {
    // Merge: both sorted alike.
    StringTable from(raw_table({"apple", "banana", "cherry", "date"}));
    StringTable onto(raw_table({"banana", "date", "fig"}));
    std::vector<std::string> names;
    names = timer_names([&] { EXPECT_EQ(make_dense_string_map(from, onto), (std::vector<StringIndex>{0xFFFFFFFF, 0, 0xFFFFFFFF, 1})); });
    EXPECT_EQ(names, std::vector<std::string>{"Making dense string map "});
    // Case-insensitive merge maps case variants onto each other.
    StringTable upper(raw_table({"ABC", "XYZ"}, StringOrdering::case_insensitive));
    StringTable lower(raw_table({"abc", "mno"}, StringOrdering::case_insensitive));
    EXPECT_EQ(make_dense_string_map(upper, lower), (std::vector<StringIndex>{0, 0xFFFFFFFF}));
    // Hash: different locales; the lowest index of a duplicated text wins.
    StringTable dupes(raw_table({"q", "r", "t", "s", "u", "t"}, StringOrdering::natural, "sv_SE"));
    StringTable ts(raw_table({"t", "a", "t"}));
    EXPECT_EQ(make_dense_string_map(ts, dupes), (std::vector<StringIndex>{2, 0xFFFFFFFF, 2}));
    // Find: `from` has sort keys, `onto` is sorted.
    const std::vector<std::string> keys = {"2", "1"};
    StringTable keyed(raw_table({"date", "banana"}, StringOrdering::natural, "en_US", &keys));
    EXPECT_EQ(make_dense_string_map(keyed, onto), (std::vector<StringIndex>{1, 0}));
    // Against a table with sort keys (hash).
    EXPECT_EQ(make_dense_string_map(onto, keyed), (std::vector<StringIndex>{1, 0, 0xFFFFFFFF}));
}

TEST(DeferredStringTable, LoadsInPlaceOnFirstUse) {
    const auto file = mapped(block({"alpha", "beta", ""}, 1, 0));
    StringTable table(deferred(file, true));
    EXPECT_EQ(table.table_type(), StringTableType::Deferred);
    EXPECT_EQ(table.string_count(), 3u); // without loading
    EXPECT_EQ(table.ordering(), StringOrdering::lexical);
    table.set_name(Name("Region"));
    EXPECT_EQ(table.table_type(), StringTableType::Deferred);
    std::vector<std::string> names = timer_names([&] { EXPECT_STREQ(table.get(1), "beta"); });
    EXPECT_EQ(names, std::vector<std::string>{"Loaded string table for \"Region\""});
    EXPECT_EQ(table.table_type(), StringTableType::Raw);
    const char *in_mapping = table.get(0);
    const auto *begin = reinterpret_cast<const char *>(file->const_data());
    EXPECT_TRUE(in_mapping >= begin && in_mapping < reinterpret_cast<const char *>(file->end())); // no copy
    EXPECT_EQ(table.raw_table().ownership(), StringOwnership::Borrowed);
    EXPECT_FALSE(table.has_sort_keys());
}

TEST(DeferredStringTable, OrderingByteAndSortKeyFlag) {
    // Without the ordering-byte flag the block reads as ordering 0.
    const auto plain = mapped(block({"a", "b"}, -1, 1, {"k1", "k2"}));
    StringTable keyed(deferred(plain, false));
    EXPECT_EQ(keyed.ordering(), StringOrdering::natural);
    EXPECT_TRUE(keyed.has_sort_keys());
    EXPECT_STREQ(keyed.sort_key(1), "k2");
    // A sort-key flag of 2 means no sort keys.
    StringTable flag2(deferred(mapped(block({"a"}, 0, 2)), true));
    EXPECT_FALSE(flag2.has_sort_keys());
    // An ordering byte of 3 is refused; the same bytes read without the flag are fine.
    const auto three = mapped(block({"a"}, 3, 0));
    EXPECT_EQ(message_of<VantrelError>([&] { deferred(three, true); }),
              "Unrecognized string ordering value. This Ledra may be too new for this version to use.");
    StringTable unflagged(deferred(three, false));
    EXPECT_EQ(unflagged.ordering(), StringOrdering::natural);
    EXPECT_STREQ(unflagged.get(0), "\x02" "a"); // byte 3 is now the first length
    // The walk of a deferred table loads a temporary copy and leaves the table deferred.
    StringTable walked(deferred(mapped(block({"x", "y"}, 0, 0)), true));
    std::vector<std::string> seen;
    walked.for_each_string([&](const char *s, const char *, std::uint32_t) { seen.push_back(s); });
    EXPECT_EQ(seen, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(walked.table_type(), StringTableType::Deferred);
    // Calling the kind object directly is refused.
    const DeferredStringTable direct = deferred(mapped(block({"x"}, 0, 0)), true);
    EXPECT_EQ(internal_message([&] { direct.get(0); }), "deferred string table");
}

TEST(DeferredStringTable, CorruptBlocksAreRefusedWithoutOverRead) {
    // A zero length.
    std::string zero = block({"ab"}, 0, 0);
    zero[9] = 0;
    StringTable z(deferred(mapped(zero), true));
    EXPECT_EQ(internal_message([&] { z.get(0); }), "Assertion failed: len");
    EXPECT_EQ(z.table_type(), StringTableType::Deferred); // the load failed; still deferred
    // A string whose last byte is not its NUL (the length is one short).
    std::string unterminated = block({"abc", "d"}, 0, 0);
    unterminated[9] = 3;
    StringTable u(deferred(mapped(unterminated), true));
    EXPECT_THROW(u.get(0), IO::CorruptStreamError);
    // A length past the end of the mapping.
    std::string long_length = block({"abc"}, 0, 0);
    long_length[9] = 0x7F;
    StringTable l(deferred(mapped(long_length), true));
    EXPECT_ANY_THROW(l.get(0));
    // A count far beyond what the mapping can hold.
    std::string huge = block({"a"}, 0, 0);
    const std::uint64_t count = 0xFFFFFFF0u;
    std::memcpy(huge.data(), &count, 8);
    StringTable h(deferred(mapped(huge), true));
    EXPECT_EQ(h.string_count(), 0xFFFFFFF0u);
    EXPECT_THROW(h.get(0), IO::CorruptStreamError);
    // A count above 32 bits.
    std::string over = block({"a"}, 0, 0);
    const std::uint64_t big = 0x100000000ull;
    std::memcpy(over.data(), &big, 8);
    const auto over_file = mapped(over);
    EXPECT_THROW(deferred(over_file, true), boost::numeric::positive_overflow);
}
