// The kind numbers of the window and time-series families as fixed data, their level ranges and
// casts; the placement of the window and time-series setters; the accessors (parameters
// substituted where they say so, the first of several children, the errors of reading what
// validation would refuse); and the paths of the text and tunnel inputs, which readers get
// resolved inside the project.
#include "plov_test_util.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <unistd.h>

using namespace plov_test;

namespace {

using Rows = std::vector<std::pair<std::string, std::uint32_t>>;

Expressions::Expression expression(const std::string &text) {
    return parse("x `" + text + "`\n").tags()[0].values()[0].expression_value();
}

// A tag read from SDL text (one tag).
SDLTag tag_of(const std::string &text) {
    SDLDocument document = parse(text);
    return document.tags()[0];
}

// The kinds of the range and variation tags as their readers know them, written out
// here independently of the code's tables.
const Rows range_kinds = {
    {"all-halves", 1},      {"all-months", 2},        {"all-quarters", 3},     {"all-tertiles", 4},
    {"current-day", 5},     {"current-half", 6},      {"current-month", 7},    {"current-quarter", 8},
    {"current-tertile", 9}, {"current-week", 10},     {"current-year", 11},    {"custom", 12},
    {"half-to-date", 13},   {"month-to-date", 14},    {"months", 15},          {"quarter-to-date", 16},
    {"quarters", 17},       {"recent-days", 18},      {"recent-halves", 19},   {"recent-months", 20},
    {"recent-quarters", 21}, {"recent-tertiles", 22}, {"recent-weeks", 23},    {"recent-years", 24},
    {"rolling-days", 25},   {"rolling", 26},          {"rolling-halves", 27},  {"rolling-months", 28},
    {"rolling-quarters", 29}, {"rolling-tertiles", 30}, {"rolling-weeks", 31}, {"rolling-years", 32},
    {"tertile-to-date", 33}, {"week-to-date", 34},    {"year-to-date", 35}};

const Rows variation_kinds = {
    {"default", 1},           {"previous-day", 3},       {"previous-days", 10},      {"previous-half", 4},
    {"previous-halves", 11},  {"previous-month", 5},     {"previous-months", 12},    {"previous-quarter", 6},
    {"previous-quarters", 13}, {"previous-range", 7},    {"previous-ranges", 14},    {"previous-tertile", 8},
    {"previous-tertiles", 15}, {"previous-week", 18},    {"previous-weeks", 16},     {"previous-year", 19},
    {"previous-years", 17},   {"prior-year", 20},        {"prior-year-difference", 21},
    {"prior-year-percent-difference", 22}};

template <class Table>
Rows rows_of(const Table &table) {
    Rows ret;
    for (const auto &row : table.rows()) ret.emplace_back(row.keyword, row.kind);
    return ret;
}

} // namespace

// Every range keyword makes its class with its kind, as a view and as a copy; the counted
// kinds read their count.
TEST(PlovTimeSeriesKinds, RangesOneToThirtyFive) {
    EXPECT_EQ(rows_of(TimeSeriesRange::family_table()), range_kinds);
    EXPECT_EQ(TimeSeriesRange::keywords().size(), 35u);
    for (const auto &[keyword, kind] : range_kinds) {
        SCOPED_TRACE(keyword);
        SDLTag tag(keyword);
        EXPECT_TRUE(TimeSeriesRange::is_keyword(keyword));
        std::unique_ptr<TimeSeriesRange> range = TimeSeriesRange::from_tag(tag);
        EXPECT_EQ(range->kind(), kind);
        EXPECT_FALSE(range->owned());
        std::unique_ptr<TimeSeriesRange> copy = range->clone();
        EXPECT_EQ(copy->kind(), kind);
        EXPECT_TRUE(copy->owned());
        // visit serves the concrete class, whose keyword is the tag's.
        EXPECT_EQ(range->visit([](const auto &r) { return std::string(std::remove_cvref_t<decltype(r)>::keyword); }),
                  keyword);
    }
    EXPECT_FALSE(TimeSeriesRange::is_keyword("current-months"));
    EXPECT_TRUE(TimeSeriesRange::is_keyword("rolling"));
    EXPECT_FALSE(TimeSeriesRange::is_keyword("Current-Month"));

    SDLTag recent = tag_of("recent-months 6\n");
    std::unique_ptr<TimeSeriesRange> range = TimeSeriesRange::from_tag(recent);
    EXPECT_EQ(range->kind(), 20u);
    EXPECT_EQ(range->kind(), TimeSeriesRange::recent_months);
    auto *months = dynamic_cast<TimeSeriesRecentMonths *>(range.get());
    ASSERT_NE(months, nullptr);
    EXPECT_EQ(months->count(), 6);
    EXPECT_EQ(TimeSeriesRecentMonths::period, "month");

    EXPECT_EQ(TimeSeriesRange::from_tag(SDLTag("rolling"))->kind(), 26u);
    EXPECT_EQ(TimeSeriesRange::from_tag(SDLTag("months"))->kind(), 15u);
    EXPECT_EQ(TimeSeriesRollingYears::create(3)->kind(), 32u);
    // The copy of a view owns a tag the request's changes do not reach.
    SDLTag week = tag_of("week-to-date label=\"a\"\n");
    std::unique_ptr<TimeSeriesRange> view = TimeSeriesRange::from_tag(week);
    std::unique_ptr<TimeSeriesRange> owned = view->clone();
    week.set_attribute(SDLAttribute("label", SDLValue(Origin(), std::string("b"))));
    EXPECT_EQ(*view->label(context_with({})), "b");
    EXPECT_EQ(*owned->label(context_with({})), "a");
    EXPECT_NE(dynamic_cast<TimeSeriesWeekToDate *>(owned.get()), nullptr);
    EXPECT_EQ(owned->kind(), 34u);
}

// The variations: kinds 1 to 22 in pre-order; a previous variation is a kind from 2 to 19, one
// with a count from 9 to 17; the level tests and casts agree with the ranges.
TEST(PlovTimeSeriesKinds, VariationsZeroToTwentyTwo) {
    EXPECT_EQ(rows_of(TimeSeriesVariation::family_table()), variation_kinds);
    EXPECT_EQ(TimeSeriesVariation::kinds.first, 0u);
    EXPECT_EQ(TimeSeriesVariation::kinds.last, 22u);
    EXPECT_EQ(TimeSeriesPreviousVariation::kinds.first, 2u);
    EXPECT_EQ(TimeSeriesPreviousVariation::kinds.last, 19u);
    EXPECT_EQ(TimeSeriesPreviousVariationWithCount::kinds.first, 9u);
    EXPECT_EQ(TimeSeriesPreviousVariationWithCount::kinds.last, 17u);
    std::set<std::uint32_t> seen;
    for (const auto &[keyword, kind] : variation_kinds) {
        SCOPED_TRACE(keyword);
        seen.insert(kind);
        const bool previous = keyword.rfind("previous-", 0) == 0;
        const bool counted = previous && keyword.back() == 's';
        EXPECT_EQ(previous, kind >= 2 && kind <= 19);
        EXPECT_EQ(counted, kind >= 9 && kind <= 17);
        EXPECT_EQ(TimeSeriesPreviousVariation::is_keyword(keyword), previous);
        EXPECT_EQ(TimeSeriesPreviousVariationWithCount::is_keyword(keyword), counted);
        SDLTag tag(keyword);
        if (counted) tag.add_value(SDLValue(Origin(), std::int64_t(4)));
        std::unique_ptr<TimeSeriesVariation> variation = TimeSeriesVariation::from_tag(tag);
        EXPECT_EQ(variation->kind(), kind);
        EXPECT_EQ(variation->clone()->kind(), kind);
        EXPECT_EQ(dynamic_cast<TimeSeriesPreviousVariation *>(variation.get()) != nullptr, previous);
        auto *with_count = dynamic_cast<TimeSeriesPreviousVariationWithCount *>(variation.get());
        EXPECT_EQ(with_count != nullptr, counted);
        if (with_count) {
            EXPECT_EQ(with_count->count(), 4);
        }
        if (previous) {
            EXPECT_EQ(TimeSeriesPreviousVariation::from_tag(tag)->kind(), kind);
        }
        if (counted) {
            EXPECT_EQ(TimeSeriesPreviousVariationWithCount::from_tag(tag)->kind(), kind);
        }
    }
    EXPECT_EQ(seen.size(), 20u);
    EXPECT_EQ(*seen.begin(), 1u);
    EXPECT_EQ(*seen.rbegin(), 22u);
    EXPECT_EQ(seen.count(2) + seen.count(9), 0u); // the two abstract levels
    EXPECT_EQ(TimeSeriesPreviousMonths::element, "month");
    EXPECT_EQ(TimeSeriesPreviousRanges::element, "");
    EXPECT_EQ(TimeSeriesPreviousYears::create(2)->count(), 2);

    // The subvariations and their copies.
    SDLTag percent = tag_of("percent-difference label=\"a\"\n");
    std::unique_ptr<TimeSeriesSubvariation> view = TimeSeriesSubvariation::from_tag(percent);
    EXPECT_EQ(view->kind(), TimeSeriesSubvariationKind::percent_difference);
    EXPECT_EQ(TimeSeriesSubvariation::from_tag(SDLTag("difference"))->kind(), TimeSeriesSubvariationKind::difference);
    std::unique_ptr<TimeSeriesSubvariation> copy = view->clone();
    EXPECT_TRUE(copy->owned());
    EXPECT_EQ(copy->kind(), 2u);
    EXPECT_NE(dynamic_cast<TimeSeriesPercentDifference *>(copy.get()), nullptr);
    percent.set_attribute(SDLAttribute("label", SDLValue(Origin(), std::string("b"))));
    EXPECT_EQ(*copy->label(context_with({})), "a");
}

// The window families: plov operations 4 to 6, window operations 2 to 14 with the
// summary-window operations 2 to 7 and "add" 8 and 9, window columns 1 to 3.
TEST(PlovWindowKinds, OperationsAndColumns) {
    EXPECT_EQ(rows_of(WindowOperation::family_table()),
              (Rows{{"aux-table", 2}, {"cross-filter", 3}, {"cross-remove", 4}, {"group", 5}, {"totals", 6},
                    {"within", 7}, {"add", 8}, {"filter", 10}, {"lookup", 11}, {"remove", 12}, {"rename", 13},
                    {"replace", 9}, {"sort", 14}}));
    EXPECT_EQ(rows_of(WindowColumnBase::family_table()), (Rows{{"calc", 3}, {"calc-set", 1}, {"column", 2}}));
    for (const auto &[keyword, kind] : rows_of(WindowOperation::family_table())) {
        SCOPED_TRACE(keyword);
        SDLTag tag(keyword);
        EXPECT_TRUE(WindowOperation::is_keyword(keyword));
        std::unique_ptr<WindowOperation> operation = WindowOperation::from_tag(tag);
        EXPECT_EQ(operation->kind(), kind);
        EXPECT_EQ(operation->clone()->kind(), kind);
        EXPECT_EQ(SummaryWindowOperation::is_keyword(keyword), kind >= 2 && kind <= 7);
        EXPECT_EQ(dynamic_cast<SummaryWindowOperation *>(operation.get()) != nullptr, kind >= 2 && kind <= 7);
        EXPECT_EQ(WindowAdd::is_keyword(keyword), kind == 8 || kind == 9);
        EXPECT_EQ(dynamic_cast<WindowAdd *>(operation.get()) != nullptr, kind == 8 || kind == 9);
        const std::string served = operation->visit(Generic::overload{
            [](const SummaryWindowOperation &o) { return "summary " + std::to_string(o.kind()); },
            [](const WindowAdd &a) { return "add " + a.sdl().name(); },
            [](const WindowOperation &o) { return "other " + std::to_string(o.kind()); },
        });
        if (kind <= 7)
            EXPECT_EQ(served, "summary " + std::to_string(kind));
        else if (kind <= 9)
            EXPECT_EQ(served, "add " + keyword);
        else
            EXPECT_EQ(served, "other " + std::to_string(kind));
    }
    EXPECT_FALSE(WindowOperation::is_keyword("dimension"));
    EXPECT_FALSE(WindowOperation::is_keyword("plov-filter"));
    for (const auto &[keyword, kind] : rows_of(WindowColumnBase::family_table())) {
        SCOPED_TRACE(keyword);
        SDLTag tag(keyword);
        EXPECT_EQ(WindowColumnBase::from_tag(tag)->kind(), kind);
        EXPECT_EQ(WindowColumn::is_keyword(keyword), kind >= 2);
        if (kind >= 2) {
            EXPECT_EQ(WindowColumn::from_tag(tag)->kind(), kind);
            EXPECT_EQ(WindowColumn::from_tag(SDLTag(tag))->kind(), kind);
        }
    }
    EXPECT_EQ(WindowColumn::kinds.first, 2u);
    EXPECT_EQ(WindowColumn::kinds.last, 3u);
    // The windows in the plov-operation family.
    EXPECT_EQ(PlovOperation::from_tag(SDLTag("detail-window"))->kind(), 5u);
    EXPECT_EQ(PlovOperation::from_tag(SDLTag("window"))->kind(), 6u);
    std::unique_ptr<Window> window = Window::from_tag(SDLTag("detail-window"));
    EXPECT_EQ(window->visit(Generic::overload{[](const DetailWindow &) { return 5; },
                                              [](const SummaryWindow &) { return 6; }}),
              5);
    EXPECT_EQ(std::make_pair(Window::kinds.first, Window::kinds.last), std::make_pair(4u, 6u));
    // The text inputs in the input family.
    EXPECT_EQ(TextInputBase::from_tag(SDLTag("text-input"))->kind(), InputKind::text_input);
    EXPECT_EQ(TextInputBase::from_tag(SDLTag("list-input"))->kind(), InputKind::text_input_inline);
    EXPECT_TRUE(TextInputBase::from_tag(SDLTag("list-input"))->clone()->owned());
    EXPECT_EQ(DataInput::from_tag(SDLTag("tunnel-input"))->kind(), InputKind::tunnel_input);
    EXPECT_EQ(CalcSource::from_tag(SDLTag("time-series"))->kind(), ColumnOperationKind::time_series);
    EXPECT_EQ(TextInputBase::keywords(), (std::vector<std::string>{"text-input", "list-input"}));
}

// SummaryWindow::create: the keyword alone, kind 6, valid without a message.
TEST(PlovWindowBuilders, CreateAndAddDimension) {
    std::unique_ptr<SummaryWindow> window = SummaryWindow::create(Origin("r.sdl", 7, 0));
    EXPECT_EQ(window->to_string(), "window\n");
    EXPECT_EQ(window->kind(), 6u);
    EXPECT_TRUE(window->owned());
    EXPECT_EQ(window->sdl().origin().to_string(), "r.sdl:7");
    std::vector<Report> reports;
    EXPECT_TRUE(window->try_validate(collecting(reports)));
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(window->summary_window_cross(), nullptr);
    EXPECT_TRUE(window->summary_window_dimensions().empty());
    // A window without children takes the dimension as its only child.
    window->add_dimension("Region");
    EXPECT_EQ(child_names(window->sdl()), "dimension:Region");

    // After the last dimension ...
    std::unique_ptr<SummaryWindow> three = SummaryWindow::create();
    three->add_window_column(WindowColumn::create(Origin(), "c"));
    three->add_dimension("d");
    three->add_window_operation(WindowSort::create());
    three->add_dimension("new");
    EXPECT_EQ(child_names(three->sdl()), "column:c,dimension:d,dimension:new,sort");
    std::unique_ptr<SummaryWindow> calc_dimension_sort =
        SummaryWindow::from_tag(tag_of("window {\n  calc \"c\"\n  dimension \"d\"\n  sort\n}\n"));
    calc_dimension_sort->add_dimension("new");
    EXPECT_EQ(child_names(calc_dimension_sort->sdl()), "calc:c,dimension:d,dimension:new,sort");
    // ... or at the end without one.
    SDLTag calc_sort = tag_of("window {\n  calc \"c\"\n  sort\n}\n");
    std::unique_ptr<SummaryWindow> two = SummaryWindow::from_tag(SDLTag(calc_sort));
    two->add_dimension("new");
    EXPECT_EQ(child_names(two->sdl()), "calc:c,sort,dimension:new");

    // The dimension builders: an origin for the tag, none for the value.
    std::unique_ptr<SummaryWindowDimension> dimension = SummaryWindowDimension::create(Origin("r.sdl", 2, 0), "Year");
    EXPECT_EQ(dimension->sdl().origin().to_string(), "r.sdl:2");
    EXPECT_EQ(dimension->sdl().values()[0].origin().to_string(), "<generated>");
    EXPECT_EQ(SummaryWindowDimension::create("Year")->sdl().origin().to_string(), "<generated>");
    EXPECT_EQ(dimension->to_string(), "dimension \"Year\"\n");
}

// The setters keep the sibling order: the new children take the place of the first old one.
TEST(PlovWindowBuilders, SettersPlaceTheirChildren) {
    SDLDocument document = parse("window {\n  filter `'x > 0`\n  column \"a\"\n  sort\n  column \"b\"\n}\n");
    std::unique_ptr<Window> window = Window::from_tag(SDLTag(document.tags()[0]));
    std::vector<std::unique_ptr<WindowColumnBase>> columns;
    columns.push_back(WindowColumn::create(Origin(), "c"));
    columns.push_back(WindowColumn::create(Origin(), "d"));
    window->set_window_columns(std::move(columns));
    EXPECT_EQ(child_names(window->sdl()), "filter,column:c,column:d,sort");
    // Without columns, appended.
    std::unique_ptr<Window> bare = Window::from_tag(tag_of("window {\n  sort\n}\n"));
    std::vector<std::unique_ptr<WindowColumnBase>> more;
    more.push_back(WindowCalcSet::create("s"));
    bare->set_window_columns(std::move(more));
    EXPECT_EQ(child_names(bare->sdl()), "sort,calc-set:s");

    // add_window_operation: after the last operation (between a column and a dimension here).
    std::unique_ptr<Window> ops =
        Window::from_tag(tag_of("window {\n  dimension \"d\"\n  filter `'a`\n  column \"x\"\n  sort\n  column \"y\"\n}\n"));
    ops->add_window_operation(WindowFilter::create(expression("'b > 1")));
    EXPECT_EQ(child_names(ops->sdl()), "dimension:d,filter,column:x,sort,filter,column:y");
    EXPECT_EQ(ops->window_operations().back()->sdl().values()[0].expression_value().to_string(), "'b > 1");
    std::unique_ptr<Window> no_ops = Window::from_tag(tag_of("window {\n  dimension \"d\"\n}\n"));
    no_ops->add_window_operation(WindowRemove::create("r"));
    EXPECT_EQ(child_names(no_ops->sdl()), "dimension:d,remove:r");

    // set_window_operations replaces them all, where the first stood.
    std::vector<std::unique_ptr<WindowOperation>> replacement;
    replacement.push_back(WindowRename::create("a", "b"));
    ops->set_window_operations(std::move(replacement));
    EXPECT_EQ(child_names(ops->sdl()), "dimension:d,rename:a,column:x,column:y");

    // The plov filter: set in place of the first, an empty pointer removes every one.
    std::unique_ptr<Window> filters = Window::from_tag(
        tag_of("detail-window {\n  column \"a\"\n  plov-filter `'a`\n  sort\n  plov-filter `'b`\n}\n"));
    std::unique_ptr<WindowPlovFilter> filter = WindowPlovFilter::create(expression("'c"));
    filters->set_window_plov_filter(filter);
    EXPECT_EQ(child_names(filters->sdl()), "column:a,plov-filter,sort");
    EXPECT_EQ(filters->window_plov_filter()->expression(context_with({})).to_string(), "'c");
    filters->set_window_plov_filter(nullptr);
    EXPECT_EQ(child_names(filters->sdl()), "column:a,sort");
    EXPECT_EQ(filters->window_plov_filter(), nullptr);

    // Only owned objects can give their tag away.
    SDLTag view_tag = tag_of("column \"v\"\n");
    std::vector<std::unique_ptr<WindowColumnBase>> views;
    views.push_back(WindowColumnBase::from_tag(view_tag));
    EXPECT_EQ(error_text([&] { bare->set_window_columns(std::move(views)); }), "[internal error] sdl not owned");
}

// The anchor setter works on a copy: the request's tag is not touched.
TEST(PlovTimeSeriesBuilders, SetAnchorOnACopy) {
    SDLDocument document = parse("time-series \"S\" {\n  date \"d\"\n  anchor `today()`\n  ranges\n  anchor `'x`\n}\n");
    std::unique_ptr<TimeSeries> view = TimeSeries::from_tag(document.tags()[0]);
    const std::string before = document.tags()[0].to_string(0, false);
    std::unique_ptr<TimeSeries> copy = view->clone();
    EXPECT_TRUE(copy->owned());
    EXPECT_EQ(copy->kind(), ColumnOperationKind::time_series);
    copy->set_anchor(expression("date(\"2024-06-30\")"));
    EXPECT_EQ(child_names(copy->sdl()), "date:d,anchor,ranges");
    const SDLTag &anchor = copy->sdl().children()[1];
    EXPECT_EQ(anchor.origin().to_string(), "<generated>");
    EXPECT_EQ(anchor.values()[0].origin().to_string(), "<generated>");
    EXPECT_EQ(copy->anchor(context_with({}))->to_string(), "date(\"2024-06-30\")");
    EXPECT_EQ(document.tags()[0].to_string(0, false), before);
    EXPECT_EQ(view->anchor(context_with({}))->to_string(), "today()");

    std::unique_ptr<TimeSeries> cleared = view->clone();
    cleared->set_anchor(std::nullopt);
    EXPECT_EQ(child_names(cleared->sdl()), "date:d,ranges");
    EXPECT_FALSE(cleared->anchor(context_with({})).has_value());
    // Without an anchor the new one comes last.
    cleared->set_anchor(expression("'y"));
    EXPECT_EQ(child_names(cleared->sdl()), "date:d,ranges,anchor");
    std::vector<Report> reports;
    EXPECT_TRUE(cleared->try_validate(collecting(reports)));
    EXPECT_TRUE(reports.empty());
}

TEST(PlovWindowAccessors, SummaryWindowAndItsElements) {
    const ParameterContext context = context_with({{"r", "Region"}, {"y", "2024"}});
    SDLDocument document = parse("window {\n"
                                 "  dimension \"$(r)\" `'a + param(\"y\")` label=\"L $(y)\" format=\"0\" time-zone=\"UTC\" "
                                 "sort-by=`'s` duration=true {\n"
                                 "    date-rollup \"d1\" calendar=\"c\" period-type=\"month\"\n"
                                 "    date-rollup \"d2\" calendar=\"c\" period-type=\"year\"\n"
                                 "  }\n"
                                 "  dimension \"b\"\n"
                                 "  cross {\n"
                                 "    dimension \"c1\"\n"
                                 "    calc \"x\"\n"
                                 "    sort\n"
                                 "    calc-set \"s\"\n"
                                 "  }\n"
                                 "  cross {\n"
                                 "    dimension \"c2\"\n"
                                 "  }\n"
                                 "  aux-table \"T_$(y)\" filter=`'a = param(\"y\")` {\n"
                                 "    dimension \"$(r)\"\n"
                                 "    dimension \"z\"\n"
                                 "  }\n"
                                 "  group \"$(r)\" \"West $(y)\" filter=`'w`\n"
                                 "  within \"$(r)\" \"b\" {\n"
                                 "    calc \"q\"\n"
                                 "    sort\n"
                                 "    filter `'f`\n"
                                 "  }\n"
                                 "  cross\n"
                                 "}\n");
    std::unique_ptr<SummaryWindow> window = SummaryWindow::from_tag(document.tags()[0]);
    std::vector<std::unique_ptr<SummaryWindowDimension>> dimensions = window->summary_window_dimensions();
    ASSERT_EQ(dimensions.size(), 2u);
    EXPECT_EQ(dimensions[0]->name(context), "Region");
    EXPECT_EQ(dimensions[0]->second_value_expression(context)->to_string(), "'a + \"2024\"");
    EXPECT_EQ(*dimensions[0]->label(context), "L 2024");
    EXPECT_EQ(*dimensions[0]->time_zone(context), "UTC");
    EXPECT_EQ(dimensions[0]->sort_by_expression(context)->to_string(), "'s");
    EXPECT_EQ(dimensions[0]->duration(), true);
    EXPECT_EQ(dimensions[0]->date_rollup()->source_name(context), "d1");
    EXPECT_FALSE(dimensions[1]->second_value_expression(context).has_value());
    EXPECT_EQ(dimensions[1]->date_rollup(), nullptr);

    std::unique_ptr<SummaryWindowCross> cross = window->summary_window_cross();
    ASSERT_NE(cross, nullptr);
    EXPECT_EQ(cross->dimensions().size(), 1u);
    EXPECT_EQ(cross->dimensions()[0]->name(context), "c1");
    std::vector<std::unique_ptr<WindowColumnBase>> cross_columns = cross->window_columns();
    ASSERT_EQ(cross_columns.size(), 2u);
    EXPECT_EQ(cross_columns[0]->kind(), WindowColumnKind::calc_deprecated);
    EXPECT_EQ(cross_columns[1]->kind(), WindowColumnKind::calc_set);
    // The third cross has no dimension: validation refuses it, the accessor asserts.
    EXPECT_EQ(error_text([&] { SummaryWindowCross::from_tag(document.tags()[0].children().back())->dimensions(); }),
              "[internal error] Assertion failed: !ret.empty()");

    std::vector<std::unique_ptr<WindowOperation>> operations = window->window_operations();
    ASSERT_EQ(operations.size(), 3u);
    auto *aux = dynamic_cast<SummaryWindowAuxTable *>(operations[0].get());
    ASSERT_NE(aux, nullptr);
    EXPECT_EQ(aux->name(context), "T_2024");
    EXPECT_EQ(aux->filter(context)->to_string(), "'a = \"2024\"");
    EXPECT_EQ(aux->raw_filter()->to_string(), "'a = param(\"y\")");
    ASSERT_EQ(aux->dimensions().size(), 2u);
    EXPECT_EQ(aux->dimensions()[0]->dimension(context), "Region");
    auto *group = dynamic_cast<SummaryWindowGroup *>(operations[1].get());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->dimension(context), "Region");
    EXPECT_EQ(group->value(context), "West 2024");
    EXPECT_EQ(group->filter(context)->to_string(), "'w");
    auto *within = dynamic_cast<SummaryWindowWithin *>(operations[2].get());
    ASSERT_NE(within, nullptr);
    EXPECT_EQ(within->columns(context), (std::vector<std::string>{"Region", "b"}));
    // The calc child is skipped.
    std::vector<std::unique_ptr<WindowOperation>> nested = within->window_operations();
    ASSERT_EQ(nested.size(), 2u);
    EXPECT_EQ(nested[0]->kind(), WindowOperationKind::sort);
    EXPECT_EQ(nested[1]->kind(), WindowOperationKind::filter);

    // Values that validation would refuse: the accessors' assertions.
    SDLDocument bad = parse("group \"a\"\nwithin\naux-table\n");
    EXPECT_EQ(error_text([&] { SummaryWindowGroup::from_tag(bad.tags()[0])->value(context); }),
              "[internal error] Assertion failed: sdl().values().size() > 1");
    EXPECT_EQ(error_text([&] { SummaryWindowWithin::from_tag(bad.tags()[1])->columns(context); }),
              "[internal error] Assertion failed: !ret.empty()");
    EXPECT_EQ(error_text([&] { SummaryWindowAuxTable::from_tag(bad.tags()[2])->name(context); }),
              "[internal error] Assertion failed: sdl().values().size() > 0");
    EXPECT_FALSE(SummaryWindowAuxTable::from_tag(bad.tags()[2])->raw_filter().has_value());
    EXPECT_TRUE(SummaryWindowAuxTable::from_tag(bad.tags()[2])->dimensions().empty());

    // set_expression: only the name stays, then the new expression follows it.
    std::unique_ptr<SummaryWindowDimension> owned = SummaryWindowDimension::from_tag(SDLTag(dimensions[0]->sdl()));
    owned->set_expression(std::nullopt);
    EXPECT_EQ(owned->sdl().values().size(), 1u);
    std::unique_ptr<SummaryWindowDimension> three =
        SummaryWindowDimension::from_tag(SDLTag(parse("dimension \"a\" `'b` \"c\"\n").tags()[0]));
    three->set_expression(expression("'z * 2"));
    ASSERT_EQ(three->sdl().values().size(), 2u);
    EXPECT_EQ(std::string(three->sdl().values()[0].string_value()), "a");
    EXPECT_EQ(three->sdl().values()[1].expression_value().to_string(), "'z * 2");
    EXPECT_EQ(three->sdl().values()[1].origin().to_string(), "<generated>");
}

TEST(PlovWindowAccessors, WindowColumnsOperationsAndDetailWindow) {
    const ParameterContext context = context_with({{"p", "v"}});
    SDLDocument document = parse("detail-window input=\"Orders $(p)\" {\n"
                                 "  all-ledra-columns\n"
                                 "  column \"c_$(p)\" `'a + param(\"p\")` label=\"L\" always-sum-total=false "
                                 "totals=`sum('a)`\n"
                                 "  calc \"k\"\n"
                                 "  calc-set \"s_$(p)\"\n"
                                 "  plov-filter `'f = param(\"p\")`\n"
                                 "  plov-filter `'g`\n"
                                 "  jump {\n"
                                 "    osprel \"first\"\n"
                                 "  }\n"
                                 "  add \"n_$(p)\" `1` time-zone=\"UTC\" always-sum-total=true\n"
                                 "  replace \"r\" `2`\n"
                                 "  filter `'h = param(\"p\")`\n"
                                 "  lookup {\n"
                                 "    ledra-input \"one.ledra\"\n"
                                 "    text-input \"two.csv\"\n"
                                 "    key \"a\" \"b\"\n"
                                 "    range-key \"d\" \"from\" \"to\"\n"
                                 "    column \"$(p)\"\n"
                                 "    resolve-duplicates \"first\"\n"
                                 "  }\n"
                                 "  remove \"x_$(p)\"\n"
                                 "  rename \"o_$(p)\" \"n_$(p)\"\n"
                                 "  sort {\n"
                                 "    column \"a\" reverse=true\n"
                                 "    column \"b\"\n"
                                 "  }\n"
                                 "  all-ledra-columns\n"
                                 "}\n");
    std::unique_ptr<PlovOperation> operation = PlovOperation::from_tag(document.tags()[0]);
    auto *window = dynamic_cast<DetailWindow *>(operation.get());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(*window->input(context), "Orders v");
    EXPECT_NE(window->all_ledra_columns(), nullptr);
    EXPECT_EQ(window->window_plov_filter()->expression(context).to_string(), "'f = \"v\"");
    EXPECT_EQ(*window->window_jump()->osprel()->path(context), "first");

    std::vector<std::unique_ptr<WindowColumnBase>> columns = window->window_columns();
    ASSERT_EQ(columns.size(), 3u);
    auto *column = dynamic_cast<WindowColumn *>(columns[0].get());
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->name(context), "c_v");
    EXPECT_EQ(column->expression(context)->to_string(), "'a + \"v\"");
    EXPECT_EQ(column->always_sum_total(), false);
    EXPECT_EQ(column->totals(context)->to_string(), "sum('a)");
    auto *calc = dynamic_cast<WindowCalcDeprecated *>(columns[1].get());
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(calc->name(context), "k");
    EXPECT_FALSE(calc->always_sum_total().has_value());
    EXPECT_FALSE(calc->expression(context).has_value());
    EXPECT_EQ(dynamic_cast<WindowCalcSet &>(*columns[2]).name(context), "s_v");

    std::vector<std::unique_ptr<WindowOperation>> operations = window->window_operations();
    ASSERT_EQ(operations.size(), 7u);
    auto &add = dynamic_cast<WindowAdd &>(*operations[0]);
    EXPECT_EQ(add.name(context), "n_v");
    EXPECT_EQ(*add.time_zone(context), "UTC");
    EXPECT_EQ(add.always_sum_total(), true);
    auto &replace = dynamic_cast<WindowAdd &>(*operations[1]);
    EXPECT_EQ(replace.kind(), WindowOperationKind::replace);
    EXPECT_EQ(replace.expression(context).to_string(), "2");
    EXPECT_EQ(dynamic_cast<WindowFilter &>(*operations[2]).expression(context).to_string(), "'h = \"v\"");
    auto &lookup = dynamic_cast<WindowLookup &>(*operations[3]);
    EXPECT_EQ(lookup.input()->kind(), InputKind::ledra_input);
    EXPECT_EQ(lookup.lookup_keys()[0]->lookup_column(context), "b");
    EXPECT_EQ(lookup.lookup_range_keys()[0]->lookup_end_column(context), "to");
    ASSERT_EQ(lookup.window_lookup_columns().size(), 1u);
    EXPECT_EQ(lookup.window_lookup_columns()[0]->raw_name(), "$(p)");
    EXPECT_EQ(lookup.window_lookup_columns()[0]->name(context), "v");
    EXPECT_EQ(lookup.window_lookup_columns()[0]->kind(), LookupColumnKind::window_lookup_column);
    EXPECT_EQ(lookup.lookup_resolve_duplicates()->summarize(context), "first");
    EXPECT_EQ(dynamic_cast<WindowRemove &>(*operations[4]).name(context), "x_v");
    auto &rename = dynamic_cast<WindowRename &>(*operations[5]);
    EXPECT_EQ(rename.old_name(context), "o_v");
    EXPECT_EQ(rename.new_name(context), "n_v");
    auto &sort = dynamic_cast<WindowSort &>(*operations[6]);
    ASSERT_EQ(sort.columns().size(), 2u);
    EXPECT_EQ(sort.columns()[0]->reverse(), true);
    EXPECT_EQ(sort.columns()[1]->spec(context), "b");

    // Without the attribute or the child; a lookup without an input; an add without its expression.
    SDLDocument bare = parse("detail-window\nlookup\nadd \"a\"\n");
    std::unique_ptr<DetailWindow> empty = DetailWindow::from_tag(bare.tags()[0]);
    EXPECT_FALSE(empty->input(context).has_value());
    EXPECT_EQ(empty->all_ledra_columns(), nullptr);
    EXPECT_EQ(empty->window_jump(), nullptr);
    EXPECT_TRUE(empty->window_columns().empty());
    EXPECT_EQ(error_text([&] { WindowLookup::from_tag(bare.tags()[1])->input(); }), "[internal error] Invalid tag state");
    EXPECT_EQ(error_text([&] { WindowAdd::from_tag(bare.tags()[2])->expression(context); }),
              "[internal error] Assertion failed: sdl().values().size() > 1");

    // The filter builder: a valid filter tag with empty origins.
    std::unique_ptr<WindowFilter> filter = WindowFilter::create(expression("'a > 1"));
    EXPECT_EQ(filter->kind(), WindowOperationKind::filter);
    EXPECT_EQ(filter->to_string(), "filter `'a > 1`\n");
    std::vector<Report> reports;
    EXPECT_TRUE(filter->try_validate(collecting(reports)));
    EXPECT_TRUE(reports.empty());
    // The column builder.
    std::unique_ptr<WindowColumn> built = WindowColumn::create(Origin("o.sdl", 3, 0), "c", expression("'x"));
    EXPECT_EQ(built->kind(), WindowColumnKind::column);
    EXPECT_EQ(built->sdl().origin().to_string(), "o.sdl:3");
    EXPECT_EQ(built->to_string(), "column \"c\" `'x`\n");
    // The detail window's ledra-columns flag: added once, removed.
    std::unique_ptr<DetailWindow> detail = DetailWindow::create("Orders");
    detail->set_all_ledra_columns(true);
    detail->set_all_ledra_columns(true);
    EXPECT_EQ(detail->to_string(), "detail-window input=\"Orders\" {\n  all-ledra-columns\n}\n");
    detail->set_all_ledra_columns(false);
    EXPECT_EQ(detail->to_string(), "detail-window input=\"Orders\"\n");
}

TEST(PlovTimeSeriesAccessors, SeriesRangesVariations) {
    const ParameterContext context = context_with({{"c", "Order date"}, {"n", "Sales"}});
    SDLDocument document = parse("time-series \"$(n)\" label=\"L $(n)\" {\n"
                                 "  date \"$(c)\"\n"
                                 "  date \"second\"\n"
                                 "  anchor `date(param(\"c\"))`\n"
                                 "  label-order \"SERIES $(n)\"\n"
                                 "  label-format-deprecated \"%b\"\n"
                                 "  summary \"Revenue\" `sum('x)` label=\"R\"\n"
                                 "  summary \"Cost\"\n"
                                 "  ranges {\n"
                                 "    recent-months 6 forward=true\n"
                                 "    calc \"skip\"\n"
                                 "    custom \"Q $(n)\" start=`date(param(\"c\"))` end=`'e` label-format=\"%Y $(n)\"\n"
                                 "  }\n"
                                 "  variations {\n"
                                 "    previous-year label=\"LY\" {\n"
                                 "      difference\n"
                                 "      percent-difference format=\"0%\"\n"
                                 "    }\n"
                                 "    previous-months 3\n"
                                 "  }\n"
                                 "  calc-set \"TS\"\n"
                                 "  property \"Format\" \"0\"\n"
                                 "}\n");
    std::unique_ptr<CalcSource> source = CalcSource::from_tag(document.tags()[0]);
    auto &series = dynamic_cast<TimeSeries &>(*source);
    EXPECT_EQ(*series.first_string_value(context), "Sales");
    EXPECT_EQ(*series.label(context), "L Sales");
    const SDLValue date = series.date(context);
    EXPECT_EQ(std::string(date.string_value()), "Order date");
    EXPECT_EQ(series.anchor(context)->to_string(), "date(\"Order date\")");
    EXPECT_EQ(*series.label_order(context), "SERIES Sales");
    EXPECT_EQ(*series.label_format_deprecated(context), "%b");
    EXPECT_EQ(series.today(), nullptr);
    EXPECT_EQ(series.filter(), nullptr);
    std::vector<std::unique_ptr<TimeSeriesSummary>> summaries = series.summaries();
    ASSERT_EQ(summaries.size(), 2u);
    EXPECT_EQ(summaries[0]->second_value_expression(context)->to_string(), "sum('x)");
    EXPECT_EQ(*summaries[0]->label(context), "R");
    EXPECT_EQ(summaries[1]->name(context), "Cost");
    EXPECT_EQ(series.calc_sets()[0]->name(context), "TS");
    ASSERT_EQ(series.properties_deprecated().size(), 1u);
    EXPECT_EQ(series.properties_deprecated()[0]->value(context), "0");
    EXPECT_TRUE(series.custom_properties_deprecated().empty());

    std::vector<std::unique_ptr<TimeSeriesRange>> ranges = series.ranges()->ranges();
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(dynamic_cast<TimeSeriesRecentMonths &>(*ranges[0]).count(), 6);
    auto &custom = dynamic_cast<TimeSeriesCustom &>(*ranges[1]);
    EXPECT_EQ(custom.kind(), 12u);
    EXPECT_EQ(custom.name(context), "Q Sales");
    EXPECT_EQ(custom.start(context).to_string(), "date(\"Order date\")");
    EXPECT_EQ(custom.end(context).to_string(), "'e");
    EXPECT_EQ(*custom.label_format(context), "%Y Sales");
    EXPECT_FALSE(custom.label(context).has_value());

    std::vector<std::unique_ptr<TimeSeriesVariation>> variations = series.variations()->variations();
    ASSERT_EQ(variations.size(), 2u);
    EXPECT_EQ(*variations[0]->label(context), "LY");
    auto &previous = dynamic_cast<TimeSeriesPreviousVariation &>(*variations[0]);
    std::vector<std::unique_ptr<TimeSeriesSubvariation>> subvariations = previous.subvariations();
    ASSERT_EQ(subvariations.size(), 2u);
    EXPECT_EQ(subvariations[0]->kind(), 1u);
    EXPECT_EQ(subvariations[1]->kind(), 2u);
    EXPECT_EQ(*subvariations[1]->format(context), "0%");
    EXPECT_EQ(dynamic_cast<TimeSeriesPreviousVariationWithCount &>(*variations[1]).count(), 3);

    // A series whose date is an expression; the absent children; the accessors' preconditions.
    SDLDocument other = parse("time-series {\n  date `'d + param(\"c\")`\n  today \"2024-01-01\"\n}\n"
                              "time-series {\n  anchor\n}\n"
                              "today\n"
                              "recent-days\n");
    std::unique_ptr<TimeSeries> expression_date = TimeSeries::from_tag(other.tags()[0]);
    EXPECT_EQ(expression_date->date(context).expression_value().to_string(), "'d + \"Order date\"");
    EXPECT_FALSE(expression_date->anchor(context).has_value());
    EXPECT_FALSE(expression_date->first_string_value(context).has_value());
    EXPECT_EQ(std::string(expression_date->today()->value(context)->string_value()), "2024-01-01");
    EXPECT_EQ(expression_date->ranges(), nullptr);
    EXPECT_TRUE(expression_date->summaries().empty());
    std::unique_ptr<TimeSeries> no_date = TimeSeries::from_tag(other.tags()[1]);
    EXPECT_EQ(error_text([&] { no_date->date(context); }), "[internal error] Invalid tag state");
    EXPECT_EQ(error_text([&] { no_date->anchor(context); }), "[internal error] Assertion failed: child.values().size() == 1");
    EXPECT_FALSE(TimeSeriesTodayDeprecated::from_tag(other.tags()[2])->value(context).has_value());
    EXPECT_EQ(error_text([&] { TimeSeriesRecentDays::from_tag(other.tags()[3])->count(); }),
              "[internal error] Assertion failed: sdl().values().size() > 0");
}

TEST(PlovTextInputAccessors, TextListAndTunnelInputs) {
    const ParameterContext context = context_with({{"d", "data"}, {"y", "2024"}});
    SDLDocument document = parse("text-input \"$(d)/a.csv\" \"b.csv\" headers=false quotes=true delimiter=\"tab\" trim=true "
                                 "dict-file=\"$(d).dict\" file-list=\"$(d).lst\" encoding=\"UTF-$(y)\" {\n"
                                 "  column \"a\"\n"
                                 "  drop-column \"z\"\n"
                                 "  limit-line-warnings 5\n"
                                 "  limit-line-warnings 6\n"
                                 "  eager-typing\n"
                                 "  filename-column \"f\"\n"
                                 "}\n"
                                 "list-input {\n"
                                 "  data \"\\\n    a b\\\n    1 2\\\n  \"\n"
                                 "  data \"second\"\n"
                                 "}\n"
                                 "tunnel-input \"shared/$(d).plov\" {\n"
                                 "  pass-parameter \"year\" \"$(y)\"\n"
                                 "  pass-parameter \"region\"\n"
                                 "  stale-after 60\n"
                                 "}\n"
                                 "list-input\n"
                                 "text-input {\n  limit-similar-values-warnings \"x\"\n}\n");
    const std::vector<SDLTag> &tags = document.tags();
    std::unique_ptr<TextInputBase> base = TextInputBase::from_tag(tags[0]);
    auto &text = dynamic_cast<TextInput &>(*base);
    EXPECT_EQ(text.paths(context), (std::vector<std::string>{"data/a.csv", "b.csv"}));
    EXPECT_EQ(text.headers(), false);
    EXPECT_EQ(text.quotes(), true);
    EXPECT_EQ(text.trim(), true);
    EXPECT_EQ(*text.delimiter(context), "tab");
    EXPECT_EQ(*text.dict_file(context), "data.dict");
    EXPECT_EQ(*text.file_list(context), "data.lst");
    EXPECT_EQ(*text.encoding(context), "UTF-2024");
    EXPECT_EQ(text.input_columns().size(), 1u);
    EXPECT_EQ(text.drop_columns()[0]->name(context), "z");
    EXPECT_EQ(text.limit_line_warnings(), 5);
    EXPECT_FALSE(text.limit_similar_values_warnings().has_value());
    EXPECT_NE(text.eager_typing(), nullptr);
    EXPECT_EQ(text.include_other_columns(), nullptr);
    EXPECT_EQ(text.filename_column()->name(context), "f");
    EXPECT_EQ(text.modified_column(), nullptr);

    std::unique_ptr<TextInputBase> list = TextInputBase::from_tag(tags[1]);
    EXPECT_EQ(dynamic_cast<TextInputInline &>(*list).data()->data_string(context), "\n    a b\n    1 2\n  ");
    EXPECT_FALSE(list->headers().has_value());
    EXPECT_FALSE(list->dict_file(context).has_value());

    std::unique_ptr<DataInput> data = DataInput::from_tag(tags[2]);
    auto &tunnel = dynamic_cast<TunnelInput &>(*data);
    EXPECT_EQ(tunnel.path(context), "shared/data.plov");
    ASSERT_EQ(tunnel.parameter_provisions().size(), 2u);
    EXPECT_EQ(tunnel.stale_after(), 60);

    EXPECT_EQ(error_text([&] { TextInputInline::from_tag(tags[3])->data(); }), "[internal error] Invalid tag state");
    EXPECT_EQ(error_text([&] { TextInput::from_tag(tags[4])->limit_similar_values_warnings(); }),
              "[internal error] Assertion failed: child.values()[i].type() == SDL::SDLValueType::SDL_INTEGER");
    EXPECT_EQ(error_text([&] { TunnelInput::from_tag(SDLTag("tunnel-input"))->path(context); }),
              "[internal error] Assertion failed: sdl().values().size() > 0");
}

// The files these inputs name reach their readers resolved inside the project root: through the
// resolved accessors, and in the substituted copy the data-flow translator reads.
TEST(PlovTextInputAccessors, PathsResolveInsideTheProject) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("vantrel-plov-text-paths-" + std::to_string(::getpid()));
    fs::create_directories(root / "plans");
    const fs::path base = fs::canonical(root);
    const fs::path plans = root / "plans";
    SDLDocument document = parse("text-input \"data/$(n).csv\" \"../shared/*.csv\" file-list=\"$(n).lst\" "
                                 "dict-file=\"dicts/$(n).dict\" name=\"$(n)\"\n"
                                 "list-input dict-file=\"$(n).dict\" {\n  data \"a\"\n}\n"
                                 "tunnel-input \"sub/$(n).plov\" {\n  pass-parameter \"n\" \"$(n)\"\n}\n"
                                 "text-input \"../../$(n).csv\"\n"
                                 "text-input file-list=\"/etc/$(n)\"\n"
                                 "list-input dict-file=\"../../../$(n)\" {\n  data \"a\"\n}\n"
                                 "tunnel-input \"$(n)/../../../x.plov\"\n"
                                 "lookup {\n  text-input \"../../$(n).csv\"\n}\n");
    const std::vector<SDLTag> &tags = document.tags();
    const ParameterContext context = context_with({{"n", "sales"}});

    std::unique_ptr<TextInput> text = TextInput::from_tag(tags[0]);
    EXPECT_EQ(text->resolved_paths(context, root, plans),
              (std::vector<fs::path>{base / "plans" / "data" / "sales.csv", base / "shared" / "*.csv"}));
    EXPECT_EQ(*text->resolved_file_list(context, root, plans), base / "plans" / "sales.lst");
    EXPECT_EQ(*text->resolved_dict_file(context, root, plans), base / "plans" / "dicts" / "sales.dict");
    EXPECT_EQ(*TextInputInline::from_tag(tags[1])->resolved_dict_file(context, root, plans),
              base / "plans" / "sales.dict");
    EXPECT_FALSE(TextInputInline::from_tag(tags[1])->resolved_dict_file(context, root, plans) == std::nullopt);
    EXPECT_EQ(TunnelInput::from_tag(tags[2])->resolved_path(context, root, plans), base / "plans" / "sub" / "sales.plov");
    EXPECT_FALSE(TextInput::from_tag(tags[4])->resolved_dict_file(context, root, plans).has_value());

    // Escaping paths are refused at the value that names them.
    const std::string outside = "\" lies outside the project directory";
    EXPECT_EQ(error_text([&] { TextInput::from_tag(tags[3])->resolved_paths(context, root, plans); }),
              "t.sdl:8:12: Path \"" + (plans / "../../sales.csv").string() + outside);
    EXPECT_EQ(error_text([&] { TextInput::from_tag(tags[4])->resolved_file_list(context, root, plans); }),
              "t.sdl:9:22: Path \"/etc/sales" + outside);
    EXPECT_EQ(error_text([&] { TextInputInline::from_tag(tags[5])->resolved_dict_file(context, root, plans); }),
              "t.sdl:10:22: Path \"" + (plans / "../../../sales").string() + outside);
    EXPECT_EQ(error_text([&] { TunnelInput::from_tag(tags[6])->resolved_path(context, root, plans); }),
              "t.sdl:13:14: Path \"" + (plans / "sales/../../../x.plov").string() + outside);

    // The substituted copies: the paths resolved, everything else substituted as written.
    EXPECT_EQ(DataInput::from_tag(tags[0])->substituted_tag(context, root, plans).to_string(0, true),
              "text-input \"" + (base / "plans" / "data" / "sales.csv").string() + "\" \"" +
                  (base / "shared" / "*.csv").string() + "\" file-list=\"" + (base / "plans" / "sales.lst").string() +
                  "\" dict-file=\"" + (base / "plans" / "dicts" / "sales.dict").string() + "\" name=\"sales\"\n");
    EXPECT_EQ(DataInput::from_tag(tags[1])->substituted_tag(context, root, plans).to_string(0, true),
              "list-input dict-file=\"" + (base / "plans" / "sales.dict").string() + "\" {\n  data \"a\"\n}\n");
    EXPECT_EQ(DataInput::from_tag(tags[2])->substituted_tag(context, root, plans).to_string(0, true),
              "tunnel-input \"" + (base / "plans" / "sub" / "sales.plov").string() +
                  "\" {\n  pass-parameter \"n\" \"sales\"\n}\n");
    for (std::size_t i : {3, 4, 5, 6}) {
        SCOPED_TRACE(tags[i].name());
        EXPECT_NE(error_text([&] { DataInput::from_tag(tags[i])->substituted_tag(context, root, plans); }).find(outside),
                  std::string::npos);
    }
    // A text input nested in a window lookup's input is not a data input of its own: its copy is
    // made through the input, where the same rules hold.
    std::unique_ptr<DataInput> nested = WindowLookup::from_tag(tags[7])->input();
    EXPECT_NE(error_text([&] { nested->substituted_tag(context, root, plans); }).find(outside), std::string::npos);
    fs::remove_all(root);
}
