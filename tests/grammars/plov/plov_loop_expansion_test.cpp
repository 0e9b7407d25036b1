// The expansion of calc loops with the loader's services injected: a fake loader keeps the calc
// sets, evaluates a few constant expressions, serves table files from memory and records the
// calcs it is given.
#include "plov_test_util.hpp"

#include "grammars/plov/calc_loop_expansion.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include <unistd.h>

using namespace plov_test;
namespace fs = std::filesystem;

namespace {

class FakeLoader {
public:
    FakeLoader() : _root(fs::temp_directory_path() / ("vantrel-loops-" + std::to_string(::getpid()))) {
        fs::create_directories(_root / "plans");
        services.calc_set_members = [this](const Name &name) -> const std::vector<std::string> * {
            auto found = _sets.find(name.key());
            return found == _sets.end() ? nullptr : &found->second;
        };
        services.evaluate = [this](const Expressions::Expression &expression) {
            auto found = constants.find(expression.to_string());
            if (found == constants.end()) throw VantrelError("no constant " + expression.to_string());
            return found->second;
        };
        services.open_table = [this](const fs::path &path) -> std::unique_ptr<std::istream> {
            opened.push_back(path.lexically_relative(fs::canonical(_root)).string());
            auto found = files.find(opened.back());
            if (found == files.end()) throw VantrelError("File not found: " + path.string());
            return std::make_unique<std::istringstream>(found->second);
        };
        services.record_file = [this](const fs::path &path) {
            recorded.push_back(path.lexically_relative(fs::canonical(_root)).string());
        };
        services.define = [this](const CalcSource &source, const ParameterContext &context,
                                 const std::vector<Name> &calc_sets) {
            ASSERT_EQ(source.kind(), ColumnOperationKind::calc);
            const std::string name = static_cast<const Calc &>(source).name(context);
            std::string entry = name;
            for (const Name &set : calc_sets) {
                entry += (set == calc_sets.front() ? " [" : ",") + set.text();
                _sets[set.key()].push_back(name);
            }
            if (!calc_sets.empty()) entry += "]";
            defined.push_back(entry);
        };
        services.project_root = _root;
        services.directory = _root / "plans";
    }
    ~FakeLoader() { fs::remove_all(_root); }

    // Expands every calc source of the text in order, at the top level of an Osprel.
    void load(const std::string &text, const ParameterContext &context) {
        SDLDocument document = parse_sdl_string(text, "t.sdl");
        for (const SDLTag &tag : document.tags()) {
            std::unique_ptr<CalcSource> source = CalcSource::from_tag(tag);
            ASSERT_TRUE(source->try_validate(TagLogger(nullptr, nullptr))) << tag.to_string(0, false);
            expand_calc_source(*source, context, {}, services);
        }
    }
    // The error text of loading, "no error" when it succeeds.
    std::string load_error(const std::string &text, const ParameterContext &context) {
        return error_text([&] { load(text, context); });
    }

    CalcExpansionServices services;
    std::map<std::string, ConstantValue> constants;
    std::map<std::string, std::string> files;
    std::vector<std::string> defined;
    std::vector<std::string> opened;
    std::vector<std::string> recorded;

private:
    fs::path _root;
    std::map<std::string, std::vector<std::string>> _sets;
};

const ParameterContext &empty_context() {
    static const ParameterContext context = context_with({});
    return context;
}

} // namespace

TEST(CalcLoops, ForValuesDefinesOneCalcPerValue) {
    FakeLoader loader;
    loader.load("for \"p\" \"a\" \"b\" {\n  calc \"x_$(p)\" `1`\n}\ncalc \"after\"\n", empty_context());
    EXPECT_EQ(loader.defined, (std::vector<std::string>{"x_a", "x_b", "after"}));
}

TEST(CalcLoops, NestedLoopsOverTheSameParameterFailAtTheInnerLoop) {
    FakeLoader loader;
    EXPECT_EQ(loader.load_error("for \"p\" \"a\" {\n  for \"p\" \"b\" {\n    calc \"x\"\n  }\n}\n", empty_context()),
              "t.sdl:2: Parameter \"p\" was already set");
    EXPECT_TRUE(loader.defined.empty());
    // A parameter of the request counts too (names compare ignoring case).
    EXPECT_EQ(loader.load_error("for \"P\" \"a\" {\n  calc \"x\"\n}\n", context_with({{"p", "v"}})),
              "t.sdl:1: Parameter \"P\" was already set");
    EXPECT_EQ(loader.load_error("for-pair \"n\" \"m\" {\n  in\n}\n", context_with({{"m", "v"}})),
              "t.sdl:1: Parameter \"m\" was already set");
}

TEST(CalcLoops, NestedLoopsSeeTheOuterBindingsAndCalcSets) {
    FakeLoader loader;
    loader.load("for \"p\" \"a\" \"b\" {\n"
                "  calc-set \"All\"\n"
                "  for \"q\" \"1\" \"2\" {\n"
                "    calc-set \"Set_$(p)\"\n"
                "    calc \"x_$(p)$(q)\"\n"
                "  }\n"
                "  calc \"y_$(p)\"\n"
                "}\n",
                empty_context());
    EXPECT_EQ(loader.defined, (std::vector<std::string>{"x_a1 [All,Set_a]", "x_a2 [All,Set_a]", "y_a [All]",
                                                        "x_b1 [All,Set_b]", "x_b2 [All,Set_b]", "y_b [All]"}));
}

TEST(CalcLoops, ForCalcsRunsOverTheCalcsOfASetDefinedSoFar) {
    FakeLoader loader;
    loader.load("for \"p\" \"a\" \"b\" {\n  calc-set \"Made\"\n  calc \"x_$(p)\"\n}\n"
                "for-calcs \"c\" \"made\" {\n  calc-set \"Made\"\n  calc \"y_$(c)\"\n}\n",
                empty_context());
    // The loop runs over the two calcs the set held when it began, though it adds to the set.
    EXPECT_EQ(loader.defined,
              (std::vector<std::string>{"x_a [Made]", "x_b [Made]", "y_x_a [Made]", "y_x_b [Made]"}));
    EXPECT_EQ(loader.load_error("for-calcs \"c\" \"Later\" {\n  calc \"z\"\n}\n", empty_context()),
              "t.sdl:1: Calc set \"Later\" not found");
}

TEST(CalcLoops, ForFileRunsOverTheRowsOfATableInsideTheProject) {
    FakeLoader loader;
    loader.files["plans/regions.txt"] = "region\tcode\tignored\r\nNorth\tN$(suffix)\tx\n\nSouth\tS\ty\n";
    loader.load("for-file \"regions.txt\" \"Region\" \"code\" {\n  calc \"$(Region)_$(code)\"\n}\n",
                context_with({{"suffix", "1"}}));
    // Header names match ignoring case; fields are substituted from the outer context.
    EXPECT_EQ(loader.defined, (std::vector<std::string>{"North_N1", "South_S"}));
    EXPECT_EQ(loader.recorded, (std::vector<std::string>{"plans/regions.txt"}));
    EXPECT_EQ(loader.opened, (std::vector<std::string>{"plans/regions.txt"}));
}

TEST(CalcLoops, ForFileMissingColumnFailsBeforeAnyIteration) {
    FakeLoader loader;
    loader.files["plans/t.txt"] = "a\tb\n1\t2\n";
    EXPECT_EQ(loader.load_error("for-parameters-from-file \"t.txt\" \"a\" \"c\" {\n  calc \"x_$(a)\"\n}\n",
                                empty_context()),
              "t.sdl:1:38: Cannot find column \"c\" in for-parameters-from-file table");
    EXPECT_TRUE(loader.defined.empty());
    // A short row fails at its line after the rows before it were expanded.
    loader.files["plans/short.txt"] = "a\tb\nx\ty\nz\n";
    EXPECT_EQ(loader.load_error("for-file \"short.txt\" \"a\" {\n  calc \"c_$(a)\"\n}\n", empty_context()),
              "short.txt:3: Not enough fields on this line");
    EXPECT_EQ(loader.defined, (std::vector<std::string>{"c_x"}));
}

TEST(CalcLoops, ForFileOverridesAnOuterParameter) {
    FakeLoader loader;
    loader.files["plans/t.txt"] = "p\nfrom-file\n";
    loader.load("for \"p\" \"outer\" {\n  for-file \"t.txt\" \"p\" {\n    calc \"$(p)\"\n  }\n  calc \"$(p)\"\n}\n",
                empty_context());
    EXPECT_EQ(loader.defined, (std::vector<std::string>{"from-file", "outer"}));
}

TEST(CalcLoops, ForFilePathOutsideTheProjectIsRefused) {
    FakeLoader loader;
    const fs::path plans = loader.services.directory;
    // The message quotes the substituted path as joined to the document's directory.
    const std::vector<std::pair<std::string, fs::path>> rows = {
        {"../../outside.txt", plans / "../../outside.txt"},
        {"/etc/passwd", "/etc/passwd"},
        {"$(up)/x.txt", plans / "../../x.txt"},
    };
    for (const auto &[path, quoted] : rows) {
        SCOPED_TRACE(path);
        EXPECT_EQ(loader.load_error("for-file \"" + path + "\" \"a\" {\n  calc \"x\"\n}\n",
                                    context_with({{"up", "../.."}})),
                  "t.sdl:1:10: Path \"" + quoted.string() + "\" lies outside the project directory");
    }
    EXPECT_TRUE(loader.recorded.empty());
    EXPECT_TRUE(loader.opened.empty());
    EXPECT_TRUE(loader.defined.empty());
}

TEST(CalcLoops, LoopValuesAreTextsOrConstantStringExpressions) {
    FakeLoader loader;
    loader.constants["'k"] = ConstantValue{true, false, "key", ""};
    loader.constants["'n"] = ConstantValue{true, true, "", ""};
    loader.constants["'i"] = ConstantValue{false, false, "", "integer"};
    loader.load("for \"p\" \"a\" `'k` `'n` {\n  calc \"x_$(p)\"\n}\n", empty_context());
    EXPECT_EQ(loader.defined, (std::vector<std::string>{"x_a", "x_key", "x_"}));
    loader.defined.clear();
    // An integer value fails when its iteration begins, after the ones before it.
    EXPECT_EQ(loader.load_error("for \"p\" \"a\" 5 \"b\" {\n  calc \"x_$(p)\"\n}\n", empty_context()),
              "t.sdl:1:13: Invalid property value type: expecting a string or an expression that evaluates to a "
              "string");
    EXPECT_EQ(loader.defined, (std::vector<std::string>{"x_a"}));
    EXPECT_EQ(loader.load_error("for \"p\" `'i` {\n  calc \"x\"\n}\n", empty_context()),
              "t.sdl:1:9: Expression evaluates to a integer, expected a string");
    // Values are substituted from the outer context first.
    loader.defined.clear();
    loader.load("for \"p\" \"$(r)!\" {\n  calc \"x_$(p)\"\n}\n", context_with({{"r", "North"}}));
    EXPECT_EQ(loader.defined, (std::vector<std::string>{"x_North!"}));
}

TEST(CalcLoops, ForPairBindsNameAndMacroPerLine) {
    FakeLoader loader;
    loader.constants["'m"] = ConstantValue{true, false, "macro-of-s", ""};
    loader.load("for-pair \"name\" \"macro\" {\n"
                "  in {\n"
                "    \"N\" \"n-$(x)\"\n"
                "    \"S\" `'m`\n"
                "  }\n"
                "  in {\n"
                "    \"ignored\" \"ignored\"\n"
                "  }\n"
                "  calc \"$(name):$(macro)\"\n"
                "}\n",
                context_with({{"x", "1"}}));
    EXPECT_EQ(loader.defined, (std::vector<std::string>{"N:n-1", "S:macro-of-s"}));
    EXPECT_EQ(loader.load_error("for-pair \"a\" \"b\" {\n  in {\n    \"ok\" 3\n  }\n  calc \"x\"\n}\n", empty_context()),
              "t.sdl:3:10: Invalid property value type: expecting a string or an expression that evaluates to a "
              "string");
}
