// Builders, setters and accessors of the DFG tag classes, and a main-road document built with the
// builders that reads back as the same text.
#include "grammars/dfg/dfg_grammar.hpp"
#include "grammars/property.hpp"

#include "expressions/expression_parser.hpp"
#include "sdl/sdl_parser.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace Vantrel;
using namespace Vantrel::Grammars;
using namespace Vantrel::Grammars::DFG;
using namespace Vantrel::SDL;

namespace {

std::string error_text(const std::function<void()> &f) {
    try {
        f();
    } catch (const VantrelError &e) {
        return e.full_message();
    }
    return "no error";
}

// The first line of an error's message (assertion failures add a stack trace below it).
std::string first_line(const std::function<void()> &f) {
    std::string text = error_text(f);
    return text.substr(0, text.find('\n'));
}

const std::string create_assertion =
    "[internal error] Assertion failed: ret->try_validate(Vantrel::Grammars::TagLogger(nullptr, nullptr))";

SDLDocument parse(const std::string &text) { return parse_sdl_string(text, "t.sdl"); }

// The names of a tag's children, each with its first value when that is a string.
std::string child_names(const SDLTag &tag) {
    std::string out;
    for (const SDLTag &child : tag.children()) {
        if (!out.empty()) out += ",";
        out += child.name();
        if (!child.values().empty() && child.values()[0].type() == SDLValueType::SDL_STRING)
            out += std::string(":") + child.values()[0].string_value();
    }
    return out;
}

Expressions::Expression expr(const std::string &text) { return Expressions::parse_expression(text); }

// The reports of a validation, as "W message" / "E message" lines.
std::vector<std::string> reports_of(const TagBase &object) {
    std::vector<std::string> reports;
    object.try_validate(TagLogger([&](const Origin &, const std::string &m) { reports.push_back("W " + m); },
                                  [&](const Origin &, const std::string &m) { reports.push_back("E " + m); }));
    return reports;
}

// ---- builders

TEST(DfgBuilders, CreateAssertsItsOwnValidity) {
    EXPECT_EQ(first_line([] { AddColumns::create({}); }), create_assertion);
    EXPECT_EQ(first_line([] { AddColumns::create(Origin("a.sdl", 2, 0), {}); }), create_assertion);
    EXPECT_EQ(first_line([] { Summaries::create({}); }), create_assertion);
    EXPECT_EQ(first_line([] { Within::create(Origin(), {}); }), create_assertion);
    // The other builders always validate.
    std::vector<std::unique_ptr<AddColumnSpec>> columns;
    columns.push_back(AddColumnSpec::create("c", expr("1 + 2")));
    EXPECT_TRUE(AddColumns::create(std::move(columns))->owned());
}

TEST(DfgBuilders, BuiltTagsHaveTheirShape) {
    Origin origin("b.sdl", 3, 0);
    auto detail = DetailWindow::create(origin, 7);
    EXPECT_EQ(detail->to_string(), "detail-window id=7\n");
    EXPECT_EQ(detail->id(), 7);
    EXPECT_EQ(detail->node_id(), std::nullopt);
    EXPECT_EQ(detail->sdl().attributes()[0].origin(), origin); // the id carries the tag's origin
    EXPECT_EQ(DetailWindow::create(0)->sdl().origin().to_string(), "<generated>");

    auto window = SummaryWindow::create(Origin(), 3, false);
    EXPECT_EQ(window->to_string(), "window id=3 totals=false\n");

    auto rollup = DateRollup::create(origin, "OrderDate", "Fiscal", "year-month");
    EXPECT_EQ(rollup->to_string(), "date-rollup source-name=\"OrderDate\" calendar=\"Fiscal\" period-type=\"year-month\"\n");
    EXPECT_EQ(rollup->source_name(), "OrderDate");
    EXPECT_EQ(rollup->calendar(), "Fiscal");
    EXPECT_EQ(rollup->period_type(), "year-month");

    EXPECT_EQ(Edge::create(4, 5)->to_string(), "edge from=4 to=5\n");
    EXPECT_EQ(InputFilter::create(Origin(), expr("x() > 1"))->to_string(), "input-filter `x() > 1`\n");
    EXPECT_EQ(ParentFilter::create(Origin(), expr("x()"))->kind(), NodeKind::parent_filter);
    EXPECT_EQ(Within::create(Origin(), {"a", "b"})->columns(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Drain::create()->to_string(), "drain\n");
    EXPECT_EQ(Concat::create(origin)->sdl().origin(), origin);
    EXPECT_EQ(Align::create("Date")->column_name(), "Date");
    EXPECT_EQ(AuxTable::create("Totals")->to_string(), "aux-table name=\"Totals\"\n");
    EXPECT_EQ(CalendarFiscalStart::create(origin, "april", 1)->to_string(),
              "year-starts-on-or-after month=\"april\" day=1\n");
    EXPECT_EQ(CalendarPeriod::create("year-month", "MMM YYYY")->period_type(), "year-month");
    EXPECT_EQ(PrefixColumn::create(origin, "")->prefix(), "");
    EXPECT_EQ(PrejoinWindow::create()->kind(), NodeKind::prejoin_window);
    EXPECT_EQ(Input::create()->to_string(), "input\n");
    EXPECT_EQ(Dfg::create()->to_string(), "dfg\n");
}

TEST(DfgBuilders, ColumnsAndTheirExpressions) {
    auto column = AddColumnSpec::create("Margin", expr("Sales() - Cost()"));
    EXPECT_EQ(column->name(), "Margin");
    EXPECT_EQ(column->expression().to_string(), expr("Sales() - Cost()").to_string());
    column->set_expression(expr("Sales()"));
    column->set_always_sum_total(true);
    EXPECT_EQ(column->to_string(), "column \"Margin\" `Sales()` always-sum-total=true\n");
    column->set_always_sum_total(std::nullopt);
    EXPECT_EQ(column->always_sum_total(), std::nullopt);

    auto summary = SummaryColumnSpec::create("Sales");
    EXPECT_EQ(summary->expression(), std::nullopt);
    summary->set_expression(expr("sum(Sales())"));
    summary->set_expression(expr("max(Sales())"));
    EXPECT_EQ(summary->sdl().values().size(), 2u);
    EXPECT_EQ(summary->expression()->to_string(), expr("max(Sales())").to_string());
    summary->set_expression(std::nullopt);
    EXPECT_EQ(summary->to_string(), "column \"Sales\"\n");
    std::unique_ptr<SummaryColumnSpec> copy = summary->clone();
    EXPECT_TRUE(copy->owned());
    EXPECT_EQ(copy->kind(), ColumnKind::summary_column);

    std::vector<std::unique_ptr<SummaryColumnSpec>> columns;
    columns.push_back(std::move(summary));
    auto summaries = Summaries::create(std::move(columns));
    EXPECT_EQ(summaries->totals(), std::nullopt);
    summaries->set_totals(true);
    EXPECT_EQ(summaries->to_string(), "summaries totals=true {\n  column \"Sales\"\n}\n");
    summaries->set_totals(std::nullopt);
    EXPECT_EQ(summaries->totals(), std::nullopt);
}

// ---- the document's setters

TEST(DfgSetters, SetConfigReplacesWhereTheFirstStood) {
    SDLDocument document = parse("dfg {\n  calendar \"c\"\n  input\n  locale \"l\"\n  join\n}\n");
    auto dfg = Dfg::from_tag(document.tags()[0]);
    std::vector<std::unique_ptr<ConfigOperation>> config;
    config.push_back(DefaultCalendarOperation::create(Origin(), "new1"));
    config.push_back(Locale::create(Origin(), "new2"));
    dfg->set_config(std::move(config));
    EXPECT_EQ(child_names(document.tags()[0]), "default-calendar:new1,locale:new2,input,join");
    // An empty list only removes; without configuration the new tags go to the end.
    dfg->set_config({});
    EXPECT_EQ(child_names(document.tags()[0]), "input,join");
    std::vector<std::unique_ptr<ConfigOperation>> more;
    more.push_back(CalendarConfig::create("cal"));
    dfg->set_config(std::move(more));
    EXPECT_EQ(child_names(document.tags()[0]), "input,join,calendar:cal");
    EXPECT_EQ(dfg->config().at(0)->kind(), ConfigKind::calendar);
}

TEST(DfgSetters, NodesSetCountsNodesOnly) {
    SDLDocument document = parse("dfg {\n  calendar \"c\"\n  input\n  edge from=0 to=1\n  join\n}\n");
    auto dfg = Dfg::from_tag(document.tags()[0]);
    EXPECT_EQ(error_text([&] { dfg->nodes_set(2, Drain::create()); }), "[internal error] index out of bounds");
    EXPECT_EQ(child_names(document.tags()[0]), "calendar:c,input,edge,join");
    auto drain = Drain::create();
    drain->set_node_id(4);
    dfg->nodes_set(1, std::move(drain));
    EXPECT_EQ(child_names(document.tags()[0]), "calendar:c,input,edge,drain");
    EXPECT_EQ(document.tags()[0].children()[3].find_attribute("node-id")->integer_value(), 4);
    // A view is refused, and nothing changes.
    SDLDocument other = parse("concat\n");
    EXPECT_EQ(error_text([&] { dfg->nodes_set(0, Node::from_tag(other.tags()[0])); }), "[internal error] sdl not owned");
    EXPECT_EQ(child_names(document.tags()[0]), "calendar:c,input,edge,drain");
}

TEST(DfgSetters, AddersKeepTheGroups) {
    SDLDocument document = parse("dfg {\n  input\n  concat\n  edge from=0 to=1\n}\n");
    auto dfg = Dfg::from_tag(document.tags()[0]);
    dfg->add_node(Drain::create());
    EXPECT_EQ(child_names(document.tags()[0]), "input,concat,drain,edge");
    dfg->add_config(Locale::create(Origin(), "en_US"));
    EXPECT_EQ(child_names(document.tags()[0]), "input,concat,drain,edge,locale:en_US");
    dfg->add_edge(1, 2);
    EXPECT_EQ(child_names(document.tags()[0]), "input,concat,drain,edge,edge,locale:en_US");
    dfg->add_config(DefaultCalendarOperation::create(Origin(), "Gregorian"));
    EXPECT_EQ(child_names(document.tags()[0]), "input,concat,drain,edge,edge,locale:en_US,default-calendar:Gregorian");

    auto empty = Dfg::create();
    empty->add_edge(0, 1);
    empty->add_node(Input::create());
    EXPECT_EQ(child_names(empty->sdl()), "edge,input");
    // The smallest integer stands for an unknown integer and cannot be an id.
    EXPECT_EQ(first_line([&] { empty->add_edge(std::numeric_limits<std::int64_t>::min(), 1); }),
              "[internal error] Assertion failed: !IntegerValue::from_raw(value).is_unknown()");
}

TEST(DfgSetters, ReleaseOnAViewIsRefused) {
    SDLDocument document = parse("dfg {\n  drain\n}\n");
    auto dfg = Dfg::from_tag(document.tags()[0]);
    EXPECT_EQ(error_text([&] { dfg->release(); }), "[internal error] sdl not owned");
    EXPECT_EQ(error_text([&] { dfg->add_node(std::move(dfg->nodes().at(0))); }), "[internal error] sdl not owned");
    auto built = Drain::create();
    built->release();
    EXPECT_EQ(error_text([&] { built->release(); }), "[internal error] sdl not owned");
}

TEST(DfgSetters, NodeIds) {
    auto node = Concat::create(Origin());
    node->set_node_id(std::nullopt);
    EXPECT_EQ(node->to_string(), "concat\n");
    node->set_node_id(1);
    node->set_node_id(-5);
    EXPECT_EQ(node->to_string(), "concat node-id=-5\n");
    EXPECT_EQ(node->node_id(), -5);
    EXPECT_EQ(first_line([&] { node->set_node_id(std::numeric_limits<std::int64_t>::min()); }),
              "[internal error] Assertion failed: !IntegerValue::from_raw(value).is_unknown()");
    auto text = Node::from_tag(parse("concat node-id=\"7\"\n").tags()[0]);
    EXPECT_EQ(first_line([&] { text->node_id(); }), "[internal error] Assertion failed: _type == SDLValueType::SDL_INTEGER");
}

// ---- windows

TEST(DfgSetters, WindowColumns) {
    SDLDocument document = parse("detail-window id=1 {\n  column \"A\"\n  other-columns\n  column \"B\"\n}\n");
    auto window = ExternalWindow::from_tag(document.tags()[0]);
    std::vector<std::unique_ptr<WindowColumn>> columns;
    columns.push_back(WindowColumn::create("C"));
    columns.push_back(WindowColumn::create("D"));
    window->set_columns(std::move(columns));
    EXPECT_EQ(child_names(document.tags()[0]), "column:C,column:D,other-columns");
    EXPECT_EQ(window->columns().at(1)->name(), "D");
    window->add_column("E");
    EXPECT_EQ(child_names(document.tags()[0]), "column:C,column:D,column:E,other-columns");
    window->set_columns({});
    EXPECT_EQ(child_names(document.tags()[0]), "other-columns");
    window->add_column("F");
    EXPECT_EQ(child_names(document.tags()[0]), "other-columns,column:F");
    window->set_id(9);
    EXPECT_EQ(window->id(), 9);
    EXPECT_EQ(document.tags()[0].attributes().size(), 1u);

    SDLDocument flags = parse("internal-window {\n  column \"a\"\n  other-columns\n  x\n  other-columns\n}\n");
    auto internal = InternalWindow::from_tag(flags.tags()[0]);
    internal->set_other_columns(true);
    EXPECT_EQ(child_names(flags.tags()[0]), "column:a,other-columns,x");
    EXPECT_TRUE(internal->other_columns());
    internal->set_other_columns(false);
    EXPECT_EQ(child_names(flags.tags()[0]), "column:a,x");
    EXPECT_FALSE(internal->other_columns());
    internal->set_clear_arrangeinfo(true);
    EXPECT_EQ(child_names(flags.tags()[0]), "column:a,x,clear-arrangeinfo");
    EXPECT_TRUE(internal->clear_arrangeinfo());
}

TEST(DfgAccessors, RequiredItemsOfInvalidTags) {
    SDLDocument document = parse("detail-window\nedge to=1\nwithin\nsummaries\nadd-columns\ndiagnostic \"n\"\n");
    EXPECT_EQ(error_text([&] { ExternalWindow::from_tag(document.tags()[0])->id(); }), "[internal error] Invalid tag state");
    EXPECT_EQ(error_text([&] { Edge::from_tag(document.tags()[1])->from(); }), "[internal error] Invalid tag state");
    EXPECT_EQ(Edge::from_tag(document.tags()[1])->to(), 1);
    EXPECT_EQ(first_line([&] { Within::from_tag(document.tags()[2])->columns(); }),
              "[internal error] Assertion failed: !ret.empty()");
    EXPECT_EQ(first_line([&] { Summaries::from_tag(document.tags()[3])->sum(); }),
              "[internal error] Assertion failed: !ret.empty()");
    EXPECT_EQ(first_line([&] { AddColumns::from_tag(document.tags()[4])->add(); }),
              "[internal error] Assertion failed: !ret.empty()");
    auto diagnostic = Diagnostic::from_tag(document.tags()[5]);
    EXPECT_EQ(diagnostic->name(), "n");
    EXPECT_EQ(first_line([&] { diagnostic->value(); }), "[internal error] Assertion failed: sdl().values().size() > 1");
}

// ---- column definitions

TEST(DfgSetters, ColumnDefinitionChildren) {
    SDLDocument document = parse("column \"c\" `1` {\n  label \"l\"\n  format \"f1\"\n  sort-by \"s\"\n  format \"f2\"\n}\n");
    auto column = AddColumnSpec::from_tag(document.tags()[0]);
    EXPECT_EQ(column->format(), "f1");
    column->set_format("f3");
    EXPECT_EQ(child_names(document.tags()[0]), "label:l,format:f3,sort-by:s");
    column->set_time_zone(std::nullopt);
    EXPECT_EQ(child_names(document.tags()[0]), "label:l,format:f3,sort-by:s");
    column->set_masked(true);
    column->set_suggested_dimension(false);
    EXPECT_EQ(column->masked(), true);
    EXPECT_EQ(column->suggested_dimension(), false);
    column->set_masked(false);
    EXPECT_FALSE(column->masked());
    column->set_label(std::nullopt);
    EXPECT_EQ(child_names(document.tags()[0]), "format:f3,sort-by:s,suggested-dimension");
    column->set_natural_sort(true);
    column->set_duration(false);
    column->set_required_dimension("Year");
    column->set_summary_type("sum");
    column->set_time_zone("UTC");
    column->set_sort_by("t");
    EXPECT_EQ(column->natural_sort(), true);
    EXPECT_EQ(column->duration(), false);
    EXPECT_EQ(column->required_dimension(), "Year");
    EXPECT_EQ(column->summary_type(), "sum");
    EXPECT_EQ(column->time_zone(), "UTC");
    EXPECT_EQ(column->sort_by(), "t");
    EXPECT_EQ(column->label(), std::nullopt);
    EXPECT_TRUE(column->try_validate(TagLogger(nullptr, nullptr)));

    SDLDocument custom = parse("dimension \"d\" {\n  custom-property \"a\" 1\n  label \"l\"\n  custom-property \"b\" 2\n"
                               "  format \"f\"\n}\n");
    auto dimension = ArrangeDimension::from_tag(custom.tags()[0]);
    dimension->add_custom_property("c", SDLValue(Origin(), std::int64_t(3)));
    EXPECT_EQ(child_names(custom.tags()[0]), "custom-property:a,label:l,custom-property:b,custom-property:c,format:f");
    EXPECT_EQ(dimension->custom_properties().at(2)->name(), "c");
}

TEST(DfgAccessors, ColumnDefinitionChildValues) {
    SDLDocument document = parse("column \"c\" {\n  label \"a\" \"b\"\n  format 1\n  duration \"x\"\n}\ncolumn\n");
    auto column = WindowColumn::from_tag(document.tags()[0]);
    EXPECT_EQ(first_line([&] { column->label(); }), "[internal error] Assertion failed: child.values().size() == 1");
    EXPECT_EQ(first_line([&] { column->format(); }),
              "[internal error] Assertion failed: child.values()[i].type() == SDL::SDLValueType::SDL_STRING");
    EXPECT_EQ(first_line([&] { column->duration(); }),
              "[internal error] Assertion failed: child.values()[i].type() == SDL::SDLValueType::SDL_BOOLEAN");
    EXPECT_EQ(column->natural_sort(), std::nullopt);
    EXPECT_EQ(first_line([&] { WindowColumn::from_tag(document.tags()[1])->name(); }),
              "[internal error] Assertion failed: sdl().values().size() > 0");
}

// ---- operations

TEST(DfgSetters, AddColumnsChildren) {
    SDLDocument document = parse("add-columns {\n  column \"a\" `1`\n  totals\n  column \"b\" `2`\n  totals\n}\n");
    auto add = AddColumns::from_tag(document.tags()[0]);
    EXPECT_TRUE(add->totals());
    std::vector<std::unique_ptr<AddColumnSpec>> columns;
    columns.push_back(AddColumnSpec::create("x", expr("3")));
    columns.push_back(AddColumnSpec::create("y", expr("4")));
    add->set_add(std::move(columns));
    EXPECT_EQ(child_names(document.tags()[0]), "column:x,column:y,totals,totals");
    add->set_totals(false);
    EXPECT_EQ(child_names(document.tags()[0]), "column:x,column:y");
    add->set_totals(true);
    EXPECT_EQ(child_names(document.tags()[0]), "column:x,column:y,totals");
    add->set_dont_fail_on_missing_columns(true);
    EXPECT_EQ(add->dont_fail_on_missing_columns(), true);
    EXPECT_EQ(add->add().at(1)->name(), "y");
}

TEST(DfgSetters, ArrangeChildren) {
    SDLDocument flag_only = parse("arrange {\n  for-aux\n}\n");
    auto arrange = Arrange::from_tag(flag_only.tags()[0]);
    EXPECT_TRUE(arrange->dimensions().empty());
    arrange->add_dimension("a");
    EXPECT_EQ(child_names(flag_only.tags()[0]), "for-aux,dimension:a");

    SDLDocument document = parse("arrange {\n  dimension \"a\"\n  for-aux\n  for-aux\n}\n");
    arrange = Arrange::from_tag(document.tags()[0]);
    arrange->add_dimension("b");
    EXPECT_EQ(child_names(document.tags()[0]), "dimension:a,dimension:b,for-aux,for-aux");
    EXPECT_TRUE(arrange->for_aux());
    arrange->set_for_aux(false);
    EXPECT_FALSE(arrange->for_aux());
    EXPECT_EQ(child_names(document.tags()[0]), "dimension:a,dimension:b");

    std::unique_ptr<ArrangeDimension> dimension = std::move(arrange->dimensions().at(0));
    EXPECT_EQ(dimension->date_rollup(), nullptr);
    std::unique_ptr<DateRollup> rollup = DateRollup::create(Origin(), "d", "c", "month");
    dimension->set_date_rollup(rollup);
    EXPECT_FALSE(rollup->owned()); // the caller keeps a view of the inserted child
    EXPECT_EQ(dimension->date_rollup()->source_name(), "d");
    EXPECT_EQ(document.tags()[0].children()[0].children()[0].data(), rollup->sdl().data());
    dimension->set_date_rollup(nullptr);
    EXPECT_EQ(dimension->date_rollup(), nullptr);
}

TEST(DfgSetters, InputChildren) {
    SDLDocument document = parse("input {\n  original-reference-path \"r\"\n  json-input \"j\"\n  text-input \"t\"\n}\n");
    auto input = Input::from_tag(document.tags()[0]);
    EXPECT_EQ(input->original_reference_path(), "r");
    input->set_data_input(LedraInput::create("new.ledra"));
    EXPECT_EQ(child_names(document.tags()[0]), "original-reference-path:r,ledra-input:new.ledra");
    EXPECT_EQ(input->data_input()->kind(), DataInputKind::ledra);
    input->set_original_reference_path(std::nullopt);
    EXPECT_EQ(child_names(document.tags()[0]), "ledra-input:new.ledra");
    EXPECT_EQ(input->original_reference_path(), std::nullopt);
    input->set_data_input(nullptr);
    EXPECT_EQ(input->data_input(), nullptr);
}

TEST(DfgSetters, DataInputPrefixAndLimit) {
    SDLDocument document = parse("ledra-input \"p\" limit-rows=3 name=\"n\" {\n  prefix \"a\"\n  column\n  prefix \"b\"\n}\n");
    auto input = DataInput::from_tag(document.tags()[0]);
    EXPECT_EQ(input->name(), "n");
    EXPECT_EQ(input->prefix()->prefix(), "a");
    std::unique_ptr<PrefixColumn> prefix = PrefixColumn::create(Origin(), "new_");
    input->set_prefix(prefix);
    EXPECT_EQ(child_names(document.tags()[0]), "prefix:new_,column");
    EXPECT_EQ(prefix->sdl().data(), document.tags()[0].children()[0].data());
    input->set_prefix(nullptr);
    EXPECT_EQ(child_names(document.tags()[0]), "column");
    input->set_limit_rows(10);
    EXPECT_EQ(input->to_string(), "ledra-input \"p\" name=\"n\" limit-rows=10 {\n  column\n}\n");
    input->set_limit_rows(std::nullopt);
    EXPECT_EQ(input->limit_rows(), std::nullopt);
    EXPECT_EQ(input->to_string(), "ledra-input \"p\" name=\"n\" {\n  column\n}\n");
}

TEST(DfgSetters, LedraOutputProperties) {
    SDLDocument document = parse("ledra-output \"o\" {\n  property \"a\" 1\n  diagnostic \"n\" \"v\"\n  property \"b\" 2\n"
                                 "  custom-property \"c\" 3\n  hash-of-existing-ledra \"h\"\n}\n");
    auto output = Node::from_tag(document.tags()[0]);
    auto *ledra = output->as<LedraOutput>();
    ASSERT_NE(ledra, nullptr);
    ledra->add_property(Property::create("new", SDLValue(Origin(), true)));
    EXPECT_EQ(child_names(document.tags()[0]),
              "property:a,diagnostic:n,property:b,property:new,custom-property:c,hash-of-existing-ledra:h");
    ledra->add_custom_property(CustomProperty::create("cp", SDLValue(Origin(), "x")));
    EXPECT_EQ(ledra->custom_properties().at(1)->name(), "cp");
    EXPECT_EQ(ledra->diagnostics().at(0)->value(), "v");
    EXPECT_EQ(ledra->hash_of_existing_ledra(), "h");
    EXPECT_EQ(ledra->not_if_cache_entries_older_than(), std::nullopt);
    EXPECT_EQ(ledra->path(), "o");
}

TEST(DfgSetters, CalendarChildren) {
    SDLDocument document = parse("calendar \"c\" {\n  date-format \"a\"\n  period \"year\" format=\"Y\"\n"
                                 "  date-format \"b\"\n  year-starts-on-or-after month=\"may\" day=2\n}\n");
    auto calendar = CalendarConfig::from_tag(document.tags()[0]);
    EXPECT_EQ(calendar->date_format(), "a");
    calendar->set_date_format("DD/MM/YYYY");
    EXPECT_EQ(child_names(document.tags()[0]), "date-format:DD/MM/YYYY,period:year,year-starts-on-or-after");
    calendar->set_year_starts_on_or_after(nullptr);
    calendar->set_date_format(std::nullopt);
    EXPECT_EQ(child_names(document.tags()[0]), "period:year");
    calendar->set_year_starts_on_or_after(CalendarFiscalStart::create(Origin(), "april", 1));
    calendar->add_period(CalendarPeriod::create("month", "MMM"));
    calendar->set_fiscal_year_before(true);
    calendar->set_first_day_of_week("monday");
    calendar->set_type("fiscal");
    EXPECT_EQ(child_names(document.tags()[0]),
              "period:year,period:month,year-starts-on-or-after,fiscal-year-before,first-day-of-week:monday");
    EXPECT_EQ(calendar->periods().size(), 2u);
    EXPECT_EQ(calendar->fiscal_year_before(), true);
    EXPECT_EQ(calendar->first_day_of_week(), "monday");
    EXPECT_EQ(calendar->calendar_name(), "c");
    EXPECT_TRUE(calendar->try_validate(TagLogger(nullptr, nullptr)));
    auto custom = CalendarConfig::create("custom");
    EXPECT_TRUE(custom->periods().empty());
    custom->set_dfg(Dfg::create());
    EXPECT_EQ(custom->to_string(), "calendar \"custom\" {\n  dfg\n}\n");
}

TEST(DfgSetters, WithinOperations) {
    SDLDocument document = parse("within \"g\" {\n  filter `a()`\n  concat\n  note\n}\n");
    auto within = Within::from_tag(document.tags()[0]);
    within->add_operation(Filter::create(Origin(), expr("b()")));
    EXPECT_EQ(child_names(document.tags()[0]), "filter,concat,filter,note");
    EXPECT_EQ(within->operations().size(), 3u);
    SDLDocument view = parse("concat\n");
    EXPECT_EQ(error_text([&] { within->add_operation(Operation::from_tag(view.tags()[0])); }),
              "[internal error] sdl not owned");
    EXPECT_EQ(child_names(document.tags()[0]), "filter,concat,filter,note");
    auto empty = Within::create(Origin(), {"x"});
    empty->add_operation(Concat::create(Origin()));
    EXPECT_EQ(empty->to_string(), "within \"x\" {\n  concat\n}\n");
}

// ---- the main road: built, written, read back

TEST(DfgDocument, MainRoadRoundTrip) {
    auto dfg = Dfg::create();

    auto calendar = CalendarConfig::create("Fiscal");
    calendar->set_type("fiscal");
    calendar->set_year_starts_on_or_after(CalendarFiscalStart::create(Origin(), "april", 1));
    calendar->add_period(CalendarPeriod::create("year-month", "MMM YYYY"));
    dfg->add_config(std::move(calendar));
    dfg->add_config(DefaultCalendarOperation::create(Origin(), "Fiscal"));
    dfg->add_config(Locale::create(Origin(), "en_US"));

    auto input = Input::create();
    input->set_node_id(0);
    auto ledra = LedraInput::create("data/sales.ledra");
    ledra->set_limit_rows(1000);
    input->set_data_input(std::move(ledra));
    dfg->add_node(std::move(input));

    auto filter = InputFilter::create(Origin(), expr("Region() = \"North\""));
    filter->set_node_id(1);
    dfg->add_node(std::move(filter));

    std::vector<std::unique_ptr<AddColumnSpec>> added;
    added.push_back(AddColumnSpec::create("Margin", expr("Sales() - Cost()")));
    added.back()->set_format("#,##0");
    auto add = AddColumns::create(std::move(added));
    add->set_node_id(2);
    dfg->add_node(std::move(add));

    auto arrange = Arrange::create();
    arrange->set_node_id(3);
    arrange->add_dimension("Region"); // replaced below
    auto month = ArrangeDimension::create("Month");
    std::unique_ptr<DateRollup> rollup = DateRollup::create(Origin(), "OrderDate", "Fiscal", "year-month");
    month->set_date_rollup(rollup);
    std::vector<std::unique_ptr<ArrangeDimension>> both;
    both.push_back(ArrangeDimension::create("Region"));
    both.push_back(std::move(month));
    arrange->set_dimensions(std::move(both));
    dfg->add_node(std::move(arrange));

    std::vector<std::unique_ptr<SummaryColumnSpec>> sums;
    sums.push_back(SummaryColumnSpec::create("Sales"));
    sums.back()->set_expression(expr("sum(Sales())"));
    sums.push_back(SummaryColumnSpec::create("Margin"));
    sums.back()->set_expression(expr("sum(Margin())"));
    auto summaries = Summaries::create(std::move(sums));
    summaries->set_totals(true);
    summaries->set_node_id(4);
    dfg->add_node(std::move(summaries));

    auto aux = AuxTable::create("Totals");
    aux->set_node_id(5);
    aux->add_column("Sales");
    dfg->add_node(std::move(aux));

    auto window = SummaryWindow::create(Origin(), 1, true);
    window->set_node_id(6);
    window->add_column("Region");
    window->add_column("Month");
    window->add_column("Sales");
    dfg->add_node(std::move(window));

    for (auto [from, to] : std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 6}, {4, 5}, {5, 6}})
        dfg->add_edge(from, to);

    EXPECT_TRUE(dfg->try_validate(TagLogger(nullptr, nullptr)));
    const std::string text = dfg->to_string();
    EXPECT_EQ(text, "dfg {\n"
                    "  calendar \"Fiscal\" type=\"fiscal\" {\n"
                    "    year-starts-on-or-after month=\"april\" day=1\n"
                    "    period \"year-month\" format=\"MMM YYYY\"\n"
                    "  }\n"
                    "  default-calendar \"Fiscal\"\n"
                    "  locale \"en_US\"\n"
                    "  input node-id=0 {\n"
                    "    ledra-input \"data/sales.ledra\" limit-rows=1000\n"
                    "  }\n"
                    "  input-filter `Region() = \"North\"` node-id=1\n"
                    "  add-columns node-id=2 {\n"
                    "    column \"Margin\" `Sales() - Cost()` {\n"
                    "      format \"#,##0\"\n"
                    "    }\n"
                    "  }\n"
                    "  arrange node-id=3 {\n"
                    "    dimension \"Region\"\n"
                    "    dimension \"Month\" {\n"
                    "      date-rollup source-name=\"OrderDate\" calendar=\"Fiscal\" period-type=\"year-month\"\n"
                    "    }\n"
                    "  }\n"
                    "  summaries totals=true node-id=4 {\n"
                    "    column \"Sales\" `sum(Sales())`\n"
                    "    column \"Margin\" `sum(Margin())`\n"
                    "  }\n"
                    "  aux-table name=\"Totals\" node-id=5 {\n"
                    "    column \"Sales\"\n"
                    "  }\n"
                    "  window id=1 totals=true node-id=6 {\n"
                    "    column \"Region\"\n"
                    "    column \"Month\"\n"
                    "    column \"Sales\"\n"
                    "  }\n"
                    "  edge from=0 to=1\n"
                    "  edge from=1 to=2\n"
                    "  edge from=2 to=3\n"
                    "  edge from=3 to=4\n"
                    "  edge from=4 to=6\n"
                    "  edge from=4 to=5\n"
                    "  edge from=5 to=6\n"
                    "}\n");

    SDLDocument document = parse(text);
    ASSERT_EQ(document.tags().size(), 1u);
    auto read = Dfg::from_tag(document.tags()[0]);
    EXPECT_EQ(reports_of(*read), std::vector<std::string>{});
    EXPECT_TRUE(read->try_validate(TagLogger(nullptr, nullptr)));
    EXPECT_EQ(read->to_string(), text);

    // The document as read: configuration, nodes by kind, edges in input order.
    std::vector<std::unique_ptr<ConfigOperation>> config = read->config();
    ASSERT_EQ(config.size(), 3u);
    EXPECT_EQ(config[0]->kind(), ConfigKind::calendar);
    EXPECT_EQ(config[2]->visit(Generic::overload{[](const Locale &l) { return l.name(); },
                                                 [](const ConfigOperation &) { return std::string(); }}),
              "en_US");
    std::vector<std::unique_ptr<Node>> nodes = read->nodes();
    std::vector<std::uint32_t> kinds;
    for (const std::unique_ptr<Node> &node : nodes) kinds.push_back(node->kind());
    EXPECT_EQ(kinds, (std::vector<std::uint32_t>{NodeKind::input, NodeKind::input_filter, NodeKind::add_columns,
                                                 NodeKind::arrange, NodeKind::summaries, NodeKind::aux_table,
                                                 NodeKind::summary_window}));
    const Input *read_input = nodes[0]->as<Input>();
    ASSERT_NE(read_input, nullptr);
    auto *read_ledra = dynamic_cast<LedraInput *>(read_input->data_input().get());
    ASSERT_NE(read_ledra, nullptr);
    EXPECT_EQ(read_input->data_input()->as<LedraInput>()->path(), "data/sales.ledra");
    EXPECT_EQ(read_input->data_input()->limit_rows(), 1000);
    auto read_dimensions = nodes[3]->as<Arrange>()->dimensions();
    ASSERT_EQ(read_dimensions.size(), 2u);
    EXPECT_EQ(read_dimensions[1]->date_rollup()->period_type(), "year-month");
    EXPECT_EQ(nodes[4]->as<Summaries>()->sum().at(1)->name(), "Margin");
    EXPECT_EQ(nodes[6]->as<ExternalWindow>()->columns().size(), 3u);
    // Of the two edges into the window, the first in document order is its input 0.
    EXPECT_EQ(read->input_ids(6), (std::vector<std::int64_t>{4, 5}));
    EXPECT_EQ(read->edges().size(), 7u);
}

TEST(DfgDocument, InputOrderIsDocumentOrder) {
    SDLDocument document = parse("dfg {\n  edge from=9 to=3\n  edge from=2 to=4\n  edge from=1 to=3\n}\n");
    auto dfg = Dfg::from_tag(document.tags()[0]);
    EXPECT_EQ(dfg->input_ids(3), (std::vector<std::int64_t>{9, 1}));
    EXPECT_EQ(dfg->input_ids(7), std::vector<std::int64_t>{});
}

} // namespace
