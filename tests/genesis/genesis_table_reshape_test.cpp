// Expand and chop of genesis tables, and the rewrite of the squash extremes.
#include "tests/genesis/genesis_table_support.hpp"

#include "expressions/expression_parser.hpp"

#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace genesis_test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

std::vector<std::string> names_of(const Table::TableBase &table) {
    std::vector<std::string> out;
    for (unsigned c = 0; c < table.column_count(); ++c) out.push_back(table.column_name(c).text());
    return out;
}

} // namespace

// ---- expand ----

TEST(GenesisTableExpand, TheOutputTakesTheStartColumnsPlace) {
    Genesis::Env env = make_env();
    struct Case {
        std::vector<std::string> columns;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {{"A", "S", "B", "E", "C"}, {"A", "Out", "B", "C"}},
        {{"E", "A", "S", "B"}, {"A", "Out", "B"}},
    };
    for (const Case &c : cases) {
        std::vector<RawColumn> columns;
        for (const std::string &name : c.columns) columns.push_back(int_column(name, {3, 1}));
        Genesis::GenesisTable table{table_of(std::move(columns))};
        table.expand(Origin(), Name("s"), Name("e"), Name("Out"), env);
        EXPECT_EQ(names_of(table), c.expected);
        EXPECT_EQ(table.row_count(), 2u);
    }
}

TEST(GenesisTableExpand, RowsBecomeOneRowPerValueOfTheirRange) {
    Genesis::Env env = make_env();
    // Row 0: 3..5; row 1: start above end; row 2: null start; row 3: 7..7 (not selected).
    Genesis::GenesisTable table{table_of({int_column("K", {10, 20, 30, 40}), int_column("S", {3, 6, NUL32, 7}),
                                          int_column("E", {5, 4, 9, 7})}),
                                rows_of({2, 1, 0})};
    table.expand(Origin(), Name("S"), Name("E"), Name("V"), env);
    EXPECT_THAT(names_of(table), ElementsAre("K", "V"));
    EXPECT_THAT(integers_of(table, 0), ElementsAre(10, 10, 10));
    EXPECT_THAT(integers_of(table, 1), ElementsAre(3, 4, 5));
    EXPECT_NE(table.column_head(0), nullptr);
}

TEST(GenesisTableExpand, OneColumnMayBeBothBounds) {
    Genesis::Env env = make_env();
    Genesis::GenesisTable table{table_of({int_column("K", {1}), int_column("D", {4})})};
    table.expand(Origin(), Name("D"), Name("D"), Name("V"), env);
    EXPECT_THAT(names_of(table), ElementsAre("K", "V"));
    EXPECT_THAT(integers_of(table, 1), ElementsAre(4));
}

TEST(GenesisTableExpand, Refusals) {
    Genesis::Env env = make_env();
    const Origin origin("script", 4, 2);
    struct Case {
        std::string start, end, output, message;
    };
    const std::vector<Case> cases = {
        {"S", "E", "k", "Output column \"k\" already exists in the table"},
        {"Nope", "Nada", "V", "Start column \"Nope\" not found"},
        {"S", "Nope", "V", "End column \"Nope\" not found"},
    };
    for (const Case &c : cases) {
        Genesis::GenesisTable table{table_of({int_column("K", {1}), int_column("S", {1}), int_column("E", {2})})};
        try {
            table.expand(origin, Name(c.start), Name(c.end), Name(c.output), env);
            ADD_FAILURE() << c.message;
        } catch (const VantrelError &e) {
            EXPECT_EQ(std::string(e.what()), c.message);
            EXPECT_EQ(e.full_message(), "script:4:2: " + c.message);
        }
        EXPECT_THAT(names_of(table), ElementsAre("K", "S", "E"));
    }
}

// ---- chop ----

namespace {

struct ChopResult {
    std::vector<std::string> pieces;
    std::vector<std::int32_t> keys;
    std::string log;
};

ChopResult chop(const std::vector<std::string> &texts, char separator, bool trim, bool quotes) {
    std::vector<std::int32_t> keys;
    for (std::size_t i = 0; i < texts.size(); ++i) keys.push_back(static_cast<std::int32_t>(i));
    Genesis::GenesisTable table{table_of({string_column("Text", texts), int_column("K", keys)})};
    Genesis::Env env = make_env();
    table.chop(Origin("build", 3, 7), Name("text"), separator, trim, quotes, Name("Piece"), env);
    EXPECT_THAT(names_of(table), ElementsAre("Piece", "K"));
    return {texts_of(table, 0), ints_of(table, 1), env.logger.text()};
}

} // namespace

TEST(GenesisTableChop, SplitsEachRowIntoItsPieces) {
    struct Case {
        std::string text;
        char separator;
        bool trim, quotes;
        std::vector<std::string> pieces;
    };
    const std::vector<Case> cases = {
        {"a,b,,c", ',', false, false, {"a", "b", "<null>", "c"}},
        {"a,", ',', false, false, {"a", "<null>"}},
        {"", ',', false, false, {"<null>"}},
        {"\"x,y\",z", ',', false, true, {"x,y", "z"}},
        {"\"x,y\",z", ',', false, false, {"\"x", "y\"", "z"}},
        {" a , b ", ',', true, false, {"a", "b"}},
        {" a , b ", ',', false, false, {" a ", " b "}},
        {"ab\\", ',', false, false, {"ab"}},
        {"ab\\\\", ',', false, false, {"ab\\"}},
        {"a\\;b;c", ';', false, false, {"a;b", "c"}},
    };
    for (const Case &c : cases) {
        const ChopResult result = chop({c.text}, c.separator, c.trim, c.quotes);
        EXPECT_EQ(result.pieces, c.pieces) << c.text;
        EXPECT_EQ(result.keys, std::vector<std::int32_t>(c.pieces.size(), 0)) << c.text;
    }
}

TEST(GenesisTableChop, OtherColumnsRepeatEachRowAndUnselectedRowsDisappear) {
    Genesis::GenesisTable table{table_of({int_column("K", {1, 2, 3}), string_column("Text", {"a;b", "c", "d;e;f"}),
                                          int_column("L", {7, 8, 9})}),
                                rows_of({2, 0})};
    Genesis::Env env = make_env();
    table.chop(Origin(), Name("Text"), ';', false, false, Name("Text"), env);
    EXPECT_THAT(names_of(table), ElementsAre("K", "Text", "L"));
    EXPECT_THAT(ints_of(table, 0), ElementsAre(3, 3, 3, 1, 1));
    EXPECT_THAT(texts_of(table, 1), ElementsAre("d", "e", "f", "a", "b"));
    EXPECT_THAT(ints_of(table, 2), ElementsAre(9, 9, 9, 7, 7));
    EXPECT_NE(table.column_head(1), nullptr);
    // The pieces' string table holds each piece once, in collation order.
    const Table::StringTable &strings = table.string_table(1);
    ASSERT_EQ(strings.string_count(), 5u);
    EXPECT_STREQ(strings.get(0), "a");
    EXPECT_STREQ(strings.get(4), "f");
}

TEST(GenesisTableChop, ABadEscapeLogsAndGivesOneUnknownPieceAfterThePiecesBeforeIt) {
    const ChopResult result = chop({"a,b\\xc,d", "e"}, ',', false, false);
    EXPECT_THAT(result.pieces, ElementsAre("a", "<unknown>", "e"));
    EXPECT_THAT(result.keys, ElementsAre(0, 0, 1));
    EXPECT_THAT(result.log, HasSubstr("In chop at build:3:7: "));
}

TEST(GenesisTableChop, AnUnknownCellIsOneUnknownPiece) {
    RawColumn text = string_column("Text", {"xny", "ana"});
    Table::_column_set_stringid(text, 0, Table::ERROR_STRING_INDEX);
    text.set_has_errors();
    Genesis::GenesisTable table{table_of({text})};
    Genesis::Env env = make_env();
    table.chop(Origin(), Name("Text"), 'n', false, false, Name("Piece"), env);
    EXPECT_THAT(texts_of(table, 0), ElementsAre("<unknown>", "a", "a"));
}

TEST(GenesisTableChop, ATableWithoutSelectedRowsIsLeftAlone) {
    Genesis::GenesisTable table{table_of({string_column("Text", {"a,b"})}), rows_of({})};
    Genesis::Env env = make_env();
    table.chop(Origin(), Name("Missing"), ',', false, false, Name("P"), env);
    EXPECT_THAT(names_of(table), ElementsAre("Text"));
    EXPECT_EQ(table.row_count(), 0u);
}

TEST(GenesisTableChop, Refusals) {
    Genesis::Env env = make_env();
    struct Case {
        std::string input, output, message;
    };
    const std::vector<Case> cases = {
        {"Nope", "P", "No such column \"Nope\""},
        {"K", "P", "Input column \"K\" must be of type string"},
        {"Text", "k", "There is already a column named \"k\""},
    };
    for (const Case &c : cases) {
        Genesis::GenesisTable table{table_of({string_column("Text", {"a,b"}), int_column("K", {1})})};
        EXPECT_EQ(message_of<VantrelError>([&] {
                      table.chop(Origin(), Name(c.input), ',', false, false, Name(c.output), env);
                  }),
                  c.message);
        EXPECT_THAT(names_of(table), ElementsAre("Text", "K"));
        EXPECT_EQ(table.row_count(), 1u);
    }
}

// ---- squash extremes ----

TEST(RewriteSquashmax, ExactNamesBecomeMaxAndMin) {
    auto parse = [](const std::string &text) { return Expressions::parse_expression(text); };
    struct Case {
        std::string input, output;
    };
    const std::vector<Case> cases = {
        {"_squashmax(a())", "max(a())"},
        {"_squashmin(value(\"A\")) + 1", "min(value(\"A\")) + 1"},
        {"f(_squashmax(_squashmin(b())), c())", "f(max(min(b())), c())"},
        {"_SQUASHMAX(a())", "_SQUASHMAX(a())"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Genesis::rewrite_squashmax_to_max(parse(c.input)).to_string(), parse(c.output).to_string()) << c.input;
    const Expressions::Expression plain = parse("max(a()) + g(b())");
    EXPECT_EQ(Genesis::rewrite_squashmax_to_max(plain).node_pointer(), plain.node_pointer());
}

// ---- squash ----

namespace {

// Groups the selected rows by the first column and counts them: the distinct values ascending,
// then the counts.
std::vector<RawColumn> count_by_first_column(const std::shared_ptr<RawTable> &table, const Table::WorkingSetContainer &rows) {
    std::map<std::int32_t, std::int32_t> counts;
    for (std::uint32_t p = 0; p < rows.row_count(); ++p) {
        std::int32_t v;
        std::memcpy(&v, table->get_ptr(rows.row(p), 0), 4);
        ++counts[v];
    }
    std::vector<std::int32_t> keys, values;
    for (const auto &[k, n] : counts) {
        keys.push_back(k);
        values.push_back(n);
    }
    return {int_column(table->column_name(0).text(), keys), int_column("Count", values)};
}

Genesis::SquashDefinition plain(const std::string &name, int line = 1) {
    return {Name(name), Origin("build", static_cast<std::uint32_t>(line), 1), false, {}};
}

Genesis::SquashDefinition computed(const std::string &name, std::vector<Name> reads, int line = 1) {
    return {Name(name), Origin("build", static_cast<std::uint32_t>(line), 1), true, std::move(reads)};
}

} // namespace

TEST(GenesisTableSquash, TheSummaryOfTheSelectedRowsBecomesTheTable) {
    Genesis::GenesisTable table{table_of({int_column("Region", {2, 1, 2, 3, 2}), int_column("X", {0, 0, 0, 0, 0})}),
                                rows_of({0, 1, 2, 4})};
    table.squash_columns({plain("region")}, {computed("Count", {Name("X")})},
                         [](const std::shared_ptr<RawTable> &t, Table::WorkingSetContainer rows) {
                             return count_by_first_column(t, rows);
                         });
    EXPECT_THAT(names_of(table), ElementsAre("Region", "Count"));
    EXPECT_THAT(ints_of(table, 0), ElementsAre(1, 2));
    EXPECT_THAT(ints_of(table, 1), ElementsAre(1, 3));
    EXPECT_NE(table.column_head(0), nullptr);
}

TEST(GenesisTableSquash, NamesMustDifferAndReadColumnsMustExist) {
    struct Case {
        std::vector<Genesis::SquashDefinition> dimensions, summaries;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{plain("Region", 1), plain("region", 2)}, {}, "build:2:1: There already is a column with name \"region\"."},
        {{plain("Region", 1)}, {computed("REGION", {Name("X")}, 3)}, "build:3:1: There already is a column with name \"REGION\"."},
        {{plain("Nope")}, {}, "No such column \"Nope\""},
        {{computed("D", {Name("Missing")})}, {}, "No such column \"Missing\""},
    };
    for (const Case &c : cases) {
        Genesis::GenesisTable table{table_of({int_column("Region", {1}), int_column("X", {2})})};
        bool summarised = false;
        try {
            table.squash_columns(c.dimensions, c.summaries, [&](const std::shared_ptr<RawTable> &, Table::WorkingSetContainer) {
                summarised = true;
                return std::vector<RawColumn>{};
            });
            ADD_FAILURE() << c.message;
        } catch (const VantrelError &e) {
            EXPECT_EQ(e.full_message(), c.message);
        }
        EXPECT_FALSE(summarised);
        EXPECT_THAT(names_of(table), ElementsAre("Region", "X"));
    }
}
