// Builders, setters and adders of the plov classes: the tags they make, where they place
// children, ownership; and the round trip of a request built with them.
#include "plov_test_util.hpp"

#include "expressions/expression_parser.hpp"

#include <gtest/gtest.h>

using namespace plov_test;

namespace {

// An input operation for the placement tests of the data inputs (the operation classes are
// built elsewhere; this one takes the "sort" row's keyword and kind).
class TestSort : public TagClass<TestSort, InputOperation> {
public:
    static inline const std::string keyword = "sort";
    static constexpr std::uint32_t kind_number = InputOperationKind::sort;
    using TagClass::TagClass;
    static std::unique_ptr<InputOperation> make(const std::string &label) {
        SDLTag tag("sort");
        tag.add_value(SDLValue(Origin(), label));
        return std::make_unique<TestSort>(std::move(tag), TagBase::TakeOwnership{});
    }
};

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
    SDLDocument document = parse("ledra-input \"x\" {\n  property \"p\" 1\n  sort \"f\"\n  prefix \"pre\"\n  sort \"s\"\n}\n");
    // None: the property and the prefix stay, in that order.
    std::unique_ptr<DataInput> input = DataInput::from_tag(SDLTag(document.tags()[0]));
    input->set_input_operations({});
    EXPECT_EQ(child_names(input->sdl()), "property:p,prefix:pre");
    // Two: where the first old one stood.
    input = DataInput::from_tag(SDLTag(document.tags()[0]));
    std::vector<std::unique_ptr<InputOperation>> operations;
    operations.push_back(TestSort::make("op1"));
    operations.push_back(TestSort::make("op2"));
    input->set_input_operations(std::move(operations));
    EXPECT_EQ(child_names(input->sdl()), "property:p,sort:op1,sort:op2,prefix:pre");
    // Added after the last operation; without operations, at the end.
    input->add_input_operation(TestSort::make("op3"));
    EXPECT_EQ(child_names(input->sdl()), "property:p,sort:op1,sort:op2,sort:op3,prefix:pre");
    std::unique_ptr<LedraInput> bare = LedraInput::create({"b"});
    bare->set_name("n");
    bare->add_input_operation(TestSort::make("only"));
    EXPECT_EQ(bare->to_string(), "ledra-input \"b\" name=\"n\" {\n  sort \"only\"\n}\n");
    // The original document is untouched by edits of owning copies.
    EXPECT_EQ(child_names(document.tags()[0]), "property:p,sort:f,prefix:pre,sort:s");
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
