#include "engine/freshness_check.hpp"
#include "host_test_support.hpp"

#include <ctime>
#include <sys/stat.h>
#include <utime.h>

namespace Vantrel::Engine {
namespace {

std::string stamp(const std::string &path, long modified, long access_modified) {
    // A stamp is itself SDL text held in a string value: its quotes escaped.
    return "\"_lfsf1 \\\"" + path + "\\\" " + std::to_string(modified) + " " + std::to_string(access_modified) + "\"";
}

std::string token(const std::string &files = "", const std::string &extra = "", long today = -1) {
    return "token {\n  today " + std::to_string(today) + "\n  files " + files + "\n  local-files\n" + extra + "}\n";
}

void set_mtime(const std::string &path, long seconds) {
    struct utimbuf times {seconds, seconds};
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
}

TEST(FreshnessToken, AnEmptyRecordIsFresh) {
    std::string reason = "untouched";
    EXPECT_TRUE(check_freshness_token(token(), &reason));
    EXPECT_EQ(reason, "untouched");
}

TEST(FreshnessToken, TextsThatAreNoTokenAreStale) {
    for (const std::string &text : {std::string(""), std::string("token {"), std::string("other {\n}\n"),
                                   std::string("token {\n  today \"x\"\n  files\n  local-files\n}\n"),
                                   std::string("token {\n  files\n  local-files\n}\n"),
                                   token("\"a 1\\nb 2\"")}) {
        std::string reason;
        EXPECT_FALSE(check_freshness_token(text, &reason)) << text;
        EXPECT_EQ(reason, "Unable to parse freshness token") << text;
    }
}

TEST(FreshnessToken, ExpiresAfterItsStaleAfterSecond) {
    const long now = static_cast<long>(std::time(nullptr));
    EXPECT_TRUE(check_freshness_token(token("", "  stale-after " + std::to_string(now + 60) + "\n"), nullptr));
    std::string reason;
    EXPECT_FALSE(check_freshness_token(token("", "  stale-after " + std::to_string(now - 1) + "\n"), &reason));
    EXPECT_EQ(reason, "Stale by explicit timeout, for example using `odbc-input`s `stale-after` tag.");
}

TEST(FreshnessToken, ADateDependencyHoldsForTodayOnly) {
    EXPECT_TRUE(check_freshness_token(token("", "", current_day_number()), nullptr));
    std::string reason;
    EXPECT_FALSE(check_freshness_token(token("", "", current_day_number() - 1), &reason));
    EXPECT_EQ(reason, "Use of the 'today' function and the date has changed");
    EXPECT_EQ(day_number(2000, 1, 1), 51544);
    EXPECT_EQ(day_number(1858, 11, 17), 0);
}

TEST(FreshnessToken, FileStampsFollowTheFileAndItsAccessFile) {
    const std::string dir = Testing::make_scratch_dir();
    const std::string file = dir + "/sales.csv";
    { std::ofstream(file) << "a,b\n"; }
    set_mtime(file, 1700000000);
    const std::string current = token(stamp(file, 1700000000, -1));
    EXPECT_TRUE(check_freshness_token(current, nullptr));

    std::string reason;
    set_mtime(file, 1700000100);
    EXPECT_FALSE(check_freshness_token(current, &reason));
    EXPECT_EQ(reason, "File modified: " + file);

    set_mtime(file, 1700000000);
    { std::ofstream(file + ".access") << "access\n"; }
    EXPECT_FALSE(check_freshness_token(current, &reason));
    EXPECT_EQ(reason, "Access file created: " + file + ".access");

    ::unlink((file + ".access").c_str());
    ::unlink(file.c_str());
    EXPECT_FALSE(check_freshness_token(current, &reason));
    EXPECT_EQ(reason, "File removed: " + file);
    // A file missing when stamped and still missing is current.
    EXPECT_TRUE(check_freshness_token(token(stamp(file, -1, -1)), nullptr));
    // A file created since it was stamped missing.
    { std::ofstream(file) << "new\n"; }
    EXPECT_FALSE(check_freshness_token(token(stamp(file, -1, -1)), &reason));
    EXPECT_EQ(reason, "File created: " + file);
}

TEST(FreshnessToken, StampsOfAnotherFormCannotBeJudged) {
    std::string reason;
    EXPECT_FALSE(check_freshness_token(token("\"_other 1\""), &reason));
    EXPECT_EQ(reason, "Unable to parse freshness token");
}

TEST(FreshnessToken, RecordedWildcardResultsCountAsStale) {
    std::string reason;
    EXPECT_FALSE(check_freshness_token(token("", "  glob \"/p/x.plov\" \"*.csv\" \"/p/a.csv\"\n"), &reason));
    EXPECT_EQ(reason, "Wildcard results are not re-checked by this engine");
}

} // namespace
} // namespace Vantrel::Engine
