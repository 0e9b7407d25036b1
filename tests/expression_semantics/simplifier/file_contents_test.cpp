// file_contents() and current_file(): the files of the project, and nothing outside it.
#include "expression_semantics/project_files.hpp"
#include "expression_semantics/simplifier/file_contents_rewrite.hpp"
#include "simplifier_test_support.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdlib.h>
#include <sys/stat.h>

using namespace Vantrel::ExpressionSemantics;
using namespace Vantrel::ExpressionSemantics::Testing;
namespace fs = std::filesystem;

namespace {

class FileContents : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/file-contents-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        scratch = fs::canonical(pattern);
        root = scratch / "project";
        fs::create_directories(root / "reports");
        fs::create_directories(scratch / "outside");
        write(root / "reports" / "current-date.txt", "2024-05-17\n");
        write(root / "Current-Date.TXT", "top");
        write(root / "reports" / "dates.txt", "x");
        write(scratch / "outside" / "current-date.txt", "secret");
        write(root / "reports" / "exact-current-date.txt", std::string(file_contents_limit, 'a'));
        write(root / "reports" / "over-current-date.txt", std::string(file_contents_limit + 1, 'a'));
        write(root / "reports" / "bom-current-date.txt", "\xEF\xBB\xBFtext");
        write(root / "reports" / "utf16-current-date.txt", std::string("\xFF\xFEh\0i\0", 6));
        write(root / "reports" / "latin-current-date.txt", "caf\xE9");
        fs::create_symlink(scratch / "outside" / "current-date.txt", root / "reports" / "link-current-date.txt");
        fs::create_directory_symlink(scratch / "outside", root / "reports" / "out");
        fs::create_symlink(root / "reports" / "current-date.txt", root / "reports" / "inner-current-date.txt");
        ASSERT_EQ(mkfifo((root / "reports" / "pipe-current-date.txt").c_str(), 0600), 0);
        files.emplace(root);
        env.project_files = &*files;
        env.path = "reports/request.plov";
    }
    void TearDown() override { fs::remove_all(scratch); }

    static void write(const fs::path &path, const std::string &data) {
        std::ofstream(path, std::ios::binary) << data;
    }
    std::string contents(const std::string &arguments) { return simplified_text(env, "file_contents(" + arguments + ")"); }

    fs::path scratch;
    fs::path root;
    std::optional<ProjectFiles> files;
    Env env = test_env();
};

} // namespace

TEST_F(FileContents, ReadsTheFilesOfTheProject) {
    EXPECT_EQ(contents(R"("current-date.txt")"), "\"2024-05-17\\n\"");
    EXPECT_EQ(contents(R"("../Current-Date.TXT")"), "\"top\"");
    EXPECT_EQ(contents(R"("current-" + "date.txt")"), "\"2024-05-17\\n\"") << "the name is evaluated";
    EXPECT_EQ(contents("\"" + (root / "Current-Date.TXT").string() + "\""), "\"top\"");
    EXPECT_EQ(contents(R"("inner-current-date.txt")"), "\"2024-05-17\\n\"") << "a link that stays inside";
    // The result is a literal, which simplifies to itself.
    EXPECT_EQ(simplified_text(env, contents(R"("current-date.txt")")), "\"2024-05-17\\n\"");
}

TEST_F(FileContents, RefusesWhatLeavesTheProject) {
    const std::string outside = "error: t.calc:1:1: Path ";
    EXPECT_EQ(contents(R"("../../outside/current-date.txt")"),
              outside + "\"reports/../../outside/current-date.txt\" lies outside the project directory");
    EXPECT_EQ(contents("\"" + (scratch / "outside" / "current-date.txt").string() + "\""),
              outside + "\"" + (scratch / "outside" / "current-date.txt").string() + "\" lies outside the project directory");
    EXPECT_EQ(contents(R"("link-current-date.txt")"),
              outside + "\"reports/link-current-date.txt\" lies outside the project directory");
    EXPECT_EQ(contents(R"("out/current-date.txt")"),
              outside + "\"reports/out/current-date.txt\" lies outside the project directory");
    // A pipe would block or never end.
    EXPECT_EQ(contents(R"("pipe-current-date.txt")"), "error: t.calc:1:1: File \"pipe-current-date.txt\" is not a regular file");
    EXPECT_EQ(contents(R"("missing-current-date.txt")"),
              "error: t.calc:1:1: File \"" + (root / "reports" / "missing-current-date.txt").string() + "\" does not exist");
}

TEST_F(FileContents, NamesSizesAndEncodings) {
    EXPECT_EQ(contents(R"("dates.txt")"), "error: t.calc:1:1: The first argument to file_contents() must end in \"current-date.txt\"");
    EXPECT_EQ(contents(R"("")"),
              "error: t.calc:1:1: The first argument to file_contents() must evaluate to a non-empty literal string");
    EXPECT_EQ(contents(R"(null)"),
              "error: t.calc:1:1: The first argument to file_contents() must evaluate to a non-empty literal string");
    EXPECT_EQ(contents(R"("current-date.txt", "")"),
              "error: t.calc:1:1: The second argument to file_contents() must evaluate to a non-empty literal string");
    // A decimal million bytes are read; one more is too many.
    const std::string exact = contents(R"("exact-current-date.txt")");
    EXPECT_EQ(exact.size(), file_contents_limit + 2);
    EXPECT_EQ(contents(R"("over-current-date.txt")"),
              "error: t.calc:1:1: File \"over-current-date.txt\" is too large to be read by file_contents() function");
    // Byte-order marks of the converter's own encoding are dropped.
    EXPECT_EQ(contents(R"("bom-current-date.txt", "UTF-8")"), "\"text\"");
    EXPECT_EQ(contents(R"("bom-current-date.txt")"), "\"text\"") << "the default converter is UTF-8 here";
    EXPECT_EQ(contents(R"("utf16-current-date.txt", "UTF-16LE")"), "\"hi\"");
    EXPECT_EQ(contents(R"("latin-current-date.txt", "ISO-8859-1")"), "\"caf\xC3\xA9\"");
    EXPECT_EQ(contents(R"("current-date.txt", "no-such-encoding")"),
              "error: t.calc:1:1: Cannot handle encoding 'no-such-encoding': ICU error " + std::to_string(U_FILE_ACCESS_ERROR));
    // A converter name is no path to a converter file.
    EXPECT_EQ(contents(R"("current-date.txt", "../../tmp/x")"),
              "error: t.calc:1:1: Cannot handle encoding '../../tmp/x': a converter name holds no path separator");
}

TEST_F(FileContents, WithoutProjectFilesTheNameIsCheckedFirst) {
    Env bare = test_env();
    EXPECT_EQ(simplified_text(bare, R"(file_contents("dates.txt"))"),
              "error: t.calc:1:1: The first argument to file_contents() must end in \"current-date.txt\"");
    EXPECT_EQ(simplified_text(bare, R"(file_contents("current-date.txt"))"),
              "error: t.calc:1:1: Cannot evaluate file_contents(), no filesystem is available in the current environment");
    EXPECT_EQ(simplified_text(bare, "current_file()"), "\"\"");
    // With project files but no current path alike.
    bare.project_files = &*files;
    EXPECT_EQ(simplified_text(bare, R"(file_contents("current-date.txt"))"),
              "error: t.calc:1:1: Cannot evaluate file_contents(), no filesystem is available in the current environment");
}

TEST_F(FileContents, CurrentFileIsTheProjectPath) {
    EXPECT_EQ(simplified_text(env, "current_file()"), "\"reports/request.plov\"");
    env.path = (root / "reports" / "request.plov").string();
    EXPECT_EQ(simplified_text(env, "current_file()"), "\"reports/request.plov\"");
    EXPECT_EQ(files->display_path("/elsewhere/x.plov"), "/elsewhere/x.plov");
}
