// The validation of the DFG data inputs and outputs as one table (dfg_validation_table.hpp): data
// generators and their columns, input columns, the column-set options, the spreadsheet, JSON, SQL,
// text, tunnel and plug-in inputs, "external", the JSON, ODBC and text outputs; then the table of
// which input accepts which column-set option.
#include "dfg_validation_table.hpp"

#include <map>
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
        // ---- data generators and their columns
        {"datagen column without a generator", as<DatagenColumn>(), "column \"c\"\n", false,
         {{'E', "Missing 'generator' tag in 'column'", "t.sdl:1"}}},
        {"datagen column with two generators: both validated, the second warned", as<DatagenColumn>(),
         "column \"c\" {\n  city\n  word seed=\"s\"\n}\n", false,
         {{'E', "Invalid type for 'seed' attribute, expected integer but got string", "t.sdl:3"},
          {'W', "Duplicate 'generator' tag", "t.sdl:3"}}},
        {"datagen column with two valid generators", as<DatagenColumn>(), "column \"c\" {\n  city\n  state\n}\n", true,
         {{'W', "Duplicate 'generator' tag", "t.sdl:3"}}},
        {"datagen column settings are attributes: a label child only warns", as<DatagenColumn>(),
         "column \"c\" label=\"L\" {\n  label \"x\"\n  city\n}\n", true,
         {{'W', "Unexpected tag 'label' for 'column'", "t.sdl:2"}}},
        {"datagen column without a value", as<DatagenColumn>(), "column {\n  city\n}\n", false,
         {{'E', "Not enough values for 'column'", "t.sdl:1"}}},
        {"datagen column: every step in order", as<DatagenColumn>(),
         "column 1 \"b\" label=2 suggested-dimension=\"yes\" duration=true time-zone=3 colour=1 {\n"
         "  custom-property \"k\"\n"
         "  property \"p\" 1\n"
         "  Integer\n"
         "  integer min=\"0\"\n"
         "}\n",
         false,
         {{'E', "Invalid type for 'name' value, expected string but got integer", "t.sdl:1"},
          {'E', "Too many values for 'column'", "t.sdl:1"},
          {'E', "Invalid type for 'label' attribute, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'suggested-dimension' attribute, expected boolean but got string", "t.sdl:1"},
          {'E', "Invalid type for 'time-zone' attribute, expected string but got integer", "t.sdl:1"},
          {'W', "Unexpected attribute 'colour' for 'column'", "t.sdl:1:74"},
          {'E', "Not enough values for 'custom-property'", "t.sdl:2"},
          {'E', "Invalid type for 'min' attribute, expected integer but got string", "t.sdl:5"},
          {'W', "Unexpected tag 'Integer' for 'column'", "t.sdl:4"}}},
        {"double with an integer min and a double max", as<DatagenGenerator>(), "double min=1 max=2.5\n", true, {}},
        {"double with a string min", as<DatagenGenerator>(), "double min=\"1\"\n", false,
         {{'E', "Invalid type for 'min' attribute, expected a number but got string", "t.sdl:1"}}},
        {"fixed100 with a boolean max", as<DatagenGenerator>(), "fixed100 max=true\n", false,
         {{'E', "Invalid type for 'max' attribute, expected a number but got boolean", "t.sdl:1"}}},
        {"integer with a double max", as<DatagenGenerator>(), "integer max=2.125\n", false,
         {{'E', "Invalid type for 'max' attribute, expected integer but got double", "t.sdl:1"}}},
        {"date with an integer min", as<DatagenGenerator>(), "date min=1 format=\"YYYY\"\n", false,
         {{'E', "Invalid type for 'min' attribute, expected string but got integer", "t.sdl:1"}}},
        {"datetime with all its attributes", as<DatagenGenerator>(),
         "datetime min=\"2024-01-01\" max=\"2024-12-31\" format=\"YYYY-MM-DD\" seed=3\n", true, {}},
        {"city with a min only warns", as<DatagenGenerator>(), "city min=1\n", true,
         {{'W', "Unexpected attribute 'min' for 'city'", "t.sdl:1:6"}}},
        {"first-name: the seed, a value, any other attribute and a seed child", as<DatagenGenerator>(),
         "first-name \"x\" seed=\"s\" min=1 {\n  seed 3\n}\n", false,
         {{'E', "Invalid type for 'seed' attribute, expected integer but got string", "t.sdl:1"},
          {'E', "Too many values for 'first-name'", "t.sdl:1"},
          {'W', "Unexpected attribute 'min' for 'first-name'", "t.sdl:1:25"},
          {'W', "Unexpected tag 'seed' for 'first-name'", "t.sdl:2"}}},
        {"last-name with a seed", as<DatagenGenerator>(), "last-name seed=11\n", true, {}},
        {"last-name: a format and a child only warn", as<DatagenGenerator>(),
         "last-name format=\"f\" {\n  comment\n}\n", true,
         {{'W', "Unexpected attribute 'format' for 'last-name'", "t.sdl:1:11"},
          {'W', "Unexpected tag 'comment' for 'last-name'", "t.sdl:2"}}},
        {"name with values and a length", as<DatagenGenerator>(), "name 1 2 length=3\n", false,
         {{'E', "Too many values for 'name'", "t.sdl:1"},
          {'W', "Unexpected attribute 'length' for 'name'", "t.sdl:1:10"}}},
        {"name under a column is the generator: its seed is checked", as<DatagenColumn>(),
         "column \"c\" {\n  name seed=1.125\n}\n", false,
         {{'E', "Invalid type for 'seed' attribute, expected integer but got double", "t.sdl:2"}}},
        {"generator: the seed first, then values, own attributes and the warnings", as<DatagenGenerator>(),
         "sequence 3 end=\"9\" seed=\"x\" start=1 other=2 {\n  c\n}\n", false,
         {{'E', "Invalid type for 'seed' attribute, expected integer but got string", "t.sdl:1"},
          {'E', "Too many values for 'sequence'", "t.sdl:1"},
          {'E', "Invalid type for 'end' attribute, expected integer but got string", "t.sdl:1"},
          {'W', "Unexpected attribute 'other' for 'sequence'", "t.sdl:1:37"},
          {'W', "Unexpected tag 'c' for 'sequence'", "t.sdl:2"}}},
        {"string without values", as<DatagenGenerator>(), "string\n", false,
         {{'E', "Not enough values for 'string'", "t.sdl:1"}}},
        {"string: one type error per value that is no string", as<DatagenGenerator>(),
         "string \"a\" 1 \"b\" true seed=2\n", false,
         {{'E', "Invalid type for 'strings' value, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'strings' value, expected string but got boolean", "t.sdl:1"}}},
        {"word: values, length types and the warnings", as<DatagenGenerator>(),
         "word 1 length=\"5\" max-length=2.125 colour=1 {\n  x\n}\n", false,
         {{'E', "Too many values for 'word'", "t.sdl:1"},
          {'E', "Invalid type for 'length' attribute, expected integer but got string", "t.sdl:1"},
          {'E', "Invalid type for 'max-length' attribute, expected integer but got double", "t.sdl:1"},
          {'W', "Unexpected attribute 'colour' for 'word'", "t.sdl:1:36"},
          {'W', "Unexpected tag 'x' for 'word'", "t.sdl:2"}}},
        {"word with length and min-length validates (the rules come later)", as<DatagenGenerator>(),
         "word length=5 min-length=4\n", true, {}},
        {"datagen-input without count", as<DataInput>(), "datagen-input\n", false,
         {{'E', "Missing 'count' attribute for 'datagen-input'", "t.sdl:1"}}},
        {"datagen-input: every step in order", as<NonPluginDataInput>(),
         "datagen-input 1 count=\"5\" seed=1.125 name=2 x=1 {\n  prefix \"p\"\n  column \"c\"\n  y\n}\n", false,
         {{'E', "Invalid type for 'name' attribute, expected string but got integer", "t.sdl:1"},
          {'E', "Too many values for 'datagen-input'", "t.sdl:1"},
          {'E', "Invalid type for 'seed' attribute, expected integer but got double", "t.sdl:1"},
          {'E', "Invalid type for 'count' attribute, expected integer but got string", "t.sdl:1"},
          {'W', "Unexpected attribute 'x' for 'datagen-input'", "t.sdl:1:45"},
          {'E', "Missing 'generator' tag in 'column'", "t.sdl:3"},
          {'W', "Unexpected tag 'y' for 'datagen-input'", "t.sdl:4"}}},

        // ---- input columns and "nulls"
        {"input column without a value: no type message", as<InputColumn>(), "column\n", false,
         {{'E', "Not enough values for 'column'", "t.sdl:1"}}},
        {"input column with two names", as<InputColumn>(), "column \"a\" \"b\"\n", false,
         {{'E', "Too many values for 'column'", "t.sdl:1"}}},
        {"input column with an integer name: no count error", as<InputColumn>(), "column 5\n", false,
         {{'E', "Invalid type for 'name' value, expected string but got integer", "t.sdl:1"}}},
        {"input column: attribute types in the order of the shared list", as<InputColumn>(),
         "column \"c\" unique=\"y\" start-year=\"x\" sort-natural=1 type=1 label=\"ok\"\n", false,
         {{'E', "Invalid type for 'type' attribute, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'sort-natural' attribute, expected boolean but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'start-year' attribute, expected integer but got string", "t.sdl:1"},
          {'E', "Invalid type for 'unique' attribute, expected boolean but got string", "t.sdl:1"}}},
        {"input column with all eighteen attributes", as<InputColumn>(),
         "column \"c\" type=\"date\" label=\"L\" calendar=\"g\" period-type=\"year\" format=\"f\" input-format=\"i\" "
         "required-dimension=\"d\" summary-type=\"s\" suggested-dimension=true sort-by=\"b\" "
         "disable-similar-values-warnings=true disable-date-range-warnings=false sort-natural=true duration=false "
         "time-zone=\"UTC\" input-time-zone=\"UTC\" start-year=1950 unique=true\n",
         true, {}},
        {"repeat-if-blank belongs to the spreadsheet column only", as<InputColumn>(),
         "column \"c\" repeat-if-blank=true\n", true,
         {{'W', "Unexpected attribute 'repeat-if-blank' for 'column'", "t.sdl:1:12"}}},
        {"repeat-if-blank on a JSON column", as<JsonInputColumn>(), "column \"c\" repeat-if-blank=true\n", true,
         {{'W', "Unexpected attribute 'repeat-if-blank' for 'column'", "t.sdl:1:12"}}},
        {"repeat-if-blank on an id-column", as<JsonIdColumn>(), "id-column \"c\" repeat-if-blank=true\n", true,
         {{'W', "Unexpected attribute 'repeat-if-blank' for 'id-column'", "t.sdl:1:15"}}},
        {"repeat-if-blank on a generated column", as<DatagenColumn>(),
         "column \"c\" repeat-if-blank=true {\n  city\n}\n", true,
         {{'W', "Unexpected attribute 'repeat-if-blank' for 'column'", "t.sdl:1:12"}}},
        {"repeat-if-blank on a spreadsheet column", as<ExcelInputColumn>(), "column \"c\" repeat-if-blank=true\n", true,
         {}},
        {"spreadsheet column: the shared checks, then its own", as<ExcelInputColumn>(),
         "column \"a\" \"b\" repeat-if-blank=1 key=\"k\"\n", false,
         {{'E', "Too many values for 'column'", "t.sdl:1"},
          {'E', "Invalid type for 'repeat-if-blank' attribute, expected boolean but got integer", "t.sdl:1"},
          {'W', "Unexpected attribute 'key' for 'column'", "t.sdl:1:34"}}},
        {"input column children: properties, then nulls", as<InputColumn>(),
         "column \"c\" {\n"
         "  nulls \"\" \"n/a\" 3\n"
         "  nulls\n"
         "  custom-property \"k\"\n"
         "  property \"p\" 1\n"
         "  label \"x\"\n"
         "}\n",
         false,
         {{'E', "Not enough values for 'custom-property'", "t.sdl:4"},
          {'E', "Invalid type for 'null-values' value, expected string but got integer", "t.sdl:2"},
          {'W', "Duplicate 'nulls' tag", "t.sdl:3"},
          {'W', "Unexpected tag 'label' for 'column'", "t.sdl:6"}}},
        {"nulls with attributes and children only warns", as<Nulls>(), "nulls \"-\" a=1 {\n  b\n}\n", true,
         {{'W', "Unexpected attribute 'a' for 'nulls'", "t.sdl:1:11"}, {'W', "Unexpected tag 'b' for 'nulls'", "t.sdl:2"}}},
        {"JSON column with an integer key", as<JsonInputColumn>(), "column \"c\" key=1\n", false,
         {{'E', "Invalid type for 'key' attribute, expected string but got integer", "t.sdl:1"}}},
        {"a key on an id-column only warns", as<JsonIdColumn>(), "id-column \"i\" key=\"k\"\n", true,
         {{'W', "Unexpected attribute 'key' for 'id-column'", "t.sdl:1:15"}}},

        // ---- column-set options
        {"drop-column without a value: no type message", as<DropColumn>(), "drop-column\n", false,
         {{'E', "Not enough values for 'drop-column'", "t.sdl:1"}}},
        {"drop-key with an integer", as<DropKey>(), "drop-key 4\n", false,
         {{'E', "Invalid type for 'name' value, expected string but got integer", "t.sdl:1"}}},
        {"filename-column with two names", as<FilenameColumn>(), "filename-column \"a\" \"b\"\n", false,
         {{'E', "Too many values for 'filename-column'", "t.sdl:1"}}},
        {"modified-column with an attribute and a child", as<ModifiedColumn>(),
         "modified-column \"m\" a=1 {\n  b\n}\n", true,
         {{'W', "Unexpected attribute 'a' for 'modified-column'", "t.sdl:1:21"},
          {'W', "Unexpected tag 'b' for 'modified-column'", "t.sdl:2"}}},
        {"drop-id with a value", as<DropId>(), "drop-id 1\n", false, {{'E', "Too many values for 'drop-id'", "t.sdl:1"}}},
        {"include-other-columns with a type that names no column type", as<IncludeOtherColumns>(),
         "include-other-columns type=\"colour\" summary-type=\"sum\" suggested-dimension=false\n", true, {}},
        {"include-other-columns: every step in order", as<IncludeOtherColumns>(),
         "include-other-columns 1 summary-type=2 type=3 suggested-dimension=\"x\" z=1 {\n  c\n}\n", false,
         {{'E', "Too many values for 'include-other-columns'", "t.sdl:1"},
          {'E', "Invalid type for 'suggested-dimension' attribute, expected boolean but got string", "t.sdl:1"},
          {'E', "Invalid type for 'type' attribute, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'summary-type' attribute, expected string but got integer", "t.sdl:1"},
          {'W', "Unexpected attribute 'z' for 'include-other-columns'", "t.sdl:1:71"},
          {'W', "Unexpected tag 'c' for 'include-other-columns'", "t.sdl:2"}}},

        // ---- excel-input
        {"excel-input without a value: one error", as<DataInput>(), "excel-input\n", false,
         {{'E', "Not enough values for 'excel-input'", "t.sdl:1"}}},
        {"excel-input with a misspelt attribute only warns", as<DataInput>(), "excel-input \"a.xlsx\" shet=\"x\"\n",
         true, {{'W', "Unexpected attribute 'shet' for 'excel-input'", "t.sdl:1:22"}}},
        {"excel-input: a string similar-values-warning is a type error at the input", as<DataInput>(),
         "excel-input \"a.xlsx\" {\n  similar-values-warning \"no\"\n}\n", false,
         {{'E', "Invalid type for 'similar-values-warning' tag, expected boolean but got string", "t.sdl:1"}}},
        {"excel-input: every step in order", as<NonPluginDataInput>(),
         "excel-input 1 2 headers=\"yes\" password=3 start-row=\"r\" shet=\"x\" {\n"
         "  column \"c\" repeat-if-blank=1\n"
         "  drop-column\n"
         "  include-other-columns\n"
         "  include-other-columns x=1\n"
         "  similar-values-warning\n"
         "  date-range-warning true false\n"
         "  row-number-column \"r\"\n"
         "  row-number-column \"s\"\n"
         "  drop-key \"k\"\n"
         "}\n",
         false,
         {{'E', "Invalid type for 'path' value, expected string but got integer", "t.sdl:1"},
          {'E', "Too many values for 'excel-input'", "t.sdl:1"},
          {'E', "Invalid type for 'headers' attribute, expected boolean but got string", "t.sdl:1"},
          {'E', "Invalid type for 'start-row' attribute, expected integer but got string", "t.sdl:1"},
          {'E', "Invalid type for 'password' attribute, expected string but got integer", "t.sdl:1"},
          {'W', "Unexpected attribute 'shet' for 'excel-input'", "t.sdl:1:56"},
          {'E', "Invalid type for 'repeat-if-blank' attribute, expected boolean but got integer", "t.sdl:2"},
          {'E', "Not enough values for 'drop-column'", "t.sdl:3"},
          {'W', "Unexpected attribute 'x' for 'include-other-columns'", "t.sdl:5:25"},
          {'W', "Duplicate 'include-other-columns' tag", "t.sdl:5"},
          {'E', "Not enough values for 'similar-values-warning' tag", "t.sdl:6"},
          {'E', "Too many values for 'date-range-warning' tag", "t.sdl:7"},
          {'W', "Duplicate 'row-number-column' tag", "t.sdl:9"},
          {'W', "Unexpected tag 'drop-key' for 'excel-input'", "t.sdl:10"}}},

        // ---- json-input
        {"json-input without values", as<DataInput>(), "json-input\n", false,
         {{'E', "Not enough values for 'json-input'", "t.sdl:1"}}},
        {"json-input: one type error for an integer path", as<DataInput>(), "json-input \"a\" 2 \"c\"\n", false,
         {{'E', "Invalid type for 'paths' value, expected string but got integer", "t.sdl:1"}}},
        {"json-input: columns and drop-keys in any number, no duplicates", as<DataInput>(),
         "json-input \"a\" {\n  column \"x\"\n  drop-key \"k\"\n  column \"y\"\n  drop-key \"l\"\n}\n", true, {}},
        {"json-input: every step in order", as<DataInput>(),
         "json-input \"a\" parent=1 single-row-object=\"t\" trim=2 other=1 {\n"
         "  column \"c\" key=1\n"
         "  drop-key 5\n"
         "  id-column \"i\"\n"
         "  id-column \"j\" key=\"k\"\n"
         "  drop-id\n"
         "  drop-id\n"
         "  include-other-columns\n"
         "  include-other-columns\n"
         "  filename-column \"f\"\n"
         "  filename-column \"g\"\n"
         "  modified-column \"m\"\n"
         "  modified-column \"n\"\n"
         "  similar-values-warning\n"
         "  date-range-warning \"x\"\n"
         "  drop-column \"d\"\n"
         "}\n",
         false,
         {{'E', "Invalid type for 'parent' attribute, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'single-row-object' attribute, expected boolean but got string", "t.sdl:1"},
          {'E', "Invalid type for 'trim' attribute, expected boolean but got integer", "t.sdl:1"},
          {'W', "Unexpected attribute 'other' for 'json-input'", "t.sdl:1:54"},
          {'E', "Invalid type for 'key' attribute, expected string but got integer", "t.sdl:2"},
          {'E', "Invalid type for 'name' value, expected string but got integer", "t.sdl:3"},
          {'W', "Unexpected attribute 'key' for 'id-column'", "t.sdl:5:17"},
          {'W', "Duplicate 'id-column' tag", "t.sdl:5"},
          {'W', "Duplicate 'drop-id' tag", "t.sdl:7"},
          {'W', "Duplicate 'include-other-columns' tag", "t.sdl:9"},
          {'W', "Duplicate 'filename-column' tag", "t.sdl:11"},
          {'W', "Duplicate 'modified-column' tag", "t.sdl:13"},
          {'E', "Not enough values for 'similar-values-warning' tag", "t.sdl:14"},
          {'E', "Invalid type for 'date-range-warning' tag, expected boolean but got string", "t.sdl:1"},
          {'W', "Unexpected tag 'drop-column' for 'json-input'", "t.sdl:16"}}},

        // ---- SQL inputs and their query
        {"empty odbc-input", as<SqlInput>(), "odbc-input\n", true, {}},
        {"empty sqlite-input", as<DataInput>(), "sqlite-input\n", true, {}},
        {"odbc-input: the SQL checks, then its own", as<SqlInput>(),
         "odbc-input 1 encoding=true trim=\"x\" query-path=2 table=\"t\" {\n"
         "  query 1 {\n"
         "    bind\n"
         "  }\n"
         "  query \"q\"\n"
         "  connect-string 1 2\n"
         "  connect-string \"b\"\n"
         "  connect-file\n"
         "  column\n"
         "  stale-after \"x\"\n"
         "  query-timeout 5\n"
         "  query-timeout 6\n"
         "  similar-values-warning 1\n"
         "  date-range-warning true\n"
         "  include-other-columns\n"
         "  include-other-columns\n"
         "  dsn 42\n"
         "  user \"a\"\n"
         "  user \"b\"\n"
         "  password\n"
         "  password \"p\" \"q\"\n"
         "  extra\n"
         "}\n",
         false,
         {{'E', "Invalid type for 'encoding' attribute, expected string but got boolean", "t.sdl:1"},
          {'E', "Invalid type for 'trim' attribute, expected boolean but got string", "t.sdl:1"},
          {'E', "Invalid type for 'query-path' attribute, expected string but got integer", "t.sdl:1"},
          {'E', "Not enough values for 'bind'", "t.sdl:3"},
          {'W', "Duplicate 'query' tag", "t.sdl:5"},
          {'E', "Too many values for 'connect-string' tag", "t.sdl:6"},
          {'E', "Invalid type for 'connect-string' tag, expected string but got integer", "t.sdl:1"},
          {'W', "Duplicate 'connect-string' tag", "t.sdl:7"},
          {'E', "Not enough values for 'connect-file' tag", "t.sdl:8"},
          {'E', "Not enough values for 'column'", "t.sdl:9"},
          {'E', "Invalid type for 'stale-after' tag, expected integer but got string", "t.sdl:1"},
          {'W', "Duplicate 'query-timeout' tag", "t.sdl:12"},
          {'E', "Invalid type for 'similar-values-warning' tag, expected boolean but got integer", "t.sdl:1"},
          {'W', "Duplicate 'include-other-columns' tag", "t.sdl:16"},
          {'E', "Too many values for 'odbc-input'", "t.sdl:1"},
          {'W', "Unexpected attribute 'table' for 'odbc-input'", "t.sdl:1:50"},
          {'E', "Invalid type for 'dsn' tag, expected string but got integer", "t.sdl:1"},
          {'W', "Duplicate 'user' tag", "t.sdl:19"},
          {'E', "Not enough values for 'password' tag", "t.sdl:20"},
          {'E', "Too many values for 'password' tag", "t.sdl:21"},
          {'W', "Duplicate 'password' tag", "t.sdl:21"},
          {'W', "Unexpected tag 'extra' for 'odbc-input'", "t.sdl:22"}}},
        {"a query of any value type, bind children validated", as<OdbcQuery>(),
         "query 1 2 a=1 {\n  bind `x()`\n  bind 1 2\n  other\n}\n", false,
         {{'E', "Too many values for 'query'", "t.sdl:1"},
          {'W', "Unexpected attribute 'a' for 'query'", "t.sdl:1:11"},
          {'E', "Too many values for 'bind'", "t.sdl:3"},
          {'W', "Unexpected tag 'other' for 'query'", "t.sdl:4"}}},
        {"query without a value", as<OdbcQuery>(), "query\n", false, {{'E', "Not enough values for 'query'", "t.sdl:1"}}},
        {"pgsql-input with a dsn only warns", as<DataInput>(), "pgsql-input {\n  dsn \"x\"\n}\n", true,
         {{'W', "Unexpected tag 'dsn' for 'pgsql-input'", "t.sdl:2"}}},
        {"pgsql-input: a bind without value makes it invalid", as<SqlInput>(),
         "pgsql-input {\n  query \"q\" {\n    bind\n  }\n}\n", false, {{'E', "Not enough values for 'bind'", "t.sdl:3"}}},
        {"pgsql-input with a value", as<SqlInput>(), "pgsql-input \"x\"\n", false,
         {{'E', "Too many values for 'pgsql-input'", "t.sdl:1"}}},
        {"sqlite-input: a value, node-id, user", as<DataInput>(), "sqlite-input 1 node-id=2 {\n  user \"u\"\n}\n", false,
         {{'E', "Too many values for 'sqlite-input'", "t.sdl:1"},
          {'W', "Unexpected attribute 'node-id' for 'sqlite-input'", "t.sdl:1:16"},
          {'W', "Unexpected tag 'user' for 'sqlite-input'", "t.sdl:2"}}},

        // ---- plugin-input
        {"plugin-input without a value: no type message", as<DataInput>(), "plugin-input\n", false,
         {{'E', "Not enough values for 'plugin-input'", "t.sdl:1"}}},
        {"plugin-input with an integer path", as<DataInput>(), "plugin-input 3\n", false,
         {{'E', "Invalid type for 'path' value, expected string but got integer", "t.sdl:1"}}},
        {"plugin-input: two paths, an encoding, a column; its prefix is checked", as<DataInput>(),
         "plugin-input \"a\" \"b\" encoding=\"x\" {\n  prefix 1\n  column \"c\"\n}\n", false,
         {{'E', "Invalid type for 'prefix' value, expected string but got integer", "t.sdl:2"},
          {'E', "Too many values for 'plugin-input'", "t.sdl:1"},
          {'W', "Unexpected attribute 'encoding' for 'plugin-input'", "t.sdl:1:22"},
          {'W', "Unexpected tag 'column' for 'plugin-input'", "t.sdl:3"}}},

        // ---- tunnel-input
        {"tunnel-input without a value", as<DataInput>(), "tunnel-input\n", false,
         {{'E', "Not enough values for 'tunnel-input'", "t.sdl:1"}}},
        {"tunnel-input: every step in order", as<NonPluginDataInput>(),
         "tunnel-input 5 \"b\" trim=\"x\" encoding=\"u\" {\n"
         "  pass-parameter 1\n"
         "  column \"c\"\n"
         "  include-other-columns\n"
         "  include-other-columns\n"
         "  stale-after true\n"
         "  query \"q\"\n"
         "}\n",
         false,
         {{'E', "Invalid type for 'path' value, expected string but got integer", "t.sdl:1"},
          {'E', "Too many values for 'tunnel-input'", "t.sdl:1"},
          {'E', "Invalid type for 'trim' attribute, expected boolean but got string", "t.sdl:1"},
          {'W', "Unexpected attribute 'encoding' for 'tunnel-input'", "t.sdl:1:29"},
          {'E', "Invalid type for 'name' value, expected string but got integer", "t.sdl:2"},
          {'W', "Duplicate 'include-other-columns' tag", "t.sdl:5"},
          {'E', "Invalid type for 'stale-after' tag, expected integer but got boolean", "t.sdl:1"},
          {'W', "Unexpected tag 'query' for 'tunnel-input'", "t.sdl:7"}}},

        // ---- text inputs
        {"text-input without a value", as<TextInputBase>(), "text-input\n", false,
         {{'E', "Not enough values for 'text-input'", "t.sdl:1"}}},
        {"text-input with several paths", as<TextInputBase>(), "text-input \"a\" \"b\" \"c\"\n", true, {}},
        {"text-input: the shared part first, then its own", as<DataInput>(),
         "text-input \"a\" 2 headers=\"h\" quotes=1 delimiter=1 trim=\"t\" dict-file=2 encoding=3 mode=1 {\n"
         "  column\n"
         "  drop-column 1\n"
         "  include-other-columns\n"
         "  include-other-columns\n"
         "  limit-similar-values-warnings\n"
         "  limit-line-warnings 1 2\n"
         "  limit-value-warnings \"x\"\n"
         "  eager-typing 1\n"
         "  eager-typing\n"
         "  similar-values-warning \"y\"\n"
         "  date-range-warning\n"
         "  filename-column \"f\"\n"
         "  filename-column \"g\"\n"
         "  modified-column\n"
         "  data \"x\"\n"
         "}\n",
         false,
         {{'E', "Invalid type for 'headers' attribute, expected boolean but got string", "t.sdl:1"},
          {'E', "Invalid type for 'quotes' attribute, expected boolean but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'delimiter' attribute, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'trim' attribute, expected boolean but got string", "t.sdl:1"},
          {'E', "Invalid type for 'dict-file' attribute, expected string but got integer", "t.sdl:1"},
          {'E', "Not enough values for 'column'", "t.sdl:2"},
          {'E', "Invalid type for 'name' value, expected string but got integer", "t.sdl:3"},
          {'W', "Duplicate 'include-other-columns' tag", "t.sdl:5"},
          {'E', "Not enough values for 'limit-similar-values-warnings' tag", "t.sdl:6"},
          {'E', "Too many values for 'limit-line-warnings' tag", "t.sdl:7"},
          {'E', "Invalid type for 'limit-value-warnings' tag, expected integer but got string", "t.sdl:1"},
          {'E', "Too many values for 'eager-typing'", "t.sdl:9"},
          {'W', "Duplicate 'eager-typing' tag", "t.sdl:10"},
          {'E', "Invalid type for 'similar-values-warning' tag, expected boolean but got string", "t.sdl:1"},
          {'E', "Not enough values for 'date-range-warning' tag", "t.sdl:12"},
          {'E', "Invalid type for 'paths' value, expected string but got integer", "t.sdl:1"},
          {'E', "Invalid type for 'encoding' attribute, expected string but got integer", "t.sdl:1"},
          {'W', "Unexpected attribute 'mode' for 'text-input'", "t.sdl:1:83"},
          {'W', "Duplicate 'filename-column' tag", "t.sdl:14"},
          {'E', "Not enough values for 'modified-column'", "t.sdl:15"},
          {'W', "Unexpected tag 'data' for 'text-input'", "t.sdl:16"}}},
        {"list-input without data", as<TextInputBase>(), "list-input\n", false,
         {{'E', "Missing 'data' tag in 'list-input'", "t.sdl:1"}}},
        {"list-input: a value, an encoding, a filename-column, two data", as<DataInput>(),
         "list-input 1 encoding=\"u\" {\n  data \"a\"\n  filename-column \"f\"\n  data \"b\"\n}\n", false,
         {{'E', "Too many values for 'list-input'", "t.sdl:1"},
          {'W', "Unexpected attribute 'encoding' for 'list-input'", "t.sdl:1:14"},
          {'W', "Duplicate 'data' tag", "t.sdl:4"},
          {'W', "Unexpected tag 'filename-column' for 'list-input'", "t.sdl:3"}}},
        {"data with an attribute only warns", as<TextInputInlineData>(), "data \"a,b\" x=1\n", true,
         {{'W', "Unexpected attribute 'x' for 'data'", "t.sdl:1:12"}}},
        {"data without a value", as<TextInputInlineData>(), "data\n", false,
         {{'E', "Not enough values for 'data'", "t.sdl:1"}}},
        {"data holding an integer", as<TextInputInlineData>(), "data 1 \"b\"\n", false,
         {{'E', "Invalid type for 'data-string' value, expected string but got integer", "t.sdl:1"},
          {'E', "Too many values for 'data'", "t.sdl:1"}}},

        // ---- external
        {"external with its four required children", as<Node>(),
         "external {\n  commands \"a\"\n  paths-for-tokens \"p\"\n  working-dir \"w\"\n  output \"o\"\n}\n", true, {}},
        {"external: every step in order", as<Operation>(),
         "external 1 node-id=3 mode=2 {\n"
         "  commands\n"
         "  commands 1 \"x\"\n"
         "  paths-for-tokens \"p\" 2\n"
         "  working-dir \"w\" \"v\"\n"
         "  working-dir \"z\"\n"
         "  input-ledras 3\n"
         "  project-name\n"
         "  dataroot \"d\"\n"
         "  dataroot \"e\"\n"
         "  output \"o\"\n"
         "  output \"p\"\n"
         "  columns\n"
         "  uses-today 1 {\n"
         "    a\n"
         "  }\n"
         "  uses-today\n"
         "  stale-after \"s\"\n"
         "  other\n"
         "}\n",
         false,
         {{'E', "Too many values for 'external'", "t.sdl:1"},
          {'W', "Unexpected attribute 'mode' for 'external'", "t.sdl:1:22"},
          {'E', "Not enough values for 'commands' tag", "t.sdl:2"},
          {'E', "Invalid type for 'commands' tag, expected string but got integer", "t.sdl:1"},
          {'E', "Too many values for 'working-dir' tag", "t.sdl:5"},
          {'W', "Duplicate 'working-dir' tag", "t.sdl:6"},
          {'E', "Invalid type for 'input-ledras' tag, expected string but got integer", "t.sdl:1"},
          {'E', "Not enough values for 'project-name' tag", "t.sdl:8"},
          {'W', "Duplicate 'dataroot' tag", "t.sdl:10"},
          {'W', "Duplicate 'output' tag", "t.sdl:12"},
          {'E', "Not enough values for 'columns' tag", "t.sdl:13"},
          {'E', "Too many values for 'uses-today' tag", "t.sdl:14"},
          {'E', "Too many children for 'uses-today' tag", "t.sdl:14"},
          {'W', "Duplicate 'uses-today' tag", "t.sdl:17"},
          {'E', "Invalid type for 'stale-after' tag, expected integer but got string", "t.sdl:1"},
          {'W', "Unexpected tag 'other' for 'external'", "t.sdl:19"}}},

        // ---- json-output
        {"json-output without a path: no type message", as<Output>(), "json-output\n", false,
         {{'E', "Not enough values for 'json-output'", "t.sdl:1"}}},
        {"json-output with an integer path", as<Node>(), "json-output 5\n", false,
         {{'E', "Invalid type for 'path' value, expected string but got integer", "t.sdl:1"}}},
        {"json-output: values, attributes, only-if-different children", as<Output>(),
         "json-output \"a\" \"b\" node-id=1 x=2 {\n"
         "  only-if-different \"yes\"\n"
         "  only-if-different\n"
         "  only-if-different true\n"
         "  other\n"
         "}\n",
         false,
         {{'E', "Too many values for 'json-output'", "t.sdl:1"},
          {'W', "Unexpected attribute 'x' for 'json-output'", "t.sdl:1:31"},
          {'E', "Invalid type for 'only-if-different' tag, expected boolean but got string", "t.sdl:1"},
          {'E', "Not enough values for 'only-if-different' tag", "t.sdl:3"},
          {'W', "Duplicate 'only-if-different' tag", "t.sdl:3"},
          {'W', "Duplicate 'only-if-different' tag", "t.sdl:4"},
          {'W', "Unexpected tag 'other' for 'json-output'", "t.sdl:5"}}},

        // ---- odbc-output
        {"odbc-output with a table only", as<Output>(), "odbc-output {\n  table \"t\"\n}\n", true, {}},
        {"odbc-output without a table", as<Node>(), "odbc-output {\n  dsn \"d\"\n}\n", false,
         {{'E', "Missing 'table' tag in 'odbc-output'", "t.sdl:1"}}},
        {"odbc-output: a table without value does not count as missing", as<Output>(),
         "odbc-output {\n  table\n}\n", false, {{'E', "Not enough values for 'table' tag", "t.sdl:2"}}},
        {"odbc-output: dsn, connect-string and connect-file together", as<Output>(),
         "odbc-output {\n  dsn \"d\"\n  connect-file \"f\"\n  connect-string \"s\"\n  table \"t\"\n  table \"u\"\n"
         "  source \"x\"\n}\n",
         true,
         {{'W', "Duplicate 'table' tag", "t.sdl:6"}, {'W', "Unexpected tag 'source' for 'odbc-output'", "t.sdl:7"}}},
        {"odbc-output: every step in order", as<Output>(),
         "odbc-output 1 x=1 {\n"
         "  exec-before 2\n"
         "  password \"p\" \"q\"\n"
         "  user\n"
         "  connect-string 1\n"
         "  connect-string \"s\"\n"
         "  table \"t\"\n"
         "}\n",
         false,
         {{'E', "Too many values for 'odbc-output'", "t.sdl:1"},
          {'W', "Unexpected attribute 'x' for 'odbc-output'", "t.sdl:1:15"},
          {'E', "Invalid type for 'connect-string' tag, expected string but got integer", "t.sdl:1"},
          {'W', "Duplicate 'connect-string' tag", "t.sdl:6"},
          {'E', "Not enough values for 'user' tag", "t.sdl:4"},
          {'E', "Too many values for 'password' tag", "t.sdl:3"},
          {'E', "Invalid type for 'exec-before' tag, expected string but got integer", "t.sdl:1"}}},

        // ---- text-output and split-file
        {"empty text-output", as<Output>(), "text-output\n", true, {}},
        {"text-output with two paths: further values are not examined", as<Output>(),
         "text-output \"a\" \"b\"\n", true, {}},
        {"text-output with an integer path", as<Node>(), "text-output 1\n", false,
         {{'E', "Invalid type for 'path' value, expected string but got integer", "t.sdl:1"}}},
        {"text-output: node-id is silent, other attributes warn", as<Output>(), "text-output \"a\" node-id=2 y=1\n",
         true, {{'W', "Unexpected attribute 'y' for 'text-output'", "t.sdl:1:27"}}},
        {"text-output children in their order", as<Output>(),
         "text-output \"a\" {\n"
         "  no-quotes\n"
         "  append 1\n"
         "  use-format \"x\"\n"
         "  only-if-different \"yes\"\n"
         "  delimiter \"comma\"\n"
         "  no-headers 1 {\n"
         "    c\n"
         "  }\n"
         "  encoding\n"
         "  encoding \"UTF-8\"\n"
         "  split-file original-reference-path=\"r\" {\n"
         "    filename-column \"c\"\n"
         "  }\n"
         "  split-file\n"
         "  header\n"
         "}\n",
         false,
         {{'E', "Missing 'original-reference-path' attribute for 'split-file'", "t.sdl:15"},
          {'E', "Missing 'filename-column' tag in 'split-file'", "t.sdl:15"},
          {'W', "Duplicate 'split-file' tag", "t.sdl:15"},
          {'E', "Not enough values for 'encoding' tag", "t.sdl:10"},
          {'W', "Duplicate 'encoding' tag", "t.sdl:11"},
          {'E', "Too many values for 'no-headers' tag", "t.sdl:7"},
          {'E', "Too many children for 'no-headers' tag", "t.sdl:7"},
          {'E', "Invalid type for 'only-if-different' tag, expected boolean but got string", "t.sdl:1"},
          {'E', "Invalid type for 'use-format' tag, expected boolean but got string", "t.sdl:1"},
          {'E', "Too many values for 'append' tag", "t.sdl:3"},
          {'W', "Unexpected tag 'header' for 'text-output'", "t.sdl:16"}}},
        {"split-file: every step in order", as<SplitFile>(),
         "split-file 1 original-reference-path=2 z=1 {\n"
         "  filename-column \"a\"\n"
         "  filename-column \"b\"\n"
         "  filename-prefix 3\n"
         "  filename-suffix\n"
         "  filename-suffix \"s\"\n"
         "  other\n"
         "}\n",
         false,
         {{'E', "Too many values for 'split-file'", "t.sdl:1"},
          {'E', "Invalid type for 'original-reference-path' attribute, expected string but got integer", "t.sdl:1"},
          {'W', "Unexpected attribute 'z' for 'split-file'", "t.sdl:1:40"},
          {'W', "Duplicate 'filename-column' tag", "t.sdl:3"},
          {'E', "Invalid type for 'filename-prefix' tag, expected string but got integer", "t.sdl:1"},
          {'E', "Not enough values for 'filename-suffix' tag", "t.sdl:5"},
          {'W', "Duplicate 'filename-suffix' tag", "t.sdl:6"},
          {'W', "Unexpected tag 'other' for 'split-file'", "t.sdl:7"}}},

        // ---- a document reaches every data input and output through the casts
        {"dfg: inputs and outputs validated through the node and data-input casts", as<Dfg>(),
         "dfg {\n"
         "  input node-id=1 {\n"
         "    datagen-input count=3 {\n"
         "      column \"Code\" {\n"
         "        word length=\"4\"\n"
         "      }\n"
         "    }\n"
         "  }\n"
         "  input node-id=2 {\n"
         "    sqlite-input {\n"
         "      connect-string 5\n"
         "    }\n"
         "  }\n"
         "  input node-id=3 {\n"
         "    list-input\n"
         "  }\n"
         "  json-output \"o.json\" node-id=4\n"
         "  text-output 1 node-id=5\n"
         "  odbc-output node-id=6\n"
         "  external node-id=7 {\n"
         "    commands \"a\"\n"
         "    paths-for-tokens \"p\"\n"
         "    working-dir \"w\"\n"
         "  }\n"
         "}\n",
         false,
         {{'E', "Invalid type for 'length' attribute, expected integer but got string", "t.sdl:5"},
          {'E', "Invalid type for 'connect-string' tag, expected string but got integer", "t.sdl:10"},
          {'E', "Missing 'data' tag in 'list-input'", "t.sdl:15"},
          {'E', "Invalid type for 'path' value, expected string but got integer", "t.sdl:18"},
          {'E', "Missing 'table' tag in 'odbc-output'", "t.sdl:19"},
          {'E', "Missing 'output' tag in 'external'", "t.sdl:20"}}},
    };
    return table;
}

TEST(DfgInputsValidation, Table) {
    for (const Case &c : cases()) expect_validation(c);
}

// Any one of the four required children of "external" missing gives exactly that one error.
TEST(DfgInputsValidation, ExternalRequiresItsFourChildren) {
    const std::vector<std::string> required = {"commands", "paths-for-tokens", "working-dir", "output"};
    for (const std::string &missing : required) {
        std::string text = "external {\n";
        for (const std::string &child : required)
            if (child != missing) text += "  " + child + " \"x\"\n";
        text += "}\n";
        const std::string title = "external without " + missing;
        expect_validation(Case{title.c_str(), as<Node>(), text.c_str(), false,
                               {{'E', "Missing '" + missing + "' tag in 'external'", "t.sdl:1"}}});
    }
}

// ---- which input accepts which column-set option
//
// '-': not accepted (each child an unexpected tag), '1': at most one (the second a duplicate),
// '*': any number. Each cell is checked with two valid children of the option.

struct OptionRow {
    const char *option;   // the option as a child line
    const char *keyword;  // its keyword
    // excel, json, text, list, odbc, pgsql, sqlite, tunnel, ledra, datagen, plugin
    const char *cells;
};

const std::vector<std::string> &input_heads() {
    // Each input with what it needs to validate, its children opened last.
    static const std::vector<std::string> heads = {
        "excel-input \"a.xlsx\" {\n", "json-input \"a.json\" {\n", "text-input \"a.csv\" {\n",
        "list-input {\n  data \"a\"\n", "odbc-input {\n",       "pgsql-input {\n",
        "sqlite-input {\n",           "tunnel-input \"t\" {\n", "ledra-input \"a.ledra\" {\n",
        "datagen-input count=1 {\n",  "plugin-input \"p\" {\n"};
    return heads;
}

TEST(DfgInputsValidation, ColumnSetOptionMatrix) {
    const std::vector<OptionRow> matrix = {
        {"include-other-columns", "include-other-columns", "11111111---"},
        {"drop-column \"x\"", "drop-column", "*-**-------"},
        {"drop-id", "drop-id", "-1---------"},
        {"drop-key \"x\"", "drop-key", "-*---------"},
        {"filename-column \"x\"", "filename-column", "-11--------"},
        {"modified-column \"x\"", "modified-column", "-11--------"},
    };
    for (const OptionRow &row : matrix) {
        for (std::size_t i = 0; i < input_heads().size(); ++i) {
            const std::string &head = input_heads()[i];
            const int line = head.rfind("list-input", 0) == 0 ? 3 : 2;
            const std::string text = head + "  " + row.option + "\n  " + row.option + "\n}\n";
            const std::string input = head.substr(0, head.find(' '));
            const std::string title = std::string(row.keyword) + " in " + input;
            std::vector<Report> expected;
            const std::string first = "t.sdl:" + std::to_string(line), second = "t.sdl:" + std::to_string(line + 1);
            switch (row.cells[i]) {
            case '-':
                expected = {{'W', "Unexpected tag '" + std::string(row.keyword) + "' for '" + input + "'", first},
                            {'W', "Unexpected tag '" + std::string(row.keyword) + "' for '" + input + "'", second}};
                break;
            case '1': expected = {{'W', "Duplicate '" + std::string(row.keyword) + "' tag", second}}; break;
            default: break;
            }
            expect_validation(Case{title.c_str(), as<DataInput>(), text.c_str(), true, expected});
        }
    }
}

} // namespace
