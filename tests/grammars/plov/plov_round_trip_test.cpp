// The closing round trip of the plov grammar: a request that uses every plov tag class, built
// with the builders, written, parsed back and validated (the only reports are the deprecation
// warnings that the deprecated classes always give), and written to the same text again. A
// census finds every class at its place in the text read back, read by the class its parent
// reads it with; the census is checked against the classes the plov headers declare, so a class
// added later without a place here fails the test. The two file roots (an Osprel file and a
// calendar file), which stand in no request, make the same trip on their own.
#include "plov_test_util.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

using namespace plov_test;

namespace {

SDLValue text(const std::string &value) { return text_value(value); }
SDLValue integer(std::int64_t value) { return SDLValue(Origin(), value); }
Expressions::Expression expression(const std::string &source) {
    return parse("x `" + source + "`\n").tags()[0].values()[0].expression_value();
}
SDLValue expr(const std::string &source) { return expression_value(expression(source)); }
SDLAttribute attr(const std::string &name, SDLValue value) { return SDLAttribute(name, std::move(value)); }
// A child without a class of its own: a keyword and its values.
SDLTag plain(const std::string &keyword, std::vector<SDLValue> values = {}) {
    SDLTag tag(keyword);
    for (SDLValue &value : values) tag.add_value(std::move(value));
    return tag;
}

// ---- the request

std::unique_ptr<LedraInput> ledra(const std::string &path) { return LedraInput::create({path}); }

// The inputs of the Osprel, each kind once (with the classes that stand only in inputs).
void add_inputs(InlineOsprel &osprel) {
    // A Ledra input carrying every operation a data input takes that an Osprel does not.
    std::unique_ptr<InputJoin> join =
        InputJoin::build({text("left outer")}, {}, ledra("regions.ledra"), JoinKey::create({"Region"}),
                         LookupColumn::create("Manager", true), JoinAllColumnsLeft::build(), JoinAllColumnsRight::build());
    std::unique_ptr<InputSort> sort = InputSort::create();
    sort->add_sort_column(SortColumn::create("Revenue", true));
    std::unique_ptr<LedraInput> sales =
        LedraInput::build({text("sales.ledra")}, {attr("name", text("Sales"))}, FilenameColumn::create("Source"),
                          ModifiedColumn::create("Written"), InputAdd::create("Margin", expression("'Revenue - 'Cost")),
                          InputReplace::create("Cost", expression("abs('Cost)")), InputCopy::create("Region", "Area"),
                          std::move(join), InputRename::create("Area", "Zone"), std::move(sort),
                          PrefixColumn::create("s_"));
    osprel.add_input(std::move(sales));
    osprel.add_input(LedraInputDeprecated::build({text("old.ledra")}));
    osprel.add_input(ConsolidateInput::build({}, {}, ledra("2023.ledra"), ledra("2024.ledra")));
    std::unique_ptr<OsprelInput> base = OsprelInput::create("base.osprel");
    base->add_pass_parameter(ParameterProvision::create("year"));
    osprel.add_input(std::move(base));

    // The data generator with each generator once.
    std::unique_ptr<DatagenInput> datagen = DatagenInput::create(10);
    datagen->set_seed(7);
    std::vector<std::unique_ptr<DatagenGenerator>> generators;
    generators.push_back(DatagenCity::create());
    generators.push_back(DatagenDate::create());
    generators.push_back(DatagenDatetime::create());
    generators.push_back(DatagenDouble::create());
    generators.push_back(DatagenFirstName::create());
    generators.push_back(DatagenFixed100::create());
    generators.push_back(DatagenInteger::create(1, 9));
    generators.push_back(DatagenLastName::create());
    generators.push_back(DatagenName::create());
    generators.push_back(DatagenSequence::create(1, 100));
    generators.push_back(DatagenState::create());
    generators.push_back(DatagenString::create({"a", "b"}));
    generators.push_back(DatagenWord::build({}, {attr("length", integer(5))}));
    for (std::size_t i = 0; i < generators.size(); ++i)
        datagen->add_column(DatagenColumn::create("g" + std::to_string(i), std::move(generators[i])));
    osprel.add_input(std::move(datagen));

    std::unique_ptr<PlovInput> plov_input = PlovInput::create();
    plov_input->set_plov(Grammars::Plov::Plov::create());
    osprel.add_input(std::move(plov_input));

    std::unique_ptr<ExcelInput> excel = ExcelInput::build(
        {text("targets.xlsx")}, {attr("sheet", text("2024"))}, DropColumn::create("Notes"),
        IncludeOtherColumns::build({}, {attr("type", text("string"))}), FilenameColumn::create("Workbook"));
    excel->add_column(ExcelInputColumn::create("Target", true));
    osprel.add_input(std::move(excel));
    std::unique_ptr<FlowInput> flow = FlowInput::create("clean.flow");
    flow->add_pass_parameter(ParameterProvision::create("year"));
    osprel.add_input(std::move(flow));
    osprel.add_input(JsonInput::build({text("rates/*.json")}, {}, JsonInputColumn::build({text("Rate")}, {attr("key", text("r"))}),
                                      DropKey::create("meta"), JsonIdColumn::build({text("Id")}), DropId::build()));
    std::unique_ptr<MetadataInput> metadata = MetadataInput::create();
    metadata->add_osprel(InlineOsprel::create());
    osprel.add_input(std::move(metadata));
    std::unique_ptr<MultilevelInput> multilevel = MultilevelInput::create();
    multilevel->add_input(ledra("level.ledra"));
    osprel.add_input(std::move(multilevel));

    std::unique_ptr<OdbcQuery> query = OdbcQuery::create("SELECT a FROM t WHERE y = ?");
    query->add_bind(OdbcBind::create(integer(2024)));
    std::unique_ptr<OdbcInput> odbc = OdbcInput::build(
        {}, {}, OdbcDsn::create("warehouse"), OdbcUser::create("reader"), OdbcPassword::create("secret"),
        OdbcColumnOverrideDeprecated::build({text("a")}), OdbcAllowDatetimeDeprecated::build(),
        InputColumn::build({text("a")}, {attr("type", text("double"))}, Nulls::create({"", "n/a"})));
    odbc->set_query(query);
    odbc->set_stale_after(600);
    osprel.add_input(std::move(odbc));
    std::unique_ptr<PgsqlInput> pgsql = PgsqlInput::build({}, {}, OdbcConnectFile::create("conn.txt"));
    pgsql->set_connect_string(OdbcConnectString::create("dbname=sales"));
    pgsql->set_query(OdbcQuery::create("SELECT 1"));
    osprel.add_input(std::move(pgsql));
    osprel.add_input(PluginInput::build({text("reader.plugin")}));

    std::unique_ptr<TextInput> text_input =
        TextInput::build({text("data/*.csv")}, {}, EagerTyping::build(), IncludeOtherColumns::build());
    text_input->set_headers(true);
    text_input->set_delimiter("comma");
    text_input->set_encoding("UTF-8");
    text_input->add_input_column(InputColumn::create("Amount", "double"));
    text_input->add_drop_column(DropColumn::create("Notes"));
    text_input->set_limit_line_warnings(50);
    text_input->set_limit_similar_values_warnings(5);
    text_input->set_limit_value_warnings(9);
    text_input->set_filename_column(FilenameColumn::create("File"));
    text_input->set_modified_column(ModifiedColumn::create("Modified"));
    osprel.add_input(std::move(text_input));
    std::unique_ptr<TextInputInline> list = TextInputInline::create("Region Amount\nNorth 10\n");
    list->set_dict_file("regions.dict");
    osprel.add_input(std::move(list));
    std::unique_ptr<TunnelInput> tunnel = TunnelInput::create("shared/regions.plov");
    tunnel->add_pass_parameter(ParameterProvision::create("year"));
    tunnel->add_input_column(InputColumn::create("Region", "string"));
    tunnel->set_stale_after(3600);
    osprel.add_input(std::move(tunnel));
}

// The Osprel's own input operations, calendars, column operations and defaults.
void add_plan(InlineOsprel &osprel) {
    osprel.add_osprel_input_operation(InputBreaks::build(
        {}, {}, KeepColumn::create("Region"), BreaksColumnFirst::build({text("First")}),
        BreaksColumnLast::build({text("Last")}), BreaksColumnIndex::build({text("Index")}),
        BreaksColumnLevel::build({text("Level")})));
    osprel.add_osprel_input_operation(
        InputChop::build({text("Tags")}, {attr("delimiter", text("comma"))}, plain("output", {text("Tag")})));
    osprel.add_osprel_input_operation(InputExpand::create("From", "To", "Day"));
    osprel.add_osprel_input_operation(InputFilter::create(expression("'Amount > 0")));
    osprel.add_osprel_input_operation(InputKeep::create({"Region", "Amount"}));
    osprel.add_osprel_input_operation(InputLookup::build(
        {}, {}, ledra("rates.ledra"), LookupKey::create("Currency", "Code"),
        LookupRangeKey::create("Date", "From", "To"), LookupColumn::create("Rate"), InputRemove::create("Spare"),
        KeysAreRequiredDimensions::build(), LookupResolveDuplicates::create("first")));
    osprel.add_osprel_input_operation(InputRemove::create("Notes"));
    osprel.add_osprel_input_operation(InputRotate::build({}, {}, RotateOutputNames::create({"Quarter", "Amount"}),
                                                         RotateRowOut::create({"Q1", "Amount Q1"}),
                                                         RotateRowOutAuto::build()));
    osprel.add_osprel_input_operation(InputSquash::build(
        {}, {}, SummaryWindowDimension::create("Region"), WindowColumn::create(Origin(), "Amount"),
        WindowCalcDeprecated::build({text("Count")}),
        AllOtherColumns::build({}, {}, plain("all-columns-are-dimensions"))));

    std::unique_ptr<CalendarConfig> calendar = CalendarConfig::create("Fiscal");
    calendar->set_type("fiscal");
    calendar->add_period(CalendarPeriod::create("month", "MMM"));
    calendar->set_first_day_of_week("monday");
    osprel.add_calendar(std::move(calendar));
    osprel.add_calendar(
        CalendarConfig::build({text("Retail")}, {}, CalendarFiscalStart::create("february", 1)));
    osprel.set_default_calendar(DefaultCalendarOperation::create("Fiscal"));

    std::unique_ptr<Calc> calc = Calc::build({text("Margin"), expr("'Revenue - 'Cost")}, {}, CopyPropertiesFrom::build({text("Revenue")}));
    calc->add_related_to(RelatedTo::create("Revenue", "base"));
    osprel.add_column_operation(std::move(calc));
    std::unique_ptr<Dimension> dimension = Dimension::create("Region");
    dimension->add_group(DimensionGroup::create("West", {text("CA"), text("OR")}));
    dimension->set_groups_from_file(LegacyGroupLookup::create("groups/regions.txt"));
    osprel.add_column_operation(std::move(dimension));
    std::unique_ptr<ForCalcs> for_calcs = ForCalcs::create("c", "Measures");
    for_calcs->add_calc_source(Calc::create("$(c)_share", expression("value(param(\"c\")) / 2")));
    osprel.add_column_operation(std::move(for_calcs));
    std::unique_ptr<ForFile> for_file = ForFile::create("params.tsv", {"p"});
    for_file->add_calc_source(Calc::create("f_$(p)", expression("1")));
    for_file->add_calc_set(AutoCalcSet::create("From file"));
    osprel.add_column_operation(std::move(for_file));
    osprel.add_column_operation(
        ForFileDeprecated::build({text("params.tsv"), text("q")}, {}, Calc::create("g_$(q)", expression("2"))));
    std::unique_ptr<NameMacroEnumeration> pairs = NameMacroEnumeration::create();
    pairs->add_value(NameMacroEnumerationValue::create(text("North"), text("N")));
    std::unique_ptr<ForPair> for_pair = ForPair::create("name", "macro", std::move(pairs));
    for_pair->add_calc_source(Calc::create("$(name)", expression("param(\"macro\")")));
    osprel.add_column_operation(std::move(for_pair));
    std::unique_ptr<ForValues> for_values = ForValues::create("v", {text("a"), text("b")});
    for_values->add_calc_source(Calc::create("x_$(v)", expression("3")));
    osprel.add_column_operation(std::move(for_values));
    std::unique_ptr<ImportCalcs> import = ImportCalcs::create("calcs/measures.txt");
    import->add_calc_set(AutoCalcSet::create("Imported"));
    osprel.add_column_operation(std::move(import));

    // The time series with every range and variation kind once.
    std::unique_ptr<TimeSeriesRanges> ranges = TimeSeriesRanges::create();
    ranges->add_range(TimeSeriesAllHalves::create());
    ranges->add_range(TimeSeriesAllMonths::create());
    ranges->add_range(TimeSeriesAllQuarters::create());
    ranges->add_range(TimeSeriesAllTertiles::create());
    ranges->add_range(TimeSeriesCurrentDay::create());
    ranges->add_range(TimeSeriesCurrentHalf::create());
    std::unique_ptr<TimeSeriesCurrentMonth> month = TimeSeriesCurrentMonth::create();
    month->set_label("This month");
    ranges->add_range(std::move(month));
    ranges->add_range(TimeSeriesCurrentQuarter::create());
    ranges->add_range(TimeSeriesCurrentTertile::create());
    ranges->add_range(TimeSeriesCurrentWeek::create());
    ranges->add_range(TimeSeriesCurrentYear::create());
    ranges->add_range(TimeSeriesCustom::create("Season", expression("date(2024, 6, 1)"), expression("date(2024, 8, 31)")));
    ranges->add_range(TimeSeriesHalfToDate::create());
    ranges->add_range(TimeSeriesMonthToDate::create());
    ranges->add_range(TimeSeriesMonthsDeprecated::create());
    ranges->add_range(TimeSeriesQuarterToDate::create());
    ranges->add_range(TimeSeriesQuartersDeprecated::create());
    ranges->add_range(TimeSeriesRecentDays::create(7));
    ranges->add_range(TimeSeriesRecentHalves::create(2));
    ranges->add_range(TimeSeriesRecentMonths::create(6));
    ranges->add_range(TimeSeriesRecentQuarters::create(4));
    ranges->add_range(TimeSeriesRecentTertiles::create(3));
    ranges->add_range(TimeSeriesRecentWeeks::create(8));
    ranges->add_range(TimeSeriesRecentYears::create(2));
    ranges->add_range(TimeSeriesRollingDays::create(30));
    ranges->add_range(TimeSeriesRollingDeprecated::create(12));
    ranges->add_range(TimeSeriesRollingHalves::create(2));
    ranges->add_range(TimeSeriesRollingMonths::create(12));
    ranges->add_range(TimeSeriesRollingQuarters::create(4));
    ranges->add_range(TimeSeriesRollingTertiles::create(3));
    std::unique_ptr<TimeSeriesRollingWeeks> weeks = TimeSeriesRollingWeeks::create(4);
    weeks->set_forward(true);
    ranges->add_range(std::move(weeks));
    ranges->add_range(TimeSeriesRollingYears::create(3));
    ranges->add_range(TimeSeriesTertileToDate::create());
    ranges->add_range(TimeSeriesWeekToDate::create());
    ranges->add_range(TimeSeriesYearToDate::build({}, {}, TimeSeriesPropertyDeprecated::create("Format", "0")));

    std::unique_ptr<TimeSeriesVariations> variations = TimeSeriesVariations::create();
    variations->add_variation(TimeSeriesDefault::create());
    variations->add_variation(TimeSeriesPreviousDay::create());
    variations->add_variation(TimeSeriesPreviousDays::create(7));
    variations->add_variation(TimeSeriesPreviousHalf::create());
    variations->add_variation(TimeSeriesPreviousHalves::create(2));
    variations->add_variation(TimeSeriesPreviousMonth::create());
    variations->add_variation(TimeSeriesPreviousMonths::create(3));
    variations->add_variation(TimeSeriesPreviousQuarter::create());
    variations->add_variation(TimeSeriesPreviousQuarters::create(4));
    variations->add_variation(TimeSeriesPreviousRange::create());
    variations->add_variation(TimeSeriesPreviousRanges::create(2));
    variations->add_variation(TimeSeriesPreviousTertile::create());
    variations->add_variation(TimeSeriesPreviousTertiles::create(3));
    variations->add_variation(TimeSeriesPreviousWeek::create());
    variations->add_variation(TimeSeriesPreviousWeeks::create(4));
    std::unique_ptr<TimeSeriesPreviousYear> year = TimeSeriesPreviousYear::create();
    year->set_label("Last year");
    year->add_subvariation(TimeSeriesDifference::build({}, {attr("label", text("Change"))}));
    year->add_subvariation(TimeSeriesPercentDifference::build(
        {}, {}, TimeSeriesCustomPropertyDeprecated::create("Owner", "Finance")));
    variations->add_variation(std::move(year));
    variations->add_variation(TimeSeriesPreviousYears::create(2));
    variations->add_variation(TimeSeriesPriorYearDeprecated::create());
    variations->add_variation(TimeSeriesPriorYearDifferenceDeprecated::create());
    variations->add_variation(TimeSeriesPriorYearPercentDifferenceDeprecated::create());

    std::unique_ptr<TimeSeriesSummary> summary = TimeSeriesSummary::create("Revenue");
    summary->set_label("Rev");
    summary->add_calc_set(AutoCalcSet::create("Series"));
    std::unique_ptr<TimeSeries> series = TimeSeries::build(
        {text("Sales")}, {attr("label", text("Sales"))}, plain("date", {text("Order date")}),
        TimeSeriesTodayDeprecated::create(text("2024-06-30")), plain("label-format-deprecated", {text("%b")}),
        TimeSeriesCustomPropertyDeprecated::create("Owner", "Finance"));
    series->set_anchor(expression("date(2024, 6, 30)"));
    series->set_label_order("SERIES RANGE VARIATION");
    series->set_filter(TimeSeriesFilter::create(expression("'Status = \"closed\"")));
    series->add_summary(std::move(summary));
    series->set_ranges(ranges);
    series->set_variations(variations);
    series->add_calc_set(AutoCalcSet::create("Time series"));
    osprel.add_column_operation(std::move(series));

    std::unique_ptr<CalcSet> calc_set = CalcSet::create("Measures");
    calc_set->add_calc(CalcSetCalc::create("Margin"));
    osprel.add_calc_set(std::move(calc_set));
    // The defaults' innermost children are plain value tags.
    osprel.set_dimension_categories(DimensionCategories::build(
        {}, {}, DimensionCategory::build({text("Geography")}, {}, plain("dimension", {text("Region")}))));
    osprel.set_default_summaries(DefaultSummaries::build(
        {}, {}, DefaultSummary::build({text("Revenue")}, {}, plain("column", {text("Cost")}))));
}

// The plov operations after the Osprel: a filter, a jump, a detail window and a summary window.
void add_operations(Grammars::Plov::Plov &plov) {
    plov.add_operation(PlovFilter::create(expression("'Year = 2024")));
    std::unique_ptr<InlineOsprel> next = InlineOsprel::create();
    next->add_column_operation(Calc::create("Double", expression("'Amount * 2")));
    plov.add_operation(Jump::create(std::move(next)));

    std::unique_ptr<DetailWindow> detail = DetailWindow::create("Sales");
    detail->set_all_ledra_columns(true);
    detail->add_window_column(WindowColumn::create(Origin(), "Share", expression("'Revenue / 2")));
    detail->add_window_column(WindowCalcDeprecated::build({text("Old")}));
    detail->add_window_column(WindowCalcSet::create("Measures"));
    detail->set_window_plov_filter(WindowPlovFilter::create(expression("'Revenue > 0")));
    detail->set_window_jump(JumpDeprecated::build({}, {}, InlineOsprel::create()));
    detail->add_window_operation(WindowAdd::create("Twice", expression("'Share * 2")));
    detail->add_window_operation(WindowReplace::create("Share", expression("round('Share, 2)")));
    detail->add_window_operation(WindowFilter::create(expression("'Twice > 1")));
    std::unique_ptr<WindowLookup> lookup = WindowLookup::create(ledra("targets.ledra"));
    lookup->add_lookup_key(LookupKey::create("Region", "Region"));
    lookup->add_lookup_range_key(LookupRangeKey::create("Date", "From", "To"));
    lookup->add_window_lookup_column(WindowLookupColumn::create("Target"));
    lookup->set_lookup_resolve_duplicates(LookupResolveDuplicates::create("last"));
    detail->add_window_operation(std::move(lookup));
    detail->add_window_operation(WindowRemove::create("Twice"));
    detail->add_window_operation(WindowRename::create("Share", "Part"));
    std::unique_ptr<WindowSort> sort = WindowSort::create();
    sort->add_column(Column::create("Part", true));
    detail->add_window_operation(std::move(sort));
    plov.add_operation(std::move(detail));

    std::unique_ptr<SummaryWindow> window = SummaryWindow::create();
    window->add_dimension("Region");
    std::unique_ptr<SummaryWindowDimension> month = SummaryWindowDimension::create("Month");
    month->set_date_rollup(DateRollup::create("Order date", "Gregorian", "month"));
    window->add_dimension(std::move(month));
    window->add_window_column(WindowColumn::create(Origin(), "Revenue"));
    std::unique_ptr<SummaryWindowCross> cross = SummaryWindowCross::create(SummaryWindowDimension::create("Year"));
    cross->add_window_column(WindowColumn::create(Origin(), "Revenue"));
    window->set_cross(cross);
    std::unique_ptr<SummaryWindowAuxTable> aux = SummaryWindowAuxTable::create("Totals", expression("'Revenue > 0"));
    aux->add_dimension(SummaryWindowAuxTableDimension::create("Region"));
    window->add_window_operation(std::move(aux));
    window->add_window_operation(SummaryWindowCrossFilter::create(expression("'Revenue > 0")));
    window->add_window_operation(SummaryWindowCrossRemove::create("Revenue"));
    window->add_window_operation(SummaryWindowGroup::create("Region", "West", expression("'Active")));
    window->add_window_operation(SummaryWindowTotalsDeprecated::build({text("Sum")}));
    std::unique_ptr<SummaryWindowWithin> within = SummaryWindowWithin::create({"Region"});
    within->add_window_operation(WindowSort::create());
    window->add_window_operation(std::move(within));
    plov.add_operation(std::move(window));
}

std::unique_ptr<PlovRequest> build_request() {
    std::unique_ptr<PlovRequest> request = PlovRequest::create("reports/everything");
    request->add_pass_parameter(ParameterProvision::create("year"));
    std::unique_ptr<Grammars::Plov::Plov> plov = Grammars::Plov::Plov::create();
    std::unique_ptr<InlineOsprel> osprel = InlineOsprel::create();
    add_inputs(*osprel);
    add_plan(*osprel);
    plov->set_osprel(osprel);
    add_operations(*plov);
    request->set_plov(plov);
    return request;
}

// ---- the census

struct Place {
    std::string name;                              // the class
    std::string path;                              // from the root; "name[i]" is the i-th such child
    std::function<bool(const SDLTag &)> reads_as; // whether the parent's reading makes that class
};

// The parent reads the child through R (a family or the class itself); it must make a C.
template <class R, class C = R>
std::function<bool(const SDLTag &)> as_class() {
    return [](const SDLTag &tag) {
        std::unique_ptr<R> object = R::from_tag(tag);
        return dynamic_cast<const C *>(object.get()) != nullptr;
    };
}

const SDLTag *find_path(const SDLTag &root, const std::string &path) {
    std::istringstream in(path);
    std::string step;
    std::getline(in, step, '/');
    if (step != root.name()) return nullptr;
    const SDLTag *at = &root;
    while (std::getline(in, step, '/')) {
        std::size_t index = 0;
        const std::size_t bracket = step.find('[');
        if (bracket != std::string::npos) {
            index = std::stoul(step.substr(bracket + 1));
            step = step.substr(0, bracket);
        }
        const SDLTag *found = nullptr;
        for (const SDLTag &child : at->children()) {
            if (child.name() == step && index-- == 0) {
                found = &child;
                break;
            }
        }
        if (!found) return nullptr;
        at = found;
    }
    return at;
}

const std::string O = "plov-request/plov/osprel";
const std::string L = O + "/ledra-input[0]";
const std::string TS = O + "/time-series";
const std::string R = TS + "/ranges/";
const std::string V = TS + "/variations/";
const std::string DW = "plov-request/plov/detail-window";
const std::string W = "plov-request/plov/window";

const std::vector<Place> &census() {
    static const std::vector<Place> places = {
        {"PlovRequest", "plov-request", as_class<PlovRequest>()},
        {"Plov", "plov-request/plov", as_class<Grammars::Plov::Plov>()},
        {"InlineOsprel", O, as_class<InlineOsprel>()},
        // inputs
        {"LedraInput", L, as_class<Input, LedraInput>()},
        {"FilenameColumn", L + "/filename-column", as_class<FilenameColumn>()},
        {"ModifiedColumn", L + "/modified-column", as_class<ModifiedColumn>()},
        {"InputAdd", L + "/add", as_class<InputOperation, InputAdd>()},
        {"InputReplace", L + "/replace", as_class<InputOperation, InputReplace>()},
        {"InputCopy", L + "/copy", as_class<InputOperation, InputCopy>()},
        {"InputJoin", L + "/join", as_class<InputOperation, InputJoin>()},
        {"JoinKey", L + "/join/key", as_class<JoinKey>()},
        {"LookupColumn", L + "/join/column", as_class<LookupColumn>()},
        {"JoinAllColumnsLeft", L + "/join/include-other-left-columns", as_class<JoinAllColumnsLeft>()},
        {"JoinAllColumnsRight", L + "/join/include-other-right-columns", as_class<JoinAllColumnsRight>()},
        {"InputRename", L + "/rename", as_class<InputOperation, InputRename>()},
        {"InputSort", L + "/sort", as_class<InputOperation, InputSort>()},
        {"SortColumn", L + "/sort/column", as_class<SortColumn>()},
        {"PrefixColumn", L + "/prefix", as_class<PrefixColumn>()},
        {"LedraInputDeprecated", O + "/input", as_class<Input, LedraInputDeprecated>()},
        {"ConsolidateInput", O + "/consolidate", as_class<Input, ConsolidateInput>()},
        {"OsprelInput", O + "/osprel-input", as_class<Input, OsprelInput>()},
        {"DatagenInput", O + "/datagen-input", as_class<Input, DatagenInput>()},
        {"DatagenColumn", O + "/datagen-input/column", as_class<DatagenColumn>()},
        {"DatagenCity", O + "/datagen-input/column[0]/city", as_class<DatagenGenerator, DatagenCity>()},
        {"DatagenDate", O + "/datagen-input/column[1]/date", as_class<DatagenGenerator, DatagenDate>()},
        {"DatagenDatetime", O + "/datagen-input/column[2]/datetime", as_class<DatagenGenerator, DatagenDatetime>()},
        {"DatagenDouble", O + "/datagen-input/column[3]/double", as_class<DatagenGenerator, DatagenDouble>()},
        {"DatagenFirstName", O + "/datagen-input/column[4]/first-name", as_class<DatagenGenerator, DatagenFirstName>()},
        {"DatagenFixed100", O + "/datagen-input/column[5]/fixed100", as_class<DatagenGenerator, DatagenFixed100>()},
        {"DatagenInteger", O + "/datagen-input/column[6]/integer", as_class<DatagenGenerator, DatagenInteger>()},
        {"DatagenLastName", O + "/datagen-input/column[7]/last-name", as_class<DatagenGenerator, DatagenLastName>()},
        {"DatagenName", O + "/datagen-input/column[8]/name", as_class<DatagenGenerator, DatagenName>()},
        {"DatagenSequence", O + "/datagen-input/column[9]/sequence", as_class<DatagenGenerator, DatagenSequence>()},
        {"DatagenState", O + "/datagen-input/column[10]/state", as_class<DatagenGenerator, DatagenState>()},
        {"DatagenString", O + "/datagen-input/column[11]/string", as_class<DatagenGenerator, DatagenString>()},
        {"DatagenWord", O + "/datagen-input/column[12]/word", as_class<DatagenGenerator, DatagenWord>()},
        {"PlovInput", O + "/plov-input", as_class<Input, PlovInput>()},
        {"ExcelInput", O + "/excel-input", as_class<Input, ExcelInput>()},
        {"ExcelInputColumn", O + "/excel-input/column", as_class<ExcelInputColumn>()},
        {"DropColumn", O + "/excel-input/drop-column", as_class<DropColumn>()},
        {"IncludeOtherColumns", O + "/excel-input/include-other-columns", as_class<IncludeOtherColumns>()},
        {"FlowInput", O + "/flow-input", as_class<Input, FlowInput>()},
        {"JsonInput", O + "/json-input", as_class<Input, JsonInput>()},
        {"JsonInputColumn", O + "/json-input/column", as_class<JsonInputColumn>()},
        {"DropKey", O + "/json-input/drop-key", as_class<DropKey>()},
        {"JsonIdColumn", O + "/json-input/id-column", as_class<JsonIdColumn>()},
        {"DropId", O + "/json-input/drop-id", as_class<DropId>()},
        {"MetadataInput", O + "/metadata", as_class<Input, MetadataInput>()},
        {"MultilevelInput", O + "/multilevel", as_class<Input, MultilevelInput>()},
        {"OdbcInput", O + "/odbc-input", as_class<Input, OdbcInput>()},
        {"OdbcDsn", O + "/odbc-input/dsn", as_class<OdbcDsn>()},
        {"OdbcUser", O + "/odbc-input/user", as_class<OdbcUser>()},
        {"OdbcPassword", O + "/odbc-input/password", as_class<OdbcPassword>()},
        {"OdbcQuery", O + "/odbc-input/query", as_class<OdbcQuery>()},
        {"OdbcBind", O + "/odbc-input/query/bind", as_class<OdbcBind>()},
        {"OdbcColumnOverrideDeprecated", O + "/odbc-input/column-override", as_class<OdbcColumnOverrideDeprecated>()},
        {"OdbcAllowDatetimeDeprecated", O + "/odbc-input/allow-datetime", as_class<OdbcAllowDatetimeDeprecated>()},
        {"InputColumn", O + "/odbc-input/column", as_class<InputColumn>()},
        {"Nulls", O + "/odbc-input/column/nulls", as_class<Nulls>()},
        {"PgsqlInput", O + "/pgsql-input", as_class<Input, PgsqlInput>()},
        {"OdbcConnectFile", O + "/pgsql-input/connect-file", as_class<OdbcConnectFile>()},
        {"OdbcConnectString", O + "/pgsql-input/connect-string", as_class<OdbcConnectString>()},
        {"PluginInput", O + "/plugin-input", as_class<Input, PluginInput>()},
        {"TextInput", O + "/text-input", as_class<Input, TextInput>()},
        {"EagerTyping", O + "/text-input/eager-typing", as_class<EagerTyping>()},
        {"TextInputInline", O + "/list-input", as_class<Input, TextInputInline>()},
        {"TextInputInlineData", O + "/list-input/data", as_class<TextInputInlineData>()},
        {"TunnelInput", O + "/tunnel-input", as_class<Input, TunnelInput>()},
        // the Osprel's input operations
        {"InputBreaks", O + "/breaks", as_class<OsprelInputOperation, InputBreaks>()},
        {"KeepColumn", O + "/breaks/column", as_class<KeepColumn>()},
        {"BreaksColumnFirst", O + "/breaks/first", as_class<BreaksColumnFirst>()},
        {"BreaksColumnLast", O + "/breaks/last", as_class<BreaksColumnLast>()},
        {"BreaksColumnIndex", O + "/breaks/index", as_class<BreaksColumnIndex>()},
        {"BreaksColumnLevel", O + "/breaks/level", as_class<BreaksColumnLevel>()},
        {"InputChop", O + "/chop", as_class<OsprelInputOperation, InputChop>()},
        {"InputExpand", O + "/expand", as_class<OsprelInputOperation, InputExpand>()},
        {"InputFilter", O + "/filter", as_class<OsprelInputOperation, InputFilter>()},
        {"InputKeep", O + "/keep", as_class<OsprelInputOperation, InputKeep>()},
        {"InputLookup", O + "/lookup", as_class<OsprelInputOperation, InputLookup>()},
        {"LookupKey", O + "/lookup/key", as_class<LookupKey>()},
        {"LookupRangeKey", O + "/lookup/range-key", as_class<LookupRangeKey>()},
        {"KeysAreRequiredDimensions", O + "/lookup/keys-are-required-dimensions", as_class<KeysAreRequiredDimensions>()},
        {"LookupResolveDuplicates", O + "/lookup/resolve-duplicates", as_class<LookupResolveDuplicates>()},
        {"InputRemove", O + "/remove", as_class<OsprelInputOperation, InputRemove>()},
        {"InputRotate", O + "/rotate", as_class<OsprelInputOperation, InputRotate>()},
        {"RotateOutputNames", O + "/rotate/rotate-output-names", as_class<RotateOutputNames>()},
        {"RotateRowOut", O + "/rotate/row-out", as_class<RotateRowSpec, RotateRowOut>()},
        {"RotateRowOutAuto", O + "/rotate/auto-rows", as_class<RotateRowSpec, RotateRowOutAuto>()},
        {"InputSquash", O + "/squash", as_class<OsprelInputOperation, InputSquash>()},
        {"AllOtherColumns", O + "/squash/all-other-columns", as_class<AllOtherColumns>()},
        // calendars, column operations, defaults
        {"CalendarConfig", O + "/calendar", as_class<ConfigOperation, CalendarConfig>()},
        {"CalendarPeriod", O + "/calendar/period", as_class<CalendarPeriod>()},
        {"CalendarFiscalStart", O + "/calendar[1]/year-starts-on-or-after", as_class<CalendarFiscalStart>()},
        {"DefaultCalendarOperation", O + "/default-calendar", as_class<DefaultCalendarOperation>()},
        {"Calc", O + "/calc", as_class<ColumnOperation, Calc>()},
        {"CopyPropertiesFrom", O + "/calc/copy-properties-from", as_class<CopyPropertiesFrom>()},
        {"RelatedTo", O + "/calc/related-to", as_class<RelatedTo>()},
        {"Dimension", O + "/dimension", as_class<ColumnOperation, Dimension>()},
        {"DimensionGroup", O + "/dimension/group", as_class<DimensionGroup>()},
        {"LegacyGroupLookup", O + "/dimension/groups-from-file", as_class<LegacyGroupLookup>()},
        {"ForCalcs", O + "/for-calcs", as_class<ColumnOperation, ForCalcs>()},
        {"ForFile", O + "/for-file", as_class<ColumnOperation, ForFile>()},
        {"AutoCalcSet", O + "/for-file/calc-set", as_class<AutoCalcSet>()},
        {"ForFileDeprecated", O + "/for-parameters-from-file", as_class<ColumnOperation, ForFileDeprecated>()},
        {"ForPair", O + "/for-pair", as_class<ColumnOperation, ForPair>()},
        {"NameMacroEnumeration", O + "/for-pair/in", as_class<NameMacroEnumeration>()},
        {"NameMacroEnumerationValue", O + "/for-pair/in/[0]", as_class<NameMacroEnumerationValue>()},
        {"ForValues", O + "/for", as_class<ColumnOperation, ForValues>()},
        {"ImportCalcs", O + "/import-calcs", as_class<ColumnOperation, ImportCalcs>()},
        {"CalcSet", O + "/calc-set", as_class<CalcSet>()},
        {"CalcSetCalc", O + "/calc-set/calc", as_class<CalcSetCalc>()},
        {"DimensionCategories", O + "/dimension-categories", as_class<DimensionCategories>()},
        {"DimensionCategory", O + "/dimension-categories/dimension-category", as_class<DimensionCategory>()},
        {"DefaultSummaries", O + "/default-summaries", as_class<DefaultSummaries>()},
        {"DefaultSummary", O + "/default-summaries/column", as_class<DefaultSummary>()},
        // the time series
        {"TimeSeries", TS, as_class<ColumnOperation, TimeSeries>()},
        {"TimeSeriesTodayDeprecated", TS + "/today", as_class<TimeSeriesTodayDeprecated>()},
        {"TimeSeriesFilter", TS + "/filter", as_class<TimeSeriesFilter>()},
        {"TimeSeriesSummary", TS + "/summary", as_class<TimeSeriesSummary>()},
        {"TimeSeriesRanges", TS + "/ranges", as_class<TimeSeriesRanges>()},
        {"TimeSeriesVariations", TS + "/variations", as_class<TimeSeriesVariations>()},
        {"TimeSeriesCustomPropertyDeprecated", TS + "/custom-property", as_class<TimeSeriesCustomPropertyDeprecated>()},
        {"TimeSeriesPropertyDeprecated", R + "year-to-date/property", as_class<TimeSeriesPropertyDeprecated>()},
        {"TimeSeriesAllHalves", R + "all-halves", as_class<TimeSeriesRange, TimeSeriesAllHalves>()},
        {"TimeSeriesAllMonths", R + "all-months", as_class<TimeSeriesRange, TimeSeriesAllMonths>()},
        {"TimeSeriesAllQuarters", R + "all-quarters", as_class<TimeSeriesRange, TimeSeriesAllQuarters>()},
        {"TimeSeriesAllTertiles", R + "all-tertiles", as_class<TimeSeriesRange, TimeSeriesAllTertiles>()},
        {"TimeSeriesCurrentDay", R + "current-day", as_class<TimeSeriesRange, TimeSeriesCurrentDay>()},
        {"TimeSeriesCurrentHalf", R + "current-half", as_class<TimeSeriesRange, TimeSeriesCurrentHalf>()},
        {"TimeSeriesCurrentMonth", R + "current-month", as_class<TimeSeriesRange, TimeSeriesCurrentMonth>()},
        {"TimeSeriesCurrentQuarter", R + "current-quarter", as_class<TimeSeriesRange, TimeSeriesCurrentQuarter>()},
        {"TimeSeriesCurrentTertile", R + "current-tertile", as_class<TimeSeriesRange, TimeSeriesCurrentTertile>()},
        {"TimeSeriesCurrentWeek", R + "current-week", as_class<TimeSeriesRange, TimeSeriesCurrentWeek>()},
        {"TimeSeriesCurrentYear", R + "current-year", as_class<TimeSeriesRange, TimeSeriesCurrentYear>()},
        {"TimeSeriesCustom", R + "custom", as_class<TimeSeriesRange, TimeSeriesCustom>()},
        {"TimeSeriesHalfToDate", R + "half-to-date", as_class<TimeSeriesRange, TimeSeriesHalfToDate>()},
        {"TimeSeriesMonthToDate", R + "month-to-date", as_class<TimeSeriesRange, TimeSeriesMonthToDate>()},
        {"TimeSeriesMonthsDeprecated", R + "months", as_class<TimeSeriesRange, TimeSeriesMonthsDeprecated>()},
        {"TimeSeriesQuarterToDate", R + "quarter-to-date", as_class<TimeSeriesRange, TimeSeriesQuarterToDate>()},
        {"TimeSeriesQuartersDeprecated", R + "quarters", as_class<TimeSeriesRange, TimeSeriesQuartersDeprecated>()},
        {"TimeSeriesRecentDays", R + "recent-days", as_class<TimeSeriesRange, TimeSeriesRecentDays>()},
        {"TimeSeriesRecentHalves", R + "recent-halves", as_class<TimeSeriesRange, TimeSeriesRecentHalves>()},
        {"TimeSeriesRecentMonths", R + "recent-months", as_class<TimeSeriesRange, TimeSeriesRecentMonths>()},
        {"TimeSeriesRecentQuarters", R + "recent-quarters", as_class<TimeSeriesRange, TimeSeriesRecentQuarters>()},
        {"TimeSeriesRecentTertiles", R + "recent-tertiles", as_class<TimeSeriesRange, TimeSeriesRecentTertiles>()},
        {"TimeSeriesRecentWeeks", R + "recent-weeks", as_class<TimeSeriesRange, TimeSeriesRecentWeeks>()},
        {"TimeSeriesRecentYears", R + "recent-years", as_class<TimeSeriesRange, TimeSeriesRecentYears>()},
        {"TimeSeriesRollingDays", R + "rolling-days", as_class<TimeSeriesRange, TimeSeriesRollingDays>()},
        {"TimeSeriesRollingDeprecated", R + "rolling", as_class<TimeSeriesRange, TimeSeriesRollingDeprecated>()},
        {"TimeSeriesRollingHalves", R + "rolling-halves", as_class<TimeSeriesRange, TimeSeriesRollingHalves>()},
        {"TimeSeriesRollingMonths", R + "rolling-months", as_class<TimeSeriesRange, TimeSeriesRollingMonths>()},
        {"TimeSeriesRollingQuarters", R + "rolling-quarters", as_class<TimeSeriesRange, TimeSeriesRollingQuarters>()},
        {"TimeSeriesRollingTertiles", R + "rolling-tertiles", as_class<TimeSeriesRange, TimeSeriesRollingTertiles>()},
        {"TimeSeriesRollingWeeks", R + "rolling-weeks", as_class<TimeSeriesRange, TimeSeriesRollingWeeks>()},
        {"TimeSeriesRollingYears", R + "rolling-years", as_class<TimeSeriesRange, TimeSeriesRollingYears>()},
        {"TimeSeriesTertileToDate", R + "tertile-to-date", as_class<TimeSeriesRange, TimeSeriesTertileToDate>()},
        {"TimeSeriesWeekToDate", R + "week-to-date", as_class<TimeSeriesRange, TimeSeriesWeekToDate>()},
        {"TimeSeriesYearToDate", R + "year-to-date", as_class<TimeSeriesRange, TimeSeriesYearToDate>()},
        {"TimeSeriesDefault", V + "default", as_class<TimeSeriesVariation, TimeSeriesDefault>()},
        {"TimeSeriesPreviousDay", V + "previous-day", as_class<TimeSeriesVariation, TimeSeriesPreviousDay>()},
        {"TimeSeriesPreviousDays", V + "previous-days", as_class<TimeSeriesVariation, TimeSeriesPreviousDays>()},
        {"TimeSeriesPreviousHalf", V + "previous-half", as_class<TimeSeriesVariation, TimeSeriesPreviousHalf>()},
        {"TimeSeriesPreviousHalves", V + "previous-halves", as_class<TimeSeriesVariation, TimeSeriesPreviousHalves>()},
        {"TimeSeriesPreviousMonth", V + "previous-month", as_class<TimeSeriesVariation, TimeSeriesPreviousMonth>()},
        {"TimeSeriesPreviousMonths", V + "previous-months", as_class<TimeSeriesVariation, TimeSeriesPreviousMonths>()},
        {"TimeSeriesPreviousQuarter", V + "previous-quarter", as_class<TimeSeriesVariation, TimeSeriesPreviousQuarter>()},
        {"TimeSeriesPreviousQuarters", V + "previous-quarters",
         as_class<TimeSeriesVariation, TimeSeriesPreviousQuarters>()},
        {"TimeSeriesPreviousRange", V + "previous-range", as_class<TimeSeriesVariation, TimeSeriesPreviousRange>()},
        {"TimeSeriesPreviousRanges", V + "previous-ranges", as_class<TimeSeriesVariation, TimeSeriesPreviousRanges>()},
        {"TimeSeriesPreviousTertile", V + "previous-tertile", as_class<TimeSeriesVariation, TimeSeriesPreviousTertile>()},
        {"TimeSeriesPreviousTertiles", V + "previous-tertiles",
         as_class<TimeSeriesVariation, TimeSeriesPreviousTertiles>()},
        {"TimeSeriesPreviousWeek", V + "previous-week", as_class<TimeSeriesVariation, TimeSeriesPreviousWeek>()},
        {"TimeSeriesPreviousWeeks", V + "previous-weeks", as_class<TimeSeriesVariation, TimeSeriesPreviousWeeks>()},
        {"TimeSeriesPreviousYear", V + "previous-year", as_class<TimeSeriesVariation, TimeSeriesPreviousYear>()},
        {"TimeSeriesDifference", V + "previous-year/difference", as_class<TimeSeriesSubvariation, TimeSeriesDifference>()},
        {"TimeSeriesPercentDifference", V + "previous-year/percent-difference",
         as_class<TimeSeriesSubvariation, TimeSeriesPercentDifference>()},
        {"TimeSeriesPreviousYears", V + "previous-years", as_class<TimeSeriesVariation, TimeSeriesPreviousYears>()},
        {"TimeSeriesPriorYearDeprecated", V + "prior-year", as_class<TimeSeriesVariation, TimeSeriesPriorYearDeprecated>()},
        {"TimeSeriesPriorYearDifferenceDeprecated", V + "prior-year-difference",
         as_class<TimeSeriesVariation, TimeSeriesPriorYearDifferenceDeprecated>()},
        {"TimeSeriesPriorYearPercentDifferenceDeprecated", V + "prior-year-percent-difference",
         as_class<TimeSeriesVariation, TimeSeriesPriorYearPercentDifferenceDeprecated>()},
        // the plov operations
        {"PlovFilter", "plov-request/plov/filter", as_class<PlovOperation, PlovFilter>()},
        {"Jump", "plov-request/plov/jump", as_class<PlovOperation, Jump>()},
        {"DetailWindow", DW, as_class<PlovOperation, DetailWindow>()},
        {"AllLedraColumns", DW + "/all-ledra-columns", as_class<AllLedraColumns>()},
        {"WindowColumn", DW + "/column", as_class<WindowColumnBase, WindowColumn>()},
        {"WindowCalcDeprecated", DW + "/calc", as_class<WindowColumnBase, WindowCalcDeprecated>()},
        {"WindowCalcSet", DW + "/calc-set", as_class<WindowColumnBase, WindowCalcSet>()},
        {"WindowPlovFilter", DW + "/plov-filter", as_class<WindowPlovFilter>()},
        {"JumpDeprecated", DW + "/jump", as_class<JumpDeprecated>()},
        {"WindowAdd", DW + "/add", as_class<WindowOperation, WindowAdd>()},
        {"WindowReplace", DW + "/replace", as_class<WindowOperation, WindowReplace>()},
        {"WindowFilter", DW + "/filter", as_class<WindowOperation, WindowFilter>()},
        {"WindowLookup", DW + "/lookup", as_class<WindowOperation, WindowLookup>()},
        {"WindowLookupColumn", DW + "/lookup/column", as_class<WindowLookupColumn>()},
        {"WindowRemove", DW + "/remove", as_class<WindowOperation, WindowRemove>()},
        {"WindowRename", DW + "/rename", as_class<WindowOperation, WindowRename>()},
        {"WindowSort", DW + "/sort", as_class<WindowOperation, WindowSort>()},
        {"Column", DW + "/sort/column", as_class<Column>()},
        {"SummaryWindow", W, as_class<PlovOperation, SummaryWindow>()},
        {"SummaryWindowDimension", W + "/dimension[1]", as_class<SummaryWindowDimension>()},
        {"DateRollup", W + "/dimension[1]/date-rollup", as_class<Rollup, DateRollup>()},
        {"SummaryWindowCross", W + "/cross", as_class<SummaryWindowCross>()},
        {"SummaryWindowAuxTable", W + "/aux-table", as_class<WindowOperation, SummaryWindowAuxTable>()},
        {"SummaryWindowAuxTableDimension", W + "/aux-table/dimension", as_class<SummaryWindowAuxTableDimension>()},
        {"SummaryWindowCrossFilter", W + "/cross-filter", as_class<WindowOperation, SummaryWindowCrossFilter>()},
        {"SummaryWindowCrossRemove", W + "/cross-remove", as_class<WindowOperation, SummaryWindowCrossRemove>()},
        {"SummaryWindowGroup", W + "/group", as_class<WindowOperation, SummaryWindowGroup>()},
        {"SummaryWindowTotalsDeprecated", W + "/totals", as_class<WindowOperation, SummaryWindowTotalsDeprecated>()},
        {"SummaryWindowWithin", W + "/within", as_class<WindowOperation, SummaryWindowWithin>()},
    };
    return places;
}

// The concrete tag classes the plov headers declare: classes derived from a template over
// themselves (TagClass<X, ...>, NamedFileOption<X>, ...; not the families, nor class templates)
// and the classes of the range and variation tables.
std::set<std::string> declared_classes() {
    // A class is one whose base list names it as a template argument (the curiously recurring
    // form, possibly inside a mixin around its base); a family's base is TagFamily<itself>.
    const std::regex derived(R"(^class (\w+)\s*:\s*public ([^{]*))");
    const std::regex table_row(R"(^\s*X\(\d+, \w+, (\w+),)");
    std::set<std::string> ret;
    for (const auto &entry : std::filesystem::directory_iterator(std::string(VANTREL_SOURCE_DIR) + "/grammars/plov")) {
        if (entry.path().extension() != ".hpp") continue;
        std::ifstream in(entry.path());
        std::string line;
        std::string previous;
        for (; std::getline(in, line); previous = line) {
            std::smatch match;
            if (std::regex_search(line, match, derived) && previous.rfind("template", 0) != 0) {
                const std::string name = match[1];
                const std::string bases = match[2];
                const std::regex names_itself("<" + name + "\\s*[>,]");
                if (std::regex_search(bases, names_itself) && bases.find("TagFamily<" + name) == std::string::npos)
                    ret.insert(name);
            } else if (std::regex_search(line, match, table_row))
                ret.insert(match[1]);
        }
    }
    return ret;
}

// The deprecation warnings the request's deprecated tags give, by keyword, with their counts.
std::map<std::string, int> deprecations(const std::vector<Report> &reports) {
    std::map<std::string, int> ret;
    const std::regex deprecated(R"(^Tag '([a-z-]+)' is deprecated$)");
    for (const Report &report : reports) {
        std::smatch match;
        if (report.severity == 'W' && std::regex_match(report.message, match, deprecated)) ++ret[match[1]];
    }
    return ret;
}

} // namespace

TEST(PlovClosingRoundTrip, EveryClassBuiltWrittenReadAndWrittenAgain) {
    std::unique_ptr<PlovRequest> request = build_request();
    std::vector<Report> built_reports;
    EXPECT_TRUE(request->try_validate(collecting(built_reports)));
    const std::string text = request->to_string();

    SDLDocument document = parse(text);
    ASSERT_EQ(document.tags().size(), 1u);
    std::unique_ptr<PlovRequest> read = PlovRequest::from_tag(std::move(document.tags()[0]));
    std::vector<Report> reports;
    EXPECT_TRUE(read->try_validate(collecting(reports)));
    // The only reports: one deprecation warning for each deprecated tag, nothing else.
    const std::map<std::string, int> expected_deprecations = {
        {"allow-datetime", 1}, {"calc", 2},         {"column-override", 1},
        {"custom-property", 2}, {"for-parameters-from-file", 1}, {"input", 1},
        {"jump", 1},           {"months", 1},       {"prior-year", 1},
        {"prior-year-difference", 1}, {"prior-year-percent-difference", 1}, {"property", 1},
        {"quarters", 1},       {"rolling", 1},      {"today", 1},
        {"totals", 1}};
    EXPECT_EQ(deprecations(reports), expected_deprecations);
    int warnings = 0;
    for (const auto &[keyword, count] : expected_deprecations) warnings += count;
    EXPECT_EQ(reports.size(), std::size_t(warnings)) << testing::PrintToString(reports);
    EXPECT_EQ(built_reports.size(), reports.size());
    EXPECT_NO_THROW(read->validate({}));
    EXPECT_EQ(read->to_string(), text);

    // Every class at its place, read as that class.
    std::set<std::string> placed;
    for (const Place &place : census()) {
        SCOPED_TRACE(place.name + " at " + place.path);
        const SDLTag *tag = find_path(read->sdl(), place.path);
        ASSERT_NE(tag, nullptr);
        EXPECT_TRUE(place.reads_as(*tag));
        EXPECT_TRUE(placed.insert(place.name).second) << "placed twice";
    }
    // The census names every plov class but the two file roots, which follow.
    std::set<std::string> expected = declared_classes();
    EXPECT_GT(expected.size(), 200u);
    expected.erase("OsprelFile");
    expected.erase("CalendarFile");
    std::vector<std::string> unplaced, unknown;
    std::set_difference(expected.begin(), expected.end(), placed.begin(), placed.end(), std::back_inserter(unplaced));
    std::set_difference(placed.begin(), placed.end(), expected.begin(), expected.end(), std::back_inserter(unknown));
    EXPECT_EQ(unplaced, std::vector<std::string>{});
    EXPECT_EQ(unknown, std::vector<std::string>{});
}

// The two roots of files (an Osprel file, a calendar file) make the same trip.
TEST(PlovClosingRoundTrip, FileRoots) {
    std::unique_ptr<OsprelFile> osprel = OsprelFile::build({}, {}, ParameterDeclaration::create(Origin(), "year"),
                                                           LedraInput::create({"sales.ledra"}),
                                                           Calc::create("Margin", expression("'Revenue - 'Cost")));
    std::unique_ptr<CalendarFile> calendar = CalendarFile::build(
        {}, {attr("type", text("custom"))}, LedraInput::create({"calendar.ledra"}), CalendarPeriod::create("month", "MMM"),
        plain("date-format", {text("yyyy-MM-dd")}));
    for (const TagBase *root : std::initializer_list<const TagBase *>{osprel.get(), calendar.get()}) {
        const std::string text = root->to_string();
        SCOPED_TRACE(text);
        SDLDocument document = parse(text);
        ASSERT_EQ(document.tags().size(), 1u);
        std::unique_ptr<TagBase> read;
        if (root == osprel.get())
            read = OsprelFile::from_tag(std::move(document.tags()[0]));
        else
            read = CalendarFile::from_tag(std::move(document.tags()[0]));
        grammar_test::expect_validation(*read, true, {});
        EXPECT_EQ(read->to_string(), text);
    }
    EXPECT_EQ(OsprelFile::from_tag(SDLTag(osprel->sdl()))->inputs().size(), 1u);
    EXPECT_EQ(CalendarFile::from_tag(SDLTag(calendar->sdl()))->type(context_with({})), "custom");
}
