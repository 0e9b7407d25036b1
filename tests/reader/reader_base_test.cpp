// The reader base's columns (declaring, dropping, other columns, mapping a source's names, the
// cache share, string orderings, back-fill, limits), finishing a table and combining pieces with
// their checks, the inference of text columns and the similar-values check.
#include "reader/reader_base.hpp"
#include "reader/reader_base_data.hpp"
#include "reader/similar_values.hpp"
#include "reader/text_inference.hpp"

#include "tests/reader/reader_base_support.hpp"

#include "chunk_table/integer_chunk_vector.hpp"
#include "chunk_table/string_chunk_vector.hpp"

#include "table/calendar/calendar.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/regex.hpp>
#include <unicode/locid.h>

namespace {

using namespace Vantrel;
using namespace Vantrel::Reader;
using namespace VantrelTest;
using Vantrel::ChunkTable::ChunkVectorType;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using P = std::vector<std::vector<std::string>>;

ReaderBaseColumn typed(ChunkVectorType type) {
    ReaderBaseColumn settings;
    settings.type = type;
    return settings;
}

std::vector<std::string> messages(const Logger &logger, LogLevel level) {
    std::vector<std::string> out;
    for (const auto &entry : logger.entries())
        if (entry.level == level) out.push_back(entry.message);
    return out;
}

class ReaderBaseColumns : public ::testing::Test {
protected:
    ReaderBase make(ReaderBaseOptions options = {}) { return ReaderBase("source.csv", options, _logger, _calendars); }
    Table::Calendar::CalendarManager _calendars;
    Logger _logger = quiet_logger();
};

TEST_F(ReaderBaseColumns, WithoutDeclarationsEverySourceColumnIsReadUntyped) {
    ReaderBase reader = make();
    EXPECT_EQ(reader.map_source_columns({"a", "b", "c"}), (std::vector<std::uint64_t>{0, 1, 2}));
    for (std::uint64_t id = 0; id < 3; ++id) EXPECT_FALSE(reader.column_settings(id).type);
    EXPECT_EQ(reader.source_column(Name("")), NO_COLUMN);
}

TEST_F(ReaderBaseColumns, AfterADeclarationOnlyDeclaredOrIncludedColumnsAreRead) {
    ReaderBase reader = make();
    EXPECT_EQ(reader.declare_column(Name("a"), Origin("s", 1, 1), typed(ChunkVectorType::integer)), 0u);
    EXPECT_EQ(reader.source_column(Name("b")), NO_COLUMN);
    reader.drop_column(Name("c"), Origin("s", 2, 1));
    reader.include_other_columns(Origin("s", 3, 1), typed(ChunkVectorType::string));
    EXPECT_EQ(reader.source_column(Name("b")), 1u);
    EXPECT_EQ(reader.column_settings(1).type, ChunkVectorType::string);
    EXPECT_EQ(reader.source_column(Name("C")), NO_COLUMN);
    EXPECT_EQ(reader.source_column(Name("A")), 0u);
}

TEST_F(ReaderBaseColumns, DeclarationAndDropWarnings) {
    ReaderBase reader = make();
    const auto id = reader.declare_column(Name("Amount"), Origin("s", 1, 1), {});
    EXPECT_EQ(reader.declare_column(Name("AMOUNT"), Origin("s", 5, 2), typed(ChunkVectorType::date)), id);
    EXPECT_FALSE(reader.column_settings(id).type) << "the first declaration stands";
    reader.drop_column(Name("x"), Origin("s", 6, 1));
    EXPECT_EQ(reader.declare_column(Name("X"), Origin("s", 7, 1), {}), NO_COLUMN);
    reader.drop_column(Name("x"), Origin("s", 6, 1));
    reader.drop_column(Name("Amount"), Origin("s", 8, 1));
    EXPECT_TRUE(reader.has_column(Name("amount"))) << "a dropped column keeps its entry";
    EXPECT_EQ(reader.column_count(), 1u);
    const auto entries = _logger.entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].message, "s:5:2: Column \"AMOUNT\" declared more than once");
    EXPECT_EQ(entries[0].details, "See s:1:1");
    EXPECT_EQ(entries[1].message, "s:7:1: Column \"X\" was both declared and dropped");
    EXPECT_EQ(entries[1].details, "See s:6:1");
    EXPECT_EQ(entries[2].message, "s:6:1: Column \"x\" dropped more than once");
    EXPECT_EQ(entries[2].details, "") << "the same origin gives no details";
    EXPECT_THROW(reader.declare_column(Name(""), Origin("s", 9, 1), {}), VantrelError);
}

TEST_F(ReaderBaseColumns, SourceNamesMappedUpFront) {
    ReaderBase reader = make();
    EXPECT_EQ(reader.map_source_columns({"A", "B", "a"}), (std::vector<std::uint64_t>{0, 1, NO_COLUMN}));
    EXPECT_THAT(messages(_logger, LogLevel::WARNING),
                ElementsAre("source.csv: Ignoring input column \"a\" which has the same name as an earlier column"));

    ReaderBase declared = make();
    declared.declare_column(Name("missing"), Origin("script.dfg", 4, 3), {});
    try {
        declared.map_source_columns({"a", "b"});
        FAIL();
    } catch (const VantrelError &e) {
        EXPECT_EQ(e.full_message(), "script.dfg:4:3: Column \"missing\" not found in source");
    }
}

TEST_F(ReaderBaseColumns, LateColumnsAreBackFilledAndRecordsPadded) {
    ReaderBase reader = make();
    const auto a = reader.source_column(Name("a"));
    reader.add_string(a, "1");
    reader.end_record();
    reader.add_string(a, "2");
    reader.end_record();
    const auto b = reader.source_column(Name("b"));
    const auto c = reader.source_column(Name("c"));
    reader.add_string(b, "x");
    reader.end_record();
    EXPECT_EQ(reader.row_count(), 3u);
    EXPECT_EQ(reader.final_row_count(), 3u);
    const auto k = reader.add_constant_string_column(Name("k"), Origin(), "const");
    EXPECT_EQ(k, 3u) << "constant columns come after all other columns";
    auto table = reader.finish_table();
    auto raw = release_table(table);
    ASSERT_EQ(raw.columns.size(), 4u);
    EXPECT_EQ(column_texts(raw.columns[1]), (std::vector<std::string>{"<null>", "<null>", "x"}));
    EXPECT_EQ(column_texts(raw.columns[2]), (std::vector<std::string>{"<null>", "<null>", "<null>"}));
    EXPECT_EQ(column_texts(raw.columns[3]), (std::vector<std::string>{"const", "const", "const"}));
    (void)c;
}

// Gives access to the state, to reach the record limit without four billion records.
class ReaderBaseWithState : public ReaderBase {
public:
    using ReaderBase::ReaderBase;
    ReaderBaseData &data() { return *_data; }
};

TEST_F(ReaderBaseColumns, RecordAndColumnLimits) {
    ReaderBaseWithState reader("s", {}, _logger, _calendars);
    reader.data().row_count = 4294967292u;
    reader.end_record();
    try {
        reader.end_record();
        FAIL();
    } catch (const VantrelError &e) {
        EXPECT_STREQ(e.what(), "Too many records: this version of vantrel can only handle up to 4,294,967,293 rows");
    }
    try {
        ReaderBase::ReaderBaseData::check_column_limit(4294967294u);
        FAIL();
    } catch (const VantrelError &e) {
        EXPECT_STREQ(e.what(), "Too many columns: Vantrel can only handle up to 4,294,967,294 columns");
    }
    EXPECT_NO_THROW(ReaderBase::ReaderBaseData::check_column_limit(4294967293u));
}

TEST_F(ReaderBaseColumns, CacheMemoryIsSharedEqually) {
    ReaderBaseOptions options;
    options.cache_memory = 1200;
    ReaderBase reader = make(options);
    for (const char *name : {"a", "b", "c"}) reader.declare_column(Name(name), Origin(), typed(ChunkVectorType::integer));
    auto budgets = [](ReaderBase::ReleasedColumns &released) {
        std::vector<std::uint64_t> out;
        for (auto &column : released.columns) {
            auto &v = static_cast<ChunkTable::IntegerChunkVector &>(*std::get<0>(column.data));
            out.push_back(v.visit_impl([](auto &impl) { return impl.settings().memory_budget; }));
        }
        return out;
    };
    ReaderBase three = make(options);
    for (const char *name : {"a", "b", "c"}) three.declare_column(Name(name), Origin(), typed(ChunkVectorType::integer));
    auto released3 = three.release_columns();
    EXPECT_EQ(budgets(released3), (std::vector<std::uint64_t>{400, 400, 400}));
    reader.declare_column(Name("d"), Origin(), typed(ChunkVectorType::integer));
    auto released4 = reader.release_columns();
    EXPECT_EQ(budgets(released4), (std::vector<std::uint64_t>{300, 300, 300, 300}));
}

TEST_F(ReaderBaseColumns, StringOrderingFollowsNaturalSort) {
    auto ordering_of = [&](const std::string &locale, std::optional<std::string> natural, bool byte_order) {
        ReaderBaseOptions options;
        options.locale = locale;
        options.byte_order_for_en_us = byte_order;
        ReaderBase reader = make(options);
        ReaderBaseColumn settings = typed(ChunkVectorType::string);
        if (natural) settings.properties.system().set(Table::ColumnProperties::NATURAL_SORT_PROPERTY, *natural);
        reader.declare_column(Name("s"), Origin(), settings);
        auto released = reader.release_columns();
        return static_cast<ChunkTable::StringChunkVector &>(*std::get<0>(released.columns[0].data)).ordering();
    };
    EXPECT_EQ(ordering_of("en_US", std::nullopt, true), StringOrdering::natural);
    EXPECT_EQ(ordering_of("en_US", "True", true), StringOrdering::natural);
    EXPECT_EQ(ordering_of("en_US", "False", true), StringOrdering::case_insensitive);
    EXPECT_EQ(ordering_of("en_GB", "False", true), StringOrdering::lexical);
    EXPECT_EQ(ordering_of("en_US", "False", false), StringOrdering::lexical);
}

TEST_F(ReaderBaseColumns, LocaleResolution) {
    EXPECT_EQ(make().locale(), default_locale_name());
    ReaderBaseOptions options;
    options.locale = "de_DE";
    EXPECT_EQ(make(options).locale(), "de_DE");
    options.locale = "";
    EXPECT_EQ(make(options).locale(), default_locale_name());
    const icu::Locale saved = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US_POSIX"), status);
    EXPECT_EQ(make().locale(), "en_US");
    EXPECT_EQ(locale_or_default(std::string()), "en_US");
    icu::Locale::setDefault(saved, status);
}

TEST_F(ReaderBaseColumns, FormatsAreCheckedWhenColumnsAreMade) {
    ReaderBase reader = make();
    ReaderBaseColumn bad = typed(ChunkVectorType::date);
    bad.input_format = "YYYY {x";
    try {
        reader.declare_column(Name("d"), Origin(), bad);
        FAIL();
    } catch (const VantrelError &e) {
        EXPECT_THAT(e.what(), ::testing::StartsWith("Invalid date format string \"YYYY {x\" for column \"d\": "));
    }
    ReaderBaseColumn period = typed(ChunkVectorType::period);
    EXPECT_THROW(reader.declare_column(Name("p"), Origin(), period), InternalError);
    ReaderBaseColumn integer = typed(ChunkVectorType::integer);
    integer.input_format = "0.00";
    EXPECT_THROW(reader.declare_column(Name("i"), Origin(), integer), InternalError);
}

// ---------------------------------------------------------------------------------------------
// Finishing

TEST_F(ReaderBaseColumns, FinishedTableLeavesOutDroppedColumns) {
    ReaderBase empty = make();
    auto no_columns = empty.finish_table();
    EXPECT_EQ(no_columns.column_count(), 0u);
    EXPECT_TRUE(no_columns.table_properties().system().has(Table::TableProperties::LOCALE_PROPERTY));

    ReaderBase reader = make();
    const auto a = reader.source_column(Name("a"));
    const auto b = reader.source_column(Name("b"));
    reader.add_string(a, "1");
    reader.add_string(b, "x");
    reader.end_record();
    reader.drop_column(Name("b"), Origin());
    reader.add_constant_string_column(Name("B"), Origin(), "constant");
    reader.add_constant_string_column(Name("k"), Origin(), "kept");
    EXPECT_FALSE(reader.has_column(Name("k")));
    EXPECT_TRUE(reader.has_column(Name("b")));
    auto table = reader.finish_table();
    ASSERT_EQ(table.column_count(), 2u);
    EXPECT_EQ(table.column_name(0).text(), "a");
    EXPECT_EQ(table.column_name(1).text(), "k");
}

TEST_F(ReaderBaseColumns, TypeOverridesApplyToUntypedColumns) {
    ReaderBase reader = make();
    const auto ids = reader.map_source_columns({"n", "d"});
    for (const char *text : {"1", "22"}) {
        reader.add_string(ids[0], text);
        reader.add_string(ids[1], "2021-01-05");
        reader.end_record();
    }
    ReaderBase::TypeOverrides overrides{{ids[0], Table::TypeInterpretation::STRING},
                                        {ids[1], Table::TypeInterpretation::STRING},
                                        {99, Table::TypeInterpretation::INTEGER}};
    auto table = reader.finish_table(&overrides);
    EXPECT_TRUE(table.column_type(0).is_string());
    EXPECT_TRUE(table.column_type(1).is_string());
    EXPECT_THAT(messages(_logger, LogLevel::INFO),
                ::testing::Contains("Column \"d\" might contain dates, possibly with format \"YYYY-M-D\""));
}

// ---------------------------------------------------------------------------------------------
// Combining and checks

// Pieces of one untyped column read by separate reader bases, combined.
struct Pieces {
    Table::Calendar::CalendarManager calendars;
    Logger logger = quiet_logger();
    std::vector<std::unique_ptr<ReaderBase>> readers;
    std::vector<ReaderBase::ReleasedColumn> parts;

    Pieces(const std::vector<std::vector<std::string>> &pieces, ReaderBaseColumn settings = {}, bool declare = false,
           ReaderBaseOptions options = {}) {
        for (const auto &piece : pieces) {
            readers.push_back(std::make_unique<ReaderBase>("p.csv", options, logger, calendars));
            ReaderBase &reader = *readers.back();
            const auto id = declare ? reader.declare_column(Name("col"), Origin(), settings) : reader.source_column(Name("col"));
            for (const auto &text : piece) {
                if (text == "<null>")
                    reader.add_null(id);
                else
                    reader.add_string(id, text);
                reader.end_record();
            }
            parts.push_back(std::move(reader.release_columns().columns.at(0)));
        }
    }
    ReaderBase::FinalColumnBits combine(const std::string &locale = "en_US") {
        LocaleEnv env(logger, locale);
        std::vector<const ReaderBase *> list;
        for (const auto &r : readers) list.push_back(r.get());
        return ReaderBase::combine(list, Name("col"), std::move(parts), env, calendars);
    }
    std::vector<std::string> log(LogLevel level) const { return messages(logger, level); }
};

std::vector<std::vector<std::string>> cells_of(ReaderBase::FinalColumnBits &bits) {
    std::vector<std::vector<std::string>> out;
    for (auto &bit : bits.bits) {
        std::vector<std::unique_ptr<ChunkTable::TypedChunkVector>> one;
        one.push_back(std::move(bit));
        Table::TableProperties properties;
        properties.set_locale("en_US");
        ChunkTable::ChunkTable table(properties, {Name("col")}, std::move(one), {Table::ColumnProperties()});
        auto raw = release_table(table);
        out.push_back(column_texts(raw.columns[0]));
    }
    return out;
}

TEST(ReaderBaseCombine, IntegerHintsZerosAndOneValue) {
    struct Case {
        std::vector<std::string> values;
        std::vector<std::string> warnings;
        std::vector<std::string> infos;
    };
    const std::string col = "Column \"col\"";
    const std::vector<Case> cases = {
        {{"201901", "201912", "0"}, {col + " might contain periods with format \"YYYYMM\""}, {}},
        {{"19000101", "21991231"}, {col + " might contain dates with format \"YYYYMMDD\""}, {}},
        {{"190001", "219912"}, {col + " might contain periods with format \"YYYYMM\""}, {}},
        {{"190013", "219912"}, {}, {}},
        {{"0", "0", "0"}, {}, {col + " contains only zeros"}},
        {{"7", "7"}, {}, {col + " contains only one value"}},
        {{"7", "7", "<null>"}, {}, {}},
        {{"<null>"}, {}, {}},
        {{"<null>", "<null>"}, {}, {col + " contains only empty strings"}},
    };
    for (const auto &c : cases) {
        ReaderBaseColumn settings = typed(ChunkVectorType::integer);
        Pieces pieces(P{c.values}, settings, true);
        pieces.combine();
        EXPECT_TRUE(pieces.log(LogLevel::WARNING).empty()) << c.values[0];
        for (const std::string &hint : c.warnings)
            EXPECT_THAT(pieces.log(LogLevel::INFO), ::testing::Contains(hint)) << "hints of declared columns are INFO";
    }
    for (const auto &c : cases) {
        Pieces pieces(P{c.values});
        pieces.combine();
        EXPECT_EQ(pieces.log(LogLevel::WARNING), c.warnings) << c.values[0];
        EXPECT_EQ(pieces.log(LogLevel::INFO), c.infos) << c.values[0];
    }
}

TEST(ReaderBaseCombine, DateRangeWarnings) {
    for (std::optional<bool> disable : {std::optional<bool>(), std::optional<bool>(false), std::optional<bool>(true)}) {
        ReaderBaseColumn settings = typed(ChunkVectorType::date);
        settings.disable_date_range_warnings = disable;
        Pieces pieces(P{{"1899/12/31", "2200/01/01"}}, settings, true);
        pieces.combine();
        if (disable == true)
            EXPECT_TRUE(pieces.log(LogLevel::WARNING).empty());
        else
            EXPECT_EQ(pieces.log(LogLevel::WARNING),
                      (std::vector<std::string>{"Column \"col\" has date values occurring before the year 1900",
                                                "Column \"col\" has date values occurring after the year 2199"}));
    }
}

TEST(ReaderBaseCombine, TextStatistics) {
    {
        Pieces pieces(P{{"a", "b"}, {"c", "d"}});
        pieces.combine();
        EXPECT_THAT(pieces.log(LogLevel::INFO), ::testing::Contains("Column \"col\" may be unique for every row"));
    }
    {
        Pieces pieces(P{{"a", "b", "c"}});
        pieces.combine();
        EXPECT_THAT(pieces.log(LogLevel::INFO), ::testing::Contains("Column \"col\" is unique for every row"));
    }
    {
        Pieces pieces(P{{"same", "same"}});
        pieces.combine();
        EXPECT_THAT(pieces.log(LogLevel::INFO), ElementsAre("Column \"col\" contains only one value"));
    }
    {
        Pieces pieces(P{{"", ""}}, typed(ChunkVectorType::string), true);
        pieces.combine();
        EXPECT_THAT(pieces.log(LogLevel::INFO), ElementsAre("Column \"col\" contains only empty strings"));
    }
}

TEST(ReaderBaseCombine, UntypedPiecesSettleOnOneType) {
    Pieces pieces(P{{"1", "2"}, {"3", "4.125"}, {"5"}, {"<null>"}});
    auto bits = pieces.combine();
    ASSERT_EQ(bits.bits.size(), 4u);
    for (const auto &bit : bits.bits) EXPECT_EQ(bit->type(), ChunkVectorType::double_);
    EXPECT_EQ(cells_of(bits), (std::vector<std::vector<std::string>>{{"d:1", "d:2"}, {"d:3", "d:4.125"}, {"d:5"}, {"<null>"}}));
}

TEST(ReaderBaseCombine, DeclaredTypeOfUntypedPieces) {
    Table::Calendar::CalendarManager calendars;
    Logger logger = quiet_logger();
    ReaderBase reader("p", {}, logger, calendars);
    const auto id = reader.source_column(Name("x"));
    reader.add_string(id, "1");
    reader.add_string(id, "2.5");
    ReaderBase::TypeOverrides overrides{{id, Table::TypeInterpretation::FIXED100}};
    auto table = reader.finish_table(&overrides);
    EXPECT_TRUE(table.column_type(0).is_fixed100());
    auto raw = release_table(table);
    EXPECT_EQ(column_texts(raw.columns[0]), (std::vector<std::string>{"f:100", "f:250"}));
    // A declared type of another kind cannot be given to untyped pieces.
    ReaderBase dates("p", {}, logger, calendars);
    const auto d = dates.source_column(Name("d"));
    dates.add_string(d, "2020/01/01");
    ReaderBase::TypeOverrides to_date{{d, Table::TypeInterpretation::DATE}};
    EXPECT_THROW(dates.finish_table(&to_date), AssertionFailureError);
}

TEST(ReaderBaseCombine, TypedAndUntypedPiecesDoNotMix) {
    Table::Calendar::CalendarManager calendars;
    Logger logger = quiet_logger();
    ReaderBase typed_reader("p", {}, logger, calendars);
    typed_reader.declare_column(Name("x"), Origin(), typed(ChunkVectorType::integer));
    ReaderBase untyped_reader("p", {}, logger, calendars);
    untyped_reader.source_column(Name("x"));
    std::vector<ReaderBase::ReleasedColumn> parts;
    parts.push_back(std::move(typed_reader.release_columns().columns[0]));
    parts.push_back(std::move(untyped_reader.release_columns().columns[0]));
    LocaleEnv env(logger, "en_US");
    EXPECT_THROW(ReaderBase::combine({&typed_reader, &untyped_reader}, Name("x"), std::move(parts), env, calendars),
                 AssertionFailureError);
}

TEST(ReaderBaseCombine, FormatProperty) {
    ReaderBaseColumn settings = typed(ChunkVectorType::date);
    settings.input_format = "DD.MM.YYYY";
    {
        Pieces pieces(P{{"01.02.2020"}}, settings, true);
        auto bits = pieces.combine();
        EXPECT_EQ(*bits.column_properties.system().find(Table::ColumnProperties::FORMAT_PROPERTY), "DD.MM.YYYY");
    }
    settings.properties.set_format("YYYY");
    {
        Pieces pieces(P{{"01.02.2020"}}, settings, true);
        auto bits = pieces.combine();
        EXPECT_EQ(*bits.column_properties.system().find(Table::ColumnProperties::FORMAT_PROPERTY), "YYYY");
    }
}

// ---------------------------------------------------------------------------------------------
// Inference of text columns

struct InferenceCase {
    std::vector<std::vector<std::string>> pieces;
    ChunkVectorType type;
    std::string format;
    std::vector<std::vector<std::string>> cells;
};

TEST(ReaderBaseInference, PeriodsDatesAndDatetimes) {
    Table::Calendar::CalendarManager calendars;
    const auto months = calendars.lookup(Name("Standard")).period_calendar(Table::Calendar::PeriodElement::YEAR_MONTH);
    const auto quarters = calendars.lookup(Name("Standard")).period_calendar(Table::Calendar::PeriodElement::YEAR_QUARTER);
    auto month = [&](const char *text) { return "p:" + std::to_string(months->parse(text, "YYYY-M", 1900).raw()); };
    auto quarter = [&](const char *text) { return "p:" + std::to_string(quarters->parse(text, "YYYY \\QQ", 1900).raw()); };
    const std::vector<InferenceCase> cases = {
        {{{"2021-3", "2021-12"}}, ChunkVectorType::period, "YYYY-MM", {{month("2021-3"), month("2021-12")}}},
        {{{"2021-3"}, {"2021-12", "<null>"}}, ChunkVectorType::period, "YYYY-MM",
         {{month("2021-3")}, {month("2021-12"), "<null>"}}},
        {{{"2021 Q1", "2021 Q4"}}, ChunkVectorType::period, "YYYY \\QQ", {{quarter("2021 Q1"), quarter("2021 Q4")}}},
        {{{"2021-01-05", "2021-12-31"}}, ChunkVectorType::date, "YYYY-MM-DD", {{"2021/01/05", "2021/12/31"}}},
        {{{"3/4/2021", "12/31/2021"}}, ChunkVectorType::date, "M/D/YYYY", {{"2021/03/04", "2021/12/31"}}},
    };
    for (const auto &c : cases) {
        Pieces pieces(c.pieces);
        auto bits = pieces.combine();
        ASSERT_EQ(bits.bits.size(), c.pieces.size());
        for (const auto &bit : bits.bits) EXPECT_EQ(bit->type(), c.type) << c.pieces[0][0];
        EXPECT_EQ(*bits.column_properties.system().find(Table::ColumnProperties::FORMAT_PROPERTY), c.format);
        EXPECT_EQ(cells_of(bits), c.cells);
    }
}

TEST(ReaderBaseInference, AColumnThatIsNotWhollyDatesStaysText) {
    Pieces pieces(P{{"2021-01-05", "2021-12-31", "soon", "2021-6-1"}});
    auto bits = pieces.combine();
    EXPECT_EQ(bits.bits[0]->type(), ChunkVectorType::string);
}

TEST(ReaderBaseInference, DeclaredStringColumnsOnlyGetHints) {
    Pieces pieces(P{{"2021-01-05", "2021-12-31"}}, typed(ChunkVectorType::string), true);
    auto bits = pieces.combine();
    EXPECT_EQ(bits.bits[0]->type(), ChunkVectorType::string);
    EXPECT_THAT(pieces.log(LogLevel::INFO),
                ::testing::Contains("Column \"col\" might contain dates, possibly with format \"YYYY-M-D\""));
}

TEST(ReaderBaseInference, DatetimesAreConvertedOnlyWhenAsked) {
    const std::vector<std::string> texts = {"2021-01-05 7:30:00", "2021-12-31 23:59:59"};
    {
        Pieces pieces(P{texts});
        auto bits = pieces.combine();
        EXPECT_EQ(bits.bits[0]->type(), ChunkVectorType::string);
        EXPECT_THAT(pieces.log(LogLevel::INFO),
                    ::testing::Contains("Column \"col\" might contain datetimes, possibly with format \"YYYY-M-D h:mm:ss\""));
    }
    ReaderBaseOptions options;
    options.convert_datetimes = true;
    Pieces pieces(P{texts}, {}, false, options);
    auto bits = pieces.combine();
    EXPECT_EQ(bits.bits[0]->type(), ChunkVectorType::datetime);
    EXPECT_EQ(*bits.column_properties.system().find(Table::ColumnProperties::FORMAT_PROPERTY), "YYYY-MM-DD hh:mm:ss");
    EXPECT_EQ(cells_of(bits), (std::vector<std::vector<std::string>>{{"2021/01/05 07:30:00", "2021/12/31 23:59:59"}}));
}

TEST(ReaderBaseInference, FinancialNumbers) {
    {
        Pieces pieces(P{{"$1,234,567.89", "(12.00)", "$7.50"}});
        auto bits = pieces.combine("en_US");
        EXPECT_EQ(bits.bits[0]->type(), ChunkVectorType::fixed100);
        EXPECT_EQ(cells_of(bits), (std::vector<std::vector<std::string>>{{"f:123456789", "f:-1200", "f:750"}}));
        EXPECT_EQ(*bits.column_properties.system().find(Table::ColumnProperties::FORMAT_PROPERTY), "$#,##.00;($#,##.00)");
        EXPECT_THAT(pieces.log(LogLevel::INFO), ::testing::Contains("Column \"col\" contains financially formatted numbers"));
    }
    {
        // A trailing blank (allowed by the pattern) leaves text that is no number.
        ReaderBaseOptions options;
        options.trim = false;
        Pieces pieces(P{{"$1,234.00 ", "(12.00)"}}, {}, false, options);
        auto bits = pieces.combine("en_US");
        EXPECT_EQ(bits.bits[0]->type(), ChunkVectorType::string);
    }
    {
        // Digit groups must have three digits: "12.5" is no grouped number where '.' groups.
        Pieces pieces(P{{"€1.234,50", "12.5"}});
        auto bits = pieces.combine("de_DE");
        EXPECT_EQ(bits.bits[0]->type(), ChunkVectorType::string);
    }
    {
        // The parts settle on one number type: integers in one piece, cents in another.
        Pieces pieces(P{{"$5", "$1,000"}, {"$5.50", "(3.25)"}});
        auto bits = pieces.combine("en_US");
        ASSERT_EQ(bits.bits.size(), 2u);
        EXPECT_EQ(bits.bits[0]->type(), bits.bits[1]->type());
        EXPECT_EQ(cells_of(bits), (std::vector<std::vector<std::string>>{{"f:500", "f:100000"}, {"f:550", "f:-325"}}));
    }
}

TEST(ReaderBaseInference, FinancialPatternsOfLocales) {
    const FinancialPatterns p = financial_patterns("$", ",", ".");
    const boost::regex positive(p.positive), negative(p.negative);
    for (const char *ok : {"$1,234,567.89", "1234", "-12.5", "$0.99", "1,000"})
        EXPECT_TRUE(boost::regex_match(std::string(ok), positive)) << ok;
    for (const char *bad : {"1,23", "12,3456", "$$1", "1.2.3"})
        EXPECT_FALSE(boost::regex_match(std::string(bad), positive)) << bad;
    EXPECT_TRUE(boost::regex_match(std::string("($1,000.00)"), negative));
    const FinancialPatterns euro = financial_patterns("€", ".", ",");
    EXPECT_TRUE(boost::regex_match(std::string("€1.234,50"), boost::regex(euro.positive)));
    EXPECT_FALSE(boost::regex_match(std::string("12.5"), boost::regex(euro.positive)));
}

// ---------------------------------------------------------------------------------------------
// Similar values

TEST(SimilarValues, Keys) {
    std::string key;
    for (const char *text : {"New York", "new-york", "NEW  YORK!", "  New York"}) {
        similarity_key(text, key);
        EXPECT_EQ(key, "new york") << text;
    }
    similarity_key("5%", key);
    EXPECT_EQ(key, "5%");
    similarity_key("-", key);
    EXPECT_EQ(key, "");
    similarity_key("Caf\xC3\xA9 <b>", key);
    EXPECT_EQ(key, "caf\xC3\xA9 <b>");
}

TEST(SimilarValues, Warnings) {
    const std::string col = "Column \"col\" contains suspiciously similar values ";
    {
        Pieces pieces(P{{"Paris", "PARIS"}});
        pieces.combine();
        EXPECT_EQ(pieces.log(LogLevel::WARNING), (std::vector<std::string>{col + "\"PARIS\" and \"Paris\""}));
    }
    {
        Pieces pieces(P{{"a.b", "a b", "a-b"}});
        pieces.combine();
        EXPECT_EQ(pieces.log(LogLevel::WARNING),
                  (std::vector<std::string>{col + "\"a b\" and \"a.b\"", col + "\"a-b\" and \"a.b\""}));
    }
    {
        Pieces pieces(P{{"x"}, {"x"}});
        pieces.combine();
        EXPECT_TRUE(pieces.log(LogLevel::WARNING).empty()) << "equal texts are not similar";
    }
    {
        Pieces pieces(P{{"ACME", "ACME.", "5", "5%", "-", "."}});
        pieces.combine();
        EXPECT_EQ(pieces.log(LogLevel::WARNING),
                  (std::vector<std::string>{col + "\"ACME\" and \"ACME.\"", col + "\"-\" and \".\""}));
    }
    {
        Pieces pieces(P{{"Rome"}, {"ROME"}});
        pieces.combine();
        EXPECT_EQ(pieces.log(LogLevel::WARNING), (std::vector<std::string>{col + "\"ROME\" and \"Rome\""}));
    }
}

TEST(SimilarValues, LimitAndSwitches) {
    ReaderBaseOptions options;
    options.similar_values_limit = 1;
    {
        Pieces pieces(P{{"a", "A", "b", "B", "c", "C"}}, {}, false, options);
        pieces.combine();
        const auto warnings = pieces.log(LogLevel::WARNING);
        ASSERT_EQ(warnings.size(), 2u);
        EXPECT_THAT(warnings[0], HasSubstr("contains suspiciously similar values"));
        EXPECT_EQ(warnings[1], "Warning limit (1) for suspiciously similar values for column \"col\" was exceeded");
        EXPECT_THAT(pieces.logger.entries().back().details, HasSubstr("limit-similar-values-warnings"));
    }
    for (std::optional<bool> disable : {std::optional<bool>(), std::optional<bool>(false), std::optional<bool>(true)}) {
        ReaderBaseOptions zero;
        zero.similar_values_limit = 0;
        ReaderBaseColumn settings;
        settings.disable_similar_values_warnings = disable;
        Pieces pieces(P{{"a", "A"}}, settings, true, zero);
        pieces.combine();
        EXPECT_TRUE(pieces.log(LogLevel::WARNING).empty());
    }
    ReaderBaseColumn off;
    off.disable_similar_values_warnings = true;
    Pieces pieces(P{{"a", "A"}}, off, true);
    pieces.combine();
    EXPECT_TRUE(pieces.log(LogLevel::WARNING).empty());
}

TEST(SimilarValues, LargeColumnsAreSkippedUnlessAsked) {
    std::vector<std::string> many;
    for (std::uint32_t i = 0; i < INFERENCE_SIZE_GATE; ++i) many.push_back("v" + std::to_string(i));
    many.push_back("V1");
    {
        Pieces pieces(P{many});
        pieces.combine();
        const auto infos = pieces.log(LogLevel::INFO);
        EXPECT_THAT(infos, ::testing::Contains("Skipping similar values check for column \"col\", because it has "
                                               "182,500 or more distinct strings"));
        EXPECT_TRUE(pieces.log(LogLevel::WARNING).empty());
    }
    {
        Pieces pieces(P{many, {"x"}});
        pieces.combine();
        EXPECT_THAT(pieces.log(LogLevel::INFO),
                    ::testing::Contains(::testing::HasSubstr("because at least one part has 182,500 or more")));
    }
    ReaderBaseColumn on;
    on.disable_similar_values_warnings = false;
    Pieces pieces(P{many}, on, true);
    pieces.combine();
    EXPECT_EQ(pieces.log(LogLevel::WARNING),
              (std::vector<std::string>{"Column \"col\" contains suspiciously similar values \"V1\" and \"v1\""}));
}

} // namespace
