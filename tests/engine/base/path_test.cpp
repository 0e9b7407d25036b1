#include "engine/base/err_obj.hpp"
#include "engine/base/path.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace Vantrel::Base;

namespace {
struct TempDir {
    std::string path;
    TempDir() {
        std::string pattern = testing::TempDir() + "pathtestXXXXXX";
        path = mkdtemp(pattern.data());
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

bool is_dir(const std::string &p) {
    path_status st{};
    return path_stat(p.c_str(), &st) == 0 && st.type == PATH_DIRECTORY;
}
} // namespace

TEST(Paths, MakeDirsCreatesTheMissingOnesTopDown) {
    TempDir t;
    ASSERT_EQ(mkdir((t.path + "/a").c_str(), 0700), 0);
    int created = -1;
    ErrorObject err;
    ASSERT_EQ(path_make_dirs((t.path + "/a/b/c").c_str(), err, &created), 0) << err.text(0);
    EXPECT_EQ(created, 1);
    EXPECT_TRUE(is_dir(t.path + "/a/b"));
    EXPECT_TRUE(is_dir(t.path + "/a/b/c"));
    ASSERT_EQ(path_make_dirs((t.path + "/a/b/c/").c_str(), err, &created), 0);
    EXPECT_EQ(created, 0);
    ASSERT_EQ(path_make_dirs((t.path + "//x//y").c_str(), err, &created), 0);
    EXPECT_TRUE(is_dir(t.path + "/x/y"));
}

TEST(Paths, ParentDirsOfAFileAndRelativePaths) {
    TempDir t;
    int created = 0;
    ErrorObject err;
    ASSERT_EQ(path_make_parent_dirs((t.path + "/logs/query.log").c_str(), err, &created), 0);
    EXPECT_EQ(created, 1);
    EXPECT_TRUE(is_dir(t.path + "/logs"));
    EXPECT_FALSE(is_dir(t.path + "/logs/query.log"));
    EXPECT_EQ(path_make_parent_dirs("query.log", err, &created), 0);
    EXPECT_EQ(created, 0);
    // A relative path is created from the working directory, not silently skipped.
    char *cwd = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(t.path.c_str()), 0);
    EXPECT_EQ(path_make_dirs("rel/inner", err, &created), 0);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(path_make_dirs("single", err, &created), 0);
    EXPECT_EQ(created, 1);
    ASSERT_EQ(chdir(cwd), 0);
    std::free(cwd);
    EXPECT_TRUE(is_dir(t.path + "/rel/inner"));
    EXPECT_TRUE(is_dir(t.path + "/single"));
}

TEST(Paths, FileInTheWayAndUncreatableDirectory) {
    TempDir t;
    const std::string file = t.path + "/plain";
    std::FILE *f = std::fopen(file.c_str(), "w");
    std::fputs("12345", f);
    std::fclose(f);
    ErrorObject err;
    int created = 0;
    EXPECT_EQ(path_make_dirs((file + "/sub").c_str(), err, &created), ERR_NOT_A_DIRECTORY);
    EXPECT_EQ(err.text(ERRFMT_NO_NUMBER), "The path " + file + " is not a directory, but was expected to be.");
    path_status st{};
    ASSERT_EQ(path_stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.type, PATH_REGULAR);
    EXPECT_EQ(st.size, 5);
    EXPECT_GT(st.modified, 1600000000);
    EXPECT_EQ(path_stat((t.path + "/missing").c_str(), &st), -1);
    EXPECT_EQ(st.type, PATH_NONE);

    if (geteuid() != 0) {
        ASSERT_EQ(mkdir((t.path + "/locked").c_str(), 0500), 0);
        EXPECT_EQ(path_make_dirs((t.path + "/locked/sub").c_str(), err, &created), ERR_CANNOT_CREATE_DIRECTORY);
        EXPECT_EQ(err.text(ERRFMT_NO_NUMBER),
                  "Cannot create directory " + t.path + "/locked/sub: System error: E13: Permission denied");
        EXPECT_EQ(errobj_has_number(err, ERR_SYSTEM), 1);
        chmod((t.path + "/locked").c_str(), 0700);
    }
}

TEST(Paths, FiletimeConversion) {
    EXPECT_EQ(filetime_to_unix_seconds(116444736000000000LL), 0);
    EXPECT_EQ(filetime_to_unix_seconds(116444736000000000LL + 10000000LL * 86400), 86400);
}
