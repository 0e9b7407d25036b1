// The validation of the plov windows with their columns and operations, the summary-window
// elements, the squash children, and the text, list and tunnel inputs, as one table
// (plov_validation_table.hpp).
#include "plov_validation_table.hpp"

#include <gtest/gtest.h>

using namespace plov_test;

namespace {

const std::vector<Case> &cases() {
    static const std::vector<Case> table = {
        // ---- the window casts
        {"a plov operation named group is none", as<PlovOperation>(),
         "group \"a\" \"b\"\n", false,
         {{'E', "Invalid tag 'group', expected one of: 'detail-window', 'filter', 'jump', 'jump', 'window'", "t.sdl:1"}}},
        {"the window cast names the two windows", as<Window>(),
         "filter `'a`\n", false,
         {{'E', "Invalid tag 'filter', expected one of: 'detail-window', 'window'", "t.sdl:1"}}},
        {"a window column named columns is none", as<WindowColumnBase>(),
         "columns \"a\"\n", false,
         {{'E', "Invalid tag 'columns', expected one of: 'calc', 'calc-set', 'column'", "t.sdl:1"}}},
        {"the column cast names column before calc", as<WindowColumn>(),
         "calc-set \"a\"\n", false,
         {{'E', "Invalid tag 'calc-set', expected one of: 'column', 'calc'", "t.sdl:1"}}},
        {"the window-operation cast: the six summary-window operations first", as<WindowOperation>(),
         "dimension \"a\"\n", false,
         {{'E', "Invalid tag 'dimension', expected one of: 'aux-table', 'cross-filter', 'cross-remove', 'group', "
           "'totals', 'within', 'add', 'filter', 'lookup', 'remove', 'rename', 'replace', 'sort'", "t.sdl:1"}}},
        {"the summary-window-operation cast", as<SummaryWindowOperation>(),
         "add \"a\" `1`\n", false,
         {{'E', "Invalid tag 'add', expected one of: 'aux-table', 'cross-filter', 'cross-remove', 'group', 'totals', "
           "'within'", "t.sdl:1"}}},
        {"the add cast", as<WindowAdd>(),
         "filter `1`\n", false,
         {{'E', "Invalid tag 'filter', expected one of: 'add', 'replace'", "t.sdl:1"}}},
        {"the sort cast", as<WindowSort>(),
         "column \"a\"\n", false,
         {{'E', "Invalid tag 'column', expected 'sort'", "t.sdl:1"}}},
        {"the plov-filter cast", as<WindowPlovFilter>(),
         "filter `1`\n", false,
         {{'E', "Invalid tag 'filter', expected 'plov-filter'", "t.sdl:1"}}},
        {"the window lookup column cast lists its family's two classes", as<WindowLookupColumn>(),
         "key \"a\" \"b\"\n", false,
         {{'E', "Invalid tag 'key', expected one of: 'column', 'column'", "t.sdl:1"}}},
        {"the summary-window dimension cast", as<SummaryWindowDimension>(),
         "group \"a\" \"b\"\n", false,
         {{'E', "Invalid tag 'group', expected 'dimension'", "t.sdl:1"}}},
        {"the cross cast", as<SummaryWindowCross>(),
         "crosses\n", false,
         {{'E', "Invalid tag 'crosses', expected 'cross'", "t.sdl:1"}}},

        // ---- the summary window
        {"an empty window is valid", as<PlovOperation>(),
         "window\n", true,
         {}},
        {"a value, an attribute and a prefix: one error, two warnings", as<Window>(),
         "window 1 name=\"w\" {\n  prefix \"p_\"\n}\n", false,
         {{'E', "Too many values for 'window'", "t.sdl:1"},
          {'W', "Unexpected attribute 'name' for 'window'", "t.sdl:1:10"},
          {'W', "Unexpected tag 'prefix' for 'window'", "t.sdl:2"}}},
        {"every child the window accepts, in a valid window", as<PlovOperation>(),
         "window {\n"
         "  dimension \"Region\"\n"
         "  column \"Revenue\"\n"
         "  calc-set \"Measures\"\n"
         "  plov-filter `'Year = 2024`\n"
         "  cross {\n"
         "    dimension \"Year\"\n"
         "  }\n"
         "  add \"Share\" `'Revenue / 2`\n"
         "  replace \"Revenue\" `'Revenue`\n"
         "  filter `'Revenue > 0`\n"
         "  lookup {\n"
         "    ledra-input \"targets.ledra\"\n"
         "  }\n"
         "  remove \"Share\"\n"
         "  rename \"Revenue\" \"Sales\"\n"
         "  sort\n"
         "  aux-table \"Totals\"\n"
         "  cross-filter `'Sales > 0`\n"
         "  cross-remove \"Sales\"\n"
         "  group \"Region\" \"West\"\n"
         "  within \"Region\"\n"
         "}\n", true,
         {}},
        {"two crosses: both validated, the second warned after its own messages", as<PlovOperation>(),
         "window {\n  cross {\n    dimension \"a\"\n  }\n  cross {\n    dimension \"b\" 1\n  }\n}\n", false,
         {{'E', "Invalid type for 'expression' value, expected expression but got integer", "t.sdl:6"},
          {'W', "Duplicate 'cross' tag", "t.sdl:5"}}},
        {"the window base reports first: columns, plov filters, jumps, operations; then dimensions and crosses",
         as<Window>(),
         "window {\n"
         "  cross\n"
         "  dimension\n"
         "  sort 1\n"
         "  jump {\n"
         "    osprel\n"
         "  }\n"
         "  plov-filter \"p\"\n"
         "  column\n"
         "  odd\n"
         "}\n", false,
         {{'E', "Not enough values for 'column'", "t.sdl:9"},
          {'E', "Invalid type for 'expression' value, expected expression but got string", "t.sdl:8"},
          {'W', "Tag 'jump' is deprecated", "t.sdl:5"},
          {'E', "Too many values for 'sort'", "t.sdl:4"},
          {'E', "Not enough values for 'dimension'", "t.sdl:3"},
          {'E', "Missing 'dimension' tag in 'cross'", "t.sdl:2"},
          {'W', "Unexpected tag 'odd' for 'window'", "t.sdl:10"}}},
        {"three jumps: three deprecations and two duplicates", as<Window>(),
         "window {\n"
         "  jump {\n    osprel\n  }\n"
         "  jump {\n    osprel\n  }\n"
         "  jump {\n    osprel\n  }\n"
         "}\n", true,
         {{'W', "Tag 'jump' is deprecated", "t.sdl:2"},
          {'W', "Tag 'jump' is deprecated", "t.sdl:5"},
          {'W', "Duplicate 'jump' tag", "t.sdl:5"},
          {'W', "Tag 'jump' is deprecated", "t.sdl:8"},
          {'W', "Duplicate 'jump' tag", "t.sdl:8"}}},
        {"two plov filters: both validated, one duplicate", as<Window>(),
         "detail-window {\n  plov-filter `'a`\n  plov-filter 1 2\n}\n", false,
         {{'E', "Invalid type for 'expression' value, expected expression but got integer", "t.sdl:3"},
          {'E', "Too many values for 'plov-filter'", "t.sdl:3"},
          {'W', "Duplicate 'plov-filter' tag", "t.sdl:3"}}},
        {"a malformed first column does not stop the later children", as<Window>(),
         "window {\n  column 1\n  column \"b\" \"c\"\n  filter \"d\"\n}\n", false,
         {{'E', "Invalid type for 'name' value, expected string but got integer", "t.sdl:2"},
          {'E', "Invalid type for 'expression' value, expected expression but got string", "t.sdl:3"},
          {'E', "Invalid type for 'expression' value, expected expression but got string", "t.sdl:4"}}},

        // ---- the detail window
        {"a detail window with group and totals: no unexpected tag", as<PlovOperation>(),
         "detail-window {\n  group \"Region\" \"West\"\n  totals \"t\"\n}\n", true,
         {{'W', "Tag 'totals' is deprecated", "t.sdl:3"}}},
        {"a detail window with a dimension: one warning", as<Window>(),
         "detail-window {\n  dimension \"Region\"\n}\n", true,
         {{'W', "Unexpected tag 'dimension' for 'detail-window'", "t.sdl:2"}}},
        {"a detail window whose input is an integer", as<Window>(),
         "detail-window input=3\n", false,
         {{'E', "Invalid type for 'input' attribute, expected string but got integer", "t.sdl:1"}}},
        {"a detail window with a value and an odd attribute", as<DetailWindow>(),
         "detail-window \"x\" input=\"Orders\" size=2\n", false,
         {{'E', "Too many values for 'detail-window'", "t.sdl:1"},
          {'W', "Unexpected attribute 'size' for 'detail-window'", "t.sdl:1:34"}}},
        {"two all-ledra-columns: both validated, one duplicate", as<DetailWindow>(),
         "detail-window {\n  all-ledra-columns 1\n  all-ledra-columns\n}\n", false,
         {{'E', "Too many values for 'all-ledra-columns'", "t.sdl:2"},
          {'W', "Duplicate 'all-ledra-columns' tag", "t.sdl:3"}}},

        // ---- window columns
        {"a column without values: one error", as<WindowColumnBase>(),
         "column\n", false,
         {{'E', "Not enough values for 'column'", "t.sdl:1"}}},
        {"a column with three values passes the value checks", as<WindowColumn>(),
         "column \"a\" `'b` 3\n", true,
         {}},
        {"a calc with one string value: the deprecation only", as<WindowColumnBase>(),
         "calc \"a\"\n", true,
         {{'W', "Tag 'calc' is deprecated", "t.sdl:1"}}},
        {"a calc with an attribute sort: deprecated, then the unexpected attribute", as<WindowColumn>(),
         "calc \"a\" sort=1\n", true,
         {{'W', "Tag 'calc' is deprecated", "t.sdl:1"},
          {'W', "Unexpected attribute 'sort' for 'calc'", "t.sdl:1:10"}}},
        {"a column with an attribute sort", as<WindowColumnBase>(),
         "column \"a\" sort=1\n", true,
         {{'W', "Unexpected attribute 'sort' for 'column'", "t.sdl:1:12"}}},
        {"a column: value and attribute types in order, properties, children", as<WindowColumnBase>(),
         "column \"a\" \"b\" label=1 format=2 duration=3 always-sum-total=4 totals=5 {\n"
         "  custom-property \"c\"\n"
         "  property \"p\"\n"
         "  other\n"
         "}\n", false,
         {{'E', "Invalid type for 'expression' value, expected expression but got string", "t.sdl:1"},
          {'E', "Invalid type for 'label' attribute, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'format' attribute, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'duration' attribute, expected boolean but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'always-sum-total' attribute, expected boolean but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'totals' attribute, expected expression but got integer", "t.sdl:1"},
          {'E', "Not enough values for 'property'", "t.sdl:3"},
          {'E', "Not enough values for 'custom-property'", "t.sdl:2"},
          {'W', "Unexpected tag 'other' for 'column'", "t.sdl:4"}}},
        {"a calc-set with two values", as<WindowColumnBase>(),
         "calc-set \"a\" \"b\"\n", false,
         {{'E', "Too many values for 'calc-set'", "t.sdl:1"}}},
        {"a calc-set with an attribute and a child only warns", as<WindowCalcSet>(),
         "calc-set \"a\" x=1 {\n  y\n}\n", true,
         {{'W', "Unexpected attribute 'x' for 'calc-set'", "t.sdl:1:14"},
          {'W', "Unexpected tag 'y' for 'calc-set'", "t.sdl:2"}}},

        // ---- window operations
        {"add without values: twice", as<WindowOperation>(),
         "add\n", false,
         {{'E', "Not enough values for 'add'", "t.sdl:1"}, {'E', "Not enough values for 'add'", "t.sdl:1"}}},
        {"add with one string value: once", as<WindowOperation>(),
         "add \"a\"\n", false,
         {{'E', "Not enough values for 'add'", "t.sdl:1"}}},
        {"add with three values", as<WindowAdd>(),
         "add \"a\" `1` 3\n", false,
         {{'E', "Too many values for 'add'", "t.sdl:1"}}},
        {"replace with three values: once, naming replace", as<WindowOperation>(),
         "replace \"a\" `1` 3\n", false,
         {{'E', "Too many values for 'replace'", "t.sdl:1"}}},
        {"add: a boolean time-zone, an attribute totals, properties", as<WindowAdd>(),
         "add \"a\" `1` time-zone=true label=\"L\" totals=`1` duration=\"d\" {\n  property \"p\" \"v\"\n  y\n}\n", false,
         {{'E', "Invalid type for 'time-zone' attribute, expected string but got boolean", "t.sdl:1"},
          {'E', "Invalid type for 'duration' attribute, expected boolean but got string", "t.sdl:1"},
          {'W', "Unexpected attribute 'totals' for 'add'", "t.sdl:1:38"},
          {'W', "Unexpected tag 'y' for 'add'", "t.sdl:3"}}},
        {"replace: the add checks, then the unexpected ones for replace", as<WindowOperation>(),
         "replace \"a\" `1` always-sum-total=1 odd=2 {\n  other\n}\n", false,
         {{'E', "Invalid type for 'always-sum-total' attribute, expected boolean but got integer", "t.sdl:1"},
          {'W', "Unexpected attribute 'odd' for 'replace'", "t.sdl:1:36"},
          {'W', "Unexpected tag 'other' for 'replace'", "t.sdl:2"}}},
        {"filter with a string", as<WindowOperation>(),
         "filter \"a\"\n", false,
         {{'E', "Invalid type for 'expression' value, expected expression but got string", "t.sdl:1"}}},
        {"filter with two expressions, an attribute and a child", as<WindowFilter>(),
         "filter `1` `2` x=1 {\n  y\n}\n", false,
         {{'E', "Too many values for 'filter'", "t.sdl:1"},
          {'W', "Unexpected attribute 'x' for 'filter'", "t.sdl:1:16"},
          {'W', "Unexpected tag 'y' for 'filter'", "t.sdl:2"}}},
        {"remove without a value", as<WindowOperation>(),
         "remove\n", false,
         {{'E', "Not enough values for 'remove'", "t.sdl:1"}}},
        {"rename with one value: once", as<WindowOperation>(),
         "rename \"a\"\n", false,
         {{'E', "Not enough values for 'rename'", "t.sdl:1"}}},
        {"rename without values: twice", as<WindowRename>(),
         "rename\n", false,
         {{'E', "Not enough values for 'rename'", "t.sdl:1"}, {'E', "Not enough values for 'rename'", "t.sdl:1"}}},
        {"rename with integers and a third value", as<WindowRename>(),
         "rename 1 2 \"c\"\n", false,
         {{'E', "Invalid type for 'old-name' value, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'new-name' value, expected string but got integer", "t.sdl:1"},
          {'E', "Too many values for 'rename'", "t.sdl:1"}}},
        {"sort with a value", as<WindowOperation>(),
         "sort \"a\"\n", false,
         {{'E', "Too many values for 'sort'", "t.sdl:1"}}},
        {"sort: columns validated, a dimension child warned", as<WindowSort>(),
         "sort {\n  column \"a\" reverse=1\n  dimension \"d\"\n}\n", false,
         {{'E', "Invalid type for 'reverse' attribute, expected boolean but got integer", "t.sdl:2"},
          {'W', "Unexpected tag 'dimension' for 'sort'", "t.sdl:3"}}},
        {"a lookup without a data input", as<WindowOperation>(),
         "lookup {\n  key \"a\" \"b\"\n}\n", false,
         {{'E', "Missing 'input' tag in 'lookup'", "t.sdl:1"}}},
        {"a lookup with two inputs: both validated, the second a duplicate", as<WindowLookup>(),
         "lookup {\n  ledra-input \"a.ledra\"\n  text-input 1\n}\n", false,
         {{'E', "Invalid type for 'paths' value, expected string but got integer", "t.sdl:3"},
          {'W', "Duplicate 'input' tag", "t.sdl:3"}}},
        {"a lookup: keys, range keys, columns, resolve-duplicates, in that order", as<WindowLookup>(),
         "lookup 1 a=1 {\n"
         "  resolve-duplicates \"first\"\n"
         "  column 1\n"
         "  range-key \"a\"\n"
         "  key \"a\"\n"
         "  ledra-input \"a.ledra\"\n"
         "  resolve-duplicates \"last\"\n"
         "  add \"x\" `1`\n"
         "}\n", false,
         {{'E', "Too many values for 'lookup'", "t.sdl:1"},
          {'W', "Unexpected attribute 'a' for 'lookup'", "t.sdl:1:10"},
          {'E', "Not enough values for 'key'", "t.sdl:5"},
          {'E', "Not enough values for 'range-key'", "t.sdl:4"},
          {'E', "Not enough values for 'range-key'", "t.sdl:4"},
          {'E', "Invalid type for 'name' value, expected string but got integer", "t.sdl:3"},
          {'W', "Duplicate 'resolve-duplicates' tag", "t.sdl:7"},
          {'W', "Unexpected tag 'add' for 'lookup'", "t.sdl:8"}}},
        {"a window lookup column takes a name only", as<WindowLookupColumn>(),
         "column \"a\" suggested-dimension=true\n", true,
         {{'W', "Unexpected attribute 'suggested-dimension' for 'column'", "t.sdl:1:12"}}},

        // ---- summary-window elements
        {"a dimension with three values validates", as<SummaryWindowDimension>(),
         "dimension \"a\" `'b` \"c\"\n", true,
         {}},
        {"a dimension whose second value is a string", as<SummaryWindowDimension>(),
         "dimension \"a\" \"b\"\n", false,
         {{'E', "Invalid type for 'expression' value, expected expression but got string", "t.sdl:1"}}},
        {"a dimension: attribute types, properties, rollups, unexpected children", as<SummaryWindowDimension>(),
         "dimension 1 label=1 format=2 time-zone=3 sort-by=\"s\" duration=4 odd=5 {\n"
         "  date-rollup \"d\" calendar=\"c\" period-type=\"month\"\n"
         "  custom-property \"c\" \"v\"\n"
         "  date-rollup \"e\"\n"
         "  property \"p\"\n"
         "  group \"g\"\n"
         "}\n", false,
         {{'E', "Invalid type for 'name' value, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'label' attribute, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'format' attribute, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'time-zone' attribute, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'sort-by' attribute, expected expression but got string", "t.sdl:1"},
          {'E', "Invalid type for 'duration' attribute, expected boolean but got integer", "t.sdl:1"},
          {'W', "Unexpected attribute 'odd' for 'dimension'", "t.sdl:1:65"},
          {'E', "Not enough values for 'property'", "t.sdl:5"},
          {'E', "Missing 'calendar' attribute for 'date-rollup'", "t.sdl:4"},
          {'E', "Missing 'period-type' attribute for 'date-rollup'", "t.sdl:4"},
          {'W', "Duplicate 'date-rollup' tag", "t.sdl:4"},
          {'W', "Unexpected tag 'group' for 'dimension'", "t.sdl:6"}}},
        {"a group without values: two errors", as<WindowOperation>(),
         "group\n", false,
         {{'E', "Not enough values for 'group'", "t.sdl:1"}, {'E', "Not enough values for 'group'", "t.sdl:1"}}},
        {"a group with three values", as<SummaryWindowOperation>(),
         "group \"a\" \"b\" \"c\"\n", false,
         {{'E', "Too many values for 'group'", "t.sdl:1"}}},
        {"a group with a string filter", as<SummaryWindowOperation>(),
         "group \"a\" \"b\" filter=\"x\"\n", false,
         {{'E', "Invalid type for 'filter' attribute, expected expression but got string", "t.sdl:1"}}},
        {"a group with another attribute and a child only warns", as<SummaryWindowOperation>(),
         "group \"a\" \"b\" filter=`'x` size=1 {\n  y\n}\n", true,
         {{'W', "Unexpected attribute 'size' for 'group'", "t.sdl:1:27"},
          {'W', "Unexpected tag 'y' for 'group'", "t.sdl:2"}}},
        {"a group whose values are no strings", as<SummaryWindowGroup>(),
         "group 1 2\n", false,
         {{'E', "Invalid type for 'dimension' value, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'value' value, expected string but got integer", "t.sdl:1"}}},
        {"totals: always deprecated, also when valid", as<WindowOperation>(),
         "totals \"t\" `'x`\n", true,
         {{'W', "Tag 'totals' is deprecated", "t.sdl:1"}}},
        {"totals: deprecated first, then values; no count check", as<SummaryWindowTotalsDeprecated>(),
         "totals 1 2 3 a=1 {\n  y\n}\n", false,
         {{'W', "Tag 'totals' is deprecated", "t.sdl:1"},
          {'E', "Invalid type for 'name' value, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'expression' value, expected expression but got integer", "t.sdl:1"},
          {'W', "Unexpected attribute 'a' for 'totals'", "t.sdl:1:14"},
          {'W', "Unexpected tag 'y' for 'totals'", "t.sdl:2"}}},
        {"totals without values", as<SummaryWindowTotalsDeprecated>(),
         "totals\n", false,
         {{'W', "Tag 'totals' is deprecated", "t.sdl:1"}, {'E', "Not enough values for 'totals'", "t.sdl:1"}}},
        {"within without values and operations", as<WindowOperation>(),
         "within\n", false,
         {{'E', "Not enough values for 'within'", "t.sdl:1"}}},
        {"within without operations passes", as<SummaryWindowWithin>(),
         "within \"a\" \"b\"\n", true,
         {}},
        {"within: one error per non-string column", as<SummaryWindowWithin>(),
         "within 1 \"b\" 3\n", false,
         {{'E', "Invalid type for 'columns' value, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'columns' value, expected string but got integer", "t.sdl:1"}}},
        {"within: a calc child is warned and not validated; nested operations are", as<SummaryWindowWithin>(),
         "within \"a\" odd=1 {\n  calc\n  within \"b\" {\n    filter \"x\"\n  }\n  sort\n}\n", false,
         {{'W', "Unexpected attribute 'odd' for 'within'", "t.sdl:1:12"},
          {'E', "Invalid type for 'expression' value, expected expression but got string", "t.sdl:4"},
          {'W', "Unexpected tag 'calc' for 'within'", "t.sdl:2"}}},
        {"aux-table without values and with a string filter: two errors in order", as<WindowOperation>(),
         "aux-table filter=\"x\"\n", false,
         {{'E', "Not enough values for 'aux-table'", "t.sdl:1"},
          {'E', "Invalid type for 'filter' attribute, expected expression but got string", "t.sdl:1"}}},
        {"aux-table without dimensions is valid", as<SummaryWindowOperation>(),
         "aux-table \"Totals\"\n", true,
         {}},
        {"aux-table: its dimensions and other children", as<SummaryWindowAuxTable>(),
         "aux-table \"T\" \"U\" x=1 {\n  dimension 1\n  dimension \"a\" \"b\" y=2 {\n    z\n  }\n  group \"g\" \"h\"\n}\n",
         false,
         {{'E', "Too many values for 'aux-table'", "t.sdl:1"},
          {'W', "Unexpected attribute 'x' for 'aux-table'", "t.sdl:1:19"},
          {'E', "Invalid type for 'dimension' value, expected string but got integer", "t.sdl:2"},
          {'E', "Too many values for 'dimension'", "t.sdl:3"},
          {'W', "Unexpected attribute 'y' for 'dimension'", "t.sdl:3:21"},
          {'W', "Unexpected tag 'z' for 'dimension'", "t.sdl:4"},
          {'W', "Unexpected tag 'group' for 'aux-table'", "t.sdl:6"}}},
        {"cross-filter written as a quoted string", as<WindowOperation>(),
         "cross-filter \"'x > 0\"\n", false,
         {{'E', "Invalid type for 'expression' value, expected expression but got string", "t.sdl:1"}}},
        {"cross-filter without a value", as<SummaryWindowCrossFilter>(),
         "cross-filter\n", false,
         {{'E', "Not enough values for 'cross-filter'", "t.sdl:1"}}},
        {"cross-remove: an integer calc name, a second value", as<SummaryWindowOperation>(),
         "cross-remove 1 \"b\"\n", false,
         {{'E', "Invalid type for 'calc-name' value, expected string but got integer", "t.sdl:1"},
          {'E', "Too many values for 'cross-remove'", "t.sdl:1"}}},
        {"a cross with only a calc", as<SummaryWindowCross>(),
         "cross {\n  calc \"a\"\n}\n", false,
         {{'E', "Missing 'dimension' tag in 'cross'", "t.sdl:1"}, {'W', "Tag 'calc' is deprecated", "t.sdl:2"}}},
        {"a cross with a sort child stays valid", as<SummaryWindowCross>(),
         "cross {\n  dimension \"a\"\n  sort\n  column \"c\"\n  calc-set \"s\"\n}\n", true,
         {{'W', "Unexpected tag 'sort' for 'cross'", "t.sdl:3"}}},
        {"a cross with a value and an attribute", as<SummaryWindowCross>(),
         "cross 1 a=1 {\n  dimension \"a\"\n}\n", false,
         {{'E', "Too many values for 'cross'", "t.sdl:1"}, {'W', "Unexpected attribute 'a' for 'cross'", "t.sdl:1:9"}}},

        // ---- squash
        {"squash: dimensions, then columns and calcs, then all-other-columns", as<InputOperation>(),
         "squash {\n"
         "  all-other-columns\n"
         "  calc \"c\"\n"
         "  column 1\n"
         "  dimension\n"
         "  all-other-columns\n"
         "  group \"a\" \"b\"\n"
         "}\n", false,
         {{'E', "Not enough values for 'dimension'", "t.sdl:5"},
          {'W', "Tag 'calc' is deprecated", "t.sdl:3"},
          {'E', "Invalid type for 'name' value, expected string but got integer", "t.sdl:4"},
          {'W', "Duplicate 'all-other-columns' tag", "t.sdl:6"},
          {'W', "Unexpected tag 'group' for 'squash'", "t.sdl:7"}}},
        {"squash with a calc: validated as a window calc", as<InputSquash>(),
         "squash {\n  calc \"c\" `'x`\n}\n", true,
         {{'W', "Tag 'calc' is deprecated", "t.sdl:2"}}},
        {"squash with no children", as<InputSquash>(),
         "squash\n", true,
         {}},

        // ---- text inputs
        {"the text-input cast names its two keywords", as<TextInputBase>(),
         "tunnel-input \"a\"\n", false,
         {{'E', "Invalid tag 'tunnel-input', expected one of: 'text-input', 'list-input'", "t.sdl:1"}}},
        {"the owning text-input cast names them too", owned<TextInputBase>(),
         "json-input \"a\"\n", false,
         {{'E', "Invalid tag 'json-input', expected one of: 'text-input', 'list-input'", "t.sdl:1"}}},
        {"the data cast", as<TextInputInlineData>(),
         "list-input\n", false,
         {{'E', "Invalid tag 'list-input', expected 'data'", "t.sdl:1"}}},
        {"a text input without paths and without file-list passes", as<DataInput>(),
         "text-input\n", true,
         {}},
        {"a text input with every setting it accepts", as<Input>(),
         "text-input \"a.csv\" \"b/*.csv\" name=\"T\" limit-rows=10 date-format=\"%Y\" headers=true quotes=false "
         "delimiter=\"comma\" trim=true dict-file=\"d.dict\" file-list=\"l.txt\" encoding=\"UTF-8\" {\n"
         "  column \"a\" type=\"string\"\n"
         "  drop-column \"b\"\n"
         "  include-other-columns\n"
         "  limit-similar-values-warnings 5\n"
         "  limit-line-warnings 10\n"
         "  limit-value-warnings 20\n"
         "  eager-typing\n"
         "  filename-column \"f\"\n"
         "  modified-column \"m\"\n"
         "  filter `'a = 1`\n"
         "  prefix \"p_\"\n"
         "}\n", true,
         {}},
        {"a text input: the data-input checks, the settings, the text-input's own", as<DataInput>(),
         "text-input 1 \"b\" 2.5 limit-rows=\"x\" date-format=1 headers=1 quotes=1 delimiter=1 trim=1 dict-file=1 "
         "file-list=1 encoding=1 odd=1\n", false,
         {{'E', "Invalid type for 'limit-rows' attribute, expected integer but got string", "t.sdl:1"},
          {'E', "Invalid type for 'date-format' attribute, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'headers' attribute, expected boolean but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'quotes' attribute, expected boolean but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'delimiter' attribute, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'trim' attribute, expected boolean but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'dict-file' attribute, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'paths' value, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'paths' value, expected string but got fixed100", "t.sdl:1"},
          {'E', "Invalid type for 'file-list' attribute, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'encoding' attribute, expected string but got integer", "t.sdl:1"},
          {'W', "Unexpected attribute 'odd' for 'text-input'", "t.sdl:1:124"}}},
        {"a limit without a value: only that error", as<TextInputBase>(),
         "text-input {\n  limit-line-warnings\n}\n", false,
         {{'E', "Not enough values for 'limit-line-warnings' tag", "t.sdl:2"}}},
        {"a limit of 2.5 (a fixed100): the integer error at the input", as<DataInput>(),
         "text-input \"a.csv\" {\n  limit-line-warnings 2.5\n}\n", false,
         {{'E', "Invalid type for 'limit-line-warnings' tag, expected integer but got fixed100", "t.sdl:1"}}},
        {"a double limit: the integer error at the input", as<DataInput>(),
         "text-input \"a.csv\" {\n  limit-line-warnings 2.125\n}\n", false,
         {{'E', "Invalid type for 'limit-line-warnings' tag, expected integer but got double", "t.sdl:1"}}},
        {"limits: too many values, duplicates, in the order of their keywords", as<TextInput>(),
         "text-input {\n"
         "  eager-typing\n"
         "  limit-value-warnings 1 2\n"
         "  limit-line-warnings 1\n"
         "  limit-similar-values-warnings \"x\"\n"
         "  limit-line-warnings 2\n"
         "  eager-typing\n"
         "  include-other-columns\n"
         "  include-other-columns type=1\n"
         "}\n", false,
         {{'E', "Invalid type for 'type' attribute, expected string but got integer", "t.sdl:9"},
          {'W', "Duplicate 'include-other-columns' tag", "t.sdl:9"},
          {'E', "Invalid type for 'limit-similar-values-warnings' tag, expected integer but got string", "t.sdl:1"},
          {'W', "Duplicate 'limit-line-warnings' tag", "t.sdl:6"},
          {'E', "Too many values for 'limit-value-warnings' tag", "t.sdl:3"},
          {'W', "Duplicate 'eager-typing' tag", "t.sdl:7"}}},
        {"file columns: duplicates warned after their own checks", as<TextInput>(),
         "text-input {\n  modified-column\n  filename-column \"a\"\n  filename-column \"b\"\n  modified-column \"c\"\n}\n",
         false,
         {{'W', "Duplicate 'filename-column' tag", "t.sdl:4"},
          {'E', "Not enough values for 'modified-column'", "t.sdl:2"},
          {'W', "Duplicate 'modified-column' tag", "t.sdl:5"}}},
        {"a list input without data; its encoding only warned", as<DataInput>(),
         "list-input encoding=1\n", false,
         {{'W', "Unexpected attribute 'encoding' for 'list-input'", "t.sdl:1:12"},
          {'E', "Missing 'data' tag in 'list-input'", "t.sdl:1"}}},
        {"a list input with a value", as<NonPluginDataInput>(),
         "list-input \"a\" {\n  data \"x\"\n}\n", false,
         {{'E', "Too many values for 'list-input'", "t.sdl:1"}}},
        {"a list input with two data: the first counts, the second warned", as<TextInputBase>(),
         "list-input file-list=\"l\" {\n  data \"a\"\n  data 1 2 x=1 {\n    y\n  }\n  filename-column \"f\"\n}\n",
         false,
         {{'W', "Unexpected attribute 'file-list' for 'list-input'", "t.sdl:1:12"},
          {'E', "Invalid type for 'data-string' value, expected string but got integer", "t.sdl:3"},
          {'E', "Too many values for 'data'", "t.sdl:3"},
          {'W', "Unexpected attribute 'x' for 'data'", "t.sdl:3:12"},
          {'W', "Unexpected tag 'y' for 'data'", "t.sdl:4"},
          {'W', "Duplicate 'data' tag", "t.sdl:3"},
          {'W', "Unexpected tag 'filename-column' for 'list-input'", "t.sdl:6"}}},
        {"a data tag without a value", as<TextInputInlineData>(),
         "data\n", false,
         {{'E', "Not enough values for 'data'", "t.sdl:1"}}},

        // ---- the tunnel input
        {"a tunnel input with its children", as<Input>(),
         "tunnel-input \"shared/a.plov\" trim=true name=\"T\" {\n"
         "  pass-parameter \"year\" \"2024\"\n"
         "  column \"a\"\n"
         "  include-other-columns\n"
         "  stale-after 60\n"
         "  sort {\n    column \"a\"\n  }\n"
         "}\n", true,
         {}},
        {"a tunnel input without a path", as<DataInput>(),
         "tunnel-input\n", false,
         {{'E', "Not enough values for 'tunnel-input'", "t.sdl:1"}}},
        {"a tunnel input with two paths, a text trim, an encoding", as<NonPluginDataInput>(),
         "tunnel-input 1 \"b\" trim=\"yes\" encoding=\"UTF-8\"\n", false,
         {{'E', "Invalid type for 'path' value, expected string but got integer", "t.sdl:1"},
          {'E', "Too many values for 'tunnel-input'", "t.sdl:1"},
          {'E', "Invalid type for 'trim' attribute, expected boolean but got string", "t.sdl:1"},
          {'W', "Unexpected attribute 'encoding' for 'tunnel-input'", "t.sdl:1:31"}}},
        {"stale-after without a value, a string one, a duplicate; pass-parameter checked", as<TunnelInput>(),
         "tunnel-input \"a\" {\n"
         "  stale-after\n"
         "  include-other-columns\n"
         "  stale-after \"60\"\n"
         "  include-other-columns\n"
         "  pass-parameter\n"
         "  dimension \"d\"\n"
         "}\n", false,
         {{'E', "Not enough values for 'pass-parameter'", "t.sdl:6"},
          {'W', "Duplicate 'include-other-columns' tag", "t.sdl:5"},
          {'E', "Not enough values for 'stale-after' tag", "t.sdl:2"},
          {'E', "Invalid type for 'stale-after' tag, expected integer but got string", "t.sdl:1"},
          {'W', "Duplicate 'stale-after' tag", "t.sdl:4"},
          {'W', "Unexpected tag 'dimension' for 'tunnel-input'", "t.sdl:7"}}},
    };
    return table;
}

class PlovValidationOfWindows : public testing::TestWithParam<std::size_t> {};

} // namespace

TEST_P(PlovValidationOfWindows, ReportsInOrder) { expect_case(cases()[GetParam()]); }

INSTANTIATE_TEST_SUITE_P(Table, PlovValidationOfWindows, testing::Range<std::size_t>(0, cases().size()),
                         [](const testing::TestParamInfo<std::size_t> &info) {
                             return "case_" + std::to_string(info.param);
                         });
