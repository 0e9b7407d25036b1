// The validation of the reshaping and relational DFG operations as one table
// (dfg_validation_table.hpp): breaks, chop, gather, expand, jump and keep, join, merge, lookup,
// prefix, remove and rename, metadata and multi-arrange, rotate and unrotate, replace-columns,
// send-breaks, set-properties and sort.
#include "dfg_validation_table.hpp"

#include <string>
#include <vector>

using namespace Vantrel;
using namespace Vantrel::Grammars;
using namespace Vantrel::Grammars::DFG;

namespace {

using namespace Vantrel::Grammars::DFG::Testing;

const std::vector<Case> &cases() {
    static const std::vector<Case> table = {
        // ---- in a document
        {"a document validates these nodes through the node cast", as<Dfg>(),
         "dfg {\n  join node-id=1 {\n    join-type \"inner\"\n  }\n  sort 1\n  unrotate \"k\"\n}\n", false,
         {{'E', "Too many values for 'sort'", "t.sdl:5"},
          {'E', "Missing 'value' tag in 'unrotate'", "t.sdl:6"},
          {'E', "Missing 'key-values' tag in 'unrotate'", "t.sdl:6"}}},

        // ---- break and apply-breaks
        {"break with only first-column children", as<Node>(), "break {\n  first-column \"f\"\n}\n", false,
         {{'E', "Missing 'break-column' tag in 'break'", "t.sdl:1"}}},
        {"two last-column children: both validated, one warning", as<Operation>(),
         "break {\n  break-column \"a\"\n  last-column \"x\"\n  last-column \"y\"\n}\n", true,
         {{'W', "Duplicate 'last-column' tag", "t.sdl:4"}}},
        {"a break-column holding an integer is an error, an attribute only warns", as<Node>(),
         "break {\n  break-column 5\n  break-column \"b\" x=1\n}\n", false,
         {{'E', "Invalid type for 'name' value, expected string but got integer", "t.sdl:2"},
          {'W', "Unexpected attribute 'x' for 'break-column'", "t.sdl:3:20"}}},
        {"break: every step in order", as<Node>(),
         "break 1 y=2 {\n"
         "  level-column \"l\" 3\n"
         "  break-column\n"
         "  first-column \"f\" a=1\n"
         "  other\n"
         "}\n",
         false,
         {{'E', "Too many values for 'break'", "t.sdl:1"},
          {'W', "Unexpected attribute 'y' for 'break'", "t.sdl:1:9"},
          {'E', "Not enough values for 'break-column'", "t.sdl:3"},
          {'W', "Unexpected attribute 'a' for 'first-column'", "t.sdl:4:20"},
          {'E', "Too many values for 'level-column'", "t.sdl:2"},
          {'W', "Unexpected tag 'other' for 'break'", "t.sdl:5"}}},
        {"derived columns take the column-definition children", as<Node>(),
         "break {\n  break-column \"b\"\n  index-column \"i\" {\n    label \"L\"\n    masked\n    odd\n  }\n}\n",
         true, {{'W', "Unexpected tag 'odd' for 'index-column'", "t.sdl:6"}}},
        {"apply-breaks with a text", as<Node>(), "apply-breaks \"a\"\n", false,
         {{'E', "Invalid type for 'input' value, expected integer but got string", "t.sdl:1"}}},
        {"apply-breaks without a value", as<Operation>(), "apply-breaks\n", false,
         {{'E', "Not enough values for 'apply-breaks'", "t.sdl:1"}}},
        {"apply-breaks: two values, an attribute and a child", as<Node>(), "apply-breaks 1 2 x=1 {\n  y\n}\n", false,
         {{'E', "Too many values for 'apply-breaks'", "t.sdl:1"},
          {'W', "Unexpected attribute 'x' for 'apply-breaks'", "t.sdl:1:18"},
          {'W', "Unexpected tag 'y' for 'apply-breaks'", "t.sdl:2"}}},

        // ---- chop
        {"chop without an output", as<Node>(), "chop \"c\"\n", false,
         {{'E', "Missing 'output' tag in 'chop'", "t.sdl:1"}}},
        {"chop with two outputs: a warning for the second", as<Node>(),
         "chop \"c\" {\n  output \"a\"\n  output \"b\"\n}\n", true, {{'W', "Duplicate 'output' tag", "t.sdl:3"}}},
        {"chop: attribute types, then the unexpected one", as<Operation>(),
         "chop \"c\" delimiter=1 trim=\"no\" quotes=2 mode=3 {\n  output \"o\"\n}\n", false,
         {{'E', "Invalid type for 'delimiter' attribute, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'trim' attribute, expected boolean but got string", "t.sdl:1"},
          {'E', "Invalid type for 'quotes' attribute, expected boolean but got integer", "t.sdl:1"},
          {'W', "Unexpected attribute 'mode' for 'chop'", "t.sdl:1:41"}}},
        {"chop without its input column", as<Node>(), "chop {\n  output \"o\"\n}\n", false,
         {{'E', "Not enough values for 'chop'", "t.sdl:1"}}},
        {"chop with an integer input, two values", as<Node>(), "chop 1 2 {\n  output \"o\"\n}\n", false,
         {{'E', "Invalid type for 'input' value, expected string but got integer", "t.sdl:1"},
          {'E', "Too many values for 'chop'", "t.sdl:1"}}},
        {"an output with a label attribute in place of a label child", as<Node>(),
         "chop \"c\" {\n  output \"o\" label=\"x\"\n}\n", true,
         {{'W', "Unexpected attribute 'label' for 'output'", "t.sdl:2:14"}}},
        {"an output with two values", as<Node>(), "chop \"c\" {\n  output \"o\" \"p\" {\n    x\n  }\n}\n", false,
         {{'E', "Too many values for 'output'", "t.sdl:2"}, {'W', "Unexpected tag 'x' for 'output'", "t.sdl:3"}}},

        // ---- gather
        {"gather without children", as<Node>(), "gather\n", true, {}},
        {"gather with a value", as<Node>(), "gather 3\n", false, {{'E', "Too many values for 'gather'", "t.sdl:1"}}},
        {"from without values: not enough values twice", as<Node>(), "gather {\n  from\n}\n", false,
         {{'E', "Not enough values for 'from'", "t.sdl:2"}, {'E', "Not enough values for 'from'", "t.sdl:2"}}},
        {"from 1 \"a\" 2 \"b\": one error, for the names value 2", as<Node>(), "gather {\n  from 1 \"a\" 2 \"b\"\n}\n",
         false, {{'E', "Invalid type for 'names' value, expected string but got integer", "t.sdl:2"}}},
        {"gather: every clause checked, then the unexpected children", as<Operation>(),
         "gather x=1 {\n"
         "  from 0\n"
         "  from \"a\" \"b\"\n"
         "  from 1 \"a\" y=1 {\n"
         "    z\n"
         "  }\n"
         "  other\n"
         "}\n",
         false,
         {{'W', "Unexpected attribute 'x' for 'gather'", "t.sdl:1:8"},
          {'E', "Not enough values for 'from'", "t.sdl:2"},
          {'E', "Invalid type for 'id' value, expected integer but got string", "t.sdl:3"},
          {'W', "Unexpected attribute 'y' for 'from'", "t.sdl:4:14"},
          {'W', "Unexpected tag 'z' for 'from'", "t.sdl:5"},
          {'W', "Unexpected tag 'other' for 'gather'", "t.sdl:7"}}},

        // ---- expand
        {"expand without end-column: exactly one error", as<Node>(),
         "expand {\n  start-column \"s\"\n  output-column \"o\"\n}\n", false,
         {{'E', "Missing 'end-column' tag in 'expand'", "t.sdl:1"}}},
        {"two start-columns: a warning, still valid", as<Node>(),
         "expand {\n  start-column \"s\"\n  start-column \"t\"\n  end-column \"e\"\n  output-column \"o\"\n}\n", true,
         {{'W', "Duplicate 'start-column' tag", "t.sdl:3"}}},
        {"output-column accepts no attribute, not even node-id", as<Node>(),
         "expand {\n  start-column \"s\"\n  end-column \"e\"\n  output-column \"o\" node-id=1\n}\n", true,
         {{'W', "Unexpected attribute 'node-id' for 'output-column'", "t.sdl:4:21"}}},
        {"an output-column that fails the column-definition checks fails the expand", as<Node>(),
         "expand {\n  start-column \"s\"\n  end-column \"e\"\n  output-column \"o\" {\n    label 1\n  }\n}\n", false,
         {{'E', "Invalid type for 'label' tag, expected string but got integer", "t.sdl:4"}}},
        {"expand: every step in order", as<Node>(),
         "expand 1 z=1 {\n"
         "  output-column \"o\" \"p\"\n"
         "  start-column\n"
         "  end-column 4 5\n"
         "  start-column \"s\"\n"
         "  end-column \"e\"\n"
         "  output-column\n"
         "  extra\n"
         "}\n",
         false,
         {{'E', "Too many values for 'expand'", "t.sdl:1"},
          {'W', "Unexpected attribute 'z' for 'expand'", "t.sdl:1:10"},
          {'E', "Not enough values for 'start-column' tag", "t.sdl:3"},
          {'W', "Duplicate 'start-column' tag", "t.sdl:5"},
          {'E', "Too many values for 'end-column' tag", "t.sdl:4"},
          {'E', "Invalid type for 'end-column' tag, expected string but got integer", "t.sdl:1"},
          {'W', "Duplicate 'end-column' tag", "t.sdl:6"},
          {'E', "Too many values for 'output-column'", "t.sdl:2"},
          {'E', "Not enough values for 'output-column'", "t.sdl:7"},
          {'W', "Duplicate 'output-column' tag", "t.sdl:7"},
          {'W', "Unexpected tag 'extra' for 'expand'", "t.sdl:8"}}},

        // ---- jump and keep
        {"jump with a value", as<Node>(), "jump 1\n", false, {{'E', "Too many values for 'jump'", "t.sdl:1"}}},
        {"jump with node-id and nothing else", as<Node>(), "jump node-id=3\n", true, {}},
        {"jump with another attribute and a child only warns", as<Node>(), "jump node-id=3 x=1 {\n  y\n}\n", true,
         {{'W', "Unexpected attribute 'x' for 'jump'", "t.sdl:1:16"}, {'W', "Unexpected tag 'y' for 'jump'", "t.sdl:2"}}},
        {"keep without names", as<Node>(), "keep\n", true, {}},
        {"keep: one error for the integer between two names", as<Node>(), "keep \"a\" 1 \"b\"\n", false,
         {{'E', "Invalid type for 'names' value, expected string but got integer", "t.sdl:1"}}},
        {"keep with a child and an attribute", as<Operation>(), "keep \"a\" x=1 {\n  y\n}\n", true,
         {{'W', "Unexpected attribute 'x' for 'keep'", "t.sdl:1:10"}, {'W', "Unexpected tag 'y' for 'keep'", "t.sdl:2"}}},

        // ---- join
        {"join with two join-types: a warning", as<Node>(),
         "join {\n  join-type \"inner\"\n  join-type \"outer\"\n}\n", true,
         {{'W', "Duplicate 'join-type' tag", "t.sdl:3"}}},
        {"join type text is not examined here", as<Node>(), "join {\n  join-type \"sideways\"\n}\n", true, {}},
        {"join without join-type: its other children are still checked", as<Node>(),
         "join {\n  join-column 1\n  left-column\n  include-other-left-columns 1\n}\n", false,
         {{'E', "Missing 'join-type' tag in 'join'", "t.sdl:1"},
          {'E', "Invalid type for 'name' value, expected string but got integer", "t.sdl:2"},
          {'E', "Not enough values for 'left-column'", "t.sdl:3"},
          {'E', "Too many values for 'include-other-left-columns' tag", "t.sdl:4"}}},
        {"join-type without a value: exactly one error", as<Node>(), "join {\n  join-type\n}\n", false,
         {{'E', "Not enough values for 'join-type' tag", "t.sdl:2"}}},
        {"join-type holding an integer: the error at the join", as<Node>(), "join {\n  join-type 1\n}\n", false,
         {{'E', "Invalid type for 'join-type' tag, expected string but got integer", "t.sdl:1"}}},
        {"include-other-left-columns with a value and a child, and twice", as<Node>(),
         "join {\n  join-type \"inner\"\n  include-other-left-columns 1 {\n    x\n  }\n  include-other-left-columns\n}\n",
         false,
         {{'E', "Too many values for 'include-other-left-columns' tag", "t.sdl:3"},
          {'E', "Too many children for 'include-other-left-columns' tag", "t.sdl:3"},
          {'W', "Duplicate 'include-other-left-columns' tag", "t.sdl:6"}}},
        {"left-column with an attribute only warns", as<Node>(),
         "join {\n  join-type \"inner\"\n  left-column \"a\" x=1\n}\n", true,
         {{'W', "Unexpected attribute 'x' for 'left-column'", "t.sdl:3:19"}}},
        {"join: every step in order", as<Node>(),
         "join 1 a=1 {\n"
         "  other\n"
         "  include-other-right-columns\n"
         "  right-column \"r\" {\n"
         "    from-column 1\n"
         "    from-column \"b\"\n"
         "  }\n"
         "  join-column \"k\" q=1 {\n"
         "    from-right-column\n"
         "    from-left-column \"x\" \"y\"\n"
         "    label \"L\"\n"
         "    bogus\n"
         "  }\n"
         "  join-type \"inner\"\n"
         "  include-other-right-columns\n"
         "}\n",
         false,
         {{'E', "Too many values for 'join'", "t.sdl:1"},
          {'W', "Unexpected attribute 'a' for 'join'", "t.sdl:1:8"},
          {'W', "Unexpected attribute 'q' for 'join-column'", "t.sdl:8:19"},
          {'E', "Too many values for 'from-left-column' tag", "t.sdl:10"},
          {'E', "Not enough values for 'from-right-column' tag", "t.sdl:9"},
          {'W', "Unexpected tag 'bogus' for 'join-column'", "t.sdl:12"},
          {'E', "Invalid type for 'from-column' tag, expected string but got integer", "t.sdl:4"},
          {'W', "Duplicate 'from-column' tag", "t.sdl:6"},
          {'W', "Duplicate 'include-other-right-columns' tag", "t.sdl:15"},
          {'W', "Unexpected tag 'other' for 'join'", "t.sdl:2"}}},

        // ---- merge and keys-are-required-dimensions
        {"merge with a node-id", as<Node>(), "merge node-id=1\n", true, {}},
        {"merge holds no keys", as<Node>(), "merge {\n  key\n}\n", true, {{'W', "Unexpected tag 'key' for 'merge'", "t.sdl:2"}}},
        {"merge with a value", as<Node>(), "merge 1\n", false, {{'E', "Too many values for 'merge'", "t.sdl:1"}}},
        {"keys-are-required-dimensions with a value", as<KeysAreRequiredDimensions>(),
         "keys-are-required-dimensions true\n", false,
         {{'E', "Too many values for 'keys-are-required-dimensions'", "t.sdl:1"}}},
        {"keys-are-required-dimensions with an attribute", as<KeysAreRequiredDimensions>(),
         "keys-are-required-dimensions a=1\n", true,
         {{'W', "Unexpected attribute 'a' for 'keys-are-required-dimensions'", "t.sdl:1:30"}}},

        // ---- lookup
        {"lookup without children", as<Node>(), "lookup\n", true, {}},
        {"lookup with a value", as<Node>(), "lookup 1\n", false, {{'E', "Too many values for 'lookup'", "t.sdl:1"}}},
        {"lookup with an undeclared attribute only warns", as<Node>(), "lookup mode=1\n", true,
         {{'W', "Unexpected attribute 'mode' for 'lookup'", "t.sdl:1:8"}}},
        {"update given as text", as<Node>(), "lookup update=\"yes\"\n", false,
         {{'E', "Invalid type for 'update' attribute, expected boolean but got string", "t.sdl:1"}}},
        {"a key with one value: one error", as<Node>(), "lookup {\n  key \"a\"\n}\n", false,
         {{'E', "Not enough values for 'key'", "t.sdl:2"}}},
        {"a key without values: two errors", as<Node>(), "lookup {\n  key\n}\n", false,
         {{'E', "Not enough values for 'key'", "t.sdl:2"}, {'E', "Not enough values for 'key'", "t.sdl:2"}}},
        {"a prefix child without a value: exactly one error", as<Node>(), "lookup {\n  prefix\n}\n", false,
         {{'E', "Not enough values for 'prefix' tag", "t.sdl:2"}}},
        {"resolve-duplicates text is not examined here", as<Node>(),
         "lookup {\n  resolve-duplicates \"maybe\"\n}\n", true, {}},
        {"include-other-columns with an attribute validates", as<Node>(),
         "lookup {\n  include-other-columns suggested-dimension=true\n}\n", true, {}},
        {"two keys-are-required-dimensions: one warning", as<Node>(),
         "lookup {\n  keys-are-required-dimensions\n  keys-are-required-dimensions\n}\n", true,
         {{'W', "Duplicate 'keys-are-required-dimensions' tag", "t.sdl:3"}}},
        {"lookup: every step in order", as<Node>(),
         "lookup 1 update=\"yes\" mode=2 {\n"
         "  prefix\n"
         "  prefix 5\n"
         "  include-other-columns 1 {\n"
         "    x\n"
         "  }\n"
         "  resolve-duplicates 1\n"
         "  resolve-duplicates \"first\" \"last\" a=1\n"
         "  keys-are-required-dimensions\n"
         "  keys-are-required-dimensions 1\n"
         "  column \"c\" b=1 {\n"
         "    from-column \"f\"\n"
         "    from-column \"g\"\n"
         "  }\n"
         "  range-key \"a\" \"b\"\n"
         "  key\n"
         "  key \"a\"\n"
         "  key \"a\" \"b\" \"c\"\n"
         "  include-other-column\n"
         "}\n",
         false,
         {{'E', "Too many values for 'lookup'", "t.sdl:1"},
          {'E', "Invalid type for 'update' attribute, expected boolean but got string", "t.sdl:1"},
          {'W', "Unexpected attribute 'mode' for 'lookup'", "t.sdl:1:23"},
          {'E', "Not enough values for 'key'", "t.sdl:16"},
          {'E', "Not enough values for 'key'", "t.sdl:16"},
          {'E', "Not enough values for 'key'", "t.sdl:17"},
          {'E', "Too many values for 'key'", "t.sdl:18"},
          {'E', "Not enough values for 'range-key'", "t.sdl:15"},
          {'W', "Unexpected attribute 'b' for 'column'", "t.sdl:11:14"},
          {'W', "Duplicate 'from-column' tag", "t.sdl:13"},
          {'E', "Too many values for 'keys-are-required-dimensions'", "t.sdl:10"},
          {'W', "Duplicate 'keys-are-required-dimensions' tag", "t.sdl:10"},
          {'E', "Invalid type for 'summarize' value, expected string but got integer", "t.sdl:7"},
          {'E', "Too many values for 'resolve-duplicates'", "t.sdl:8"},
          {'W', "Unexpected attribute 'a' for 'resolve-duplicates'", "t.sdl:8:37"},
          {'W', "Duplicate 'resolve-duplicates' tag", "t.sdl:8"},
          {'E', "Too many values for 'include-other-columns' tag", "t.sdl:4"},
          {'E', "Too many children for 'include-other-columns' tag", "t.sdl:4"},
          {'E', "Not enough values for 'prefix' tag", "t.sdl:2"},
          {'E', "Invalid type for 'prefix' tag, expected string but got integer", "t.sdl:1"},
          {'W', "Duplicate 'prefix' tag", "t.sdl:3"},
          {'W', "Unexpected tag 'include-other-column' for 'lookup'", "t.sdl:19"}}},
        {"range-key: each missing position, then the types", as<LookupRangeKey>(), "range-key 1 \"b\"\n", false,
         {{'E', "Invalid type for 'base-column' value, expected string but got integer", "t.sdl:1"},
          {'E', "Not enough values for 'range-key'", "t.sdl:1"}}},

        // ---- prefix
        {"prefix node without a value: exactly one error", as<Node>(), "prefix\n", false,
         {{'E', "Not enough values for 'prefix'", "t.sdl:1"}}},
        {"prefix node holding an integer", as<Node>(), "prefix 3\n", false,
         {{'E', "Invalid type for 'prefix' value, expected string but got integer", "t.sdl:1"}}},
        {"prefix node with two values", as<Operation>(), "prefix \"a\" \"b\"\n", false,
         {{'E', "Too many values for 'prefix'", "t.sdl:1"}}},
        {"prefix node: node-id is its own, other attributes warn", as<Node>(), "prefix \"p\" node-id=2 mode=1\n", true,
         {{'W', "Unexpected attribute 'mode' for 'prefix'", "t.sdl:1:22"}}},

        // ---- remove-columns and rename-columns
        {"remove without a value", as<RemoveColumn>(), "remove\n", false,
         {{'E', "Not enough values for 'remove'", "t.sdl:1"}}},
        {"remove holding an integer", as<RemoveColumn>(), "remove 5\n", false,
         {{'E', "Invalid type for 'name' value, expected string but got integer", "t.sdl:1"}}},
        {"remove with two names", as<RemoveColumn>(), "remove \"a\" \"b\"\n", false,
         {{'E', "Too many values for 'remove'", "t.sdl:1"}}},
        {"remove-columns without remove", as<Node>(), "remove-columns\n", false,
         {{'E', "Missing 'remove' tag in 'remove-columns'", "t.sdl:1"}}},
        {"remove-columns whose only remove is invalid", as<Node>(), "remove-columns {\n  remove\n}\n", false,
         {{'E', "Not enough values for 'remove'", "t.sdl:2"}}},
        {"rename without attributes: from, then to", as<RenameColumn>(), "rename\n", false,
         {{'E', "Missing 'from' attribute for 'rename'", "t.sdl:1"},
          {'E', "Missing 'to' attribute for 'rename'", "t.sdl:1"}}},
        {"rename: every step in order", as<RenameColumn>(), "rename 1 from=2 to=\"b\" x=1 {\n  c\n}\n", false,
         {{'E', "Too many values for 'rename'", "t.sdl:1"},
          {'E', "Invalid type for 'from' attribute, expected string but got integer", "t.sdl:1"},
          {'W', "Unexpected attribute 'x' for 'rename'", "t.sdl:1:24"},
          {'W', "Unexpected tag 'c' for 'rename'", "t.sdl:2"}}},
        {"rename-columns holding only a remove", as<Node>(), "rename-columns {\n  remove \"a\"\n}\n", false,
         {{'E', "Missing 'rename' tag in 'rename-columns'", "t.sdl:1"},
          {'W', "Unexpected tag 'remove' for 'rename-columns'", "t.sdl:2"}}},
        {"two renames of one column validate", as<Node>(),
         "rename-columns {\n  rename from=\"a\" to=\"b\"\n  rename from=\"a\" to=\"c\"\n}\n", true, {}},

        // ---- metadata and multi-arrange
        {"metadata without children", as<Node>(), "metadata\n", false,
         {{'E', "Missing 'type' tag in 'metadata'", "t.sdl:1"}}},
        {"type without a value: no type error", as<Node>(), "metadata {\n  type\n}\n", false,
         {{'E', "Not enough values for 'type' tag", "t.sdl:2"}}},
        {"type holding an integer: the error at the metadata tag", as<Node>(), "metadata {\n  type 3\n}\n", false,
         {{'E', "Invalid type for 'type' tag, expected string but got integer", "t.sdl:1"}}},
        {"two types: one warning", as<Node>(), "metadata {\n  type \"columns\"\n  type \"x\"\n}\n", true,
         {{'W', "Duplicate 'type' tag", "t.sdl:3"}}},
        {"metadata: values, attributes, stray children", as<Node>(), "metadata 1 x=1 {\n  type \"columns\"\n  y\n}\n",
         false,
         {{'E', "Too many values for 'metadata'", "t.sdl:1"},
          {'W', "Unexpected attribute 'x' for 'metadata'", "t.sdl:1:12"},
          {'W', "Unexpected tag 'y' for 'metadata'", "t.sdl:3"}}},
        {"multi-arrange with two for-aux: the arrange check", as<Node>(),
         "multi-arrange {\n  for-aux\n  for-aux\n}\n", true, {{'W', "Duplicate 'for-aux' tag", "t.sdl:3"}}},
        {"multi-arrange: the arrange checks first, then its own", as<Arrange>(),
         "multi-arrange 1 id=2 {\n"
         "  column \"s\" \"t\"\n"
         "  for-aux\n"
         "  dimension 3\n"
         "  filter\n"
         "  for-aux\n"
         "}\n",
         false,
         {{'E', "Invalid type for 'name' value, expected string but got integer", "t.sdl:4"},
          {'W', "Duplicate 'for-aux' tag", "t.sdl:6"},
          {'E', "Too many values for 'multi-arrange'", "t.sdl:1"},
          {'W', "Unexpected attribute 'id' for 'multi-arrange'", "t.sdl:1:17"},
          {'E', "Invalid type for 'expression' value, expected expression but got string", "t.sdl:2"},
          {'W', "Unexpected tag 'filter' for 'multi-arrange'", "t.sdl:5"}}},
        {"a column is unexpected in a plain arrange", as<Node>(), "arrange {\n  column \"s\"\n}\n", true,
         {{'W', "Unexpected tag 'column' for 'arrange'", "t.sdl:2"}}},

        // ---- rotate
        {"rotate with a dimension column and a row-out", as<Node>(),
         "rotate {\n  dimension-column \"Month\"\n  row-out \"Jan\" \"A\"\n}\n", true, {}},
        {"rotate without auto-rows or row-out", as<Node>(), "rotate {\n  dimension-column \"d\"\n}\n", false,
         {{'E', "Missing 'rows' tag in 'rotate'", "t.sdl:1"}}},
        {"rotate without a dimension column", as<Node>(), "rotate {\n  row-out \"a\"\n}\n", false,
         {{'E', "Missing 'dimension-column' tag in 'rotate'", "t.sdl:1"}}},
        {"rotate with node-id and use-script-order false", as<Node>(),
         "rotate node-id=3 use-script-order=false {\n  dimension-column \"d\"\n  auto-rows\n}\n", true, {}},
        {"auto-rows with both bounds of one side validates", as<RotateRowSpec>(),
         "auto-rows from-inclusive=\"a\" from-exclusive=\"b\"\n", true, {}},
        {"a row-out with its dimension value alone validates", as<RotateRowSpec>(), "row-out \"Jan\"\n", true, {}},
        {"rotate: every step in order", as<Node>(),
         "rotate 1 use-script-order=\"yes\" order=1 {\n"
         "  source\n"
         "  row-out\n"
         "  value-column \"v\" x=1\n"
         "  auto-rows from-inclusive=5 from-exclusive=\"a\" to=1 {\n"
         "    column\n"
         "  }\n"
         "  dimension-column \"d\" \"e\" {\n"
         "    label \"L\"\n"
         "  }\n"
         "  dimension-column\n"
         "  row-out \"Jan\" 12 y=1\n"
         "}\n",
         false,
         {{'E', "Too many values for 'rotate'", "t.sdl:1"},
          {'E', "Invalid type for 'use-script-order' attribute, expected boolean but got string", "t.sdl:1"},
          {'W', "Unexpected attribute 'order' for 'rotate'", "t.sdl:1:33"},
          {'E', "Too many values for 'dimension-column'", "t.sdl:8"},
          {'E', "Not enough values for 'dimension-column'", "t.sdl:11"},
          {'W', "Duplicate 'dimension-column' tag", "t.sdl:11"},
          {'W', "Unexpected attribute 'x' for 'value-column'", "t.sdl:4:20"},
          {'E', "Not enough values for 'row-out'", "t.sdl:3"},
          {'E', "Invalid type for 'from-inclusive' attribute, expected string but got integer", "t.sdl:5"},
          {'W', "Unexpected attribute 'to' for 'auto-rows'", "t.sdl:5:49"},
          {'W', "Unexpected tag 'column' for 'auto-rows'", "t.sdl:6"},
          {'E', "Invalid type for 'source-column-names' value, expected string but got integer", "t.sdl:12"},
          {'W', "Unexpected attribute 'y' for 'row-out'", "t.sdl:12:20"},
          {'W', "Unexpected tag 'source' for 'rotate'", "t.sdl:2"}}},

        // ---- unrotate
        {"unrotate with a key, a value column and two key values", as<Node>(),
         "unrotate \"k\" {\n  value \"V\"\n  key-values \"J\" \"F\"\n}\n", true, {}},
        {"unrotate without a value", as<Node>(), "unrotate {\n  value \"V\"\n  key-values \"J\"\n}\n", false,
         {{'E', "Not enough values for 'unrotate'", "t.sdl:1"}}},
        {"unrotate without value and key-values children", as<Node>(), "unrotate \"k\"\n", false,
         {{'E', "Missing 'value' tag in 'unrotate'", "t.sdl:1"},
          {'E', "Missing 'key-values' tag in 'unrotate'", "t.sdl:1"}}},
        {"unrotate: every step in order", as<Node>(),
         "unrotate 7 \"x\" key=1 {\n"
         "  dimension\n"
         "  out-name \"a\" \"b\"\n"
         "  key-values\n"
         "  value \"v\" \"w\" z=1\n"
         "  key-values 3 \"y\"\n"
         "  out-name\n"
         "  value 1\n"
         "}\n",
         false,
         {{'E', "Invalid type for 'key' value, expected string but got integer", "t.sdl:1"},
          {'E', "Too many values for 'unrotate'", "t.sdl:1"},
          {'W', "Unexpected attribute 'key' for 'unrotate'", "t.sdl:1:16"},
          {'E', "Too many values for 'value'", "t.sdl:5"},
          {'W', "Unexpected attribute 'z' for 'value'", "t.sdl:5:17"},
          {'E', "Invalid type for 'column-name' value, expected string but got integer", "t.sdl:8"},
          {'E', "Not enough values for 'key-values' tag", "t.sdl:4"},
          {'E', "Invalid type for 'key-values' tag, expected string but got integer", "t.sdl:1"},
          {'E', "Too many values for 'out-name' tag", "t.sdl:3"},
          {'E', "Not enough values for 'out-name' tag", "t.sdl:7"},
          {'W', "Duplicate 'out-name' tag", "t.sdl:7"},
          {'W', "Unexpected tag 'dimension' for 'unrotate'", "t.sdl:2"}}},
        {"key-values: only the first value is examined", as<Node>(),
         "unrotate \"k\" {\n  value \"V\"\n  key-values \"a\" 3 true\n}\n", true, {}},

        // ---- replace-columns, send-breaks, set-properties
        {"replace-columns without columns", as<Node>(), "replace-columns\n", false,
         {{'E', "Missing 'column' tag in 'replace-columns'", "t.sdl:1"}}},
        {"replace-columns with a text dont-fail-on-missing-columns", as<AddColumns>(),
         "replace-columns dont-fail-on-missing-columns=\"true\" {\n  column \"a\" `x()`\n}\n", false,
         {{'E', "Invalid type for 'dont-fail-on-missing-columns' attribute, expected boolean but got string", "t.sdl:1"}}},
        {"replace-columns with two totals: valid with a warning", as<Node>(),
         "replace-columns {\n  totals\n  totals\n  column \"a\" `x()`\n}\n", true,
         {{'W', "Duplicate 'totals' tag", "t.sdl:3"}}},
        {"replace-columns: the add-columns checks first, then its own", as<Node>(),
         "replace-columns 1 keep=1 {\n  totals 1\n  column \"a\" `x()`\n  other\n}\n", false,
         {{'E', "Too many values for 'totals' tag", "t.sdl:2"},
          {'E', "Too many values for 'replace-columns'", "t.sdl:1"},
          {'W', "Unexpected attribute 'keep' for 'replace-columns'", "t.sdl:1:19"},
          {'W', "Unexpected tag 'other' for 'replace-columns'", "t.sdl:4"}}},
        {"send-breaks with a child only warns", as<Output>(), "send-breaks {\n  column\n}\n", true,
         {{'W', "Unexpected tag 'column' for 'send-breaks'", "t.sdl:2"}}},
        {"send-breaks with a value and an attribute", as<Node>(), "send-breaks 1 node-id=2 a=3\n", false,
         {{'E', "Too many values for 'send-breaks'", "t.sdl:1"},
          {'W', "Unexpected attribute 'a' for 'send-breaks'", "t.sdl:1:25"}}},
        {"set-properties without children", as<Node>(), "set-properties\n", true, {}},
        {"set-properties with properties only", as<Node>(),
         "set-properties {\n  property \"Locale\" \"en_US\"\n  property \"Time Ranges\" \"x\"\n}\n", true, {}},
        {"a label belongs inside a column", as<Node>(), "set-properties {\n  label \"x\"\n}\n", true,
         {{'W', "Unexpected tag 'label' for 'set-properties'", "t.sdl:2"}}},
        {"set-properties: custom properties, properties, columns, then the rest", as<Node>(),
         "set-properties 1 a=1 {\n"
         "  column \"c\" \"d\" reverse=true\n"
         "  property \"p\"\n"
         "  custom-property 1 2\n"
         "  label \"x\"\n"
         "}\n",
         false,
         {{'E', "Too many values for 'set-properties'", "t.sdl:1"},
          {'W', "Unexpected attribute 'a' for 'set-properties'", "t.sdl:1:18"},
          {'E', "Invalid type for 'name' value, expected string but got integer", "t.sdl:4"},
          {'E', "Not enough values for 'property'", "t.sdl:3"},
          {'E', "Too many values for 'column'", "t.sdl:2"},
          {'W', "Unexpected attribute 'reverse' for 'column'", "t.sdl:2:18"},
          {'W', "Unexpected tag 'label' for 'set-properties'", "t.sdl:5"}}},

        // ---- sort
        {"sort without children", as<Node>(), "sort\n", true, {}},
        {"sort with a value", as<Node>(), "sort 1\n", false, {{'E', "Too many values for 'sort'", "t.sdl:1"}}},
        {"sort: every step in order", as<Node>(),
         "sort 1 limit=2 {\n"
         "  source\n"
         "  column\n"
         "  column 5 \"b\" reverse=\"yes\" order=1\n"
         "  column \"c\" reverse=false {\n"
         "    x\n"
         "  }\n"
         "}\n",
         false,
         {{'E', "Too many values for 'sort'", "t.sdl:1"},
          {'W', "Unexpected attribute 'limit' for 'sort'", "t.sdl:1:8"},
          {'E', "Not enough values for 'column'", "t.sdl:3"},
          {'E', "Invalid type for 'name' value, expected string but got integer", "t.sdl:4"},
          {'E', "Too many values for 'column'", "t.sdl:4"},
          {'E', "Invalid type for 'reverse' attribute, expected boolean but got string", "t.sdl:4"},
          {'W', "Unexpected attribute 'order' for 'column'", "t.sdl:4:30"},
          {'W', "Unexpected tag 'x' for 'column'", "t.sdl:6"},
          {'W', "Unexpected tag 'source' for 'sort'", "t.sdl:2"}}},
    };
    return table;
}

class DfgOperationValidation : public testing::TestWithParam<std::size_t> {};

TEST_P(DfgOperationValidation, ReportsInOrder) { expect_validation(cases()[GetParam()]); }

INSTANTIATE_TEST_SUITE_P(Table, DfgOperationValidation, testing::Range<std::size_t>(0, cases().size()),
                         [](const testing::TestParamInfo<std::size_t> &info) { return "case_" + std::to_string(info.param); });

} // namespace
