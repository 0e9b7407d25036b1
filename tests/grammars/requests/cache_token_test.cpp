// Freshness tokens: builders, accessors and setters, the round trip of a token built as the
// freshness record builds it, and the day number "today" holds, checked against Python.
#include "request_test_util.hpp"

#include "../../types/python_oracle.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

using namespace request_test;

TEST(CacheToken, CreateWithoutDateDependency) {
    std::unique_ptr<Token> token = Token::create(-1);
    EXPECT_TRUE(token->owned());
    EXPECT_EQ(token->to_string(), "token {\n  today -1\n  files\n  local-files\n}\n");
    EXPECT_EQ(token->today(), -1);
    EXPECT_EQ(token->files()->string_values(), std::vector<std::string>{});
    EXPECT_EQ(token->local_files()->string_values(), std::vector<std::string>{});
    EXPECT_EQ(token->stale_after(), std::nullopt);
    EXPECT_TRUE(token->globs().empty());
    std::vector<Report> reports;
    EXPECT_TRUE(token->try_validate(collecting(reports)));
    EXPECT_TRUE(reports.empty());
}

TEST(CacheToken, BuildersAndOrigins) {
    const Origin at("f.sdl", 3, 4);
    EXPECT_EQ(Files::create(at)->sdl().origin().to_string(), "f.sdl:3:4");
    EXPECT_EQ(LocalFiles::create()->sdl().origin().to_string(), "<generated>");
    std::unique_ptr<Glob> glob = Glob::create("/p", "*.csv");
    EXPECT_EQ(glob->to_string(), "glob \"/p\" \"*.csv\"\n");
    EXPECT_EQ(glob->ref_path(), "/p");
    EXPECT_EQ(glob->glob_text(), "*.csv");
    EXPECT_TRUE(glob->results().empty());
}

// The record's files, local files, expiry and two globs, written, parsed, cast with the owning
// cast and validated silently: the same text and values.
TEST(CacheToken, RoundTripAsTheFreshnessRecordBuildsIt) {
    std::unique_ptr<Token> token = Token::create(60310);
    auto files = Files::create();
    files->add_file("_lfsf1 \"/p/a.ledra\" 1700000000 -1");
    files->add_file("_lfsf1 \"/p/b.ledra\" 1700000001 1700000002");
    token->set_files(files);
    auto local_files = LocalFiles::create();
    local_files->add_file("_lfsf1 \"/tmp/c\" 5 -1");
    token->set_local_files(local_files);
    token->set_stale_after(1700003600);
    auto first = Glob::create("/p/data", "*.csv");
    first->add_result("/p/data/a.csv");
    first->add_result("/p/data/b.csv");
    token->add_glob(std::move(first));
    token->add_glob(Glob::create("/p/more", "x?"));
    const std::string text = token->to_string();
    EXPECT_EQ(text, "token {\n"
                    "  today 60310\n"
                    "  files \"_lfsf1 \\\"/p/a.ledra\\\" 1700000000 -1\" "
                    "\"_lfsf1 \\\"/p/b.ledra\\\" 1700000001 1700000002\"\n"
                    "  local-files \"_lfsf1 \\\"/tmp/c\\\" 5 -1\"\n"
                    "  stale-after 1700003600\n"
                    "  glob \"/p/data\" \"*.csv\" \"/p/data/a.csv\" \"/p/data/b.csv\"\n"
                    "  glob \"/p/more\" \"x?\"\n"
                    "}\n");
    // The objects given to the setters view the inserted tags.
    EXPECT_FALSE(files->owned());
    EXPECT_EQ(files->string_values().size(), 2u);

    SDLDocument document = parse_sdl_string(text, "freshness token");
    ASSERT_EQ(document.tags().size(), 1u);
    std::unique_ptr<Token> read = Token::from_tag(SDLTag(document.tags()[0]));
    EXPECT_TRUE(read->owned());
    // Valid with no report at all: a warning would fail here too (the throwing form included).
    grammar_test::expect_validation(*read, true, {});
    EXPECT_EQ(read->sdl().origin().to_string(), "freshness token:1");
    EXPECT_EQ(read->to_string(), text);
    EXPECT_EQ(read->today(), 60310);
    EXPECT_EQ(read->stale_after(), 1700003600);
    EXPECT_EQ(read->files()->string_values(), (std::vector<std::string>{"_lfsf1 \"/p/a.ledra\" 1700000000 -1",
                                                                        "_lfsf1 \"/p/b.ledra\" 1700000001 1700000002"}));
    EXPECT_EQ(read->local_files()->string_values(), std::vector<std::string>{"_lfsf1 \"/tmp/c\" 5 -1"});
    std::vector<std::unique_ptr<Glob>> globs = read->globs();
    ASSERT_EQ(globs.size(), 2u);
    EXPECT_EQ(globs[0]->ref_path(), "/p/data");
    EXPECT_EQ(globs[0]->glob_text(), "*.csv");
    EXPECT_EQ(globs[0]->results(), (std::vector<std::string>{"/p/data/a.csv", "/p/data/b.csv"}));
    EXPECT_EQ(globs[1]->ref_path(), "/p/more");
    EXPECT_TRUE(globs[1]->results().empty());
}

TEST(CacheToken, OwningCastOfAnotherTagAndMissingTag) {
    EXPECT_EQ(error_text([] { Token::from_tag(parse_tag("glob \"a\" \"b\"\n")); }),
              "t.sdl:1: Invalid tag 'glob', expected 'token'");
    // A text without tags gives a document without tags: the reader reports "Missing tag".
    EXPECT_TRUE(parse_sdl_string("// nothing\n", "freshness token").tags().empty());
}

TEST(CacheToken, SetFilesReplacesBothWhereTheFirstStood) {
    SDLTag tag = parse_tag("token {\n  files \"a\"\n  today 1\n  files \"b\"\n  local-files\n}\n");
    std::unique_ptr<Token> token = Token::from_tag(tag);
    std::vector<Report> reports;
    EXPECT_TRUE(token->try_validate(collecting(reports)));
    EXPECT_EQ(reports, (std::vector<Report>{{'W', "Duplicate 'files' tag", "t.sdl:4"}}));
    EXPECT_EQ(token->files()->string_values(), std::vector<std::string>{"a"});
    auto files = Files::create();
    files->add_file("new");
    token->set_files(files);
    EXPECT_EQ(child_names(tag), "files:new,today,local-files");
    // A token without local-files gets them at the end.
    std::unique_ptr<Token> bare = Token::from_tag(parse_tag("token {\n  today 1\n  files\n}\n"));
    bare->set_local_files(LocalFiles::create());
    EXPECT_EQ(child_names(bare->sdl()), "today,files,local-files");
    // Setters need an object that owns its tag.
    const SDLTag other = parse_tag("files\n");
    std::unique_ptr<Files> view = Files::from_tag(other);
    EXPECT_EQ(error_text([&] { token->set_files(view); }), "[internal error] sdl not owned");
}

TEST(CacheToken, AddGlobLandsAfterTheLastGlob) {
    // Without globs: at the end.
    std::unique_ptr<Token> token = Token::create(1);
    token->add_glob(Glob::create("/a", "*"));
    EXPECT_EQ(child_names(token->sdl()), "today,files,local-files,glob:/a");
    // With globs followed by other children: right after the last glob.
    std::unique_ptr<Token> mixed =
        Token::from_tag(parse_tag("token {\n  glob \"/x\" \"*\"\n  today 1\n  glob \"/y\" \"*\"\n  files\n  local-files\n}\n"));
    mixed->add_glob(Glob::create("/z", "*"));
    EXPECT_EQ(child_names(mixed->sdl()), "glob:/x,today,glob:/y,glob:/z,files,local-files");
    // An object that does not own its tag changes nothing.
    const SDLTag other = parse_tag("glob \"/v\" \"*\"\n");
    std::unique_ptr<Glob> view = Glob::from_tag(other);
    EXPECT_EQ(error_text([&] { mixed->add_glob(std::move(view)); }), "[internal error] sdl not owned");
    EXPECT_EQ(child_names(mixed->sdl()), "glob:/x,today,glob:/y,glob:/z,files,local-files");
}

TEST(CacheToken, SetStaleAfter) {
    std::unique_ptr<Token> token = Token::from_tag(
        parse_tag("token {\n  stale-after 5\n  today 1\n  stale-after 6\n  files\n  local-files\n}\n"));
    token->set_stale_after(7);
    EXPECT_EQ(child_names(token->sdl()), "stale-after,today,files,local-files");
    EXPECT_EQ(token->stale_after(), 7);
    // An empty optional only removes.
    token->set_stale_after(std::nullopt);
    EXPECT_EQ(child_names(token->sdl()), "today,files,local-files");
    EXPECT_EQ(token->stale_after(), std::nullopt);
    token->set_stale_after(8);
    EXPECT_EQ(child_names(token->sdl()), "today,files,local-files,stale-after");
}

TEST(CacheToken, AccessorsOnTagsThatDidNotValidate) {
    struct Row {
        const char *text;
        std::function<void(const Token &)> read;
        const char *error;
    };
    const std::vector<Row> rows = {
        {"token\n", [](const Token &t) { t.today(); }, "Invalid tag state"},
        {"token {\n  today\n}\n", [](const Token &t) { t.today(); }, "Assertion failed: child.values().size() == 1"},
        {"token {\n  today \"x\"\n}\n", [](const Token &t) { t.today(); },
         "Assertion failed: child.values()[i].type() == SDL::SDLValueType::SDL_INTEGER"},
        {"token {\n  stale-after 1 2\n}\n", [](const Token &t) { t.stale_after(); },
         "Assertion failed: child.values().size() == 1"},
        {"token {\n  stale-after true\n}\n", [](const Token &t) { t.stale_after(); },
         "Assertion failed: child.values()[i].type() == SDL::SDLValueType::SDL_INTEGER"},
        {"token\n", [](const Token &t) { t.files(); }, "Invalid tag state"},
        {"token\n", [](const Token &t) { t.local_files(); }, "Invalid tag state"},
        {"token {\n  glob\n}\n", [](const Token &t) { t.globs()[0]->ref_path(); },
         "Assertion failed: sdl().values().size() > 0"},
        {"token {\n  glob \"a\"\n}\n", [](const Token &t) { t.globs()[0]->glob_text(); },
         "Assertion failed: sdl().values().size() > 1"},
        {"token {\n  glob \"a\" \"b\" 3\n}\n", [](const Token &t) { t.globs()[0]->results(); },
         "Assertion failed: _type == SDLValueType::SDL_STRING"},
        {"token {\n  files 1\n}\n", [](const Token &t) { t.files()->string_values(); },
         "Assertion failed: _type == SDLValueType::SDL_STRING"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        std::unique_ptr<Token> token = Token::from_tag(parse_tag(row.text));
        EXPECT_NE(error_text([&] { row.read(*token); }).find(row.error), std::string::npos)
            << error_text([&] { row.read(*token); });
    }
}

// "today" holds the Modified Julian Day: checked against Python's proleptic Gregorian ordinal for
// every day of 1900-2100.
TEST(CacheToken, ModifiedJulianDayAgreesWithPython) {
    EXPECT_EQ(modified_julian_day(2000, 1, 1), 51544);
    EXPECT_EQ(modified_julian_day(1858, 11, 17), 0);
    VantrelTest::PythonOracle oracle("import datetime\n"
                                     "d = datetime.date(1900, 1, 1)\n"
                                     "while d.year <= 2100:\n"
                                     "    print(d.year, d.month, d.day, d.toordinal() - 678576)\n"
                                     "    d += datetime.timedelta(days=1)\n");
    ASSERT_NE(oracle.stream(), nullptr);
    int year = 0, month = 0, day = 0;
    long long expected = 0;
    std::size_t count = 0, mismatches = 0;
    while (std::fscanf(oracle.stream(), "%d %d %d %lld", &year, &month, &day, &expected) == 4) {
        ++count;
        if (modified_julian_day(year, month, day) != expected && ++mismatches <= 5)
            ADD_FAILURE() << year << "-" << month << "-" << day << ": " << modified_julian_day(year, month, day)
                          << " != " << expected;
    }
    EXPECT_EQ(oracle.finish(), 0);
    EXPECT_EQ(count, 73414u); // every day of 201 years
    EXPECT_EQ(mismatches, 0u);
}

TEST(CacheToken, LocalDayOfAGivenTime) {
    // 2000-01-01 12:00 UTC is 2000-01-02 in a zone 14 hours east of UTC and still 2000-01-01 12
    // hours west (POSIX zone strings count west as positive).
    const std::time_t noon = 946728000;
    const char *saved = std::getenv("TZ");
    const std::string restore = saved ? saved : "";
    struct Row {
        const char *zone;
        std::int64_t day;
    };
    for (const Row &row : {Row{"UTC0", 51544}, Row{"EAST-14", 51545}, Row{"WEST12", 51544}}) {
        ::setenv("TZ", row.zone, 1);
        ::tzset();
        EXPECT_EQ(local_modified_julian_day(noon), row.day) << row.zone;
    }
    ::setenv("TZ", "WEST12", 1);
    ::tzset();
    EXPECT_EQ(local_modified_julian_day(noon), 51544);     // 2000-01-01 00:00 there
    EXPECT_EQ(local_modified_julian_day(noon - 1), 51543); // 1999-12-31 23:59:59 there
    if (saved)
        ::setenv("TZ", restore.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}
