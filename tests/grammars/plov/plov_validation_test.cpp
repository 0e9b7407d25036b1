// The validation of the plov tag classes of Ledra, datagen, osprel and plov inputs, calcs, loops,
// calendars, dimensions, the Osprel and the request as one table (plov_validation_table.hpp).
#include "plov_validation_table.hpp"

#include <gtest/gtest.h>

using namespace plov_test;

namespace {

const std::vector<Case> &cases() {
    static const std::vector<Case> table = {
        // ---- casts that refuse the tag
        {"DataInput view cast of osprel-input: the fifteen data-input keywords", as<DataInput>(),
         "osprel-input \"x\"\n", false,
         {{'E',
           "Invalid tag 'osprel-input', expected one of: 'ledra-input', 'input', 'consolidate', 'datagen-input', "
           "'plov-input', 'excel-input', 'flow-input', 'json-input', 'metadata', 'odbc-input', 'pgsql-input', "
           "'plugin-input', 'text-input', 'list-input', 'tunnel-input'",
           "t.sdl:1"}}},
        {"DataInput owning cast of osprel-input: fourteen, without 'input'", owned<DataInput>(),
         "osprel-input \"x\"\n", false,
         {{'E',
           "Invalid tag 'osprel-input', expected one of: 'ledra-input', 'consolidate', 'datagen-input', "
           "'plov-input', 'excel-input', 'flow-input', 'json-input', 'metadata', 'odbc-input', 'pgsql-input', "
           "'plugin-input', 'text-input', 'list-input', 'tunnel-input'",
           "t.sdl:1"}}},
        {"group as a plov operation", as<PlovOperation>(), "group \"g\"\n", false,
         {{'E', "Invalid tag 'group', expected one of: 'detail-window', 'filter', 'jump', 'jump', 'window'",
           "t.sdl:1"}}},
        {"calc-set as a column operation", as<ColumnOperation>(), "  calc-set \"s\"\n", false,
         {{'E',
           "Invalid tag 'calc-set', expected one of: 'calc', 'dimension', 'for-calcs', 'for-file', "
           "'for-parameters-from-file', 'for-pair', 'for', 'import-calcs', 'time-series'",
           "t.sdl:1"}}},

        // ---- column selection
        {"all-ledra-columns with a value", as<AllLedraColumns>(), "all-ledra-columns 1\n", false,
         {{'E', "Too many values for 'all-ledra-columns'", "t.sdl:1"}}},
        {"all-ledra-columns with an attribute and a child: two warnings", as<AllLedraColumns>(),
         "all-ledra-columns x=1 {\n  y\n}\n", true,
         {{'W', "Unexpected attribute 'x' for 'all-ledra-columns'", "t.sdl:1:19"},
          {'W', "Unexpected tag 'y' for 'all-ledra-columns'", "t.sdl:2"}}},
        {"all-other-columns with two flags: one duplicate warning", as<AllOtherColumns>(),
         "all-other-columns {\n  all-columns-are-dimensions\n  all-columns-are-dimensions\n}\n", true,
         {{'W', "Duplicate 'all-columns-are-dimensions' tag", "t.sdl:3"}}},
        {"all-columns-are-dimensions with a value and a child", as<AllOtherColumns>(),
         "all-other-columns {\n  all-columns-are-dimensions true {\n    x\n  }\n  other\n}\n", false,
         {{'E', "Too many values for 'all-columns-are-dimensions' tag", "t.sdl:2"},
          {'E', "Too many children for 'all-columns-are-dimensions' tag", "t.sdl:2"},
          {'W', "Unexpected tag 'other' for 'all-other-columns'", "t.sdl:5"}}},
        {"all-columns-are-dimensions with an attribute is accepted silently", as<AllOtherColumns>(),
         "all-other-columns {\n  all-columns-are-dimensions x=1\n}\n", true, {}},

        // ---- calcs and calc sets
        {"calc with only a name", as<CalcSource>(), "calc \"a\"\n", true, {}},
        {"calc: values after the expression are not examined", as<CalcSource>(), "calc \"a\" `'x + 1` 3 \"q\" true\n",
         true, {}},
        {"calc whose value 2 is a string", as<CalcSource>(), "calc \"c\" \"x + 1\"\n", false,
         {{'E', "Invalid type for 'expression' value, expected expression but got string", "t.sdl:1"}}},
        {"calc without a name", as<Calc>(), "calc\n", false, {{'E', "Not enough values for 'calc'", "t.sdl:1"}}},
        {"calc: attribute types in order, then unexpected attributes and children", as<Calc>(),
         "calc 5 filter=\"f\" label=1 format=2 duration=1 totals=\"t\" odd=1 {\n  property \"p\" 1\n  stray\n}\n",
         false,
         {{'E', "Invalid type for 'name' value, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'filter' attribute, expected expression but got string", "t.sdl:1"},
          {'E', "Invalid type for 'label' attribute, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'format' attribute, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'duration' attribute, expected boolean but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'totals' attribute, expected expression but got string", "t.sdl:1"},
          {'W', "Unexpected attribute 'odd' for 'calc'", "t.sdl:1:58"},
          {'W', "Unexpected tag 'stray' for 'calc'", "t.sdl:3"}}},
        {"calc: two copy-properties-from, both validated, the second warned after its own messages", as<Calc>(),
         "calc \"m\" `1` {\n  copy-properties-from \"a\"\n  copy-properties-from 1\n  custom-property \"c\"\n}\n",
         false,
         {{'E', "Invalid type for 'name' value, expected string but got integer", "t.sdl:3"},
          {'W', "Duplicate 'copy-properties-from' tag", "t.sdl:3"},
          {'E', "Not enough values for 'custom-property'", "t.sdl:4"}}},
        {"copy-properties-from with an attribute", as<CopyPropertiesFrom>(), "copy-properties-from \"a\" x=1\n", true,
         {{'W', "Unexpected attribute 'x' for 'copy-properties-from'", "t.sdl:1:26"}}},
        {"calc-set with an attribute", as<CalcSet>(), "calc-set \"s\" x=1\n", true,
         {{'W', "Unexpected attribute 'x' for 'calc-set'", "t.sdl:1:14"}}},
        {"calc-set with two values and bad members", as<CalcSet>(),
         "calc-set \"s\" \"t\" {\n  calc\n  calc \"a\" \"b\"\n  dimension \"d\"\n}\n", false,
         {{'E', "Too many values for 'calc-set'", "t.sdl:1"},
          {'E', "Not enough values for 'calc'", "t.sdl:2"},
          {'E', "Too many values for 'calc'", "t.sdl:3"},
          {'W', "Unexpected tag 'dimension' for 'calc-set'", "t.sdl:4"}}},
        {"calc-set of a loop with a calc child: warned, valid", as<CalcSource>(),
         "for \"p\" \"a\" {\n  calc-set \"s\" {\n    calc \"x\"\n  }\n}\n", true,
         {{'W', "Unexpected tag 'calc' for 'calc-set'", "t.sdl:3"}}},

        // ---- breaks columns
        {"first without a value", as<BreaksColumnFirst>(), "first\n", false,
         {{'E', "Not enough values for 'first'", "t.sdl:1"}}},
        {"first with two values", as<BreaksColumnFirst>(), "first \"a\" \"b\"\n", false,
         {{'E', "Too many values for 'first'", "t.sdl:1"}}},
        {"level with a text suggested-dimension", as<BreaksColumnLevel>(), "level \"l\" suggested-dimension=\"yes\"\n",
         false, {{'E', "Invalid type for 'suggested-dimension' attribute, expected boolean but got string", "t.sdl:1"}}},
        {"index: the base's type errors come before the generic checks", as<BreaksColumnIndex>(),
         "index 1 2 label=3 odd=true\n", false,
         {{'E', "Invalid type for 'name' value, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'label' attribute, expected string but got integer", "t.sdl:1"},
          {'E', "Too many values for 'index'", "t.sdl:1"},
          {'W', "Unexpected attribute 'odd' for 'index'", "t.sdl:1:19"}}},
        {"last with a child", as<BreaksColumnLast>(), "last \"l\" format=\"0\" {\n  x\n}\n", true,
         {{'W', "Unexpected tag 'x' for 'last'", "t.sdl:2"}}},

        // ---- calendars
        {"calendar without a name", as<ConfigOperation>(), "calendar\n", false,
         {{'E', "Not enough values for 'calendar'", "t.sdl:1"}}},
        {"calendar with two names", as<ConfigOperation>(), "calendar \"a\" \"b\"\n", false,
         {{'E', "Too many values for 'calendar'", "t.sdl:1"}}},
        {"calendar: a second data input is a duplicate 'input'", as<ConfigOperation>(),
         "calendar \"c\" {\n  ledra-input \"a\"\n  consolidate 1\n}\n", false,
         {{'E', "Too many values for 'consolidate'", "t.sdl:3"}, {'W', "Duplicate 'input' tag", "t.sdl:3"}}},
        {"calendar: a date-format without a value has no type error", as<ConfigOperation>(),
         "calendar \"c\" {\n  date-format\n}\n", false, {{'E', "Not enough values for 'date-format' tag", "t.sdl:2"}}},
        {"calendar: date-format 5 gives the type error at the calendar", as<ConfigOperation>(),
         "calendar \"c\" {\n  date-format 5\n}\n", false,
         {{'E', "Invalid type for 'date-format' tag, expected string but got integer", "t.sdl:1"}}},
        {"calendar: two date-formats warn once", as<ConfigOperation>(),
         "calendar \"c\" {\n  date-format \"a\"\n  date-format \"b\"\n}\n", true,
         {{'W', "Duplicate 'date-format' tag", "t.sdl:3"}}},
        {"calendar: every item in its step", as<ConfigOperation>(),
         "calendar \"c\" type=1 file=2 odd=3 {\n"
         "  fiscal-year-before \"x\"\n"
         "  year-starts-on-or-after\n"
         "  first-day-of-week 1 2\n"
         "  period\n"
         "  year-starts-on-or-after month=\"May\" day=1\n"
         "  other\n"
         "}\n",
         false,
         {{'E', "Invalid type for 'type' attribute, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'file' attribute, expected string but got integer", "t.sdl:1"},
          {'W', "Unexpected attribute 'odd' for 'calendar'", "t.sdl:1:28"},
          {'E', "Not enough values for 'period'", "t.sdl:5"},
          {'E', "Missing 'format' attribute for 'period'", "t.sdl:5"},
          {'E', "Too many values for 'first-day-of-week' tag", "t.sdl:4"},
          {'E', "Invalid type for 'first-day-of-week' tag, expected string but got integer", "t.sdl:1"},
          {'E', "Missing 'month' attribute for 'year-starts-on-or-after'", "t.sdl:3"},
          {'E', "Missing 'day' attribute for 'year-starts-on-or-after'", "t.sdl:3"},
          {'W', "Duplicate 'year-starts-on-or-after' tag", "t.sdl:6"},
          {'E', "Invalid type for 'fiscal-year-before' tag, expected boolean but got string", "t.sdl:1"},
          {'W', "Unexpected tag 'other' for 'calendar'", "t.sdl:7"}}},
        {"calendar file: 'file' and year settings are unexpected there", as<CalendarFile>(),
         "calendar type=\"custom\" file=\"x\" {\n  year-starts-on-or-after month=\"May\" day=1\n}\n", true,
         {{'W', "Unexpected attribute 'file' for 'calendar'", "t.sdl:1:24"},
          {'W', "Unexpected tag 'year-starts-on-or-after' for 'calendar'", "t.sdl:2"}}},
        {"calendar file without type, with a value", as<CalendarFile>(), "calendar \"x\"\n", false,
         {{'E', "Too many values for 'calendar'", "t.sdl:1"}, {'E', "Missing 'type' attribute for 'calendar'", "t.sdl:1"}}},
        {"year-starts-on-or-after with a text day", as<CalendarFiscalStart>(),
         "year-starts-on-or-after month=\"May\" day=\"1\"\n", false,
         {{'E', "Invalid type for 'day' attribute, expected integer but got string", "t.sdl:1"}}},

        // ---- Ledra inputs, consolidate, sort column
        {"ledra-input without values and file-list", as<Input>(), "ledra-input\n", true, {}},
        {"ledra-input with values 1, \"a\", 2: two paths errors", as<Input>(), "ledra-input 1 \"a\" 2\n", false,
         {{'E', "Invalid type for 'paths' value, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'paths' value, expected string but got integer", "t.sdl:1"}}},
        {"ledra-input: the data-input checks first, then its own", as<Input>(),
         "ledra-input \"a\" name=1 limit-rows=10.125 file-list=2 odd=1 {\n"
         "  filename-column \"f\"\n"
         "  filename-column\n"
         "  property \"p\"\n"
         "  other\n"
         "}\n",
         false,
         {{'E', "Invalid type for 'name' attribute, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'limit-rows' attribute, expected integer but got double", "t.sdl:1"},
          {'E', "Not enough values for 'property'", "t.sdl:4"},
          {'E', "Invalid type for 'file-list' attribute, expected string but got integer", "t.sdl:1"},
          {'W', "Unexpected attribute 'odd' for 'ledra-input'", "t.sdl:1:54"},
          {'E', "Not enough values for 'filename-column'", "t.sdl:3"},
          {'W', "Duplicate 'filename-column' tag", "t.sdl:3"},
          {'W', "Unexpected tag 'other' for 'ledra-input'", "t.sdl:5"}}},
        {"input: the deprecation comes before its unexpected-attribute warning", as<Input>(),
         "input \"a.ledra\" odd=1 {\n  stray\n}\n", true,
         {{'W', "Tag 'input' is deprecated", "t.sdl:1"},
          {'W', "Unexpected attribute 'odd' for 'input'", "t.sdl:1:17"},
          {'W', "Unexpected tag 'stray' for 'input'", "t.sdl:2"}}},
        {"input keeps the content errors of ledra-input, before the deprecation", as<Input>(),
         "input 5 file-list=1\n", false,
         {{'E', "Invalid type for 'paths' value, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'file-list' attribute, expected string but got integer", "t.sdl:1"},
          {'W', "Tag 'input' is deprecated", "t.sdl:1"}}},
        {"consolidate with a value", as<DataInput>(), "consolidate 1\n", false,
         {{'E', "Too many values for 'consolidate'", "t.sdl:1"}}},
        {"consolidate without children", as<DataInput>(), "consolidate\n", true, {}},
        {"consolidate inside consolidate, validated recursively", as<DataInput>(),
         "consolidate name=\"all\" odd=1 {\n  consolidate {\n    ledra-input 3\n  }\n  osprel-input \"x\"\n}\n", false,
         {{'W', "Unexpected attribute 'odd' for 'consolidate'", "t.sdl:1:24"},
          {'E', "Invalid type for 'paths' value, expected string but got integer", "t.sdl:3"},
          {'W', "Unexpected tag 'osprel-input' for 'consolidate'", "t.sdl:5"}}},
        {"column without a value", as<Column>(), "column\n", false, {{'E', "Not enough values for 'column'", "t.sdl:1"}}},
        {"column with two values and a text reverse", as<Column>(), "column \"a\" \"b\" reverse=\"yes\"\n", false,
         {{'E', "Too many values for 'column'", "t.sdl:1"},
          {'E', "Invalid type for 'reverse' attribute, expected boolean but got string", "t.sdl:1"}}},

        // ---- Osprel files and inline Osprels
        {"osprel without anything", as<OsprelFile>(), "osprel\n", true, {}},
        {"osprel with a value and an attribute", as<OsprelFile>(), "osprel 1 x=2\n", false,
         {{'E', "Too many values for 'osprel'", "t.sdl:1"}, {'W', "Unexpected attribute 'x' for 'osprel'", "t.sdl:1:10"}}},
        {"osprel: messages in step order, not document order", as<OsprelFile>(),
         "osprel {\n"
         "  default-summaries 1\n"
         "  calc 1\n"
         "  calendar\n"
         "  take-parameter\n"
         "  calc-set\n"
         "  default-calendar \"a\"\n"
         "  ledra-input 2\n"
         "  default-calendar 3\n"
         "  property\n"
         "  dimension-categories 4\n"
         "}\n",
         false,
         {{'E', "Invalid type for 'paths' value, expected string but got integer", "t.sdl:8"},
          {'E', "Not enough values for 'calendar'", "t.sdl:4"},
          {'E', "Invalid type for 'default-calendar-name' value, expected string but got integer", "t.sdl:9"},
          {'W', "Duplicate 'default-calendar' tag", "t.sdl:9"},
          {'E', "Invalid type for 'name' value, expected string but got integer", "t.sdl:3"},
          {'E', "Not enough values for 'calc-set'", "t.sdl:6"},
          {'E', "Not enough values for 'property'", "t.sdl:10"},
          {'E', "Not enough values for 'property'", "t.sdl:10"},
          {'E', "Too many values for 'dimension-categories'", "t.sdl:11"},
          {'E', "Too many values for 'default-summaries'", "t.sdl:2"},
          {'E', "Not enough values for 'take-parameter'", "t.sdl:5"}}},
        {"osprel file: pass-parameter, add and a capitalised keyword are unexpected", as<OsprelFile>(),
         "osprel {\n  pass-parameter \"p\"\n  add 1\n  Calc \"x\"\n  calc \"y\"\n}\n", true,
         {{'W', "Unexpected tag 'pass-parameter' for 'osprel'", "t.sdl:2"},
          {'W', "Unexpected tag 'add' for 'osprel'", "t.sdl:3"},
          {'W', "Unexpected tag 'Calc' for 'osprel'", "t.sdl:4"}}},
        {"inline osprel without anything", as<InlineOsprel>(), "osprel\n", true, {}},
        {"inline osprel with the path 3", as<InlineOsprel>(), "osprel 3\n", false,
         {{'E', "Invalid type for 'path' value, expected string but got integer", "t.sdl:1"}}},
        {"inline osprel with two paths, an attribute, a parameter and a stray child", as<InlineOsprel>(),
         "osprel \"a\" \"b\" x=1 {\n  pass-parameter 1\n  take-parameter \"t\"\n}\n", false,
         {{'W', "Unexpected attribute 'x' for 'osprel'", "t.sdl:1:16"},
          {'E', "Invalid type for 'name' value, expected string but got integer", "t.sdl:2"},
          {'W', "Unexpected tag 'take-parameter' for 'osprel'", "t.sdl:3"}}},

        // ---- osprel input
        {"osprel-input without a value", as<Input>(), "osprel-input\n", false,
         {{'E', "Not enough values for 'osprel-input'", "t.sdl:1"}}},
        {"osprel-input with an integer path", as<Input>(), "osprel-input 4\n", false,
         {{'E', "Invalid type for 'path' value, expected string but got integer", "t.sdl:1"}}},
        {"osprel-input with two values, an attribute and a take-parameter", as<Input>(),
         "osprel-input \"a\" \"b\" name=\"n\" {\n  pass-parameter \"p\" 1\n  take-parameter \"t\"\n}\n", false,
         {{'E', "Too many values for 'osprel-input'", "t.sdl:1"},
          {'W', "Unexpected attribute 'name' for 'osprel-input'", "t.sdl:1:22"},
          {'E', "Invalid type for 'value-deprecated' value, expected string but got integer", "t.sdl:2"},
          {'W', "Unexpected tag 'take-parameter' for 'osprel-input'", "t.sdl:3"}}},

        // ---- data generator
        {"datagen-input without count", as<Input>(), "datagen-input\n", false,
         {{'E', "Missing 'count' attribute for 'datagen-input'", "t.sdl:1"}}},
        {"datagen-input: value, seed, count, attribute in order", as<Input>(),
         "datagen-input 1 count=\"10\" seed=\"s\" odd=1\n", false,
         {{'E', "Too many values for 'datagen-input'", "t.sdl:1"},
          {'E', "Invalid type for 'seed' attribute, expected integer but got string", "t.sdl:1"},
          {'E', "Invalid type for 'count' attribute, expected integer but got string", "t.sdl:1"},
          {'W', "Unexpected attribute 'odd' for 'datagen-input'", "t.sdl:1:37"}}},
        {"datagen-input without columns", as<Input>(), "datagen-input count=3\n", true, {}},
        {"datagen column without generator", as<Input>(), "datagen-input count=1 {\n  column \"c\"\n}\n", false,
         {{'E', "Missing 'generator' tag in 'column'", "t.sdl:2"}}},
        {"datagen column whose only child is no generator", as<DatagenColumn>(), "column \"c\" {\n  color\n}\n", false,
         {{'E', "Missing 'generator' tag in 'column'", "t.sdl:1"},
          {'W', "Unexpected tag 'color' for 'column'", "t.sdl:2"}}},
        {"datagen column with two generators", as<DatagenColumn>(),
         "column \"c\" {\n  city\n  integer min=1.125\n}\n", false,
         {{'E', "Invalid type for 'min' attribute, expected integer but got double", "t.sdl:3"},
          {'W', "Duplicate 'generator' tag", "t.sdl:3"}}},
        {"datagen column: the seven attribute types, then the children", as<DatagenColumn>(),
         "column \"c\" \"d\" label=1 format=2 required-dimension=3 summary-type=4 suggested-dimension=5 duration=6 "
         "time-zone=7 x=8 {\n  property 1 2\n  custom-property\n  word length=\"3\"\n}\n",
         false,
         {{'E', "Too many values for 'column'", "t.sdl:1"},
          {'E', "Invalid type for 'label' attribute, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'format' attribute, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'required-dimension' attribute, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'summary-type' attribute, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'suggested-dimension' attribute, expected boolean but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'duration' attribute, expected boolean but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'time-zone' attribute, expected string but got integer", "t.sdl:1"},
          {'W', "Unexpected attribute 'x' for 'column'", "t.sdl:1:114"},
          {'E', "Invalid type for 'name' value, expected string but got integer", "t.sdl:2"},
          {'E', "Not enough values for 'custom-property'", "t.sdl:3"},
          {'E', "Not enough values for 'custom-property'", "t.sdl:3"},
          {'E', "Invalid type for 'length' attribute, expected integer but got string", "t.sdl:4"}}},
        {"string generator without values", as<DatagenGenerator>(), "string\n", false,
         {{'E', "Not enough values for 'string'", "t.sdl:1"}}},
        {"string generator with two integers among three values", as<DatagenGenerator>(), "string \"a\" 1 2\n", false,
         {{'E', "Invalid type for 'strings' value, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'strings' value, expected string but got integer", "t.sdl:1"}}},
        {"double generator with integer and fixed100 bounds", as<DatagenGenerator>(), "double min=1 max=2.5\n",
         true, {}},
        {"fixed100 generator with a text bound", as<DatagenGenerator>(), "fixed100 max=\"9\"\n", false,
         {{'E', "Invalid type for 'max' attribute, expected a number but got string", "t.sdl:1"}}},
        {"city with a value, an attribute and a child; seed checked first", as<DatagenGenerator>(),
         "city 1 seed=\"x\" min=1 {\n  c\n}\n", false,
         {{'E', "Invalid type for 'seed' attribute, expected integer but got string", "t.sdl:1"},
          {'E', "Too many values for 'city'", "t.sdl:1"},
          {'W', "Unexpected attribute 'min' for 'city'", "t.sdl:1:17"},
          {'W', "Unexpected tag 'c' for 'city'", "t.sdl:2"}}},
        {"date generator bounds are texts", as<DatagenGenerator>(), "date min=\"2020/01/01\" max=2 format=3\n", false,
         {{'E', "Invalid type for 'max' attribute, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'format' attribute, expected string but got integer", "t.sdl:1"}}},
        {"sequence and word bounds are integers", as<DatagenGenerator>(), "sequence start=1 end=\"9\"\n", false,
         {{'E', "Invalid type for 'end' attribute, expected integer but got string", "t.sdl:1"}}},

        // ---- plov request, plov and filter
        {"plov request with two plovs: the duplicate after the second's own messages", as<PlovRequest>(),
         "plov-request {\n  reference-path \"r\"\n  plov {\n    osprel\n  }\n  plov\n}\n", false,
         {{'E', "Missing 'osprel' tag in 'plov'", "t.sdl:6"}, {'W', "Duplicate 'plov' tag", "t.sdl:6"}}},
        {"plov request without children", as<PlovRequest>(), "plov-request 1 x=1\n", false,
         {{'E', "Too many values for 'plov-request'", "t.sdl:1"},
          {'W', "Unexpected attribute 'x' for 'plov-request'", "t.sdl:1:16"},
          {'E', "Missing 'reference-path' tag in 'plov-request'", "t.sdl:1"},
          {'E', "Missing 'plov' tag in 'plov-request'", "t.sdl:1"}}},
        {"reference-path without a value, with two, with an integer", as<PlovRequest>(),
         "plov-request {\n"
         "  reference-path\n"
         "  reference-path \"a\" \"b\"\n"
         "  reference-path 7\n"
         "  plov {\n"
         "    osprel\n"
         "  }\n"
         "  group\n"
         "}\n",
         false,
         {{'E', "Not enough values for 'reference-path' tag", "t.sdl:2"},
          {'E', "Too many values for 'reference-path' tag", "t.sdl:3"},
          {'W', "Duplicate 'reference-path' tag", "t.sdl:3"},
          {'E', "Invalid type for 'reference-path' tag, expected string but got integer", "t.sdl:1"},
          {'W', "Duplicate 'reference-path' tag", "t.sdl:4"},
          {'W', "Unexpected tag 'group' for 'plov-request'", "t.sdl:8"}}},
        {"plov: parameters, osprels, operations in their steps", as<Grammars::Plov::Plov>(),
         "plov 1 a=1 {\n"
         "  filter \"x\"\n"
         "  osprel 2\n"
         "  take-parameter\n"
         "  osprel\n"
         "  filter `'a` `'b` c=1 {\n"
         "    d\n"
         "  }\n"
         "  dimension \"x\"\n"
         "}\n",
         false,
         {{'E', "Too many values for 'plov'", "t.sdl:1"},
          {'W', "Unexpected attribute 'a' for 'plov'", "t.sdl:1:8"},
          {'E', "Not enough values for 'take-parameter'", "t.sdl:4"},
          {'E', "Invalid type for 'path' value, expected string but got integer", "t.sdl:3"},
          {'W', "Duplicate 'osprel' tag", "t.sdl:5"},
          {'E', "Invalid type for 'expression' value, expected expression but got string", "t.sdl:2"},
          {'E', "Too many values for 'filter'", "t.sdl:6"},
          {'W', "Unexpected attribute 'c' for 'filter'", "t.sdl:6:20"},
          {'W', "Unexpected tag 'd' for 'filter'", "t.sdl:7"},
          {'W', "Unexpected tag 'dimension' for 'plov'", "t.sdl:9"}}},
        {"filter without a value", as<PlovOperation>(), "filter\n", false,
         {{'E', "Not enough values for 'filter'", "t.sdl:1"}}},

        // ---- plov input
        {"plov-input with only a path", as<Input>(), "plov-input \"stored.plov-request\"\n", true, {}},
        {"plov-input with an integer path", as<Input>(), "plov-input 1\n", false,
         {{'E', "Invalid type for 'path' value, expected string but got integer", "t.sdl:1"}}},
        {"plov-input with two paths", as<Input>(), "plov-input \"a\" \"b\"\n", true, {}},
        {"plov-input: a plov without osprel, a second plov, a window", as<Input>(),
         "plov-input x=1 {\n  plov\n  pass-parameter\n  plov {\n    osprel\n  }\n  window\n}\n", false,
         {{'W', "Unexpected attribute 'x' for 'plov-input'", "t.sdl:1:12"},
          {'E', "Not enough values for 'pass-parameter'", "t.sdl:3"},
          {'E', "Missing 'osprel' tag in 'plov'", "t.sdl:2"},
          {'W', "Duplicate 'plov' tag", "t.sdl:4"},
          {'W', "Unexpected tag 'window' for 'plov-input'", "t.sdl:7"}}},

        // ---- dimensions, groups, rollups
        {"dimension Region 5 x: one error for the second value", as<ColumnOperation>(), "dimension \"Region\" 5 \"x\"\n",
         false, {{'E', "Invalid type for 'expression' value, expected expression but got integer", "t.sdl:1"}}},
        {"dimension with a text sort-by", as<ColumnOperation>(), "dimension \"d\" `'x` sort-by=\"x\"\n", false,
         {{'E', "Invalid type for 'sort-by' attribute, expected expression but got string", "t.sdl:1"}}},
        {"dimension: attributes, groups, properties, stray children", as<ColumnOperation>(),
         "dimension 1 suggested-dimension=1 label=2 format=3 duration=4 odd=5 {\n"
         "  custom-property \"c\" 1\n"
         "  group\n"
         "  property \"p\"\n"
         "  group \"West\" \"CA\" 7\n"
         "  calc \"x\"\n"
         "}\n",
         false,
         {{'E', "Invalid type for 'name' value, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'suggested-dimension' attribute, expected boolean but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'label' attribute, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'format' attribute, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'duration' attribute, expected boolean but got integer", "t.sdl:1"},
          {'W', "Unexpected attribute 'odd' for 'dimension'", "t.sdl:1:63"},
          {'E', "Not enough values for 'group'", "t.sdl:3"},
          {'E', "Not enough values for 'property'", "t.sdl:4"},
          {'W', "Unexpected tag 'calc' for 'dimension'", "t.sdl:6"}}},
        {"group with a label attribute", as<DimensionGroup>(), "group \"West\" \"CA\" label=\"w\"\n", true,
         {{'W', "Unexpected attribute 'label' for 'group'", "t.sdl:1:19"}}},
        {"date-rollup without period-type", as<Rollup>(), "date-rollup \"d\" calendar=\"c\"\n", false,
         {{'E', "Missing 'period-type' attribute for 'date-rollup'", "t.sdl:1"}}},
        {"date-rollup: the rollup's value checks, then too many values", as<Rollup>(),
         "date-rollup 1 2 calendar=3 period-type=\"m\" x=1 {\n  c\n}\n", false,
         {{'E', "Invalid type for 'source-name' value, expected string but got integer", "t.sdl:1"},
          {'E', "Too many values for 'date-rollup'", "t.sdl:1"},
          {'E', "Invalid type for 'calendar' attribute, expected string but got integer", "t.sdl:1"},
          {'W', "Unexpected attribute 'x' for 'date-rollup'", "t.sdl:1:44"},
          {'W', "Unexpected tag 'c' for 'date-rollup'", "t.sdl:2"}}},

        // ---- Osprel defaults
        {"default-calendar with two names", as<DefaultCalendarOperation>(), "default-calendar \"a\" \"b\"\n", false,
         {{'E', "Too many values for 'default-calendar'", "t.sdl:1"}}},
        {"default-calendar with an integer", as<DefaultCalendarOperation>(), "default-calendar 1\n", false,
         {{'E', "Invalid type for 'default-calendar-name' value, expected string but got integer", "t.sdl:1"}}},
        {"default-summaries: an inner column without a value has no type error", as<DefaultSummaries>(),
         "default-summaries {\n  column \"a\" {\n    column\n    column 1 2\n  }\n}\n", false,
         {{'E', "Not enough values for 'column' tag", "t.sdl:3"},
          {'E', "Invalid type for 'column' tag, expected string but got integer", "t.sdl:2"}}},
        {"empty default-summaries", as<DefaultSummaries>(), "default-summaries\n", true, {}},
        {"dimension-category: an integer dimension is reported at the category", as<DimensionCategories>(),
         "dimension-categories {\n  dimension-category \"g\" x=1 {\n    dimension 5 \"more\"\n    calc\n  }\n}\n",
         false,
         {{'W', "Unexpected attribute 'x' for 'dimension-category'", "t.sdl:2:26"},
          {'E', "Invalid type for 'dimension' tag, expected string but got integer", "t.sdl:2"},
          {'W', "Unexpected tag 'calc' for 'dimension-category'", "t.sdl:4"}}},
        {"dimension-categories holding a dimension directly", as<DimensionCategories>(),
         "dimension-categories {\n  dimension \"x\"\n}\n", true,
         {{'W', "Unexpected tag 'dimension' for 'dimension-categories'", "t.sdl:2"}}},

        // ---- calc loops and the name-macro enumeration
        {"for-calcs without values", as<CalcSource>(), "for-calcs\n", false,
         {{'E', "Not enough values for 'for-calcs'", "t.sdl:1"}, {'E', "Not enough values for 'for-calcs'", "t.sdl:1"}}},
        {"for-calcs with one value", as<CalcSource>(), "for-calcs \"p\"\n", false,
         {{'E', "Not enough values for 'for-calcs'", "t.sdl:1"}}},
        {"for-calcs with three values", as<CalcSource>(), "for-calcs \"p\" \"s\" \"t\"\n", false,
         {{'E', "Too many values for 'for-calcs'", "t.sdl:1"}}},
        {"for with values of any type", as<CalcSource>(), "for \"p\" 1 true `'x` \"a\"\n", true, {}},
        {"for: the body first, then calc-sets, then its own checks", as<CalcSource>(),
         "for 1 x=1 {\n  calc-set\n  calc 2\n  for \"q\"\n  dimension \"d\"\n}\n", false,
         {{'E', "Invalid type for 'name' value, expected string but got integer", "t.sdl:3"},
          {'E', "Not enough values for 'calc-set'", "t.sdl:2"},
          {'E', "Invalid type for 'param' value, expected string but got integer", "t.sdl:1"},
          {'W', "Unexpected attribute 'x' for 'for'", "t.sdl:1:7"},
          {'W', "Unexpected tag 'dimension' for 'for'", "t.sdl:5"}}},
        {"for-file with only a path", as<CalcSource>(), "for-file \"t.txt\"\n", false,
         {{'E', "Not enough values for 'for-file'", "t.sdl:1"}}},
        {"for-file without values", as<CalcSource>(), "for-file\n", false,
         {{'E', "Not enough values for 'for-file'", "t.sdl:1"}, {'E', "Not enough values for 'for-file'", "t.sdl:1"}}},
        {"for-file with a numeric column", as<CalcSource>(), "for-file \"t.txt\" \"a\" 2 \"c\"\n", false,
         {{'E', "Invalid type for 'columns' value, expected string but got integer", "t.sdl:1"}}},
        {"for-parameters-from-file: deprecated, then its one unexpected attribute", as<CalcSource>(),
         "for-parameters-from-file \"t.txt\" \"a\" odd=1\n", true,
         {{'W', "Tag 'for-parameters-from-file' is deprecated", "t.sdl:1"},
          {'W', "Unexpected attribute 'odd' for 'for-parameters-from-file'", "t.sdl:1:38"}}},
        {"for-pair without in", as<CalcSource>(), "for-pair \"n\" \"m\"\n", false,
         {{'E', "Missing 'in' tag in 'for-pair'", "t.sdl:1"}}},
        {"for-pair with two in: both validated, the second warned", as<CalcSource>(),
         "for-pair \"n\" \"m\" \"x\" {\n  in {\n    \"a\"\n  }\n  in\n}\n", false,
         {{'E', "Too many values for 'for-pair'", "t.sdl:1"},
          {'E', "Not enough values for ''", "t.sdl:3"},
          {'W', "Duplicate 'in' tag", "t.sdl:5"}}},
        {"in with two lines", as<NameMacroEnumeration>(), "in {\n  \"a\" \"b\"\n  \"c\" `'d`\n}\n", true, {}},
        {"in: a line without values, one with three, an integer line, a named child", as<NameMacroEnumeration>(),
         "in 1 x=1 {\n  1 2\n  \"a\" \"b\" \"c\"\n  calc \"x\"\n}\n", false,
         {{'E', "Too many values for 'in'", "t.sdl:1"},
          {'W', "Unexpected attribute 'x' for 'in'", "t.sdl:1:6"},
          {'E', "Too many values for ''", "t.sdl:3"},
          {'W', "Unexpected tag 'calc' for 'in'", "t.sdl:4"}}},
        {"an in line with one value", as<NameMacroEnumerationValue>(), "\"a\"\n", false,
         {{'E', "Not enough values for ''", "t.sdl:1"}}},
        {"empty in", as<NameMacroEnumeration>(), "in\n", true, {}},

        // ---- file column options
        {"drop-column with one value", as<DropColumn>(), "drop-column \"a\"\n", true, {}},
        {"drop-column with two values", as<DropColumn>(), "drop-column \"a\" \"b\"\n", false,
         {{'E', "Too many values for 'drop-column'", "t.sdl:1"}}},
        {"drop-key with an integer", as<DropKey>(), "drop-key 1\n", false,
         {{'E', "Invalid type for 'name' value, expected string but got integer", "t.sdl:1"}}},
        {"filename-column without a value", as<FilenameColumn>(), "filename-column\n", false,
         {{'E', "Not enough values for 'filename-column'", "t.sdl:1"}}},
        {"eager-typing with a value", as<EagerTyping>(), "eager-typing true\n", false,
         {{'E', "Too many values for 'eager-typing'", "t.sdl:1"}}},
        {"drop-id with an attribute and a child", as<DropId>(), "drop-id x=1 {\n  y\n}\n", true,
         {{'W', "Unexpected attribute 'x' for 'drop-id'", "t.sdl:1:9"}, {'W', "Unexpected tag 'y' for 'drop-id'", "t.sdl:2"}}},
    };
    return table;
}

class PlovValidation : public testing::TestWithParam<std::size_t> {};

TEST_P(PlovValidation, ReportsInOrder) { expect_case(cases()[GetParam()]); }

INSTANTIATE_TEST_SUITE_P(Table, PlovValidation, testing::Range<std::size_t>(0, cases().size()),
                         [](const testing::TestParamInfo<std::size_t> &info) { return "case_" + std::to_string(info.param); });

} // namespace
