#include "sdl/sdl_gen.hpp"
#include "sdl/sdl_tag.hpp"

#include "sdl_test_util.hpp"

#include <gtest/gtest.h>

using namespace Vantrel;
using namespace Vantrel::SDL;
using sdl_test::error_of;

TEST(SDLTagWriter, OneLineTag) {
    SDLTag tag("a");
    tag.add_value(SDLValue(Origin(), 1));
    tag.add_value(SDLValue(Origin(), "x"));
    tag.set_attribute(SDLAttribute("k", SDLValue(true)));
    EXPECT_EQ(tag.to_string(0, false), "a 1 \"x\" k=true\n");
    EXPECT_EQ(tag.to_string(2, false), "  a 1 \"x\" k=true\n");
}

TEST(SDLTagWriter, AnonymousTagStartsWithItsValue) {
    SDLTag tag;
    tag.add_value(SDLValue(Origin(), 5));
    EXPECT_EQ(tag.to_string(4, false), "    5\n");
}

TEST(SDLTagWriter, NestedLayoutTwoSpacesPerLevel) {
    SDLTag root("root");
    root.set_comments("# top\n\n");
    SDLTag child("child");
    child.add_value(SDLValue(Origin(), "tab\there"));
    SDLTag grandchild("leaf");
    grandchild.set_attribute(SDLAttribute("n", SDLValue(Origin(), 2.5)));
    grandchild.set_comments("// note\n");
    child.add_child(std::move(grandchild));
    child.set_trailing_comments("-- end of child\n");
    root.add_child(std::move(child));
    root.add_child(SDLTag("empty"));
    EXPECT_EQ(root.to_string(0, false),
              "# top\n"
              "\n"
              "root {\n"
              "  child \"tab\\there\" {\n"
              "    // note\n"
              "    leaf n=2.500\n"
              "    -- end of child\n"
              "  }\n"
              "  empty\n"
              "}\n");
    EXPECT_EQ(root.to_string(0, true),
              "root {\n"
              "  child \"tab\\there\" {\n"
              "    leaf n=2.500\n"
              "  }\n"
              "  empty\n"
              "}\n");
}

TEST(SDLTagWriter, TrailingCommentsAlone) {
    SDLTag tag("t");
    tag.set_trailing_comments("# only\n");
    EXPECT_EQ(tag.to_string(0, false), "t {\n  # only\n}\n");
    EXPECT_EQ(tag.to_string(0, true), "t\n");
}

TEST(SDLTagWriter, CommentsIndentedButBlankLinesStayEmpty) {
    SDLTag tag("t");
    tag.set_comments("# one\n\n# two\n");
    EXPECT_EQ(tag.to_string(2, false), "  # one\n\n  # two\n  t\n");
}

TEST(SDLTagWriter, TagWithoutNameOrValueIsRefused) {
    SDLTag tag;
    tag.set_attribute(SDLAttribute("k", SDLValue(true)));
    EXPECT_EQ(error_of([&] { tag.to_string(0, false); }), "[internal error] Assertion failed: !first");
}

TEST(SDLTag, SetComments) {
    SDLTag tag("t");
    EXPECT_EQ(error_of([&] { tag.set_comments("# no newline"); }),
              "[internal error] Assertion failed: comments.empty() || comments.back() == '\\n'");
    tag.set_comments("");
    tag.set_comments("# c\n");
    EXPECT_EQ(tag.comments(), "# c\n");
}

TEST(SDLTag, Attributes) {
    SDLTag tag("t");
    tag.set_attribute(SDLAttribute("a", SDLValue(Origin(), 1)));
    tag.set_attribute(SDLAttribute("b", SDLValue(Origin(), 2)));
    tag.set_attribute(SDLAttribute("c", SDLValue(Origin(), 3)));
    tag.set_attribute(SDLAttribute("a", SDLValue(Origin(), 4)));
    EXPECT_EQ(tag.to_string(0, false), "t b=2 c=3 a=4\n");
    EXPECT_EQ(tag.find_attribute("a")->integer_value(), 4);
    EXPECT_EQ(tag.find_attribute("A"), nullptr); // names compare exactly
    tag.remove_attribute("c");
    tag.remove_attribute("missing");
    EXPECT_EQ(tag.to_string(0, false), "t b=2 a=4\n");
}

TEST(SDLTag, ValuesAndChildrenByIndex) {
    SDLTag tag("t");
    tag.add_value(SDLValue(Origin(), 1));
    tag.set_value(0, SDLValue(Origin(), "one"));
    tag.add_child(SDLTag("b"));
    tag.insert_child(0, SDLTag("a"));
    tag.insert_child(2, SDLTag("c"));
    tag.set_child(1, SDLTag("B"));
    EXPECT_EQ(tag.to_string(0, true), "t \"one\" {\n  a\n  B\n  c\n}\n");
}

TEST(SDLTag, CopiesAreDeepSharedHandlesAreNot) {
    SDLTag tag("t");
    tag.add_child(SDLTag("child"));
    SDLTag copy(tag);
    copy.add_child(SDLTag("more"));
    SDLTag(copy.children()[0].data()).add_value(SDLValue(Origin(), 1));
    EXPECT_EQ(tag.to_string(0, true), "t {\n  child\n}\n");
    EXPECT_EQ(copy.to_string(0, true), "t {\n  child 1\n  more\n}\n");

    SDLTag assigned;
    assigned = tag;
    assigned.add_value(SDLValue(Origin(), 2));
    EXPECT_EQ(tag.values().size(), 0u);
    assigned = assigned;
    EXPECT_EQ(assigned.values().size(), 1u);

    SDLTag shared(tag.data());
    shared.add_value(SDLValue(Origin(), 3));
    EXPECT_EQ(tag.values().size(), 1u);
}

TEST(SDLGen, BuildsATreeAndReleasesOnce) {
    Origin origin("gen.sdl", 4, 0);
    SDLGen root(origin, "reply");
    root.add_value("text").add_value(std::int64_t(7)).set_attribute("ok", SDLValue(true));
    SDLGen child = root.add_tag("row");
    child.add_value(1).add_value(2);
    SDLGen other = root.add_tag(Origin("x.sdl", 9, 0), "other");
    child.set_attribute("n", SDLValue(Origin(), 3));
    EXPECT_EQ(error_of([&] { child.release(); }), "[internal error] tag not owned");

    SDLTag tag = root.release();
    EXPECT_EQ(tag.to_string(0, false), "reply \"text\" 7 ok=true {\n  row 1 2 n=3\n  other\n}\n");
    EXPECT_EQ(tag.origin(), origin);
    EXPECT_EQ(tag.children()[0].origin(), origin);
    EXPECT_EQ(tag.children()[1].origin(), Origin("x.sdl", 9, 0));
    EXPECT_EQ(tag.attributes()[0].origin(), origin);
    EXPECT_EQ(error_of([&] { root.release(); }), "[internal error] tag not owned");

    // The released tag shares the builder's data.
    root.add_value("late");
    EXPECT_EQ(tag.values().size(), 3u);
}
