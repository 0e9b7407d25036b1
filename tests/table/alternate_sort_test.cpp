// Alternate sort order: the new string tables, sort keys and cells, the refusals and warnings,
// and that a failure leaves the column as it was.
#include "table/alternate_sort.hpp"

#include "tests/table/table_test_support.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace Vantrel;
using namespace Vantrel::Table;

namespace {

const ColumnType INT32 =
    ColumnType(TypeInterpretation::INTEGER, TypeWidth::FOUR_BYTES, TypeSignedness::SIGNED).with_nulls().with_unknowns();
constexpr std::int32_t NULL32 = std::numeric_limits<std::int32_t>::min() + 1;
constexpr std::int32_t ERROR32 = std::numeric_limits<std::int32_t>::min();

RawColumn ints(const std::string &name, const std::vector<std::int32_t> &values) {
    RawColumn column(Name(name), INT32, static_cast<std::uint32_t>(values.size()));
    std::memcpy(column.writable_head(), values.data(), values.size() * 4);
    return column;
}

std::vector<std::string> strings_of(const RawColumn &column) {
    std::vector<std::string> out;
    for (std::uint32_t i = 0; i < column.string_table().string_count(); ++i) out.push_back(column.string_table().get(i));
    return out;
}

std::vector<std::string> keys_of(const RawColumn &column) {
    std::vector<std::string> out;
    for (std::uint32_t i = 0; i < column.string_table().string_count(); ++i)
        out.push_back(column.string_table().sort_key(i));
    return out;
}

std::vector<std::uint32_t> cells_of(const RawColumn &column) {
    std::vector<std::uint32_t> out(column.row_count());
    std::memcpy(out.data(), column.head(), out.size() * 4);
    return out;
}

std::string texts(const RawColumn &column) {
    std::string out;
    for (std::uint32_t r = 0; r < column.row_count(); ++r) out += column.get_display_string(r, "en_US") + ";";
    return out;
}

std::string min_max(const RawColumn &column) {
    const std::string *min = column.properties().system().find(ColumnProperties::MIN_VALUE_PROPERTY);
    const std::string *max = column.properties().system().find(ColumnProperties::MAX_VALUE_PROPERTY);
    return (min ? *min : "-") + "/" + (max ? *max : "-");
}

Logger quiet() { return Logger(Logger::discard_sink); }

std::string sort_error(RawColumn &column, const RawColumn &sort_column, const WorkingSet *ws = nullptr) {
    try {
        _apply_alternate_sort(column, sort_column, ws, quiet());
    } catch (const VantrelError &e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(AlternateSort, MonthsTakeTheOrderOfTheirNumbers) {
    RawColumn months = make_column(Name("Month"), {"January", "February", "March"}, "en_US");
    ASSERT_EQ(strings_of(months), (std::vector<std::string>{"February", "January", "March"}));
    _apply_alternate_sort(months, ints("Number", {1, 2, 3}), nullptr, quiet());
    EXPECT_EQ(strings_of(months), (std::vector<std::string>{"January", "February", "March"}));
    EXPECT_EQ(keys_of(months), (std::vector<std::string>{"p1", "p2", "p3"}));
    EXPECT_EQ(cells_of(months), (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(min_max(months), "0/2");
    EXPECT_TRUE(months.string_table().has_sort_keys());
    EXPECT_EQ(months.string_table().ordering(), StringOrdering::natural);
}

TEST(AlternateSort, SortKeysOfNegativeNullAndErrorValues) {
    RawColumn column = make_column(Name("c"), {"a", "b", "c", "d", "e"}, "en_US");
    _apply_alternate_sort(column, ints("s", {-1, NULL32, ERROR32, 9, 10}), nullptr, quiet());
    // Negative values, nulls and errors first; numbers by value under natural ordering.
    EXPECT_EQ(strings_of(column), (std::vector<std::string>{"c", "b", "a", "d", "e"}));
    EXPECT_EQ(keys_of(column), (std::vector<std::string>{"m0", "m1", "m9223372036854775807", "p9", "p10"}));
}

TEST(AlternateSort, LexicalWhenTheSortColumnIsNotNatural) {
    RawColumn column = make_column(Name("c"), {"nine", "ten"}, "en_US");
    RawColumn numbers = ints("s", {9, 10});
    numbers.properties().set_natural_sort(false);
    _apply_alternate_sort(column, numbers, nullptr, quiet());
    EXPECT_EQ(column.string_table().ordering(), StringOrdering::lexical);
    EXPECT_EQ(keys_of(column), (std::vector<std::string>{"p10", "p9"}));
    EXPECT_EQ(strings_of(column), (std::vector<std::string>{"ten", "nine"}));
}

TEST(AlternateSort, StringsNoVisitedRowHoldsGetAnEmptySortKey) {
    RawColumn column = make_column(Name("c"), {"x", "y", "z"}, "en_US"); // x 0, y 1, z 2
    RawColumn values = ints("s", {5, 6, 7});
    WorkingSet ws;
    ws.push_back(2);
    _apply_alternate_sort(column, values, &ws, quiet());
    const auto strings = strings_of(column), keys = keys_of(column);
    for (std::size_t i = 0; i < strings.size(); ++i)
        EXPECT_EQ(keys[i], strings[i] == "z" ? "p7" : "") << strings[i];
    // Every row keeps its text, also outside the working set.
    EXPECT_EQ(texts(column), "x;y;z;");
    EXPECT_EQ(min_max(column), "0/2");
}

TEST(AlternateSort, OnlyUsedStringAtIndexZero) {
    RawColumn column = make_column(Name("c"), {"b", "b"}, "en_US");
    _apply_alternate_sort(column, ints("s", {4, 4}), nullptr, quiet());
    EXPECT_EQ(min_max(column), "0/0");
    RawColumn nothing = make_column(Name("c"), {"", ""}, "en_US");
    nothing.properties().system().set(ColumnProperties::MIN_VALUE_PROPERTY, "0");
    _apply_alternate_sort(nothing, ints("s", {NULL32, NULL32}), nullptr, quiet());
    EXPECT_EQ(min_max(nothing), "-/-");
}

TEST(AlternateSort, StringSortColumns) {
    RawColumn column = make_column(Name("code"), {"A", "B"}, "en_US");
    RawColumn names = make_column(Name("name"), {"zulu", "alpha"}, "en_US");
    _apply_alternate_sort(column, names, nullptr, quiet());
    EXPECT_EQ(strings_of(column), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(keys_of(column), (std::vector<std::string>{"alpha", "zulu"}));
    // A null or error sort text only next to the same.
    RawColumn code = make_column(Name("code"), {"A", "B"}, "en_US");
    RawColumn holes = make_column(Name("name"), {"x", ""}, "en_US");
    EXPECT_EQ(sort_error(code, holes),
              "Alternate sort of code on name failed at row 1. NOTE: only null can be treated as null during alternate sort.");
    const std::uint32_t error_index = 0xFFFFFFFE;
    std::memcpy(holes.get_writable_ptr(1), &error_index, 4);
    EXPECT_EQ(sort_error(code, holes),
              "Alternate sort of code on name failed at row 1. NOTE: only unkown can be treated as unkown during "
              "alternate sort.");
}

TEST(AlternateSort, InconsistentSortValuesLeaveTheColumnAsItWas) {
    RawColumn column = make_column(Name("c"), {"x", "x", "y"}, "en_US");
    const RawColumn copy = column;
    const void *head = column.head();
    EXPECT_EQ(sort_error(column, ints("s", {3, 4, 5})),
              "Column \"c\" cannot be alternate sorted on \"s\" because it has inconsistent sort values for value "
              "\"x\": 4 versus 3");
    EXPECT_EQ(column.head(), head);
    EXPECT_TRUE(column.string_table().shares_data_with(copy.string_table()));
    EXPECT_FALSE(column.string_table().has_sort_keys());
    EXPECT_EQ(texts(column), "x;x;y;");
}

TEST(AlternateSort, CopiesSharingTheOldCellsKeepTheirTexts) {
    RawColumn column = make_column(Name("c"), {"a", "b"}, "en_US");
    const RawColumn copy = column;
    _apply_alternate_sort(column, ints("s", {2, 1}), nullptr, quiet());
    EXPECT_EQ(strings_of(column), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(texts(column), "a;b;");
    EXPECT_EQ(texts(copy), "a;b;");
}

TEST(AlternateSort, NullStringWithASortValueIsWarnedAndStaysNull) {
    std::vector<LogEntry> entries;
    Logger logger([&](const Logger &, const LogEntry &e) { entries.push_back(e); });
    RawColumn column = make_column(Name("c"), {"", "a"}, "en_US");
    _apply_alternate_sort(column, ints("s", {7, 1}), nullptr, logger);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, LogLevel::WARNING);
    EXPECT_EQ(entries[0].message,
              "Alternate sort of c on s requested to sort null as non-null on line 0.  This is unsupported, so "
              "sorting as null!");
    EXPECT_TRUE(column.is_null(0));
    // An error string with a real value: the same with two spaces before "requested".
    entries.clear();
    RawColumn unknown = make_column(Name("c"), {"a", "a"}, "en_US");
    const std::uint32_t error_index = 0xFFFFFFFE;
    std::memcpy(unknown.get_writable_ptr(0), &error_index, 4);
    _apply_alternate_sort(unknown, ints("s", {7, 1}), nullptr, logger);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message,
              "Alternate sort of c on s  requested to sort unknown as non-unknown on line 0.  This is unsupported, "
              "so sorting as unknown!");
    EXPECT_TRUE(unknown.is_error(0));
}

TEST(AlternateSort, SortingOnItselfAndPreconditions) {
    RawColumn column = make_column(Name("c"), {"b", "a"}, "en_US");
    const void *head = column.head();
    _apply_alternate_sort(column, column, nullptr, quiet());
    EXPECT_EQ(column.head(), head);
    EXPECT_FALSE(column.string_table().has_sort_keys());
    RawColumn numbers = ints("n", {1, 2});
    EXPECT_EQ(table_test::internal_message([&] { _apply_alternate_sort(numbers, column, nullptr, quiet()); }),
              "Assertion failed: column.type().is_string()");
    RawColumn dbl(Name("d"), ColumnType(TypeInterpretation::DOUBLE, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED), 2);
    EXPECT_EQ(table_test::internal_message([&] { _apply_alternate_sort(column, dbl, nullptr, quiet()); }),
              "Assertion failed: sort_column.type().is_integer() || sort_column.type().is_string()");
    EXPECT_EQ(table_test::internal_message([&] { _apply_alternate_sort(column, ints("s", {1}), nullptr, quiet()); }),
              "Assertion failed: sort_column.row_count() == column.row_count()");
}

TEST(SortByProperties, AppliedAndRemoved) {
    std::vector<RawColumn> columns;
    columns.push_back(make_column(Name("Month"), {"January", "February", "March"}, "en_US"));
    columns.push_back(ints("Number", {1, 2, 3}));
    columns[0].properties().set_sort_by("NUMBER");
    apply_sort_by_properties(columns, quiet());
    EXPECT_EQ(strings_of(columns[0]), (std::vector<std::string>{"January", "February", "March"}));
    EXPECT_EQ(columns[0].properties().system().find(ColumnProperties::SORT_BY_PROPERTY), nullptr);
    // Applying again changes nothing: the property is gone.
    apply_sort_by_properties(columns, quiet());
    EXPECT_EQ(keys_of(columns[0]), (std::vector<std::string>{"p1", "p2", "p3"}));
}

TEST(SortByProperties, Refusals) {
    auto error_of = [](std::vector<RawColumn> &columns) {
        try {
            apply_sort_by_properties(columns, quiet());
        } catch (const VantrelError &e) {
            return std::string(e.what());
        }
        return std::string();
    };
    std::vector<RawColumn> self;
    self.push_back(make_column(Name("Month"), {"a"}, "en_US"));
    self[0].properties().set_sort_by("month");
    EXPECT_EQ(error_of(self), "Column \"month\" cannot be used in its own \"Sort By\" property");

    std::vector<RawColumn> numbers;
    numbers.push_back(ints("n", {1}));
    numbers.push_back(ints("m", {1}));
    numbers[0].properties().set_sort_by("m");
    EXPECT_EQ(error_of(numbers),
              "Column \"n\" cannot use the \"Sort By\" property: Alternate sort can only be applied to string columns");

    std::vector<RawColumn> missing;
    missing.push_back(make_column(Name("Month"), {"a"}, "en_US"));
    missing[0].properties().set_sort_by("Nothing");
    EXPECT_EQ(error_of(missing), "No such column \"Nothing\", referenced in the \"Sort By\" property of column \"Month\"");

    std::vector<RawColumn> doubles;
    doubles.push_back(make_column(Name("Month"), {"a"}, "en_US"));
    doubles.emplace_back(Name("d"), ColumnType(TypeInterpretation::DOUBLE, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED), 1);
    doubles[0].properties().set_sort_by("d");
    EXPECT_EQ(error_of(doubles), "Column \"d\" cannot be used in the \"Sort By\" property of column \"Month\": Sort "
                                 "columns must be integers or strings");
}
