// The DFG tag families: kind tables and keyword lists as data, `as<T>()` by range, `visit`, the
// family casts and their messages, and the casts' handling of keywords whose class is missing.
#include "grammars/dfg/dfg_grammar.hpp"

#include "sdl/sdl_parser.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <span>
#include <string>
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

SDLDocument parse(const std::string &text) { return parse_sdl_string(text, "t.sdl"); }

SDLTag tag_named(const std::string &name) { return parse(name + "\n").tags().at(0); }

// ---- kind tables

struct TableCase {
    const char *family;
    std::span<const KindInfo> table;
};

std::vector<TableCase> tables() {
    return {{"node", node_kinds}, {"data input", data_input_kinds}, {"column", column_kinds}, {"config", config_kinds}};
}

TEST(DfgKinds, TablesArePreorderWalks) {
    for (const TableCase &c : tables()) {
        SCOPED_TRACE(c.family);
        // The root covers the whole family.
        EXPECT_EQ(c.table[0].last, c.table.size() - 1);
        for (std::size_t i = 0; i < c.table.size(); ++i) {
            const KindInfo &info = c.table[i];
            EXPECT_EQ(info.number, i) << info.class_name;
            EXPECT_GE(info.last, info.number) << info.class_name;
            // Abstract classes (no keyword) have subclasses; the ranges of any two classes are
            // nested or apart.
            if (info.keyword.empty()) {
                EXPECT_GT(info.last, info.number) << info.class_name;
            }
            for (std::size_t j = i + 1; j <= info.last; ++j)
                EXPECT_LE(c.table[j].last, info.last) << c.table[j].class_name << " inside " << info.class_name;
        }
    }
    EXPECT_EQ(node_kinds.size(), 47u);
    EXPECT_EQ(data_input_kinds.size(), 15u);
    EXPECT_EQ(column_kinds.size(), 19u);
    EXPECT_EQ(config_kinds.size(), 4u);
}

// Each keyword list holds exactly the keywords of the concrete classes in its class's range.
struct ListCase {
    const char *family_class;
    std::span<const KindInfo> table;
    std::uint32_t number;
    std::span<const std::string_view> keywords;
    std::size_t size;
};

TEST(DfgKinds, KeywordListsMatchTheRanges) {
    const std::vector<ListCase> lists = {
        {"Node", node_kinds, NodeKind::node, node_keywords, 42},
        {"Operation", node_kinds, NodeKind::operation, operation_keywords, 41},
        {"Output", node_kinds, NodeKind::output, output_keywords, 11},
        {"WindowBase", node_kinds, NodeKind::window_base, window_keywords, 5},
        {"ExternalWindow", node_kinds, NodeKind::external_window, external_window_keywords, 2},
        {"InternalWindow", node_kinds, NodeKind::internal_window, internal_window_keywords, 2},
        {"AddColumns", node_kinds, NodeKind::add_columns, add_columns_keywords, 2},
        {"Arrange", node_kinds, NodeKind::arrange, arrange_keywords, 2},
        {"Filter", node_kinds, NodeKind::filter, filter_keywords, 3},
        {"DataInput", data_input_kinds, DataInputKind::data_input, data_input_keywords, 11},
        {"NonPluginDataInput", data_input_kinds, DataInputKind::non_plugin, non_plugin_data_input_keywords, 10},
        {"SqlInput", data_input_kinds, DataInputKind::sql, sql_input_keywords, 3},
        {"TextInputBase", data_input_kinds, DataInputKind::text_base, text_input_keywords, 2},
        {"JoinSideColumn", column_kinds, ColumnKind::join_side, join_side_column_keywords, 2},
        {"ConfigOperation", config_kinds, ConfigKind::config_operation, config_keywords, 3},
    };
    for (const ListCase &c : lists) {
        SCOPED_TRACE(c.family_class);
        const KindInfo &info = c.table[c.number];
        EXPECT_EQ(info.class_name, c.family_class);
        EXPECT_EQ(c.keywords.size(), c.size);
        std::multiset<std::string_view> from_list(c.keywords.begin(), c.keywords.end());
        std::multiset<std::string_view> from_table;
        for (std::uint32_t k = info.number; k <= info.last; ++k)
            if (!c.table[k].keyword.empty()) from_table.insert(c.table[k].keyword);
        EXPECT_EQ(from_list, from_table);
    }
}

// ---- the classes against the tables

template <class... Classes>
void expect_classes_match_table(std::span<const KindInfo> table, std::tuple<Classes...> *) {
    auto check = [&](std::uint32_t number, const std::string &keyword) {
        EXPECT_EQ(table[number].keyword, keyword) << number;
        EXPECT_FALSE(table[number].keyword.empty()) << keyword << " is concrete";
    };
    (check(Classes::kind_number, Classes::keyword), ...);
}

TEST(DfgKinds, ConcreteClassesTakeTheirNumbersFromTheTables) {
    expect_classes_match_table(node_kinds, static_cast<Node::Concrete *>(nullptr));
    expect_classes_match_table(data_input_kinds, static_cast<DataInput::Concrete *>(nullptr));
    expect_classes_match_table(config_kinds, static_cast<ConfigOperation::Concrete *>(nullptr));
    expect_classes_match_table(column_kinds, static_cast<ColumnDefinition::Concrete *>(nullptr));
    // The classes with subclasses and the abstract ones.
    EXPECT_EQ(node_kinds[AddColumns::kind_number].class_name, "AddColumns");
    EXPECT_EQ(node_kinds[Arrange::kind_number].class_name, "Arrange");
    EXPECT_EQ(node_kinds[Filter::kind_number].class_name, "Filter");
    EXPECT_EQ(node_kinds[InternalWindow::kind_number].class_name, "InternalWindow");
    EXPECT_EQ(node_kinds[Operation::kind_number].class_name, "Operation");
    EXPECT_EQ(node_kinds[Output::kind_number].class_name, "Output");
    EXPECT_EQ(node_kinds[WindowBase::kind_number].class_name, "WindowBase");
    EXPECT_EQ(node_kinds[ExternalWindow::kind_number].class_name, "ExternalWindow");
    EXPECT_EQ(data_input_kinds[NonPluginDataInput::kind_number].class_name, "NonPluginDataInput");
    EXPECT_EQ(data_input_kinds[SqlInput::kind_number].class_name, "SqlInput");
    EXPECT_EQ(data_input_kinds[TextInputBase::kind_number].class_name, "TextInputBase");
}

// Every row of the cast tables makes an object of its kind, as a view and as an owner.
template <class Root>
void expect_rows_make_their_kind(std::span<const KindInfo> table) {
    for (const CastRow<Root> &row : Root::casts()) {
        SCOPED_TRACE(std::string(row.keyword));
        EXPECT_EQ(table[row.kind].keyword, row.keyword);
        SDLTag tag = tag_named(std::string(row.keyword));
        std::unique_ptr<Root> view = row.view(tag);
        EXPECT_EQ(view->kind(), row.kind);
        EXPECT_FALSE(view->owned());
        std::unique_ptr<Root> owner = row.own(SDLTag(tag));
        EXPECT_EQ(owner->kind(), row.kind);
        EXPECT_TRUE(owner->owned());
    }
}

TEST(DfgKinds, CastRowsMakeTheirKinds) {
    expect_rows_make_their_kind<Node>(node_kinds);
    expect_rows_make_their_kind<DataInput>(data_input_kinds);
    expect_rows_make_their_kind<ConfigOperation>(config_kinds);
    expect_rows_make_their_kind<ColumnDefinition>(column_kinds);
}

// ---- as<T>() and visit

TEST(DfgCasts, AsTestsTheKindRange) {
    SDLDocument document = parse("window id=1 totals=true\ninput\naux-table name=\"a\"\ninput-filter `x()`\n");
    std::unique_ptr<Node> window = Node::from_tag(document.tags()[0]);
    EXPECT_EQ(window->kind(), NodeKind::summary_window);
    ASSERT_NE(window->as<SummaryWindow>(), nullptr);
    EXPECT_EQ(window->as<SummaryWindow>(), window.get());
    EXPECT_NE(window->as<Output>(), nullptr);
    EXPECT_NE(window->as<WindowBase>(), nullptr);
    EXPECT_NE(window->as<ExternalWindow>(), nullptr);
    EXPECT_NE(window->as<Operation>(), nullptr);
    EXPECT_EQ(window->as<InternalWindow>(), nullptr);
    EXPECT_EQ(window->as<DetailWindow>(), nullptr);
    EXPECT_EQ(window->as<Input>(), nullptr);
    EXPECT_EQ(window->as<SummaryWindow>()->totals(), true);
    EXPECT_EQ(window->as<ExternalWindow>()->id(), 1);

    std::unique_ptr<Node> input = Node::from_tag(document.tags()[1]);
    EXPECT_EQ(input->as<Operation>(), nullptr);
    EXPECT_NE(input->as<Input>(), nullptr);
    EXPECT_NE(input->as<Node>(), nullptr);

    std::unique_ptr<Node> aux = Node::from_tag(document.tags()[2]);
    EXPECT_NE(aux->as<InternalWindow>(), nullptr);
    EXPECT_NE(aux->as<AuxTable>(), nullptr);
    EXPECT_EQ(aux->as<ExternalWindow>(), nullptr);
    EXPECT_EQ(aux->as<PrejoinWindow>(), nullptr);

    std::unique_ptr<Node> filter = Node::from_tag(document.tags()[3]);
    EXPECT_NE(filter->as<Filter>(), nullptr);
    EXPECT_NE(filter->as<InputFilter>(), nullptr);
    EXPECT_EQ(filter->as<ParentFilter>(), nullptr);
    EXPECT_EQ(filter->as<Output>(), nullptr);
    // A const object gives const results.
    const Node &constant = *filter;
    const Filter *as_filter = constant.as<Filter>();
    EXPECT_NE(as_filter, nullptr);
}

// A class that claims no number of its own keeps its base's: an abstract kind.
class StrayOperation : public TagClass<StrayOperation, Operation> {
public:
    static inline const std::string keyword = "stray";
    using TagClass::TagClass;
};
class StrayOutput : public TagClass<StrayOutput, Output> {
public:
    static inline const std::string keyword = "stray";
    using TagClass::TagClass;
};

TEST(DfgCasts, VisitCallsTheConcreteClass) {
    SDLDocument document = parse("input\ndrain\nwindow id=2 totals=false\nparent-filter `x()`\naux-table name=\"t\"\n");
    auto name_of = Generic::overload{
        [](const Input &) { return std::string("Input"); },
        [](const Drain &) { return std::string("Drain"); },
        [](const ExternalWindow &w) { return "external " + std::to_string(w.id()); },
        [](const Filter &f) { return "filter kind " + std::to_string(f.kind()); },
        [](const AuxTable &a) { return "aux " + a.name(); },
        [](const Node &n) { return "other " + std::to_string(n.kind()); },
    };
    std::vector<std::string> seen;
    for (const SDLTag &tag : document.tags()) seen.push_back(Node::from_tag(tag)->visit(name_of));
    EXPECT_EQ(seen, (std::vector<std::string>{"Input", "Drain", "external 2", "filter kind 16", "aux t"}));

    // Output's visit covers the outputs only.
    std::unique_ptr<Output> drain = Output::from_tag(document.tags()[1]);
    EXPECT_EQ(drain->visit([](const auto &o) { return o.kind(); }), NodeKind::drain);

    // Abstract kinds raise the visiting class's name.
    StrayOperation stray(SDLTag("stray"));
    EXPECT_EQ(stray.kind(), NodeKind::operation);
    const Node &node = stray;
    EXPECT_EQ(error_text([&] { node.visit([](const auto &) { return 0; }); }), "[internal error] Node _kind");
    StrayOutput stray_output(SDLTag("stray"));
    const Output &output = stray_output;
    EXPECT_EQ(output.kind(), NodeKind::output);
    EXPECT_EQ(error_text([&] { output.visit([](const auto &) { return 0; }); }), "[internal error] Output _kind");

    // The other families.
    std::unique_ptr<DataInput> ledra = DataInput::from_tag(tag_named("ledra-input \"x\""));
    EXPECT_EQ(ledra->visit(Generic::overload{[](const LedraInput &l) { return l.path(); },
                                             [](const DataInput &) { return std::string("another input"); }}),
              "x");
    SDLDocument config = parse("calendar \"c\"\ndefault-calendar \"d\"\nlocale \"l\"\n");
    std::vector<std::string> names;
    for (const SDLTag &tag : config.tags())
        names.push_back(ConfigOperation::from_tag(tag)->visit(Generic::overload{
            [](const CalendarConfig &c) { return "calendar " + c.calendar_name(); },
            [](const DefaultCalendarOperation &d) { return "default " + d.default_calendar_name(); },
            [](const Locale &l) { return "locale " + l.name(); },
        }));
    EXPECT_EQ(names, (std::vector<std::string>{"calendar c", "default d", "locale l"}));
}

// ---- family casts and their messages

const std::string node_list =
    "'add-columns', 'align', 'apply-breaks', 'arrange', 'aux-table', 'break', 'ledra-output', 'chop', 'concat', "
    "'detail-window', 'drain', 'expand', 'external', 'filter', 'gather', 'input', 'input-filter', "
    "'internal-window', 'join', 'json-output', 'jump', 'keep', 'lookup', 'merge', 'metadata', 'multi-arrange', "
    "'odbc-output', 'parent-filter', 'prefix', 'prejoin-window', 'remove-columns', 'rename-columns', "
    "'replace-columns', 'rotate', 'send-breaks', 'set-properties', 'sort', 'summaries', 'window', 'text-output', "
    "'unrotate', 'within'";

struct MessageCase {
    const char *title;
    std::function<void(const SDLTag &)> cast;
    const char *name;
    std::string message;
};

template <class F>
std::function<void(const SDLTag &)> cast_with() {
    return [](const SDLTag &tag) { F::from_tag(tag); };
}

// The owning cast, over a deep copy of the tag.
template <class F>
std::function<void(const SDLTag &)> owning_cast_with() {
    return [](const SDLTag &tag) { F::from_tag(SDLTag(tag)); };
}

TEST(DfgCasts, FamilyMessagesAreTheFixedLists) {
    std::string operation_list = node_list;
    operation_list.erase(operation_list.find("'input', "), 9);
    const std::vector<MessageCase> cases = {
        {"node", cast_with<Node>(), "Join", "Invalid tag 'Join', expected one of: " + node_list},
        {"operation", cast_with<Operation>(), "input", "Invalid tag 'input', expected one of: " + operation_list},
        // The owning casts name the same lists.
        {"owning node", owning_cast_with<Node>(), "Join", "Invalid tag 'Join', expected one of: " + node_list},
        {"owning operation", owning_cast_with<Operation>(), "input",
         "Invalid tag 'input', expected one of: " + operation_list},
        {"output", cast_with<Output>(), "join",
         "Invalid tag 'join', expected one of: 'aux-table', 'ledra-output', 'detail-window', 'drain', "
         "'internal-window', 'json-output', 'odbc-output', 'prejoin-window', 'send-breaks', 'window', "
         "'text-output'"},
        {"window", cast_with<WindowBase>(), "summaries",
         "Invalid tag 'summaries', expected one of: 'aux-table', 'detail-window', 'internal-window', "
         "'prejoin-window', 'window'"},
        {"external window", cast_with<ExternalWindow>(), "internal-window",
         "Invalid tag 'internal-window', expected one of: 'detail-window', 'window'"},
        {"internal window", cast_with<InternalWindow>(), "window",
         "Invalid tag 'window', expected one of: 'internal-window', 'aux-table'"},
        {"add-columns", cast_with<AddColumns>(), "column",
         "Invalid tag 'column', expected one of: 'add-columns', 'replace-columns'"},
        {"arrange", cast_with<Arrange>(), "dimension",
         "Invalid tag 'dimension', expected one of: 'arrange', 'multi-arrange'"},
        {"filter", cast_with<Filter>(), "filters",
         "Invalid tag 'filters', expected one of: 'filter', 'input-filter', 'parent-filter'"},
        {"data input", cast_with<DataInput>(), "input",
         "Invalid tag 'input', expected one of: 'ledra-input', 'datagen-input', 'excel-input', 'json-input', "
         "'odbc-input', 'pgsql-input', 'plugin-input', 'sqlite-input', 'text-input', 'list-input', 'tunnel-input'"},
        {"owning data input", owning_cast_with<DataInput>(), "input",
         "Invalid tag 'input', expected one of: 'ledra-input', 'datagen-input', 'excel-input', 'json-input', "
         "'odbc-input', 'pgsql-input', 'plugin-input', 'sqlite-input', 'text-input', 'list-input', 'tunnel-input'"},
        {"non-plugin data input", cast_with<NonPluginDataInput>(), "plugin-input",
         "Invalid tag 'plugin-input', expected one of: 'ledra-input', 'datagen-input', 'excel-input', "
         "'json-input', 'odbc-input', 'pgsql-input', 'sqlite-input', 'text-input', 'list-input', 'tunnel-input'"},
        {"sql input", cast_with<SqlInput>(), "text-input",
         "Invalid tag 'text-input', expected one of: 'odbc-input', 'pgsql-input', 'sqlite-input'"},
        {"text input", cast_with<TextInputBase>(), "json-input",
         "Invalid tag 'json-input', expected one of: 'text-input', 'list-input'"},
        {"configuration", cast_with<ConfigOperation>(), "Locale",
         "Invalid tag 'Locale', expected one of: 'calendar', 'default-calendar', 'locale'"},
        {"a concrete class names its keyword", cast_with<LedraInput>(), "ledra-output",
         "Invalid tag 'ledra-output', expected 'ledra-input'"},
        {"a subclass's own cast takes its keyword only", cast_with<AuxTable>(), "internal-window",
         "Invalid tag 'internal-window', expected 'aux-table'"},
    };
    for (const MessageCase &c : cases) {
        SCOPED_TRACE(c.title);
        // The error stands at the tag's own origin (line 2 here), not at its parent's.
        SDLDocument document = parse(std::string("dfg {\n  ") + c.name + "\n}\n");
        const SDLTag &tag = document.tags()[0].children()[0];
        EXPECT_EQ(error_text([&] { c.cast(tag); }), "t.sdl:2: " + c.message);
    }
}

TEST(DfgCasts, KeywordTests) {
    EXPECT_TRUE(Node::is_keyword("input"));
    EXPECT_FALSE(Operation::is_keyword("input"));
    EXPECT_TRUE(Output::is_keyword("window"));
    EXPECT_FALSE(Output::is_keyword("summaries"));
    EXPECT_TRUE(Operation::is_keyword("join"));
    EXPECT_FALSE(Node::is_keyword("Join"));
    EXPECT_FALSE(Node::is_keyword("edge"));
    EXPECT_TRUE(DataInput::is_keyword("plugin-input"));
    EXPECT_FALSE(NonPluginDataInput::is_keyword("plugin-input"));
    EXPECT_FALSE(DataInput::is_keyword("Ledra-input"));
    EXPECT_TRUE(SqlInput::is_keyword("sqlite-input"));
    EXPECT_TRUE(AddColumns::is_keyword("replace-columns"));
    EXPECT_TRUE(Arrange::is_keyword("multi-arrange"));
    EXPECT_TRUE(Filter::is_keyword("parent-filter"));
    EXPECT_FALSE(InputFilter::is_keyword("filter"));
    EXPECT_TRUE(InternalWindow::is_keyword("aux-table"));
    EXPECT_FALSE(AuxTable::is_keyword("internal-window"));
    EXPECT_TRUE(ExternalWindow::is_keyword("window"));
    EXPECT_TRUE(WindowBase::is_keyword("prejoin-window"));
    EXPECT_TRUE(ConfigOperation::is_keyword("default-calendar"));
    EXPECT_TRUE(DefaultCalendarOperation::is_keyword("default-calendar"));
    EXPECT_FALSE(DefaultCalendarOperation::is_keyword("locale"));
}

TEST(DfgCasts, FamilyCastsMakeTheClassTheNameSelects) {
    SDLDocument document = parse("input-filter `a()`\naux-table name=\"n\"\nwindow id=3 totals=true\n");
    std::unique_ptr<Filter> filter = Filter::from_tag(document.tags()[0]);
    EXPECT_EQ(filter->kind(), NodeKind::input_filter);
    EXPECT_NE(dynamic_cast<InputFilter *>(filter.get()), nullptr);
    EXPECT_EQ(filter->expression().to_string(), "a()");
    std::unique_ptr<InternalWindow> aux = InternalWindow::from_tag(document.tags()[1]);
    EXPECT_EQ(aux->kind(), NodeKind::aux_table);
    EXPECT_EQ(dynamic_cast<AuxTable &>(*aux).name(), "n");
    std::unique_ptr<WindowBase> window = WindowBase::from_tag(document.tags()[2]);
    EXPECT_EQ(window->kind(), NodeKind::summary_window);
    EXPECT_FALSE(window->owned());
}

// A small family of its own, to show the family machinery apart from the DFG classes: a keyword of
// a list whose class is not written yet, list order in messages, visits within a range.
constexpr std::array<KindInfo, 5> toy_kinds{{
    {0, 4, "Toy", ""},
    {1, 3, "ToyGroup", ""},
    {2, 2, "ToyLeaf", "leaf"},
    {3, 3, "ToyLater", "later"},
    {4, 4, "ToyOther", "other"},
}};
constexpr std::array<std::string_view, 3> toy_keywords{"other", "later", "leaf"};
constexpr std::array<std::string_view, 2> toy_group_keywords{"later", "leaf"};

class ToyLeaf;
class ToyOther;
class Toy : public DfgFamily<Toy> {
public:
    static constexpr std::uint32_t kind_number = 0;
    static constexpr const auto &kind_table = toy_kinds;
    static constexpr const auto &keywords = toy_keywords;
    using Concrete = std::tuple<ToyLeaf, ToyOther>;
    static const std::vector<CastRow<Toy>> &casts();
    using DfgFamily::DfgFamily;
};
class ToyGroup : public DfgFamily<ToyGroup, Toy> {
public:
    static constexpr std::uint32_t kind_number = 1;
    static constexpr const auto &keywords = toy_group_keywords;
    using DfgFamily::DfgFamily;
};
class ToyLeaf : public TagClass<ToyLeaf, ToyGroup> {
public:
    static inline const std::string keyword = "leaf";
    static constexpr std::uint32_t kind_number = 2;
    using TagClass::TagClass;
};
class ToyOther : public TagClass<ToyOther, Toy> {
public:
    static inline const std::string keyword = "other";
    static constexpr std::uint32_t kind_number = 4;
    using TagClass::TagClass;
};
const std::vector<CastRow<Toy>> &Toy::casts() {
    static const std::vector<CastRow<Toy>> rows{cast_row<ToyLeaf>(), cast_row<ToyOther>()};
    return rows;
}

TEST(DfgFamilies, KeywordsWithoutAClassYet) {
    SDLDocument document = parse("later\nleaf\nother\n");
    EXPECT_TRUE(Toy::is_keyword("later"));
    EXPECT_EQ(error_text([&] { Toy::from_tag(document.tags()[0]); }), "[internal error] No tag class for 'later' yet");
    EXPECT_EQ(error_text([&] { ToyGroup::from_tag(document.tags()[2]); }),
              "t.sdl:3: Invalid tag 'other', expected one of: 'later', 'leaf'");
    std::unique_ptr<Toy> leaf = Toy::from_tag(document.tags()[1]);
    EXPECT_EQ(leaf->kind(), 2u);
    EXPECT_NE(leaf->as<ToyGroup>(), nullptr);
    EXPECT_EQ(leaf->as<ToyOther>(), nullptr);
    auto visitor = Generic::overload{[](const ToyLeaf &) { return 1; }, [](const ToyOther &) { return 2; }};
    EXPECT_EQ(leaf->visit(visitor), 1);
    EXPECT_EQ(Toy::from_tag(document.tags()[2])->visit(visitor), 2);
    // The group's visit knows only the classes of its range.
    EXPECT_EQ(ToyGroup::from_tag(document.tags()[1])->visit([](const ToyLeaf &) { return 3; }), 3);
}

TEST(DfgCasts, OwningCasts) {
    // The owning form of every cast is the rvalue `from_tag`.
    std::unique_ptr<DefaultCalendarOperation> fixed = DefaultCalendarOperation::from_tag(tag_named("default-calendar \"c\""));
    EXPECT_TRUE(fixed->owned());
    EXPECT_EQ(fixed->kind(), ConfigKind::default_calendar);
    EXPECT_EQ(error_text([] { DefaultCalendarOperation::from_tag(tag_named("locale \"x\"")); }),
              "t.sdl:1: Invalid tag 'locale', expected 'default-calendar'");
    std::unique_ptr<Node> drain = Node::from_tag(tag_named("drain"));
    EXPECT_TRUE(drain->owned());
    EXPECT_EQ(drain->kind(), NodeKind::drain);
    SDLTag released = drain->release();
    EXPECT_EQ(released.name(), "drain");
    std::unique_ptr<AddColumns> add = AddColumns::from_tag(tag_named("add-columns"));
    EXPECT_TRUE(add->owned());
    EXPECT_EQ(error_text([] { Operation::from_tag(tag_named("input")); }).substr(0, 46),
              "t.sdl:1: Invalid tag 'input', expected one of:");
    // A view of a parsed tag is no owner.
    SDLDocument document = parse("drain\n");
    EXPECT_FALSE(Node::from_tag(document.tags()[0])->owned());
}

// A base class's validation run on a subclass's tag leaves the surplus values, attributes and
// children to the subclass, whose own validation reports them once.
TEST(DfgCasts, BaseChecksOnASubclassTag) {
    SDLDocument document = parse("input-filter `a()` `b()` x=1 {\n  y\n}\naux-table 1 z=2 {\n  w\n}\n");
    std::vector<std::string> reports;
    TagLogger logger([&](const Origin &, const std::string &m) { reports.push_back("W " + m); },
                     [&](const Origin &, const std::string &m) { reports.push_back("E " + m); });
    EXPECT_TRUE(Filter(document.tags()[0]).try_validate(logger));
    EXPECT_TRUE(InternalWindow(document.tags()[1]).try_validate(logger));
    EXPECT_EQ(reports, std::vector<std::string>{});
    EXPECT_FALSE(Filter::from_tag(document.tags()[0])->try_validate(logger));
    EXPECT_EQ(reports, (std::vector<std::string>{"E Too many values for 'input-filter'",
                                                 "W Unexpected attribute 'x' for 'input-filter'",
                                                 "W Unexpected tag 'y' for 'input-filter'"}));
}

TEST(DfgCasts, CloneKeepsClassAndKind) {
    SDLDocument document = parse("aux-table name=\"a\" node-id=3\n");
    std::unique_ptr<Node> view = Node::from_tag(document.tags()[0]);
    std::unique_ptr<Node> copy = view->clone();
    EXPECT_TRUE(copy->owned());
    EXPECT_EQ(copy->kind(), NodeKind::aux_table);
    EXPECT_NE(dynamic_cast<AuxTable *>(copy.get()), nullptr);
    copy->set_node_id(9);
    EXPECT_EQ(view->node_id(), 3);
    EXPECT_EQ(copy->node_id(), 9);
    EXPECT_EQ(copy->sdl().origin().to_string(), "t.sdl:1");
}

} // namespace
