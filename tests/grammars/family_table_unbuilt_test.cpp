// What a keyword table does with a keyword whose class is not built: the document's fault by
// default ("not supported yet"), an internal error for tables that say so (the DFG families').
#include "grammars/tag_class.hpp"

#include "sdl/sdl_parser.hpp"

#include "grammar_test_util.hpp"

#include <gtest/gtest.h>

using namespace Vantrel;
using namespace Vantrel::Grammars;
using namespace Vantrel::SDL;

namespace {

class Thing : public TagFamily<Thing> {
public:
    static constexpr std::uint32_t kind_number = 0;
    static constexpr KindRange kinds{0, 2};
    static constexpr const char *family_name = "Thing";
    using Members = std::tuple<>;
    static const FamilyTable<Thing> &family_table();
    using TagFamily::TagFamily;
};

FamilyTable<Thing> table_with(FamilyTable<Thing>::Unbuilt unbuilt) {
    return FamilyTable<Thing>({unbuilt_row<Thing>("later", 1), unbuilt_row<Thing>("other", 2)}, unbuilt);
}

const FamilyTable<Thing> &Thing::family_table() {
    static const FamilyTable<Thing> table = table_with(FamilyTable<Thing>::Unbuilt::not_supported);
    return table;
}

TEST(FamilyTableUnbuilt, ByPolicy) {
    SDLDocument document = parse_sdl_string("x {\n  later\n}\n", "t.sdl");
    const SDLTag &later = document.tags()[0].children()[0];
    const KindRange all{0, 2};
    std::vector<grammar_test::Report> reports;

    const FamilyTable<Thing> reported = table_with(FamilyTable<Thing>::Unbuilt::not_supported);
    EXPECT_EQ(grammar_test::error_text([&] { reported.view_cast<Thing>(later, all); }),
              "t.sdl:2: Tag 'later' is not supported yet");
    EXPECT_EQ(grammar_test::error_text([&] { reported.owning_cast<Thing>(SDLTag(later), all); }),
              "t.sdl:2: Tag 'later' is not supported yet");
    EXPECT_FALSE(reported.validate(later, grammar_test::collecting(reports), all));
    EXPECT_EQ(reports, (std::vector<grammar_test::Report>{{'E', "Tag 'later' is not supported yet", "t.sdl:2"}}));

    reports.clear();
    const FamilyTable<Thing> internal = table_with(FamilyTable<Thing>::Unbuilt::internal_error);
    EXPECT_EQ(grammar_test::error_text([&] { internal.view_cast<Thing>(later, all); }),
              "[internal error] No tag class for 'later' yet");
    EXPECT_EQ(grammar_test::error_text([&] { internal.owning_cast<Thing>(SDLTag(later), all); }),
              "[internal error] No tag class for 'later' yet");
    EXPECT_EQ(grammar_test::error_text([&] { internal.validate(later, grammar_test::collecting(reports), all); }),
              "[internal error] No tag class for 'later' yet");
    EXPECT_TRUE(reports.empty());
    // The keyword tests and messages do not depend on the policy.
    EXPECT_TRUE(internal.accepts("later", all));
    EXPECT_EQ(grammar_test::error_text([&] { internal.view_cast<Thing>(document.tags()[0], all); }),
              "t.sdl:1: Invalid tag 'x', expected one of: 'later', 'other'");
    // The family's own casts use its table.
    EXPECT_TRUE(Thing::is_keyword("other"));
    EXPECT_EQ(grammar_test::error_text([&] { Thing::from_tag(later); }), "t.sdl:2: Tag 'later' is not supported yet");
}

} // namespace
