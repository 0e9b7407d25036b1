#include "chunk_table/chunk_table.hpp"

#include "chunk_table/date_chunk_vector.hpp"
#include "chunk_table/double_chunk_vector.hpp"
#include "chunk_table/integer_chunk_vector.hpp"
#include "chunk_table/string_chunk_vector.hpp"

#include "table/column_properties.hpp"
#include "table/detail_table.hpp"

#include "common/file_sink.hpp"

#include "chunk_test_support.hpp"

#include <gtest/gtest.h>

using namespace Vantrel;
using namespace Vantrel::ChunkTable;
using chunk_test::message_of;
using chunk_test::ScratchDirectory;

namespace {

Table::TableProperties with_locale() {
    Table::TableProperties properties;
    properties.system().set(Table::TableProperties::LOCALE_PROPERTY, "en_US");
    return properties;
}

struct Columns {
    std::vector<Name> names;
    std::vector<std::unique_ptr<TypedChunkVector>> data;
    std::vector<Table::ColumnProperties> properties;

    template <class V>
    V &add(const char *name, std::unique_ptr<V> vector) {
        V &ref = *vector;
        names.emplace_back(name);
        data.push_back(std::move(vector));
        properties.emplace_back();
        return ref;
    }
    ChunkTable::ChunkTable table(Table::TableProperties properties_ = with_locale()) {
        return ChunkTable::ChunkTable(std::move(properties_), std::move(names), std::move(data), std::move(properties));
    }
};

const std::string *property(const Table::RawColumn &column, const char *name) {
    return column.properties().system().find(Name(name));
}

TEST(ChunkTable, RefusesATableWithoutLocale) {
    Columns columns;
    EXPECT_EQ(message_of<AssertionFailureError>([&] { columns.table(Table::TableProperties()); }),
              "Assertion failed: table_properties.system().has(Table::TableProperties::LOCALE_PROPERTY)");
}

TEST(ChunkTable, RefusesMismatchedLists) {
    std::vector<Name> names{Name("a"), Name("b")};
    std::vector<std::unique_ptr<TypedChunkVector>> data;
    data.push_back(std::make_unique<IntegerChunkVector>());
    std::vector<Table::ColumnProperties> properties(2);
    EXPECT_EQ(message_of<AssertionFailureError>([&] {
                  ChunkTable::ChunkTable(with_locale(), std::move(names), std::move(data), std::move(properties));
              }),
              "Assertion failed: _data.column_names.size() == _data.column_data.size()");
}

// Every raw column is sized by the first vector: vectors of other lengths would overrun it.
TEST(ChunkTable, RefusesChunkVectorsOfDifferentLengths) {
    Columns columns;
    auto &a = columns.add("a", std::make_unique<IntegerChunkVector>());
    auto &b = columns.add("b", std::make_unique<IntegerChunkVector>());
    for (int i = 0; i < 4; ++i) a.add(i);
    for (int i = 0; i < 5; ++i) b.add(i);
    EXPECT_EQ(message_of<AssertionFailureError>([&] { columns.table(); }),
              "Assertion failed: _data.column_data[i]->size() == row_count");
}

TEST(ChunkTable, ReleaseRefusesVectorsThatGrewAfterConstruction) {
    Columns columns;
    auto &a = columns.add("a", std::make_unique<IntegerChunkVector>());
    auto &b = columns.add("b", std::make_unique<IntegerChunkVector>());
    a.add(1);
    b.add(1);
    auto table = columns.table();
    b.add(2);
    EXPECT_THROW(table.release(Env()), AssertionFailureError);
}

TEST(ChunkTable, TakenApartAndBuiltAgain) {
    Columns columns;
    auto &a = columns.add("a", std::make_unique<IntegerChunkVector>());
    a.add(7);
    auto table = columns.table();
    table.column_properties(0).set_format("0.00");
    ChunkTable::ChunkTable::Parts parts = std::move(table).take_apart();
    EXPECT_EQ(table.column_count(), 0u);
    ASSERT_EQ(parts.column_names.size(), 1u);
    EXPECT_EQ(parts.column_names[0].text(), "a");
    EXPECT_EQ(parts.column_data[0]->size(), 1u);
    EXPECT_EQ(*parts.column_properties[0].system().find(Table::ColumnProperties::FORMAT_PROPERTY), "0.00");
    parts.column_names[0] = Name("b");
    ChunkTable::ChunkTable again(std::move(parts.table_properties), std::move(parts.column_names),
                                 std::move(parts.column_data), std::move(parts.column_properties));
    EXPECT_EQ(again.column_name(0).text(), "b");
    EXPECT_EQ(again.row_count(), 1u);
}

TEST(ChunkTable, NoColumns) {
    Columns columns;
    auto table = columns.table();
    EXPECT_EQ(table.column_count(), 0u);
    EXPECT_EQ(table.row_count(), 0u);
    Table::ReleasedRawTable released = table.release(Env());
    EXPECT_TRUE(released.columns.empty());
    EXPECT_EQ(*released.table_properties.system().find(Table::TableProperties::LOCALE_PROPERTY), "en_US");
}

TEST(ChunkTable, ReleaseFillsRawColumnsOfTheFinalTypes) {
    ScratchDirectory dir;
    Columns columns;
    auto &numbers = columns.add("Numbers", std::make_unique<IntegerChunkVector>());
    auto &names = columns.add("Names", std::make_unique<StringChunkVector>("en_US", StringOrdering::natural, false));
    auto &nothing = columns.add("Nothing", std::make_unique<StringChunkVector>("en_US", StringOrdering::natural, false));
    auto &doubles = columns.add("Ratio", std::make_unique<DoubleChunkVector>());
    auto &dates = columns.add("Day", std::make_unique<DateChunkVector>());
    numbers.setup_cache({dir.string(), 64, 0});
    const char *texts[] = {"pear", "apple", "fig"};
    const std::uint32_t rows = 1000;
    for (std::uint32_t r = 0; r < rows; ++r) {
        if (r == 7)
            numbers.add_null();
        else
            numbers.add(static_cast<std::int64_t>(r) * 100 - 5000);
        names.add(texts[r % 3]);
        nothing.add_null();
        doubles.add(DoubleValue::from_raw(r / 4.0));
        if (r == 3)
            dates.add_null();
        else
            dates.add(DateValue::from_raw(static_cast<std::int32_t>(r) + 70000));
    }
    columns.properties[1].system().set(Name("Custom"), "kept");
    auto table = columns.table();
    EXPECT_EQ(table.row_count(), rows);
    EXPECT_EQ(table.column_type(0).code(), 32 | 16 | 4 | 1);
    EXPECT_EQ(table.column_name(1), Name("names"));
    EXPECT_THROW(table.column_type(5), std::out_of_range);
    EXPECT_EQ(dir.files().size(), 1u);

    Table::ReleasedRawTable released = table.release(Env());
    EXPECT_TRUE(dir.files().empty());
    ASSERT_EQ(released.columns.size(), 5u);
    const Table::RawColumn &n = released.columns[0];
    EXPECT_EQ(n.row_count(), rows);
    EXPECT_EQ(n.type().code(), 32 | 16 | 4 | 1);
    EXPECT_TRUE(n.get_integer(7).is_null());
    EXPECT_EQ(n.get_integer(999).value(), 94900);
    EXPECT_EQ(*property(n, "_min_value"), "-5000");
    EXPECT_EQ(*property(n, "_max_value"), "94900");

    const Table::RawColumn &s = released.columns[1];
    EXPECT_EQ(s.name(), Name("Names"));
    EXPECT_EQ(s.string_table().string_count(), 3u);
    EXPECT_STREQ(s.string_table().get(0), "apple");
    EXPECT_STREQ(s.string_table().get(2), "pear");
    for (std::uint32_t r = 0; r < rows; ++r) ASSERT_EQ(s.get_string(r).to_string(), texts[r % 3]) << r;
    EXPECT_EQ(*s.properties().system().find(Name("Custom")), "kept");
    EXPECT_EQ(*property(s, "_min_value"), "0");
    EXPECT_EQ(*property(s, "_max_value"), "2");

    const Table::RawColumn &empty = released.columns[2];
    EXPECT_EQ(empty.string_table().string_count(), 0u);
    EXPECT_TRUE(empty.is_null(0));
    EXPECT_EQ(property(empty, "_min_value"), nullptr);

    const Table::RawColumn &d = released.columns[3];
    EXPECT_EQ(d.get_double(999).value(), 999 / 4.0);
    EXPECT_EQ(property(d, "_min_value"), nullptr);

    const Table::RawColumn &day = released.columns[4];
    EXPECT_EQ(day.type().code(), 160 | 16 | 4 | 1);
    EXPECT_TRUE(day.is_null(3));
    EXPECT_EQ(*property(day, "_min_value"), "70000");

    // The names and properties stay with the chunk table.
    EXPECT_EQ(table.column_name(0), Name("Numbers"));
    EXPECT_EQ(*table.column_properties(1).system().find(Name("Custom")), "kept");
}

// A column ordered by another column takes that order when released.
TEST(ChunkTable, ReleaseAppliesTheSortByProperty) {
    Columns columns;
    auto &months = columns.add("Month", std::make_unique<StringChunkVector>("en_US", StringOrdering::natural, false));
    auto &numbers = columns.add("Number", std::make_unique<IntegerChunkVector>());
    const std::pair<const char *, int> rows[] = {{"March", 3}, {"January", 1}, {"February", 2}, {"January", 1}};
    for (const auto &[month, number] : rows) {
        months.add(month);
        numbers.add(number);
    }
    columns.properties[0].set_sort_by("Number");
    Table::ReleasedRawTable released = columns.table().release(Env());
    const Table::RawColumn &m = released.columns[0];
    EXPECT_STREQ(m.string_table().get(0), "January");
    EXPECT_STREQ(m.string_table().get(1), "February");
    EXPECT_STREQ(m.string_table().get(2), "March");
    EXPECT_EQ(m.get_string(0).to_string(), "March");
    EXPECT_EQ(m.get_string(2).to_string(), "February");
    EXPECT_FALSE(m.properties().system().has(Table::ColumnProperties::SORT_BY_PROPERTY));
}

struct WrittenFile {
    ScratchDirectory dir;
    std::string path = (dir.path() / "out.ledra").string();
};

TEST(ChunkTable, WriteDetailStreamsTheChunksIntoALedraFile) {
    WrittenFile file;
    ScratchDirectory cache;
    Columns columns;
    auto &numbers = columns.add("Numbers", std::make_unique<IntegerChunkVector>());
    auto &names = columns.add("Names", std::make_unique<StringChunkVector>("en_US", StringOrdering::natural, false));
    auto &codes = columns.add("Code", std::make_unique<StringChunkVector>("en_US", StringOrdering::natural, true));
    auto &ratios = columns.add("Ratio", std::make_unique<DoubleChunkVector>());
    auto &nulls = columns.add("Nothing", std::make_unique<IntegerChunkVector>());
    numbers.setup_cache({cache.string(), 64, 0});
    names.setup_cache({cache.string(), 64, 0});
    const std::uint32_t rows = 500;
    const char *texts[] = {"b", "a", "c"};
    for (std::uint32_t r = 0; r < rows; ++r) {
        if (r == 1)
            numbers.add_null();
        else
            numbers.add(r == 0 ? 5 : static_cast<std::int64_t>(r) - 3);
        names.add(texts[r % 3]);
        codes.add("code " + std::to_string(rows - r));
        ratios.add(DoubleValue::from_raw(r * 0.5));
        nulls.add_null();
    }
    EXPECT_EQ(cache.files().size(), 2u);
    auto table = columns.table();
    Env env;
    bool done = false;
    std::size_t cache_files_at_completion = 99;
    {
        IO::FileSink sink(file.path);
        table.write_detail(sink, env, Table::NameStringMap(), "out.ledra", false, false, std::nullopt, [&] {
            done = true;
            cache_files_at_completion = cache.files().size();
        });
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(cache_files_at_completion, 0u);

    Table::DetailTable detail(file.path, nullptr, Logger());
    ASSERT_EQ(detail.column_count(), 5u);
    ASSERT_EQ(detail.row_count(), rows);
    const Table::RawColumn &n = detail.column(0);
    EXPECT_EQ(n.get_integer(0).value(), 5);
    EXPECT_TRUE(n.get_integer(1).is_null());
    EXPECT_EQ(n.get_integer(499).value(), 496);
    EXPECT_EQ(*property(n, "_min_value"), "-1");
    EXPECT_EQ(*property(n, "_max_value"), "496");
    EXPECT_EQ(*table.column_properties(0).system().find(Name("_min_value")), "-1");

    const Table::RawColumn &s = detail.column(1);
    EXPECT_EQ(s.string_table().string_count(), 3u);
    for (std::uint32_t r = 0; r < rows; ++r) ASSERT_EQ(s.get_string(r).to_string(), texts[r % 3]) << r;
    EXPECT_EQ(*property(s, "_max_value"), "2");

    const Table::RawColumn &u = detail.column(2);
    EXPECT_EQ(u.string_table().string_count(), rows);
    EXPECT_STREQ(u.string_table().get(0), "code 1");
    EXPECT_EQ(u.get_string(0).to_string(), "code 500");

    const Table::RawColumn &d = detail.column(3);
    EXPECT_EQ(d.get_double(7).value(), 3.5);
    EXPECT_EQ(property(d, "_min_value"), nullptr);

    EXPECT_EQ(property(detail.column(4), "_min_value"), nullptr);
    EXPECT_TRUE(detail.column(4).is_null(499));
}

TEST(ChunkTable, WriteDetailOfNoColumnsAndWithoutCompletion) {
    WrittenFile file;
    ScratchDirectory cache;
    {
        Columns none;
        auto table = none.table();
        Env env;
        IO::FileSink sink(file.path);
        table.write_detail(sink, env, Table::NameStringMap(), "empty", false, false, std::nullopt, {});
        Table::DetailTable detail(file.path, nullptr, Logger());
        EXPECT_EQ(detail.column_count(), 0u);
        EXPECT_EQ(detail.row_count(), 0u);
    }
    // Without a completion function the cache files stay until the table goes.
    Columns columns;
    auto &numbers = columns.add("Numbers", std::make_unique<IntegerChunkVector>());
    numbers.setup_cache({cache.string(), 64, 0});
    for (int i = 0; i < 300; ++i) numbers.add(i);
    {
        auto table = columns.table();
        Env env;
        IO::FileSink sink(file.path);
        table.write_detail(sink, env, Table::NameStringMap(), "numbers", false, false, std::nullopt, {});
        EXPECT_EQ(cache.files().size(), 1u);
    }
    EXPECT_TRUE(cache.files().empty());
}

// A failing string preparation leaves before the writer runs: nothing is written.
TEST(ChunkTable, WriteDetailFailsBeforeWritingWhenAUniqueColumnRepeats) {
    WrittenFile file;
    Columns columns;
    auto &codes = columns.add("Code", std::make_unique<StringChunkVector>("en_US", StringOrdering::natural, true));
    codes.add("x");
    codes.add("x");
    auto table = columns.table();
    Env env;
    {
        IO::FileSink sink(file.path);
        EXPECT_EQ(message_of([&] {
                      table.write_detail(sink, env, Table::NameStringMap(), "codes", false, false, std::nullopt, {});
                  }),
                  "Column was declared as unique but actually isn't unique. At least string \"x\" occurs more than "
                  "once.");
    }
    EXPECT_FALSE(std::filesystem::exists(file.path));
}

} // namespace
