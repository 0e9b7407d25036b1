// Table hashes: the digests of empty input, the four phases fed in order (checked against a
// hash built by hand, and the BLAKE2b-512 digest against Python's hashlib), and what changes
// a hash and what does not.
#include "tests/table/ledra_test_support.hpp"
#include "tests/table/table_test_support.hpp"

#include "table/calendar/custom_calendar.hpp"
#include "table/raw_table.hpp"
#include "table/table_calendar_table.hpp"
#include "table/table_hash.hpp"

#include "common/blake3.hpp"

using namespace ledra_test;

namespace {

const ColumnType INT32 = ColumnType(TypeInterpretation::INTEGER, TypeWidth::FOUR_BYTES, TypeSignedness::SIGNED);

RawColumn int_column(const std::string &name, const std::vector<std::int32_t> &values) {
    RawColumn column{Name(name), INT32, static_cast<std::uint32_t>(values.size())};
    std::memcpy(column.writable_head(), values.data(), values.size() * 4);
    return column;
}

std::string digest_bytes(const Blake3Hasher &h) {
    const auto d = h.finalize();
    return std::string(reinterpret_cast<const char *>(d.data()), d.size());
}

std::string column_digest(const std::string &name, const std::string &cells, std::uint16_t code) {
    Blake3Hasher h;
    h.update(name);
    h.update(cells);
    h.update(&code, 2);
    return digest_bytes(h);
}

std::string python_blake2b(const std::string &bytes) {
    const std::string in = new_path("blake2_in"), out = in + ".out";
    write_bytes(in, bytes);
    const std::string command = python() + " -c \"import hashlib,sys; print(hashlib.blake2b(open(sys.argv[1],'rb')"
                                           ".read()).hexdigest(), end='')\" " + in + " > " + out;
    EXPECT_EQ(std::system(command.c_str()), 0);
    return read_bytes(out);
}

} // namespace

TEST(TableHash, EmptyTableHashesEmptyInput) {
    RawTable empty;
    EXPECT_EQ(hash_table(empty, false, 6), "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262");
    EXPECT_EQ(hash_table(empty, false, 5), hash_table(empty, false, 6));
    EXPECT_EQ(hash_table(empty, false, 4),
              "786a02f742015903c6c6fd852552d272912f4740e15847618a86e217f71f5419d25e1031afee585313896444934eb04b903a6"
              "85b1448b755d56f701afe9be2ce");
    EXPECT_EQ(hash_table(empty, true, 0).size(), 128u);
}

TEST(TableHash, PhasesInOrderAgainstAHashBuiltByHand) {
    RawTable table(locale_properties());
    table.add_column(int_column("Sales", {1, -2}));
    table.add_column(make_column(Name("Fruit"), {"pear", "apple"}, "en_US"));
    const std::string cells = cells_of<std::int32_t>({1, -2});
    const std::string fruit_cells = cells_of<std::uint32_t>({1, 0});
    const std::uint16_t string_code = table.column_type(1).code();

    Blake3Hasher strings;
    strings.update(std::string("apple\0pear\0", 11));
    Blake3Hasher main;
    main.update(column_digest("Sales", cells, INT32.code()));
    main.update(column_digest("Fruit", fruit_cells, string_code));
    main.update(digest_bytes(strings));
    EXPECT_EQ(hash_table_blake3(table, false, 6), to_hex(main.finalize()));

    // BLAKE2b-512: name, code, cells straight into the digest, then the strings.
    const std::uint16_t int_code = INT32.code();
    std::string fed = "Sales" + std::string(reinterpret_cast<const char *>(&int_code), 2) + cells;
    fed += "Fruit" + std::string(reinterpret_cast<const char *>(&string_code), 2) + fruit_cells;
    fed += std::string("apple\0pear\0", 11);
    EXPECT_EQ(hash_table_blake2(table, false, 4), python_blake2b(fed));
    EXPECT_EQ(hash_table(table, true, 4), python_blake2b(fed)); // hash_table leaves properties out
}

TEST(TableHash, WhatChangesAHash) {
    auto make = [](const std::string &name) {
        RawTable table(locale_properties());
        table.add_column(int_column(name, {1, 2}));
        table.add_column(make_column(Name("a"), {"x", "y"}, "en_US"));
        table.add_column(RawColumn(table.column(1)));
        table.rename_column(2, Name("b"));
        return table;
    };
    RawTable sales = make("Sales");
    EXPECT_NE(hash_table(sales, false, 6), hash_table(make("SALES"), false, 6));
    EXPECT_NE(hash_table(sales, false, 4), hash_table(make("SALES"), false, 4));

    // A shared raw string table counts once; an equal copy counts again.
    RawTable copied = make("Sales");
    copied.unshare_string_tables();
    EXPECT_NE(hash_table(sales, false, 6), hash_table(copied, false, 6));

    // Properties only when asked for, and never the build time of the table.
    RawTable described = make("Sales");
    described.table_properties().system().set(Name("Description"), "d");
    EXPECT_EQ(hash_table_blake3(sales, false, 6), hash_table_blake3(described, false, 6));
    EXPECT_NE(hash_table_blake3(sales, true, 6), hash_table_blake3(described, true, 6));
    RawTable stamped = make("Sales");
    stamped.table_properties().set_build_timestamp("2024-05-05");
    EXPECT_EQ(hash_table_blake3(sales, true, 6), hash_table_blake3(stamped, true, 6));
    EXPECT_EQ(hash_table_blake2(sales, true, 4), hash_table_blake2(stamped, true, 4));
    RawTable labelled = make("Sales");
    labelled.column(0).properties().set_label("L");
    EXPECT_NE(hash_table_blake3(sales, true, 6), hash_table_blake3(labelled, true, 6));
}

TEST(TableHash, SortKeysAreHashedAndMustBePresent) {
    auto keyed = [](const char *second_key) {
        auto **strings = static_cast<const char **>(std::malloc(2 * sizeof(char *)));
        auto **keys = static_cast<const char **>(std::malloc(2 * sizeof(char *)));
        strings[0] = strdup("a");
        strings[1] = strdup("b");
        keys[0] = strdup("p1");
        keys[1] = second_key ? strdup(second_key) : nullptr;
        RawColumn column(Name("s"), ColumnType::string_column(4), 2,
                         StringTable(RawStringTable("en_US", 2, StringOwnership::Owned, StringOrdering::natural,
                                                    strings, keys)));
        const std::uint32_t cells[2] = {0, 1};
        std::memcpy(column.writable_head(), cells, sizeof cells);
        RawTable table(locale_properties());
        table.add_column(std::move(column));
        return table;
    };
    EXPECT_NE(hash_table(keyed("p2"), false, 6), hash_table(keyed("p3"), false, 6));
    EXPECT_EQ(table_test::internal_message([&] { hash_table(keyed(nullptr), false, 6); }), "null sort key");
    EXPECT_EQ(table_test::internal_message([&] { hash_table(keyed(nullptr), false, 4); }), "null sort key");
}

TEST(TableHash, FileCalendarsAddTheirTableHashOnce) {
    // A calendar table stored as a file, read back through a file calendar.
    using M = Calendar::MemoryCalendarTable;
    std::vector<DateValue> dates;
    std::vector<std::int64_t> years;
    for (int y = 2020; y <= 2024; ++y) {
        dates.push_back(DateValue::from_date_internal(y, 1, 1));
        years.push_back(y);
    }
    M source({M::date_column("Date", dates), M::integer_column("Year", years, 4)}, 5);
    std::vector<ColumnToWrite> columns;
    for (std::uint32_t c = 0; c < 2; ++c)
        columns.push_back(column_to_write(source.column_name(c), ColumnType(source.column_type_code(c)),
                                          std::string(reinterpret_cast<const char *>(source.column_cells(c)), 20)));
    const std::string path = new_path("year_table");
    write_file(path, 5, columns, locale_properties());
    auto calendar = std::make_shared<const Calendar::FileCalendar>(
        "years", path, stored_calendar_table_opener(nullptr, quiet_logger()), Calendar::PeriodElement::YEAR);

    const ColumnType period(ColumnType::period_column(4, TypeSignedness::SIGNED).code(), calendar);
    auto period_column = [&](const std::string &name) {
        RawColumn column(Name(name), period, 1);
        const std::int32_t cell = 2;
        std::memcpy(column.writable_head(), &cell, 4);
        return column;
    };
    RawTable one(locale_properties()), two(locale_properties());
    one.add_column(period_column("p"));
    two.add_column(period_column("p"));
    two.add_column(period_column("q"));

    const std::string nested = hash_table(DetailTable(path, nullptr, quiet_logger()), false, 6);
    EXPECT_EQ(calendar_hash_text(*calendar, 6), calendar->describe() + nested);
    const std::string cell = cells_of<std::int32_t>({2});
    Blake3Hasher main;
    main.update(calendar->describe() + nested);
    main.update(column_digest("p", cell, period.code()));
    main.update(column_digest("q", cell, period.code()));
    EXPECT_EQ(hash_table(two, false, 6), to_hex(main.finalize()));
    EXPECT_NE(hash_table(one, false, 6), hash_table(two, false, 6));
    // Version 4 hashes the nested table with BLAKE2b-512 too.
    EXPECT_EQ(calendar_hash_text(*calendar, 4).size(), calendar->describe().size() + 128);
}
