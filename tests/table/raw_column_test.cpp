#include "table/raw_column.hpp"

#include "table/raw_table.hpp"

#include "tests/table/table_test_support.hpp"

#include "common/byte_stream.hpp"
#include "common/parallelism.hpp"
#include "common/unicode.hpp"

#include <gtest/gtest.h>

#include <type_traits>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <limits>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

using namespace Vantrel;
using namespace Vantrel::Table;
using table_test::internal_message;
using table_test::timer_names;

namespace {

// The cells of a column as bytes in hexadecimal.
std::string cell_bytes(const RawColumn &column) {
    return table_test::hex(std::string(static_cast<const char *>(column.head()), std::size_t(column.row_count()) * column.width()));
}

template <class Cell>
RawColumn column_of(const std::vector<Cell> &cells, std::uint16_t code, const char *name = "c") {
    RawColumn column(Name(name), ColumnType(code), static_cast<std::uint32_t>(cells.size()));
    if (!cells.empty()) std::memcpy(column.writable_head(), cells.data(), cells.size() * sizeof(Cell));
    return column;
}

template <class Cell>
std::vector<Cell> cells_of(const RawColumn &column) {
    std::vector<Cell> out(column.row_count());
    if (!out.empty()) std::memcpy(out.data(), column.head(), out.size() * sizeof(Cell));
    return out;
}

const std::string *property(const RawColumn &column, const Name &name) { return column.properties().system().find(name); }

} // namespace

TEST(RawColumn, Constructors) {
    const RawColumn empty;
    EXPECT_EQ(empty.row_count(), 0u);
    EXPECT_EQ(empty.head(), nullptr);
    EXPECT_EQ(empty.head_ownership(), HeadOwnership::KEEP_HEAD);
    EXPECT_EQ(empty.type().code(), 0x20);
    EXPECT_EQ(empty.name().text(), "");
    EXPECT_EQ(empty.string_table().string_count(), 0u);

    const RawColumn none(Name("n"), ColumnType(0x30), 0);
    EXPECT_NE(none.head(), nullptr); // a distinct head even for no rows
    EXPECT_EQ(none.head_ownership(), HeadOwnership::DELETE_HEAD);

    auto *owned = new std::byte[8];
    RawColumn handed(Name("h"), ColumnType(0x28), 4, static_cast<void *>(owned), HeadOwnership::DELETE_HEAD);
    EXPECT_EQ(handed.head(), owned);
    EXPECT_EQ(handed.writable_head(), owned);

    const std::uint16_t stored[] = {1, 2};
    RawColumn kept(Name("k"), ColumnType(0x28), 2, static_cast<const void *>(stored), HeadOwnership::DELETE_HEAD);
    EXPECT_EQ(kept.head_ownership(), HeadOwnership::KEEP_HEAD); // read-only memory is never owned
    EXPECT_EQ(internal_message([&] { kept.writable_head(); }),
              "Assertion failed: _head_holder && _head_ownership == HeadOwnership::DELETE_HEAD");
    EXPECT_EQ(internal_message([&] { kept.get_writable_ptr(0); }),
              "Assertion failed: _head_ownership == HeadOwnership::DELETE_HEAD");
    EXPECT_EQ(internal_message([] { RawColumn(Name("x"), ColumnType(0x28), 2, static_cast<const void *>(nullptr), HeadOwnership::KEEP_HEAD); }),
              "Assertion failed: _head");
    EXPECT_EQ(internal_message([&] { kept.get_ptr(2); }), "Assertion failed: r < _row_count");
    EXPECT_EQ(kept.get_ptr(1), static_cast<const void *>(&stored[1]));
}

TEST(RawColumn, CopiesShareCellsAndMovesLeaveNoHead) {
    RawColumn a = column_of<std::int32_t>({1, 2, 3}, 0x34);
    RawColumn b = a.clone();
    *static_cast<std::int32_t *>(b.get_writable_ptr(1)) = 20;
    EXPECT_EQ(cells_of<std::int32_t>(a)[1], 20); // seen through every copy
    b.properties().set_label("B");
    EXPECT_FALSE(a.properties().system().has(ColumnProperties::LABEL_PROPERTY)); // properties are copied

    const void *head = a.head();
    a = std::move(a); // self-assignment changes nothing
    EXPECT_EQ(a.head(), head);
    RawColumn moved(std::move(a));
    EXPECT_EQ(moved.head(), head);
    EXPECT_EQ(a.head(), nullptr);
    // Moves never throw: moving a moved-from column that had rows breaks the column's invariant,
    // and the assertion then ends the program.
    EXPECT_DEATH({ RawColumn again(std::move(a)); }, "Assertion failed: !_row_count \\|\\| _head");
    RawColumn target;
    target = std::move(moved);
    EXPECT_EQ(target.head(), head);
    EXPECT_EQ(moved.head(), nullptr);
    EXPECT_EQ(moved.head_ownership(), HeadOwnership::KEEP_HEAD);
    moved = column_of<std::int32_t>({7}, 0x34); // a moved-from column may be assigned to
    EXPECT_EQ(moved.get_integer(0).raw(), 7);
}

TEST(RawColumn, MovesNeverThrow) {
    // So that a growing std::vector<RawColumn> moves its columns instead of copying them with
    // their properties.
    EXPECT_TRUE(std::is_nothrow_move_constructible_v<RawColumn>);
    EXPECT_TRUE(std::is_nothrow_move_assignable_v<RawColumn>);
    std::vector<RawColumn> columns;
    std::vector<const void *> heads;
    for (std::int32_t i = 0; i < 40; ++i) {
        columns.push_back(column_of<std::int32_t>({i, i + 1}, 0x34));
        columns.back().properties().set_label("column " + std::to_string(i));
        heads.push_back(columns.back().head());
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        EXPECT_EQ(columns[i].head(), heads[i]);
        EXPECT_EQ(columns[i].get_integer(1).raw(), static_cast<std::int64_t>(i) + 1);
        EXPECT_EQ(*columns[i].properties().system().find(ColumnProperties::LABEL_PROPERTY), "column " + std::to_string(i));
    }
}

TEST(RawColumn, FillWithNull) {
    struct Case { std::uint16_t code; const char *bytes; const char *timer; };
    const Case cases[] = {
        {0x24, "81 81", "Fill with null using memset"},
        {0x2C, "01 80 01 80", "Fill with null using std::fill"},
        {0x34, "01 00 00 80 01 00 00 80", "Fill with null using std::fill"},
        {0x3C, "01 00 00 00 00 00 00 80 01 00 00 00 00 00 00 80", "Fill with null using std::fill"},
        {0x20, "FF FF", "Fill with null using memset"},
        {0x28, "FF FF FF FF", "Fill with null using memset"},
        {0x90, "FF FF FF FF FF FF FF FF", "Fill with null using memset"},
        {0xE0, "FF FF", "Fill with null using memset"},
    };
    for (const Case &c : cases) {
        RawColumn column(Name("c"), ColumnType(c.code), 2);
        const auto names = timer_names([&] { column.fill_with_null(); });
        EXPECT_EQ(cell_bytes(column), c.bytes) << c.code;
        EXPECT_EQ(names, std::vector<std::string>{c.timer}) << c.code;
        EXPECT_TRUE(column.type().is_nullable());
    }
    RawColumn doubles(Name("d"), ColumnType(0x7C), 2);
    EXPECT_TRUE(timer_names([&] { doubles.fill_with_null(); }).empty());
    EXPECT_EQ(cell_bytes(doubles), "00 00 00 00 00 00 F0 FF 00 00 00 00 00 00 F0 FF");
    RawColumn nothing(Name("n"), ColumnType(0x34), 0);
    nothing.fill_with_null();
    EXPECT_FALSE(nothing.type().is_nullable()); // no rows: nothing changes
}

TEST(RawColumn, FillWithUnknown) {
    struct Case { std::uint16_t code; const char *bytes; };
    const Case cases[] = {{0x25, "80"}, {0x2D, "00 80"}, {0x35, "00 00 00 80"}, {0x3D, "00 00 00 00 00 00 00 80"},
                          {0x21, "FE"}, {0x29, "FE FF"}, {0x31, "FE FF FF FF"}, {0x7D, "00 00 00 00 00 00 F8 7F"}};
    for (const Case &c : cases) {
        RawColumn column(Name("c"), ColumnType(c.code), 1);
        column.fill_with_unknown();
        EXPECT_EQ(cell_bytes(column), c.bytes) << c.code;
        EXPECT_TRUE(column.type().is_unknowable());
        EXPECT_FALSE(column.type().is_nullable());
    }
    RawColumn nothing(Name("n"), ColumnType(0x35), 0);
    nothing.fill_with_unknown();
    EXPECT_TRUE(nothing.type().is_unknowable()); // flags change even without rows
    EXPECT_FALSE(nothing.type().is_nullable());
}

TEST(RawColumn, Shrink) {
    RawColumn strings = make_column(Name("s"), {"a", "b", "c"}, "en_US");
    strings.shrink(3);
    EXPECT_FALSE(strings.properties().string_table_may_be_sparse()); // same count: nothing at all
    EXPECT_EQ(internal_message([&] { strings.shrink(4); }), "Assertion failed: new_count <= row_count()");
    const void *head = strings.head();
    strings.shrink(2);
    EXPECT_EQ(strings.head(), head);
    EXPECT_EQ(*property(strings, ColumnProperties::STRING_TABLE_MAY_BE_SPARSE_PROPERTY), "True");
    strings.shrink(0);
    EXPECT_EQ(strings.head(), nullptr);
    EXPECT_EQ(internal_message([&] { strings.writable_head(); }),
              "Assertion failed: _head_holder && _head_ownership == HeadOwnership::DELETE_HEAD");
    RawColumn numbers = column_of<std::int8_t>({1, 2}, 0x24);
    numbers.shrink(1);
    EXPECT_FALSE(numbers.properties().string_table_may_be_sparse());
}

TEST(RawColumn, Bounds) {
    struct Case { std::uint16_t code; const char *min; const char *max; std::int64_t low, high; };
    const Case cases[] = {
        {0x24, nullptr, nullptr, -126, 127},
        {0x28, nullptr, nullptr, 0, 65533},
        {0x20, nullptr, nullptr, 0, 253},
        {0x30, nullptr, nullptr, 0, 4294967293},
        {0x2C, nullptr, nullptr, -32766, 32767},
        {0x3C, nullptr, nullptr, std::numeric_limits<std::int64_t>::min() + 2, std::numeric_limits<std::int64_t>::max()},
        {0x34, "-5", nullptr, -5, 2147483647},
        {0x34, "  +12xyz", "abc", 12, 0}, // parsed as the C library's atoll does
        {0x90, "0", "6", 0, 6},
    };
    for (const Case &c : cases) {
        RawColumn column(Name("c"), ColumnType(c.code), 0);
        if (c.min) column.properties().system().set(ColumnProperties::MIN_VALUE_PROPERTY, c.min);
        if (c.max) column.properties().system().set(ColumnProperties::MAX_VALUE_PROPERTY, c.max);
        EXPECT_EQ(column.get_bounds(), std::make_pair(c.low, c.high)) << c.code;
    }
    RawColumn doubles(Name("d"), ColumnType(0x7C), 0);
    EXPECT_EQ(internal_message([&] { doubles.get_bounds(); }), "Assertion failed: !type().is_double()");
}

TEST(RawColumn, UpdateMinMaxProperties) {
    RawColumn column = column_of<std::int16_t>({5, -32768, -3, -32767, 9, 2}, 0x2F);
    column.update_min_max_properties();
    EXPECT_EQ(*property(column, ColumnProperties::MIN_VALUE_PROPERTY), "-3");
    EXPECT_EQ(*property(column, ColumnProperties::MAX_VALUE_PROPERTY), "9");
    const std::uint32_t rows[] = {0, 5};
    const WorkingSet ws(2, rows);
    ColumnProperties target;
    column.update_min_max_properties(&ws, target);
    EXPECT_EQ(*target.system().find(ColumnProperties::MIN_VALUE_PROPERTY), "2");
    EXPECT_EQ(*target.system().find(ColumnProperties::MAX_VALUE_PROPERTY), "5");
    RawColumn unsigned_column = column_of<std::uint32_t>({4000000000u, 0xFFFFFFFEu}, 0x31);
    unsigned_column.update_min_max_properties();
    EXPECT_EQ(*property(unsigned_column, ColumnProperties::MAX_VALUE_PROPERTY), "4000000000");

    RawColumn nulls(Name("n"), ColumnType(0x34), 3);
    nulls.fill_with_null();
    nulls.properties().system().set(ColumnProperties::MIN_VALUE_PROPERTY, "1");
    nulls.update_min_max_properties();
    EXPECT_FALSE(nulls.properties().system().has(ColumnProperties::MIN_VALUE_PROPERTY));
    EXPECT_FALSE(nulls.properties().system().has(ColumnProperties::MAX_VALUE_PROPERTY));
    const std::uint32_t outside[] = {3};
    const WorkingSet bad(1, outside);
    EXPECT_EQ(internal_message([&] { nulls.update_min_max_properties(&bad); }), "Assertion failed: r < row_count");

    // A double column keeps no bounds: stale ones from an earlier integer content are erased, in
    // the column's own properties and in a target alike.
    RawColumn doubles(Name("d"), ColumnType(0x7C), 1);
    doubles.properties().system().set(ColumnProperties::MIN_VALUE_PROPERTY, "1");
    doubles.properties().system().set(ColumnProperties::MAX_VALUE_PROPERTY, "7");
    doubles.update_min_max_properties();
    EXPECT_FALSE(doubles.properties().system().has(ColumnProperties::MIN_VALUE_PROPERTY));
    EXPECT_FALSE(doubles.properties().system().has(ColumnProperties::MAX_VALUE_PROPERTY));
    ColumnProperties stale;
    stale.system().set(ColumnProperties::MIN_VALUE_PROPERTY, "-4");
    stale.system().set(ColumnProperties::MAX_VALUE_PROPERTY, "4");
    doubles.update_min_max_properties(nullptr, stale);
    EXPECT_TRUE(stale.system().empty());
}

TEST(RawColumn, MakeColumn) {
    const RawColumn column = make_column(Name("Fruit"), {"b", "", "a", "b"}, "en_US");
    EXPECT_EQ(cells_of<std::uint32_t>(column), (std::vector<std::uint32_t>{1, 0xFFFFFFFF, 0, 1}));
    EXPECT_EQ(column.type().code(), 0x91); // string, 4 bytes, unsigned, nulls
    EXPECT_EQ(column.head_ownership(), HeadOwnership::DELETE_HEAD);
    EXPECT_EQ(column.string_table().string_count(), 2u);
    EXPECT_STREQ(column.string_table().get(0), "a");
    EXPECT_STREQ(column.string_table().get(1), "b");
    EXPECT_EQ(column.string_table().locale(), "en_US");
    EXPECT_EQ(column.string_table().ordering(), StringOrdering::natural);

    const RawColumn empties = make_column(Name("E"), {"", ""}, "en_US");
    EXPECT_EQ(cells_of<std::uint32_t>(empties), (std::vector<std::uint32_t>{0xFFFFFFFF, 0xFFFFFFFF}));
    EXPECT_EQ(empties.string_table().string_count(), 0u);

    // Natural collation: digit runs by value, case and accents after the base letters; texts the
    // collator ranks equal are still kept apart by their bytes.
    const RawColumn natural = make_column(Name("N"), {"file10", "file2", "B", "b", "\xC3\xA9", "e", "A\xC2\xAD", "A"}, "en_US");
    std::vector<std::string> sorted;
    for (std::uint32_t i = 0; i < natural.string_table().string_count(); ++i) sorted.push_back(natural.string_table().get(i));
    EXPECT_EQ(sorted, (std::vector<std::string>{"A", "A\xC2\xAD", "b", "B", "e", "\xC3\xA9", "file2", "file10"}));
    const auto cells = cells_of<std::uint32_t>(natural);
    for (std::uint32_t r = 0; r < cells.size(); ++r) EXPECT_EQ(natural.get_string(r).raw(), std::string(natural.string_table().get(cells[r])));
}

TEST(RawColumn, MakeColumnOfManyRowsOnOneAndAllThreadsMatchesIcuKeys) {
    // Over a million rows (so rows are hashed, grouped, keyed and copied in chunks): plain-ASCII
    // texts (keyed from the per-character table), non-ASCII texts (keyed by ICU), texts with
    // equal keys ("7" and "007" under numeric collation), empty texts and texts cut at a NUL.
    std::mt19937 random(97);
    const char *words[] = {"Customer ", "customer ", "S\xC3\xBC" "d ", "\xC3\x89tang ", "file", "", "x-y ", "A\xC2\xAD"};
    std::vector<std::string> texts(1'050'000);
    for (std::string &t : texts) {
        switch (random() % 8) {
        case 0: t.clear(); break;
        case 1: t = std::string(random() % 3, '0') + std::to_string(random() % 400); break;
        case 2: t = std::string(1, '\0') + "hidden"; break;
        case 3: t = "a" + std::string(1, '\0') + std::to_string(random() % 50); break;
        default: t = std::string(words[random() % 8]) + std::to_string(random() % 5000) + words[random() % 8];
        }
    }
    // The oracle: the distinct C strings sorted by ICU's natural keys, equal keys by their bytes.
    UCollatorPtr collator = get_ucollator("de_DE", StringOrdering::natural);
    std::unordered_set<std::string> distinct;
    for (const std::string &t : texts)
        if (t.c_str()[0] != '\0') distinct.insert(t.c_str());
    std::vector<std::pair<std::string, std::string>> keyed; // key, text
    for (const std::string &text : distinct) {
        const std::u16string wide = utf8_to_utf16(text);
        const auto *units = reinterpret_cast<const UChar *>(wide.data());
        const auto length = static_cast<std::int32_t>(wide.size());
        std::string key(static_cast<std::size_t>(ucol_getSortKey(collator.get(), units, length, nullptr, 0)), '\0');
        ucol_getSortKey(collator.get(), units, length, reinterpret_cast<std::uint8_t *>(key.data()),
                        static_cast<std::int32_t>(key.size()));
        keyed.emplace_back(std::move(key), text);
    }
    // Keys compared as C strings (up to their NUL), then the texts' bytes.
    std::sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        const int by_key = std::strcmp(a.first.c_str(), b.first.c_str());
        return by_key != 0 ? by_key < 0 : a.second < b.second;
    });
    std::unordered_map<std::string, std::uint32_t> index_of;
    for (std::uint32_t i = 0; i < keyed.size(); ++i) index_of[keyed[i].second] = i;

    for (const std::uint32_t cores : {1u, 16u}) {
        SCOPED_TRACE(std::to_string(cores) + " cores");
        Vantrel::detail::override_core_count(cores);
        const RawColumn column = make_column(Name("c"), texts, "de_DE");
        Vantrel::detail::clear_core_count_override();
        EXPECT_EQ(column.type().code(), 0x91);
        const StringTable &table = column.string_table();
        ASSERT_EQ(table.string_count(), keyed.size());
        for (std::uint32_t i = 0; i < keyed.size(); ++i) ASSERT_STREQ(table.get(i), keyed[i].second.c_str()) << i;
        const auto cells = cells_of<std::uint32_t>(column);
        for (std::uint32_t r = 0; r < texts.size(); ++r) {
            const std::string text(texts[r].c_str());
            ASSERT_EQ(cells[r], text.empty() ? NULL_STRING_INDEX : index_of.at(text)) << r;
        }
    }
}

TEST(RawColumn, EnsureCompactStringTable) {
    auto six = [] {
        RawColumn column = make_column(Name("s"), {"a", "b", "c", "d", "e", "f"}, "en_US");
        std::uint32_t *cells = static_cast<std::uint32_t *>(column.writable_head());
        const std::uint32_t used[] = {5, 0, 0xFFFFFFFF, 5, 0xFFFFFFFE, 0};
        std::memcpy(cells, used, sizeof used);
        return column;
    };
    RawColumn unmarked = six();
    unmarked.ensure_compact_string_table();
    EXPECT_EQ(unmarked.string_table().string_count(), 6u); // without the mark nothing happens

    RawColumn column = six();
    column.properties().set_string_table_may_be_sparse();
    column.ensure_compact_string_table();
    EXPECT_EQ(column.string_table().string_count(), 2u);
    EXPECT_STREQ(column.string_table().get(0), "a");
    EXPECT_STREQ(column.string_table().get(1), "f");
    EXPECT_EQ(cells_of<std::uint32_t>(column), (std::vector<std::uint32_t>{1, 0, 0xFFFFFFFF, 1, 0xFFFFFFFE, 0}));
    EXPECT_EQ(*property(column, ColumnProperties::MIN_VALUE_PROPERTY), "0");
    EXPECT_EQ(*property(column, ColumnProperties::MAX_VALUE_PROPERTY), "1");
    EXPECT_FALSE(column.properties().string_table_may_be_sparse());

    // With a working set: only its rows count and only its rows are renumbered, each once even
    // when the working set lists it twice.
    RawColumn partial = six();
    partial.properties().set_string_table_may_be_sparse();
    const std::uint32_t rows[] = {0, 3, 0};
    const WorkingSet ws(3, rows);
    partial.ensure_compact_string_table(&ws);
    EXPECT_EQ(partial.string_table().string_count(), 1u);
    EXPECT_STREQ(partial.string_table().get(0), "f");
    EXPECT_EQ(cells_of<std::uint32_t>(partial), (std::vector<std::uint32_t>{0, 0, 0xFFFFFFFF, 0, 0xFFFFFFFE, 0}));

    // No visited cell holds a string: both bounds are removed.
    RawColumn nulls = make_column(Name("n"), {"x", ""}, "en_US");
    nulls.properties().set_string_table_may_be_sparse();
    nulls.properties().system().set(ColumnProperties::MIN_VALUE_PROPERTY, "0");
    const std::uint32_t null_row[] = {1};
    const WorkingSet only_null(1, null_row);
    nulls.ensure_compact_string_table(&only_null);
    EXPECT_EQ(nulls.string_table().string_count(), 0u);
    EXPECT_FALSE(nulls.properties().system().has(ColumnProperties::MIN_VALUE_PROPERTY));

    // Cells of someone else are copied before they are renumbered.
    const std::uint8_t kept_cells[] = {2, 2, 0xFF};
    RawColumn kept(Name("k"), ColumnType::string_column(1), 3, static_cast<const void *>(kept_cells), HeadOwnership::KEEP_HEAD);
    kept.set_string_table(StringTable(RawStringTable(std::vector<std::string>{"p", "q", "r"}, "en_US")));
    kept.properties().set_string_table_may_be_sparse();
    kept.ensure_compact_string_table();
    EXPECT_EQ(kept.head_ownership(), HeadOwnership::DELETE_HEAD);
    EXPECT_EQ(cells_of<std::uint8_t>(kept), (std::vector<std::uint8_t>{0, 0, 0xFF}));
    EXPECT_EQ(kept_cells[0], 2); // untouched
    EXPECT_STREQ(kept.string_table().get(0), "r");

    // A cell pointing past the string table is refused rather than written past the counters.
    const std::uint8_t wild_cells[] = {7};
    RawColumn wild(Name("w"), ColumnType::string_column(1), 1, static_cast<const void *>(wild_cells), HeadOwnership::KEEP_HEAD);
    wild.properties().set_string_table_may_be_sparse();
    EXPECT_EQ(internal_message([&] { wild.ensure_compact_string_table(); }), "Assertion failed: v < string_count");
}

TEST(RawColumn, SetStringId) {
    struct Case { std::uint16_t code; StringIndex i; const char *bytes; };
    const Case cases[] = {
        {0x2C, 0xFFFFFFFE, "00 80"}, {0x2C, 0xFFFFFFFF, "01 80"}, {0x2C, 0x12345, "45 23"},
        {0x24, 0xFFFFFFFF, "81"},    {0x24, 0xFFFFFFFE, "80"},    {0x34, 0xFFFFFFFF, "01 00 00 80"},
        {0x34, 0xFFFFFFFE, "00 00 00 80"},
        {0x80, 0xFFFFFFFF, "FF"},    {0x80, 0xFFFFFFFE, "FE"},    {0x80, 0x105, "05"},
        {0x88, 0xFFFFFFFE, "FE FF"}, {0x90, 0xFFFFFFFE, "FE FF FF FF"}, {0x90, 70000, "70 11 01 00"},
    };
    for (const Case &c : cases) {
        RawColumn column(Name("c"), ColumnType(c.code), 1);
        _column_set_stringid(column, 0, c.i);
        EXPECT_EQ(cell_bytes(column), c.bytes) << c.code << " " << c.i;
    }
    RawColumn signed4(Name("c"), ColumnType(0x34), 1);
    EXPECT_EQ(internal_message([&] { _column_set_stringid(signed4, 0, 0x80000000u); }),
              "Assertion failed: i <= (uint32_t)std::numeric_limits<int32_t>::max()");
    RawColumn wide(Name("c"), ColumnType(0x3C), 1);
    EXPECT_EQ(internal_message([&] { _column_set_stringid(wide, 0, 1); }), "invalid column type");
}

TEST(RawColumn, SimilarColumnsAndCopies) {
    RawColumn source = make_column(Name("Region"), {"n", "s", "n"}, "en_US");
    source.properties().set_label("Where");
    const RawColumn fewer = RawColumn::make_similar(source, 2);
    EXPECT_EQ(fewer.name().text(), "Region");
    EXPECT_TRUE(fewer.string_table().shares_data_with(source.string_table()));
    EXPECT_EQ(*property(fewer, ColumnProperties::LABEL_PROPERTY), "Where");
    EXPECT_TRUE(fewer.properties().string_table_may_be_sparse());
    EXPECT_FALSE(RawColumn::make_similar(source, 3).properties().string_table_may_be_sparse());
    EXPECT_FALSE(RawColumn::make_similar(source, ColumnType(0x34), 1).properties().string_table_may_be_sparse());

    RawTable table(TableProperties(), {source});
    EXPECT_TRUE(RawColumn::make_similar(table, 0, source.type(), 1).properties().string_table_may_be_sparse());
    EXPECT_FALSE(RawColumn::make_similar(table, 0, source.type(), 3).properties().string_table_may_be_sparse());

    const RawColumn copy = source.copy_with_cells();
    EXPECT_NE(copy.head(), source.head());
    EXPECT_EQ(cell_bytes(copy), cell_bytes(source));
    EXPECT_TRUE(copy.string_table().shares_data_with(source.string_table()));

    const RawColumn led = column_of<std::int16_t>({7, 8}, 0x2C).with_leading_null();
    EXPECT_EQ(cell_bytes(led), "01 80 07 00 08 00");
    EXPECT_FALSE(led.type().is_nullable()); // the type is taken over unchanged
    const RawColumn empty_led = RawColumn(Name("e"), ColumnType(0x7C), 0).with_leading_null();
    EXPECT_TRUE(empty_led.is_null(0));
}

TEST(RawColumn, BinaryCells) {
    const std::string bytes = table_test::unhex("01 00 02 00 03 00 AA");
    table_test::Memory memory(bytes);
    auto source = memory.source();
    IO::InputStream in(source, IO::Format::LOCAL);
    const RawColumn mapped = RawColumn::binread(in, Name("m"), ColumnType(0x28), 3);
    EXPECT_EQ(mapped.head_ownership(), HeadOwnership::KEEP_HEAD);
    EXPECT_EQ(mapped.head(), memory.data.get());
    EXPECT_EQ(source.position(), 6u);
    EXPECT_EQ(mapped.get_integer(2).raw(), 3);

    const std::string path = stream_test::scratch_path("cells");
    std::ofstream(path, std::ios::binary) << bytes;
    {
        IO::FileSource file(path);
        IO::InputStream stream(file, IO::Format::LOCAL);
        const RawColumn copied = RawColumn::binread(stream, Name("f"), ColumnType(0x28), 3);
        EXPECT_EQ(copied.head_ownership(), HeadOwnership::DELETE_HEAD);
        EXPECT_EQ(cell_bytes(copied), "01 00 02 00 03 00");
    }
    {
        // A row count the file cannot hold is refused before the cells are allocated.
        IO::FileSource file(path);
        IO::InputStream stream(file, IO::Format::LOCAL);
        EXPECT_THROW(RawColumn::binread(stream, Name("f"), ColumnType(0x3C), 0xFFFFFFF0u), IO::CorruptStreamError);
    }
    {
        // A stream of unknown length: the cells are copied as they arrive, and a row count far
        // beyond the data fails at the end of the data instead of allocating for it.
        std::istringstream pipe(bytes);
        IO::StdSource source_of_pipe(pipe, IO::StdSource::NONE);
        IO::InputStream stream(source_of_pipe, IO::Format::REMOTE);
        const RawColumn streamed = RawColumn::binread(stream, Name("p"), ColumnType(0x28), 3);
        EXPECT_EQ(streamed.head_ownership(), HeadOwnership::DELETE_HEAD);
        EXPECT_EQ(cell_bytes(streamed), "01 00 02 00 03 00");
        std::istringstream short_pipe(bytes);
        IO::StdSource short_source(short_pipe, IO::StdSource::NONE);
        IO::InputStream short_stream(short_source, IO::Format::REMOTE);
        EXPECT_ANY_THROW(RawColumn::binread(short_stream, Name("p"), ColumnType(0x3C), 0xFFFFFFF0u));
    }
    {
        auto again = memory.source();
        IO::InputStream stream(again, IO::Format::LOCAL);
        EXPECT_ANY_THROW(RawColumn::binread(stream, Name("m"), ColumnType(0x28), 4));
    }
}

#include "table/string_column_factory.hpp"

#include <set>
#include <unicode/coll.h>

TEST(RawColumn, MakeColumnOfManyRowsGroupsTextsInParallel) {
    // Enough rows for the parallel grouping of texts; every cell must name its own text.
    std::vector<std::string> texts;
    std::set<std::string> distinct;
    for (std::uint32_t r = 0; r < 300000; ++r) {
        texts.push_back(r % 97 == 0 ? std::string() : "item " + std::to_string((r * 7919u) % 5003u) + (r % 3 ? "a" : "\xC3\xA4"));
        if (!texts.back().empty()) distinct.insert(texts.back());
    }
    const RawColumn column = make_column(Name("many"), texts, "de_DE");
    EXPECT_TRUE(column.type().is_nullable());
    const StringTable &table = column.string_table();
    ASSERT_EQ(table.string_count(), distinct.size());
    const auto collator = get_collator("de_DE", StringOrdering::natural);
    for (std::uint32_t i = 1; i < table.string_count(); ++i) {
        UErrorCode status = U_ZERO_ERROR;
        const auto order = collator->compareUTF8(table.get(i - 1), table.get(i), status);
        ASSERT_TRUE(order == UCOL_LESS || (order == UCOL_EQUAL && std::strcmp(table.get(i - 1), table.get(i)) < 0)) << i;
    }
    for (std::uint32_t r = 0; r < texts.size(); ++r) ASSERT_EQ(column.get_string(r).to_string(), texts[r]) << r;

    StringColumnFactory factory;
    for (std::uint32_t r = 0; r < texts.size(); ++r) {
        if (texts[r].empty())
            factory.values.emplace_back(StringColumnFactory::UnknownCell{});
        else
            factory.values.emplace_back(texts[r]);
    }
    const RawColumn built = factory.create(Name("many"), "de_DE");
    EXPECT_TRUE(built.type().is_unknowable());
    EXPECT_FALSE(built.type().is_nullable());
    for (std::uint32_t r = 0; r < texts.size(); ++r)
        ASSERT_EQ(built.get_string(r).to_string(), texts[r].empty() ? "<unknown>" : texts[r]) << r;
    // Both builders number the texts alike.
    const auto made = cells_of<std::uint32_t>(column), factored = cells_of<std::uint32_t>(built);
    for (std::uint32_t r = 0; r < texts.size(); ++r)
        ASSERT_EQ(factored[r], texts[r].empty() ? 0xFFFFFFFEu : made[r]) << r;
}
