// The validation of the request grammars as one table: SDL text in, the ordered (severity,
// message, origin) reports and the result out (plov_validation_table.hpp runs each row also with a
// silent logger and through the throwing `validate`). Freshness tokens, quickview commands and
// default selections, quickview set requests, cache keys, build requests.
#include "request_test_util.hpp"

#include <gtest/gtest.h>

using namespace request_test;

namespace {

const std::vector<Case> &cases() {
    static const std::vector<Case> table = {
        // ---- freshness tokens
        {"token built as the freshness record builds it", owned<Token>(),
         "token {\n  today 60310\n  files \"a\" \"b\"\n  local-files\n  stale-after 1700000000\n"
         "  glob \"/p\" \"*.csv\" \"/p/a.csv\"\n  glob \"/q\" \"*\"\n}\n",
         true, {}},
        {"token without local-files", as<Token>(), "token {\n  today -1\n  files\n}\n", false,
         {{'E', "Missing 'local-files' tag in 'token'", "t.sdl:1"}}},
        {"token without any child: the three missing tags in order", as<Token>(), "token\n", false,
         {{'E', "Missing 'today' tag in 'token'", "t.sdl:1"},
          {'E', "Missing 'files' tag in 'token'", "t.sdl:1"},
          {'E', "Missing 'local-files' tag in 'token'", "t.sdl:1"}}},
        {"today without value: no type message", as<Token>(), "token {\n  today\n  files\n  local-files\n}\n", false,
         {{'E', "Not enough values for 'today' tag", "t.sdl:2"}}},
        {"today with a string: the type message at the token", as<Token>(),
         "token {\n  today \"2024-01-01\"\n  files\n  local-files\n}\n", false,
         {{'E', "Invalid type for 'today' tag, expected integer but got string", "t.sdl:1"}}},
        {"today with two values, and a second today", as<Token>(),
         "token {\n  today 1 2\n  files\n  today 3\n  local-files\n}\n", false,
         {{'E', "Too many values for 'today' tag", "t.sdl:2"}, {'W', "Duplicate 'today' tag", "t.sdl:4"}}},
        {"two files children: both validated, the second a duplicate", as<Token>(),
         "token {\n  today 1\n  files \"a\"\n  files 5\n  local-files\n}\n", false,
         {{'E', "Invalid type for 'file' value, expected string but got integer", "t.sdl:4"},
          {'W', "Duplicate 'files' tag", "t.sdl:4"}}},
        {"token: every check in its order, whatever the document order", as<Token>(),
         "token 7 x=1 {\n"
         "  stray\n"
         "  glob \"r\"\n"
         "  stale-after \"s\"\n"
         "  stale-after 1 2\n"
         "  local-files 3\n"
         "  local-files\n"
         "  files\n"
         "  files 1\n"
         "  today\n"
         "}\n",
         false,
         {{'E', "Too many values for 'token'", "t.sdl:1"},
          {'W', "Unexpected attribute 'x' for 'token'", "t.sdl:1:9"},
          {'E', "Not enough values for 'today' tag", "t.sdl:10"},
          {'E', "Invalid type for 'file' value, expected string but got integer", "t.sdl:9"},
          {'W', "Duplicate 'files' tag", "t.sdl:9"},
          {'E', "Invalid type for 'local-file' value, expected string but got integer", "t.sdl:6"},
          {'W', "Duplicate 'local-files' tag", "t.sdl:7"},
          {'E', "Invalid type for 'stale-after' tag, expected integer but got string", "t.sdl:1"},
          {'E', "Too many values for 'stale-after' tag", "t.sdl:5"},
          {'W', "Duplicate 'stale-after' tag", "t.sdl:5"},
          {'E', "Not enough values for 'glob'", "t.sdl:3"},
          {'W', "Unexpected tag 'stray' for 'token'", "t.sdl:2"}}},
        {"attributes and children of today and stale-after are not examined", as<Token>(),
         "token {\n  today 1 x=1 {\n    y\n  }\n  files\n  local-files\n  stale-after 2 z=3\n}\n", true, {}},
        {"glob without values: two missing values", as<Glob>(), "glob\n", false,
         {{'E', "Not enough values for 'glob'", "t.sdl:1"}, {'E', "Not enough values for 'glob'", "t.sdl:1"}}},
        {"glob with one value", as<Glob>(), "glob \"/p\"\n", false, {{'E', "Not enough values for 'glob'", "t.sdl:1"}}},
        {"glob: types of the reference path, the pattern and each result", as<Glob>(),
         "glob 1 true \"a\" 3 x=1 {\n  c\n}\n", false,
         {{'E', "Invalid type for 'ref-path' value, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'glob-text' value, expected string but got boolean", "t.sdl:1"},
          {'E', "Invalid type for 'results' value, expected string but got integer", "t.sdl:1"},
          {'W', "Unexpected attribute 'x' for 'glob'", "t.sdl:1:19"},
          {'W', "Unexpected tag 'c' for 'glob'", "t.sdl:2"}}},
        {"files and local-files warn on attributes and children", as<LocalFiles>(),
         "local-files \"a\" x=1 {\n  c\n}\n", true,
         {{'W', "Unexpected attribute 'x' for 'local-files'", "t.sdl:1:17"},
          {'W', "Unexpected tag 'c' for 'local-files'", "t.sdl:2"}}},
        {"files cast of a token", as<Files>(), "token\n", false,
         {{'E', "Invalid tag 'token', expected 'files'", "t.sdl:1"}}},
        {"owning token cast of files", owned<Token>(), "files\n", false,
         {{'E', "Invalid tag 'files', expected 'token'", "t.sdl:1"}}},

        // ---- quickview commands
        {"range without force", as<Command>(), "range \"Year\"\n", false,
         {{'E', "Missing 'force' attribute for 'range'", "t.sdl:1"}}},
        {"range with force written as text", as<Command>(), "range \"Year\" force=\"yes\"\n", false,
         {{'E', "Invalid type for 'force' attribute, expected boolean but got string", "t.sdl:1"}}},
        {"a command without a name", as<Command>(), "all-values force=true\n", false,
         {{'E', "Not enough values for 'all-values'", "t.sdl:1"}}},
        {"all-values: name type, force, then the generic checks", as<Command>(),
         "all-values 1 \"b\" force=true x=1 {\n  c\n}\n", false,
         {{'E', "Invalid type for 'name' value, expected string but got integer", "t.sdl:1"},
          {'E', "Too many values for 'all-values'", "t.sdl:1"},
          {'W', "Unexpected attribute 'x' for 'all-values'", "t.sdl:1:29"},
          {'W', "Unexpected tag 'c' for 'all-values'", "t.sdl:2"}}},
        {"last-value with a text offset", as<Command>(), "last-value \"Month\" force=false offset=\"x\"\n", false,
         {{'E', "Invalid type for 'offset' attribute, expected integer but got string", "t.sdl:1"}}},
        {"last-value with a negative offset", as<LastValueCommand>(), "last-value \"Month\" force=true offset=-3\n",
         true, {}},
        {"values with two typed children: both validated, the second a duplicate", as<Command>(),
         "values \"Region\" force=true {\n  typed \"a\" 1 true type=\"string\"\n  typed\n  untyped \"x\"\n}\n", false,
         {{'E', "Missing 'type' attribute for 'typed'", "t.sdl:3"}, {'W', "Duplicate 'typed' tag", "t.sdl:3"}}},
        {"values: attribute types, unexpected attributes, lists, unexpected children", as<Command>(),
         "values \"R\" 2 force=true include-null=1 include-unknown=\"n\" odd=1 {\n"
         "  untyped \"a\" 2 3\n  untyped\n  typed type=\"t\"\n  stray\n}\n",
         false,
         {{'E', "Too many values for 'values'", "t.sdl:1"},
          {'E', "Invalid type for 'include-null' attribute, expected boolean but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'include-unknown' attribute, expected boolean but got string", "t.sdl:1"},
          {'W', "Unexpected attribute 'odd' for 'values'", "t.sdl:1:60"},
          {'E', "Invalid type for 'values' value, expected string but got integer", "t.sdl:2"},
          {'E', "Invalid type for 'values' value, expected string but got integer", "t.sdl:2"},
          {'W', "Duplicate 'untyped' tag", "t.sdl:3"},
          {'W', "Unexpected tag 'stray' for 'values'", "t.sdl:5"}}},
        {"range takes no include-null", as<RangeCommand>(), "range \"Y\" force=true include-null=true\n", true,
         {{'W', "Unexpected attribute 'include-null' for 'range'", "t.sdl:1:22"}}},
        {"typed: a text type, no other attribute, no children; values of any type", as<ValuesCommandTyped>(),
         "typed 1 \"a\" 2.5 null type=3 x=1 {\n  c\n}\n", false,
         {{'E', "Invalid type for 'type' attribute, expected string but got integer", "t.sdl:1"},
          {'W', "Unexpected attribute 'x' for 'typed'", "t.sdl:1:29"},
          {'W', "Unexpected tag 'c' for 'typed'", "t.sdl:2"}}},
        {"untyped warns on attributes and children", as<ValuesCommandUntyped>(), "untyped x=1 {\n  c\n}\n", true,
         {{'W', "Unexpected attribute 'x' for 'untyped'", "t.sdl:1:9"},
          {'W', "Unexpected tag 'c' for 'untyped'", "t.sdl:2"}}},
        {"command cast of a default selection", as<Command>(), "default-range \"a\"\n", false,
         {{'E', "Invalid tag 'default-range', expected one of: 'all-values', 'last-value', 'range', 'values'",
           "t.sdl:1"}}},
        {"typed cast of untyped", as<ValuesCommandTyped>(), "untyped\n", false,
         {{'E', "Invalid tag 'untyped', expected 'typed'", "t.sdl:1"}}},

        // ---- default selections
        {"default-first-value carrying a value", as<DefaultSelection>(), "default-first-value 1\n", false,
         {{'E', "Too many values for 'default-first-value'", "t.sdl:1"}}},
        {"default-last-value: offset type first, then the generic checks", as<DefaultIndexedValue>(),
         "default-last-value \"v\" offset=true x=1 {\n  c\n}\n", false,
         {{'E', "Invalid type for 'offset' attribute, expected integer but got boolean", "t.sdl:1"},
          {'E', "Too many values for 'default-last-value'", "t.sdl:1"},
          {'W', "Unexpected attribute 'x' for 'default-last-value'", "t.sdl:1:36"},
          {'W', "Unexpected tag 'c' for 'default-last-value'", "t.sdl:2"}}},
        {"default-range with two texts and a typed child validates", as<DefaultSelection>(),
         "default-range \"2020\" \"2023\" {\n  typed 2020 type=\"integer\"\n}\n", true, {}},
        {"default-range: value types, attributes, typed children, other children", as<DefaultRange>(),
         "default-range 1 \"b\" x=1 {\n  typed type=\"t\"\n  typed type=\"u\"\n  untyped\n}\n", false,
         {{'E', "Invalid type for 'values' value, expected string but got integer", "t.sdl:1"},
          {'W', "Unexpected attribute 'x' for 'default-range'", "t.sdl:1:21"},
          {'W', "Duplicate 'typed' tag", "t.sdl:3"},
          {'W', "Unexpected tag 'untyped' for 'default-range'", "t.sdl:4"}}},
        {"default-values: values, include-null, attributes, the nested typed list, children",
         as<DefaultSelection>(),
         "default-values 1 include-null=\"x\" other=1 {\n  typed type=1\n  typed type=\"t\"\n  z\n}\n", false,
         {{'E', "Invalid type for 'values' value, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'include-null' attribute, expected boolean but got string", "t.sdl:1"},
          {'W', "Unexpected attribute 'other' for 'default-values'", "t.sdl:1:35"},
          {'E', "Invalid type for 'type' attribute, expected string but got integer", "t.sdl:2"},
          {'W', "Duplicate 'typed' tag", "t.sdl:3"},
          {'W', "Unexpected tag 'z' for 'default-values'", "t.sdl:4"}}},
        {"default selection cast of a command", as<DefaultSelection>(), "range \"a\" force=true\n", false,
         {{'E',
           "Invalid tag 'range', expected one of: 'default-first-value', 'default-last-value', 'default-range', "
           "'default-values'",
           "t.sdl:1"}}},
        {"indexed default cast of default-range", as<DefaultIndexedValue>(), "default-range\n", false,
         {{'E', "Invalid tag 'default-range', expected one of: 'default-first-value', 'default-last-value'",
           "t.sdl:1"}}},

        // ---- quickview set requests
        {"a request holding only a quickview set", owned<QuickviewSetRequest>(),
         "quickview-set-request {\n  quickview-set\n}\n", false,
         {{'E', "Missing 'reference-path' tag in 'quickview-set-request'", "t.sdl:1"}}},
        {"a request without quickview set", as<QuickviewSetRequest>(),
         "quickview-set-request {\n  reference-path \"r\"\n}\n", false,
         {{'E', "Missing 'quickview-set' tag in 'quickview-set-request'", "t.sdl:1"}}},
        {"two quickview sets: both validated, the second a duplicate", as<QuickviewSetRequest>(),
         "quickview-set-request {\n  reference-path \"r\"\n  quickview-set\n  quickview-set\n}\n", true,
         {{'W', "Duplicate 'quickview-set' tag", "t.sdl:4"}}},
        {"reference-path without value: no type message", as<QuickviewSetRequest>(),
         "quickview-set-request {\n  reference-path\n  quickview-set\n}\n", false,
         {{'E', "Not enough values for 'reference-path' tag", "t.sdl:2"}}},
        {"reference-path 5: the type message at the request", as<QuickviewSetRequest>(),
         "quickview-set-request {\n  reference-path 5\n  quickview-set\n}\n", false,
         {{'E', "Invalid type for 'reference-path' tag, expected string but got integer", "t.sdl:1"}}},
        {"reference-path with two texts", as<QuickviewSetRequest>(),
         "quickview-set-request {\n  reference-path \"a\" \"b\"\n  quickview-set\n}\n", false,
         {{'E', "Too many values for 'reference-path' tag", "t.sdl:2"}}},
        {"quickview set request: every check in its order", as<QuickviewSetRequest>(),
         "quickview-set-request 1 x=1 {\n"   // 1
         "  stray\n"                          // 2
         "  range \"r\"\n"                    // 3
         "  quickview-set 3\n"                // 4
         "  quickview-set\n"                  // 5
         "  pass-parameter\n"                 // 6
         "  reference-path \"a\"\n"           // 7
         "  reference-path 2 3\n"             // 8
         "  values \"v\" force=true\n"        // 9
         "}\n",
         false,
         {{'E', "Too many values for 'quickview-set-request'", "t.sdl:1"},
          {'W', "Unexpected attribute 'x' for 'quickview-set-request'", "t.sdl:1:25"},
          {'E', "Too many values for 'reference-path' tag", "t.sdl:8"},
          {'E', "Invalid type for 'reference-path' tag, expected string but got integer", "t.sdl:1"},
          {'W', "Duplicate 'reference-path' tag", "t.sdl:8"},
          {'E', "Not enough values for 'pass-parameter'", "t.sdl:6"},
          {'E', "Too many values for 'quickview-set'", "t.sdl:4"},
          {'W', "Duplicate 'quickview-set' tag", "t.sdl:5"},
          {'E', "Missing 'force' attribute for 'range'", "t.sdl:3"},
          {'W', "Unexpected tag 'stray' for 'quickview-set-request'", "t.sdl:2"}}},
        {"quickview set: every check in its order", as<QuickviewSet>(),
         "quickview-set 1 dependency=2 other=1 {\n"  // 1
         "  stray\n"                                  // 2
         "  list-quickview\n"                         // 3
         "  osprel\n"                                 // 4
         "  osprel\n"                                 // 5
         "  take-parameter\n"                         // 6
         "}\n",
         false,
         {{'E', "Too many values for 'quickview-set'", "t.sdl:1"},
          {'E', "Invalid type for 'dependency' attribute, expected string but got integer", "t.sdl:1"},
          {'W', "Unexpected attribute 'other' for 'quickview-set'", "t.sdl:1:30"},
          {'E', "Not enough values for 'take-parameter'", "t.sdl:6"},
          {'W', "Duplicate 'osprel' tag", "t.sdl:5"},
          {'E', "Not enough values for 'list-quickview'", "t.sdl:3"},
          {'W', "Unexpected tag 'stray' for 'quickview-set'", "t.sdl:2"}}},
        {"dimension quickview without name", as<Quickview>(), "dimension-quickview\n", false,
         {{'E', "Not enough values for 'dimension-quickview'", "t.sdl:1"}}},
        {"dimension quickview with two names", as<Quickview>(), "dimension-quickview \"a\" \"b\"\n", false,
         {{'E', "Too many values for 'dimension-quickview'", "t.sdl:1"}}},
        {"dimension quickview: the common checks, then its own", as<Quickview>(),
         "dimension-quickview 1 2 label=3 all-values=\"x\" single-selection=4 odd=1 {\n"  // 1
         "  other\n"                                                                        // 2
         "  remove 1\n"                                                                     // 3
         "  dimension\n"                                                                    // 4
         "  dimension 5\n"                                                                  // 5
         "  default-range 3\n"                                                              // 6
         "  alias\n"                                                                        // 7
         "  sort 1\n"                                                                       // 8
         "}\n",
         false,
         {{'E', "Invalid type for 'name' value, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'label' attribute, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'all-values' attribute, expected boolean but got string", "t.sdl:1"},
          {'E', "Invalid type for 'single-selection' attribute, expected boolean but got integer", "t.sdl:1"},
          {'E', "Not enough values for 'alias'", "t.sdl:7"},
          {'E', "Invalid type for 'values' value, expected string but got integer", "t.sdl:6"},
          {'E', "Too many values for 'dimension-quickview'", "t.sdl:1"},
          {'W', "Unexpected attribute 'odd' for 'dimension-quickview'", "t.sdl:1:67"},
          {'E', "Not enough values for 'dimension' tag", "t.sdl:4"},
          {'E', "Invalid type for 'dimension' tag, expected string but got integer", "t.sdl:1"},
          {'W', "Duplicate 'dimension' tag", "t.sdl:5"},
          {'E', "Too many values for 'sort'", "t.sdl:8"},
          {'E', "Too many values for 'remove'", "t.sdl:3"},
          {'W', "Unexpected tag 'other' for 'dimension-quickview'", "t.sdl:2"}}},
        {"two sorts: both validated by the window sort's class, the second a duplicate", as<DimensionQuickview>(),
         "dimension-quickview \"d\" {\n  sort {\n    column \"a\" reverse=1\n  }\n  sort\n  other\n}\n", false,
         {{'E', "Invalid type for 'reverse' attribute, expected boolean but got integer", "t.sdl:3"},
          {'W', "Duplicate 'sort' tag", "t.sdl:5"},
          {'W', "Unexpected tag 'other' for 'dimension-quickview'", "t.sdl:6"}}},
        {"values in a dimension quickview is not validated, only warned", as<Quickview>(),
         "dimension-quickview \"d\" {\n  values 1 2\n}\n", true,
         {{'W', "Unexpected tag 'values' for 'dimension-quickview'", "t.sdl:2"}}},
        {"a dimension quickview with one keep and one remove", as<DimensionQuickview>(),
         "dimension-quickview \"d\" {\n  keep {\n    value \"a\"\n  }\n  remove keep-unknown=true\n}\n", true, {}},
        {"list quickview with an integer label and another attribute", as<Quickview>(),
         "list-quickview \"l\" label=1 colour=\"red\"\n", false,
         {{'E', "Invalid type for 'label' attribute, expected string but got integer", "t.sdl:1"},
          {'W', "Unexpected attribute 'colour' for 'list-quickview'", "t.sdl:1:28"}}},
        {"list quickview with only another attribute stays valid", as<Quickview>(),
         "list-quickview \"l\" colour=\"red\"\n", true,
         {{'W', "Unexpected attribute 'colour' for 'list-quickview'", "t.sdl:1:20"}}},
        {"list quickview: two lists, a dimension child", as<ListQuickview>(),
         "list-quickview \"l\" {\n  dimension \"x\"\n  values \"a\" 1\n  values\n  default-last-value\n}\n", false,
         {{'E', "Invalid type for 'values' value, expected string but got integer", "t.sdl:3"},
          {'W', "Duplicate 'values' tag", "t.sdl:4"},
          {'W', "Unexpected tag 'dimension' for 'list-quickview'", "t.sdl:2"}}},
        {"keep: keep-unknown, the values, then the generic checks", as<LimitPopulation>(),
         "keep keep-unknown=\"y\" x=1 {\n  value\n  value \"a\" \"b\"\n  other\n}\n", false,
         {{'E', "Invalid type for 'keep-unknown' attribute, expected boolean but got string", "t.sdl:1"},
          {'E', "Not enough values for 'value'", "t.sdl:2"},
          {'E', "Too many values for 'value'", "t.sdl:3"},
          {'W', "Unexpected attribute 'x' for 'keep'", "t.sdl:1:23"},
          {'W', "Unexpected tag 'other' for 'keep'", "t.sdl:4"}}},
        {"value holding an integer", as<PopulationValue>(), "value 1\n", false,
         {{'E', "Invalid type for 'value' value, expected string but got integer", "t.sdl:1"}}},
        {"alias holding an integer, with an attribute and a child", as<Alias>(), "alias 1 x=1 {\n  c\n}\n", false,
         {{'E', "Invalid type for 'alias' value, expected string but got integer", "t.sdl:1"},
          {'W', "Unexpected attribute 'x' for 'alias'", "t.sdl:1:9"},
          {'W', "Unexpected tag 'c' for 'alias'", "t.sdl:2"}}},
        {"list values: each value a text; attributes and children warned", as<ListValues>(),
         "values 1 \"a\" true x=1 {\n  c\n}\n", false,
         {{'E', "Invalid type for 'values' value, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'values' value, expected string but got boolean", "t.sdl:1"},
          {'W', "Unexpected attribute 'x' for 'values'", "t.sdl:1:19"},
          {'W', "Unexpected tag 'c' for 'values'", "t.sdl:2"}}},
        {"request view cast of a quickview set", as<QuickviewSetRequest>(), "quickview-set\n", false,
         {{'E', "Invalid tag 'quickview-set', expected 'quickview-set-request'", "t.sdl:1"}}},
        {"request owning cast of a quickview set", owned<QuickviewSetRequest>(), "quickview-set\n", false,
         {{'E', "Invalid tag 'quickview-set', expected 'quickview-set-request'", "t.sdl:1"}}},
        {"quickview cast of an alias", as<Quickview>(), "alias \"a\"\n", false,
         {{'E', "Invalid tag 'alias', expected one of: 'dimension-quickview', 'list-quickview'", "t.sdl:1"}}},
        {"population limit cast of a value", as<LimitPopulation>(), "value \"a\"\n", false,
         {{'E', "Invalid tag 'value', expected one of: 'keep', 'remove'", "t.sdl:1"}}},

        // ---- cache keys
        {"an empty key", as<Key>(), "key\n", true, {}},
        {"ccache with only a token and a version: five missing tags in order", as<Ccache>(),
         "ccache version=\"v\" {\n  token {\n    today -1\n    files\n    local-files\n  }\n}\n", false,
         {{'E', "Missing 'expressions' tag in 'ccache'", "t.sdl:1"},
          {'E', "Missing 'expression-names' tag in 'ccache'", "t.sdl:1"},
          {'E', "Missing 'column-names' tag in 'ccache'", "t.sdl:1"},
          {'E', "Missing 'column-types' tag in 'ccache'", "t.sdl:1"},
          {'E', "Missing 'working-set' tag in 'ccache'", "t.sdl:1"}}},
        {"ccache: every check in its order", as<Ccache>(),
         "ccache 1 version=2 x=1 {\n"        // 1
         "  stray\n"                          // 2
         "  dont-scan 1\n"                    // 3
         "  dont-scan\n"                      // 4
         "  working-set \"yes\"\n"            // 5
         "  working-set\n"                    // 6
         "  column-types 7\n"                 // 7
         "  column-names 8\n"                 // 8
         "  expression-names 9\n"             // 9
         "  expressions \"e\"\n"              // 10
         "  expressions\n"                    // 11
         "  token\n"                          // 12
         "}\n",
         false,
         {{'E', "Too many values for 'ccache'", "t.sdl:1"},
          {'E', "Invalid type for 'version' attribute, expected string but got integer", "t.sdl:1"},
          {'W', "Unexpected attribute 'x' for 'ccache'", "t.sdl:1:20"},
          {'E', "Missing 'today' tag in 'token'", "t.sdl:12"},
          {'E', "Missing 'files' tag in 'token'", "t.sdl:12"},
          {'E', "Missing 'local-files' tag in 'token'", "t.sdl:12"},
          {'E', "Invalid type for 'expressions' value, expected expression but got string", "t.sdl:10"},
          {'W', "Duplicate 'expressions' tag", "t.sdl:11"},
          {'E', "Invalid type for 'names' value, expected string but got integer", "t.sdl:9"},
          {'E', "Invalid type for 'names' value, expected string but got integer", "t.sdl:8"},
          {'E', "Invalid type for 'types' value, expected string but got integer", "t.sdl:7"},
          {'E', "Invalid type for 'working-set' tag, expected boolean but got string", "t.sdl:1"},
          {'E', "Not enough values for 'working-set' tag", "t.sdl:6"},
          {'W', "Duplicate 'working-set' tag", "t.sdl:6"},
          {'E', "Too many values for 'dont-scan'", "t.sdl:3"},
          {'W', "Duplicate 'dont-scan' tag", "t.sdl:4"},
          {'W', "Unexpected tag 'stray' for 'ccache'", "t.sdl:2"}}},
        {"ccache without version", as<Ccache>(),
         "ccache {\n  token {\n    today 1\n    files\n    local-files\n  }\n  expressions\n  expression-names\n"
         "  column-names\n  column-types\n  working-set true\n}\n",
         false, {{'E', "Missing 'version' attribute for 'ccache'", "t.sdl:1"}}},
        {"working-set with two values", as<Ccache>(),
         "ccache version=\"v\" {\n  token {\n    today 1\n    files\n    local-files\n  }\n  expressions\n"
         "  expression-names\n  column-names\n  column-types\n  working-set true false\n}\n",
         false, {{'E', "Too many values for 'working-set' tag", "t.sdl:11"}}},
        {"extra without values: two missing values", as<Extra>(), "extra\n", false,
         {{'E', "Not enough values for 'extra'", "t.sdl:1"}, {'E', "Not enough values for 'extra'", "t.sdl:1"}}},
        {"extra with one value", as<Extra>(), "extra \"k\"\n", false,
         {{'E', "Not enough values for 'extra'", "t.sdl:1"}}},
        {"extra with three values", as<Extra>(), "extra \"k\" \"v\" \"w\"\n", false,
         {{'E', "Too many values for 'extra'", "t.sdl:1"}}},
        {"extra: k and v types, attributes, children", as<Extra>(), "extra 1 true x=1 {\n  c\n}\n", false,
         {{'E', "Invalid type for 'k' value, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'v' value, expected string but got boolean", "t.sdl:1"},
          {'W', "Unexpected attribute 'x' for 'extra'", "t.sdl:1:14"},
          {'W', "Unexpected tag 'c' for 'extra'", "t.sdl:2"}}},
        {"dont-scan with an attribute and a child", as<DontScan>(), "dont-scan x=1 {\n  c\n}\n", true,
         {{'W', "Unexpected attribute 'x' for 'dont-scan'", "t.sdl:1:11"},
          {'W', "Unexpected tag 'c' for 'dont-scan'", "t.sdl:2"}}},
        {"input beside ledra-input in a key", as<Key>(),
         "key {\n  input \"a.ledra\"\n  ledra-input \"b.ledra\"\n}\n", true,
         {{'W', "Tag 'input' is deprecated", "t.sdl:2"}, {'W', "Duplicate 'ledra-input' tag", "t.sdl:3"}}},
        {"two plov requests: both validated, the second a duplicate", as<Key>(),
         "key {\n  plov-request {\n    reference-path \"a\"\n    plov {\n      osprel\n    }\n  }\n"
         "  plov-request {\n    reference-path \"b\"\n    plov {\n      osprel\n    }\n  }\n}\n",
         true, {{'W', "Duplicate 'plov-request' tag", "t.sdl:8"}}},
        {"referenced properties: a string then an integer is valid", as<Key>(),
         "key {\n  referenced-properties \"p\" 5\n  referenced-properties \"q\"\n}\n", true, {}},
        {"key: every check in its order", as<Key>(),
         "key 1 x=1 {\n"                                       // 1
         "  stray\n"                                            // 2
         "  extra \"k\"\n"                                      // 3
         "  acl-part \"a\" \"b\"\n"                             // 4
         "  acl-part\n"                                         // 5
         "  acl-part 3\n"                                       // 6
         "  ledra-input 1\n"                                    // 7
         "  referenced-properties\n"                            // 8
         "  referenced-properties 5\n"                          // 9
         "  ccache version=\"v\"\n"                             // 10
         "  quickview-set-request\n"                            // 11
         "  build-request\n"                                    // 12
         "  dfg 1\n"                                            // 13
         "  dfg\n"                                              // 14
         "  plov-request\n"                                     // 15
         "}\n",
         false,
         {{'E', "Too many values for 'key'", "t.sdl:1"},
          {'W', "Unexpected attribute 'x' for 'key'", "t.sdl:1:7"},
          {'E', "Missing 'reference-path' tag in 'plov-request'", "t.sdl:15"},
          {'E', "Missing 'plov' tag in 'plov-request'", "t.sdl:15"},
          {'E', "Too many values for 'dfg'", "t.sdl:13"},
          {'W', "Duplicate 'dfg' tag", "t.sdl:14"},
          {'E', "Missing 'build' tag in 'build-request'", "t.sdl:12"},
          {'E', "Missing 'reference-path' tag in 'quickview-set-request'", "t.sdl:11"},
          {'E', "Missing 'quickview-set' tag in 'quickview-set-request'", "t.sdl:11"},
          {'E', "Missing 'token' tag in 'ccache'", "t.sdl:10"},
          {'E', "Missing 'expressions' tag in 'ccache'", "t.sdl:10"},
          {'E', "Missing 'expression-names' tag in 'ccache'", "t.sdl:10"},
          {'E', "Missing 'column-names' tag in 'ccache'", "t.sdl:10"},
          {'E', "Missing 'column-types' tag in 'ccache'", "t.sdl:10"},
          {'E', "Missing 'working-set' tag in 'ccache'", "t.sdl:10"},
          {'E', "Not enough values for 'referenced-properties' tag", "t.sdl:8"},
          {'E', "Invalid type for 'referenced-properties' tag, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'paths' value, expected string but got integer", "t.sdl:7"},
          {'E', "Too many values for 'acl-part' tag", "t.sdl:4"},
          {'E', "Not enough values for 'acl-part' tag", "t.sdl:5"},
          {'W', "Duplicate 'acl-part' tag", "t.sdl:5"},
          {'E', "Invalid type for 'acl-part' tag, expected string but got integer", "t.sdl:1"},
          {'W', "Duplicate 'acl-part' tag", "t.sdl:6"},
          {'E', "Not enough values for 'extra'", "t.sdl:3"},
          {'W', "Unexpected tag 'stray' for 'key'", "t.sdl:2"}}},
        {"ccache cast of a key", as<Ccache>(), "key\n", false,
         {{'E', "Invalid tag 'key', expected 'ccache'", "t.sdl:1"}}},

        // ---- build requests
        {"a build without data input", as<BuildTag>(), "build {\n  output \"o\"\n  locale \"en_US\"\n}\n", false,
         {{'E', "Missing 'inputs' tag in 'build'", "t.sdl:1"}}},
        {"a build with a value", as<BuildTag>(), "build 1 {\n  ledra-input \"a.ledra\"\n  output \"o\"\n}\n", false,
         {{'E', "Too many values for 'build'", "t.sdl:1"}}},
        {"a build without output", as<BuildTag>(), "build {\n  ledra-input \"a.ledra\"\n}\n", false,
         {{'E', "Missing 'output' tag in 'build'", "t.sdl:1"}}},
        {"two outputs: both validated, the second a duplicate", as<BuildTag>(),
         "build {\n  ledra-input \"a.ledra\"\n  output \"o\"\n  output \"p\" name=\"n\"\n}\n", true,
         {{'W', "Duplicate 'output' tag", "t.sdl:4"}}},
        {"replace and sort are input operations; the older input keyword is a data input", as<BuildTag>(),
         "build {\n  input \"a.ledra\"\n  replace \"a\" `1`\n  sort\n  output \"o\"\n  other\n}\n", true,
         {{'W', "Tag 'input' is deprecated", "t.sdl:2"}, {'W', "Unexpected tag 'other' for 'build'", "t.sdl:6"}}},
        {"build: every check in its order, whatever the document order", as<BuildTag>(),
         "build 1 x=2 {\n"                  // 1
         "  stray\n"                         // 2
         "  layout-data 1\n"                 // 3
         "  layout-data\n"                   // 4
         "  default-calendar 1\n"            // 5
         "  default-calendar \"b\"\n"        // 6
         "  calendar\n"                      // 7
         "  output\n"                        // 8
         "  output \"p\"\n"                  // 9
         "  sort 1\n"                        // 10
         "  custom-property \"c\"\n"         // 11
         "  property\n"                      // 12
         "  extract-time \"e\"\n"            // 13
         "  extract-time 3\n"                // 14
         "  description\n"                   // 15
         "  description \"d\"\n"             // 16
         "  locale \"l\"\n"                  // 17
         "  locale 5\n"                      // 18
         "  ledra-input 1\n"                 // 19
         "  take-parameter\n"                // 20
         "}\n",
         false,
         {{'E', "Too many values for 'build'", "t.sdl:1"},
          {'W', "Unexpected attribute 'x' for 'build'", "t.sdl:1:9"},
          {'E', "Not enough values for 'take-parameter'", "t.sdl:20"},
          {'E', "Invalid type for 'paths' value, expected string but got integer", "t.sdl:19"},
          {'E', "Invalid type for 'locale' value, expected string but got integer", "t.sdl:18"},
          {'W', "Duplicate 'locale' tag", "t.sdl:18"},
          {'E', "Not enough values for 'description'", "t.sdl:15"},
          {'W', "Duplicate 'description' tag", "t.sdl:16"},
          {'E', "Invalid type for 'extract-time' value, expected string but got integer", "t.sdl:14"},
          {'W', "Duplicate 'extract-time' tag", "t.sdl:14"},
          {'E', "Not enough values for 'property'", "t.sdl:12"},
          {'E', "Not enough values for 'property'", "t.sdl:12"},
          {'E', "Not enough values for 'custom-property'", "t.sdl:11"},
          {'E', "Too many values for 'sort'", "t.sdl:10"},
          {'E', "Not enough values for 'output'", "t.sdl:8"},
          {'W', "Duplicate 'output' tag", "t.sdl:9"},
          {'E', "Not enough values for 'calendar'", "t.sdl:7"},
          {'E', "Invalid type for 'default-calendar-name' value, expected string but got integer", "t.sdl:5"},
          {'W', "Duplicate 'default-calendar' tag", "t.sdl:6"},
          {'E', "Too many values for 'layout-data'", "t.sdl:3"},
          {'W', "Duplicate 'layout-data' tag", "t.sdl:4"},
          {'W', "Unexpected tag 'stray' for 'build'", "t.sdl:2"}}},
        {"a build request without build", as<BuildRequest>(), "build-request {\n  limit-rows 5\n}\n", false,
         {{'E', "Missing 'build' tag in 'build-request'", "t.sdl:1"}}},
        {"reference-path without value: no type message", as<BuildRequest>(),
         "build-request {\n  reference-path\n  build {\n    ledra-input \"a\"\n    output \"o\"\n  }\n}\n", false,
         {{'E', "Not enough values for 'reference-path' tag", "t.sdl:2"}}},
        {"reference-path with two values", as<BuildRequest>(),
         "build-request {\n  reference-path \"a\" \"b\"\n  build {\n    ledra-input \"a\"\n    output \"o\"\n  }\n}\n",
         false, {{'E', "Too many values for 'reference-path' tag", "t.sdl:2"}}},
        {"reference-path with an integer: the type message at the request", as<BuildRequest>(),
         "build-request {\n  reference-path 5\n  build {\n    ledra-input \"a\"\n    output \"o\"\n  }\n}\n", false,
         {{'E', "Invalid type for 'reference-path' tag, expected string but got integer", "t.sdl:1"}}},
        {"build request: every check in its order", as<BuildRequest>(),
         "build-request 1 x=1 {\n"              // 1
         "  other\n"                            // 2
         "  cache-directory\n"                  // 3
         "  cache-directory \"c\"\n"            // 4
         "  limit-rows \"x\"\n"                 // 5
         "  limit-rows 1 2\n"                   // 6
         "  build {\n    ledra-input \"a\"\n    output \"o\"\n  }\n" // 7-10
         "  build\n"                            // 11
         "  pass-parameter\n"                   // 12
         "  reference-path \"r\"\n"             // 13
         "  reference-path \"s\"\n"             // 14
         "}\n",
         false,
         {{'E', "Too many values for 'build-request'", "t.sdl:1"},
          {'W', "Unexpected attribute 'x' for 'build-request'", "t.sdl:1:17"},
          {'W', "Duplicate 'reference-path' tag", "t.sdl:14"},
          {'E', "Not enough values for 'pass-parameter'", "t.sdl:12"},
          {'E', "Missing 'inputs' tag in 'build'", "t.sdl:11"},
          {'E', "Missing 'output' tag in 'build'", "t.sdl:11"},
          {'W', "Duplicate 'build' tag", "t.sdl:11"},
          {'E', "Invalid type for 'limit-rows' value, expected integer but got string", "t.sdl:5"},
          {'E', "Too many values for 'limit-rows'", "t.sdl:6"},
          {'W', "Duplicate 'limit-rows' tag", "t.sdl:6"},
          {'E', "Not enough values for 'cache-directory'", "t.sdl:3"},
          {'W', "Duplicate 'cache-directory' tag", "t.sdl:4"},
          {'W', "Unexpected tag 'other' for 'build-request'", "t.sdl:2"}}},
        {"limit-rows 0 is valid", as<LimitRows>(), "limit-rows 0\n", true, {}},
        {"node without attributes", as<LayoutNode>(), "node\n", false,
         {{'E', "Missing 'name' attribute for 'node'", "t.sdl:1"},
          {'E', "Missing 'position' attribute for 'node'", "t.sdl:1"}}},
        {"node: a value, an integer position, another attribute, a child", as<LayoutNode>(),
         "node 1 name=\"n\" position=2 extra=3 {\n  node name=\"m\" position=\"p\"\n}\n", false,
         {{'E', "Too many values for 'node'", "t.sdl:1"},
          {'E', "Invalid type for 'position' attribute, expected string but got integer", "t.sdl:1"},
          {'W', "Unexpected attribute 'extra' for 'node'", "t.sdl:1:28"},
          {'W', "Unexpected tag 'node' for 'node'", "t.sdl:2"}}},
        {"layout data: nodes validated, other children and attributes warned", as<LayoutData>(),
         "layout-data y=1 {\n  node name=\"a\"\n  leaf\n}\n", false,
         {{'W', "Unexpected attribute 'y' for 'layout-data'", "t.sdl:1:13"},
          {'E', "Missing 'position' attribute for 'node'", "t.sdl:2"},
          {'W', "Unexpected tag 'leaf' for 'layout-data'", "t.sdl:3"}}},
        {"output: an integer name, another attribute only warns", as<Output>(), "output \"o\" name=1 kind=2\n", false,
         {{'E', "Invalid type for 'name' attribute, expected string but got integer", "t.sdl:1"},
          {'W', "Unexpected attribute 'kind' for 'output'", "t.sdl:1:19"}}},
        {"cache-directory with a child", as<CacheDirectory>(), "cache-directory \"c\" {\n  d\n}\n", true,
         {{'W', "Unexpected tag 'd' for 'cache-directory'", "t.sdl:2"}}},
        {"build cast of a build request", as<BuildTag>(), "build-request\n", false,
         {{'E', "Invalid tag 'build-request', expected 'build'", "t.sdl:1"}}},
    };
    return table;
}

} // namespace

TEST(RequestValidation, Table) {
    for (const Case &c : cases()) expect_case(c);
}
