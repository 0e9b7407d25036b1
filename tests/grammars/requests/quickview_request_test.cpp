// Quickview set requests: reading a request through the accessors, the commands in document
// order, the owning cast of a request's root, and accessors on tags that did not validate.
#include "request_test_util.hpp"

#include <gtest/gtest.h>

using namespace request_test;

namespace {

const char *request_text = "quickview-set-request {\n"
                           "  values \"Region\" force=true {\n"
                           "    untyped \"South\"\n"
                           "  }\n"
                           "  reference-path \"reports/$(year)\"\n"
                           "  pass-parameter \"year\" \"2024\"\n"
                           "  quickview-set dependency=\"sequential\" {\n"
                           "    take-parameter \"year\"\n"
                           "    osprel {\n"
                           "      ledra-input \"sales.ledra\"\n"
                           "    }\n"
                           "    dimension-quickview \"Region\" label=\"$(year)\" all-values=true {\n"
                           "      dimension \"Region_$(year)\"\n"
                           "      sort {\n"
                           "        column \"Region\" reverse=true\n"
                           "        column \"City\"\n"
                           "      }\n"
                           "      alias \"Area $(year)\"\n"
                           "      alias \"Zone\"\n"
                           "      keep keep-unknown=false {\n"
                           "        value \"North\"\n"
                           "        value \"$(year)\"\n"
                           "      }\n"
                           "      default-values \"North\"\n"
                           "      default-first-value offset=1\n"
                           "      remove\n"
                           "    }\n"
                           "    list-quickview \"$(year)\" single-selection=false {\n"
                           "      values \"S\" \"$(year)\"\n"
                           "      default-last-value\n"
                           "    }\n"
                           "  }\n"
                           "  range \"Year\" force=false\n"
                           "  all-values \"Size\" force=true\n"
                           "}\n";

} // namespace

TEST(QuickviewRequest, ReadsTheRequest) {
    SDLDocument document = parse(request_text);
    std::unique_ptr<QuickviewSetRequest> request = QuickviewSetRequest::from_tag(std::move(document.tags()[0]));
    EXPECT_TRUE(request->owned());
    std::vector<Report> reports;
    ASSERT_TRUE(request->try_validate(collecting(reports)));
    EXPECT_TRUE(reports.empty());
    const ParameterContext context = context_with({{"year", "2024"}});

    EXPECT_EQ(request->reference_path(), "reports/$(year)");
    ASSERT_EQ(request->parameter_provisions().size(), 1u);
    std::vector<std::unique_ptr<Command>> commands = request->commands();
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0]->kind(), 4u);
    EXPECT_EQ(commands[1]->kind(), 3u);
    EXPECT_EQ(commands[2]->kind(), 1u);
    EXPECT_EQ(commands[1]->name(), "Year");

    std::unique_ptr<QuickviewSet> set = request->quickview_set();
    EXPECT_EQ(set->dependency(), "sequential");
    EXPECT_EQ(set->parameter_declarations().size(), 1u);
    ASSERT_NE(set->osprel(), nullptr);
    EXPECT_EQ(set->osprel()->inputs().size(), 1u);
    std::vector<std::unique_ptr<Quickview>> quickviews = set->quickviews();
    ASSERT_EQ(quickviews.size(), 2u);

    ASSERT_EQ(quickviews[0]->kind(), 1u);
    const auto &dimension = static_cast<const DimensionQuickview &>(*quickviews[0]);
    EXPECT_EQ(dimension.name(), "Region");
    EXPECT_EQ(dimension.label(), "$(year)"); // not substituted
    EXPECT_EQ(dimension.all_values(), true);
    EXPECT_EQ(dimension.single_selection(), std::nullopt);
    EXPECT_EQ(dimension.dimension(context), "Region_2024");
    ASSERT_NE(dimension.sort(), nullptr);
    EXPECT_EQ(dimension.sort()->columns().size(), 2u);
    std::vector<std::unique_ptr<Alias>> aliases = dimension.aliases();
    ASSERT_EQ(aliases.size(), 2u);
    EXPECT_EQ(aliases[0]->alias(context), "Area 2024");
    std::vector<std::unique_ptr<LimitPopulation>> limits = dimension.population_limits();
    ASSERT_EQ(limits.size(), 2u);
    EXPECT_EQ(limits[0]->kind(), 1u);
    EXPECT_EQ(limits[0]->keep_unknown(), false);
    ASSERT_EQ(limits[0]->population_values().size(), 2u);
    EXPECT_EQ(limits[0]->population_values()[1]->value(), "$(year)"); // not substituted
    EXPECT_EQ(limits[1]->kind(), 2u);
    EXPECT_EQ(limits[1]->keep_unknown(), std::nullopt);
    std::vector<std::unique_ptr<DefaultSelection>> defaults = dimension.default_selections();
    ASSERT_EQ(defaults.size(), 2u);
    EXPECT_EQ(defaults[0]->kind(), 5u);
    EXPECT_EQ(defaults[1]->kind(), 2u);

    ASSERT_EQ(quickviews[1]->kind(), 2u);
    const auto &list = static_cast<const ListQuickview &>(*quickviews[1]);
    EXPECT_EQ(list.name(), "$(year)");
    EXPECT_EQ(list.name(context), "2024");
    EXPECT_EQ(list.single_selection(), false);
    EXPECT_EQ(list.list_values()->values(), (std::vector<std::string>{"S", "$(year)"}));
    EXPECT_EQ(list.list_values()->values(context), (std::vector<std::string>{"S", "2024"}));
    EXPECT_EQ(list.default_selections().size(), 1u);
}

TEST(QuickviewRequest, CommandsInDocumentOrder) {
    // [values, quickview-set, range]: a values command (kind 4), then a range command (kind 3).
    const SDLTag tag = parse_tag("quickview-set-request {\n  values \"a\" force=true\n  quickview-set\n"
                                 "  range \"b\" force=false\n}\n");
    std::vector<std::unique_ptr<Command>> commands = QuickviewSetRequest::from_tag(tag)->commands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0]->kind(), 4u);
    EXPECT_EQ(commands[0]->name(), "a");
    EXPECT_EQ(commands[1]->kind(), 3u);
    EXPECT_EQ(commands[1]->name(), "b");
}

TEST(QuickviewRequest, ValidateRaisesTheFirstErrorBeforeAnythingAboutTheSet) {
    SDLDocument document = parse("quickview-set-request {\n  quickview-set 1\n}\n");
    std::unique_ptr<QuickviewSetRequest> request = QuickviewSetRequest::from_tag(std::move(document.tags()[0]));
    EXPECT_EQ(error_text([&] { request->validate(nullptr); }),
              "t.sdl:1: Missing 'reference-path' tag in 'quickview-set-request'");
}

TEST(QuickviewRequest, AccessorsOnTagsThatDidNotValidate) {
    const ParameterContext context = context_with({});
    struct Row {
        const char *text;
        std::function<void(const QuickviewSetRequest &)> read;
        const char *error;
    };
    const std::vector<Row> rows = {
        {"quickview-set-request\n", [](const QuickviewSetRequest &r) { r.reference_path(); },
         "[internal error] Invalid tag state"},
        {"quickview-set-request\n", [](const QuickviewSetRequest &r) { r.quickview_set(); },
         "[internal error] Invalid tag state"},
        {"quickview-set-request {\n  reference-path\n}\n", [](const QuickviewSetRequest &r) { r.reference_path(); },
         "[internal error] Assertion failed: child.values().size() == 1"},
        {"quickview-set-request {\n  reference-path 1\n}\n", [](const QuickviewSetRequest &r) { r.reference_path(); },
         "[internal error] Assertion failed: child.values()[i].type() == SDL::SDLValueType::SDL_STRING"},
        {"quickview-set-request {\n  quickview-set {\n    list-quickview\n  }\n}\n",
         [](const QuickviewSetRequest &r) { r.quickview_set()->quickviews()[0]->name(); },
         "[internal error] Assertion failed: sdl().values().size() > 0"},
        {"quickview-set-request {\n  quickview-set {\n    dimension-quickview \"d\" {\n      dimension \"a\" \"b\"\n"
         "    }\n  }\n}\n",
         [&](const QuickviewSetRequest &r) {
             static_cast<const DimensionQuickview &>(*r.quickview_set()->quickviews()[0]).dimension(context);
         },
         "[internal error] Assertion failed: child.values().size() == 1"},
        {"quickview-set-request {\n  quickview-set {\n    list-quickview \"l\" label=1\n  }\n}\n",
         [](const QuickviewSetRequest &r) { r.quickview_set()->quickviews()[0]->label(); },
         "[internal error] Assertion failed: _type == SDLValueType::SDL_STRING"},
        {"quickview-set-request {\n  quickview-set dependency=true\n}\n",
         [](const QuickviewSetRequest &r) { r.quickview_set()->dependency(); },
         "[internal error] Assertion failed: _type == SDLValueType::SDL_STRING"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        const SDLTag tag = parse_tag(row.text);
        std::unique_ptr<QuickviewSetRequest> request = QuickviewSetRequest::from_tag(tag);
        const std::string error = error_text([&] { row.read(*request); });
        EXPECT_EQ(error.substr(0, std::string(row.error).size()), row.error) << error;
    }
    // Dimension quickviews without a dimension child read none.
    const SDLTag plain = parse_tag("dimension-quickview \"d\"\n");
    EXPECT_EQ(DimensionQuickview::from_tag(plain)->dimension(context), std::nullopt);
    EXPECT_EQ(DimensionQuickview::from_tag(plain)->sort(), nullptr);
    EXPECT_EQ(QuickviewSet::from_tag(parse_tag("quickview-set\n"))->osprel(), nullptr);
    EXPECT_EQ(ListQuickview::from_tag(parse_tag("list-quickview \"l\"\n"))->list_values(), nullptr);
}

TEST(QuickviewRequest, KeywordTests) {
    EXPECT_TRUE(QuickviewSetRequest::is_keyword("quickview-set-request"));
    EXPECT_TRUE(Quickview::is_keyword("list-quickview"));
    EXPECT_FALSE(Quickview::is_keyword("quickview"));
    EXPECT_TRUE(ListQuickview::is_keyword("list-quickview"));
    EXPECT_TRUE(ListValues::is_keyword("values"));
    EXPECT_TRUE(LimitPopulation::is_keyword("remove"));
    EXPECT_TRUE(RemovePopulation::is_keyword("remove"));
    EXPECT_FALSE(LimitPopulation::is_keyword("Keep"));
}
