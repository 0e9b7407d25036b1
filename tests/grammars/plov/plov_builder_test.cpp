// Builders, setters and adders of the plov classes: the tags they make, where they place
// children, ownership; and the round trip of a request built with them.
#include "plov_test_util.hpp"

#include "expressions/expression_parser.hpp"

#include <gtest/gtest.h>

using namespace plov_test;

namespace {

Expressions::Expression expression(const std::string &text) { return Expressions::parse_expression(text); }

std::vector<Report> reports_of(const TagBase &object) {
    std::vector<Report> reports;
    EXPECT_TRUE(object.try_validate(collecting(reports)));
    return reports;
}

} // namespace

TEST(PlovBuilders, MinimalRequest) {
    std::unique_ptr<PlovRequest> request = PlovRequest::create("a/b");
    EXPECT_TRUE(request->owned());
    EXPECT_EQ(reports_of(*request), std::vector<Report>{});
    EXPECT_EQ(child_names(request->sdl()), "reference-path:a/b,plov");
    EXPECT_EQ(child_names(request->plov()->sdl()), "osprel");
    EXPECT_EQ(request->raw_reference_path(), "a/b");
    EXPECT_EQ(request->to_string(), "plov-request {\n  reference-path \"a/b\"\n  plov {\n    osprel\n  }\n}\n");
    EXPECT_EQ(Grammars::Plov::Plov::create()->to_string(), "plov {\n  osprel\n}\n");
    EXPECT_EQ(InlineOsprel::create()->to_string(), "osprel\n");
}

TEST(PlovBuilders, SetPlovTakesThePlaceOfTheFirst) {
    SDLDocument document = parse("plov-request {\n"
                                 "  reference-path \"r\"\n"
                                 "  plov {\n    osprel \"old1\"\n  }\n"
                                 "  pass-parameter \"p\" \"v\"\n"
                                 "  plov {\n    osprel \"old2\"\n  }\n"
                                 "}\n");
    std::unique_ptr<PlovRequest> request = PlovRequest::from_tag(SDLTag(document.tags()[0]));
    std::unique_ptr<Grammars::Plov::Plov> plov = Grammars::Plov::Plov::create();
    std::unique_ptr<InlineOsprel> osprel = InlineOsprel::create();
    osprel->set_path("new");
    plov->set_osprel(osprel);
    request->set_plov(plov);
    EXPECT_EQ(child_names(request->sdl()), "reference-path:r,plov,pass-parameter:p");
    EXPECT_EQ(*request->plov()->osprel()->path(context_with({})), "new");
    // The inserted plov stays with the caller as a view, and the original document is untouched.
    EXPECT_FALSE(plov->owned());
    EXPECT_EQ(child_names(document.tags()[0]), "reference-path:r,plov,pass-parameter:p,plov");
    request->add_pass_parameter(ParameterProvision::create("q"));
    EXPECT_EQ(child_names(request->sdl()), "reference-path:r,plov,pass-parameter:p,pass-parameter:q");
    // A view cannot be handed in.
    SDLTag shared("plov");
    std::unique_ptr<Grammars::Plov::Plov> view = Grammars::Plov::Plov::from_tag(shared);
    EXPECT_EQ(error_text([&] { request->set_plov(view); }), "[internal error] sdl not owned");
}

TEST(PlovBuilders, AddInputLandsAfterTheLastInput) {
    SDLDocument document = parse("osprel {\n  ledra-input \"a\"\n  calc \"c\"\n  consolidate\n  calc-set \"s\"\n}\n");
    std::unique_ptr<OsprelFile> osprel = OsprelFile::from_tag(SDLTag(document.tags()[0]));
    osprel->add_input(LedraInput::create({"new"}));
    EXPECT_EQ(child_names(osprel->sdl()), "ledra-input:a,calc:c,consolidate,ledra-input:new,calc-set:s");
    std::unique_ptr<InlineOsprel> empty = InlineOsprel::from_tag(SDLTag(parse("osprel {\n  calc \"c\"\n}\n").tags()[0]));
    empty->add_input(DatagenInput::create(5));
    empty->add_calendar(CalendarConfig::create("Gregorian"));
    empty->add_column_operation(Dimension::create("d"));
    empty->add_input(LedraInput::create({}));
    EXPECT_EQ(child_names(empty->sdl()), "calc:c,dimension:d,datagen-input,ledra-input,calendar:Gregorian");
    EXPECT_EQ(reports_of(*empty), std::vector<Report>{});
}

TEST(PlovBuilders, AddOperationLandsAfterTheLastOperation) {
    SDLDocument document =
        parse("plov {\n  take-parameter \"a\"\n  osprel\n  filter `1`\n  take-parameter \"b\"\n}\n");
    std::unique_ptr<Grammars::Plov::Plov> plov = Grammars::Plov::Plov::from_tag(SDLTag(document.tags()[0]));
    plov->add_operation(PlovFilter::create(expression("'x > 2")));
    EXPECT_EQ(child_names(plov->sdl()), "take-parameter:a,osprel,filter,filter,take-parameter:b");
    EXPECT_EQ(plov->operations().size(), 2u);
    EXPECT_EQ(plov->operations()[1]->kind(), PlovOperationKind::filter);
    std::unique_ptr<Grammars::Plov::Plov> bare = Grammars::Plov::Plov::create();
    bare->add_operation(PlovFilter::create(expression("'y")));
    EXPECT_EQ(child_names(bare->sdl()), "osprel,filter");
}

TEST(PlovBuilders, InlineOsprelPathAndPassParameters) {
    SDLDocument document = parse("osprel \"p\" \"q\" {\n"
                                 "  calc \"A\"\n  pass-parameter \"P1\"\n  calc \"B\"\n  pass-parameter \"P2\"\n}\n");
    std::unique_ptr<InlineOsprel> osprel = InlineOsprel::from_tag(SDLTag(document.tags()[0]));
    std::vector<std::unique_ptr<ParameterProvision>> provisions;
    provisions.push_back(ParameterProvision::create("Q1"));
    provisions.push_back(ParameterProvision::create("Q2"));
    osprel->set_pass_parameters(std::move(provisions));
    EXPECT_EQ(child_names(osprel->sdl()), "calc:A,pass-parameter:Q1,pass-parameter:Q2,calc:B");
    osprel->set_path(std::nullopt);
    EXPECT_TRUE(osprel->sdl().values().empty());
    osprel->set_path("base.osprel");
    ASSERT_EQ(osprel->sdl().values().size(), 1u);
    EXPECT_EQ(*osprel->path(context_with({})), "base.osprel");
}

TEST(PlovBuilders, InputOperationsOfADataInput) {
    SDLDocument document = parse("ledra-input \"x\" {\n  property \"p\" 1\n  filter `'f`\n  prefix \"pre\"\n  sort\n}\n");
    // None: the property and the prefix stay, in that order.
    std::unique_ptr<DataInput> input = DataInput::from_tag(SDLTag(document.tags()[0]));
    input->set_input_operations({});
    EXPECT_EQ(child_names(input->sdl()), "property:p,prefix:pre");
    // Two: where the first old one stood.
    input = DataInput::from_tag(SDLTag(document.tags()[0]));
    std::vector<std::unique_ptr<InputOperation>> operations;
    operations.push_back(InputRemove::create("op1"));
    operations.push_back(InputFilter::create(expression("'op2")));
    input->set_input_operations(std::move(operations));
    EXPECT_EQ(child_names(input->sdl()), "property:p,remove:op1,filter,prefix:pre");
    // Added after the last operation; without operations, at the end.
    input->add_input_operation(InputRemove::create("op3"));
    EXPECT_EQ(child_names(input->sdl()), "property:p,remove:op1,filter,remove:op3,prefix:pre");
    EXPECT_EQ(reports_of(*input), std::vector<Report>{});
    std::unique_ptr<LedraInput> bare = LedraInput::create({"b"});
    bare->set_name("n");
    bare->add_input_operation(InputRemove::create("only"));
    EXPECT_EQ(bare->to_string(), "ledra-input \"b\" name=\"n\" {\n  remove \"only\"\n}\n");
    // The prefix is set in the place of the first one.
    bare->set_prefix_column(PrefixColumn::create("P_"));
    bare->add_input_operation(InputRemove::create("next"));
    EXPECT_EQ(child_names(bare->sdl()), "remove:only,remove:next,prefix:P_");
    // The original document is untouched by edits of owning copies.
    EXPECT_EQ(child_names(document.tags()[0]), "property:p,filter,prefix:pre,sort");
    // A view of an operation cannot be handed in.
    SDLTag shared("remove");
    EXPECT_EQ(error_text([&] { bare->add_input_operation(InputOperation::from_tag(shared)); }),
              "[internal error] sdl not owned");
}

TEST(PlovBuilders, OperationBuildersMakeOwnedValidTags) {
    std::unique_ptr<InputFilter> filter = InputFilter::create(expression("'Amount > 0"));
    EXPECT_TRUE(filter->owned());
    EXPECT_EQ(filter->kind(), InputOperationKind::filter);
    EXPECT_EQ(filter->sdl().origin().to_string(), Origin().to_string());
    ASSERT_EQ(filter->sdl().values().size(), 1u);
    EXPECT_EQ(filter->sdl().values()[0].type(), SDLValueType::SDL_EXPRESSION);
    EXPECT_EQ(filter->to_string(), "filter `'Amount > 0`\n");
    EXPECT_EQ(InputFilter::create(Origin("acl.sdl", 3, 1), expression("'a"))->sdl().origin().to_string(), "acl.sdl:3:1");
    std::unique_ptr<InputReplace> replace = InputReplace::create("Region", expression("upper('Region)"));
    EXPECT_EQ(replace->kind(), InputOperationKind::replace);
    EXPECT_TRUE(replace->owned());
    EXPECT_EQ(replace->to_string(), "replace \"Region\" `upper('Region)`\n");
    std::unique_ptr<InputAdd> add = InputAdd::create("Margin", expression("'a - 'b"));
    add->set_label("Margin");
    EXPECT_EQ(add->to_string(), "add \"Margin\" `'a - 'b` label=\"Margin\"\n");
    EXPECT_EQ(InputCopy::create("a", "b")->to_string(), "copy \"a\" \"b\"\n");
    EXPECT_EQ(InputRename::create("a", "b")->to_string(), "rename \"a\" \"b\"\n");
    EXPECT_EQ(InputKeep::create({"a", "b"})->to_string(), "keep {\n  column \"a\"\n  column \"b\"\n}\n");
    EXPECT_EQ(InputExpand::create("s", "e", "o")->to_string(), "expand {\n  start \"s\"\n  end \"e\"\n  output \"o\"\n}\n");
    std::unique_ptr<InputSort> sort = InputSort::create();
    sort->add_sort_column(SortColumn::create("a", true));
    EXPECT_EQ(sort->to_string(), "sort {\n  column \"a\" reverse=true\n}\n");
    std::unique_ptr<InputJoin> join = InputJoin::create("left outer", LedraInput::create({"r.ledra"}));
    join->add_join_key(JoinKey::create({"a", "b"}));
    join->add_lookup_column(LookupColumn::create("c", true));
    EXPECT_EQ(join->to_string(),
              "join \"left outer\" {\n  ledra-input \"r.ledra\"\n  key \"a\" \"b\"\n  column \"c\" suggested-dimension=true\n}\n");
    std::unique_ptr<InputLookup> lookup = InputLookup::create(LedraInput::create({"l.ledra"}));
    lookup->add_lookup_key(LookupKey::create("a", "b"));
    EXPECT_EQ(lookup->to_string(), "lookup {\n  ledra-input \"l.ledra\"\n  key \"a\" \"b\"\n}\n");
    // A builder whose tag its class would reject fails its own check.
    EXPECT_EQ(error_text([] { JoinKey::create({}); }),
              "[internal error] Assertion failed: ret->try_validate(Vantrel::Grammars::TagLogger(nullptr, nullptr))");
    EXPECT_EQ(error_text([] { RotateOutputNames::create({}); }),
              "[internal error] Assertion failed: ret->try_validate(Vantrel::Grammars::TagLogger(nullptr, nullptr))");
}

TEST(PlovBuilders, BuildersMakeTagsTheirClassesAccept) {
    std::unique_ptr<DatagenColumn> column = DatagenColumn::create("Amount", DatagenInteger::create(1, 9));
    column->set_label("Amount");
    EXPECT_EQ(column->to_string(), "column \"Amount\" label=\"Amount\" {\n  integer min=1 max=9\n}\n");
    std::unique_ptr<ForPair> pair = [] {
        std::unique_ptr<NameMacroEnumeration> in = NameMacroEnumeration::create();
        in->add_value(NameMacroEnumerationValue::create(SDLValue(Origin(), "N"), SDLValue(Origin(), "n")));
        return ForPair::create("name", "macro", std::move(in));
    }();
    EXPECT_EQ(pair->to_string(), "for-pair \"name\" \"macro\" {\n  in {\n    \"N\" \"n\"\n  }\n}\n");
    EXPECT_EQ(ForFile::create("t.txt", {"a", "b"})->to_string(), "for-file \"t.txt\" \"a\" \"b\"\n");
    EXPECT_EQ(ForCalcs::create("c", "Measures")->to_string(), "for-calcs \"c\" \"Measures\"\n");
    EXPECT_EQ(DateRollup::create("Day", "Gregorian", "month")->to_string(),
              "date-rollup \"Day\" calendar=\"Gregorian\" period-type=\"month\"\n");
    std::unique_ptr<CalcSet> set = CalcSet::create("Measures");
    set->add_calc(CalcSetCalc::create("Revenue"));
    EXPECT_EQ(set->to_string(), "calc-set \"Measures\" {\n  calc \"Revenue\"\n}\n");
    EXPECT_EQ(OsprelInput::create("base.osprel")->to_string(), "osprel-input \"base.osprel\"\n");
    EXPECT_EQ(DatagenString::create({"a", "b"})->to_string(), "string \"a\" \"b\"\n");
    // A builder whose tag its class would reject fails its own check.
    EXPECT_EQ(error_text([] { DatagenString::create({}); }),
              "[internal error] Assertion failed: ret->try_validate(Vantrel::Grammars::TagLogger(nullptr, nullptr))");
    // Children are handed in by releasing their tags: a view is refused.
    SDLTag shared("city");
    EXPECT_EQ(error_text([&] { DatagenColumn::create("c", DatagenGenerator::from_tag(shared)); }),
              "[internal error] sdl not owned");
}

TEST(PlovBuilders, CloneIsAnIndependentOwner) {
    SDLDocument document = parse("plov-input \"a\" {\n  plov {\n    osprel\n  }\n}\n");
    std::unique_ptr<Input> view = Input::from_tag(document.tags()[0]);
    EXPECT_EQ(error_text([&] { view->release(); }), "[internal error] sdl not owned");
    std::unique_ptr<Input> copy = view->clone();
    EXPECT_TRUE(copy->owned());
    EXPECT_EQ(copy->kind(), InputKind::plov_input);
    auto &plov_input = static_cast<PlovInput &>(*copy);
    plov_input.set_plov(nullptr);
    EXPECT_EQ(child_names(copy->sdl()), "");
    EXPECT_EQ(child_names(document.tags()[0]), "plov");
}

// A request built with the builders writes, parses back, validates without a message and writes
// the same text again.
TEST(PlovRoundTrip, BuiltRequestReadsBackTheSame) {
    std::unique_ptr<PlovRequest> request = PlovRequest::create("reports/sales");
    request->add_pass_parameter(ParameterProvision::create("region"));
    std::unique_ptr<Grammars::Plov::Plov> plov = Grammars::Plov::Plov::create();
    std::unique_ptr<InlineOsprel> osprel = InlineOsprel::create();

    std::unique_ptr<LedraInput> ledra = LedraInput::create({"sales/2023.ledra", "sales/2024.ledra"});
    ledra->set_name("sales");
    ledra->set_limit_rows(1000);
    osprel->add_input(std::move(ledra));
    std::unique_ptr<DatagenInput> datagen = DatagenInput::create(100);
    datagen->set_seed(7);
    datagen->add_column(DatagenColumn::create("Id", DatagenSequence::create(1, std::nullopt)));
    std::unique_ptr<DatagenColumn> city = DatagenColumn::create("City", DatagenCity::create());
    city->set_format("@");
    datagen->add_column(std::move(city));
    datagen->add_column(DatagenColumn::create("Kind", DatagenString::create({"a", "b"})));
    osprel->add_input(std::move(datagen));

    std::unique_ptr<CalendarConfig> calendar = CalendarConfig::create("Fiscal");
    calendar->set_type("fiscal");
    calendar->add_period(CalendarPeriod::create("month", "YYYY-MM"));
    calendar->set_date_format("YYYY/MM/DD");
    osprel->add_calendar(std::move(calendar));

    std::unique_ptr<Calc> margin = Calc::create("Margin", expression("'Revenue - 'Cost"));
    margin->set_label("Margin");
    margin->set_filter(expression("'Cost > 0"));
    osprel->add_column_operation(std::move(margin));
    osprel->add_column_operation(Calc::create("Note"));
    std::unique_ptr<ForValues> loop =
        ForValues::create("p", {SDLValue(Origin(), "a"), SDLValue(Origin(), "b")});
    loop->add_calc_set(AutoCalcSet::create("Generated"));
    loop->add_calc_source(Calc::create("x_$(p)", expression("1")));
    osprel->add_column_operation(std::move(loop));
    std::unique_ptr<Dimension> region = Dimension::create("Region");
    region->set_label("Sales region");
    region->add_group(DimensionGroup::create("West", {SDLValue(Origin(), "CA"), SDLValue(Origin(), std::int64_t(7))}));
    osprel->add_column_operation(std::move(region));

    plov->set_osprel(osprel);
    plov->add_operation(PlovFilter::create(expression("'Region = \"West\"")));
    request->set_plov(plov);

    EXPECT_EQ(reports_of(*request), std::vector<Report>{});
    const std::string text = request->to_string();
    EXPECT_EQ(text, "plov-request {\n"
                    "  reference-path \"reports/sales\"\n"
                    "  plov {\n"
                    "    osprel {\n"
                    "      ledra-input \"sales/2023.ledra\" \"sales/2024.ledra\" name=\"sales\" limit-rows=1000\n"
                    "      datagen-input count=100 seed=7 {\n"
                    "        column \"Id\" {\n"
                    "          sequence start=1\n"
                    "        }\n"
                    "        column \"City\" format=\"@\" {\n"
                    "          city\n"
                    "        }\n"
                    "        column \"Kind\" {\n"
                    "          string \"a\" \"b\"\n"
                    "        }\n"
                    "      }\n"
                    "      calendar \"Fiscal\" type=\"fiscal\" {\n"
                    "        period \"month\" format=\"YYYY-MM\"\n"
                    "        date-format \"YYYY/MM/DD\"\n"
                    "      }\n"
                    "      calc \"Margin\" `'Revenue - 'Cost` label=\"Margin\" filter=`'Cost > 0`\n"
                    "      calc \"Note\"\n"
                    "      for \"p\" \"a\" \"b\" {\n"
                    "        calc-set \"Generated\"\n"
                    "        calc \"x_$(p)\" `1`\n"
                    "      }\n"
                    "      dimension \"Region\" label=\"Sales region\" {\n"
                    "        group \"West\" \"CA\" 7\n"
                    "      }\n"
                    "    }\n"
                    "    filter `'Region = \"West\"`\n"
                    "  }\n"
                    "  pass-parameter \"region\"\n"
                    "}\n");

    SDLDocument document = parse(text);
    ASSERT_EQ(document.tags().size(), 1u);
    std::unique_ptr<PlovRequest> read = PlovRequest::from_tag(std::move(document.tags()[0]));
    EXPECT_TRUE(read->owned());
    EXPECT_EQ(reports_of(*read), std::vector<Report>{});
    EXPECT_NO_THROW(read->validate({}));
    EXPECT_EQ(read->to_string(), text);
    // And it reads as it was built.
    std::unique_ptr<InlineOsprel> read_osprel = read->plov()->osprel();
    EXPECT_EQ(read_osprel->inputs().size(), 2u);
    EXPECT_EQ(read_osprel->calendars().size(), 1u);
    EXPECT_EQ(read_osprel->column_operations().size(), 4u);
    EXPECT_EQ(read->plov()->operations().size(), 1u);
}

// A request using the input, operation and jump classes, built with the builders, writes, parses
// back, validates without a message and writes the same text again.
TEST(PlovRoundTrip, InputsOperationsAndJumpsReadBackTheSame) {
    std::unique_ptr<PlovRequest> request = PlovRequest::create("reports/orders");
    std::unique_ptr<Grammars::Plov::Plov> plov = Grammars::Plov::Plov::create();
    std::unique_ptr<InlineOsprel> osprel = InlineOsprel::create();

    std::unique_ptr<OdbcInput> odbc = OdbcInput::create();
    odbc->set_name("orders");
    odbc->set_dsn(OdbcDsn::create("warehouse"));
    odbc->set_user(OdbcUser::create("reader"));
    odbc->set_password(OdbcPassword::create("secret"));
    std::unique_ptr<OdbcQuery> query = OdbcQuery::create("SELECT region, amount FROM orders WHERE year = ?");
    query->add_bind(OdbcBind::create(SDLValue(Origin(), std::int64_t(2024))));
    odbc->set_query(query);
    odbc->add_column(InputColumn::create("amount", "double"));
    odbc->set_stale_after(600);
    std::unique_ptr<InputJoin> join = InputJoin::create("left outer", LedraInput::create({"regions.ledra"}));
    join->add_join_key(JoinKey::create({"region"}));
    join->add_lookup_column(LookupColumn::create("manager", true));
    odbc->add_input_operation(std::move(join));
    std::unique_ptr<InputLookup> lookup = InputLookup::create(JsonInput::create("rates/*.json"));
    lookup->add_lookup_key(LookupKey::create("currency", "code"));
    lookup->add_lookup_column(LookupColumn::create("rate"));
    odbc->add_input_operation(std::move(lookup));
    odbc->add_input_operation(InputReplace::create("amount", expression("'amount * 'rate")));
    odbc->set_prefix_column(PrefixColumn::create("o_"));

    std::unique_ptr<ExcelInput> excel = ExcelInput::create("data/targets.xlsx");
    excel->set_sheet("2024");
    excel->add_column(ExcelInputColumn::create("target", true));
    std::unique_ptr<MultilevelInput> multilevel = MultilevelInput::create();
    multilevel->add_input(std::move(odbc));
    multilevel->add_input(std::move(excel));
    osprel->add_input(std::move(multilevel));

    std::unique_ptr<ImportCalcs> import = ImportCalcs::create("calcs/measures.txt");
    import->add_calc_set(AutoCalcSet::create("Measures"));
    osprel->add_column_operation(std::move(import));
    std::unique_ptr<Calc> share = Calc::create("share", expression("'amount / 'target"));
    share->add_related_to(RelatedTo::create("amount", "base"));
    osprel->add_column_operation(std::move(share));
    std::unique_ptr<Dimension> region = Dimension::create("region");
    region->set_groups_from_file(LegacyGroupLookup::create("groups/regions.txt"));
    osprel->add_column_operation(std::move(region));
    plov->set_osprel(osprel);

    plov->add_operation(PlovFilter::create(expression("'amount > 0")));
    std::unique_ptr<InlineOsprel> next = InlineOsprel::create();
    next->add_column_operation(Calc::create("double", expression("'amount * 2")));
    plov->add_operation(Jump::create(std::move(next)));
    request->set_plov(plov);

    EXPECT_EQ(reports_of(*request), std::vector<Report>{});
    const std::string text = request->to_string();
    EXPECT_EQ(text, "plov-request {\n"
                    "  reference-path \"reports/orders\"\n"
                    "  plov {\n"
                    "    osprel {\n"
                    "      multilevel {\n"
                    "        odbc-input name=\"orders\" {\n"
                    "          dsn \"warehouse\"\n"
                    "          user \"reader\"\n"
                    "          password \"secret\"\n"
                    "          query \"SELECT region, amount FROM orders WHERE year = ?\" {\n"
                    "            bind 2024\n"
                    "          }\n"
                    "          column \"amount\" type=\"double\"\n"
                    "          stale-after 600\n"
                    "          join \"left outer\" {\n"
                    "            ledra-input \"regions.ledra\"\n"
                    "            key \"region\"\n"
                    "            column \"manager\" suggested-dimension=true\n"
                    "          }\n"
                    "          lookup {\n"
                    "            json-input \"rates/*.json\"\n"
                    "            key \"currency\" \"code\"\n"
                    "            column \"rate\"\n"
                    "          }\n"
                    "          replace \"amount\" `'amount * 'rate`\n"
                    "          prefix \"o_\"\n"
                    "        }\n"
                    "        excel-input \"data/targets.xlsx\" sheet=\"2024\" {\n"
                    "          column \"target\" repeat-if-blank=true\n"
                    "        }\n"
                    "      }\n"
                    "      import-calcs \"calcs/measures.txt\" {\n"
                    "        calc-set \"Measures\"\n"
                    "      }\n"
                    "      calc \"share\" `'amount / 'target` {\n"
                    "        related-to \"amount\" relationship=\"base\"\n"
                    "      }\n"
                    "      dimension \"region\" {\n"
                    "        groups-from-file \"groups/regions.txt\"\n"
                    "      }\n"
                    "    }\n"
                    "    filter `'amount > 0`\n"
                    "    jump {\n"
                    "      osprel {\n"
                    "        calc \"double\" `'amount * 2`\n"
                    "      }\n"
                    "    }\n"
                    "  }\n"
                    "}\n");

    SDLDocument document = parse(text);
    ASSERT_EQ(document.tags().size(), 1u);
    std::unique_ptr<PlovRequest> read = PlovRequest::from_tag(std::move(document.tags()[0]));
    EXPECT_EQ(reports_of(*read), std::vector<Report>{});
    EXPECT_NO_THROW(read->validate({}));
    EXPECT_EQ(read->to_string(), text);
    std::vector<std::unique_ptr<PlovOperation>> operations = read->plov()->operations();
    ASSERT_EQ(operations.size(), 2u);
    EXPECT_EQ(operations[1]->kind(), PlovOperationKind::jump);
}
