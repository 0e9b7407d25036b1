// Quickview commands and default selections: kinds, casts, accessors, builders and the placement
// of `set_typed`.
#include "request_test_util.hpp"

#include "grammars/quickviewer/quickview_command.hpp"

#include <gtest/gtest.h>

using namespace request_test;

TEST(QuickviewCommands, CastKinds) {
    struct Row {
        const char *text;
        std::uint32_t kind;
    };
    for (const Row &row : {Row{"all-values \"a\" force=true\n", 1}, Row{"last-value \"a\" force=true\n", 2},
                           Row{"range \"a\" force=true\n", 3}, Row{"values \"a\" force=true\n", 4}}) {
        const SDLTag tag = parse_tag(row.text);
        std::unique_ptr<Command> command = Command::from_tag(tag);
        EXPECT_FALSE(command->owned());
        EXPECT_EQ(command->kind(), row.kind) << row.text;
        EXPECT_TRUE(command->clone()->owned());
        EXPECT_EQ(command->clone()->kind(), row.kind) << row.text;
        const std::uint32_t visited = command->visit(Generic::overload{
            [](const AllValuesCommand &) { return 1u; }, [](const LastValueCommand &) { return 2u; },
            [](const RangeCommand &) { return 3u; }, [](const ValuesCommand &) { return 4u; }});
        EXPECT_EQ(visited, row.kind);
    }
    for (const Row &row : {Row{"default-first-value\n", 2}, Row{"default-last-value\n", 3},
                           Row{"default-range\n", 4}, Row{"default-values\n", 5}}) {
        EXPECT_EQ(DefaultSelection::from_tag(parse_tag(row.text))->kind(), row.kind) << row.text;
    }
    EXPECT_EQ(DefaultIndexedValue::from_tag(parse_tag("default-last-value\n"))->kind(), 3u);
}

TEST(QuickviewCommands, KeywordTests) {
    EXPECT_TRUE(Command::is_keyword("values"));
    EXPECT_FALSE(Command::is_keyword("Values"));
    EXPECT_FALSE(Command::is_keyword("typed"));
    EXPECT_TRUE(DefaultSelection::is_keyword("default-range"));
    EXPECT_FALSE(DefaultIndexedValue::is_keyword("default-range"));
    EXPECT_TRUE(DefaultIndexedValue::is_keyword("default-first-value"));
    EXPECT_TRUE(LastValueCommand::is_keyword("last-value"));
    EXPECT_TRUE(DefaultValues::is_keyword("default-values"));
}

TEST(QuickviewCommands, Accessors) {
    SDLTag tag = parse_tag("values \"$(q)\" force=false include-null=true {\n"
                           "  typed 1 \"two\" 3.5 type=\"integer\"\n"
                           "  untyped \"$(a)\" \"b\"\n"
                           "}\n");
    std::unique_ptr<ValuesCommand> command = ValuesCommand::from_tag(tag);
    const ParameterContext context = context_with({{"q", "Region"}, {"a", "North"}});
    EXPECT_EQ(command->name(), "$(q)");
    EXPECT_EQ(command->name(context), "Region");
    EXPECT_FALSE(command->force());
    EXPECT_EQ(command->include_null(), true);
    EXPECT_EQ(command->include_unknown(), std::nullopt);
    std::vector<SDLValue> values = command->typed()->values();
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].integer_value(), 1);
    EXPECT_EQ(values[1].string_value(), std::string("two"));
    EXPECT_EQ(values[2].type(), SDLValueType::SDL_FIXED100);
    EXPECT_EQ(values[1].origin().to_string(), "t.sdl:2:11");
    EXPECT_EQ(command->typed()->type(), "integer");
    EXPECT_EQ(command->untyped()->values(), (std::vector<std::string>{"$(a)", "b"}));
    EXPECT_EQ(command->untyped()->values(context), (std::vector<std::string>{"North", "b"}));

    std::unique_ptr<LastValueCommand> last = LastValueCommand::from_tag(parse_tag("last-value \"m\" force=true offset=-3\n"));
    EXPECT_EQ(last->offset(), -3);
    EXPECT_TRUE(last->force());
    EXPECT_EQ(LastValueCommand::from_tag(parse_tag("last-value \"m\" force=true\n"))->offset(), std::nullopt);

    std::unique_ptr<RangeCommand> range = RangeCommand::from_tag(parse_tag("range \"r\" force=true\n"));
    EXPECT_EQ(range->typed(), nullptr);
    EXPECT_EQ(range->untyped(), nullptr);

    std::unique_ptr<DefaultValues> defaults = DefaultValues::from_tag(
        parse_tag("default-values \"a\" \"$(a)\" include-null=false {\n  typed 1 type=\"t\"\n  typed type=\"u\"\n}\n"));
    EXPECT_EQ(defaults->values(context), (std::vector<std::string>{"a", "North"}));
    EXPECT_EQ(defaults->include_null(), false);
    EXPECT_EQ(defaults->typed()->type(), "t"); // the first of two
    EXPECT_EQ(DefaultRange::from_tag(parse_tag("default-range \"x\" \"y\"\n"))->values(),
              (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(DefaultFirstValue::from_tag(parse_tag("default-first-value offset=2\n"))->offset(), 2);
}

TEST(QuickviewCommands, AccessorsOnTagsThatDidNotValidate) {
    EXPECT_NE(error_text([] { AllValuesCommand::from_tag(parse_tag("all-values force=true\n"))->name(); })
                  .find("[internal error] Assertion failed: sdl().values().size() > 0"),
              std::string::npos);
    EXPECT_NE(error_text([] { AllValuesCommand::from_tag(parse_tag("all-values 1 force=true\n"))->name(); })
                  .find("[internal error] Assertion failed: _type == SDLValueType::SDL_STRING"),
              std::string::npos);
    EXPECT_NE(error_text([] { AllValuesCommand::from_tag(parse_tag("all-values \"a\" force=1\n"))->force(); })
                  .find("[internal error] Assertion failed: _type == SDLValueType::SDL_BOOLEAN"),
              std::string::npos);
    EXPECT_NE(error_text([] { LastValueCommand::from_tag(parse_tag("last-value \"a\" offset=\"x\"\n"))->offset(); })
                  .find("[internal error] Assertion failed: _type == SDLValueType::SDL_INTEGER"),
              std::string::npos);
    EXPECT_NE(error_text([] { ValuesCommandTyped::from_tag(parse_tag("typed type=1\n"))->type(); })
                  .find("[internal error] Assertion failed: _type == SDLValueType::SDL_STRING"),
              std::string::npos);
}

TEST(QuickviewCommands, Builders) {
    std::unique_ptr<RangeCommand> range = RangeCommand::create(Origin("q.sdl", 7, 2), "Year", true);
    EXPECT_TRUE(range->owned());
    EXPECT_EQ(range->kind(), 3u);
    EXPECT_EQ(range->to_string(), "range \"Year\" force=true\n");
    EXPECT_EQ(range->sdl().origin().to_string(), "q.sdl:7:2");
    EXPECT_EQ(range->sdl().attributes()[0].origin().to_string(), "q.sdl:7:2");
    EXPECT_EQ(range->sdl().values()[0].origin().to_string(), "<generated>");
    EXPECT_TRUE(range->try_validate(TagLogger(nullptr, nullptr)));

    std::unique_ptr<ValuesCommand> values = ValuesCommand::create(Origin(), "", false);
    EXPECT_EQ(values->kind(), 4u);
    EXPECT_EQ(values->to_string(), "values \"\" force=false\n");

    // The quickview engine's rewriting of a typed default into a command.
    std::unique_ptr<DefaultRange> def =
        DefaultRange::from_tag(parse_tag("default-range {\n  typed 2020 \"x\" type=\"date\"\n}\n"));
    std::unique_ptr<RangeCommand> command = RangeCommand::create(def->sdl().origin(), "", false);
    std::unique_ptr<ValuesCommandTyped> typed = ValuesCommandTyped::create(def->typed()->type());
    EXPECT_EQ(typed->to_string(), "typed type=\"date\"\n");
    EXPECT_EQ(typed->sdl().origin().to_string(), "<generated>");
    typed->set_values(def->typed()->values());
    command->set_typed(typed);
    EXPECT_EQ(command->to_string(), "range \"\" force=false {\n  typed 2020 \"x\" type=\"date\"\n}\n");
    EXPECT_EQ(command->typed()->values()[0].origin().to_string(), "t.sdl:2:9");
    EXPECT_FALSE(typed->owned()); // a view of the inserted list
    EXPECT_TRUE(command->try_validate(TagLogger(nullptr, nullptr)));

    // set_values with an empty vector leaves no values.
    typed->set_values({});
    EXPECT_EQ(command->to_string(), "range \"\" force=false {\n  typed type=\"date\"\n}\n");
}

TEST(QuickviewCommands, SetTypedPlacement) {
    // [typed, untyped, typed] with null: [untyped]; then a new list goes first, before untyped.
    SDLTag tag = parse_tag("values \"v\" force=true {\n  typed type=\"a\"\n  untyped \"x\"\n  typed type=\"b\"\n}\n");
    std::unique_ptr<ValuesCommand> command = ValuesCommand::from_tag(tag);
    command->set_typed(nullptr);
    EXPECT_EQ(child_names(tag), "untyped:x");
    std::unique_ptr<ValuesCommandTyped> typed = ValuesCommandTyped::create("n");
    command->set_typed(typed);
    EXPECT_EQ(child_names(tag), "untyped:x,typed");

    SDLTag again = parse_tag("range \"v\" force=true {\n  typed type=\"a\"\n  untyped \"x\"\n  typed type=\"b\"\n}\n");
    std::unique_ptr<RangeCommand> range = RangeCommand::from_tag(again);
    std::unique_ptr<ValuesCommandTyped> first = ValuesCommandTyped::create("n");
    range->set_typed(first);
    EXPECT_EQ(child_names(again), "typed,untyped:x");
    EXPECT_EQ(range->typed()->type(), "n");

    // Without a typed child the new list goes last.
    SDLTag plain = parse_tag("range \"v\" force=true {\n  untyped \"x\"\n}\n");
    std::unique_ptr<ValuesCommandTyped> last = ValuesCommandTyped::create("z");
    RangeCommand::from_tag(plain)->set_typed(last);
    EXPECT_EQ(child_names(plain), "untyped:x,typed");

    // A list that does not own its tag: the old ones are gone, then "sdl not owned".
    const SDLTag other = parse_tag("typed type=\"v\"\n");
    std::unique_ptr<ValuesCommandTyped> view = ValuesCommandTyped::from_tag(other);
    EXPECT_EQ(error_text([&] { range->set_typed(view); }), "[internal error] sdl not owned");
    EXPECT_EQ(child_names(again), "untyped:x");
}
