// The validation of DFG tags as one table (dfg_validation_table.hpp): the document, the nodes of
// the first part of the alphabet, windows, data inputs and configuration.
#include "dfg_validation_table.hpp"

#include <string>
#include <vector>

using namespace Vantrel;
using namespace Vantrel::Grammars;
using namespace Vantrel::Grammars::DFG;
using namespace Vantrel::SDL;

namespace {

using namespace Vantrel::Grammars::DFG::Testing;

const std::vector<Case> &cases() {
    static const std::vector<Case> table = {
        // ---- the node-id check and concat
        {"node-id given as text: one integer type error", as<Node>(), "concat node-id=\"7\"\n", false,
         {{'E', "Invalid type for 'node-id' attribute, expected integer but got string", "t.sdl:1"}}},
        {"node-id given as an integer", as<Node>(), "concat node-id=7\n", true, {}},
        {"concat with a value", as<Operation>(), "concat 1\n", false, {{'E', "Too many values for 'concat'", "t.sdl:1"}}},
        {"concat with a child only warns", as<Node>(), "concat {\n  x\n}\n", true,
         {{'W', "Unexpected tag 'x' for 'concat'", "t.sdl:2"}}},

        // ---- input
        {"input without children", as<Node>(), "input\n", true, {}},
        {"input: every step in order", as<Node>(),
         "input 1 mode=2 {\n"
         "  ledra-input \"a\"\n"
         "  ledra-input 1\n"
         "  original-reference-path\n"
         "  original-reference-path 7\n"
         "  extra\n"
         "}\n",
         false,
         {{'E', "Too many values for 'input'", "t.sdl:1"},
          {'W', "Unexpected attribute 'mode' for 'input'", "t.sdl:1:9"},
          {'E', "Invalid type for 'path' value, expected string but got integer", "t.sdl:3"},
          {'W', "Duplicate 'data-input' tag", "t.sdl:3"},
          {'E', "Not enough values for 'original-reference-path' tag", "t.sdl:4"},
          {'E', "Invalid type for 'original-reference-path' tag, expected string but got integer", "t.sdl:1"},
          {'W', "Duplicate 'original-reference-path' tag", "t.sdl:5"},
          {'W', "Unexpected tag 'extra' for 'input'", "t.sdl:6"}}},

        // ---- data inputs: the shared checks, then ledra-input's own
        {"ledra-input with its shared items", as<DataInput>(),
         "ledra-input \"a\" name=\"n\" limit-rows=5 {\n  prefix \"p\"\n}\n", true, {}},
        {"a data input is no node: node-id is unexpected", as<DataInput>(), "ledra-input \"a\" node-id=1\n", true,
         {{'W', "Unexpected attribute 'node-id' for 'ledra-input'", "t.sdl:1:17"}}},
        {"data input: shared checks first, the prefixes validated and the second one warned", as<DataInput>(),
         "ledra-input 5 \"b\" name=1 limit-rows=2.125 {\n"
         "  prefix\n"
         "  prefix \"x\" node-id=1\n"
         "}\n",
         false,
         {{'E', "Invalid type for 'name' attribute, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'limit-rows' attribute, expected integer but got double", "t.sdl:1"},
          {'E', "Not enough values for 'prefix'", "t.sdl:2"},
          {'W', "Unexpected attribute 'node-id' for 'prefix'", "t.sdl:3:14"},
          {'W', "Duplicate 'prefix' tag", "t.sdl:3"},
          {'E', "Invalid type for 'path' value, expected string but got integer", "t.sdl:1"},
          {'E', "Too many values for 'ledra-input'", "t.sdl:1"}}},
        {"ledra-input without a path", as<NonPluginDataInput>(), "ledra-input\n", false,
         {{'E', "Not enough values for 'ledra-input'", "t.sdl:1"}}},

        // ---- ledra-output, drain, diagnostic, eager-typing
        {"ledra-output: children in declaration order", as<Output>(),
         "ledra-output \"p\" node-id=1 name=\"x\" {\n"
         "  diagnostic \"a\"\n"
         "  property \"k\" 1\n"
         "  hash-of-existing-ledra \"h1\"\n"
         "  hash-of-existing-ledra \"h2\"\n"
         "  not-if-cache-entries-older-than\n"
         "  other\n"
         "}\n",
         false,
         {{'W', "Unexpected attribute 'name' for 'ledra-output'", "t.sdl:1:28"},
          {'E', "Not enough values for 'diagnostic'", "t.sdl:2"},
          {'E', "Not enough values for 'not-if-cache-entries-older-than' tag", "t.sdl:6"},
          {'W', "Duplicate 'hash-of-existing-ledra' tag", "t.sdl:5"},
          {'W', "Unexpected tag 'other' for 'ledra-output'", "t.sdl:7"}}},
        {"ledra-output with an integer path", as<Node>(), "ledra-output 3\n", false,
         {{'E', "Invalid type for 'path' value, expected string but got integer", "t.sdl:1"}}},
        {"drain with a value, an attribute and a child", as<Output>(), "drain 1 x=1 {\n  y\n}\n", false,
         {{'E', "Too many values for 'drain'", "t.sdl:1"},
          {'W', "Unexpected attribute 'x' for 'drain'", "t.sdl:1:9"},
          {'W', "Unexpected tag 'y' for 'drain'", "t.sdl:2"}}},
        {"diagnostic without values: two missing values", as<Diagnostic>(), "diagnostic\n", false,
         {{'E', "Not enough values for 'diagnostic'", "t.sdl:1"}, {'E', "Not enough values for 'diagnostic'", "t.sdl:1"}}},
        {"diagnostic: one type error, then too many values", as<Diagnostic>(), "diagnostic 1 \"v\" \"w\"\n", false,
         {{'E', "Invalid type for 'name' value, expected string but got integer", "t.sdl:1"},
          {'E', "Too many values for 'diagnostic'", "t.sdl:1"}}},
        {"eager-typing carries nothing", as<EagerTyping>(), "eager-typing 1 a=1 {\n  b\n}\n", false,
         {{'E', "Too many values for 'eager-typing'", "t.sdl:1"},
          {'W', "Unexpected attribute 'a' for 'eager-typing'", "t.sdl:1:16"},
          {'W', "Unexpected tag 'b' for 'eager-typing'", "t.sdl:2"}}},

        // ---- edge
        {"edge without ends: both missing attributes", as<Edge>(), "edge\n", false,
         {{'E', "Missing 'from' attribute for 'edge'", "t.sdl:1"}, {'E', "Missing 'to' attribute for 'edge'", "t.sdl:1"}}},
        {"edge: types of to and label, then the warnings", as<Edge>(),
         "edge 1 from=1 to=\"2\" label=3 weight=1 {\n  c\n}\n", false,
         {{'E', "Too many values for 'edge'", "t.sdl:1"},
          {'E', "Invalid type for 'to' attribute, expected integer but got string", "t.sdl:1"},
          {'E', "Invalid type for 'label' attribute, expected string but got integer", "t.sdl:1"},
          {'W', "Unexpected attribute 'weight' for 'edge'", "t.sdl:1:30"},
          {'W', "Unexpected tag 'c' for 'edge'", "t.sdl:2"}}},

        // ---- dfg
        {"empty dfg", as<Dfg>(), "dfg\n", true, {}},
        {"dfg with a value fails, an attribute only warns", as<Dfg>(), "dfg 1 a=2\n", false,
         {{'E', "Too many values for 'dfg'", "t.sdl:1"}, {'W', "Unexpected attribute 'a' for 'dfg'", "t.sdl:1:7"}}},
        {"dfg: nodes, then edges, then configuration, whatever the document order", as<Dfg>(),
         "dfg {\n"
         "  locale 5\n"
         "  edge from=\"a\" to=1\n"
         "  concat 1\n"
         "  Join\n"
         "  default-calendar\n"
         "  input node-id=\"x\"\n"
         "}\n",
         false,
         {{'E', "Too many values for 'concat'", "t.sdl:4"},
          {'E', "Invalid type for 'node-id' attribute, expected integer but got string", "t.sdl:7"},
          {'E', "Invalid type for 'from' attribute, expected integer but got string", "t.sdl:3"},
          {'E', "Invalid type for 'name' value, expected string but got integer", "t.sdl:2"},
          {'E', "Not enough values for 'default-calendar'", "t.sdl:6"},
          {'W', "Unexpected tag 'Join' for 'dfg'", "t.sdl:5"}}},
        {"a capitalised node keyword is only an unexpected tag", as<Dfg>(), "dfg {\n  Input\n}\n", true,
         {{'W', "Unexpected tag 'Input' for 'dfg'", "t.sdl:2"}}},

        // ---- filters
        {"filter without a value: exactly one error", as<Node>(), "filter\n", false,
         {{'E', "Not enough values for 'filter'", "t.sdl:1"}}},
        {"filter with a text in place of an expression", as<Filter>(), "filter \"a > 1\"\n", false,
         {{'E', "Invalid type for 'expression' value, expected expression but got string", "t.sdl:1"}}},
        {"input-filter: the base's checks, its own once", as<Filter>(), "input-filter `a()` `b()` mode=1\n", false,
         {{'E', "Too many values for 'input-filter'", "t.sdl:1"},
          {'W', "Unexpected attribute 'mode' for 'input-filter'", "t.sdl:1:26"}}},
        {"parent-filter with a child only warns", as<Operation>(), "parent-filter `a()` {\n  x\n}\n", true,
         {{'W', "Unexpected tag 'x' for 'parent-filter'", "t.sdl:2"}}},

        // ---- add-columns and its columns
        {"add-columns column without value: not enough values twice", as<Node>(),
         "add-columns {\n  column\n}\n", false,
         {{'E', "Not enough values for 'column'", "t.sdl:2"}, {'E', "Not enough values for 'column'", "t.sdl:2"}}},
        {"column with its name alone: one missing value", as<AddColumns>(), "add-columns {\n  column \"c\"\n}\n",
         false, {{'E', "Not enough values for 'column'", "t.sdl:2"}}},
        {"label with an integer and a second value: too many at the child, the type at the column", as<Node>(),
         "add-columns {\n"
         "  column \"c\" `1` {\n"
         "    label 5 \"x\"\n"
         "  }\n"
         "}\n",
         false,
         {{'E', "Too many values for 'label' tag", "t.sdl:3"},
          {'E', "Invalid type for 'label' tag, expected string but got integer", "t.sdl:2"}}},
        {"add-columns: every step in order", as<Node>(),
         "add-columns 1 dont-fail-on-missing-columns=\"yes\" z=1 {\n"
         "  totals\n"
         "  totals\n"
         "  totals 1\n"
         "  column \"a\" `x()`\n"
         "  other\n"
         "}\n",
         false,
         {{'E', "Too many values for 'add-columns'", "t.sdl:1"},
          {'E', "Invalid type for 'dont-fail-on-missing-columns' attribute, expected boolean but got string", "t.sdl:1"},
          {'W', "Unexpected attribute 'z' for 'add-columns'", "t.sdl:1:50"},
          {'W', "Duplicate 'totals' tag", "t.sdl:3"},
          {'E', "Too many values for 'totals' tag", "t.sdl:4"},
          {'W', "Duplicate 'totals' tag", "t.sdl:4"},
          {'W', "Unexpected tag 'other' for 'add-columns'", "t.sdl:6"}}},
        {"two totals and a column: valid with one warning", as<Node>(),
         "add-columns {\n  totals\n  totals\n  column \"a\" `x()`\n}\n", true,
         {{'W', "Duplicate 'totals' tag", "t.sdl:3"}}},
        {"add-columns without columns", as<Node>(), "add-columns\n", false,
         {{'E', "Missing 'column' tag in 'add-columns'", "t.sdl:1"}}},
        {"column: the column-definition checks come first", as<AddColumnSpec>(),
         "column \"a\" \"b\" 3 x=1 {\n"
         "  label \"l\"\n"
         "  label \"m\"\n"
         "  masked 1 {\n"
         "    y\n"
         "  }\n"
         "  duration \"long\"\n"
         "  weird\n"
         "}\n",
         false,
         {{'W', "Duplicate 'label' tag", "t.sdl:3"},
          {'E', "Invalid type for 'duration' tag, expected boolean but got string", "t.sdl:1"},
          {'E', "Too many values for 'masked' tag", "t.sdl:4"},
          {'E', "Too many children for 'masked' tag", "t.sdl:4"},
          {'E', "Invalid type for 'expression' value, expected expression but got string", "t.sdl:1"},
          {'E', "Too many values for 'column'", "t.sdl:1"},
          {'W', "Unexpected attribute 'x' for 'column'", "t.sdl:1:18"},
          {'W', "Unexpected tag 'weird' for 'column'", "t.sdl:8"}}},
        {"column: properties and the column name's type", as<AddColumnSpec>(),
         "column 4 `e()` always-sum-total=1 {\n  custom-property \"o\"\n  property 1 2\n  label\n}\n", false,
         {{'E', "Invalid type for 'name' value, expected string but got integer", "t.sdl:1"},
          {'E', "Not enough values for 'custom-property'", "t.sdl:2"},
          {'E', "Invalid type for 'name' value, expected string but got integer", "t.sdl:3"},
          {'E', "Not enough values for 'label' tag", "t.sdl:4"},
          {'E', "Invalid type for 'always-sum-total' attribute, expected boolean but got integer", "t.sdl:1"}}},

        // ---- align
        {"align with an integer column name", as<Node>(), "align 5\n", false,
         {{'E', "Invalid type for 'column-name' value, expected string but got integer", "t.sdl:1"}}},
        {"align with two values", as<Node>(), "align \"a\" \"b\"\n", false,
         {{'E', "Too many values for 'align'", "t.sdl:1"}}},

        // ---- arrange, dimensions, date roll-ups
        {"arrange with no children", as<Arrange>(), "arrange\n", true, {}},
        {"arrange: dimensions, then for-aux, then the unexpected children", as<Node>(),
         "arrange x=1 {\n"
         "  for-aux\n"
         "  dimension \"d\" y=2 {\n"
         "    date-rollup source-name=\"s\" calendar=1 period-type=\"month\" extra=1\n"
         "    date-rollup\n"
         "  }\n"
         "  for-aux\n"
         "  dimension \"e\" \"f\"\n"
         "  other\n"
         "}\n",
         false,
         {{'W', "Unexpected attribute 'x' for 'arrange'", "t.sdl:1:9"},
          {'W', "Unexpected attribute 'y' for 'dimension'", "t.sdl:3:17"},
          {'E', "Invalid type for 'calendar' attribute, expected string but got integer", "t.sdl:4"},
          {'W', "Unexpected attribute 'extra' for 'date-rollup'", "t.sdl:4:64"},
          {'E', "Missing 'source-name' attribute for 'date-rollup'", "t.sdl:5"},
          {'E', "Missing 'calendar' attribute for 'date-rollup'", "t.sdl:5"},
          {'E', "Missing 'period-type' attribute for 'date-rollup'", "t.sdl:5"},
          {'W', "Duplicate 'date-rollup' tag", "t.sdl:5"},
          {'E', "Too many values for 'dimension'", "t.sdl:8"},
          {'W', "Duplicate 'for-aux' tag", "t.sdl:7"},
          {'W', "Unexpected tag 'other' for 'arrange'", "t.sdl:9"}}},
        {"date-rollup with a value and a child", as<DateRollup>(),
         "date-rollup 1 source-name=\"s\" calendar=\"c\" period-type=\"p\" {\n  x\n}\n", false,
         {{'E', "Too many values for 'date-rollup'", "t.sdl:1"}, {'W', "Unexpected tag 'x' for 'date-rollup'", "t.sdl:2"}}},

        // ---- windows
        {"aux-table: the internal-window checks first, then its own", as<Node>(),
         "aux-table 1 is-totals=\"t\" id=3 {\n"
         "  clear-arrangeinfo 1\n"
         "  column \"c\" \"d\"\n"
         "  other-columns\n"
         "  other-columns\n"
         "  x\n"
         "}\n",
         false,
         {{'E', "Too many values for 'clear-arrangeinfo' tag", "t.sdl:2"},
          {'E', "Too many values for 'column'", "t.sdl:3"},
          {'W', "Duplicate 'other-columns' tag", "t.sdl:5"},
          {'E', "Too many values for 'aux-table'", "t.sdl:1"},
          {'E', "Missing 'name' attribute for 'aux-table'", "t.sdl:1"},
          {'E', "Invalid type for 'is-totals' attribute, expected boolean but got string", "t.sdl:1"},
          {'W', "Unexpected attribute 'id' for 'aux-table'", "t.sdl:1:27"},
          {'W', "Unexpected tag 'x' for 'aux-table'", "t.sdl:6"}}},
        {"aux-table with an integer name", as<InternalWindow>(), "aux-table name=5\n", false,
         {{'E', "Invalid type for 'name' attribute, expected string but got integer", "t.sdl:1"}}},
        {"detail-window without id: exactly that error", as<Node>(), "detail-window\n", false,
         {{'E', "Missing 'id' attribute for 'detail-window'", "t.sdl:1"}}},
        {"detail-window with a text id", as<ExternalWindow>(), "detail-window id=\"3\"\n", false,
         {{'E', "Invalid type for 'id' attribute, expected integer but got string", "t.sdl:1"}}},
        {"two other-columns: a warning, still valid", as<WindowBase>(),
         "detail-window id=1 {\n  other-columns\n  other-columns\n}\n", true,
         {{'W', "Duplicate 'other-columns' tag", "t.sdl:3"}}},
        {"other-columns with a value", as<Node>(), "detail-window id=1 {\n  other-columns 1\n}\n", false,
         {{'E', "Too many values for 'other-columns' tag", "t.sdl:2"}}},
        {"internal-window with an id only warns", as<Output>(), "internal-window id=4\n", true,
         {{'W', "Unexpected attribute 'id' for 'internal-window'", "t.sdl:1:17"}}},
        {"prejoin-window: one warning per child", as<Node>(), "prejoin-window {\n  a\n  b\n}\n", true,
         {{'W', "Unexpected tag 'a' for 'prejoin-window'", "t.sdl:2"},
          {'W', "Unexpected tag 'b' for 'prejoin-window'", "t.sdl:3"}}},
        {"window without totals", as<Node>(), "window id=1\n", false,
         {{'E', "Missing 'totals' attribute for 'window'", "t.sdl:1"}}},
        {"window: the external-window checks first, then its own", as<Node>(),
         "window 2 id=1 totals=\"no\" extra=1 {\n  column \"a\" x=1\n  columns\n}\n", false,
         {{'W', "Unexpected attribute 'x' for 'column'", "t.sdl:2:14"},
          {'E', "Too many values for 'window'", "t.sdl:1"},
          {'E', "Invalid type for 'totals' attribute, expected boolean but got string", "t.sdl:1"},
          {'W', "Unexpected attribute 'extra' for 'window'", "t.sdl:1:27"},
          {'W', "Unexpected tag 'columns' for 'window'", "t.sdl:3"}}},
        {"window with id and totals", as<ExternalWindow>(), "window id=1 totals=true node-id=4\n", true, {}},
        {"window column with two values", as<WindowColumn>(), "column \"a\" \"b\"\n", false,
         {{'E', "Too many values for 'column'", "t.sdl:1"}}},
        {"window column: an attribute and a stray child only warn", as<WindowColumn>(),
         "column \"a\" x=1 {\n  label \"l\"\n  odd\n}\n", true,
         {{'W', "Unexpected attribute 'x' for 'column'", "t.sdl:1:12"},
          {'W', "Unexpected tag 'odd' for 'column'", "t.sdl:3"}}},

        // ---- summaries
        {"summaries with a value, a text totals and no column: three errors", as<Node>(),
         "summaries 1 totals=\"x\" more=1\n", false,
         {{'E', "Too many values for 'summaries'", "t.sdl:1"},
          {'E', "Invalid type for 'totals' attribute, expected boolean but got string", "t.sdl:1"},
          {'W', "Unexpected attribute 'more' for 'summaries'", "t.sdl:1:24"},
          {'E', "Missing 'column' tag in 'summaries'", "t.sdl:1"}}},
        {"summary column with a text expression", as<SummaryColumnSpec>(), "column \"a\" \"b\"\n", false,
         {{'E', "Invalid type for 'expression' value, expected expression but got string", "t.sdl:1"}}},
        {"summary column: a third value is not examined; totals must be an expression", as<SummaryColumnSpec>(),
         "column \"a\" `x()` 3 totals=true\n", false,
         {{'E', "Invalid type for 'totals' attribute, expected expression but got boolean", "t.sdl:1"}}},
        {"summary column with its name alone", as<SummaryColumnSpec>(), "column \"a\"\n", true, {}},

        // ---- within
        {"within without values: one error", as<Node>(), "within\n", false,
         {{'E', "Not enough values for 'within'", "t.sdl:1"}}},
        {"within: every bad column name", as<Operation>(), "within \"a\" 1 true\n", false,
         {{'E', "Invalid type for 'columns' value, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'columns' value, expected string but got boolean", "t.sdl:1"}}},
        {"within: contained operations validated, an input is unexpected", as<Node>(),
         "within \"a\" {\n  input\n  filter\n  concat\n}\n", false,
         {{'E', "Not enough values for 'filter'", "t.sdl:3"}, {'W', "Unexpected tag 'input' for 'within'", "t.sdl:2"}}},

        // ---- configuration
        {"calendar: every step in order", as<ConfigOperation>(),
         "calendar \"c\" \"d\" type=1 x=2 {\n"
         "  dfg\n"
         "  dfg 1\n"
         "  period \"m\"\n"
         "  date-format\n"
         "  first-day-of-week 1 2\n"
         "  year-starts-on-or-after\n"
         "  year-starts-on-or-after month=\"a\" day=\"1\"\n"
         "  fiscal-year-before \"x\"\n"
         "  z\n"
         "}\n",
         false,
         {{'E', "Too many values for 'calendar'", "t.sdl:1"},
          {'E', "Invalid type for 'type' attribute, expected string but got integer", "t.sdl:1"},
          {'W', "Unexpected attribute 'x' for 'calendar'", "t.sdl:1:25"},
          {'E', "Too many values for 'dfg'", "t.sdl:3"},
          {'W', "Duplicate 'dfg' tag", "t.sdl:3"},
          {'E', "Missing 'format' attribute for 'period'", "t.sdl:4"},
          {'E', "Not enough values for 'date-format' tag", "t.sdl:5"},
          {'E', "Too many values for 'first-day-of-week' tag", "t.sdl:6"},
          {'E', "Invalid type for 'first-day-of-week' tag, expected string but got integer", "t.sdl:1"},
          {'E', "Missing 'month' attribute for 'year-starts-on-or-after'", "t.sdl:7"},
          {'E', "Missing 'day' attribute for 'year-starts-on-or-after'", "t.sdl:7"},
          {'E', "Invalid type for 'day' attribute, expected integer but got string", "t.sdl:8"},
          {'W', "Duplicate 'year-starts-on-or-after' tag", "t.sdl:8"},
          {'E', "Invalid type for 'fiscal-year-before' tag, expected boolean but got string", "t.sdl:1"},
          {'W', "Unexpected tag 'z' for 'calendar'", "t.sdl:10"}}},
        {"calendar: three periods, no warning", as<ConfigOperation>(),
         "calendar \"c\" {\n  period \"a\" format=\"f\"\n  period \"b\" format=\"g\"\n  period \"c\" format=\"h\"\n}\n", true,
         {}},
        {"custom calendar: its nested document is validated", as<CalendarConfig>(),
         "calendar \"c\" type=\"custom\" {\n  dfg {\n    drain 1\n  }\n}\n", false,
         {{'E', "Too many values for 'drain'", "t.sdl:3"}}},
        {"default-calendar with two values", as<ConfigOperation>(), "default-calendar \"a\" \"b\"\n", false,
         {{'E', "Too many values for 'default-calendar'", "t.sdl:1"}}},
        {"default-calendar with an integer", as<DefaultCalendarOperation>(), "default-calendar 1\n", false,
         {{'E', "Invalid type for 'default-calendar-name' value, expected string but got integer", "t.sdl:1"}}},
        {"locale without a value: no type error", as<ConfigOperation>(), "locale\n", false,
         {{'E', "Not enough values for 'locale'", "t.sdl:1"}}},
        {"locale with an attribute and a child", as<Locale>(), "locale \"en_US\" a=1 {\n  b\n}\n", true,
         {{'W', "Unexpected attribute 'a' for 'locale'", "t.sdl:1:16"}, {'W', "Unexpected tag 'b' for 'locale'", "t.sdl:2"}}},
    };
    return table;
}

class DfgValidation : public testing::TestWithParam<std::size_t> {};

TEST_P(DfgValidation, ReportsInOrder) { expect_validation(cases()[GetParam()]); }

INSTANTIATE_TEST_SUITE_P(Table, DfgValidation, testing::Range<std::size_t>(0, cases().size()),
                         [](const testing::TestParamInfo<std::size_t> &info) { return "case_" + std::to_string(info.param); });

} // namespace
