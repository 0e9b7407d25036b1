#include "common/vantrel_error.hpp"

#include <gtest/gtest.h>

using namespace Vantrel;

TEST(Origin, TextForm) {
    struct Case { Origin origin; const char *text; };
    const Case cases[] = {
        {{"a.sdl", 3, 4}, "a.sdl:3:4"},
        {{"a.sdl", 3, 0}, "a.sdl:3"},
        {{"a.sdl", 0, 7}, "a.sdl"},
        {{"", 3, 4}, "<generated>:3:4"},
        {{}, "<generated>"},
    };
    for (const auto &c : cases) EXPECT_EQ(c.origin.to_string(), c.text);
}

TEST(Origin, Parse) {
    struct Case { const char *text; Origin expected; };
    const Case cases[] = {
        {"a.sdl:3", {"a.sdl", 3, 0}},
        {"a.sdl:x:5", {"a.sdl", 0, 5}},
        {"a.sdl:3:4:9", {"a.sdl", 3, 4}},
        {"", {}},
        {"a.sdl::4", {"a.sdl", 0, 4}},
        {"C:\\x.sdl:3:4", {"C", 0, 3}},
    };
    for (const auto &c : cases) EXPECT_EQ(Origin::parse(c.text), c.expected) << c.text;
}

TEST(Origin, WithOrigin) {
    EXPECT_EQ(with_origin(Origin("", 3, 4), "msg"), "msg");
    EXPECT_EQ(with_origin(Origin("a.sdl", 3, 4), "msg"), "a.sdl:3:4: msg");
}

TEST(SourceLocation, FileNamePart) {
    EXPECT_EQ(source_location("c:\\x\\y/z/f.cpp", 12), "f.cpp:12");
    EXPECT_EQ(source_location("c:\\x\\y\\f.cpp", 7), "f.cpp:7");
    EXPECT_EQ(source_location("f.cpp", -3), "f.cpp:-3");
}

TEST(VantrelError, PlainErrorDescribesEmpty) {
    VantrelError e(Origin("a.sdl", 1, 2), "bad");
    EXPECT_EQ(e.describe(), "");
    EXPECT_EQ(e.full_message(), "a.sdl:1:2: bad");
    EXPECT_EQ(VantrelError("bad").full_message(), "bad");
}

TEST(VantrelError, CauseChainAndContext) {
    VantrelError c(Origin("c.sdl", 3, 0), "C");
    c.add_context("c-context");
    VantrelError b(Origin("b.sdl", 2, 1), "B", c);
    b.add_context("b-context");
    VantrelError a("A", b);
    a.add_context("a1");
    a.add_context("a2");
    EXPECT_EQ(a.describe(), "a1\na2\nCaused by b.sdl:2:1: B\nb-context\nCaused by c.sdl:3: C\nc-context\n");
}

TEST(VantrelError, ReissueUnderNewOrigin) {
    VantrelError inner(Origin("x", 1, 1), "inner text");
    VantrelError outer(Origin("y", 2, 2), inner);
    EXPECT_STREQ(outer.what(), "inner text");
    ASSERT_NE(outer.cause(), nullptr);
    EXPECT_EQ(outer.cause()->full_message(), "x:1:1: inner text");
}

TEST(VantrelError, CopyIsDeepAndSlicesCause) {
    InternalError internal("boom", "f.cpp:1", "void f()");
    VantrelError e(Origin(), "outer", internal);
    VantrelError copy = e;
    ASSERT_NE(copy.cause(), e.cause());
    // The cause is held as a plain VantrelError: no stack trace in its description.
    EXPECT_EQ(copy.cause()->describe(), "Source: f.cpp:1\n");
    EXPECT_EQ(copy.describe(), "Caused by [internal error] boom\nSource: f.cpp:1\n");
}

TEST(InternalError, ContextLine) {
    EXPECT_EQ(InternalError("m", "f.cpp:3", "void g()").context(), std::vector<std::string>{"Source: f.cpp:3"});
    EXPECT_EQ(InternalError("m", "", "void g()").context(), std::vector<std::string>{"Function: void g()"});
    EXPECT_TRUE(InternalError("m", "", "").context().empty());
    EXPECT_STREQ(InternalError("m").what(), "[internal error] m");
}

TEST(Assertion, MessageAndType) {
    try {
        int x = 1;
        VANTREL_ASSERT(x == 2);
        FAIL();
    } catch (const AssertionFailureError &e) {
        EXPECT_STREQ(e.what(), "[internal error] Assertion failed: x == 2");
        ASSERT_EQ(e.context().size(), 1u);
        EXPECT_EQ(e.context()[0].rfind("Source: vantrel_error_test.cpp:", 0), 0u);
    }
}

TEST(Unreachable, Throws) {
    try {
        unreachable();
        FAIL();
    } catch (const InternalError &e) {
        EXPECT_STREQ(e.what(), "[internal error] Unreachable");
    }
}

TEST(InternalError, ReportEndsWithBlankLine) {
    InternalError e("m", "f.cpp:3", "");
    testing::internal::CaptureStderr();
    e.report();
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out.rfind("ERROR: [internal error] m\n  Source: f.cpp:3\n", 0), 0u);
    EXPECT_EQ(out.substr(out.size() - 3), "  \n");
}

TEST(ErrnoMessage, KnownNumber) { EXPECT_EQ(errno_message(2), "No such file or directory"); }
