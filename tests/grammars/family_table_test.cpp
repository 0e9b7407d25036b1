// Families declared by a keyword table: levels by kind range, messages per cast form, classes
// not built yet, `visit` per level; and the grammar items and editing helpers that the plov
// grammar added to the framework (unbuilt and leading-value children, adding after the last
// child of a kind, setting values, attributes and value children).
#include "grammars/parameter_declaration.hpp"
#include "grammars/parameter_provision.hpp"
#include "grammars/safe_substitution.hpp"
#include "grammars/tag_class.hpp"

#include "sdl/sdl_parser.hpp"

#include "grammar_test_util.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

using namespace Vantrel;
using namespace Vantrel::Grammars;
using namespace Vantrel::SDL;

namespace {

// A small family tree, numbered in pre-order:
//   0 Shape (abstract)
//   1   Round (abstract)
//   2     Circle "circle"
//   3       OldCircle "old-circle" (deprecated form, accepted but not named by owning casts)
//   4     Oval "oval"              (not built)
//   5   Square "square"
class Circle;
class OldCircle;
class Square;

class Shape : public TagFamily<Shape> {
public:
    static constexpr std::uint32_t kind_number = 0;
    static constexpr KindRange kinds{0, 5};
    static constexpr const char *family_name = "Shape";
    using Members = std::tuple<Circle, OldCircle, Square>;
    static const FamilyTable<Shape> &family_table();
    static const TagGrammar &grammar() {
        static const TagGrammar grammar = TagGrammar().attribute("color", ValueType::string);
        return grammar;
    }
    using TagFamily::TagFamily;
};

class Round : public TagFamily<Round, Shape> {
public:
    static constexpr std::uint32_t kind_number = 1;
    static constexpr KindRange kinds{1, 4};
    static constexpr const char *family_name = "Round";
    using TagFamily::TagFamily;
};

class Circle : public TagClass<Circle, Round> {
public:
    static inline const std::string keyword = "circle";
    static constexpr std::uint32_t kind_number = 2;
    static const TagGrammar &grammar() {
        static const TagGrammar grammar = TagGrammar().value("radius", ValueType::number);
        return grammar;
    }
    using TagClass::TagClass;
};

class OldCircle : public TagClass<OldCircle, Circle> {
public:
    static inline const std::string keyword = "old-circle";
    static constexpr std::uint32_t kind_number = 3;
    static const TagGrammar &grammar() {
        static const TagGrammar grammar = TagGrammar().deprecated();
        return grammar;
    }
    using TagClass::TagClass;
};

class Square : public TagClass<Square, Shape> {
public:
    static inline const std::string keyword = "square";
    static constexpr std::uint32_t kind_number = 5;
    using TagClass::TagClass;
};

const FamilyTable<Shape> &Shape::family_table() {
    using Row = FamilyTable<Shape>::Row;
    static const FamilyTable<Shape> table(std::vector<Row>{
        built_row<Shape, Square>(),
        built_row<Shape, Circle>(),
        built_row<Shape, OldCircle>(false),
        unbuilt_row<Shape>("oval", 4),
    });
    return table;
}

// A parent that holds shapes, round ones at most once, a pending kind, lists and a setter target.
class Drawing : public TagClass<Drawing> {
public:
    static inline const std::string keyword = "drawing";
    static const TagGrammar &grammar() {
        static const TagGrammar grammar = TagGrammar()
                                              .child(Round::child_rule("round", Occurs::at_most_once))
                                              .child(Square::child_rule())
                                              .unbuilt_child("texture", Occurs::at_most_once)
                                              .leading_value_child("layer", ValueType::string);
        return grammar;
    }
    using TagClass::TagClass;

    void add_shape(std::unique_ptr<Shape> shape) { _add_child<Shape>(std::move(shape)); }
    void set_values(std::vector<SDLValue> values) { _set_values(std::move(values)); }
    void set_attribute(const std::string &name, std::optional<SDLValue> value) { _set_attribute(name, std::move(value)); }
    void set_value_child(const std::string &keyword, std::optional<SDLValue> value) {
        _set_value_child(keyword, std::move(value));
    }
};

using grammar_test::child_names;
using grammar_test::error_text;
using grammar_test::Report;

} // namespace

TEST(FamilyTable, LevelsTakeTheRowsOfTheirRange) {
    EXPECT_EQ(Shape::keywords(), (std::vector<std::string>{"square", "circle", "old-circle", "oval"}));
    EXPECT_EQ(Round::keywords(), (std::vector<std::string>{"circle", "old-circle", "oval"}));
    EXPECT_TRUE(Round::is_keyword("oval"));
    EXPECT_FALSE(Round::is_keyword("square"));
    EXPECT_FALSE(Shape::is_keyword("Circle"));
    EXPECT_EQ(Round::invalid_tag_message("square"), "Invalid tag 'square', expected one of: 'circle', 'old-circle', 'oval'");
    // The owning casts name the keywords without the deprecated form.
    EXPECT_EQ(Shape::family_table().invalid_tag_message("x", Shape::kinds, true),
              "Invalid tag 'x', expected one of: 'square', 'circle', 'oval'");
}

TEST(FamilyTable, CastsMakeTheRowsClassAndReportPerForm) {
    SDLDocument document = parse_sdl_string("circle 1\nold-circle 2\nsquare\ntriangle\noval\n", "t.sdl");
    const std::vector<SDLTag> &tags = document.tags();
    std::unique_ptr<Shape> circle = Shape::from_tag(tags[0]);
    EXPECT_EQ(circle->kind(), 2u);
    EXPECT_FALSE(circle->owned());
    std::unique_ptr<Round> old = Round::from_tag(tags[1]);
    EXPECT_EQ(old->kind(), 3u);
    EXPECT_NE(dynamic_cast<OldCircle *>(old.get()), nullptr);
    EXPECT_EQ(error_text([&] { Round::from_tag(tags[2]); }),
              "t.sdl:3: Invalid tag 'square', expected one of: 'circle', 'old-circle', 'oval'");
    EXPECT_EQ(error_text([&] { Shape::from_tag(tags[3]); }),
              "t.sdl:4: Invalid tag 'triangle', expected one of: 'square', 'circle', 'old-circle', 'oval'");
    EXPECT_EQ(error_text([&] { Shape::from_tag(SDLTag(tags[3])); }),
              "t.sdl:4: Invalid tag 'triangle', expected one of: 'square', 'circle', 'oval'");
    // The deprecated keyword is still accepted by the owning cast.
    std::unique_ptr<Shape> owned_old = Shape::from_tag(SDLTag(tags[1]));
    EXPECT_TRUE(owned_old->owned());
    EXPECT_EQ(owned_old->kind(), 3u);
    // A class that is not built yet: its keyword is known, its cast refuses.
    EXPECT_EQ(error_text([&] { Shape::from_tag(tags[4]); }), "t.sdl:5: Tag 'oval' is not supported yet");
    EXPECT_EQ(error_text([&] { Shape::from_tag(SDLTag(tags[4])); }), "t.sdl:5: Tag 'oval' is not supported yet");
}

TEST(FamilyTable, VisitServesTheMembersOfTheLevel) {
    SDLDocument document = parse_sdl_string("circle 1\nold-circle 2\nsquare\n", "t.sdl");
    std::vector<std::string> seen;
    for (const SDLTag &tag : document.tags()) {
        std::unique_ptr<Shape> shape = Shape::from_tag(tag);
        seen.push_back(shape->visit(Generic::overload{
            // One handler for a base serves its derived classes.
            [](const Circle &c) { return "circle " + std::to_string(c.kind()); },
            [](const Square &) { return std::string("square"); },
        }));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"circle 2", "circle 3", "square"}));
    // A level's visitor needs handlers for its own members only.
    std::unique_ptr<Round> round = Round::from_tag(document.tags()[1]);
    EXPECT_EQ(round->visit(Generic::overload{[](const OldCircle &) { return 1; }, [](const Circle &) { return 2; }}), 1);
}

TEST(FamilyTable, ChildrenOfTableFamiliesAndUnbuiltKinds) {
    SDLDocument document = parse_sdl_string(
        "drawing {\n"
        "  circle \"big\" color=1\n"
        "  old-circle 2\n"
        "  oval\n"
        "  square color=\"red\" size=1\n"
        "  texture\n"
        "  texture 1\n"
        "  layer\n"
        "  layer 5 \"more\" x=1 {\n"
        "    anything\n"
        "  }\n"
        "  layer \"top\"\n"
        "  triangle\n"
        "}\n",
        "t.sdl");
    grammar_test::expect_validation(*Drawing::from_tag(document.tags()[0]), false, std::vector<Report>{
                           {'E', "Invalid type for 'color' attribute, expected string but got integer", "t.sdl:2"},
                           {'E', "Invalid type for 'radius' value, expected a number but got string", "t.sdl:2"},
                           {'W', "Tag 'old-circle' is deprecated", "t.sdl:3"},
                           {'W', "Duplicate 'round' tag", "t.sdl:3"},
                           {'E', "Tag 'oval' is not supported yet", "t.sdl:4"},
                           {'W', "Duplicate 'round' tag", "t.sdl:4"},
                           {'W', "Unexpected attribute 'size' for 'square'", "t.sdl:5:22"},
                           {'E', "Tag 'texture' is not supported yet", "t.sdl:6"},
                           {'E', "Tag 'texture' is not supported yet", "t.sdl:7"},
                           {'W', "Duplicate 'texture' tag", "t.sdl:7"},
                           {'E', "Not enough values for 'layer' tag", "t.sdl:8"},
                           {'E', "Invalid type for 'layer' tag, expected string but got integer", "t.sdl:1"},
                           {'W', "Unexpected tag 'triangle' for 'drawing'", "t.sdl:13"},
                       });
}

TEST(FamilyTable, AddAfterTheLastChildOfTheKind) {
    std::unique_ptr<Drawing> drawing = Drawing::from_tag(SDLTag("drawing"));
    drawing->add_shape(Shape::from_tag(SDLTag("square")));
    EXPECT_EQ(child_names(drawing->sdl()), "square");
    drawing->set_value_child("layer", SDLValue(Origin(), "l"));
    drawing->add_shape(Shape::from_tag(SDLTag("circle")));
    EXPECT_EQ(child_names(drawing->sdl()), "square,circle,layer:l");
    // A view cannot be added.
    SDLTag shared("circle");
    EXPECT_EQ(error_text([&] { drawing->add_shape(Shape::from_tag(shared)); }), "[internal error] sdl not owned");
}

TEST(FamilyTable, SettersOfValuesAttributesAndValueChildren) {
    SDLDocument document = parse_sdl_string("drawing 1 2 a=1 {\n  layer \"x\"\n  square\n  layer \"y\"\n}\n", "t.sdl");
    std::unique_ptr<Drawing> drawing = Drawing::from_tag(SDLTag(document.tags()[0]));
    drawing->set_values({SDLValue(Origin(), "only")});
    drawing->set_attribute("a", std::nullopt);
    drawing->set_attribute("b", SDLValue(Origin(), true));
    drawing->set_value_child("layer", SDLValue(Origin(), "z"));
    EXPECT_EQ(drawing->to_string(), "drawing \"only\" b=true {\n  layer \"z\"\n  square\n}\n");
    drawing->set_value_child("layer", std::nullopt);
    drawing->set_value_child("note", SDLValue(Origin(), "n"));
    EXPECT_EQ(child_names(drawing->sdl()), "square,note:n");
}

TEST(ApplyPath, RelativePathsFromADirectoryInsideTheProject) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("vantrel-apply-path-" + std::to_string(::getpid()));
    fs::create_directories(root / "plans");
    Logger logger{Logger::Sink()};
    ParameterContext context(nullptr, {}, nullptr, UserProperties(), logger);
    context.set_value(Name("f"), "t.txt");
    const Origin origin("o.sdl", 3, 0);
    EXPECT_EQ(apply_path(context, origin, "$(f)", root, root / "plans"), fs::canonical(root) / "plans" / "t.txt");
    EXPECT_EQ(apply_path(context, origin, "$(f)", root, "plans"), fs::canonical(root) / "plans" / "t.txt");
    EXPECT_EQ(apply_path(context, origin, "../top.txt", root, root / "plans"), fs::canonical(root) / "top.txt");
    EXPECT_EQ(error_text([&] { apply_path(context, origin, "../../etc/passwd", root, root / "plans"); }),
              "o.sdl:3: Path \"" + (root / "plans" / "../../etc/passwd").string() +
                  "\" lies outside the project directory");
    EXPECT_EQ(error_text([&] { apply_path(context, origin, "/etc/passwd", root, root / "plans"); }),
              "o.sdl:3: Path \"/etc/passwd\" lies outside the project directory");
    fs::remove_all(root);
}
