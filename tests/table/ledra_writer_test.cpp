// Writing Ledra files: the writer's refusals, the checks of cell writers and string tables, the
// content hash and the unchanged-file rule, the diagnostics, and write_detail.
#include "tests/table/ledra_test_support.hpp"
#include "tests/table/table_test_support.hpp"

#include "table/raw_table.hpp"

#include <sys/stat.h>

#include <filesystem>

using namespace ledra_test;

namespace {

const ColumnType INT32 = ColumnType(TypeInterpretation::INTEGER, TypeWidth::FOUR_BYTES, TypeSignedness::SIGNED);
const ColumnType STRING32 = ColumnType::string_column(4);

ino_t inode_of(const std::string &path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_ino;
}

// The text of what write_file raises; "" when it succeeds.
std::string write_error(const std::string &path, unsigned rows, const std::vector<ColumnToWrite> &columns,
                        const TableProperties &properties = locale_properties()) {
    return error_text([&] { write_file(path, rows, columns, properties); });
}

std::vector<std::string> temporary_files() {
    std::vector<std::string> found;
    for (const auto &entry : std::filesystem::directory_iterator(stream_test::scratch_dir()))
        if (entry.path().filename().string().find(".tmp-") != std::string::npos) found.push_back(entry.path());
    return found;
}

RawStringTable strings(const std::vector<std::string> &texts, StringOrdering ordering = StringOrdering::natural) {
    RawStringTable table(texts, "en_US");
    table.ordering = ordering;
    return table;
}

} // namespace

TEST(LedraWriter, RefusesColumnNamesThatDifferOnlyInLetterCase) {
    const std::string path = new_path("twins");
    write_bytes(path, "old content");
    const std::string text = write_error(path, 1,
                                         {column_to_write("Sales", INT32, cells_of<std::int32_t>({1})),
                                          column_to_write("SALES", INT32, cells_of<std::int32_t>({2}))});
    EXPECT_EQ(text, "[internal error] Assertion failed: columns_seen.insert(columns_to_write[ci].name.upper()).second");
    EXPECT_EQ(read_bytes(path), "old content");
    EXPECT_TRUE(temporary_files().empty());
}

TEST(LedraWriter, RefusesStringTablesOutOfOrder) {
    const RawStringTable backwards = strings({"b", "a"});
    const std::string cells = cells_of<std::uint32_t>({0, 1});
    EXPECT_EQ(write_error(new_path("order"), 2, {column_to_write("X", STRING32, cells, &backwards)}),
              "[internal error] Bad string table in column \"X\": \"b\" does not sort before \"a\"");
    EXPECT_EQ(write_error(new_path("order"), 2,
                          {column_to_write("X", STRING32, cells, &backwards),
                           column_to_write("Y", STRING32, cells, &backwards)}),
              "[internal error] Bad string table in columns \"X\",\"Y\": \"b\" does not sort before \"a\"");
    // Case-insensitive ordering: equal ignoring case is not "before".
    const RawStringTable twins = strings({"a", "A"}, StringOrdering::case_insensitive);
    EXPECT_EQ(write_error(new_path("order"), 2, {column_to_write("X", STRING32, cells, &twins)}),
              "[internal error] Bad string table in column \"X\": \"a\" does not sort before \"A\"");
    // Case variants in byte order are in order.
    const RawStringTable variants = strings({"A", "a"}, StringOrdering::case_insensitive);
    EXPECT_EQ(write_error(new_path("order"), 2, {column_to_write("X", STRING32, cells, &variants)}), "");
    const RawStringTable folded = strings({"a", "B"}, StringOrdering::case_insensitive);
    EXPECT_EQ(write_error(new_path("order"), 2, {column_to_write("X", STRING32, cells, &folded)}), "");
    // Natural ordering: strings the collator finds equal pass only in bytewise order.
    const std::string composed = "\xC3\xA9", decomposed = "e\xCC\x81";
    const RawStringTable bytewise = strings({decomposed, composed});
    EXPECT_EQ(write_error(new_path("order"), 2, {column_to_write("X", STRING32, cells, &bytewise)}), "");
    const RawStringTable reversed = strings({composed, decomposed});
    EXPECT_NE(write_error(new_path("order"), 2, {column_to_write("X", STRING32, cells, &reversed)}), "");
    // Natural ordering compares digit runs by value.
    const RawStringTable numbered = strings({"file2", "file10"});
    EXPECT_EQ(write_error(new_path("order"), 2, {column_to_write("X", STRING32, cells, &numbered)}), "");
}

TEST(LedraWriter, StringTableRules) {
    const RawStringTable none = strings({});
    // An empty table in a file without rows: ten bytes of block content.
    const std::string path = new_path("empty_table");
    write_file(path, 0, {column_to_write("X", STRING32, "", &none)}, locale_properties());
    DetailTable table(path, nullptr, quiet_logger());
    EXPECT_EQ(table.section_sizes()[3], (std::pair<std::string, std::int64_t>("strings", 8 + 8 + 4 + 8 + 10 + 4)));
    // Rows but no strings, unless the type allows nulls or errors.
    const std::string all_null = cells_of<std::uint32_t>({0xFFFFFFFF});
    EXPECT_EQ(write_error(new_path("no_strings"), 1, {column_to_write("X", STRING32, all_null, &none)}),
              "[internal error] Assertion failed: c.string_table->string_count() > 0 || row_count == 0 || "
              "c.type.is_nullable() || c.type.is_unknowable()");
    EXPECT_EQ(write_error(new_path("no_strings"), 1, {column_to_write("X", STRING32.with_nulls(), all_null, &none)}), "");
    const RawStringTable three = strings({"a", "b", "c"});
    EXPECT_EQ(write_error(new_path("more_strings"), 2,
                          {column_to_write("X", STRING32, cells_of<std::uint32_t>({0, 1}), &three)}),
              "[internal error] Assertion failed: c.string_table->string_count() <= row_count");
}

TEST(LedraWriter, SharedStringTableIsStoredOnce) {
    const RawStringTable shared = strings({"a", "b"});
    const RawStringTable own = strings({"a", "b"});
    const std::string cells = cells_of<std::uint32_t>({0, 1});
    const std::string path = new_path("shared");
    write_file(path, 2,
               {column_to_write("X", STRING32, cells, &shared), column_to_write("n", INT32, cells_of<std::int32_t>({1, 2})),
                column_to_write("Y", STRING32, cells, &shared), column_to_write("Z", STRING32, cells, &own)},
               locale_properties());
    auto [status, output] = run_reader(path, R"({"string_table_index": [0, 0, 1]})");
    EXPECT_EQ(status, 0) << output;
    DetailTable table(path, nullptr, quiet_logger());
    EXPECT_TRUE(table.column(0).string_table().shares_data_with(table.column(2).string_table()));
    EXPECT_FALSE(table.column(0).string_table().shares_data_with(table.column(3).string_table()));
}

TEST(LedraWriter, WriterPreconditions) {
    const std::string cells = cells_of<std::int32_t>({1});
    TableProperties no_locale;
    EXPECT_EQ(write_error(new_path("pre"), 1, {column_to_write("n", INT32, cells)}, no_locale),
              "[internal error] Assertion failed: !table_properties.locale().empty()");
    const ColumnType period = ColumnType::period_column(4, TypeSignedness::SIGNED);
    EXPECT_EQ(write_error(new_path("pre"), 1, {column_to_write("p", period, cells)}),
              "[internal error] Assertion failed: calp");
    ColumnProperties sparse;
    sparse.set_string_table_may_be_sparse();
    EXPECT_EQ(write_error(new_path("pre"), 1, {column_to_write("n", INT32, cells, nullptr, &sparse)}),
              "[internal error] Assertion failed: c.column_properties == nullptr || "
              "!c.column_properties->string_table_may_be_sparse()");
}

// A row count that no reader accepts is refused before anything is written; the largest
// readable count is written and reads back.
TEST(LedraWriter, RowCountsReadersRefuseAreNotWritten) {
    const std::string path = new_path("too_many_rows");
    write_bytes(path, "old content");
    for (unsigned rows : {0xFFFFFFFDu, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(rows);
        EXPECT_EQ(write_error(path, rows, {}),
                  "Cannot write " + std::to_string(rows) + " rows to " + path + ": a Ledra holds at most 4294967292 rows");
        EXPECT_EQ(read_bytes(path), "old content");
    }
    EXPECT_EQ(write_error(path, 0xFFFFFFFCu, {}), "");
    const std::string bytes = read_bytes(path);
    ASSERT_GE(bytes.size(), 24u);
    std::uint64_t stored = 0;
    std::memcpy(&stored, bytes.data() + 16, sizeof stored);
    EXPECT_EQ(stored, 0xFFFFFFFCu);
    DetailTable table(path, nullptr, quiet_logger());
    EXPECT_EQ(table.column_count(), 0u);
}

TEST(LedraWriter, CellWritersMustWriteExactlyTheirCells) {
    const std::string path = new_path("cell_count");
    write_bytes(path, "old content");
    ColumnToWrite shortfall = column_to_write("n", INT32, cells_of<std::int32_t>({1}));
    EXPECT_EQ(write_error(path, 2, {shortfall}),
              "[internal error] the cell writer of column \"n\" wrote 4 of the 8 bytes of its cells");
    ColumnToWrite overrun = column_to_write("n", INT32, cells_of<std::int32_t>({1, 2, 3}));
    EXPECT_EQ(write_error(path, 2, {overrun}),
              "[internal error] the cell writer of column \"n\" wrote more than the 8 bytes reserved for it");
    // Small writes that overrun are stopped before they reach the buffer.
    ColumnToWrite small = column_to_write("n", INT32, "");
    small.write_cells = [](BytesWriters &out) {
        for (std::uint32_t i = 0; i < 3; ++i) out.write_u32(&i);
    };
    EXPECT_EQ(write_error(path, 2, {small}),
              "[internal error] the cell writer of column \"n\" wrote more than the 8 bytes reserved for it");
    EXPECT_EQ(read_bytes(path), "old content");
}

TEST(LedraWriter, CellWriterMayChangeItsColumnType) {
    std::vector<ColumnToWrite> columns = {column_to_write("n", INT32.with_nulls(), "")};
    columns[0].write_cells = [&columns](BytesWriters &out) {
        const std::int32_t values[2] = {4, 5};
        out.write_bytes(sizeof values, values);
        columns[0].type = columns[0].type.as_non_nullable(); // no null was written
    };
    const std::string path = new_path("type_change");
    write_file(path, 2, columns, locale_properties());
    DetailTable table(path, nullptr, quiet_logger());
    EXPECT_EQ(table.column(0).type(), INT32);
    auto [status, output] = run_reader(
        path, "{\"columns\": [{\"name\": \"n\", \"code\": " + std::to_string(INT32.code()) +
                  ", \"cells\": [4, 5]}], \"calendar_descriptions\": []}");
    EXPECT_EQ(status, 0) << output;
}

TEST(LedraWriter, UnchangedContentLeavesTheFileInPlace) {
    const RawStringTable fruit = strings({"apple", "pear"});
    TableProperties properties = locale_properties();
    properties.set_build_timestamp("2024-01-01 10:00");
    const std::vector<ColumnToWrite> columns = {
        column_to_write("fruit", STRING32, cells_of<std::uint32_t>({1, 0}), &fruit),
        column_to_write("n", INT32, cells_of<std::int32_t>({1, 2}))};
    const std::string path = new_path("unchanged");
    const std::string first = write_file(path, 2, columns, properties);
    const std::string hash = file_hash(path);
    const ino_t inode = inode_of(path);

    // Same content, a new build time: the old file stays, the callback still runs.
    properties.set_build_timestamp("2024-02-02 11:00");
    bool called = false;
    WriteOptions same;
    same.existing_hash = hash;
    same.on_done = [&] { called = true; };
    EXPECT_EQ(write_file(path, 2, columns, properties, same), first);
    EXPECT_TRUE(called);
    EXPECT_EQ(inode_of(path), inode);
    EXPECT_TRUE(temporary_files().empty());

    // Another existing hash: the file is replaced.
    WriteOptions other;
    other.existing_hash = std::string(64, '0');
    EXPECT_NE(write_file(path, 2, columns, properties, other), first);
    EXPECT_NE(inode_of(path), inode);
    EXPECT_EQ(file_hash(path), hash);
}

// A rebuild that changes any stored byte other than the version, the build time and the
// diagnostics must not be taken for the same content.
TEST(LedraWriter, ContentHashCoversEveryStoredByte) {
    auto hash_of = [](unsigned rows, const std::vector<ColumnToWrite> &columns, const TableProperties &properties) {
        const std::string path = new_path("hash");
        write_file(path, rows, columns, properties);
        return file_hash(path);
    };
    const TableProperties properties = locale_properties();
    const std::string cells = cells_of<std::uint32_t>({0, 1});

    const RawStringTable natural = strings({"a", "b"}, StringOrdering::natural);
    const RawStringTable lexical = strings({"a", "b"}, StringOrdering::lexical);
    EXPECT_NE(hash_of(2, {column_to_write("X", STRING32, cells, &natural)}, properties),
              hash_of(2, {column_to_write("X", STRING32, cells, &lexical)}, properties));

    Calendar::CalendarManager plain, formatted;
    formatted.lookup(Name("Standard")).set_period_format(Calendar::PeriodElement::YEAR_MONTH, "MM/YYYY");
    const auto code = ColumnType::period_column(4, TypeSignedness::SIGNED).code();
    auto month_column = [&](Calendar::CalendarManager &m) {
        return column_to_write(
            "p", ColumnType(code, m.lookup(Name("Standard")).period_calendar(Calendar::PeriodElement::YEAR_MONTH)),
            cells_of<std::int32_t>({1, 2}));
    };
    EXPECT_EQ(month_column(plain).type.period_calendar()->describe(),
              month_column(formatted).type.period_calendar()->describe());
    EXPECT_NE(hash_of(2, {month_column(plain)}, properties), hash_of(2, {month_column(formatted)}, properties));

    // The row count of a table without columns, and property maps whose texts run together.
    EXPECT_NE(hash_of(1, {}, properties), hash_of(2, {}, properties));
    TableProperties ab = properties, a_b = properties;
    ab.custom().set(Name("ab"), "c");
    a_b.custom().set(Name("a"), "bc");
    EXPECT_NE(hash_of(0, {}, ab), hash_of(0, {}, a_b));

    // Sort keys: strings {a, b} without keys against {a} with the key "b".
    const char *one[] = {strdup("a")};
    const char *key[] = {strdup("b")};
    auto **one_array = static_cast<const char **>(std::malloc(sizeof one));
    auto **key_array = static_cast<const char **>(std::malloc(sizeof key));
    std::memcpy(one_array, one, sizeof one);
    std::memcpy(key_array, key, sizeof key);
    RawStringTable keyed("en_US", 1, StringOwnership::Owned, StringOrdering::natural, one_array, key_array);
    EXPECT_NE(hash_of(2, {column_to_write("X", STRING32, cells_of<std::uint32_t>({0, 0}), &keyed)}, properties),
              hash_of(2, {column_to_write("X", STRING32, cells_of<std::uint32_t>({0, 0}), &natural)}, properties));
}

TEST(LedraWriter, DiagnosticsHoldTheHashAndTheBuildLogWithoutSecrets) {
    Env env(quiet_logger());
    env.logger.info("Connecting with DSN=sales;UID=builder;PWD=hunter2");
    env.logger.info("Fetching postgres://builder:s3cret@db.example/sales");
    NameStringMap diagnostics;
    diagnostics.set(Name("HASH"), "stale");
    diagnostics.set(Name("Builder"), "nightly");
    const std::string path = new_path("diagnostics");
    {
        IO::FileSink sink(path);
        write_detail_helper(1, path, {column_to_write("n", INT32, cells_of<std::int32_t>({9}))}, locale_properties(),
                            diagnostics, true, false, std::nullopt, sink, env, {}, env.logger);
    }
    DetailTable table(path, nullptr, quiet_logger());
    const auto entries = table.diagnostics();
    EXPECT_EQ(entries.size(), 3u);
    EXPECT_EQ(diagnostic(table, "Builder"), "nightly");
    const std::string hash = diagnostic(table, "hash");
    EXPECT_EQ(hash.size(), 64u);
    EXPECT_EQ(hash.find_first_not_of("0123456789abcdef"), std::string::npos);
    const std::string log = diagnostic(table, "log");
    EXPECT_NE(log.find("Writing 1 row and 1 column to " + path + "..."), std::string::npos) << log;
    EXPECT_NE(log.find("Connecting with DSN=sales;UID=builder;PWD=***"), std::string::npos) << log;
    EXPECT_NE(log.find("postgres://builder:***@db.example/sales"), std::string::npos) << log;
    EXPECT_EQ(log.find("hunter2"), std::string::npos);
    EXPECT_EQ(log.find("s3cret"), std::string::npos);
    // The build's own logger keeps the text as it was logged.
    EXPECT_NE(env.logger.text().find("hunter2"), std::string::npos);

    bool raw_summary = false;
    for (const LogEntry &entry : env.logger.entries())
        if (entry.level == LogLevel::RAW && entry.message.rfind("Finished in ", 0) == 0 &&
            entry.message.find(" seconds with 0 warnings and 0 errors") != std::string::npos)
            raw_summary = true;
    EXPECT_TRUE(raw_summary);
}

TEST(LedraWriter, TimersNameTheSections) {
    const RawStringTable fruit = strings({"apple", "pear"});
    const std::string path = new_path("timers");
    const auto names = table_test::timer_names([&] {
        write_file(path, 2, {column_to_write("fruit", STRING32, cells_of<std::uint32_t>({1, 0}), &fruit)},
                   locale_properties());
    });
    for (const std::string &expected : std::vector<std::string>{"Wrote 1 column", "Making sure string table is ordered correctly",
                                       "Wrote 1 string table", "Derived column statistics and wrote properties",
                                       "Flushing data", "Wrote " + path})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
}

// ---------------------------------------------------------------------------------------------
// BufferingWriter

TEST(BufferingWriter, SmallHintReachesTheFlushOnce) {
    std::vector<std::uint64_t> pieces;
    BufferingWriter writer(15, [&](const std::uint8_t *, std::uint64_t n) { pieces.push_back(n); });
    const std::uint8_t a = 1;
    const std::uint16_t b = 2;
    const std::uint32_t c = 3;
    const std::uint64_t d = 4;
    writer.write_u8(&a);
    writer.write_u16(&b);
    writer.write_u32(&c);
    writer.write_u64(&d);
    EXPECT_TRUE(pieces.empty());
    EXPECT_EQ(table_test::internal_message([&] { writer.write_u8(&a); }),
              "writer wrote more than the 15 bytes reserved for it");
    EXPECT_EQ(table_test::internal_message([&] { writer.write_bytes(1, &a); }),
              "writer wrote more than the 15 bytes reserved for it");
    writer.write_bytes(0, nullptr);
    writer.flush();
    EXPECT_EQ(pieces, std::vector<std::uint64_t>{15});
    EXPECT_EQ(writer.written(), 15u);
}

TEST(BufferingWriter, LargeWritesPassThroughAndSmallOnesComeInPieces) {
    const std::uint64_t cap = BufferingWriter::CAPACITY;
    std::vector<std::uint8_t> big(cap + 10, 7);
    std::vector<std::pair<const std::uint8_t *, std::uint64_t>> pieces;
    BufferingWriter writer(3 * cap, [&](const std::uint8_t *p, std::uint64_t n) { pieces.emplace_back(p, n); });
    const std::uint64_t one = 1;
    writer.write_u64(&one);
    writer.write_bytes(big.size(), big.data());
    // The buffered bytes go first, then the large write unbuffered and uncopied.
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].second, 8u);
    EXPECT_EQ(pieces[1].first, big.data());
    EXPECT_EQ(pieces[1].second, big.size());
    pieces.clear();
    std::uint64_t total = 0;
    for (std::uint64_t i = 0; i < cap / 4 + 10; ++i) writer.write_u32(reinterpret_cast<const std::uint32_t *>(&i));
    writer.flush();
    for (const auto &piece : pieces) {
        EXPECT_LT(piece.second, cap);
        total += piece.second;
    }
    EXPECT_EQ(pieces.size(), 2u);
    EXPECT_EQ(total, (cap / 4 + 10) * 4);
}

// ---------------------------------------------------------------------------------------------
// write_detail

namespace {

RawColumn int_column(const std::string &name, ColumnType type, const std::vector<std::int32_t> &values) {
    RawColumn column{Name(name), type, static_cast<std::uint32_t>(values.size())};
    if (!values.empty()) std::memcpy(column.writable_head(), values.data(), values.size() * 4);
    return column;
}

} // namespace

TEST(WriteDetail, NarrowsFlagsRecordsBoundsAndReadsBack) {
    RawTable table(locale_properties());
    table.add_column(int_column("kept", INT32.with_nulls().with_unknowns(), {5, std::numeric_limits<std::int32_t>::min() + 1, -3}));
    table.add_column(int_column("narrowed", INT32.with_nulls().with_unknowns(), {1, 2, 3}));
    table.add_column(make_column(Name("fruit"), {"pear", "", "apple"}, "en_US"));
    table.column(2).properties().set_label("Fruit");
    const std::string path = new_path("write_detail");
    Env env(quiet_logger());
    bool called = false;
    {
        IO::FileSink sink(path);
        write_detail(std::move(table), sink, env, path, {}, false, false, std::nullopt, [&] { called = true; });
    }
    EXPECT_TRUE(called);
    EXPECT_EQ(table.column_count(), 0u); // consumed

    DetailTable back(path, nullptr, quiet_logger());
    ASSERT_EQ(back.column_count(), 3u);
    EXPECT_EQ(back.column(0).type(), INT32.with_nulls());
    EXPECT_EQ(back.column(1).type(), INT32);
    EXPECT_EQ(back.column(0).get_integer(2).raw(), -3);
    EXPECT_TRUE(back.column(0).get_integer(1).is_null());
    EXPECT_EQ(*back.column(0).properties().system().find(ColumnProperties::MIN_VALUE_PROPERTY), "-3");
    EXPECT_EQ(*back.column(0).properties().system().find(ColumnProperties::MAX_VALUE_PROPERTY), "5");
    EXPECT_EQ(*back.column(2).properties().system().find(ColumnProperties::LABEL_PROPERTY), "Fruit");
    EXPECT_EQ(std::string(back.column(2).get_string(0).raw()), "pear");
    EXPECT_TRUE(back.column(2).get_string(1).is_null());
    EXPECT_EQ(diagnostic(back, "hash").size(), 64u);
    EXPECT_NE(diagnostic(back, "log").find("Writing 3 rows and 3 columns"), std::string::npos);
}

TEST(WriteDetail, ColumnsWithoutRowsLoseBothFlags) {
    RawTable table(locale_properties());
    table.add_column(int_column("n", INT32.with_nulls().with_unknowns(), {}));
    const std::string path = new_path("no_rows");
    Env env(quiet_logger());
    {
        IO::FileSink sink(path);
        write_detail(std::move(table), sink, env, path, {}, false, false, std::nullopt, {});
    }
    EXPECT_EQ(DetailTable(path, nullptr, quiet_logger()).column(0).type(), INT32);
}

TEST(WriteDetail, CompactsSparseStringTables) {
    RawTable table(locale_properties());
    RawColumn fruit = make_column(Name("fruit"), {"apple", "banana", "cherry"}, "en_US");
    fruit.shrink(2); // cherry is no longer used; the column is marked as possibly sparse
    fruit.set_string_table(fruit.string_table());
    table.add_column(std::move(fruit));
    ASSERT_TRUE(table.column(0).properties().string_table_may_be_sparse());
    const std::string path = new_path("sparse");
    Env env(quiet_logger());
    const auto names = table_test::timer_names([&] {
        IO::FileSink sink(path);
        write_detail(std::move(table), sink, env, path, {}, false, false, std::nullopt, {});
    });
    EXPECT_NE(std::find(names.begin(), names.end(), "Compacted 1 string table"), names.end());
    EXPECT_NE(env.logger.text().find("Compacting sparse string tables"), std::string::npos);
    DetailTable back(path, nullptr, quiet_logger());
    EXPECT_EQ(back.column(0).string_table().string_count(), 2u);
    EXPECT_FALSE(back.column(0).properties().string_table_may_be_sparse());
}

TEST(WriteDetail, FailureLeavesTargetAndSkipsCallback) {
    RawTable table(TableProperties{}); // no locale
    table.add_column(int_column("n", INT32, {1}));
    const std::string path = new_path("failed");
    write_bytes(path, "old content");
    Env env(quiet_logger());
    bool called = false;
    EXPECT_NE(error_text([&] {
                  IO::FileSink sink(path);
                  write_detail(std::move(table), sink, env, path, {}, false, false, std::nullopt,
                               [&] { called = true; });
              }),
              "");
    EXPECT_FALSE(called);
    EXPECT_EQ(read_bytes(path), "old content");
}

TEST(WriteDetail, WriteReadWriteGivesTheSameFile) {
    RawTable table(locale_properties());
    table.add_column(int_column("n", INT32.with_nulls(), {7, std::numeric_limits<std::int32_t>::min() + 1}));
    table.add_column(make_column(Name("s"), {"x", "y"}, "en_US"));
    const std::string first = new_path("rw_first"), second = new_path("rw_second");
    Env env(quiet_logger());
    {
        IO::FileSink sink(first);
        write_detail(std::move(table), sink, env, first, {}, false, false, std::nullopt, {});
    }
    DetailTable back(first, nullptr, quiet_logger());
    {
        IO::FileSink sink(second);
        write_detail(std::move(back), sink, env, second, {}, false, false, std::nullopt, {});
    }
    const std::string a = read_bytes(first), b = read_bytes(second);
    const auto diagnostics_at = DetailTable(first, nullptr, quiet_logger()).section_sizes();
    const std::size_t body = a.size() - diagnostics_at[diagnostics_at.size() - 2].second;
    EXPECT_EQ(stream_test::hex(a.substr(0, body)), stream_test::hex(b.substr(0, body)));
    EXPECT_EQ(file_hash(first), file_hash(second));
}
