#include "table/raw_table.hpp"

#include "table/cell_access.hpp"
#include "table/window_table.hpp"

#include "tests/table/table_test_support.hpp"

#include "common/env.hpp"

#include <gtest/gtest.h>
#include <unicode/coll.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace Vantrel;
using namespace Vantrel::Table;
using table_test::internal_message;
using table_test::message_of;
using table_test::timer_names;

namespace {

// The virtual-table slot of a virtual member function (Itanium C++ ABI: a pointer to a virtual
// member holds 1 plus the slot's byte offset).
template <class F>
std::size_t slot(F f) {
    static_assert(sizeof(F) == 2 * sizeof(std::uintptr_t));
    std::uintptr_t raw;
    std::memcpy(&raw, &f, sizeof raw);
    EXPECT_EQ(raw % sizeof(void *), 1u) << "not a virtual function";
    return (raw - 1) / sizeof(void *);
}

RawColumn integers(const char *name, std::vector<std::int32_t> cells) {
    RawColumn column(Name(name), ColumnType(0x34), static_cast<std::uint32_t>(cells.size()));
    if (!cells.empty()) std::memcpy(column.writable_head(), cells.data(), cells.size() * 4);
    return column;
}

std::vector<std::string> texts_of(const RawColumn &column) {
    std::vector<std::string> out;
    for (std::uint32_t r = 0; r < column.row_count(); ++r) out.push_back(column.get_string(r).to_string());
    return out;
}

std::vector<std::string> table_strings(const StringTable &table) {
    std::vector<std::string> out;
    for (std::uint32_t i = 0; i < table.string_count(); ++i) out.push_back(table.get(i));
    return out;
}

TableProperties in_locale(const std::string &locale) {
    TableProperties p;
    p.set_locale(locale);
    return p;
}

} // namespace

TEST(TableBase, SlotOrder) {
    // Two destructor slots first, then the operations in their specified order.
    const std::size_t base[] = {
        slot(&TableBase::column_count),      slot(&TableBase::row_count),   slot(&TableBase::table_properties),
        slot(&TableBase::column_name),       slot(&TableBase::column_type), slot(&TableBase::column_properties),
        slot(&TableBase::string_table),      slot(&TableBase::get_ptr),     slot(&TableBase::column_head),
        slot(&TableBase::column_copy),       slot(&AuxTable::dimension_count), slot(&WindowTable::aux_table_count),
        slot(&WindowTable::aux_table_name),  slot(&WindowTable::aux_table), slot(&WindowTable::release_as_raw),
        slot(&WindowTable::column),          slot(&WindowTable::working_set),
    };
    for (std::size_t i = 0; i < std::size(base); ++i) EXPECT_EQ(base[i], i + 2) << i;
    EXPECT_EQ(slot(&RawTable::release), 12u);
}

TEST(RawTable, EmptyTable) {
    RawTable empty;
    EXPECT_EQ(empty.row_count(), 0u);
    EXPECT_EQ(empty.column_count(), 0u);
    EXPECT_EQ(find_column(empty, Name("x")), std::nullopt);
    EXPECT_TRUE(identically_structured(empty, RawTable()));
    EXPECT_THROW(empty.column_name(0), std::out_of_range);
}

TEST(RawTable, ColumnEditing) {
    RawTable table;
    table.add_column(integers("a", {1, 2, 3})); // any row count for the first column
    EXPECT_EQ(table.row_count(), 3u);
    const char *row_count_assertion =
        "Assertion failed: _columns.empty() || column.row_count() == _columns.front().row_count()";
    EXPECT_EQ(internal_message([&] { table.add_column(integers("b", {1})); }), row_count_assertion);
    EXPECT_EQ(internal_message([&] { table.replace_column(0, integers("b", {1})); }), row_count_assertion);
    EXPECT_EQ(internal_message([&] { table.replace_column(1, integers("b", {1, 2, 3})); }),
              "Assertion failed: where < _columns.size()");
    table.insert_column(1, integers("c", {7, 8, 9})); // at column_count: appends
    EXPECT_EQ(table.column_name(1).text(), "c");
    EXPECT_EQ(internal_message([&] { table.insert_column(3, integers("d", {1, 2, 3})); }),
              "Assertion failed: where <= _columns.size()");
    table.insert_column(0, integers("Sales", {4, 5, 6}));
    table.insert_column(2, integers("SALES", {0, 0, 0}));
    table.remove_column(Name("sales")); // only the first of the two
    EXPECT_EQ(table.column_name(0).text(), "a");
    EXPECT_EQ(table.column_name(1).text(), "SALES");
    EXPECT_EQ(internal_message([&] { table.remove_column(Name("Missing")); }),
              "Tried to remove column \"Missing\" but it doesn't exist");
    EXPECT_EQ(internal_message([&] { table.remove_column(5); }), "Assertion failed: c < _columns.size()");
    table.remove_column(1u);
    EXPECT_EQ(table.column_count(), 2u);
    EXPECT_EQ(get_integer(table, 2, 1).raw(), 9); // the later column moved down
    table.rename_column(1, Name("Renamed"));
    EXPECT_EQ(find_column(table, Name("RENAMED")), std::optional<unsigned int>(1));
    EXPECT_THROW(table.rename_column(2, Name("x")), std::out_of_range);
    EXPECT_EQ(internal_message([&] { table.get_ptr(3, 0); }), "Assertion failed: r < _row_count");
    EXPECT_THROW(table.get_ptr(0, 2), std::out_of_range);

    EXPECT_EQ(internal_message([] { RawTable(TableProperties(), {integers("a", {1}), integers("b", {1, 2})}); }),
              "Assertion failed: col.row_count() == _columns.front().row_count()");
}

TEST(RawTable, ColumnHead) {
    RawColumn headless = integers("a", {1, 2});
    RawColumn taken(std::move(headless)); // leaves `headless` with rows and no head
    RawTable table;
    table.add_column(std::move(taken));
    EXPECT_NE(table.column_head(0), nullptr);
    // Only a moved-from column has rows but no head; a table holding one reports it.
    std::vector<RawColumn> columns;
    columns.push_back(integers("x", {1}));
    RawTable holder(TableProperties(), std::move(columns));
    const RawColumn stolen = std::move(holder.column(0));
    EXPECT_EQ(stolen.row_count(), 1u);
    EXPECT_EQ(internal_message([&] { holder.column_head(0); }), "Assertion failed: row_count() == 0 || head");
    RawTable zero;
    zero.add_column(RawColumn());
    EXPECT_EQ(zero.column_head(0), nullptr);
}

TEST(RawTable, ReleaseAndCopies) {
    RawTable table(in_locale("de_DE"), {integers("a", {1, 2}), make_column(Name("s"), {"x", "y"}, "de_DE")});
    const void *head = table.column_head(1);
    RawTable shared = RawTable::from_table(table);
    EXPECT_EQ(shared.column_head(1), head); // cells are shared
    EXPECT_EQ(shared.table_properties().locale(), "de_DE");
    RawColumn copy = table.column_copy(0);
    EXPECT_EQ(copy.head(), table.column_head(0));

    ReleasedRawTable released = table.release();
    EXPECT_EQ(table.column_count(), 0u);
    EXPECT_EQ(table.row_count(), 0u);
    EXPECT_TRUE(table.table_properties().system().empty());
    RawTable back(std::move(released));
    EXPECT_EQ(back.column_count(), 2u);
    EXPECT_EQ(back.column_head(1), head);
    EXPECT_EQ(back.table_properties().locale(), "de_DE");
    EXPECT_EQ(get_string(back, 1, 1).to_string(), "y");
}

TEST(RawTable, UnshareAndOwnStringTables) {
    RawColumn s = make_column(Name("s"), {"x", "y"}, "en_US");
    RawColumn t = s.clone();
    t.set_name(Name("t"));
    RawColumn u = s.clone();
    u.set_name(Name("u"));
    RawTable table(TableProperties(), {s, integers("i", {1, 2}), t, u});
    table.unshare_string_tables();
    EXPECT_TRUE(table.string_table(0).shares_data_with(s.string_table()));
    EXPECT_FALSE(table.string_table(2).shares_data_with(s.string_table()));
    EXPECT_FALSE(table.string_table(3).shares_data_with(table.string_table(2)));
    EXPECT_EQ(table_strings(table.string_table(3)), (std::vector<std::string>{"x", "y"}));

    StringTable borrowed = s.string_table().shallow_copy();
    RawColumn b = s.clone();
    b.set_string_table(borrowed);
    RawTable owning(TableProperties(), {b});
    EXPECT_EQ(owning.string_table(0).raw_table().ownership(), StringOwnership::Borrowed);
    owning.make_string_tables_owning();
    EXPECT_EQ(owning.string_table(0).raw_table().ownership(), StringOwnership::Owned);
    EXPECT_NE(owning.string_table(0).get(0), s.string_table().get(0));
}

TEST(RawTable, IdenticallyStructured) {
    RawTable a(TableProperties(), {integers("x", {1}), make_column(Name("s"), {"q"}, "en_US")});
    RawTable b(TableProperties(), {make_column(Name("S"), {"r"}, "en_US"), integers("X", {2})});
    EXPECT_TRUE(identically_structured(a, b));
    RawColumn narrow(Name("x"), ColumnType(0x20), 1); // unsigned byte reconciles with a signed int
    RawTable c(TableProperties(), {narrow, make_column(Name("s"), {"q"}, "en_US")});
    EXPECT_TRUE(identically_structured(a, c));
    RawTable d(TableProperties(), {RawColumn(Name("x"), ColumnType(0xA4), 1), make_column(Name("s"), {"q"}, "en_US")});
    EXPECT_FALSE(identically_structured(a, d)); // integer and date do not reconcile
    RawTable e(TableProperties(), {integers("x", {1}), integers("t", {1})});
    EXPECT_FALSE(identically_structured(a, e));
    RawTable f(TableProperties(), {integers("x", {1})});
    EXPECT_FALSE(identically_structured(a, f));
}

TEST(RawTable, ConvertToLocaleResortsByCollation) {
    // German sorts a-umlaut beside a, Swedish after z.
    RawColumn names = make_column(Name("Name"), {"z", "\xC3\xA4", "a", "z"}, "de_DE");
    ASSERT_EQ(table_strings(names.string_table()), (std::vector<std::string>{"a", "\xC3\xA4", "z"}));
    // A narrow copy that also holds the null and error sentinels.
    RawColumn narrow(Name("Narrow"), ColumnType::string_column(1).as_nullable().as_unknowable(), 4);
    const std::uint8_t narrow_cells[] = {1, 0xFF, 0xFE, 2};
    std::memcpy(narrow.writable_head(), narrow_cells, 4);
    narrow.set_string_table(names.string_table());
    RawTable table(in_locale("de_DE"), {names, integers("n", {1, 2, 3, 4}), narrow});
    const void *number_head = table.column_head(1);
    Env env;
    const auto timers = timer_names([&] { table.convert_to_locale("sv_SE", &env); });
    EXPECT_NE(std::find(timers.begin(), timers.end(), "Converting from locale \"de_DE\" to \"sv_SE\""), timers.end());
    EXPECT_EQ(table.table_properties().locale(), "sv_SE");
    EXPECT_EQ(table_strings(table.string_table(0)), (std::vector<std::string>{"a", "z", "\xC3\xA4"}));
    EXPECT_EQ(table.string_table(0).locale(), "sv_SE");
    EXPECT_EQ(texts_of(table.column(0)), (std::vector<std::string>{"z", "\xC3\xA4", "a", "z"}));
    EXPECT_EQ(table.column_head(1), number_head); // other columns are untouched
    // Each column gets its own table; the sentinels stay.
    EXPECT_FALSE(table.string_table(2).shares_data_with(table.string_table(0)));
    EXPECT_EQ(texts_of(table.column(2)), (std::vector<std::string>{"\xC3\xA4", "", "<unknown>", "z"}));
    EXPECT_TRUE(table.column(2).is_null(1));
    EXPECT_TRUE(table.column(2).is_error(2));
    // The replaced tables are intact and the new ones do not depend on them.
    EXPECT_EQ(table_strings(names.string_table()), (std::vector<std::string>{"a", "\xC3\xA4", "z"}));
    names = RawColumn();
    narrow = RawColumn();
    EXPECT_EQ(texts_of(table.column(0)), (std::vector<std::string>{"z", "\xC3\xA4", "a", "z"}));
}

TEST(RawTable, ConvertToLocaleLeavesOrderedColumnsAlone) {
    RawColumn names = make_column(Name("Name"), {"b", "a"}, "de_DE");
    RawTable table(in_locale("de_DE"), {names});
    Env env;
    table.convert_to_locale("en_US", &env);
    EXPECT_EQ(table.table_properties().locale(), "en_US");
    EXPECT_TRUE(table.string_table(0).shares_data_with(names.string_table())); // unchanged column
    EXPECT_EQ(table.string_table(0).locale(), "de_DE");
    EXPECT_EQ(table.column_head(0), names.head());
    RawTable no_strings(in_locale("de_DE"), {integers("n", {1})});
    no_strings.convert_to_locale("fr_FR", nullptr);
    EXPECT_EQ(no_strings.table_properties().locale(), "fr_FR");
}

TEST(RawTable, ConvertToLocaleOfManyStringsInParallel) {
    // Enough strings for the parallel sort; the result is checked against the collator itself.
    std::vector<std::string> texts;
    const char *stems[] = {"\xC3\xA4pfel", "apfel", "zebra", "\xC3\xB6l", "oliv", "\xC3\xA5r", "ar"};
    for (int i = 0; i < 3000; ++i) texts.push_back(std::string(stems[i % 7]) + std::to_string(i % 1000));
    RawColumn column = make_column(Name("t"), texts, "de_DE");
    RawTable table(in_locale("de_DE"), {column});
    Env env;
    table.convert_to_locale("sv_SE", &env);
    const std::vector<std::string> sorted = table_strings(table.string_table(0));
    ASSERT_EQ(sorted.size(), 3000u);
    const auto collator = get_collator("sv_SE", StringOrdering::natural);
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        UErrorCode status = U_ZERO_ERROR;
        EXPECT_EQ(collator->compareUTF8(sorted[i - 1], sorted[i], status), UCOL_LESS) << sorted[i - 1] << " " << sorted[i];
    }
    EXPECT_EQ(texts_of(table.column(0)), texts);
}

TEST(RawTable, ConvertToLocaleKeepsSortKeys) {
    // Strings in an alternate order, given by their sort keys: the order follows the keys, and the
    // keys stay with their strings.
    const char *strings[] = {"March", "January", "February"};
    const char *keys[] = {"p3", "p1", "p2"};
    auto **s = static_cast<const char **>(std::malloc(3 * sizeof(char *)));
    auto **k = static_cast<const char **>(std::malloc(3 * sizeof(char *)));
    for (int i = 0; i < 3; ++i) {
        s[i] = ::strdup(strings[i]);
        k[i] = ::strdup(keys[i]);
    }
    RawColumn months(Name("Month"), ColumnType::string_column(1), 3);
    const std::uint8_t cells[] = {0, 1, 2};
    std::memcpy(months.writable_head(), cells, 3);
    months.set_string_table(StringTable(RawStringTable("en_US", 3, StringOwnership::Owned, StringOrdering::natural, s, k)));
    RawTable table(in_locale("en_US"), {months});
    table.convert_to_locale("de_DE", nullptr);
    EXPECT_EQ(table_strings(table.string_table(0)), (std::vector<std::string>{"January", "February", "March"}));
    EXPECT_TRUE(table.string_table(0).has_sort_keys());
    EXPECT_STREQ(table.string_table(0).sort_key(2), "p3");
    EXPECT_EQ(table.string_table(0).find("March"), std::optional<std::uint32_t>(2));
    EXPECT_EQ(texts_of(table.column(0)), (std::vector<std::string>{"March", "January", "February"}));
}

TEST(RawTable, ConvertToLocaleRefusesTablesWithHoles) {
    RawColumn holes(Name("h"), ColumnType::string_column(4), 1);
    std::uint32_t zero = 0;
    std::memcpy(holes.writable_head(), &zero, 4);
    std::map<std::uint32_t, char *> sparse;
    sparse[0] = ::strdup("b");
    sparse[2] = ::strdup("a");
    holes.set_string_table(StringTable(SparseStringTable("en_US", std::move(sparse), StringOrdering::natural)));
    RawTable table(in_locale("en_US"), {holes});
    EXPECT_EQ(internal_message([&] { table.convert_to_locale("de_DE", nullptr); }),
              "Assertion failed: reordered_strings.get()[si]");
    EXPECT_EQ(table.table_properties().locale(), "en_US"); // not updated after a failure
}
