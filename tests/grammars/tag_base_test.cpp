#include "grammars/tag_base.hpp"

#include "sdl/sdl_parser.hpp"

#include <gtest/gtest.h>

using namespace Vantrel;
using namespace Vantrel::Grammars;
using namespace Vantrel::SDL;

namespace {

// A small tag class of the kind the grammars define: "column" with a required "name" attribute;
// unknown attributes are warnings.
class ColumnTag : public TagBase {
public:
    using TagBase::TagBase;

    static std::unique_ptr<ColumnTag> create(const std::string &name) {
        SDLTag tag("column");
        tag.set_attribute(SDLAttribute("name", SDLValue(Origin(), name)));
        auto ret = std::make_unique<ColumnTag>(std::move(tag), TakeOwnership{});
        VANTREL_ASSERT(ret->try_validate(Vantrel::Grammars::TagLogger(nullptr, nullptr)));
        return ret;
    }

    bool try_validate(const TagLogger &logger) const override {
        bool valid = true;
        for (const SDLAttribute &attribute : tag().attributes()) {
            if (attribute.name() != "name") logger.warning(attribute.origin(), "Unknown attribute '" + attribute.name() + "'");
        }
        const SDLValue *name = tag().find_attribute("name");
        if (!name) {
            logger.error(tag().origin(), "Missing attribute 'name'");
            valid = false;
        } else if (name->type() != SDLValueType::SDL_STRING) {
            logger.error(name->origin(), "Attribute 'name' must be a string");
            valid = false;
        }
        return valid;
    }

    std::unique_ptr<TagBase> do_new() const override {
        return std::make_unique<ColumnTag>(SDLTag(tag()), TakeOwnership{});
    }
};

std::string error_text(const std::function<void()> &f) {
    try {
        f();
    } catch (const VantrelError &e) {
        return e.full_message();
    }
    return "no error";
}

} // namespace

TEST(TagBase, ReleaseOnceFromABuiltObject) {
    auto column = ColumnTag::create("amount");
    EXPECT_TRUE(column->owned());
    SDLTag released = column->release();
    EXPECT_FALSE(column->owned());
    EXPECT_EQ(released.data(), column->tag().data()); // the same data, handed on
    EXPECT_EQ(error_text([&] { column->release(); }), "[internal error] sdl not owned");
    // The object keeps its handle after release.
    EXPECT_STREQ(column->tag().find_attribute("name")->string_value(), "amount");
}

TEST(TagBase, ViewOfAParsedTagCannotRelease) {
    SDLDocument document = parse_sdl_string("column name=\"x\"\n", "g.sdl");
    ColumnTag view(document.tags()[0]);
    EXPECT_FALSE(view.owned());
    EXPECT_EQ(view.tag().data(), document.tags()[0].data());
    EXPECT_EQ(error_text([&] { view.release(); }), "[internal error] sdl not owned");
}

TEST(TagBase, DoNewCopiesTheTagDeeply) {
    SDLDocument document = parse_sdl_string("column name=\"x\" {\n  child\n}\n", "g.sdl");
    ColumnTag view(document.tags()[0]);
    std::unique_ptr<TagBase> copy = view.do_new();
    EXPECT_TRUE(copy->owned());
    EXPECT_NE(copy->tag().data(), view.tag().data());
    SDLTag handle = copy->release();
    handle.add_child(SDLTag("more"));
    handle.set_attribute(SDLAttribute("name", SDLValue(Origin(), "y")));
    EXPECT_EQ(document.tags()[0].children().size(), 1u);
    EXPECT_STREQ(document.tags()[0].find_attribute("name")->string_value(), "x");
    EXPECT_EQ(copy->to_string(), "column name=\"y\" {\n  child\n  more\n}\n");
}

TEST(TagBase, DestroyingAViewLeavesTheTreeIntact) {
    SDLDocument document = parse_sdl_string("# note\ncolumn name=\"x\"\n", "g.sdl");
    long before = document.tags()[0].data().use_count();
    {
        ColumnTag view(document.tags()[0]);
        EXPECT_EQ(document.tags()[0].data().use_count(), before + 1);
    }
    EXPECT_EQ(document.tags()[0].data().use_count(), before);
    EXPECT_EQ(document.tags()[0].to_string(0, false), "# note\ncolumn name=\"x\"\n");
}

TEST(TagBase, ToStringKeepsComments) {
    SDLDocument document = parse_sdl_string("# note\ncolumn name=\"x\"\n", "g.sdl");
    EXPECT_EQ(ColumnTag(document.tags()[0]).to_string(), "# note\ncolumn name=\"x\"\n");
}

TEST(TagBase, ValidateThrowsTheFirstErrorAndPassesWarnings) {
    SDLDocument document = parse_sdl_string("column extra=1 name=2\ncolumn other=1\n", "g.sdl");
    std::vector<std::string> warnings;
    auto collect = [&](const Origin &origin, const std::string &message) {
        warnings.push_back(origin.to_string() + ": " + message);
    };
    try {
        ColumnTag(document.tags()[0]).validate(collect);
        ADD_FAILURE();
    } catch (const SDLError &e) {
        EXPECT_EQ(e.full_message(), "g.sdl:1:21: Attribute 'name' must be a string");
    }
    EXPECT_EQ(warnings, std::vector<std::string>{"g.sdl:1:8: Unknown attribute 'extra'"});
    // An empty warning callback still throws on the first error.
    EXPECT_EQ(error_text([&] { ColumnTag(document.tags()[1]).validate(nullptr); }),
              "g.sdl:2: Missing attribute 'name'");
    // A valid tag passes.
    SDLDocument good = parse_sdl_string("column name=\"ok\"\n", "g.sdl");
    EXPECT_NO_THROW(ColumnTag(good.tags()[0]).validate(nullptr));
}

TEST(TagBase, BuilderChecksItsResult) {
    // The builder's check runs the validation with a logger of two null callbacks; a failing
    // result is an assertion failure with the condition's text.
    struct Broken : ColumnTag {
        using ColumnTag::ColumnTag;
        bool try_validate(const TagLogger &) const override { return false; }
    };
    auto build = [] {
        auto ret = std::make_unique<Broken>(SDLTag("column"), TagBase::TakeOwnership{});
        VANTREL_ASSERT(ret->try_validate(Vantrel::Grammars::TagLogger(nullptr, nullptr)));
    };
    EXPECT_EQ(error_text(build),
              "[internal error] Assertion failed: ret->try_validate(Vantrel::Grammars::TagLogger(nullptr, nullptr))");
}
