// The plov families: keyword tests and cast messages of every level and cast form, kind numbers
// as fixed data, the classes the casts make, and `visit`.
#include "plov_test_util.hpp"

#include <gtest/gtest.h>

#include <set>
#include <type_traits>
#include <utility>

using namespace plov_test;

namespace {

struct CastCase {
    const char *cast;
    std::function<void(const SDLTag &)> run;
    const char *tag;
    std::string expected;
};

template <class C>
std::function<void(const SDLTag &)> view() {
    return [](const SDLTag &tag) { C::from_tag(tag); };
}

template <class C>
std::function<void(const SDLTag &)> owning() {
    return [](const SDLTag &tag) { C::from_tag(SDLTag(tag)); };
}

const std::string data_inputs = "'ledra-input', 'input', 'consolidate', 'datagen-input', 'plov-input', 'excel-input', "
                                "'flow-input', 'json-input', 'metadata', 'odbc-input', 'pgsql-input', 'plugin-input', "
                                "'text-input', 'list-input', 'tunnel-input'";

} // namespace

TEST(PlovCasts, UnknownNamesGetTheFamilysFixedText) {
    const std::vector<CastCase> cases = {
        {"DataInput view", view<DataInput>(), "osprel-input", "Invalid tag 'osprel-input', expected one of: " + data_inputs},
        {"DataInput owning", owning<DataInput>(), "osprel-input",
         "Invalid tag 'osprel-input', expected one of: 'ledra-input', 'consolidate', 'datagen-input', 'plov-input', "
         "'excel-input', 'flow-input', 'json-input', 'metadata', 'odbc-input', 'pgsql-input', 'plugin-input', "
         "'text-input', 'list-input', 'tunnel-input'"},
        {"DataInput view of multilevel", view<DataInput>(), "multilevel",
         "Invalid tag 'multilevel', expected one of: " + data_inputs},
        {"Input view", view<Input>(), "column",
         "Invalid tag 'column', expected one of: 'ledra-input', 'input', 'consolidate', 'osprel-input', "
         "'datagen-input', 'plov-input', 'excel-input', 'flow-input', 'json-input', 'metadata', 'multilevel', "
         "'odbc-input', 'pgsql-input', 'plugin-input', 'text-input', 'list-input', 'tunnel-input'"},
        {"NonPluginDataInput view", view<NonPluginDataInput>(), "plugin-input",
         "Invalid tag 'plugin-input', expected one of: 'ledra-input', 'input', 'consolidate', 'datagen-input', "
         "'plov-input', 'excel-input', 'flow-input', 'json-input', 'metadata', 'odbc-input', 'pgsql-input', "
         "'text-input', 'list-input', 'tunnel-input'"},
        {"NonPluginDataInput owning", owning<NonPluginDataInput>(), "plugin-input",
         "Invalid tag 'plugin-input', expected one of: 'ledra-input', 'consolidate', 'datagen-input', 'plov-input', "
         "'excel-input', 'flow-input', 'json-input', 'metadata', 'odbc-input', 'pgsql-input', 'text-input', "
         "'list-input', 'tunnel-input'"},
        {"LedraInput view", view<LedraInput>(), "column", "Invalid tag 'column', expected one of: 'ledra-input', 'input'"},
        {"LedraInput owning", owning<LedraInput>(), "column", "Invalid tag 'column', expected 'ledra-input'"},
        {"ConsolidateInput owning", owning<ConsolidateInput>(), "input", "Invalid tag 'input', expected 'consolidate'"},
        {"PlovOperation view", view<PlovOperation>(), "group",
         "Invalid tag 'group', expected one of: 'detail-window', 'filter', 'jump', 'jump', 'window'"},
        {"InputOperation view", view<InputOperation>(), "Filter",
         "Invalid tag 'Filter', expected one of: 'add', 'breaks', 'chop', 'copy', 'expand', 'filter', 'join', 'keep', "
         "'lookup', 'remove', 'rename', 'replace', 'rotate', 'sort', 'squash'"},
        {"OsprelInputOperation view", view<OsprelInputOperation>(), "join",
         "Invalid tag 'join', expected one of: 'breaks', 'chop', 'expand', 'filter', 'keep', 'lookup', 'remove', "
         "'rotate', 'squash'"},
        {"ColumnOperation view", view<ColumnOperation>(), "calc-set",
         "Invalid tag 'calc-set', expected one of: 'calc', 'dimension', 'for-calcs', 'for-file', "
         "'for-parameters-from-file', 'for-pair', 'for', 'import-calcs', 'time-series'"},
        {"CalcSource view", view<CalcSource>(), "dimension",
         "Invalid tag 'dimension', expected one of: 'calc', 'for-calcs', 'for-file', 'for-parameters-from-file', "
         "'for-pair', 'for', 'import-calcs', 'time-series'"},
        {"ForLoop view", view<ForLoop>(), "calc",
         "Invalid tag 'calc', expected one of: 'for-calcs', 'for-file', 'for-parameters-from-file', 'for-pair', 'for'"},
        {"ForFile view", view<ForFile>(), "for",
         "Invalid tag 'for', expected one of: 'for-file', 'for-parameters-from-file'"},
        {"ConfigOperation view", view<ConfigOperation>(), "period", "Invalid tag 'period', expected one of: 'calendar'"},
        {"DatagenGenerator view", view<DatagenGenerator>(), "color",
         "Invalid tag 'color', expected one of: 'city', 'date', 'datetime', 'double', 'first-name', 'fixed100', "
         "'integer', 'last-name', 'name', 'sequence', 'state', 'string', 'word'"},
        {"Rollup view", view<Rollup>(), "dimension", "Invalid tag 'dimension', expected one of: 'date-rollup'"},
        {"OsprelFile owning", owning<OsprelFile>(), "plov", "Invalid tag 'plov', expected 'osprel'"},
        {"InlineOsprel view", view<InlineOsprel>(), "plov", "Invalid tag 'plov', expected 'osprel'"},
        {"PlovRequest owning", owning<PlovRequest>(), "plov", "Invalid tag 'plov', expected 'plov-request'"},
        {"Plov view", view<Grammars::Plov::Plov>(), "plov-request", "Invalid tag 'plov-request', expected 'plov'"},
        {"BreaksColumnFirst view", view<BreaksColumnFirst>(), "last", "Invalid tag 'last', expected 'first'"},
        {"CalcSet view", view<CalcSet>(), "calc", "Invalid tag 'calc', expected 'calc-set'"},
        {"AutoCalcSet view", view<AutoCalcSet>(), "calc", "Invalid tag 'calc', expected 'calc-set'"},
        {"CalcSetCalc view", view<CalcSetCalc>(), "calc-set", "Invalid tag 'calc-set', expected 'calc'"},
        {"DimensionGroup view", view<DimensionGroup>(), "groups", "Invalid tag 'groups', expected 'group'"},
        {"NameMacroEnumeration view", view<NameMacroEnumeration>(), "on", "Invalid tag 'on', expected 'in'"},
        {"NameMacroEnumerationValue view", view<NameMacroEnumerationValue>(), "calc", "Invalid tag 'calc', expected ''"},
        {"AllOtherColumns view", view<AllOtherColumns>(), "all-ledra-columns",
         "Invalid tag 'all-ledra-columns', expected 'all-other-columns'"},
        {"CalendarFile owning", owning<CalendarFile>(), "period", "Invalid tag 'period', expected 'calendar'"},
        {"InputAdd view", view<InputAdd>(), "copy", "Invalid tag 'copy', expected one of: 'add', 'replace'"},
        {"InputReplace view", view<InputReplace>(), "add", "Invalid tag 'add', expected 'replace'"},
        {"SqlInput view", view<SqlInput>(), "sqlite-input",
         "Invalid tag 'sqlite-input', expected one of: 'odbc-input', 'pgsql-input'"},
        {"SqlInput owning", owning<SqlInput>(), "input", "Invalid tag 'input', expected one of: 'odbc-input', 'pgsql-input'"},
        {"Jump view", view<Jump>(), "window", "Invalid tag 'window', expected one of: 'jump', 'jump'"},
        {"JumpDeprecated view", view<JumpDeprecated>(), "window", "Invalid tag 'window', expected 'jump'"},
        {"WindowLookupColumn view", view<WindowLookupColumn>(), "key",
         "Invalid tag 'key', expected one of: 'column', 'column'"},
        {"WindowLookupColumn owning", owning<WindowLookupColumn>(), "key",
         "Invalid tag 'key', expected one of: 'column', 'column'"},
        {"LookupColumn view", view<LookupColumn>(), "key", "Invalid tag 'key', expected 'column'"},
        {"RotateRowSpec view", view<RotateRowSpec>(), "rotate-output-names",
         "Invalid tag 'rotate-output-names', expected one of: 'row-out', 'auto-rows'"},
        {"JoinKey view", view<JoinKey>(), "range-key", "Invalid tag 'range-key', expected 'key'"},
        {"LookupKey view", view<LookupKey>(), "range-key", "Invalid tag 'range-key', expected 'key'"},
        {"LegacyGroupLookup view", view<LegacyGroupLookup>(), "group", "Invalid tag 'group', expected 'groups-from-file'"},
        {"ImportCalcs view", view<ImportCalcs>(), "calc", "Invalid tag 'calc', expected 'import-calcs'"},
        {"OdbcPassword view", view<OdbcPassword>(), "user", "Invalid tag 'user', expected 'password'"},
        {"Nulls view", view<Nulls>(), "null", "Invalid tag 'null', expected 'nulls'"},
        {"JsonIdColumn view", view<JsonIdColumn>(), "column", "Invalid tag 'column', expected 'id-column'"},
        {"MultilevelInput view", view<MultilevelInput>(), "metadata", "Invalid tag 'metadata', expected 'multilevel'"},
    };
    for (const CastCase &c : cases) {
        SCOPED_TRACE(c.cast);
        SDLTag tag(Origin("t.sdl", 4, 0), c.tag);
        EXPECT_EQ(error_text([&] { c.run(tag); }), "t.sdl:4: " + c.expected);
    }
}

TEST(PlovCasts, KeywordTestsOfTheInputLevels) {
    // "input" passes all three keyword tests.
    EXPECT_TRUE(Input::is_keyword("input"));
    EXPECT_TRUE(DataInput::is_keyword("input"));
    EXPECT_TRUE(NonPluginDataInput::is_keyword("input"));
    EXPECT_TRUE(LedraInput::is_keyword("input"));
    EXPECT_FALSE(LedraInputDeprecated::is_keyword("ledra-input"));
    EXPECT_TRUE(DataInput::is_keyword("plugin-input"));
    EXPECT_FALSE(NonPluginDataInput::is_keyword("plugin-input"));
    EXPECT_TRUE(Input::is_keyword("multilevel"));
    EXPECT_FALSE(DataInput::is_keyword("multilevel"));
    EXPECT_FALSE(Input::is_keyword("Ledra-input"));
    EXPECT_EQ(Input::keywords().size(), 17u);
    EXPECT_EQ(DataInput::keywords().size(), 15u);
    EXPECT_EQ(NonPluginDataInput::keywords().size(), 14u);
    EXPECT_EQ(InputOperation::keywords().size(), 15u);
    EXPECT_EQ(OsprelInputOperation::keywords().size(), 9u);
    EXPECT_TRUE(CalcSource::is_keyword("time-series"));
    EXPECT_FALSE(CalcSource::is_keyword("dimension"));
    EXPECT_TRUE(ColumnOperation::is_keyword("dimension"));
    EXPECT_TRUE(ForFile::is_keyword("for-parameters-from-file"));
    EXPECT_FALSE(ForLoop::is_keyword("import-calcs"));
    EXPECT_TRUE(PlovOperation::is_keyword("jump"));
    EXPECT_FALSE(PlovOperation::is_keyword("group"));
}

// The kind numbers are data shared with the readers: every keyword of every family table with
// the kind of the class it makes.
TEST(PlovKinds, EveryKeywordWithItsKind) {
    auto rows_of = [](const auto &table) {
        std::vector<std::pair<std::string, std::uint32_t>> ret;
        for (const auto &row : table.rows()) ret.emplace_back(row.keyword, row.kind);
        return ret;
    };
    using Rows = std::vector<std::pair<std::string, std::uint32_t>>;
    EXPECT_EQ(rows_of(Input::family_table()),
              (Rows{{"ledra-input", 4}, {"input", 5},         {"consolidate", 6}, {"osprel-input", 1},
                    {"datagen-input", 7}, {"plov-input", 8},  {"excel-input", 9}, {"flow-input", 10},
                    {"json-input", 11},  {"metadata", 12},    {"multilevel", 21}, {"odbc-input", 14},
                    {"pgsql-input", 15}, {"plugin-input", 20}, {"text-input", 17}, {"list-input", 18},
                    {"tunnel-input", 19}}));
    EXPECT_EQ(rows_of(InputOperation::family_table()),
              (Rows{{"add", 11}, {"breaks", 2}, {"chop", 3},    {"copy", 13},    {"expand", 4},
                    {"filter", 5}, {"join", 14}, {"keep", 6},    {"lookup", 7},   {"remove", 8},
                    {"rename", 15}, {"replace", 12}, {"rotate", 9}, {"sort", 16}, {"squash", 10}}));
    EXPECT_EQ(rows_of(PlovOperation::family_table()),
              (Rows{{"detail-window", 5}, {"filter", 1}, {"jump", 2}, {"jump", 3}, {"window", 6}}));
    EXPECT_EQ(rows_of(ColumnOperation::family_table()),
              (Rows{{"calc", 2}, {"dimension", 11}, {"for-calcs", 4}, {"for-file", 5}, {"for-parameters-from-file", 6},
                    {"for-pair", 7}, {"for", 8}, {"import-calcs", 9}, {"time-series", 10}}));
    // The abstract levels and their ranges.
    EXPECT_EQ(std::make_pair(DataInput::kinds.first, DataInput::kinds.last), std::make_pair(2u, 20u));
    EXPECT_EQ(std::make_pair(NonPluginDataInput::kinds.first, NonPluginDataInput::kinds.last), std::make_pair(3u, 19u));
    EXPECT_EQ(std::make_pair(OsprelInputOperation::kinds.first, OsprelInputOperation::kinds.last),
              std::make_pair(1u, 10u));
    EXPECT_EQ(std::make_pair(CalcSource::kinds.first, CalcSource::kinds.last), std::make_pair(1u, 10u));
    EXPECT_EQ(std::make_pair(ForLoop::kinds.first, ForLoop::kinds.last), std::make_pair(3u, 8u));
    EXPECT_EQ(std::make_pair(ForFile::kinds.first, ForFile::kinds.last), std::make_pair(5u, 6u));
    EXPECT_EQ(InputKind::sql_input, 13u);
    EXPECT_EQ(InputKind::text_input_base, 16u);
    EXPECT_EQ(PlovOperationKind::window, 4u);
}

// Every built row makes its own class, as a view and as an owner, with the row's kind; each
// level below the root makes it too when the kind lies in the level's range. A keyword that an
// earlier row has too (the deprecated "jump") is made by the family's cast as the earlier row's
// class; its own row's casts make its class.
TEST(PlovKinds, BuiltRowsMakeObjectsOfTheirKind) {
    auto check = [](const auto &table, auto cast_view, auto cast_owning) {
        std::set<std::string> seen;
        for (const auto &row : table.rows()) {
            if (!row.view) continue;
            SCOPED_TRACE(row.keyword);
            SDLTag tag(row.keyword);
            if (!seen.insert(row.keyword).second) {
                EXPECT_EQ(row.view(tag)->kind(), row.kind);
                EXPECT_EQ(row.own(SDLTag(tag))->kind(), row.kind);
                EXPECT_NE(cast_view(tag)->kind(), row.kind);
                continue;
            }
            auto viewed = cast_view(tag);
            EXPECT_EQ(viewed->kind(), row.kind);
            EXPECT_FALSE(viewed->owned());
            auto owner = cast_owning(SDLTag(tag));
            EXPECT_EQ(owner->kind(), row.kind);
            EXPECT_TRUE(owner->owned());
            EXPECT_EQ(viewed->clone()->kind(), row.kind);
        }
    };
    check(Input::family_table(), [](const SDLTag &t) { return Input::from_tag(t); },
          [](SDLTag t) { return Input::from_tag(std::move(t)); });
    check(ColumnOperation::family_table(), [](const SDLTag &t) { return ColumnOperation::from_tag(t); },
          [](SDLTag t) { return ColumnOperation::from_tag(std::move(t)); });
    check(PlovOperation::family_table(), [](const SDLTag &t) { return PlovOperation::from_tag(t); },
          [](SDLTag t) { return PlovOperation::from_tag(std::move(t)); });

    SDLDocument document = parse("input \"a\"\nfor-parameters-from-file \"t\" \"c\"\ncalc \"c\"\n");
    std::unique_ptr<DataInput> data = DataInput::from_tag(document.tags()[0]);
    EXPECT_EQ(data->kind(), InputKind::ledra_input_deprecated);
    EXPECT_NE(dynamic_cast<LedraInputDeprecated *>(data.get()), nullptr);
    std::unique_ptr<LedraInput> owned = LedraInput::from_tag(SDLTag(document.tags()[0]));
    EXPECT_TRUE(owned->owned());
    EXPECT_EQ(owned->kind(), InputKind::ledra_input_deprecated);
    EXPECT_EQ(ForFile::from_tag(document.tags()[1])->kind(), ColumnOperationKind::for_file_deprecated);
    EXPECT_EQ(ForLoop::from_tag(document.tags()[1])->kind(), ColumnOperationKind::for_file_deprecated);
    EXPECT_EQ(CalcSource::from_tag(document.tags()[2])->kind(), ColumnOperationKind::calc);

    // The small families.
    SDLDocument small = parse("calendar \"c\"\ndate-rollup \"d\"\nfirst \"f\"\nlevel \"l\"\nosprel\n");
    EXPECT_EQ(ConfigOperation::from_tag(small.tags()[0])->kind(), 1u);
    EXPECT_EQ(Rollup::from_tag(small.tags()[1])->kind(), 1u);
    EXPECT_EQ(BreaksColumnFirst::from_tag(small.tags()[2])->kind(), 1u);
    EXPECT_EQ(BreaksColumnLevel::from_tag(small.tags()[3])->kind(), 4u);
    EXPECT_EQ(OsprelFile::from_tag(small.tags()[4])->kind(), OsprelKind::osprel_file);
    EXPECT_EQ(InlineOsprel::from_tag(small.tags()[4])->kind(), OsprelKind::inline_osprel);
    // The thirteen generators and their kinds, written out.
    const std::vector<std::pair<std::string, std::uint32_t>> generators = {
        {"city", 1},       {"date", 2},  {"datetime", 3}, {"double", 4},    {"first-name", 5},
        {"fixed100", 6},   {"integer", 7}, {"last-name", 8}, {"name", 9},   {"sequence", 10},
        {"state", 11},     {"string", 12}, {"word", 13},
    };
    std::vector<std::string> keywords;
    for (const auto &[keyword, kind] : generators) {
        EXPECT_EQ(DatagenGenerator::from_tag(SDLTag(keyword))->kind(), kind) << keyword;
        keywords.push_back(keyword);
    }
    EXPECT_EQ(DatagenGenerator::keywords(), keywords);
}

TEST(PlovKinds, VisitDispatchesOnTheConcreteClass) {
    SDLDocument document = parse("osprel {\n"
                                 "  osprel-input \"o\"\n"
                                 "  ledra-input \"l\"\n"
                                 "  input \"i\"\n"
                                 "  consolidate\n"
                                 "  datagen-input count=1\n"
                                 "  plov-input \"p\"\n"
                                 "  excel-input \"e\"\n"
                                 "  flow-input \"f\"\n"
                                 "  json-input \"j\"\n"
                                 "  metadata\n"
                                 "  odbc-input\n"
                                 "  pgsql-input\n"
                                 "  plugin-input \"x\"\n"
                                 "  multilevel\n"
                                 "  import-calcs \"i\"\n"
                                 "  calc \"c\"\n"
                                 "  for \"p\" \"a\"\n"
                                 "  for-parameters-from-file \"f\" \"c\"\n"
                                 "  dimension \"d\"\n"
                                 "  time-series \"t\"\n"
                                 "  text-input \"a.csv\"\n"
                                 "}\n");
    std::unique_ptr<OsprelFile> osprel = OsprelFile::from_tag(document.tags()[0]);
    std::vector<std::string> seen;
    for (const std::unique_ptr<Input> &input : osprel->inputs()) {
        seen.push_back(input->visit(Generic::overload{
            [](const OsprelInput &) { return std::string("osprel"); },
            // One handler for LedraInput serves the deprecated form too.
            [](const LedraInput &l) { return "ledra " + l.sdl().name(); },
            [](const ConsolidateInput &) { return std::string("consolidate"); },
            [](const DatagenInput &d) { return "datagen " + std::to_string(d.count()); },
            [](const PlovInput &) { return std::string("plov"); },
            // A handler for an intermediate base serves its classes: SQL inputs are 14 and 15.
            [](const SqlInput &q) { return "sql " + std::to_string(q.kind()); },
            [](const MultilevelInput &) { return std::string("multilevel"); },
            [](const DataInput &d) { return "data " + d.sdl().name(); },
        }));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"osprel", "ledra ledra-input", "ledra input", "consolidate", "datagen 1",
                                              "plov", "data excel-input", "data flow-input", "data json-input",
                                              "data metadata", "sql 14", "sql 15", "data plugin-input",
                                              "multilevel", "data text-input"}));
    seen.clear();
    for (const std::unique_ptr<ColumnOperation> &operation : osprel->column_operations()) {
        seen.push_back(operation->visit(Generic::overload{
            [](const Calc &) { return std::string("calc"); },
            [](const ForLoop &l) { return "loop " + std::to_string(l.kind()); },
            [](const ImportCalcs &i) { return "import " + i.path(context_with({})); },
            [](const Dimension &) { return std::string("dimension"); },
            [](const TimeSeries &t) { return "time-series " + *t.first_string_value(context_with({})); },
        }));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"import i", "calc", "loop 8", "loop 6", "dimension", "time-series t"}));
    // A data-input level's visitor needs only data-input handlers.
    std::unique_ptr<DataInput> data = DataInput::from_tag(document.tags()[0].children()[4]);
    EXPECT_EQ(data->visit([](const auto &input) { return input.kind(); }), InputKind::datagen_input);
    EXPECT_EQ(osprel->visit(Generic::overload{[](const OsprelFile &) { return 1; }, [](const InlineOsprel &) { return 2; }}),
              1);
}

// The input kinds of the two inputs that are no data inputs, and the data-input level refusing them.
TEST(PlovKinds, OsprelInputAndMultilevelAreInputsOnly) {
    SDLDocument document = parse("osprel-input \"o\"\nmultilevel\n");
    EXPECT_EQ(Input::from_tag(document.tags()[0])->kind(), InputKind::osprel_input);
    std::unique_ptr<Input> multilevel = Input::from_tag(document.tags()[1]);
    EXPECT_EQ(multilevel->kind(), InputKind::multilevel_input);
    EXPECT_NE(dynamic_cast<MultilevelInput *>(multilevel.get()), nullptr);
    EXPECT_EQ(error_text([&] { DataInput::from_tag(document.tags()[0]); }),
              "t.sdl:1: Invalid tag 'osprel-input', expected one of: " + data_inputs);
    EXPECT_EQ(error_text([&] { DataInput::from_tag(document.tags()[1]); }),
              "t.sdl:2: Invalid tag 'multilevel', expected one of: " + data_inputs);
}

// The operations by kind: every operation keyword makes its class, and visitors may take an
// intermediate base ("replace" is served by a handler for InputAdd).
TEST(PlovKinds, InputOperationsByKind) {
    const std::vector<std::pair<std::string, std::uint32_t>> expected = {
        {"add", 11},   {"breaks", 2},   {"chop", 3},     {"copy", 13},   {"expand", 4},
        {"filter", 5}, {"join", 14},    {"keep", 6},     {"lookup", 7},  {"remove", 8},
        {"rename", 15}, {"replace", 12}, {"rotate", 9},  {"sort", 16},   {"squash", 10}};
    ASSERT_EQ(InputOperation::keywords().size(), expected.size());
    for (const auto &[keyword, kind] : expected) {
        SCOPED_TRACE(keyword);
        SDLTag tag(keyword);
        std::unique_ptr<InputOperation> operation = InputOperation::from_tag(tag);
        EXPECT_EQ(operation->kind(), kind);
        EXPECT_EQ(operation->clone()->kind(), kind);
        const std::string served = operation->visit(Generic::overload{
            [](const OsprelInputOperation &o) { return "osprel " + std::to_string(o.kind()); },
            [](const InputAdd &a) { return "add " + a.sdl().name(); },
            [](const InputOperation &o) { return "other " + std::to_string(o.kind()); },
        });
        if (kind <= 10)
            EXPECT_EQ(served, "osprel " + std::to_string(kind));
        else if (kind <= 12)
            EXPECT_EQ(served, "add " + keyword);
        else
            EXPECT_EQ(served, "other " + std::to_string(kind));
        EXPECT_EQ(OsprelInputOperation::is_keyword(keyword), kind <= 10);
        EXPECT_EQ(InputAdd::is_keyword(keyword), kind == 11 || kind == 12);
    }
    SDLTag replace("replace");
    std::unique_ptr<InputAdd> add = InputAdd::from_tag(replace);
    EXPECT_EQ(add->kind(), InputOperationKind::replace);
    EXPECT_NE(dynamic_cast<InputReplace *>(add.get()), nullptr);
    // The Osprel level serves its nine with their own classes.
    SDLTag lookup("lookup");
    EXPECT_EQ(OsprelInputOperation::from_tag(lookup)->visit([](const auto &o) {
        return std::string(std::remove_cvref_t<decltype(o)>::keyword);
    }),
              "lookup");
}

// The small families of these inputs and operations.
TEST(PlovKinds, SmallFamilies) {
    SDLDocument document = parse("row-out \"a\"\nauto-rows\ncolumn \"c\"\njump\n");
    EXPECT_EQ(RotateRowSpec::from_tag(document.tags()[0])->kind(), RotateRowSpecKind::row_out);
    EXPECT_EQ(RotateRowSpec::from_tag(document.tags()[1])->kind(), RotateRowSpecKind::row_out_auto);
    EXPECT_EQ(WindowLookupColumn::from_tag(document.tags()[2])->kind(), LookupColumnKind::window_lookup_column);
    EXPECT_EQ(LookupColumn::from_tag(document.tags()[2])->kind(), LookupColumnKind::lookup_column);
    EXPECT_EQ(LookupColumn::from_tag(document.tags()[2])->clone()->kind(), LookupColumnKind::lookup_column);
    // The column declarations carry the kinds of their family.
    EXPECT_EQ(ExcelInputColumn::from_tag(document.tags()[2])->kind(), InputColumnKind::excel_input_column);
    EXPECT_EQ(InputColumn::from_tag(document.tags()[2])->kind(), InputColumnKind::input_column);
    EXPECT_EQ(JsonInputColumn::from_tag(document.tags()[2])->kind(), InputColumnKind::json_input_column);
    EXPECT_EQ(JsonIdColumn::from_tag(SDLTag("id-column"))->kind(), InputColumnKind::json_id_column);
    EXPECT_EQ(OdbcColumnOverrideDeprecated::from_tag(SDLTag("column-override"))->kind(),
              InputColumnKind::odbc_column_override_deprecated);
    // A plov's "jump" is the current class, a window's the deprecated one; their copies keep it.
    std::unique_ptr<PlovOperation> jump = PlovOperation::from_tag(document.tags()[3]);
    EXPECT_EQ(jump->kind(), PlovOperationKind::jump);
    EXPECT_EQ(Jump::from_tag(document.tags()[3])->kind(), PlovOperationKind::jump);
    std::unique_ptr<JumpDeprecated> deprecated = JumpDeprecated::from_tag(document.tags()[3]);
    EXPECT_EQ(deprecated->kind(), PlovOperationKind::jump_deprecated);
    EXPECT_EQ(deprecated->clone()->kind(), PlovOperationKind::jump_deprecated);
    EXPECT_NE(dynamic_cast<JumpDeprecated *>(deprecated->clone().get()), nullptr);
    EXPECT_EQ(jump->visit(Generic::overload{[](const PlovFilter &) { return 1; }, [](const Jump &j) { return int(j.kind()); },
                                            [](const Window &w) { return int(w.kind()); }}),
              2);
    // The SQL level: its two classes; its visit serves 14 and 15.
    SDLDocument sql = parse("odbc-input\npgsql-input\n");
    for (const SDLTag &tag : sql.tags()) {
        std::unique_ptr<SqlInput> input = SqlInput::from_tag(tag);
        EXPECT_EQ(input->visit([](const auto &i) { return std::string(std::remove_cvref_t<decltype(i)>::keyword); }),
                  tag.name());
    }
    EXPECT_TRUE(SqlInput::is_keyword("pgsql-input"));
    EXPECT_FALSE(SqlInput::is_keyword("json-input"));
}
