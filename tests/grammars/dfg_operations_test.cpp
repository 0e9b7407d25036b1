// The reshaping and relational DFG operations: their place in the node and column families, the
// casts and their messages, builders, accessors, the placement of setters and adders, and the
// rules that turn their texts into settings (join type, lookup resolution, unrotate names).
#include "grammars/dfg/dfg_grammar.hpp"
#include "grammars/join_rules.hpp"
#include "grammars/property.hpp"

#include "expressions/expression_parser.hpp"
#include "sdl/sdl_parser.hpp"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

using namespace Vantrel;
using namespace Vantrel::Grammars;
using namespace Vantrel::Grammars::DFG;
using namespace Vantrel::SDL;

namespace {

std::string error_text(const std::function<void()> &f) {
    try {
        f();
    } catch (const VantrelError &e) {
        return e.full_message();
    }
    return "no error";
}

// The first line of an error's message (assertion failures add a stack trace below it).
std::string first_line(const std::function<void()> &f) {
    std::string text = error_text(f);
    return text.substr(0, text.find('\n'));
}

const std::string create_assertion =
    "[internal error] Assertion failed: ret->try_validate(Vantrel::Grammars::TagLogger(nullptr, nullptr))";

SDLDocument parse(const std::string &text) { return parse_sdl_string(text, "t.sdl"); }

SDLTag tag_named(const std::string &text) { return parse(text + "\n").tags().at(0); }

// The names of a tag's children, each with its first value when that is a string.
std::string child_names(const SDLTag &tag) {
    std::string out;
    for (const SDLTag &child : tag.children()) {
        if (!out.empty()) out += ",";
        out += child.name();
        if (!child.values().empty() && child.values()[0].type() == SDLValueType::SDL_STRING)
            out += std::string(":") + child.values()[0].string_value();
    }
    return out;
}

// The kind number of the class `visit` hands the object to.
template <class F>
std::uint32_t visited_kind(const F &object) {
    return object.visit([](const auto &concrete) { return std::decay_t<decltype(concrete)>::kind_number; });
}

// ---- families and casts

const std::vector<std::string> operation_keywords_here = {
    "replace-columns", "apply-breaks",  "multi-arrange", "break",          "chop",           "expand",
    "gather",          "join",          "jump",          "keep",           "lookup",         "merge",
    "metadata",        "send-breaks",   "prefix",        "remove-columns", "rename-columns", "rotate",
    "set-properties",  "sort",          "unrotate"};

TEST(DfgOperations, NodeCastReachesEveryKind) {
    for (const std::string &keyword : operation_keywords_here) {
        SCOPED_TRACE(keyword);
        SDLTag tag = tag_named(keyword);
        std::unique_ptr<Node> node = Node::from_tag(tag);
        EXPECT_EQ(node_kinds[node->kind()].keyword, keyword);
        EXPECT_EQ(visited_kind(*node), node->kind());
        EXPECT_NE(node->as<Operation>(), nullptr);
        EXPECT_FALSE(node->owned());
        std::unique_ptr<Operation> operation = Operation::from_tag(tag);
        EXPECT_EQ(operation->kind(), node->kind());
        // A copy keeps the class.
        std::unique_ptr<Node> copy = node->clone();
        EXPECT_EQ(copy->kind(), node->kind());
        EXPECT_TRUE(copy->owned());
    }
    // Every node keyword has its class.
    for (std::string_view keyword : node_keywords) {
        SCOPED_TRACE(std::string(keyword));
        EXPECT_EQ(node_kinds[Node::from_tag(tag_named(std::string(keyword)))->kind()].keyword, keyword);
    }
}

TEST(DfgOperations, SubclassesJoinTheirBasesFamilies) {
    SDLDocument document = parse("replace-columns\nmulti-arrange\nsend-breaks\nadd-columns\narrange\n");
    std::unique_ptr<Node> replace = Node::from_tag(document.tags()[0]);
    EXPECT_EQ(replace->kind(), NodeKind::replace_columns);
    EXPECT_NE(replace->as<AddColumns>(), nullptr);
    EXPECT_NE(replace->as<ReplaceColumns>(), nullptr);
    EXPECT_EQ(replace->as<Output>(), nullptr);
    EXPECT_EQ(AddColumns::from_tag(document.tags()[0])->kind(), NodeKind::replace_columns);
    EXPECT_NE(dynamic_cast<ReplaceColumns *>(AddColumns::from_tag(document.tags()[0]).get()), nullptr);

    std::unique_ptr<Node> multi = Node::from_tag(document.tags()[1]);
    EXPECT_NE(multi->as<Arrange>(), nullptr);
    EXPECT_NE(multi->as<MultiArrange>(), nullptr);
    EXPECT_EQ(Arrange::from_tag(document.tags()[1])->kind(), NodeKind::multi_arrange);

    std::unique_ptr<Node> send = Node::from_tag(document.tags()[2]);
    EXPECT_NE(send->as<Output>(), nullptr);
    EXPECT_EQ(send->as<WindowBase>(), nullptr);
    EXPECT_EQ(visited_kind(*Output::from_tag(document.tags()[2])), NodeKind::send_breaks);

    // The bases themselves are not their subclasses.
    EXPECT_EQ(Node::from_tag(document.tags()[3])->as<ReplaceColumns>(), nullptr);
    EXPECT_EQ(Node::from_tag(document.tags()[4])->as<MultiArrange>(), nullptr);
    EXPECT_TRUE(AddColumns::is_keyword("replace-columns"));
    EXPECT_FALSE(ReplaceColumns::is_keyword("add-columns"));
    EXPECT_TRUE(Output::is_keyword("send-breaks"));
}

TEST(DfgOperations, ColumnClassesTakeTheirKinds) {
    SDLDocument document = parse(
        "join {\n  join-type \"inner\"\n  right-column \"r\"\n  left-column \"l\"\n  join-column \"k\"\n}\n");
    std::unique_ptr<Join> join = Join::from_tag(document.tags()[0]);
    std::vector<std::unique_ptr<JoinSideColumn>> sides = join->side_columns();
    ASSERT_EQ(sides.size(), 2u);
    EXPECT_EQ(sides[0]->kind(), ColumnKind::join_right);
    EXPECT_EQ(sides[1]->kind(), ColumnKind::join_left);
    auto side_of = Generic::overload{[](const JoinLeftColumn &c) { return "left " + c.name(); },
                                     [](const JoinRightColumn &c) { return "right " + c.name(); }};
    EXPECT_EQ(sides[0]->visit(side_of), "right r");
    EXPECT_EQ(sides[1]->visit(side_of), "left l");
    EXPECT_NE(sides[0]->as<JoinSideColumn>(), nullptr);
    EXPECT_EQ(sides[0]->as<JoinLeftColumn>(), nullptr);
    EXPECT_EQ(join->join_columns().at(0)->kind(), ColumnKind::join_column);
    EXPECT_TRUE(JoinRightColumn::is_keyword("right-column"));
    EXPECT_TRUE(JoinSideColumn::is_keyword("left-column"));
    EXPECT_FALSE(JoinSideColumn::is_keyword("join-column"));
}

// A class of a family that claims no number of its own: an abstract kind for `visit`.
class StraySide : public TagClass<StraySide, JoinSideColumn> {
public:
    static inline const std::string keyword = "stray";
    using TagClass::TagClass;
};
class StrayRow : public TagClass<StrayRow, RotateRowSpec> {
public:
    static inline const std::string keyword = "stray";
    using TagClass::TagClass;
};

TEST(DfgOperations, VisitOfAnAbstractKindNamesTheFamily) {
    StraySide side(SDLTag("stray"));
    const JoinSideColumn &as_side = side;
    EXPECT_EQ(error_text([&] { as_side.visit([](const auto &) { return 0; }); }),
              "[internal error] JoinSideColumn _kind");
    StrayRow row(SDLTag("stray"));
    const RotateRowSpec &as_row = row;
    EXPECT_EQ(error_text([&] { as_row.visit([](const auto &) { return 0; }); }), "[internal error] RotateRowSpec _kind");
}

TEST(DfgOperations, RotateRowsAreAFamily) {
    EXPECT_EQ(rotate_row_kinds[0].last, rotate_row_kinds.size() - 1);
    EXPECT_EQ(RotateAutoRows::kind_number, RotateRowKind::auto_rows);
    EXPECT_EQ(RotateRowOut::kind_number, RotateRowKind::row_out);
    SDLDocument document = parse("rotate {\n  dimension-column \"d\"\n  row-out \"Jan\" \"A\" \"B\"\n  auto-rows\n}\n");
    std::unique_ptr<Node> node = Node::from_tag(document.tags()[0]);
    std::vector<std::unique_ptr<RotateRowSpec>> rows = node->as<Rotate>()->rows();
    ASSERT_EQ(rows.size(), 2u);
    auto describe = Generic::overload{
        [](const RotateRowOut &r) {
            std::string out = "row-out " + r.dimension_value();
            for (const std::string &c : r.columns()) out += " " + c;
            return out;
        },
        [](const RotateAutoRows &a) { return std::string("auto-rows ") + (a.from_inclusive() ? "bounded" : "open"); }};
    EXPECT_EQ(rows[0]->visit(describe), "row-out Jan A B");
    EXPECT_EQ(rows[1]->visit(describe), "auto-rows open");
    EXPECT_TRUE(RotateRowSpec::is_keyword("auto-rows"));
    EXPECT_TRUE(RotateRowOut::is_keyword("row-out"));
    EXPECT_FALSE(RotateRowOut::is_keyword("auto-rows"));
    // The row casts make views and owners of their kinds.
    for (const CastRow<RotateRowSpec> &cast : RotateRowSpec::casts()) {
        SDLTag tag = tag_named(std::string(cast.keyword));
        EXPECT_EQ(cast.view(tag)->kind(), cast.kind);
        EXPECT_EQ(rotate_row_kinds[cast.kind].keyword, cast.keyword);
        EXPECT_TRUE(cast.own(SDLTag(tag))->owned());
    }
}

struct CastMessage {
    const char *title;
    std::function<void(const SDLTag &)> cast;
    const char *name;
    std::string message;
};

template <class C>
std::function<void(const SDLTag &)> view_cast() {
    return [](const SDLTag &tag) { C::from_tag(tag); };
}
template <class C>
std::function<void(const SDLTag &)> owning_cast() {
    return [](const SDLTag &tag) { C::from_tag(SDLTag(tag)); };
}

TEST(DfgOperations, CastsCheckTheKeyword) {
    const std::vector<CastMessage> cases = {
        {"owning break", owning_cast<Break>(), "breaks", "Invalid tag 'breaks', expected 'break'"},
        {"owning expand: a longer name is another name", owning_cast<Expand>(), "expanded",
         "Invalid tag 'expanded', expected 'expand'"},
        {"owning join", owning_cast<Join>(), "Join", "Invalid tag 'Join', expected 'join'"},
        {"owning lookup", owning_cast<Lookup>(), "join", "Invalid tag 'join', expected 'lookup'"},
        {"owning metadata", owning_cast<Metadata>(), "arrange", "Invalid tag 'arrange', expected 'metadata'"},
        {"owning sort", owning_cast<Sort>(), "sorted", "Invalid tag 'sorted', expected 'sort'"},
        {"rotate rows", view_cast<RotateRowSpec>(), "rows", "Invalid tag 'rows', expected one of: 'auto-rows', 'row-out'"},
        {"join side column", view_cast<JoinSideColumn>(), "join-column",
         "Invalid tag 'join-column', expected one of: 'left-column', 'right-column'"},
        {"unrotate value", view_cast<UnrotateValue>(), "values", "Invalid tag 'values', expected 'value'"},
        {"set-properties column", view_cast<SetPropertiesColumnSpec>(), "columns",
         "Invalid tag 'columns', expected 'column'"},
        {"sort column", view_cast<SortColumn>(), "key", "Invalid tag 'key', expected 'column'"},
        {"gather clause", view_cast<GatherClause>(), "to", "Invalid tag 'to', expected 'from'"},
        {"chop output", view_cast<ChopOutputColumn>(), "output-column", "Invalid tag 'output-column', expected 'output'"},
        {"expand output", view_cast<ExpandOutputColumn>(), "output", "Invalid tag 'output', expected 'output-column'"},
        {"join column", view_cast<JoinColumn>(), "left-column", "Invalid tag 'left-column', expected 'join-column'"},
        {"lookup column", view_cast<LookupColumn>(), "key", "Invalid tag 'key', expected 'column'"},
        {"lookup resolve-duplicates", view_cast<LookupResolveDuplicates>(), "resolve",
         "Invalid tag 'resolve', expected 'resolve-duplicates'"},
        {"keys-are-required-dimensions", view_cast<KeysAreRequiredDimensions>(), "keys",
         "Invalid tag 'keys', expected 'keys-are-required-dimensions'"},
        {"remove", view_cast<RemoveColumn>(), "rename", "Invalid tag 'rename', expected 'remove'"},
        {"rename", view_cast<RenameColumn>(), "remove", "Invalid tag 'remove', expected 'rename'"},
        {"break column", view_cast<BreakColumn>(), "first-column", "Invalid tag 'first-column', expected 'break-column'"},
        {"derived break column", view_cast<BreakLevelColumn>(), "index-column",
         "Invalid tag 'index-column', expected 'level-column'"},
        {"rotate dimension column", view_cast<RotateDimensionColumn>(), "value-column",
         "Invalid tag 'value-column', expected 'dimension-column'"},
        {"multi-arrange's own cast", view_cast<MultiArrange>(), "arrange", "Invalid tag 'arrange', expected 'multi-arrange'"},
    };
    for (const CastMessage &c : cases) {
        SCOPED_TRACE(c.title);
        SDLDocument document = parse(std::string("dfg {\n  ") + c.name + "\n}\n");
        EXPECT_EQ(error_text([&] { c.cast(document.tags()[0].children()[0]); }), "t.sdl:2: " + c.message);
    }
}

TEST(DfgOperations, OwningCastsTakeTheTagOver) {
    std::unique_ptr<Break> broken = Break::from_tag(tag_named("break {\n  break-column \"a\"\n}"));
    EXPECT_TRUE(broken->owned());
    EXPECT_EQ(broken->kind(), NodeKind::break_);
    EXPECT_EQ(broken->break_column().at(0)->name(), "a");
    std::unique_ptr<Metadata> metadata = Metadata::from_tag(tag_named("metadata {\n  type \"columns\"\n}"));
    EXPECT_TRUE(metadata->owned());
    EXPECT_EQ(metadata->type(), "columns");
    SDLTag released = metadata->release();
    EXPECT_EQ(released.name(), "metadata");
    EXPECT_FALSE(metadata->owned());
    std::unique_ptr<Lookup> lookup = Lookup::from_tag(tag_named("lookup"));
    EXPECT_EQ(lookup->kind(), NodeKind::lookup);
    EXPECT_TRUE(lookup->owned());
    std::unique_ptr<Sort> sort = Sort::from_tag(tag_named("sort"));
    EXPECT_TRUE(sort->owned());
    std::unique_ptr<Expand> expand = Expand::from_tag(tag_named("expand"));
    EXPECT_TRUE(expand->owned());
    // The owning casts do not validate.
    EXPECT_FALSE(expand->try_validate(TagLogger(nullptr, nullptr)));
}

// ---- builders and accessors

Expressions::Expression expr(const std::string &text) { return Expressions::parse_expression(text); }

TEST(DfgOperations, BuildersAssertTheirOwnValidity) {
    EXPECT_EQ(first_line([] { Break::create(Origin(), {}); }), create_assertion);
    EXPECT_EQ(first_line([] { GatherClause::create(Origin(), 1, {}); }), create_assertion);
    EXPECT_EQ(first_line([] { RemoveColumns::create({}); }), create_assertion);
    EXPECT_EQ(first_line([] { RenameColumns::create(Origin(), {}); }), create_assertion);
    EXPECT_EQ(first_line([] { ReplaceColumns::create({}); }), create_assertion);
    EXPECT_EQ(first_line([] { Rotate::create(Origin(), RotateDimensionColumn::create(Origin(), "d"), {}); }),
              create_assertion);
    std::vector<std::unique_ptr<UnrotateValue>> values;
    values.push_back(UnrotateValue::create(Origin(), "V"));
    EXPECT_EQ(first_line([&] { Unrotate::create(Origin(), "k", std::move(values), {}); }), create_assertion);
    EXPECT_EQ(first_line([] { Unrotate::create(Origin(), "k", {}, {"a"}); }), create_assertion);
    // An invalid output column makes an invalid chop.
    auto bad_output = ChopOutputColumn::create(Origin(), "o");
    bad_output->set_label("l");
    SDLTag bad = bad_output->release();
    bad.add_value(SDLValue(Origin(), std::int64_t{1}));
    EXPECT_EQ(first_line([&] { Chop::create(Origin(), "c", ChopOutputColumn::from_tag(std::move(bad))); }),
              create_assertion);
}

TEST(DfgOperations, BreaksAndChops) {
    Origin origin("b.sdl", 4, 0);
    std::vector<std::unique_ptr<BreakColumn>> columns;
    columns.push_back(BreakColumn::create("Region"));
    columns.push_back(BreakColumn::create("Store"));
    std::unique_ptr<Break> brk = Break::create(origin, std::move(columns));
    EXPECT_EQ(brk->to_string(), "break {\n  break-column \"Region\"\n  break-column \"Store\"\n}\n");
    EXPECT_EQ(brk->sdl().origin(), origin);
    EXPECT_EQ(brk->first_column(), nullptr);
    std::unique_ptr<BreakFirstColumn> first = BreakFirstColumn::create(origin, "IsFirst");
    first->set_label("First");
    brk->set_first_column(first);
    EXPECT_FALSE(first->owned());
    EXPECT_EQ(first->label(), "First"); // the caller keeps a view of the inserted child
    brk->set_level_column(BreakLevelColumn::create(origin, "Level"));
    brk->set_index_column(BreakIndexColumn::create(origin, "Index"));
    EXPECT_EQ(child_names(brk->sdl()), "break-column:Region,break-column:Store,first-column:IsFirst,level-column:Level,"
                                       "index-column:Index");
    EXPECT_EQ(brk->first_column()->name(), "IsFirst");
    EXPECT_EQ(brk->level_column()->kind(), ColumnKind::break_level);
    // A replaced derived column keeps its place; a null one only removes.
    brk->set_first_column(BreakFirstColumn::create(origin, "Starts"));
    brk->set_index_column(nullptr);
    brk->set_last_column(nullptr);
    EXPECT_EQ(child_names(brk->sdl()), "break-column:Region,break-column:Store,first-column:Starts,level-column:Level");
    EXPECT_TRUE(brk->try_validate(TagLogger(nullptr, nullptr)));
    std::vector<std::unique_ptr<BreakColumn>> names = brk->break_column();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1]->name(), "Store");

    // The first of two last columns counts.
    SDLDocument document = parse("break {\n  break-column \"a\"\n  last-column \"x\"\n  last-column \"y\"\n  "
                                 "index-column \"i\"\n  index-column \"j\"\n}\n");
    std::unique_ptr<Break> parsed = Break::from_tag(document.tags()[0]);
    EXPECT_EQ(parsed->last_column()->name(), "x");
    parsed->set_index_column(nullptr);
    EXPECT_EQ(child_names(document.tags()[0]), "break-column:a,last-column:x,last-column:y");
    EXPECT_EQ(first_line([] { Break::from_tag(tag_named("break"))->break_column(); }),
              "[internal error] Assertion failed: !ret.empty()");

    std::unique_ptr<ApplyBreaks> apply = ApplyBreaks::create(origin, 1);
    EXPECT_EQ(apply->to_string(), "apply-breaks 1\n");
    EXPECT_EQ(apply->input(), 1);
    EXPECT_EQ(first_line([] { ApplyBreaks::from_tag(tag_named("apply-breaks"))->input(); }),
              "[internal error] Assertion failed: sdl().values().size() > 0");

    std::unique_ptr<Chop> chop = Chop::create(origin, "Tags", ChopOutputColumn::create(origin, "Tag"));
    EXPECT_EQ(chop->to_string(), "chop \"Tags\" {\n  output \"Tag\"\n}\n");
    EXPECT_EQ(chop->input(), "Tags");
    EXPECT_EQ(chop->output()->name(), "Tag");
    EXPECT_EQ(chop->output()->kind(), ColumnKind::chop_output);
    chop->set_delimiter("tab");
    chop->set_trim(false);
    chop->set_delimiter("comma");
    EXPECT_EQ(chop->to_string(), "chop \"Tags\" trim=false delimiter=\"comma\" {\n  output \"Tag\"\n}\n");
    chop->set_delimiter(std::nullopt);
    chop->set_trim(std::nullopt);
    EXPECT_TRUE(chop->sdl().attributes().empty());
    EXPECT_EQ(error_text([] { Chop::from_tag(tag_named("chop \"c\""))->output(); }),
              "[internal error] Invalid tag state");
    // An output column that does not own its tag cannot be handed over.
    SDLDocument view = parse("output \"o\"\n");
    EXPECT_EQ(error_text([&] { Chop::create(origin, "c", ChopOutputColumn::from_tag(view.tags()[0])); }),
              "[internal error] sdl not owned");
}

TEST(DfgOperations, GatherAndExpand) {
    std::unique_ptr<GatherClause> clause = GatherClause::create(Origin(), 1, {"a", "b"});
    EXPECT_EQ(clause->to_string(), "from 1 \"a\" \"b\"\n");
    EXPECT_EQ(clause->sdl().values().size(), 3u);
    EXPECT_EQ(clause->id(), 1);
    EXPECT_EQ(clause->names(), (std::vector<std::string>{"a", "b"}));
    std::unique_ptr<Gather> gather = Gather::create(Origin("g.sdl", 1, 0));
    EXPECT_TRUE(gather->clauses().empty());
    EXPECT_EQ(first_line([] { GatherClause::from_tag(tag_named("from 1"))->names(); }),
              "[internal error] Assertion failed: !ret.empty()");

    Origin origin("e.sdl", 9, 0);
    std::unique_ptr<Expand> expand =
        Expand::create(origin, "FirstYear", "LastYear", ExpandOutputColumn::create(origin, "Year"));
    EXPECT_EQ(child_names(expand->sdl()), "start-column:FirstYear,end-column:LastYear,output-column:Year");
    EXPECT_EQ(expand->sdl().children()[0].origin(), origin);
    EXPECT_EQ(expand->sdl().children()[1].origin(), origin);
    EXPECT_EQ(expand->sdl().children()[0].values()[0].origin().to_string(), "<generated>");
    EXPECT_EQ(expand->start_column(), "FirstYear");
    EXPECT_EQ(expand->end_column(), "LastYear");
    EXPECT_EQ(expand->output_column()->name(), "Year");
    EXPECT_EQ(expand->output_column()->kind(), ColumnKind::expand_output);
    SDLDocument two = parse("expand {\n  start-column \"s\"\n  start-column \"t\"\n}\n");
    std::unique_ptr<Node> parsed = Node::from_tag(two.tags()[0]);
    EXPECT_EQ(parsed->as<Expand>()->start_column(), "s");
    EXPECT_EQ(error_text([&] { parsed->as<Expand>()->end_column(); }), "[internal error] Invalid tag state");
    EXPECT_EQ(error_text([&] { parsed->as<Expand>()->output_column(); }), "[internal error] Invalid tag state");
    EXPECT_EQ(first_line([] { Expand::from_tag(tag_named("expand {\n  start-column 1\n}"))->start_column(); }),
              "[internal error] Assertion failed: child.values()[i].type() == SDL::SDLValueType::SDL_STRING");
}

TEST(DfgOperations, JumpKeepMergePrefix) {
    Origin origin("j.sdl", 2, 0);
    EXPECT_EQ(Jump::create(origin)->to_string(), "jump\n");
    EXPECT_EQ(Jump::create(origin)->kind(), NodeKind::jump);
    std::unique_ptr<Keep> keep = Keep::create(origin);
    keep->set_node_id(4);
    SDLTag tag = keep->release();
    tag.add_value(SDLValue(Origin(), std::string("Region")));
    tag.add_value(SDLValue(Origin(), std::string("Sales")));
    std::unique_ptr<Keep> filled = Keep::from_tag(std::move(tag));
    EXPECT_TRUE(filled->try_validate(TagLogger(nullptr, nullptr)));
    std::unique_ptr<Keep> copy = filled->clone();
    EXPECT_EQ(copy->kind(), NodeKind::keep);
    EXPECT_EQ(copy->names(), (std::vector<std::string>{"Region", "Sales"}));
    EXPECT_EQ(copy->node_id(), 4);
    EXPECT_EQ(Merge::create(origin)->to_string(), "merge\n");
    EXPECT_EQ(KeysAreRequiredDimensions::create(origin)->sdl().origin(), origin);
    std::unique_ptr<Prefix> prefix = Prefix::create(origin, "");
    EXPECT_EQ(prefix->prefix(), "");
    EXPECT_EQ(Prefix::create(origin, "p_")->to_string(), "prefix \"p_\"\n");
    EXPECT_EQ(first_line([] { Prefix::from_tag(tag_named("prefix"))->prefix(); }),
              "[internal error] Assertion failed: sdl().values().size() > 0");
}

TEST(DfgOperations, JoinBuildersAndAccessors) {
    Origin origin("j.sdl", 7, 0);
    std::unique_ptr<Join> join = Join::create(origin, "left outer");
    EXPECT_EQ(join->to_string(), "join {\n  join-type \"left outer\"\n}\n");
    EXPECT_EQ(join->sdl().children()[0].origin(), origin);
    EXPECT_EQ(join->join_type(), "left outer");
    EXPECT_EQ(join->join_kind(), JoinType::LeftOuter);
    EXPECT_TRUE(join->join_columns().empty());
    EXPECT_FALSE(join->include_other_left_columns());

    std::unique_ptr<JoinColumn> key = JoinColumn::create(origin, "Region");
    EXPECT_EQ(key->from_left_column(), std::nullopt);
    EXPECT_EQ(key->from_right_column(), std::nullopt);
    key->set_from_left_column("RegionName");
    key->set_from_right_column("Region");
    join->add_join_column(std::move(key));
    join->set_include_other_right_columns(true);
    join->set_include_other_right_columns(true);
    EXPECT_EQ(child_names(join->sdl()), "join-type:left outer,join-column:Region,include-other-right-columns");
    std::vector<std::unique_ptr<JoinColumn>> keys = join->join_columns();
    EXPECT_EQ(keys.at(0)->from_left_column(), "RegionName");
    EXPECT_EQ(keys.at(0)->from_right_column(), "Region");
    EXPECT_TRUE(join->include_other_right_columns());
    join->set_include_other_right_columns(false);
    EXPECT_FALSE(join->include_other_right_columns());

    std::unique_ptr<JoinRightColumn> right = JoinRightColumn::create(origin, "Target");
    right->set_from_column("Sales");
    EXPECT_EQ(right->from_column(), "Sales");
    EXPECT_EQ(right->to_string(), "right-column \"Target\" {\n  from-column \"Sales\"\n}\n");
    right->set_from_column(std::nullopt);
    EXPECT_EQ(right->from_column(), std::nullopt);
    EXPECT_EQ(JoinLeftColumn::create(origin, "Sales")->kind(), ColumnKind::join_left);

    // A validated join with a type outside the six: only the rule refuses it.
    SDLDocument odd = parse("join {\n  join-type \"Left Outer\"\n}\n");
    std::unique_ptr<Node> node = Node::from_tag(odd.tags()[0]);
    EXPECT_TRUE(node->try_validate(TagLogger(nullptr, nullptr)));
    EXPECT_EQ(node->as<Join>()->join_type(), "Left Outer");
    EXPECT_EQ(error_text([&] { node->as<Join>()->join_kind(); }), "Invalid join type: Left Outer");
    EXPECT_EQ(error_text([] { Join::from_tag(tag_named("join"))->join_type(); }), "[internal error] Invalid tag state");
    EXPECT_EQ(first_line([] { Join::from_tag(tag_named("join {\n  join-type \"a\" \"b\"\n}"))->join_type(); }),
              "[internal error] Assertion failed: child.values().size() == 1");
}

TEST(DfgOperations, LookupBuildersAndAccessors) {
    Origin origin("l.sdl", 3, 0);
    std::unique_ptr<Lookup> lookup = Lookup::create(origin);
    EXPECT_EQ(lookup->update(), std::nullopt);
    EXPECT_EQ(lookup->lookup_summary(), LookupSummary::default_strict);
    lookup->add_column("Name");
    lookup->add_key("StoreId", "Id");
    lookup->add_range_key("Date", "From", "To");
    lookup->add_key("Country", "Country");
    lookup->add_column("City");
    lookup->set_update(true);
    lookup->set_resolve_duplicates(LookupResolveDuplicates::create(origin, "any"));
    lookup->set_keys_are_required_dimensions(KeysAreRequiredDimensions::create(origin));
    lookup->set_include_other_columns(true);
    EXPECT_EQ(child_names(lookup->sdl()),
              "column:Name,column:City,key:StoreId,key:Country,range-key:Date,resolve-duplicates:any,"
              "keys-are-required-dimensions,include-other-columns");
    EXPECT_TRUE(lookup->try_validate(TagLogger(nullptr, nullptr)));
    EXPECT_EQ(lookup->update(), true);
    std::vector<std::unique_ptr<LookupKey>> keys = lookup->keys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0]->base_column(), "StoreId");
    EXPECT_EQ(keys[0]->lookup_column(), "Id");
    std::vector<std::unique_ptr<LookupRangeKey>> ranges = lookup->range_keys();
    EXPECT_EQ(ranges.at(0)->base_column(), "Date");
    EXPECT_EQ(ranges.at(0)->lookup_begin_column(), "From");
    EXPECT_EQ(ranges.at(0)->lookup_end_column(), "To");
    EXPECT_EQ(lookup->columns().at(1)->name(), "City");
    EXPECT_EQ(lookup->columns().at(1)->kind(), ColumnKind::lookup_column);
    EXPECT_EQ(lookup->resolve_duplicates()->summarize(), "any");
    EXPECT_EQ(lookup->lookup_summary(), LookupSummary::last);
    EXPECT_TRUE(lookup->keys_are_required_dimensions());
    EXPECT_TRUE(lookup->include_other_columns());
    EXPECT_EQ(lookup->prefix(), std::nullopt);

    // Replacing keeps each child's place; setting nothing only removes.
    lookup->set_resolve_duplicates(LookupResolveDuplicates::create(origin, "strict"));
    lookup->set_include_other_columns(true);
    lookup->set_update(std::nullopt);
    EXPECT_EQ(lookup->update(), std::nullopt);
    EXPECT_EQ(child_names(lookup->sdl()),
              "column:Name,column:City,key:StoreId,key:Country,range-key:Date,resolve-duplicates:strict,"
              "keys-are-required-dimensions,include-other-columns");
    EXPECT_EQ(lookup->lookup_summary(), LookupSummary::strict);
    lookup->set_keys_are_required_dimensions(nullptr);
    lookup->set_include_other_columns(false);
    lookup->set_resolve_duplicates(nullptr);
    EXPECT_EQ(child_names(lookup->sdl()), "column:Name,column:City,key:StoreId,key:Country,range-key:Date");
    EXPECT_FALSE(lookup->keys_are_required_dimensions());

    SDLDocument document = parse("lookup {\n  prefix \"a_\"\n  prefix \"b_\"\n  column \"c\" {\n  from-column \"f\"\n"
                                 "    from-column \"g\"\n  }\n}\n");
    std::unique_ptr<Node> parsed = Node::from_tag(document.tags()[0]);
    EXPECT_EQ(parsed->as<Lookup>()->prefix(), "a_");
    EXPECT_EQ(parsed->as<Lookup>()->columns().at(0)->from_column(), "f");
    EXPECT_EQ(first_line([] { LookupRangeKey::from_tag(tag_named("range-key \"a\" \"b\""))->lookup_end_column(); }),
              "[internal error] Assertion failed: sdl().values().size() > 2");
}

TEST(DfgOperations, RemoveRenameMetadataMultiArrange) {
    Origin origin("r.sdl", 5, 0);
    std::vector<std::unique_ptr<RemoveColumn>> removes;
    removes.push_back(RemoveColumn::create("A"));
    removes.push_back(RemoveColumn::create(origin, "B"));
    std::unique_ptr<RemoveColumns> remove = RemoveColumns::create(origin, std::move(removes));
    EXPECT_EQ(remove->to_string(), "remove-columns {\n  remove \"A\"\n  remove \"B\"\n}\n");
    EXPECT_EQ(remove->columns().at(1)->name(), "B");
    EXPECT_EQ(first_line([] { RemoveColumns::from_tag(tag_named("remove-columns"))->columns(); }),
              "[internal error] Assertion failed: !ret.empty()");

    std::unique_ptr<RenameColumn> rename = RenameColumn::create(origin, "a", "b");
    EXPECT_EQ(rename->from(), "a");
    EXPECT_EQ(rename->to(), "b");
    EXPECT_EQ(rename->to_string(), "rename from=\"a\" to=\"b\"\n");
    EXPECT_EQ(rename->sdl().attributes()[0].origin(), origin);
    EXPECT_EQ(rename->sdl().attributes()[1].origin(), origin);
    EXPECT_EQ(error_text([] { RenameColumn::from_tag(tag_named("rename from=\"a\""))->to(); }),
              "[internal error] Invalid tag state");
    std::vector<std::unique_ptr<RenameColumn>> renames;
    renames.push_back(std::move(rename));
    std::unique_ptr<RenameColumns> renamer = RenameColumns::create(std::move(renames));
    EXPECT_EQ(renamer->columns().at(0)->to(), "b");
    EXPECT_EQ(renamer->sdl().origin().to_string(), "<generated>");

    SDLDocument document = parse("metadata {\n  type \"columns\"\n  type \"other\"\n}\nmetadata\n");
    EXPECT_EQ(Node::from_tag(document.tags()[0])->as<Metadata>()->type(), "columns");
    EXPECT_EQ(error_text([&] { Metadata(document.tags()[1]).type(); }), "[internal error] Invalid tag state");

    std::unique_ptr<MultiArrange> multi = MultiArrange::create(origin);
    EXPECT_EQ(multi->kind(), NodeKind::multi_arrange);
    multi->add_dimension("Region");
    multi->set_for_aux(true);
    std::vector<std::unique_ptr<SummaryColumnSpec>> specs;
    specs.push_back(SummaryColumnSpec::create("Sales"));
    specs.back()->set_expression(expr("sum(Sales())"));
    multi->set_columns(std::move(specs));
    EXPECT_EQ(child_names(multi->sdl()), "dimension:Region,for-aux,column:Sales");
    EXPECT_TRUE(multi->try_validate(TagLogger(nullptr, nullptr)));
    EXPECT_TRUE(multi->for_aux());
    EXPECT_EQ(multi->dimensions().at(0)->name(), "Region");
    EXPECT_EQ(multi->columns().at(0)->expression()->to_string(), expr("sum(Sales())").to_string());
}

TEST(DfgOperations, RotateBuildersAndAccessors) {
    Origin origin("o.sdl", 6, 0);
    std::unique_ptr<RotateAutoRows> autos = RotateAutoRows::create(origin);
    autos->set_from_exclusive("Q1");
    autos->set_to_inclusive("Q4");
    autos->set_from_inclusive("X");
    autos->set_from_inclusive(std::nullopt);
    EXPECT_EQ(autos->from_exclusive(), "Q1");
    EXPECT_EQ(autos->from_inclusive(), std::nullopt);
    EXPECT_EQ(autos->to_inclusive(), "Q4");
    EXPECT_EQ(autos->to_exclusive(), std::nullopt);
    std::unique_ptr<RotateRowOut> row = RotateRowOut::create(origin, "Q1");
    EXPECT_TRUE(row->columns().empty());
    EXPECT_EQ(row->dimension_value(), "Q1");
    std::vector<std::unique_ptr<RotateRowSpec>> rows;
    rows.push_back(std::move(row));
    rows.push_back(std::move(autos));
    std::unique_ptr<RotateDimensionColumn> dimension = RotateDimensionColumn::create(origin, "Quarter");
    dimension->set_label("Quarter of year");
    std::unique_ptr<Rotate> rotate = Rotate::create(origin, std::move(dimension), std::move(rows));
    EXPECT_EQ(child_names(rotate->sdl()), "dimension-column:Quarter,row-out:Q1,auto-rows");
    rotate->add_value_column(RotateValueColumn::create("Sales"));
    rotate->add_value_column(RotateValueColumn::create(origin, "Cost"));
    EXPECT_EQ(child_names(rotate->sdl()),
              "dimension-column:Quarter,row-out:Q1,auto-rows,value-column:Sales,value-column:Cost");
    EXPECT_EQ(rotate->dimension_column()->label(), "Quarter of year");
    EXPECT_EQ(rotate->value_columns().at(1)->name(), "Cost");
    EXPECT_EQ(rotate->value_columns().at(1)->kind(), ColumnKind::rotate_value);
    EXPECT_EQ(rotate->rows().size(), 2u);
    rotate->set_use_script_order(false);
    EXPECT_EQ(rotate->sdl().find_attribute("use-script-order")->boolean_value(), false);
    rotate->set_use_script_order(std::nullopt);
    EXPECT_EQ(rotate->sdl().find_attribute("use-script-order"), nullptr);
    EXPECT_TRUE(rotate->try_validate(TagLogger(nullptr, nullptr)));

    // A value column that is a view cannot be added; the rotate keeps its children.
    SDLDocument view = parse("value-column \"v\"\n");
    EXPECT_EQ(error_text([&] { rotate->add_value_column(RotateValueColumn::from_tag(view.tags()[0])); }),
              "[internal error] sdl not owned");
    EXPECT_EQ(rotate->sdl().children().size(), 5u);
    // The row-out's source columns follow its dimension value; a non-string one fails the reading.
    SDLDocument parsed = parse("row-out \"Jan\" \"A\" \"B\"\nrow-out \"Jan\" 3\n");
    EXPECT_EQ(RotateRowOut::from_tag(parsed.tags()[0])->columns(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(first_line([&] { RotateRowOut::from_tag(parsed.tags()[1])->columns(); }),
              "[internal error] Assertion failed: _type == SDLValueType::SDL_STRING");
    SDLDocument headless = parse("rotate {\n  source\n}\n");
    EXPECT_EQ(error_text([&] { Rotate(headless.tags()[0]).dimension_column(); }), "[internal error] Invalid tag state");
    EXPECT_EQ(first_line([&] { Rotate(headless.tags()[0]).rows(); }), "[internal error] Assertion failed: !ret.empty()");
}

TEST(DfgOperations, UnrotateBuildersAndAccessors) {
    Origin origin("u.sdl", 8, 0);
    std::vector<std::unique_ptr<UnrotateValue>> values;
    values.push_back(UnrotateValue::create(origin, "A"));
    values.push_back(UnrotateValue::create(origin, "B"));
    std::unique_ptr<Unrotate> unrotate = Unrotate::create(origin, "Key", std::move(values), {"x", "y"});
    EXPECT_EQ(child_names(unrotate->sdl()), "value:A,value:B,key-values:x,key-values:y");
    EXPECT_EQ(unrotate->sdl().children()[2].origin(), origin);
    EXPECT_EQ(unrotate->sdl().children()[3].values().size(), 1u);
    EXPECT_EQ(unrotate->key(), "Key");
    EXPECT_EQ(unrotate->value().at(1)->column_name(), "B");
    EXPECT_EQ(unrotate->key_values(), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(unrotate->out_name(), std::nullopt);
    EXPECT_EQ(unrotate->output_column_names(), (std::vector<std::string>{"A x", "A y", "B x", "B y"}));
    unrotate->set_out_name("{value}_{key}");
    EXPECT_EQ(unrotate->output_column_names(), (std::vector<std::string>{"A_x", "A_y", "B_x", "B_y"}));

    // The key values of all "key-values" children, child by child.
    SDLDocument document = parse("unrotate \"k\" {\n  value \"V\"\n  key-values \"J\" \"F\"\n  key-values \"M\"\n"
                                 "  out-name \"{key}: {value}\"\n  out-name \"second\"\n}\n");
    std::unique_ptr<Node> node = Node::from_tag(document.tags()[0]);
    const Unrotate &parsed = *node->as<Unrotate>();
    EXPECT_EQ(parsed.key_values(), (std::vector<std::string>{"J", "F", "M"}));
    EXPECT_EQ(parsed.out_name(), "{key}: {value}");
    EXPECT_EQ(parsed.output_column_names(), (std::vector<std::string>{"J: V", "F: V", "M: V"}));

    struct Failing {
        const char *text;
        const char *message;
    };
    for (const Failing &f : std::vector<Failing>{
             {"unrotate \"k\" {\n  key-values\n}", "[internal error] Assertion failed: !child.values().empty()"},
             {"unrotate \"k\" {\n  key-values \"a\" 3\n}",
              "[internal error] Assertion failed: child.values()[i].type() == SDL::SDLValueType::SDL_STRING"},
             {"unrotate \"k\"", "[internal error] Assertion failed: !ret.empty()"},
         }) {
        SCOPED_TRACE(f.text);
        EXPECT_EQ(first_line([&] { Unrotate::from_tag(tag_named(f.text))->key_values(); }), f.message);
    }
    EXPECT_EQ(first_line([] { Unrotate::from_tag(tag_named("unrotate \"k\""))->value(); }),
              "[internal error] Assertion failed: !ret.empty()");
}

TEST(DfgOperations, ReplaceColumnsSetPropertiesSort) {
    Origin origin("s.sdl", 2, 0);
    std::vector<std::unique_ptr<AddColumnSpec>> columns;
    columns.push_back(AddColumnSpec::create("Sales", expr("Sales() * 2")));
    std::unique_ptr<ReplaceColumns> replace = ReplaceColumns::create(origin, std::move(columns));
    EXPECT_EQ(replace->kind(), NodeKind::replace_columns);
    EXPECT_EQ(replace->sdl().name(), "replace-columns");
    EXPECT_EQ(replace->add().at(0)->name(), "Sales");
    replace->set_totals(true);
    replace->set_dont_fail_on_missing_columns(true);
    EXPECT_TRUE(replace->try_validate(TagLogger(nullptr, nullptr)));
    std::vector<std::unique_ptr<AddColumnSpec>> more;
    more.push_back(AddColumnSpec::create("Cost", expr("1")));
    EXPECT_EQ(ReplaceColumns::create(std::move(more))->sdl().origin().to_string(), "<generated>");

    std::unique_ptr<SetProperties> set = SetProperties::create(origin);
    set->add_property("Locale", SDLValue(Origin(), std::string("en_US")));
    set->add_property("Time Ranges", SDLValue(Origin(), std::string("x")));
    EXPECT_EQ(child_names(set->sdl()), "property:Locale,property:Time Ranges");
    EXPECT_EQ(std::string(set->properties().at(1)->value().string_value()), "x");
    std::unique_ptr<SetPropertiesColumnSpec> spec = SetPropertiesColumnSpec::create(origin, "Sales");
    spec->set_format("#,##0");
    std::vector<std::unique_ptr<SetPropertiesColumnSpec>> specs;
    specs.push_back(std::move(spec));
    set->set_columns(std::move(specs));
    EXPECT_EQ(set->columns().at(0)->format(), "#,##0");
    EXPECT_EQ(set->columns().at(0)->kind(), ColumnKind::set_properties_column);
    EXPECT_TRUE(set->custom_properties().empty());
    EXPECT_TRUE(set->try_validate(TagLogger(nullptr, nullptr)));
    set->set_columns({});
    EXPECT_TRUE(set->columns().empty());

    std::unique_ptr<Sort> sort = Sort::create(origin);
    sort->add_column(SortColumn::create(origin, "Region"));
    std::unique_ptr<SortColumn> sales = SortColumn::create(origin, "Sales");
    sales->set_reverse(true);
    sort->add_column(std::move(sales));
    EXPECT_EQ(sort->to_string(), "sort {\n  column \"Region\"\n  column \"Sales\" reverse=true\n}\n");
    std::vector<std::unique_ptr<SortColumn>> keys = sort->columns();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0]->reverse(), std::nullopt);
    EXPECT_EQ(keys[1]->reverse(), true);
    keys[1]->set_reverse(false);
    EXPECT_EQ(sort->columns()[1]->reverse(), false);
    keys[1]->set_reverse(std::nullopt);
    EXPECT_EQ(sort->columns()[1]->reverse(), std::nullopt);
    // A copy shares nothing with its source.
    std::unique_ptr<Sort> copy = sort->clone();
    copy->add_column(SortColumn::create(origin, "Cost"));
    EXPECT_EQ(sort->columns().size(), 2u);
    EXPECT_EQ(copy->columns().size(), 3u);
    SDLDocument view = parse("column \"x\"\n");
    EXPECT_EQ(error_text([&] { sort->add_column(SortColumn::from_tag(view.tags()[0])); }),
              "[internal error] sdl not owned");
    EXPECT_EQ(sort->columns().size(), 2u);
}

// ---- placement of setters and adders

struct Placement {
    const char *title;
    const char *text;                                // the tag before
    std::function<void(const SDLTag &)> change;      // applied to a view of it
    const char *after;                               // child_names of the tag after
};

TEST(DfgOperations, SettersKeepTheirPlaceAddersFollowTheirKind) {
    const std::vector<Placement> cases = {
        {"lookup set_keys: the new keys where the first key stood", "lookup {\n  key \"A\" \"a\"\n  column \"C\"\n  key \"B\" \"b\"\n}",
         [](const SDLTag &t) {
             std::vector<std::unique_ptr<LookupKey>> keys;
             keys.push_back(LookupKey::create("X", "x"));
             keys.push_back(LookupKey::create("Y", "y"));
             Lookup::from_tag(t)->set_keys(std::move(keys));
         },
         "key:X,key:Y,column:C"},
        {"lookup add_key between key and column", "lookup {\n  key \"A\" \"a\"\n  column \"C\"\n}",
         [](const SDLTag &t) { Lookup::from_tag(t)->add_key("B", "b"); }, "key:A,key:B,column:C"},
        {"lookup set_include_other_columns twice: one child", "lookup {\n  column \"C\"\n}",
         [](const SDLTag &t) {
             Lookup::from_tag(t)->set_include_other_columns(true);
             Lookup::from_tag(t)->set_include_other_columns(true);
         },
         "column:C,include-other-columns"},
        {"gather set_clauses on from, x, from", "gather {\n  from 0 \"a\"\n  x\n  from 1 \"b\"\n}",
         [](const SDLTag &t) {
             std::vector<std::unique_ptr<GatherClause>> clauses;
             clauses.push_back(GatherClause::create(Origin(), 0, {"n1"}));
             clauses.push_back(GatherClause::create(Origin(), 1, {"n2"}));
             Gather::from_tag(t)->set_clauses(std::move(clauses));
         },
         "from,from,x"},
        {"multi-arrange set_columns on dimension, column, for-aux, column",
         "multi-arrange {\n  dimension \"d\"\n  column \"old1\"\n  for-aux\n  column \"old2\"\n}",
         [](const SDLTag &t) {
             std::vector<std::unique_ptr<SummaryColumnSpec>> columns;
             columns.push_back(SummaryColumnSpec::create("new1"));
             columns.push_back(SummaryColumnSpec::create("new2"));
             Node::from_tag(t)->as<MultiArrange>()->set_columns(std::move(columns));
         },
         "dimension:d,column:new1,column:new2,for-aux"},
        {"join add_join_column between the last key and the left column",
         "join {\n  join-type \"inner\"\n  join-column \"k1\"\n  left-column \"l\"\n}",
         [](const SDLTag &t) { Join::from_tag(t)->add_join_column(JoinColumn::create(Origin(), "k2")); },
         "join-type:inner,join-column:k1,join-column:k2,left-column:l"},
        {"join-column set_from_left_column keeps the second place",
         "join-column \"k\" {\n  label \"L\"\n  from-left-column \"a\"\n  format \"f\"\n}",
         [](const SDLTag &t) { JoinColumn::from_tag(t)->set_from_left_column("b"); },
         "label:L,from-left-column:b,format:f"},
        {"join-column set_from_left_column with nothing only removes",
         "join-column \"k\" {\n  label \"L\"\n  from-left-column \"a\"\n}",
         [](const SDLTag &t) { JoinColumn::from_tag(t)->set_from_left_column(std::nullopt); }, "label:L"},
        {"unrotate set_out_name keeps the child's place", "unrotate \"k\" {\n  value \"v\"\n  out-name \"o\"\n  key-values \"a\"\n}",
         [](const SDLTag &t) { Unrotate::from_tag(t)->set_out_name("{key}"); }, "value:v,out-name:{key},key-values:a"},
        {"unrotate set_out_name with nothing", "unrotate \"k\" {\n  value \"v\"\n  out-name \"o\"\n  key-values \"a\"\n}",
         [](const SDLTag &t) { Unrotate::from_tag(t)->set_out_name(std::nullopt); }, "value:v,key-values:a"},
        {"break set_level_column appends after the break columns", "break {\n  break-column \"a\"\n}",
         [](const SDLTag &t) { Break::from_tag(t)->set_level_column(BreakLevelColumn::create(Origin(), "lv")); },
         "break-column:a,level-column:lv"},
        {"set-properties add_property between property and column", "set-properties {\n  property \"a\" 1\n  column \"c\"\n}",
         [](const SDLTag &t) { SetProperties::from_tag(t)->add_property("b", SDLValue(Origin(), std::int64_t{2})); },
         "property:a,property:b,column:c"},
        {"set-properties set_columns on property, column, custom-property, column",
         "set-properties {\n  property \"p\" 1\n  column \"a\"\n  custom-property \"q\" 2\n  column \"b\"\n}",
         [](const SDLTag &t) {
             std::vector<std::unique_ptr<SetPropertiesColumnSpec>> columns;
             columns.push_back(SetPropertiesColumnSpec::create(Origin(), "c"));
             columns.push_back(SetPropertiesColumnSpec::create(Origin(), "d"));
             SetProperties::from_tag(t)->set_columns(std::move(columns));
         },
         "property:p,column:c,column:d,custom-property:q"},
        {"sort add_column between column and source", "sort {\n  column \"a\"\n  source\n}",
         [](const SDLTag &t) { Sort::from_tag(t)->add_column(SortColumn::create(Origin(), "b")); },
         "column:a,column:b,source"},
        {"rotate add_value_column after the last value column",
         "rotate {\n  value-column \"v1\"\n  dimension-column \"d\"\n  row-out \"r\"\n}",
         [](const SDLTag &t) { Rotate::from_tag(t)->add_value_column(RotateValueColumn::create("v2")); },
         "value-column:v1,value-column:v2,dimension-column:d,row-out:r"},
    };
    for (const Placement &c : cases) {
        SCOPED_TRACE(c.title);
        SDLDocument document = parse(std::string(c.text) + "\n");
        c.change(document.tags()[0]);
        EXPECT_EQ(child_names(document.tags()[0]), c.after);
    }
}

TEST(DfgOperations, SettersTakeOnlyOwners) {
    SDLDocument document = parse("lookup {\n  key \"A\" \"a\"\n  column \"C\"\n  key \"B\" \"b\"\n}\nkey \"V\" \"v\"\n");
    std::unique_ptr<Lookup> lookup = Lookup::from_tag(document.tags()[0]);
    std::vector<std::unique_ptr<LookupKey>> keys;
    keys.push_back(LookupKey::create("X", "x"));
    keys.push_back(LookupKey::from_tag(document.tags()[1]));
    EXPECT_EQ(error_text([&] { lookup->set_keys(std::move(keys)); }), "[internal error] sdl not owned");
    // The old keys are gone and the keys before the failing one are in place.
    EXPECT_EQ(child_names(document.tags()[0]), "key:X,column:C");
}

// ---- the rules the executor reads from the tags

TEST(DfgOperations, JoinTypeRule) {
    // The words themselves are the table layer's rule (tests/table/join_rules_test.cpp); the join
    // reads its "join-type" through it.
    EXPECT_EQ(Join::create(Origin(), "left-outer")->join_kind(), JoinType::LeftOuter);
    EXPECT_EQ(Join::create(Origin(), "right outer")->join_kind(), JoinType::RightOuter);
    EXPECT_EQ(Join::create(Origin(), "outer")->join_kind(), JoinType::Outer);
    EXPECT_EQ(error_text([] { Join::create(Origin(), "full outer")->join_kind(); }), "Invalid join type: full outer");
}

TEST(DfgOperations, LookupResolutionRule) {
    const std::string refused = "Lookup resolve-duplicates tag must be 'any', 'first', 'last', or 'strict'";
    EXPECT_EQ(lookup_summary_of(std::nullopt), LookupSummary::default_strict);
    EXPECT_EQ(lookup_summary_of(std::string("any")), LookupSummary::last);
    EXPECT_EQ(error_text([] { lookup_summary_of(std::string("cross")); }), refused);
    // Through the tag: a lookup that validates may still name a word the rule refuses.
    SDLDocument document = parse("lookup {\n  resolve-duplicates \"cross\"\n}\nlookup\nlookup {\n"
                                 "  resolve-duplicates \"first\"\n}\n");
    std::unique_ptr<Node> cross = Node::from_tag(document.tags()[0]);
    EXPECT_TRUE(cross->try_validate(TagLogger(nullptr, nullptr)));
    EXPECT_EQ(error_text([&] { cross->as<Lookup>()->lookup_summary(); }), refused);
    EXPECT_EQ(Node::from_tag(document.tags()[1])->as<Lookup>()->lookup_summary(), LookupSummary::default_strict);
    EXPECT_EQ(Node::from_tag(document.tags()[2])->as<Lookup>()->lookup_summary(), LookupSummary::first);
}

TEST(DfgOperations, UnrotateNameRule) {
    struct Name {
        const char *pattern;
        const char *value;
        const char *key;
        const char *name;
    };
    for (const Name &n : std::vector<Name>{
             {"{value} {key}", "V", "J", "V J"},
             {"{key}: {value}", "V", "J", "J: V"},
             {"{value}{key}", "A", "x", "Ax"},
             // Only the first of each placeholder is filled.
             {"{value}-{value}/{key}-{key}", "A", "x", "A-{value}/x-{key}"},
             // The names put in are not searched again.
             {"{value} {key}", "A{key}", "x", "A{key} x"},
             {"{key} {value}", "y", "{value}", "{value} y"},
             {"fixed", "A", "x", "fixed"},
             {"{value}", "A", "x", "A"},
             {"", "A", "x", ""},
         }) {
        SCOPED_TRACE(n.pattern);
        EXPECT_EQ(unrotate_column_name(n.pattern, n.value, n.key), n.name);
    }
}

} // namespace
