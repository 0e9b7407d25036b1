// Accessors of the input operations, their keys and columns, the column declarations and the
// spreadsheet, flow, JSON, SQL, metadata, multilevel and plug-in inputs: parameters substituted
// where the accessor says so, raw forms as written, the first of several children, and the
// errors of reading tags that validation would refuse.
#include "plov_test_util.hpp"

#include "expressions/expression_parser.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace plov_test;

namespace {

template <class C>
std::unique_ptr<C> cast(const SDLTag &tag) {
    return C::from_tag(tag);
}

std::string expression_text(const Expressions::Expression &expression) { return expression.to_string(); }

} // namespace

TEST(PlovInputAccessors, AddCopyFilterKeepRemoveRenameSort) {
    SDLDocument document = parse("add \"m_$(p)\" `'a + param(\"p\")` label=\"L $(p)\" format=\"0\" required-dimension=\"R\" "
                                 "summary-type=\"sum\" suggested-dimension=false sort-by=\"S$(p)\" sort-natural=true {\n"
                                 "  property \"Description\" \"d\"\n"
                                 "  custom-property \"owner\" \"$(p)\"\n"
                                 "}\n"
                                 "replace \"r\" `'b`\n"
                                 "copy \"$(p)\" \"to\"\n"
                                 "filter `'x = param(\"p\")`\n"
                                 "keep \"a$(p)\" \"b\" {\n  column \"c$(p)\"\n  column \"d\"\n}\n"
                                 "remove \"$(p)\" name=\"op\"\n"
                                 "rename \"old\" \"new$(p)\"\n"
                                 "sort {\n  column \"a\" reverse=true\n  column \"$(p)\"\n}\n"
                                 "add \"only\"\n"
                                 "copy \"only\"\n");
    const std::vector<SDLTag> &tags = document.tags();
    const ParameterContext context = context_with({{"p", "v"}});

    std::unique_ptr<InputAdd> add = cast<InputAdd>(tags[0]);
    EXPECT_EQ(add->name(context), "m_v");
    EXPECT_EQ(expression_text(add->expression(context)), expression_text(Expressions::parse_expression("'a + \"v\"")));
    EXPECT_EQ(*add->label(context), "L v");
    EXPECT_EQ(*add->format(context), "0");
    EXPECT_EQ(*add->required_dimension(context), "R");
    EXPECT_EQ(*add->summary_type(context), "sum");
    EXPECT_EQ(add->suggested_dimension(), std::optional<bool>(false));
    EXPECT_EQ(*add->sort_by(context), "Sv");
    EXPECT_EQ(add->sort_natural(), std::optional<bool>(true));
    ASSERT_EQ(add->properties().size(), 1u);
    EXPECT_EQ(add->properties()[0]->name(), "Description");
    ASSERT_EQ(add->custom_properties().size(), 1u);
    EXPECT_EQ(add->custom_properties()[0]->value(context).string_value(), std::string("v"));
    // "replace" reads through the same accessors.
    std::unique_ptr<InputAdd> replace = cast<InputAdd>(tags[1]);
    EXPECT_EQ(replace->kind(), InputOperationKind::replace);
    EXPECT_EQ(replace->name(context), "r");
    EXPECT_FALSE(replace->label(context));
    EXPECT_FALSE(replace->sort_natural());

    std::unique_ptr<InputCopy> copy = cast<InputCopy>(tags[2]);
    EXPECT_EQ(copy->from(context), "v");
    EXPECT_EQ(copy->to(context), "to");
    EXPECT_EQ(expression_text(cast<InputFilter>(tags[3])->expression(context)),
              expression_text(Expressions::parse_expression("'x = \"v\"")));

    std::unique_ptr<InputKeep> keep = cast<InputKeep>(tags[4]);
    EXPECT_EQ(keep->string_values(context), (std::vector<std::string>{"av", "b"}));
    std::vector<std::unique_ptr<KeepColumn>> kept = keep->keep_columns();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0]->name(context), "cv");
    EXPECT_EQ(kept[1]->name(context), "d");

    // The removed column is the value, not the operation's own name.
    EXPECT_EQ(cast<InputRemove>(tags[5])->name(context), "v");
    std::unique_ptr<InputRename> rename = cast<InputRename>(tags[6]);
    EXPECT_EQ(rename->old_name(context), "old");
    EXPECT_EQ(rename->new_name(context), "newv");

    std::vector<std::unique_ptr<SortColumn>> sort = cast<InputSort>(tags[7])->sort_columns();
    ASSERT_EQ(sort.size(), 2u);
    EXPECT_EQ(sort[0]->name(context), "a");
    EXPECT_EQ(sort[0]->reverse(), std::optional<bool>(true));
    EXPECT_EQ(sort[1]->name(context), "v");
    EXPECT_FALSE(sort[1]->reverse());

    // Reading what validation refuses.
    EXPECT_EQ(error_text([&] { cast<InputAdd>(tags[8])->expression(context); }),
              "[internal error] Assertion failed: sdl().values().size() > 1");
    EXPECT_EQ(error_text([&] { cast<InputCopy>(tags[9])->to(context); }),
              "[internal error] Assertion failed: sdl().values().size() > 1");
    EXPECT_EQ(error_text([&] { cast<InputRemove>(SDLTag("remove"))->name(context); }),
              "[internal error] Assertion failed: sdl().values().size() > 0");
    // A reference to an undeclared parameter fails at the value.
    EXPECT_EQ(error_text([&] { cast<InputCopy>(tags[2])->from(context_with({})); }), "t.sdl:6:6: Undeclared parameter \"p\"");
}

TEST(PlovInputAccessors, BreaksChopExpandRotateSquash) {
    SDLDocument document = parse("breaks {\n  column \"k\"\n  first \"f\"\n  level \"l\"\n  level \"m\"\n}\n"
                                 "chop \"Tags$(p)\" delimiter=\"tab\" quotes=false {\n  output \"T$(p)\"\n  output \"U\"\n}\n"
                                 "chop \"c\" {\n  output \"a\" \"b\"\n}\n"
                                 "expand {\n  start \"s$(p)\"\n  start \"t\"\n  end \"e\"\n  output \"o\"\n}\n"
                                 "rotate {\n"
                                 "  rotate-output-names \"Q\" \"$(p)\"\n"
                                 "  row-out \"Q1\" \"a\"\n"
                                 "  auto-rows right-inclusive=false\n"
                                 "  row-out \"Q4\"\n"
                                 "}\n"
                                 "squash {\n  all-other-columns {\n    all-columns-are-dimensions\n  }\n}\n"
                                 "breaks\n"
                                 "expand\n"
                                 "rotate\n");
    const std::vector<SDLTag> &tags = document.tags();
    const ParameterContext context = context_with({{"p", "v"}});

    std::unique_ptr<InputBreaks> breaks = cast<InputBreaks>(tags[0]);
    ASSERT_EQ(breaks->columns().size(), 1u);
    EXPECT_EQ(breaks->columns()[0]->name(context), "k");
    EXPECT_EQ(breaks->first()->name(context), "f");
    EXPECT_EQ(breaks->last(), nullptr);
    EXPECT_EQ(breaks->index(), nullptr);
    EXPECT_EQ(breaks->level()->name(context), "l");
    EXPECT_EQ(error_text([&] { cast<InputBreaks>(tags[6])->columns(); }), "[internal error] Assertion failed: !ret.empty()");

    std::unique_ptr<InputChop> chop = cast<InputChop>(tags[1]);
    EXPECT_EQ(chop->input(context), "Tagsv");
    EXPECT_EQ(*chop->delimiter(context), "tab");
    EXPECT_EQ(chop->quotes(), std::optional<bool>(false));
    EXPECT_EQ(chop->output(context), std::optional<std::string>("Tv"));
    EXPECT_EQ(cast<InputChop>(SDLTag("chop"))->output(context), std::nullopt);
    EXPECT_EQ(error_text([&] { cast<InputChop>(tags[2])->output(context); }),
              "[internal error] Assertion failed: child.values().size() == 1");

    std::unique_ptr<InputExpand> expand = cast<InputExpand>(tags[3]);
    EXPECT_EQ(expand->start(context), "sv");
    EXPECT_EQ(expand->end(context), "e");
    EXPECT_EQ(expand->output(context), "o");
    EXPECT_EQ(error_text([&] { cast<InputExpand>(tags[7])->start(context); }), "[internal error] Invalid tag state");

    std::unique_ptr<InputRotate> rotate = cast<InputRotate>(tags[4]);
    EXPECT_FALSE(rotate->use_script_order());
    EXPECT_EQ(rotate->output_names()->names(context), (std::vector<std::string>{"Q", "v"}));
    std::vector<std::unique_ptr<RotateRowSpec>> specs = rotate->rotate_row_specs();
    ASSERT_EQ(specs.size(), 3u);
    std::vector<std::string> seen;
    for (const std::unique_ptr<RotateRowSpec> &spec : specs) {
        seen.push_back(spec->visit(Generic::overload{
            [&](const RotateRowOut &row) {
                std::string out = "row";
                for (const std::string &value : row.string_values(context)) out += " " + value;
                return out;
            },
            [](const RotateRowOutAuto &rows) {
                return std::string("auto ") + (rows.left_inclusive() ? "l" : "-") +
                       (rows.right_inclusive() == std::optional<bool>(false) ? "r=false" : "?");
            },
        }));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"row Q1 a", "auto -r=false", "row Q4"}));
    EXPECT_EQ(error_text([&] { cast<InputRotate>(tags[8])->rotate_row_specs(); }),
              "[internal error] Assertion failed: !ret.empty()");
    EXPECT_EQ(error_text([&] { cast<InputRotate>(tags[8])->output_names(); }), "[internal error] Invalid tag state");
    EXPECT_EQ(error_text([&] { RotateOutputNames::from_tag(SDLTag("rotate-output-names"))->names(context); }),
              "[internal error] Assertion failed: !ret.empty()");

    EXPECT_TRUE(cast<InputSquash>(tags[5])->all_other_columns()->all_columns_are_dimensions());
    EXPECT_EQ(cast<InputSquash>(SDLTag("squash"))->all_other_columns(), nullptr);
}

TEST(PlovInputAccessors, JoinsLookupsAndTheirKeys) {
    SDLDocument document = parse("join \"$(dir) outer\" {\n"
                                 "  ledra-input \"right.ledra\"\n"
                                 "  consolidate\n"
                                 "  key \"a\"\n"
                                 "  key \"b\" \"c$(p)\"\n"
                                 "  key \"d\" \"e\" \"f\"\n"
                                 "  key \"1\" \"2\" \"3\" \"4\"\n"
                                 "  column \"M$(p)\" suggested-dimension=true\n"
                                 "  include-other-right-columns\n"
                                 "}\n"
                                 "lookup {\n"
                                 "  filter `'a`\n"
                                 "  ledra-input \"rates.ledra\"\n"
                                 "  key \"Cur$(p)\" \"Code\"\n"
                                 "  range-key \"Date\" \"From$(p)\" \"To\"\n"
                                 "  column \"Rate\"\n"
                                 "  resolve-duplicates \"$(how)\"\n"
                                 "  resolve-duplicates \"strict\"\n"
                                 "  sort\n"
                                 "}\n"
                                 "join \"inner\"\n"
                                 "key\n");
    const std::vector<SDLTag> &tags = document.tags();
    const ParameterContext context = context_with({{"p", "v"}, {"dir", "left"}, {"how", "first"}});

    std::unique_ptr<InputJoin> join = cast<InputJoin>(tags[0]);
    EXPECT_EQ(join->direction(context), "left outer");
    EXPECT_EQ(join->input()->kind(), InputKind::ledra_input);
    std::vector<std::unique_ptr<JoinKey>> keys = join->join_keys();
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[1]->columns(context), (std::vector<std::string>{"b", "cv"}));
    EXPECT_EQ(keys[3]->columns(context).size(), 4u);
    // One name serves all three; two give a result named like the right column.
    EXPECT_EQ(keys[0]->key_columns(context), (JoinKeyColumns{"a", "a", "a"}));
    EXPECT_EQ(keys[1]->key_columns(context), (JoinKeyColumns{"b", "cv", "cv"}));
    EXPECT_EQ(keys[2]->key_columns(context), (JoinKeyColumns{"d", "e", "f"}));
    EXPECT_EQ(error_text([&] { keys[3]->key_columns(context); }),
              "t.sdl:7: Cannot specify more than 3 columns in a join key.");
    EXPECT_EQ(error_text([&] { join_key_columns({}, Origin("r.sdl", 2, 0)); }),
              "r.sdl:2: Must specify a column in a join key.");
    EXPECT_EQ(error_text([&] { cast<JoinKey>(tags[3])->columns(context); }),
              "[internal error] Assertion failed: !ret.empty()");
    std::vector<std::unique_ptr<LookupColumn>> columns = join->lookup_columns();
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_EQ(columns[0]->kind(), LookupColumnKind::lookup_column);
    EXPECT_EQ(columns[0]->name(context), "Mv");
    EXPECT_EQ(columns[0]->raw_name(), "M$(p)");
    EXPECT_EQ(columns[0]->suggested_dimension(), std::optional<bool>(true));
    EXPECT_EQ(join->join_all_columns_left(), nullptr);
    EXPECT_NE(join->join_all_columns_right(), nullptr);
    EXPECT_EQ(error_text([&] { cast<InputJoin>(tags[2])->input(); }), "[internal error] Invalid tag state");

    std::unique_ptr<InputLookup> lookup = cast<InputLookup>(tags[1]);
    EXPECT_EQ(lookup->input()->kind(), InputKind::ledra_input);
    ASSERT_EQ(lookup->lookup_keys().size(), 1u);
    EXPECT_EQ(lookup->lookup_keys()[0]->base_column(context), "Curv");
    EXPECT_EQ(lookup->lookup_keys()[0]->raw_base_column(), "Cur$(p)");
    EXPECT_EQ(lookup->lookup_keys()[0]->lookup_column(context), "Code");
    EXPECT_EQ(lookup->lookup_keys()[0]->raw_lookup_column(), "Code");
    ASSERT_EQ(lookup->lookup_range_keys().size(), 1u);
    std::unique_ptr<LookupRangeKey> range = std::move(lookup->lookup_range_keys()[0]);
    EXPECT_EQ(range->base_column(context), "Date");
    EXPECT_EQ(range->raw_base_column(), "Date");
    EXPECT_EQ(range->lookup_begin_column(context), "Fromv");
    EXPECT_EQ(range->raw_lookup_begin_column(), "From$(p)");
    EXPECT_EQ(range->lookup_end_column(context), "To");
    EXPECT_EQ(range->raw_lookup_end_column(), "To");
    EXPECT_EQ(lookup->lookup_columns()[0]->raw_name(), "Rate");
    // The first of two resolve-duplicates, substituted or as written.
    EXPECT_EQ(lookup->lookup_resolve_duplicates()->summarize(context), "first");
    EXPECT_EQ(lookup->lookup_resolve_duplicates()->raw_summarize(), "$(how)");
    EXPECT_EQ(lookup->keys_are_required_dimensions(), nullptr);
    std::vector<std::unique_ptr<InputOperation>> operations = lookup->input_operations();
    ASSERT_EQ(operations.size(), 2u);
    EXPECT_EQ(operations[0]->kind(), InputOperationKind::filter);
    EXPECT_EQ(operations[1]->kind(), InputOperationKind::sort);

    SDLDocument short_keys = parse("key \"a\"\nrange-key \"a\" \"b\"\n");
    EXPECT_EQ(error_text([&] { cast<LookupKey>(short_keys.tags()[0])->lookup_column(context); }),
              "[internal error] Assertion failed: sdl().values().size() > 1");
    EXPECT_EQ(error_text([&] { cast<LookupRangeKey>(short_keys.tags()[1])->raw_lookup_end_column(); }),
              "[internal error] Assertion failed: sdl().values().size() > 2");
}

TEST(PlovInputAccessors, SmallTagsOfInputsCalcsAndDimensions) {
    SDLDocument document = parse("ledra-input \"a\" {\n  prefix \"P_$(p)\"\n  prefix \"Q_\"\n  modified-column \"W$(p)\"\n}\n"
                                 "calc \"c\" `1` {\n  related-to \"r$(p)\" relationship=\"base\"\n  related-to \"s\" "
                                 "relationship=\"other\"\n}\n"
                                 "dimension \"d\" {\n  groups-from-file \"groups/$(p).txt\"\n}\n"
                                 "import-calcs \"calcs/$(p).txt\" {\n  calc-set \"A\"\n  calc-set \"B$(p)\"\n}\n");
    const std::vector<SDLTag> &tags = document.tags();
    const ParameterContext context = context_with({{"p", "v"}});
    std::unique_ptr<LedraInput> ledra = cast<LedraInput>(tags[0]);
    EXPECT_EQ(ledra->prefix_column()->prefix(context), "P_v");
    EXPECT_EQ(ledra->modified_column()->name(context), "Wv");
    EXPECT_EQ(cast<LedraInput>(SDLTag("ledra-input"))->prefix_column(), nullptr);

    std::vector<std::unique_ptr<RelatedTo>> related = cast<Calc>(tags[1])->related_to();
    ASSERT_EQ(related.size(), 2u);
    EXPECT_EQ(related[0]->name(context), "rv");
    EXPECT_EQ(related[1]->name(context), "s");

    EXPECT_EQ(cast<Dimension>(tags[2])->groups_from_file()->filepath(context), "groups/v.txt");
    // The groups beside the files are the "group" children only.
    SDLDocument groups = parse("dimension \"d\" {\n  groups-from-file \"a\"\n  group \"x\"\n  groups-from-file \"b\"\n"
                               "  group \"y\"\n  group \"z\"\n}\n");
    std::unique_ptr<Dimension> dimension = cast<Dimension>(groups.tags()[0]);
    ASSERT_EQ(dimension->groups().size(), 3u);
    EXPECT_EQ(dimension->groups()[2]->name(context), "z");
    EXPECT_EQ(dimension->groups_from_file()->filepath(context), "a");
    EXPECT_EQ(cast<Dimension>(SDLTag("dimension"))->groups_from_file(), nullptr);

    std::unique_ptr<ImportCalcs> import = cast<ImportCalcs>(tags[3]);
    EXPECT_EQ(import->path(context), "calcs/v.txt");
    ASSERT_EQ(import->calc_sets().size(), 2u);
    EXPECT_EQ(import->calc_sets()[1]->name(context), "Bv");
}

TEST(PlovInputAccessors, ColumnDeclarations) {
    SDLDocument document = parse("column \"$(p) date\" type=\"date\" label=\"L\" format=\"F\" input-format=\"I$(p)\" "
                                 "calendar=\"C\" period-type=\"month\" required-dimension=\"R\" summary-type=\"max\" "
                                 "sort-by=\"S\" suggested-dimension=true disable-similar-values-warnings=true "
                                 "disable-date-range-warnings=false time-zone=\"UTC\" {\n"
                                 "  property \"Description\" \"$(p)\"\n"
                                 "  nulls \"\" \"$(p)\"\n"
                                 "}\n"
                                 "include-other-columns type=\"string\" summary-type=\"$(p)\" suggested-dimension=false\n"
                                 "column \"plain\"\n");
    const std::vector<SDLTag> &tags = document.tags();
    const ParameterContext context = context_with({{"p", "v"}});
    std::unique_ptr<InputColumn> column = cast<InputColumn>(tags[0]);
    EXPECT_EQ(column->kind(), InputColumnKind::input_column);
    EXPECT_EQ(column->name(context), "v date");
    EXPECT_EQ(*column->type(context), "date");
    EXPECT_EQ(*column->label(context), "L");
    EXPECT_EQ(*column->format(context), "F");
    EXPECT_EQ(*column->input_format(context), "Iv");
    EXPECT_EQ(*column->calendar(context), "C");
    EXPECT_EQ(*column->period_type(context), "month");
    EXPECT_EQ(*column->required_dimension(context), "R");
    EXPECT_EQ(*column->summary_type(context), "max");
    EXPECT_EQ(*column->sort_by(context), "S");
    EXPECT_EQ(column->suggested_dimension(), std::optional<bool>(true));
    EXPECT_EQ(column->disable_similar_values_warnings(), std::optional<bool>(true));
    EXPECT_EQ(column->disable_date_range_warnings(), std::optional<bool>(false));
    EXPECT_EQ(column->properties().size(), 1u);
    EXPECT_TRUE(column->custom_properties().empty());
    // The flow's copy: parameters applied everywhere, the two "disable" flags turned into the
    // positive settings with the negated value, in their places.
    EXPECT_EQ(column->flow_column_tag(context).to_string(0, true),
              "column \"v date\" type=\"date\" label=\"L\" format=\"F\" input-format=\"Iv\" calendar=\"C\" "
              "period-type=\"month\" required-dimension=\"R\" summary-type=\"max\" sort-by=\"S\" "
              "suggested-dimension=true similar-values-warning=false date-range-warning=true time-zone=\"UTC\" {\n"
              "  property \"Description\" \"v\"\n"
              "  nulls \"\" \"v\"\n"
              "}\n");
    // The tag itself is untouched.
    EXPECT_NE(column->sdl().find_attribute("disable-similar-values-warnings"), nullptr);
    EXPECT_EQ(column->sdl().find_attribute("similar-values-warning"), nullptr);

    std::unique_ptr<IncludeOtherColumns> others = cast<IncludeOtherColumns>(tags[1]);
    EXPECT_EQ(*others->type(context), "string");
    EXPECT_EQ(*others->summary_type(context), "v");
    EXPECT_EQ(others->suggested_dimension(), std::optional<bool>(false));
    std::unique_ptr<InputColumn> plain = cast<InputColumn>(tags[2]);
    EXPECT_FALSE(plain->type(context));
    EXPECT_FALSE(plain->disable_date_range_warnings());
    EXPECT_EQ(error_text([&] { cast<InputColumn>(SDLTag("column"))->name(context); }),
              "[internal error] Assertion failed: sdl().values().size() > 0");
}

TEST(PlovInputAccessors, SpreadsheetFlowAndJsonInputs) {
    SDLDocument document = parse("excel-input \"data/$(p).xlsx\" sheet=\"S$(p)\" range=\"A1:C9\" headers=false start-row=2 "
                                 "password=\"pw$(p)\" trim=false {\n"
                                 "  column \"A\" repeat-if-blank=true\n"
                                 "  column \"B\"\n"
                                 "  drop-column \"X\"\n"
                                 "  drop-column \"Y\"\n"
                                 "  include-other-columns type=\"string\"\n"
                                 "  include-other-columns type=\"double\"\n"
                                 "  filename-column \"F1\"\n"
                                 "  filename-column \"F2\"\n"
                                 "  modified-column \"M\"\n"
                                 "}\n"
                                 "flow-input \"flows/$(p).flow\" {\n  pass-parameter \"a\" \"1\"\n  pass-parameter \"b\"\n}\n"
                                 "json-input \"j/*.json\" parent=\"r.$(p)\" single-row-object=true {\n"
                                 "  column \"Id\" key=\"id.$(p)\"\n"
                                 "  drop-key \"k\"\n"
                                 "  id-column \"Rec\"\n"
                                 "  id-column \"Other\"\n"
                                 "  drop-id\n"
                                 "}\n"
                                 "excel-input \"b.xlsx\"\n");
    const std::vector<SDLTag> &tags = document.tags();
    const ParameterContext context = context_with({{"p", "v"}});

    std::unique_ptr<ExcelInput> excel = cast<ExcelInput>(tags[0]);
    EXPECT_EQ(excel->path(context), "data/v.xlsx");
    EXPECT_EQ(*excel->sheet(context), "Sv");
    EXPECT_EQ(*excel->range(context), "A1:C9");
    EXPECT_EQ(excel->headers(), std::optional<bool>(false));
    EXPECT_EQ(excel->start_row(), std::optional<std::int64_t>(2));
    EXPECT_EQ(*excel->password(context), "pwv");
    EXPECT_EQ(excel->trim(), std::optional<bool>(false));
    std::vector<std::unique_ptr<ExcelInputColumn>> columns = excel->columns();
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0]->repeat_if_blank(), std::optional<bool>(true));
    EXPECT_FALSE(columns[1]->repeat_if_blank());
    EXPECT_EQ(columns[1]->name(context), "B");
    ASSERT_EQ(excel->drop_columns().size(), 2u);
    EXPECT_EQ(excel->drop_columns()[1]->name(context), "Y");
    EXPECT_EQ(*excel->include_other_columns()->type(context), "string");
    EXPECT_EQ(excel->filename_column()->name(context), "F1");
    EXPECT_EQ(excel->modified_column()->name(context), "M");
    std::unique_ptr<ExcelInput> bare = cast<ExcelInput>(tags[3]);
    EXPECT_FALSE(bare->sheet(context));
    EXPECT_FALSE(bare->headers());
    EXPECT_FALSE(bare->start_row());
    EXPECT_FALSE(bare->trim());
    EXPECT_EQ(bare->include_other_columns(), nullptr);
    EXPECT_EQ(bare->filename_column(), nullptr);
    EXPECT_EQ(bare->modified_column(), nullptr);
    EXPECT_EQ(error_text([&] { cast<ExcelInput>(SDLTag("excel-input"))->path(context); }),
              "[internal error] Assertion failed: sdl().values().size() > 0");

    std::unique_ptr<FlowInput> flow = cast<FlowInput>(tags[1]);
    EXPECT_EQ(flow->path(context), "flows/v.flow");
    ASSERT_EQ(flow->parameter_provisions().size(), 2u);
    EXPECT_EQ(flow->parameter_provisions()[1]->name(), "b");

    std::unique_ptr<JsonInput> json = cast<JsonInput>(tags[2]);
    EXPECT_EQ(json->path(context), "j/*.json");
    EXPECT_EQ(*json->parent(context), "r.v");
    EXPECT_EQ(json->single_row_object(), std::optional<bool>(true));
    EXPECT_FALSE(json->trim());
    ASSERT_EQ(json->columns().size(), 1u);
    EXPECT_EQ(*json->columns()[0]->key(context), "id.v");
    EXPECT_EQ(json->drop_keys()[0]->name(context), "k");
    EXPECT_EQ(json->id_column()->name(context), "Rec");
    EXPECT_NE(json->drop_id(), nullptr);
    EXPECT_EQ(json->include_other_columns(), nullptr);
}

TEST(PlovInputAccessors, SqlMetadataMultilevelPluginAndJump) {
    SDLDocument document = parse("odbc-input {\n"
                                 "  column \"a\" type=\"integer\"\n"
                                 "  column-override \"b\"\n"
                                 "  stale-after 600\n"
                                 "  stale-after 1\n"
                                 "  column \"c\"\n"
                                 "}\n"
                                 "pgsql-input\n"
                                 "odbc-input {\n  stale-after \"60\"\n}\n"
                                 "odbc-input {\n  stale-after 1 2\n}\n"
                                 "metadata type=\"$(p)\" {\n  osprel \"x.osprel\"\n  ledra-input \"a\"\n  osprel\n}\n"
                                 "multilevel {\n  ledra-input \"a\"\n  multilevel\n  filter `'x`\n}\n"
                                 "plugin-input \"plugins/$(p)\"\n"
                                 "jump {\n  osprel \"first\"\n  osprel \"second\"\n}\n"
                                 "jump\n");
    const std::vector<SDLTag> &tags = document.tags();
    const ParameterContext context = context_with({{"p", "v"}});

    std::unique_ptr<OdbcInput> odbc = cast<OdbcInput>(tags[0]);
    std::vector<std::unique_ptr<InputColumn>> columns = odbc->columns();
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[1]->name(context), "c");
    ASSERT_EQ(odbc->column_overrides().size(), 1u);
    EXPECT_EQ(odbc->column_overrides()[0]->name(context), "b");
    EXPECT_EQ(odbc->stale_after(), std::optional<std::int64_t>(600));
    EXPECT_EQ(SqlInput::from_tag(tags[1])->stale_after(), std::nullopt);
    EXPECT_EQ(error_text([&] { SqlInput::from_tag(tags[2])->stale_after(); }),
              "[internal error] Assertion failed: child.values()[i].type() == SDL::SDLValueType::SDL_INTEGER");
    EXPECT_EQ(error_text([&] { SqlInput::from_tag(tags[3])->stale_after(); }),
              "[internal error] Assertion failed: child.values().size() == 1");

    std::unique_ptr<MetadataInput> metadata = cast<MetadataInput>(tags[4]);
    EXPECT_EQ(*metadata->type(context), "v");
    ASSERT_EQ(metadata->inputs().size(), 1u);
    std::vector<std::unique_ptr<InlineOsprel>> osprels = metadata->osprels();
    ASSERT_EQ(osprels.size(), 2u);
    EXPECT_EQ(*osprels[0]->path(context), "x.osprel");
    EXPECT_FALSE(osprels[1]->path(context));

    std::vector<std::unique_ptr<Input>> inputs = static_cast<const MultilevelInput &>(*Input::from_tag(tags[5])).inputs();
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[1]->kind(), InputKind::multilevel_input);

    EXPECT_EQ(cast<PluginInput>(tags[6])->path(context), "plugins/v");

    EXPECT_EQ(*Jump::from_tag(tags[7])->osprel()->path(context), "first");
    EXPECT_EQ(*JumpDeprecated::from_tag(tags[7])->osprel()->path(context), "first");
    EXPECT_EQ(error_text([&] { Jump::from_tag(tags[8])->osprel(); }), "[internal error] Invalid tag state");
}

// The files that readers open reach them resolved inside the project root.
TEST(PlovInputAccessors, FilePathsResolveInsideTheProject) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("vantrel-plov-input-paths-" + std::to_string(::getpid()));
    fs::create_directories(root / "plans");
    const fs::path base = fs::canonical(root);
    SDLDocument document = parse("excel-input \"data/$(name).xlsx\"\n"
                                 "flow-input \"../$(name).flow\"\n"
                                 "json-input \"../../$(name)/*.json\"\n"
                                 "import-calcs \"/etc/$(name)\"\n"
                                 "groups-from-file \"$(name).txt\"\n");
    const std::vector<SDLTag> &tags = document.tags();
    const ParameterContext context = context_with({{"name", "base"}});
    EXPECT_EQ(cast<ExcelInput>(tags[0])->resolved_path(context, root, root / "plans"), base / "plans" / "data" / "base.xlsx");
    EXPECT_EQ(cast<FlowInput>(tags[1])->resolved_path(context, root, root / "plans"), base / "base.flow");
    EXPECT_EQ(error_text([&] { cast<JsonInput>(tags[2])->resolved_path(context, root, root / "plans"); }),
              "t.sdl:3:12: Path \"" + (root / "plans" / "../../base/*.json").string() +
                  "\" lies outside the project directory");
    EXPECT_EQ(error_text([&] { cast<ImportCalcs>(tags[3])->resolved_path(context, root, root); }),
              "t.sdl:4:14: Path \"/etc/base\" lies outside the project directory");
    EXPECT_EQ(cast<LegacyGroupLookup>(tags[4])->resolved_filepath(context, root, root), base / "base.txt");
    fs::remove_all(root);
}

// The readers' rules, read through the join and the lookup: the join type of a direction and the
// resolution of a resolve-duplicates word, with the shared functions' numbers and messages.
TEST(PlovInputAccessors, JoinTypeAndLookupResolution) {
    const ParameterContext context = context_with({{"dir", "right-outer"}, {"how", "any"}});
    struct Direction {
        const char *text;
        std::string expected; // the join type's number, or the error
    };
    const std::vector<Direction> directions = {
        {"left outer", "0"},  {"left-outer", "0"}, {"right outer", "1"}, {"right-outer", "1"},
        {"inner", "2"},       {"outer", "3"},      {"$(dir)", "1"},
        {"Inner", "t.sdl:1:6: Invalid join type: Inner"},
        {"full outer", "t.sdl:1:6: Invalid join type: full outer"},
        {"cross", "t.sdl:1:6: Invalid join type: cross"},
    };
    for (const Direction &d : directions) {
        SCOPED_TRACE(d.text);
        SDLDocument document = parse(std::string("join \"") + d.text + "\" {\n  ledra-input \"a\"\n}\n");
        std::unique_ptr<InputJoin> join = cast<InputJoin>(document.tags()[0]);
        // A direction that is no join type passes validation; only the reader refuses it.
        EXPECT_TRUE(join->try_validate(TagLogger(nullptr, nullptr)));
        std::string result;
        try {
            result = std::to_string(static_cast<std::uint32_t>(join->join_type(context)));
        } catch (const VantrelError &e) {
            result = e.full_message();
        }
        EXPECT_EQ(result, d.expected);
    }

    struct Resolution {
        const char *child; // the resolve-duplicates line, or none
        std::string expected;
    };
    const std::string refusal = "Lookup resolve-duplicates tag must be 'any', 'first', 'last', or 'strict'";
    const std::vector<Resolution> resolutions = {
        {"resolve-duplicates \"first\"", "1"},
        {"resolve-duplicates \"last\"", "2"},
        {"resolve-duplicates \"any\"", "2"},
        {"resolve-duplicates \"$(how)\"", "2"},
        {"resolve-duplicates \"strict\"", "3"},
        {nullptr, "5"},
        // "cross" would reach the table lookup as a mode it cannot run; it is refused here.
        {"resolve-duplicates \"cross\"", "t.sdl:3: " + refusal},
        {"resolve-duplicates \"First\"", "t.sdl:3: " + refusal},
    };
    for (const Resolution &r : resolutions) {
        SCOPED_TRACE(r.child ? r.child : "none");
        SDLDocument document = parse(std::string("lookup {\n  ledra-input \"a\"\n") + (r.child ? "  " + std::string(r.child) + "\n" : "") + "}\n");
        std::unique_ptr<InputLookup> lookup = cast<InputLookup>(document.tags()[0]);
        EXPECT_TRUE(lookup->try_validate(TagLogger(nullptr, nullptr)));
        std::string result;
        try {
            result = std::to_string(static_cast<std::uint32_t>(lookup->lookup_summary(context)));
        } catch (const VantrelError &e) {
            result = e.full_message();
        }
        EXPECT_EQ(result, r.expected);
    }
}
