// The DFG data inputs and outputs beside their validation: kinds and casts, builders, accessors,
// the placement of setters and adders, the word-length rules of the word generator.
#include "grammars/dfg/dfg_grammar.hpp"
#include "grammars/parameter_provision.hpp"
#include "grammars/property.hpp"

#include "sdl/sdl_parser.hpp"

#include "grammar_test_util.hpp"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

using namespace Vantrel;
using namespace Vantrel::Grammars;
using namespace Vantrel::Grammars::DFG;
using namespace Vantrel::SDL;
using grammar_test::child_names;
using grammar_test::error_text;

namespace {

SDLDocument parse(const std::string &text) { return parse_sdl_string(text, "t.sdl"); }

SDLTag tag_of(const std::string &text) { return parse(text).tags().at(0); }

const std::string create_assertion =
    "[internal error] Assertion failed: ret->try_validate(Vantrel::Grammars::TagLogger(nullptr, nullptr))";

// ---- kinds and casts

TEST(DfgInputKinds, NewTablesArePreorderWalks) {
    const std::vector<std::span<const KindInfo>> tables = {generator_kinds, input_column_kinds};
    for (std::span<const KindInfo> table : tables) {
        SCOPED_TRACE(std::string(table[0].class_name));
        EXPECT_EQ(table[0].last, table.size() - 1);
        for (std::size_t i = 0; i < table.size(); ++i) {
            EXPECT_EQ(table[i].number, i);
            EXPECT_EQ(table[i].keyword.empty(), i == 0) << table[i].class_name; // one abstract root
            for (std::size_t j = i + 1; j <= table[i].last; ++j) EXPECT_LE(table[j].last, table[i].last);
        }
    }
    EXPECT_EQ(generator_kinds.size(), 14u);
    EXPECT_EQ(input_column_kinds.size(), 5u);
    // The generator keywords are the table's, in table order.
    for (std::size_t i = 0; i < generator_keywords.size(); ++i)
        EXPECT_EQ(generator_keywords[i], generator_kinds[i + 1].keyword);
}

template <class... Classes>
void expect_classes_match(std::span<const KindInfo> table, std::tuple<Classes...> *) {
    auto check = [&](std::uint32_t number, const std::string &keyword) { EXPECT_EQ(table[number].keyword, keyword); };
    (check(Classes::kind_number, Classes::keyword), ...);
}

template <class Root>
void expect_rows_make_their_kind(std::span<const KindInfo> table) {
    for (const CastRow<Root> &row : Root::casts()) {
        SCOPED_TRACE(std::string(row.keyword));
        EXPECT_EQ(table[row.kind].keyword, row.keyword);
        SDLTag tag(std::string(row.keyword));
        EXPECT_EQ(row.view(tag)->kind(), row.kind);
        EXPECT_FALSE(row.view(tag)->owned());
        std::unique_ptr<Root> owner = row.own(SDLTag(tag));
        EXPECT_EQ(owner->kind(), row.kind);
        EXPECT_TRUE(owner->owned());
    }
}

TEST(DfgInputKinds, EveryKeywordHasItsClass) {
    expect_classes_match(data_input_kinds, static_cast<DataInput::Concrete *>(nullptr));
    expect_classes_match(generator_kinds, static_cast<DatagenGenerator::Concrete *>(nullptr));
    expect_classes_match(input_column_kinds, static_cast<InputColumnBase::Concrete *>(nullptr));
    expect_classes_match(node_kinds, static_cast<Node::Concrete *>(nullptr));
    expect_rows_make_their_kind<DataInput>(data_input_kinds);
    expect_rows_make_their_kind<DatagenGenerator>(generator_kinds);
    expect_rows_make_their_kind<InputColumnBase>(input_column_kinds);
    expect_rows_make_their_kind<Node>(node_kinds);
    // Every keyword of every list now casts (none is left without its class).
    EXPECT_EQ(DataInput::casts().size(), data_input_keywords.size());
    EXPECT_EQ(DatagenGenerator::casts().size(), generator_keywords.size());
    EXPECT_EQ(Node::casts().size(), node_keywords.size());
    EXPECT_EQ(std::tuple_size_v<Node::Concrete>, node_keywords.size());
}

TEST(DfgInputKinds, DataInputCastGivesKindsTwoToFourteen) {
    struct KindCase {
        const char *text;
        std::uint32_t kind;
        bool sql;
        bool text_input;
    };
    const std::vector<KindCase> cases = {
        {"ledra-input \"a\"", 2, false, false},  {"datagen-input count=1", 3, false, false},
        {"excel-input \"a\"", 4, false, false},  {"json-input \"a\"", 5, false, false},
        {"odbc-input", 7, true, false},          {"pgsql-input", 8, true, false},
        {"sqlite-input", 9, true, false},        {"text-input \"a\"", 11, false, true},
        {"list-input", 12, false, true},         {"tunnel-input \"t\"", 13, false, false},
        {"plugin-input \"p\"", 14, false, false},
    };
    for (const KindCase &c : cases) {
        SCOPED_TRACE(c.text);
        SDLTag tag = tag_of(c.text);
        std::unique_ptr<DataInput> input = DataInput::from_tag(tag);
        EXPECT_EQ(input->kind(), c.kind);
        EXPECT_EQ(input->as<SqlInput>() != nullptr, c.sql);
        EXPECT_EQ(input->as<SqlInput>() != nullptr, c.kind >= 6 && c.kind <= 9);
        EXPECT_EQ(input->as<TextInputBase>() != nullptr, c.text_input);
        EXPECT_EQ(input->as<TextInputBase>() != nullptr, c.kind >= 10 && c.kind <= 12);
        EXPECT_EQ(input->as<NonPluginDataInput>() != nullptr, c.kind != 14);
        if (c.sql) {
            EXPECT_EQ(SqlInput::from_tag(tag)->kind(), c.kind);
        }
        if (c.text_input) {
            EXPECT_EQ(TextInputBase::from_tag(tag)->kind(), c.kind);
        }
        // The clone keeps class and kind.
        EXPECT_EQ(input->clone()->kind(), c.kind);
    }
    // "plugin-input" is a data input, but no non-plugin one.
    EXPECT_EQ(error_text([] { NonPluginDataInput::from_tag(tag_of("plugin-input \"p\"")); }).substr(0, 54),
              "t.sdl:1: Invalid tag 'plugin-input', expected one of: ");
}

TEST(DfgInputKinds, OutputsAreNodes) {
    struct NodeCase {
        const char *text;
        std::uint32_t kind;
        bool output;
    };
    const std::vector<NodeCase> cases = {{"external", 13, false},
                                         {"json-output \"a\"", 27, true},
                                         {"odbc-output", 28, true},
                                         {"text-output", 30, true}};
    for (const NodeCase &c : cases) {
        SCOPED_TRACE(c.text);
        SDLTag tag = tag_of(c.text);
        EXPECT_EQ(Node::from_tag(tag)->kind(), c.kind);
        EXPECT_EQ(Operation::from_tag(tag)->kind(), c.kind);
        EXPECT_EQ(Node::from_tag(tag)->as<Output>() != nullptr, c.output);
        if (c.output) {
            EXPECT_EQ(Output::from_tag(tag)->kind(), c.kind);
        }
    }
    EXPECT_EQ(NodeKind::text_output, 30u);
    auto name_of = Generic::overload{[](const External &) { return std::string("external"); },
                                     [](const TextOutput &t) { return "text " + t.path().value_or("-"); },
                                     [](const Node &) { return std::string("other"); }};
    EXPECT_EQ(Node::from_tag(tag_of("text-output \"x\""))->visit(name_of), "text x");
    EXPECT_EQ(Node::from_tag(tag_of("external"))->visit(name_of), "external");
    EXPECT_EQ(Node::from_tag(tag_of("odbc-output"))->visit(name_of), "other");
}

// A generator class that claims no kind of its own.
class StrayGenerator : public TagClass<StrayGenerator, DatagenGenerator> {
public:
    static inline const std::string keyword = "stray";
    using TagClass::TagClass;
};

TEST(DfgInputKinds, GeneratorCasts) {
    std::vector<std::uint32_t> kinds;
    for (std::string_view keyword : generator_keywords)
        kinds.push_back(DatagenGenerator::from_tag(SDLTag(std::string(keyword)))->kind());
    EXPECT_EQ(kinds, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    EXPECT_EQ(error_text([] { DatagenGenerator::from_tag(tag_of("Integer")); }),
              "t.sdl:1: Invalid tag 'Integer', expected one of: 'city', 'date', 'datetime', 'double', 'first-name', "
              "'fixed100', 'integer', 'last-name', 'name', 'sequence', 'state', 'string', 'word'");
    EXPECT_FALSE(DatagenGenerator::is_keyword("Integer"));
    EXPECT_TRUE(DatagenGenerator::is_keyword("first-name"));
    // The input attachment builds one value generator per kind.
    auto describe = Generic::overload{
        [](const DatagenInteger &g) { return "integer " + std::to_string(g.max().value_or(-1)); },
        [](const DatagenDouble &g) { return "double " + std::to_string(g.min().value_or(-1)); },
        [](const DatagenString &g) { return "string " + std::to_string(g.strings().size()); },
        [](const DatagenGenerator &g) { return "kind " + std::to_string(g.kind()); },
    };
    EXPECT_EQ(DatagenGenerator::from_tag(tag_of("integer max=9"))->visit(describe), "integer 9");
    EXPECT_EQ(DatagenGenerator::from_tag(tag_of("double min=2"))->visit(describe), "double 2.000000");
    EXPECT_EQ(DatagenGenerator::from_tag(tag_of("string \"a\" \"b\""))->visit(describe), "string 2");
    EXPECT_EQ(DatagenGenerator::from_tag(tag_of("state"))->visit(describe), "kind 11");
    // A generator made by no cast has the family's abstract kind.
    StrayGenerator stray(SDLTag("stray"));
    const DatagenGenerator &generator = stray;
    EXPECT_EQ(grammar_test::error_text([&] { generator.visit(describe); }), "[internal error] DatagenGenerator _kind");
}

TEST(DfgInputKinds, InputColumnsByWhereTheyStand) {
    SDLDocument document = parse("excel-input \"a\" {\n  column \"e\"\n}\njson-input \"j\" {\n  column \"c\"\n"
                                 "  id-column \"i\"\n}\nsqlite-input {\n  column \"s\"\n}\n");
    std::unique_ptr<ExcelInput> excel = ExcelInput::cast_exact(document.tags()[0]);
    std::unique_ptr<JsonInput> json = JsonInput::cast_exact(document.tags()[1]);
    std::unique_ptr<SqlInput> sql = SqlInput::from_tag(document.tags()[2]);
    EXPECT_EQ(excel->columns().at(0)->kind(), InputColumnKind::excel);
    EXPECT_EQ(json->columns().at(0)->kind(), InputColumnKind::json);
    EXPECT_EQ(json->id_column()->kind(), InputColumnKind::json_id);
    EXPECT_EQ(sql->columns().at(0)->kind(), InputColumnKind::input);
    auto kind_name = [](const InputColumnBase &c) {
        return c.visit(Generic::overload{[](const ExcelInputColumn &) { return "excel"; },
                                         [](const InputColumn &) { return "plain"; },
                                         [](const JsonIdColumn &) { return "id"; },
                                         [](const JsonInputColumn &) { return "json"; }});
    };
    EXPECT_EQ(std::string(kind_name(*excel->columns()[0])), "excel");
    EXPECT_EQ(std::string(kind_name(*json->id_column())), "id");
    EXPECT_EQ(std::string(kind_name(*sql->columns()[0])), "plain");
}

TEST(DfgInputKinds, OwningCastsNameTheirKeyword) {
    struct OwnCase {
        std::function<void(SDLTag &&)> cast;
        const char *wrong;
        const char *message;
    };
    const std::vector<OwnCase> cases = {
        {[](SDLTag &&t) { ExcelInput::from_tag(std::move(t)); }, "json-input", "expected 'excel-input'"},
        {[](SDLTag &&t) { JsonInput::from_tag(std::move(t)); }, "excel-input", "expected 'json-input'"},
        {[](SDLTag &&t) { OdbcInput::from_tag(std::move(t)); }, "pgsql-input", "expected 'odbc-input'"},
        {[](SDLTag &&t) { PgsqlInput::from_tag(std::move(t)); }, "odbc-input", "expected 'pgsql-input'"},
        {[](SDLTag &&t) { TunnelInput::from_tag(std::move(t)); }, "sqlite-input", "expected 'tunnel-input'"},
        {[](SDLTag &&t) { TextInput::from_tag(std::move(t)); }, "list-input", "expected 'text-input'"},
        {[](SDLTag &&t) { TextInputInline::from_tag(std::move(t)); }, "text-input", "expected 'list-input'"},
        {[](SDLTag &&t) { OdbcOutput::from_tag(std::move(t)); }, "json-output", "expected 'odbc-output'"},
        {[](SDLTag &&t) { InputColumn::from_tag(std::move(t)); }, "id-column", "expected 'column'"},
        {[](SDLTag &&t) { JsonIdColumn::from_tag(std::move(t)); }, "column", "expected 'id-column'"},
        {[](SDLTag &&t) { OdbcQuery::from_tag(std::move(t)); }, "bind", "expected 'query'"},
        {[](SDLTag &&t) { DatagenInput::from_tag(std::move(t)); }, "column", "expected 'datagen-input'"},
    };
    for (const OwnCase &c : cases) {
        SDLTag tag = tag_of(std::string(c.wrong) + " \"x\"");
        EXPECT_EQ(error_text([&] { c.cast(std::move(tag)); }),
                  std::string("t.sdl:1: Invalid tag '") + c.wrong + "', " + c.message);
    }
    std::unique_ptr<TunnelInput> tunnel = TunnelInput::from_tag(tag_of("tunnel-input \"t\""));
    EXPECT_TRUE(tunnel->owned());
    EXPECT_EQ(tunnel->kind(), DataInputKind::tunnel);
    std::unique_ptr<PgsqlInput> pgsql = PgsqlInput::from_tag(tag_of("pgsql-input"));
    EXPECT_TRUE(pgsql->owned());
    EXPECT_EQ(pgsql->kind(), DataInputKind::pgsql);
}

// ---- placement of adders and setters

TEST(DfgInputPlacement, AddersGoAfterTheLastOfTheirKind) {
    SDLDocument document = parse("excel-input \"a\" {\n  prefix \"p\"\n  column \"x\"\n  column \"y\"\n"
                                 "  drop-column \"d\"\n}\n");
    std::unique_ptr<ExcelInput> excel = ExcelInput::from_tag(SDLTag(document.tags()[0]));
    excel->add_column(ExcelInputColumn::create(Origin(), "z"));
    EXPECT_EQ(child_names(excel->sdl()), "prefix:p,column:x,column:y,column:z,drop-column:d");
    EXPECT_EQ(excel->sdl().children()[3].origin().to_string(), "<generated>");

    std::unique_ptr<JsonInput> json = JsonInput::from_tag(tag_of("json-input \"j\" {\n  column \"a\"\n  column \"b\"\n"
                                                                 "  id-column \"i\"\n}\n"));
    json->add_column(JsonInputColumn::create(Origin(), "c"));
    EXPECT_EQ(child_names(json->sdl()), "column:a,column:b,column:c,id-column:i");

    std::unique_ptr<SqliteInput> sqlite = SqliteInput::from_tag(tag_of("sqlite-input {\n  query \"q\"\n  column \"a\"\n"
                                                                       "  stale-after 5\n}\n"));
    sqlite->add_column(InputColumn::create("b"));
    EXPECT_EQ(child_names(sqlite->sdl()), "query:q,column:a,column:b,stale-after");
    std::unique_ptr<SqliteInput> empty = SqliteInput::create(Origin());
    empty->add_column(InputColumn::create("only"));
    EXPECT_EQ(child_names(empty->sdl()), "column:only");

    std::unique_ptr<DatagenInput> datagen = DatagenInput::from_tag(
        tag_of("datagen-input count=2 {\n  prefix \"p\"\n  column \"a\" {\n    city\n  }\n  other\n}\n"));
    datagen->add_column(DatagenColumn::create(Origin(), "b", DatagenState::create(Origin())));
    EXPECT_EQ(child_names(datagen->sdl()), "prefix:p,column:a,column:b,other");
    std::unique_ptr<TunnelInput> tunnel = TunnelInput::create(Origin(), "t");
    tunnel->add_column(InputColumn::create("x"));
    EXPECT_EQ(child_names(tunnel->sdl()), "column:x");
    // An object that does not own its tag is refused.
    SDLTag column = tag_of("column \"v\"");
    EXPECT_EQ(error_text([&] { tunnel->add_column(InputColumn::from_tag(column)); }), "[internal error] sdl not owned");
}

TEST(DfgInputPlacement, SettersTakeThePlaceOfTheFirst) {
    std::unique_ptr<SqliteInput> sql = SqliteInput::from_tag(
        tag_of("sqlite-input {\n  query \"q\"\n  connect-string \"a\"\n  column \"c\"\n  connect-string \"b\"\n}\n"));
    sql->set_connect_string("new");
    EXPECT_EQ(child_names(sql->sdl()), "query:q,connect-string:new,column:c");
    EXPECT_EQ(sql->connect_string(), "new");
    EXPECT_EQ(sql->sdl().children()[1].origin().to_string(), "<generated>");
    sql->set_connect_string(std::nullopt);
    EXPECT_EQ(child_names(sql->sdl()), "query:q,column:c");
    sql->set_stale_after(60);
    sql->set_connect_file("f.conn");
    EXPECT_EQ(child_names(sql->sdl()), "query:q,column:c,stale-after,connect-file:f.conn");
    EXPECT_EQ(sql->stale_after(), 60);
    sql->set_stale_after(std::nullopt);
    EXPECT_EQ(sql->stale_after(), std::nullopt);
    sql->set_query(OdbcQuery::create(Origin(), SDLValue(Origin(), "select 2")));
    EXPECT_EQ(child_names(sql->sdl()), "query:select 2,column:c,connect-file:f.conn");
    sql->set_query(nullptr);
    EXPECT_EQ(sql->query(), nullptr);

    std::unique_ptr<OdbcInput> odbc = OdbcInput::from_tag(
        tag_of("odbc-input {\n  dsn \"d\"\n  user \"first\"\n  column \"c\"\n  user \"second\"\n}\n"));
    EXPECT_EQ(odbc->user(), "first");
    odbc->set_user("new");
    EXPECT_EQ(child_names(odbc->sdl()), "dsn:d,user:new,column:c");
    odbc->set_user(std::nullopt);
    EXPECT_EQ(child_names(odbc->sdl()), "dsn:d,column:c");
    odbc->set_user("u");
    odbc->set_password("p");
    EXPECT_EQ(child_names(odbc->sdl()), "dsn:d,column:c,user:u,password:p");
    EXPECT_EQ(odbc->password(), "p");

    std::unique_ptr<JsonInput> json = JsonInput::from_tag(tag_of(
        "json-input \"a\" {\n  include-other-columns\n  column \"c\"\n  include-other-columns type=\"string\"\n}\n"));
    EXPECT_EQ(json->include_other_columns()->type(), std::nullopt); // the first one
    std::unique_ptr<IncludeOtherColumns> include = IncludeOtherColumns::create(Origin());
    include->set_type("date");
    json->set_include_other_columns(std::move(include));
    EXPECT_EQ(child_names(json->sdl()), "include-other-columns,column:c");
    EXPECT_EQ(json->include_other_columns()->type(), "date");
    json->set_include_other_columns(nullptr);
    EXPECT_EQ(child_names(json->sdl()), "column:c");
    json->set_include_other_columns(nullptr); // nothing to remove: unchanged
    EXPECT_EQ(child_names(json->sdl()), "column:c");
    json->set_id_column(JsonIdColumn::create(Origin(), "id"));
    json->set_drop_id(DropId::create(Origin()));
    json->set_similar_values_warning(false);
    EXPECT_EQ(child_names(json->sdl()), "column:c,id-column:id,drop-id,similar-values-warning");
    EXPECT_EQ(json->similar_values_warning(), false);
    json->set_similar_values_warning(std::nullopt);
    EXPECT_EQ(json->similar_values_warning(), std::nullopt);

    std::unique_ptr<TextInput> text = TextInput::from_tag(
        tag_of("text-input \"a\" {\n  limit-similar-values-warnings 1\n  column \"c\"\n  limit-similar-values-warnings 2\n"
               "  limit-similar-values-warnings 3\n  filename-column \"f\"\n}\n"));
    EXPECT_EQ(text->limit_similar_values_warnings(), 1);
    text->set_limit_similar_values_warnings(9);
    EXPECT_EQ(child_names(text->sdl()), "limit-similar-values-warnings,column:c,filename-column:f");
    EXPECT_EQ(text->limit_similar_values_warnings(), 9);
    text->set_limit_similar_values_warnings(std::nullopt);
    EXPECT_EQ(child_names(text->sdl()), "column:c,filename-column:f");
    text->set_filename_column(nullptr);
    text->set_modified_column(ModifiedColumn::create(Origin("m.sdl", 3, 0), "m"));
    EXPECT_EQ(child_names(text->sdl()), "column:c,modified-column:m");
    EXPECT_EQ(text->modified_column()->name(), "m");
    EXPECT_EQ(text->sdl().children()[1].origin().to_string(), "m.sdl:3");
    SDLTag view_tag = tag_of("filename-column \"v\"");
    EXPECT_EQ(error_text([&] { text->set_filename_column(FilenameColumn::from_tag(view_tag)); }),
              "[internal error] sdl not owned");

    std::unique_ptr<TextOutput> output = TextOutput::from_tag(
        tag_of("text-output {\n  delimiter \"tab\"\n  encoding \"a\"\n  no-quotes\n  encoding \"b\"\n}\n"));
    EXPECT_EQ(output->encoding(), "a");
    output->set_encoding("UTF-16");
    EXPECT_EQ(child_names(output->sdl()), "delimiter:tab,encoding:UTF-16,no-quotes");
    output->set_encoding(std::nullopt);
    EXPECT_EQ(child_names(output->sdl()), "delimiter:tab,no-quotes");
    output->set_append(true);
    EXPECT_EQ(child_names(output->sdl()), "delimiter:tab,no-quotes,append");
    output->set_append(false);
    output->set_no_quotes(false);
    EXPECT_EQ(child_names(output->sdl()), "delimiter:tab");
}

// ---- builders and accessors

TEST(DfgInputBuilders, BuildersAssertTheirValidity) {
    EXPECT_EQ(grammar_test::error_text([] { JsonInput::create(Origin(), {}); }), create_assertion);
    EXPECT_EQ(grammar_test::error_text([] { TextInput::create(Origin(), {}); }), create_assertion);
    EXPECT_EQ(grammar_test::error_text([] { DatagenString::create(Origin(), {}); }), create_assertion);

    Origin origin("b.sdl", 4, 0);
    EXPECT_EQ(ExcelInput::create("book.xlsx")->to_string(), "excel-input \"book.xlsx\"\n");
    EXPECT_EQ(ExcelInput::create(origin, "x")->sdl().origin(), origin);
    EXPECT_EQ(JsonInput::create(origin, {"a", "b"})->paths(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(TextInput::create(origin, {"c"})->to_string(), "text-input \"c\"\n");
    EXPECT_EQ(TunnelInput::create(origin, "")->to_string(), "tunnel-input \"\"\n");
    EXPECT_EQ(SqliteInput::create(origin)->to_string(), "sqlite-input\n");
    EXPECT_EQ(OdbcInput::create(origin)->kind(), DataInputKind::odbc);
    EXPECT_EQ(JsonOutput::create(origin, "o.json")->to_string(), "json-output \"o.json\"\n");
    EXPECT_EQ(DatagenInput::create(origin, 25)->to_string(), "datagen-input count=25\n");
    EXPECT_EQ(DatagenInput::create(origin, 25)->count(), 25);
    EXPECT_EQ(InputColumn::create("n")->to_string(), "column \"n\"\n");
    EXPECT_EQ(JsonIdColumn::create(origin, "i")->to_string(), "id-column \"i\"\n");
    EXPECT_EQ(Nulls::create()->to_string(), "nulls\n");
    EXPECT_EQ(DropId::create(origin)->to_string(), "drop-id\n");

    // The query keeps its value's own origin.
    Origin value_origin("q.sdl", 9, 3);
    std::unique_ptr<OdbcQuery> query = OdbcQuery::create(origin, SDLValue(value_origin, "select 1"));
    EXPECT_EQ(query->raw_query().origin(), value_origin);
    EXPECT_EQ(query->sdl().origin(), origin);

    // A text output is built empty and validates; the split file carries the origin given.
    std::unique_ptr<TextOutput> output = TextOutput::create(origin);
    EXPECT_EQ(output->path(), std::nullopt);
    EXPECT_EQ(output->split_file(), nullptr);
    std::unique_ptr<SplitFile> split = SplitFile::create(origin, "reports/r.flow", "Region");
    EXPECT_EQ(split->sdl().attributes()[0].origin(), origin);
    EXPECT_EQ(split->sdl().children()[0].origin(), origin);
    split->set_filename_prefix("p-");
    split->set_filename_suffix(".txt");
    output->set_split_file(std::move(split));
    output->set_only_if_different(false);
    output->set_no_headers(true);
    EXPECT_EQ(output->to_string(), "text-output {\n  split-file original-reference-path=\"reports/r.flow\" {\n"
                                   "    filename-column \"Region\"\n    filename-prefix \"p-\"\n"
                                   "    filename-suffix \".txt\"\n  }\n  only-if-different false\n  no-headers\n}\n");
    EXPECT_EQ(output->split_file()->filename_column(), "Region");
    EXPECT_EQ(output->split_file()->filename_prefix(), "p-");
    EXPECT_EQ(output->only_if_different(), false);
    EXPECT_TRUE(output->try_validate(TagLogger(nullptr, nullptr)));

    // A list input takes its data in.
    std::unique_ptr<TextInputInline> list =
        TextInputInline::create(origin, TextInputInlineData::create(Origin(), "a,b\n1,2\n"));
    EXPECT_EQ(list->data()->data_string(), "a,b\n1,2\n");
    EXPECT_EQ(list->kind(), DataInputKind::list);
}

TEST(DfgInputBuilders, DatagenAccessors) {
    std::unique_ptr<DatagenString> strings = DatagenString::create(Origin(), {"x", "y", "x"});
    EXPECT_EQ(strings->strings(), (std::vector<std::string>{"x", "y", "x"}));
    std::unique_ptr<DatagenColumn> column = DatagenColumn::create(Origin("c.sdl", 1, 0), "Name", std::move(strings));
    EXPECT_EQ(column->to_string(), "column \"Name\" {\n  string \"x\" \"y\" \"x\"\n}\n");
    EXPECT_EQ(column->generator()->kind(), GeneratorKind::string);

    SDLDocument document = parse("column \"c\" format=\"F\" duration=true {\n  city\n  word\n}\ncolumn \"d\"\n");
    std::unique_ptr<DatagenColumn> two = DatagenColumn::from_tag(document.tags()[0]);
    EXPECT_EQ(two->generator()->kind(), GeneratorKind::city); // the first
    EXPECT_EQ(two->format(), "F");
    EXPECT_EQ(two->duration(), true);
    EXPECT_EQ(two->label(), std::nullopt);
    EXPECT_EQ(error_text([&] { DatagenColumn::from_tag(document.tags()[1])->generator(); }),
              "[internal error] Invalid tag state");
    EXPECT_EQ(error_text([] { DatagenString::from_tag(SDLTag("string"))->strings(); }).substr(0, 47),
              "[internal error] Assertion failed: !ret.empty()");
    // A generator that does not own its tag cannot go into a column.
    SDLTag city("city");
    EXPECT_EQ(error_text([&] { DatagenColumn::create(Origin(), "c", DatagenGenerator::from_tag(city)); }),
              "[internal error] sdl not owned");

    std::unique_ptr<DatagenWord> word = DatagenWord::create(Origin());
    word->set_min_length(std::nullopt); // nothing to remove: unchanged
    EXPECT_EQ(word->to_string(), "word\n");
    word->set_min_length(4);
    word->set_max_length(8);
    EXPECT_EQ(word->to_string(), "word min-length=4 max-length=8\n");
    word->set_seed(7);
    EXPECT_EQ(word->seed(), 7);
}

TEST(DfgInputBuilders, ExternalAccessors) {
    SDLDocument document = parse("external {\n  commands \"a\" \"b\"\n  output \"o\"\n  commands \"c\" \"d\"\n"
                                 "  paths-for-tokens \"p\"\n  working-dir \"w\"\n  output \"second\"\n}\n"
                                 "external {\n  commands \"a\" 2\n  commands\n}\n");
    std::unique_ptr<Node> node = Node::from_tag(document.tags()[0]);
    const External &external = *node->as<External>();
    EXPECT_EQ(external.commands(), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(external.paths_for_tokens(), (std::vector<std::string>{"p"}));
    EXPECT_EQ(external.working_dir(), "w");
    EXPECT_EQ(external.output(), "o");
    EXPECT_EQ(external.input_ledras(), std::vector<std::string>{});
    EXPECT_EQ(external.columns(), std::vector<std::string>{});
    EXPECT_EQ(external.project_name(), std::nullopt);
    EXPECT_EQ(external.stale_after(), std::nullopt);
    // A second value of another type passes validation but not the list accessor.
    std::unique_ptr<Node> bad = Node::from_tag(document.tags()[1]);
    const External &second = *bad->as<External>();
    EXPECT_EQ(grammar_test::error_text([&] { second.commands(); }),
              "[internal error] Assertion failed: child.values()[i].type() == SDL::SDLValueType::SDL_STRING");
    EXPECT_EQ(grammar_test::error_text([&] { second.paths_for_tokens(); }),
              "[internal error] Assertion failed: !ret.empty()");
    EXPECT_EQ(grammar_test::error_text([&] { second.working_dir(); }), "[internal error] Invalid tag state");
}

TEST(DfgInputBuilders, ColumnAccessorsAndSetters) {
    std::unique_ptr<InputColumn> column =
        InputColumn::from_tag(tag_of("column \"c\" label=\"old\" type=\"date\" {\n  nulls \"\" \"-\"\n  nulls \"x\"\n}\n"));
    EXPECT_EQ(column->nulls()->null_values(), (std::vector<std::string>{"", "-"}));
    column->set_label("new");
    EXPECT_EQ(column->sdl().attributes().back().name(), "label"); // a set attribute moves to the end
    EXPECT_EQ(column->label(), "new");
    column->set_label(std::nullopt);
    EXPECT_EQ(column->label(), std::nullopt);
    column->set_start_year(1970);
    column->set_sort_natural(true);
    column->set_name("renamed");
    EXPECT_EQ(column->name(), "renamed");
    EXPECT_EQ(column->start_year(), 1970);
    std::unique_ptr<Nulls> nulls = Nulls::create();
    column->set_nulls(std::move(nulls));
    EXPECT_EQ(child_names(column->sdl()), "nulls");
    column->set_nulls(nullptr);
    EXPECT_EQ(child_names(column->sdl()), "");
    column->add_custom_property("owner", SDLValue(Origin(), "sales"));
    column->add_custom_property("team", SDLValue(Origin(), "north"));
    EXPECT_EQ(column->custom_properties().size(), 2u);
    EXPECT_EQ(column->to_string(), "column \"renamed\" type=\"date\" start-year=1970 sort-natural=true {\n"
                                   "  custom-property \"owner\" \"sales\"\n  custom-property \"team\" \"north\"\n}\n");
    std::unique_ptr<ExcelInputColumn> excel = ExcelInputColumn::create(Origin(), "e");
    EXPECT_EQ(excel->repeat_if_blank(), std::nullopt);
    EXPECT_EQ(ExcelInputColumn::from_tag(tag_of("column \"e\" repeat-if-blank=true"))->repeat_if_blank(), true);

    std::unique_ptr<IncludeOtherColumns> include = IncludeOtherColumns::create(Origin());
    include->set_suggested_dimension(std::nullopt); // nothing to remove: unchanged
    EXPECT_EQ(include->to_string(), "include-other-columns\n");
    include->set_suggested_dimension(true);
    include->set_type("string");
    EXPECT_EQ(include->to_string(), "include-other-columns suggested-dimension=true type=\"string\"\n");
    EXPECT_EQ(include->suggested_dimension(), true);
}

TEST(DfgInputBuilders, InputAccessors) {
    SDLDocument document = parse(
        "excel-input \"book.xlsx\" {\n  row-number-column \"r1\"\n  row-number-column \"r2\"\n"
        "  similar-values-warning false\n  drop-column \"a\"\n  drop-column \"b\"\n}\n"
        "json-input \"a\" \"b\" {\n  drop-key \"k\"\n  filename-column \"f\"\n  date-range-warning true\n}\n"
        "text-input \"t\" delimiter=\"comma\" encoding=\"latin1\" {\n  limit-line-warnings 4\n}\n"
        "tunnel-input \"t.plov\" {\n  pass-parameter \"y\" \"1\"\n  stale-after 10\n}\n"
        "odbc-output {\n  table \"t\"\n  connect-file \"a\"\n  connect-file \"b\"\n}\n"
        "json-output \"o\" {\n  only-if-different true\n  only-if-different false\n}\n");
    std::unique_ptr<DataInput> excel_input = DataInput::from_tag(document.tags()[0]);
    const ExcelInput &excel = *excel_input->as<ExcelInput>();
    EXPECT_EQ(excel.path(), "book.xlsx");
    EXPECT_EQ(excel.row_number_column(), "r1");
    EXPECT_EQ(excel.similar_values_warning(), false);
    EXPECT_EQ(excel.date_range_warning(), std::nullopt);
    ASSERT_EQ(excel.drop_columns().size(), 2u);
    EXPECT_EQ(excel.drop_columns()[1]->name(), "b");

    std::unique_ptr<JsonInput> json = JsonInput::cast_exact(document.tags()[1]);
    EXPECT_EQ(json->paths(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(json->drop_keys().at(0)->name(), "k");
    EXPECT_EQ(json->filename_column()->name(), "f");
    EXPECT_EQ(json->modified_column(), nullptr);
    EXPECT_EQ(json->drop_id(), nullptr);
    EXPECT_EQ(json->date_range_warning(), true);

    std::unique_ptr<TextInputBase> text = TextInputBase::from_tag(document.tags()[2]);
    EXPECT_EQ(text->delimiter(), "comma");
    EXPECT_EQ(text->limit_line_warnings(), 4);
    EXPECT_EQ(text->limit_similar_values_warnings(), std::nullopt);
    EXPECT_EQ(text->as<TextInput>()->encoding(), "latin1");
    EXPECT_EQ(text->as<TextInput>()->paths(), std::vector<std::string>{"t"});

    std::unique_ptr<TunnelInput> tunnel = TunnelInput::cast_exact(document.tags()[3]);
    EXPECT_EQ(tunnel->path(), "t.plov");
    EXPECT_EQ(tunnel->stale_after(), 10);
    ASSERT_EQ(tunnel->parameter_provisions().size(), 1u);
    EXPECT_EQ(tunnel->parameter_provisions()[0]->name(), "y");

    std::unique_ptr<Node> odbc_node = Node::from_tag(document.tags()[4]);
    OdbcOutput &odbc = *odbc_node->as<OdbcOutput>();
    EXPECT_EQ(odbc.table(), "t");
    EXPECT_EQ(odbc.connect_file(), "a");
    EXPECT_EQ(odbc.dsn(), std::nullopt);
    odbc.set_connect_file(std::nullopt);
    EXPECT_EQ(child_names(odbc.sdl()), "table:t");

    std::unique_ptr<Output> json_output = Output::from_tag(document.tags()[5]);
    JsonOutput &out = *json_output->as<JsonOutput>();
    EXPECT_EQ(out.path(), "o");
    EXPECT_EQ(out.only_if_different(), true);
    out.set_only_if_different(std::nullopt);
    EXPECT_EQ(out.only_if_different(), std::nullopt);
    out.set_only_if_different(false);
    EXPECT_EQ(out.only_if_different(), false);
    // The views changed the document they share.
    EXPECT_EQ(child_names(document.tags()[5]), "only-if-different");
}

TEST(DfgInputBuilders, CloneIsDeep) {
    SDLTag tag = tag_of("text-input \"a\" {\n  limit-line-warnings 1\n}\n");
    std::unique_ptr<DataInput> view = DataInput::from_tag(tag);
    std::unique_ptr<DataInput> copy = view->clone();
    EXPECT_TRUE(copy->owned());
    EXPECT_EQ(copy->kind(), DataInputKind::text);
    copy->as<TextInputBase>()->set_limit_value_warnings(5);
    copy->set_similar_values_warning(true);
    EXPECT_EQ(child_names(view->sdl()), "limit-line-warnings");
    EXPECT_EQ(child_names(copy->sdl()), "limit-line-warnings,limit-value-warnings,similar-values-warning");
}

// ---- the word lengths the input attachment asks the word generator for

TEST(DfgWordGenerator, LengthRules) {
    struct WordCase {
        const char *attributes;
        std::int64_t min; // both -1 when an error is expected
        std::int64_t max;
        const char *error;
    };
    const std::vector<WordCase> cases = {
        {"", 3, 10, ""},
        {"length=5", 5, 5, ""},
        {"length=3", 3, 3, ""},
        {"length=100", 100, 100, ""},
        {"min-length=4", 4, 10, ""},
        {"max-length=100", 3, 100, ""},
        {"min-length=3 max-length=3", 3, 3, ""},
        // A minimum above the default maximum passes here; the word generator refuses the range.
        {"min-length=20", 20, 10, ""},
        {"length=5 min-length=4", -1, -1, "Cannot use both \"length\" and \"min-length\" in a word generator"},
        {"length=5 max-length=9", -1, -1, "Cannot use both \"length\" and \"max-length\" in a word generator"},
        {"min-length=8 max-length=5", -1, -1, "Invalid input: max-length (5) is less than min-length (8)"},
        {"length=2", -1, -1, "Invalid input: length (2) is less than 3"},
        {"length=101", -1, -1, "Invalid input: length (101) is greater than 100"},
        {"min-length=2", -1, -1, "Invalid input: min-length (2) is less than 3"},
        {"max-length=101", -1, -1, "Invalid input: max-length (101) is greater than 100"},
        {"min-length=2 max-length=101", -1, -1, "Invalid input: min-length (2) is less than 3"},
    };
    for (const WordCase &c : cases) {
        SCOPED_TRACE(c.attributes);
        SDLDocument document = parse("datagen-input count=1 {\n  column \"w\" {\n    word " + std::string(c.attributes) +
                                     "\n  }\n}\n");
        std::unique_ptr<DatagenInput> input = DatagenInput::from_tag(SDLTag(document.tags()[0]));
        // Each case validates: the rules are the attachment's, not the grammar's.
        EXPECT_TRUE(input->try_validate(TagLogger(nullptr, nullptr)));
        std::unique_ptr<DatagenGenerator> generator = input->columns().at(0)->generator();
        const DatagenWord &word = *generator->as<DatagenWord>();
        if (*c.error) {
            EXPECT_EQ(error_text([&] { word.length_range(); }), std::string("t.sdl:3: ") + c.error);
        } else {
            EXPECT_EQ(word.length_range(), (WordLengthRange{c.min, c.max}));
        }
    }
}

} // namespace
