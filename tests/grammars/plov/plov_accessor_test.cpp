// Accessors of the plov classes: parameter substitution, first-of-several children, optional
// items, and the assertion and internal errors on tags that validation would reject.
#include "plov_test_util.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

using namespace plov_test;

TEST(PlovAccessors, CalcsAndCalcSets) {
    SDLDocument document = parse("calc \"x_$(p)\" `'a + 1` filter=`'b > 0` label=\"L $(p)\" format=\"0.0\" duration=true "
                                 "totals=`sum('a)` {\n"
                                 "  copy-properties-from \"first\"\n"
                                 "  copy-properties-from \"second\"\n"
                                 "  property \"Description\" \"d\"\n"
                                 "}\n"
                                 "calc \"bare\"\n"
                                 "calc-set \"S_$(p)\" {\n  calc \"m1\"\n  calc \"m2\"\n}\n"
                                 "calc\n");
    const ParameterContext context = context_with({{"p", "a"}});
    std::unique_ptr<Calc> calc = Calc::from_tag(document.tags()[0]);
    EXPECT_EQ(calc->name(context), "x_a");
    ASSERT_TRUE(calc->expression(context));
    EXPECT_EQ(calc->expression(context)->to_string(), "'a + 1");
    EXPECT_EQ(calc->filter(context)->to_string(), "'b > 0");
    EXPECT_EQ(calc->totals(context)->to_string(), "sum('a)");
    EXPECT_EQ(*calc->label(context), "L a");
    EXPECT_EQ(*calc->format(context), "0.0");
    EXPECT_EQ(calc->duration(), std::optional<bool>(true));
    EXPECT_EQ(calc->copy_properties_from()->name(context), "first");
    ASSERT_EQ(calc->properties().size(), 1u);
    EXPECT_EQ(calc->properties()[0]->name(), "Description");

    std::unique_ptr<Calc> bare = Calc::from_tag(document.tags()[1]);
    EXPECT_FALSE(bare->expression(context));
    EXPECT_FALSE(bare->label(context));
    EXPECT_FALSE(bare->duration());
    EXPECT_EQ(bare->copy_properties_from(), nullptr);

    std::unique_ptr<CalcSet> set = CalcSet::from_tag(document.tags()[2]);
    EXPECT_EQ(set->name(context), "S_a");
    ASSERT_EQ(set->calcs().size(), 2u);
    EXPECT_EQ(set->calcs()[1]->name(context), "m2");
    // A name read from a tag without values is a program error.
    EXPECT_EQ(error_text([&] { Calc::from_tag(document.tags()[3])->name(context); }),
              "[internal error] Assertion failed: sdl().values().size() > 0");
    // An undeclared parameter in a name is refused at the value.
    EXPECT_EQ(error_text([&] { Calc::from_tag(document.tags()[0])->name(context_with({})); }),
              "t.sdl:1:6: Undeclared parameter \"p\"");
}

TEST(PlovAccessors, LoopsAndTheirBody) {
    SDLDocument document = parse("for-file \"$(dir)/t.txt\" \"a\" \"$(c)\" {\n"
                                 "  calc-set \"s1\"\n"
                                 "  calc \"x\"\n"
                                 "  for \"q\" \"1\"\n"
                                 "  calc-set \"s2\"\n"
                                 "  dimension \"d\"\n"
                                 "}\n"
                                 "for-calcs \"p\" \"set_$(c)\"\n"
                                 "for-pair \"n\" \"m\" {\n  in {\n    \"$(c)\" `'x`\n    \"b\"\n  }\n}\n"
                                 "for-pair \"n\"\n"
                                 "for-file \"t.txt\"\n");
    const ParameterContext context = context_with({{"dir", "plans"}, {"c", "code"}});
    std::unique_ptr<ForFile> file = ForFile::from_tag(document.tags()[0]);
    EXPECT_EQ(file->path(context), "plans/t.txt");
    EXPECT_EQ(file->raw_path(), "$(dir)/t.txt");
    EXPECT_EQ(file->columns(context), (std::vector<std::string>{"a", "code"}));
    std::vector<std::unique_ptr<CalcSource>> body = file->calc_sources();
    ASSERT_EQ(body.size(), 2u);
    EXPECT_EQ(body[0]->kind(), ColumnOperationKind::calc);
    EXPECT_EQ(body[1]->kind(), ColumnOperationKind::for_values);
    std::vector<std::unique_ptr<AutoCalcSet>> sets = file->calc_sets();
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[1]->name(context), "s2");

    std::unique_ptr<ForCalcs> calcs = ForCalcs::from_tag(document.tags()[1]);
    EXPECT_EQ(calcs->raw_param(), "p");
    EXPECT_EQ(calcs->calc_set(context), "set_code");

    std::unique_ptr<ForPair> pair = ForPair::from_tag(document.tags()[2]);
    EXPECT_EQ(pair->raw_name(), "n");
    EXPECT_EQ(pair->raw_macro(), "m");
    std::vector<std::unique_ptr<NameMacroEnumerationValue>> lines = pair->enumeration()->enumeration_values();
    ASSERT_EQ(lines.size(), 2u);
    const SDLValue name = lines[0]->name(context);
    EXPECT_EQ(std::string(name.string_value()), "code");
    EXPECT_EQ(name.origin().to_string(), "t.sdl:11:5");
    EXPECT_EQ(lines[0]->macro(context).type(), SDLValueType::SDL_EXPRESSION);
    EXPECT_EQ(error_text([&] { lines[1]->macro(context); }),
              "[internal error] Assertion failed: sdl().values().size() > 1");

    std::unique_ptr<ForPair> no_in = ForPair::from_tag(document.tags()[3]);
    EXPECT_EQ(error_text([&] { no_in->enumeration(); }), "[internal error] Invalid tag state");
    EXPECT_EQ(error_text([&] { no_in->raw_macro(); }), "[internal error] Assertion failed: sdl().values().size() > 1");
    EXPECT_EQ(error_text([&] { ForFile::from_tag(document.tags()[4])->columns(context); }),
              "[internal error] Assertion failed: !ret.empty()");
}

TEST(PlovAccessors, InputsAndTheirColumns) {
    SDLDocument document = parse("ledra-input \"$(y).ledra\" \"b.ledra\" name=\"in_$(y)\" limit-rows=5 file-list=\"l.txt\" {\n"
                                 "  filename-column \"File\"\n"
                                 "  filename-column \"Other\"\n"
                                 "}\n"
                                 "datagen-input count=10 seed=3 {\n"
                                 "  column \"A\" label=\"a\" suggested-dimension=true time-zone=\"UTC\" {\n"
                                 "    double min=2.5 max=7\n"
                                 "    city\n"
                                 "  }\n"
                                 "  column \"B\"\n"
                                 "  column \"C\" {\n    string \"x\" \"$(y)\"\n  }\n"
                                 "}\n"
                                 "osprel-input \"plans/$(y).osprel\" {\n  pass-parameter \"a\" \"1\"\n}\n"
                                 "plov-input \"first\" \"second\" {\n  plov {\n    osprel \"one\"\n  }\n  plov\n}\n"
                                 "consolidate {\n  ledra-input \"a\"\n  input \"b\"\n  osprel-input \"c\"\n}\n");
    const ParameterContext context = context_with({{"y", "2024"}});
    std::unique_ptr<LedraInput> ledra = LedraInput::from_tag(document.tags()[0]);
    EXPECT_EQ(ledra->paths(context), (std::vector<std::string>{"2024.ledra", "b.ledra"}));
    EXPECT_EQ(*ledra->name(context), "in_2024");
    EXPECT_EQ(ledra->limit_rows(), std::optional<std::int64_t>(5));
    EXPECT_EQ(*ledra->file_list(context), "l.txt");
    EXPECT_EQ(ledra->filename_column()->name(context), "File");
    EXPECT_TRUE(ledra->input_operations().empty());

    std::unique_ptr<DatagenInput> datagen = DatagenInput::from_tag(document.tags()[1]);
    EXPECT_EQ(datagen->count(), 10);
    EXPECT_EQ(datagen->seed(), std::optional<std::int64_t>(3));
    std::vector<std::unique_ptr<DatagenColumn>> columns = datagen->columns();
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(*columns[0]->label(context), "a");
    EXPECT_EQ(columns[0]->suggested_dimension(), std::optional<bool>(true));
    EXPECT_EQ(*columns[0]->time_zone(context), "UTC");
    EXPECT_FALSE(columns[0]->format(context));
    std::unique_ptr<DatagenGenerator> generator = columns[0]->generator();
    EXPECT_EQ(generator->kind(), DatagenGeneratorKind::double_);
    auto &bounds = static_cast<const DatagenDouble &>(*generator);
    EXPECT_EQ(bounds.min(), std::optional<double>(2.5));
    EXPECT_EQ(bounds.max(), std::optional<double>(7.0));
    EXPECT_EQ(error_text([&] { columns[1]->generator(); }), "[internal error] Invalid tag state");
    const std::string strings = columns[2]->generator()->visit(Generic::overload{
        [&](const DatagenString &s) {
            std::string out;
            for (const std::string &text : s.strings(context)) out += text + ";";
            return out;
        },
        [](const auto &) { return std::string("other"); },
    });
    EXPECT_EQ(strings, "x;2024;");
    EXPECT_EQ(error_text([] { DatagenInput::from_tag(SDLTag("datagen-input"))->count(); }),
              "[internal error] Assertion failed: count != nullptr");
    // A word generator of this grammar reads its lengths by the rules of every word generator.
    SDLDocument words = parse("word\nword min-length=4 max-length=8\nword length=2\n");
    EXPECT_EQ(DatagenWord::from_tag(words.tags()[0])->length_range(), (WordLengthRange{3, 10}));
    EXPECT_EQ(DatagenWord::from_tag(words.tags()[1])->length_range(), (WordLengthRange{4, 8}));
    EXPECT_EQ(error_text([&] { DatagenWord::from_tag(words.tags()[2])->length_range(); }),
              "t.sdl:3: Invalid input: length (2) is less than 3");

    std::unique_ptr<Input> osprel_input = Input::from_tag(document.tags()[2]);
    auto &referenced = static_cast<const OsprelInput &>(*osprel_input);
    EXPECT_EQ(referenced.path(context), "plans/2024.osprel");
    ASSERT_EQ(referenced.parameter_provisions().size(), 1u);
    EXPECT_EQ(referenced.parameter_provisions()[0]->name(), "a");

    std::unique_ptr<PlovInput> plov_input = PlovInput::from_tag(document.tags()[3]);
    EXPECT_EQ(*plov_input->path(context), "first");
    EXPECT_EQ(*plov_input->plov()->osprel()->path(context), "one");
    EXPECT_FALSE(PlovInput::from_tag(SDLTag("plov-input"))->path(context));
    EXPECT_EQ(PlovInput::from_tag(SDLTag("plov-input"))->plov(), nullptr);

    std::unique_ptr<ConsolidateInput> consolidate = ConsolidateInput::from_tag(document.tags()[4]);
    std::vector<std::unique_ptr<DataInput>> inputs = consolidate->inputs();
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[1]->kind(), InputKind::ledra_input_deprecated);
}

TEST(PlovAccessors, CalendarsDimensionsAndDefaults) {
    SDLDocument document = parse("calendar \"Fiscal $(y)\" type=\"fiscal\" file=\"$(y).cal\" {\n"
                                 "  ledra-input \"days.ledra\"\n"
                                 "  consolidate\n"
                                 "  period \"month\" format=\"YYYY-MM\"\n"
                                 "  period \"year\" format=\"YYYY\"\n"
                                 "  date-format \"first\"\n"
                                 "  date-format \"second\"\n"
                                 "  year-starts-on-or-after month=\"February\" day=1\n"
                                 "}\n"
                                 "dimension \"Region\" `upper('r)` sort-by=`'order` suggested-dimension=false {\n"
                                 "  group \"West\" \"CA\" \"$(y)\" 7 `'z`\n"
                                 "  group \"East\"\n"
                                 "}\n"
                                 "date-rollup \"Day\" calendar=\"Cal $(y)\" period-type=\"month\"\n"
                                 "date-rollup \"Day\"\n"
                                 "default-calendar \"Cal_$(y)\"\n"
                                 "all-other-columns {\n  all-columns-are-dimensions 1\n}\n"
                                 "all-other-columns\n"
                                 "calendar type=\"custom\"\n");
    const ParameterContext context = context_with({{"y", "2024"}});
    std::unique_ptr<ConfigOperation> config = ConfigOperation::from_tag(document.tags()[0]);
    auto &calendar = static_cast<const CalendarConfig &>(*config);
    EXPECT_EQ(calendar.calendar_name(context), "Fiscal 2024");
    EXPECT_EQ(*calendar.type(context), "fiscal");
    EXPECT_EQ(*calendar.file(context), "2024.cal");
    EXPECT_EQ(calendar.input()->kind(), InputKind::ledra_input);
    ASSERT_EQ(calendar.periods().size(), 2u);
    EXPECT_EQ(calendar.periods()[1]->period_type(context), "year");
    EXPECT_EQ(calendar.periods()[0]->format(context), "YYYY-MM");
    EXPECT_EQ(*calendar.date_format(context), "first");
    EXPECT_FALSE(calendar.first_day_of_week(context));
    EXPECT_FALSE(calendar.fiscal_year_before());
    EXPECT_EQ(calendar.year_starts_on_or_after()->month(context), "February");
    EXPECT_EQ(calendar.year_starts_on_or_after()->day(), 1);

    std::unique_ptr<Dimension> dimension = Dimension::from_tag(document.tags()[1]);
    EXPECT_EQ(dimension->name(context), "Region");
    EXPECT_EQ(dimension->second_value_expression(context)->to_string(), "upper('r)");
    EXPECT_EQ(dimension->sort_by(context)->to_string(), "'order");
    EXPECT_EQ(dimension->suggested_dimension(), std::optional<bool>(false));
    std::vector<std::unique_ptr<DimensionGroup>> groups = dimension->groups();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0]->name(context), "West");
    std::vector<SDLValue> values = groups[0]->values(context);
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(std::string(values[1].string_value()), "2024");
    EXPECT_EQ(values[2].integer_value(), 7);
    EXPECT_EQ(values[3].type(), SDLValueType::SDL_EXPRESSION);
    EXPECT_TRUE(groups[1]->values(context).empty());

    std::unique_ptr<Rollup> rollup = Rollup::from_tag(document.tags()[2]);
    EXPECT_EQ(rollup->source_name(context), "Day");
    const std::string calendar_name =
        rollup->visit([&](const DateRollup &r) { return r.calendar(context) + "/" + r.period_type(context); });
    EXPECT_EQ(calendar_name, "Cal 2024/month");
    EXPECT_EQ(error_text([&] { DateRollup::from_tag(document.tags()[3])->calendar(context); }),
              "[internal error] Invalid tag state");
    EXPECT_EQ(DefaultCalendarOperation::from_tag(document.tags()[4])->default_calendar_name(context), "Cal_2024");
    EXPECT_TRUE(AllOtherColumns::from_tag(document.tags()[5])->all_columns_are_dimensions());
    EXPECT_FALSE(AllOtherColumns::from_tag(document.tags()[6])->all_columns_are_dimensions());
    EXPECT_EQ(CalendarFile::from_tag(document.tags()[7])->type(context), "custom");
    EXPECT_EQ(error_text([&] { CalendarFile::from_tag(SDLTag("calendar"))->type(context); }),
              "[internal error] Invalid tag state");
}

TEST(PlovAccessors, RequestPlovAndOsprel) {
    SDLDocument document = parse("plov-request {\n"
                                 "  reference-path \"reports/$(r)\"\n"
                                 "  pass-parameter \"r\" \"x\"\n"
                                 "  plov {\n"
                                 "    take-parameter \"r\"\n"
                                 "    osprel \"base\" {\n"
                                 "      ledra-input \"a\"\n"
                                 "      calendar \"c\"\n"
                                 "      default-calendar \"c\"\n"
                                 "      default-calendar \"d\"\n"
                                 "      calc \"m\"\n"
                                 "      calc-set \"s\"\n"
                                 "      dimension \"d\"\n"
                                 "      pass-parameter \"q\"\n"
                                 "    }\n"
                                 "    filter `'a = \"$(r)\"`\n"
                                 "    filter `param(\"r\")`\n"
                                 "  }\n"
                                 "  plov\n"
                                 "}\n");
    std::unique_ptr<PlovRequest> request = PlovRequest::from_tag(document.tags()[0]);
    EXPECT_EQ(request->raw_reference_path(), "reports/$(r)");
    ASSERT_EQ(request->parameter_provisions().size(), 1u);
    std::unique_ptr<Grammars::Plov::Plov> plov = request->plov();
    ASSERT_EQ(plov->parameter_declarations().size(), 1u);
    std::unique_ptr<InlineOsprel> osprel = plov->osprel();
    EXPECT_EQ(osprel->inputs().size(), 1u);
    EXPECT_EQ(osprel->calendars().size(), 1u);
    EXPECT_EQ(osprel->default_calendar()->default_calendar_name(context_with({})), "c");
    EXPECT_EQ(osprel->column_operations().size(), 2u);
    EXPECT_EQ(osprel->calc_sets().size(), 1u);
    EXPECT_EQ(osprel->parameter_provisions().size(), 1u);
    EXPECT_TRUE(osprel->osprel_input_operations().empty());
    std::vector<std::unique_ptr<PlovOperation>> operations = plov->operations();
    ASSERT_EQ(operations.size(), 2u);
    const ParameterContext context = context_with({{"r", "North"}});
    auto &first = static_cast<const PlovFilter &>(*operations[0]);
    // A "$(...)" inside the expression's string literal is not substituted; param() is.
    EXPECT_EQ(first.expression(context).to_string(), "'a = \"$(r)\"");
    auto &second = static_cast<const PlovFilter &>(*operations[1]);
    EXPECT_EQ(second.expression(context).to_string(), "\"North\"");
    // The request without a plov child, read anyway.
    EXPECT_EQ(error_text([] { PlovRequest::from_tag(SDLTag("plov-request"))->plov(); }),
              "[internal error] Invalid tag state");
    EXPECT_EQ(error_text([] { PlovRequest::from_tag(SDLTag("plov-request"))->raw_reference_path(); }),
              "[internal error] Invalid tag state");
    EXPECT_EQ(error_text([] { Grammars::Plov::Plov::from_tag(SDLTag("plov"))->osprel(); }),
              "[internal error] Invalid tag state");
    EXPECT_EQ(error_text([] { PlovFilter::from_tag(SDLTag("filter"))->expression(context_with({})); }),
              "[internal error] Assertion failed: sdl().values().size() > 0");
}

// Paths that readers open reach them resolved inside the project: relative to the document's
// directory, refused when they leave the project root.
TEST(PlovAccessors, PathsResolveInsideTheProject) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("vantrel-plov-paths-" + std::to_string(::getpid()));
    fs::create_directories(root / "plans");
    const fs::path base = fs::canonical(root);
    SDLDocument document = parse("osprel-input \"$(name).osprel\"\n"
                                 "plov-input \"../stored/*.plov-request\"\n"
                                 "osprel \"../../$(name).osprel\"\n"
                                 "osprel\n"
                                 "for-file \"/etc/$(name)\" \"c\"\n");
    const ParameterContext context = context_with({{"name", "base"}});
    EXPECT_EQ(static_cast<const OsprelInput &>(*Input::from_tag(document.tags()[0])).resolved_path(context, root,
                                                                                                   root / "plans"),
              base / "plans" / "base.osprel");
    EXPECT_EQ(PlovInput::from_tag(document.tags()[1])->resolved_path(context, root, root / "plans"),
              std::optional<fs::path>(base / "stored" / "*.plov-request"));
    EXPECT_EQ(error_text([&] { InlineOsprel::from_tag(document.tags()[2])->resolved_path(context, root, root / "plans"); }),
              "t.sdl:3:8: Path \"" + (root / "plans" / "../../base.osprel").string() +
                  "\" lies outside the project directory");
    EXPECT_FALSE(InlineOsprel::from_tag(document.tags()[3])->resolved_path(context, root, root / "plans"));
    EXPECT_EQ(error_text([&] { ForFile::from_tag(document.tags()[4])->resolved_path(context, root, root); }),
              "t.sdl:5:10: Path \"/etc/base\" lies outside the project directory");
    fs::remove_all(root);
}
