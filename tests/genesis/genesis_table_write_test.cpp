// Writing genesis tables as detail files: the fast path, gathered rows with compacted string
// tables, and chunk columns streamed with their strings sorted.
#include "tests/genesis/genesis_table_support.hpp"
#include "tests/table/ledra_test_support.hpp"

#include "chunk_table/integer_chunk_vector.hpp"
#include "chunk_table/string_chunk_vector.hpp"
#include "common/timer.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace genesis_test;
using ::testing::Contains;
using ::testing::ElementsAre;

namespace {

RawTable sample(std::uint32_t rows = 6) {
    std::vector<std::int32_t> a, b;
    std::vector<std::string> s, t;
    const char *words[] = {"delta", "alpha", "echo", "bravo", "", "charlie"};
    for (std::uint32_t i = 0; i < rows; ++i) {
        a.push_back(static_cast<std::int32_t>(i * 3) - 4);
        b.push_back(i % 4 == 1 ? NUL32 : static_cast<std::int32_t>(i));
        s.push_back(words[i % 6]);
        t.push_back(i % 2 ? "odd" : "even");
    }
    return table_of({int_column("A", a), int_column("B", b), string_column("S", s), string_column("T", t)});
}

std::string write_genesis(Genesis::GenesisTable &table, Vantrel::Env &env, bool flag = false) {
    const std::string path = ledra_test::new_path("genesis");
    IO::FileSink sink(path);
    table.write_detail(sink, env, path, {}, flag, flag, std::nullopt, {});
    return path;
}

std::string write_raw(RawTable table, Vantrel::Env &env) {
    const std::string path = ledra_test::new_path("raw");
    IO::FileSink sink(path);
    Table::write_detail(std::move(table), sink, env, path, {}, false, false, std::nullopt, {});
    return path;
}

// The file's bytes up to its diagnostics block (which holds the build log).
std::string body_of(const std::string &path) {
    const std::string bytes = ledra_test::read_bytes(path);
    const auto sizes = Table::DetailTable(path, nullptr, ledra_test::quiet_logger()).section_sizes();
    return bytes.substr(0, bytes.size() - static_cast<std::size_t>(sizes[sizes.size() - 2].second));
}

std::vector<std::string> timer_names(const std::function<void()> &f) {
    TimerGuard outer;
    auto container = get_or_create_active_container();
    const std::size_t before = container->size();
    f();
    std::vector<std::string> names;
    for (std::size_t id = before; id < container->size(); ++id)
        if (container->info(id).stopped()) names.push_back(container->info(id).name);
    return names;
}

std::string property(const Table::TableBase &table, unsigned column, const Name &name) {
    const std::string *value = table.column_properties(column).system().find(name);
    return value ? *value : "<none>";
}

} // namespace

TEST(GenesisTableWrite, TheFastPathWritesWhatTheRawTableWriterWrites) {
    Vantrel::Env env(ledra_test::quiet_logger());
    Genesis::GenesisTable table{sample()};
    const std::string genesis = write_genesis(table, env);
    EXPECT_EQ(table.column_count(), 0u);
    EXPECT_EQ(table.table_properties().locale(), "en_US");
    const std::string raw = write_raw(sample(), env);
    EXPECT_EQ(body_of(genesis), body_of(raw));
    EXPECT_EQ(ledra_test::file_hash(genesis), ledra_test::file_hash(raw));
}

TEST(GenesisTableWrite, TheFlagsChangeNothing) {
    Vantrel::Env env(ledra_test::quiet_logger());
    Genesis::GenesisTable first{sample(), rows_of({4, 1, 2})};
    Genesis::GenesisTable second{sample(), rows_of({4, 1, 2})};
    EXPECT_EQ(body_of(write_genesis(first, env, false)), body_of(write_genesis(second, env, true)));
}

TEST(GenesisTableWrite, AFilteredTableWritesItsRowsWithCompactedStringTables) {
    Vantrel::Env env(ledra_test::quiet_logger());
    // Rows 5, 0, 3: S holds charlie, delta, bravo; alpha and echo are only in rows left out.
    Genesis::GenesisTable table{sample(), rows_of({5, 0, 3})};
    const std::string path = write_genesis(table, env);
    Table::DetailTable back(path, nullptr, ledra_test::quiet_logger());
    ASSERT_EQ(back.row_count(), 3u);
    EXPECT_THAT(ints_of(back, 0), ElementsAre(11, -4, 5));
    EXPECT_THAT(ints_of(back, 1), ElementsAre(NUL32, 0, 3));
    EXPECT_THAT(texts_of(back, 2), ElementsAre("charlie", "delta", "bravo"));
    EXPECT_EQ(back.string_table(2).string_count(), 3u);
    EXPECT_THAT(texts_of(back, 3), ElementsAre("odd", "even", "odd"));
    EXPECT_EQ(property(back, 0, Table::ColumnProperties::MIN_VALUE_PROPERTY), "-4");
    EXPECT_EQ(property(back, 0, Table::ColumnProperties::MAX_VALUE_PROPERTY), "11");
    EXPECT_EQ(property(back, 2, Table::ColumnProperties::MAX_VALUE_PROPERTY), "2");
    EXPECT_FALSE(back.column_properties(2).string_table_may_be_sparse());
}

TEST(GenesisTableWrite, AFilteredWriteReadsBackAsItsMaterializedTable) {
    Vantrel::Env env(ledra_test::quiet_logger());
    std::vector<std::uint32_t> rows;
    for (std::uint32_t r = 0; r < 200; r += 7) rows.push_back(199 - r);
    Genesis::GenesisTable table{sample(200), rows_of(rows)};
    const std::string expected_path = write_raw(table.to_raw_table(), env);
    const std::string path = write_genesis(table, env);
    Table::DetailTable back(path, nullptr, ledra_test::quiet_logger());
    Table::DetailTable expected(expected_path, nullptr, ledra_test::quiet_logger());
    ASSERT_EQ(back.row_count(), expected.row_count());
    for (unsigned c : {0u, 1u}) EXPECT_EQ(ints_of(back, c), ints_of(expected, c));
    for (unsigned c : {2u, 3u}) {
        EXPECT_EQ(texts_of(back, c), texts_of(expected, c));
        EXPECT_EQ(back.string_table(c).string_count(), expected.string_table(c).string_count());
    }
}

TEST(GenesisTableWrite, CopiesTakenBeforeAFilteredWriteKeepTheirStrings) {
    Vantrel::Env env(ledra_test::quiet_logger());
    Genesis::GenesisTable table{sample(), rows_of({5})};
    const RawColumn before = table.column_copy(2);
    write_genesis(table, env);
    RawTable copy = table_of({before});
    EXPECT_THAT(texts_of(copy, 2 - 2), ElementsAre("delta", "alpha", "echo", "bravo", "<null>", "charlie"));
}

TEST(GenesisTableWrite, APermutationOfAllRowsGathersWithoutCompacting) {
    Vantrel::Env env(ledra_test::quiet_logger());
    Genesis::GenesisTable table{sample(), rows_of({5, 4, 3, 2, 1, 0})};
    const std::string path = write_genesis(table, env);
    Table::DetailTable back(path, nullptr, ledra_test::quiet_logger());
    EXPECT_THAT(ints_of(back, 0), ElementsAre(11, 8, 5, 2, -1, -4));
    EXPECT_THAT(texts_of(back, 2), ElementsAre("charlie", "<null>", "bravo", "echo", "alpha", "delta"));
    EXPECT_EQ(back.string_table(2).string_count(), 5u);
}

namespace {

Genesis::GenesisTable chunk_table(std::vector<std::optional<std::int64_t>> numbers, std::vector<std::string> words) {
    auto n = std::make_unique<ChunkTable::IntegerChunkVector>();
    auto w = std::make_unique<ChunkTable::StringChunkVector>("en_US", StringOrdering::natural, false);
    for (const auto &v : numbers) v ? n->add(*v) : n->add_null();
    for (const auto &t : words) w->add(t);
    std::vector<std::unique_ptr<ChunkTable::TypedChunkVector>> data;
    data.push_back(std::move(n));
    data.push_back(std::move(w));
    Table::TableProperties properties;
    properties.set_locale("en_US");
    return Genesis::GenesisTable(ChunkTable::ChunkTable(std::move(properties), {Name("N"), Name("W")}, std::move(data),
                                                        std::vector<Table::ColumnProperties>(2)));
}

} // namespace

TEST(GenesisTableWrite, ChunkColumnsStreamWithTheirStringsSorted) {
    Vantrel::Env env(Logger(Logger::discard_sink));
    Genesis::GenesisTable table = chunk_table({3, std::nullopt, 9}, {"pear", "apple", "pear"});
    std::string path;
    const auto timers = timer_names([&] { path = write_genesis(table, env); });
    EXPECT_THAT(timers, Contains("Sorted 2 strings for column \"W\""));
    EXPECT_THAT(timers, Contains("Sorted string tables"));
    EXPECT_NE(env.logger.text().find("Sorting strings..."), std::string::npos);
    Table::DetailTable back(path, nullptr, ledra_test::quiet_logger());
    EXPECT_THAT(texts_of(back, 1), ElementsAre("pear", "apple", "pear"));
    EXPECT_STREQ(back.string_table(1).get(0), "apple");
    EXPECT_EQ(property(back, 0, Table::ColumnProperties::MIN_VALUE_PROPERTY), "3");
    EXPECT_EQ(property(back, 0, Table::ColumnProperties::MAX_VALUE_PROPERTY), "9");
}

TEST(GenesisTableWrite, AChunkColumnOfOnlyNullsGetsNoBounds) {
    Vantrel::Env env(ledra_test::quiet_logger());
    Genesis::GenesisTable table = chunk_table({std::nullopt, std::nullopt}, {"a", "b"});
    Table::DetailTable back(write_genesis(table, env), nullptr, ledra_test::quiet_logger());
    EXPECT_EQ(property(back, 0, Table::ColumnProperties::MIN_VALUE_PROPERTY), "<none>");
}

TEST(GenesisTableWrite, FilteredChunkColumnsAreLiftedGatheredAndCompacted) {
    Vantrel::Env env(Logger(Logger::discard_sink));
    Genesis::GenesisTable table = chunk_table({1, 2, 3, 4}, {"kiwi", "fig", "lime", "fig"});
    table.filter_rows({}, [](const std::shared_ptr<RawTable> &, Table::WorkingSetContainer &rows) {
        rows = rows_of({3, 0});
    });
    std::string path;
    const auto timers = timer_names([&] { path = write_genesis(table, env); });
    EXPECT_THAT(timers, ::testing::Not(Contains("Sorted string tables")));
    Table::DetailTable back(path, nullptr, ledra_test::quiet_logger());
    EXPECT_THAT(integers_of(back, 0), ElementsAre(4, 1));
    EXPECT_THAT(texts_of(back, 1), ElementsAre("fig", "kiwi"));
    EXPECT_EQ(back.string_table(1).string_count(), 2u);
}
