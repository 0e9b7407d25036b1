// Build requests: the builders as Osprel loading uses them, the placement of the locale and the
// reference path, accessors with parameters, and the output path and cache directory resolved
// inside the project.
#include "request_test_util.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <unistd.h>

using namespace request_test;
namespace fs = std::filesystem;

namespace {

std::vector<std::unique_ptr<DataInput>> one_input(const std::string &path) {
    std::vector<std::unique_ptr<DataInput>> inputs;
    inputs.push_back(LedraInput::create({path}));
    return inputs;
}

} // namespace

TEST(BuildRequest, CreateAsOsprelLoadingDoes) {
    const Origin at("plan.osprel", 4, 3);
    std::unique_ptr<Output> output = Output::create("");
    std::unique_ptr<BuildTag> build = BuildTag::create(at, one_input("sales.ledra"), std::move(output));
    // The output object stays with the caller, a view of the new child.
    ASSERT_NE(output, nullptr);
    EXPECT_FALSE(output->owned());
    build->set_locale(Locale::create("en_US"));
    std::unique_ptr<BuildRequest> request = BuildRequest::create(at, std::move(build));
    request->set_reference_path(std::string("plans/plan.osprel"));
    EXPECT_EQ(request->to_string(), "build-request {\n"
                                    "  build {\n"
                                    "    ledra-input \"sales.ledra\"\n"
                                    "    output \"\"\n"
                                    "    locale \"en_US\"\n"
                                    "  }\n"
                                    "  reference-path \"plans/plan.osprel\"\n"
                                    "}\n");
    EXPECT_EQ(request->sdl().origin().to_string(), "plan.osprel:4:3");
    EXPECT_EQ(request->build()->sdl().origin().to_string(), "plan.osprel:4:3");
    EXPECT_TRUE(request->owned());
    std::vector<Report> reports;
    EXPECT_TRUE(request->try_validate(collecting(reports)));
    EXPECT_TRUE(reports.empty());

    // What Osprel loading and the detail-table builder read.
    const ParameterContext context = context_with({});
    EXPECT_EQ(request->build()->output()->path(context), "");
    EXPECT_EQ(output->path(context), "");
    EXPECT_EQ(request->build()->inputs().size(), 1u);
    EXPECT_EQ(request->build()->inputs()[0]->kind(), InputKind::ledra_input);
    EXPECT_EQ(request->build()->locale()->locale(context), "en_US");
    EXPECT_EQ(request->limit_rows(), nullptr);
    EXPECT_EQ(request->cache_directory(), nullptr);
    EXPECT_TRUE(request->build()->calendars().empty());
}

TEST(BuildRequest, CreateWithoutInputAsserts) {
    EXPECT_EQ(error_text([] { BuildTag::create(Origin(), {}, Output::create("o")); }),
              "[internal error] Assertion failed: ret->try_validate(Vantrel::Grammars::TagLogger(nullptr, nullptr))");
    // Inputs and outputs must own their tags.
    const SDLTag output = parse_tag("output \"o\"\n");
    std::unique_ptr<Output> view = Output::from_tag(output);
    EXPECT_EQ(error_text([&] { BuildTag::create(Origin(), one_input("a"), std::move(view)); }),
              "[internal error] sdl not owned");
    // A consolidate is a data input here too (the detail-table builder refuses it).
    std::vector<std::unique_ptr<DataInput>> inputs;
    inputs.push_back(ConsolidateInput::create());
    inputs.push_back(LedraInput::create({"b.ledra"}));
    std::unique_ptr<BuildTag> build = BuildTag::create(Origin(), std::move(inputs), Output::create("o"));
    EXPECT_EQ(child_names(build->sdl()), "consolidate,ledra-input:b.ledra,output:o");
}

TEST(BuildRequest, SetLocalePlacement) {
    const char *text = "build {\n  ledra-input \"a\"\n  locale \"x\"\n  output \"o\"\n  locale \"y\"\n}\n";
    // [input, locale, output, locale] -> [input, new, output].
    SDLTag tag = parse_tag(text);
    std::unique_ptr<Locale> locale = Locale::create("de_DE");
    BuildTag::from_tag(tag)->set_locale(locale);
    EXPECT_EQ(child_names(tag), "ledra-input:a,locale:de_DE,output:o");
    EXPECT_FALSE(locale->owned());
    // With null: [input, output].
    SDLTag removed = parse_tag(text);
    BuildTag::from_tag(removed)->set_locale(nullptr);
    EXPECT_EQ(child_names(removed), "ledra-input:a,output:o");
    // Without a locale: appended.
    SDLTag bare = parse_tag("build {\n  ledra-input \"a\"\n  output \"o\"\n}\n");
    BuildTag::from_tag(bare)->set_locale(Locale::create("fr_FR"));
    EXPECT_EQ(child_names(bare), "ledra-input:a,output:o,locale:fr_FR");
    // A locale that does not own its tag: the old ones are removed first, then "sdl not owned".
    SDLTag failing = parse_tag(text);
    const SDLTag other = parse_tag("locale \"v\"\n");
    std::unique_ptr<Locale> view = Locale::from_tag(other);
    EXPECT_EQ(error_text([&] { BuildTag::from_tag(failing)->set_locale(view); }), "[internal error] sdl not owned");
    EXPECT_EQ(child_names(failing), "ledra-input:a,output:o");
}

TEST(BuildRequest, SetReferencePathPlacement) {
    SDLTag tag = parse_tag("build-request {\n  reference-path \"a\"\n  build\n  reference-path \"b\"\n}\n");
    std::unique_ptr<BuildRequest> request = BuildRequest::from_tag(tag);
    request->set_reference_path(std::string("c"));
    EXPECT_EQ(child_names(tag), "reference-path:c,build");
    request->set_reference_path(std::nullopt);
    EXPECT_EQ(child_names(tag), "build");
    request->set_reference_path(std::string("d"));
    EXPECT_EQ(child_names(tag), "build,reference-path:d");
}

TEST(BuildRequest, AccessorsAndParameters) {
    SDLTag tag = parse_tag("build-request {\n"
                           "  limit-rows 0\n"
                           "  limit-rows 9\n"
                           "  cache-directory \"cache/$(region)\"\n"
                           "  pass-parameter \"region\" \"North\"\n"
                           "  build {\n"
                           "    take-parameter \"region\"\n"
                           "    ledra-input \"a.ledra\"\n"
                           "    filter `'x > 1`\n"
                           "    ledra-input \"b.ledra\"\n"
                           "    property \"p\" 1\n"
                           "    custom-property \"c\" 2\n"
                           "    locale \"$(region)_loc\"\n"
                           "    output \"out/$(region).ledra\" name=\"n\"\n"
                           "    output \"second\"\n"
                           "    calendar \"Fiscal\"\n"
                           "    default-calendar \"Fiscal\"\n"
                           "  }\n"
                           "}\n");
    std::unique_ptr<BuildRequest> request = BuildRequest::from_tag(tag);
    const ParameterContext context = context_with({{"region", "North"}});
    EXPECT_EQ(request->limit_rows()->limit_rows(), 0);
    EXPECT_EQ(request->cache_directory()->cache_directory(context), "cache/North");
    EXPECT_EQ(request->parameter_provisions().size(), 1u);
    std::unique_ptr<BuildTag> build = request->build();
    EXPECT_EQ(build->parameter_declarations().size(), 1u);
    std::vector<std::unique_ptr<DataInput>> inputs = build->inputs();
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(LedraInput::from_tag(inputs[1]->sdl())->paths(context), std::vector<std::string>{"b.ledra"});
    EXPECT_EQ(build->input_operations().size(), 1u);
    EXPECT_EQ(build->properties().size(), 1u);
    EXPECT_EQ(build->custom_properties().size(), 1u);
    EXPECT_EQ(build->locale()->locale(context), "North_loc");
    EXPECT_EQ(build->output()->path(context), "out/North.ledra"); // the first of two
    EXPECT_EQ(build->calendars().size(), 1u);
    EXPECT_EQ(build->default_calendar()->default_calendar_name(context), "Fiscal");
    // Without parameters bound, the reference is reported at its value.
    EXPECT_EQ(error_text([&] { build->output()->path(context_with({})); }),
              "t.sdl:14:12: Undeclared parameter \"region\"");
}

TEST(BuildRequest, AccessorsOnTagsThatDidNotValidate) {
    const ParameterContext context = context_with({});
    EXPECT_EQ(error_text([] { BuildRequest::from_tag(parse_tag("build-request\n"))->build(); }).substr(0, 34),
              "[internal error] Invalid tag state");
    EXPECT_EQ(error_text([] { BuildTag::from_tag(parse_tag("build\n"))->output(); }).substr(0, 34), "[internal error] Invalid tag state");
    EXPECT_EQ(error_text([] { BuildTag::from_tag(parse_tag("build {\n  output \"o\"\n}\n"))->inputs(); }),
              "[internal error] Assertion failed: !ret.empty()");
    EXPECT_EQ(error_text([&] { Output::from_tag(parse_tag("output\n"))->path(context); }),
              "[internal error] Assertion failed: sdl().values().size() > 0");
    EXPECT_EQ(error_text([&] { Locale::from_tag(parse_tag("locale\n"))->locale(context); }),
              "[internal error] Assertion failed: sdl().values().size() > 0");
    EXPECT_EQ(error_text([&] { CacheDirectory::from_tag(parse_tag("cache-directory\n"))->cache_directory(context); }),
              "[internal error] Assertion failed: sdl().values().size() > 0");
    EXPECT_EQ(error_text([] { LimitRows::from_tag(parse_tag("limit-rows\n"))->limit_rows(); }),
              "[internal error] Assertion failed: sdl().values().size() > 0");
    EXPECT_EQ(error_text([] { LimitRows::from_tag(parse_tag("limit-rows \"5\"\n"))->limit_rows(); }),
              "[internal error] Assertion failed: _type == SDLValueType::SDL_INTEGER");
}

// The output path and the cache directory reach readers only resolved inside the project.
TEST(BuildRequest, PathsStayInsideTheProject) {
    const fs::path root = fs::temp_directory_path() / ("vantrel-build-paths-" + std::to_string(::getpid()));
    fs::create_directories(root / "plans");
    const fs::path base = fs::canonical(root);
    SDLTag tag = parse_tag("build-request {\n"
                           "  cache-directory \"$(dir)\"\n"
                           "  build {\n"
                           "    ledra-input \"a.ledra\"\n"
                           "    output \"$(out)\"\n"
                           "  }\n"
                           "}\n");
    std::unique_ptr<BuildRequest> request = BuildRequest::from_tag(tag);
    // The resolved path, or where and why it was refused.
    auto outcome = [](const std::function<fs::path()> &resolve) -> std::string {
        try {
            return resolve().string();
        } catch (const VantrelError &e) {
            return e.origin().to_string() + " " + e.what();
        }
    };
    // The message quotes the path as joined to its directory.
    auto refused = [](const std::string &origin, const fs::path &path) {
        return origin + " Path \"" + path.string() + "\" lies outside the project directory";
    };
    struct Row {
        const char *out;
        const char *dir;
        std::string output;
        std::string cache;
    };
    const std::vector<Row> rows = {
        // The output is taken from the document's directory, the cache directory from the root.
        {"tables/s.ledra", "cache", (base / "plans" / "tables" / "s.ledra").string(), (base / "cache").string()},
        {"../x", "../x", (base / "x").string(), refused("t.sdl:2:19", root / "../x")},
        {"../../x", "/etc", refused("t.sdl:5:12", root / "plans/../../x"), refused("t.sdl:2:19", "/etc")},
        {"/etc/passwd", "a/../../b", refused("t.sdl:5:12", "/etc/passwd"), refused("t.sdl:2:19", root / "a/../../b")},
        {"", "", "t.sdl:5:12 Empty path", "t.sdl:2:19 Empty path"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.out);
        const ParameterContext context = context_with({{"out", row.out}, {"dir", row.dir}});
        const std::string output =
            outcome([&] { return request->build()->output()->resolved_path(context, root, root / "plans"); });
        const std::string cache =
            outcome([&] { return request->cache_directory()->resolved_cache_directory(context, root); });
        EXPECT_EQ(output, row.output);
        EXPECT_EQ(cache, row.cache);
    }
    fs::remove_all(root);
}
