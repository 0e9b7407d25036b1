// The kind numbers and keyword lists of the DFG tag families, written down as data.
//
// Every object of a family carries the number of its most derived class (`kind()`). A family
// numbers its classes in a pre-order walk of its class tree, so that a class and all its
// descendants hold one contiguous range: the class's own number through `last`, the number of its
// last descendant. A cast to a class of the family (`as<T>()`) is then a range test. The numbers
// never leave the process.
//
// The keyword lists fix the order of every keyword test and of the messages of the family casts
// ("Invalid tag 'x', expected one of: ..."); that order is neither the kind order nor alphabetical.
//
// A class of a family takes its number from these tables (`kind_number = NodeKind::join`); the
// casts find the class of a keyword in the cast table of the family root (node_casts.cpp and its
// sisters), which gains a row as each class is written.
#pragma once

#include "grammars/datagen_kinds.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Vantrel::Grammars::DFG {

// One class of a family: its number, the number of its last descendant (its own for a class
// without subclasses), its name and its keyword (empty for an abstract class).
struct KindInfo {
    std::uint32_t number;
    std::uint32_t last;
    std::string_view class_name;
    std::string_view keyword;
};

// ---- graph nodes

struct NodeKind {
    static constexpr std::uint32_t node = 0, input = 1, operation = 2, add_columns = 3, replace_columns = 4,
                                   align = 5, apply_breaks = 6, arrange = 7, multi_arrange = 8, break_ = 9, chop = 10,
                                   concat = 11, expand = 12, external = 13, filter = 14, input_filter = 15,
                                   parent_filter = 16, gather = 17, join = 18, jump = 19, keep = 20, lookup = 21,
                                   merge = 22, metadata = 23, output = 24, ledra_output = 25, drain = 26,
                                   json_output = 27, odbc_output = 28, send_breaks = 29, text_output = 30,
                                   window_base = 31, external_window = 32, detail_window = 33, summary_window = 34,
                                   internal_window = 35, aux_table = 36, prejoin_window = 37, prefix = 38,
                                   remove_columns = 39, rename_columns = 40, rotate = 41, set_properties = 42,
                                   sort = 43, summaries = 44, unrotate = 45, within = 46;
};

inline constexpr std::array<KindInfo, 47> node_kinds{{
    {0, 46, "Node", ""},
    {1, 1, "Input", "input"},
    {2, 46, "Operation", ""},
    {3, 4, "AddColumns", "add-columns"},
    {4, 4, "ReplaceColumns", "replace-columns"},
    {5, 5, "Align", "align"},
    {6, 6, "ApplyBreaks", "apply-breaks"},
    {7, 8, "Arrange", "arrange"},
    {8, 8, "MultiArrange", "multi-arrange"},
    {9, 9, "Break", "break"},
    {10, 10, "Chop", "chop"},
    {11, 11, "Concat", "concat"},
    {12, 12, "Expand", "expand"},
    {13, 13, "External", "external"},
    {14, 16, "Filter", "filter"},
    {15, 15, "InputFilter", "input-filter"},
    {16, 16, "ParentFilter", "parent-filter"},
    {17, 17, "Gather", "gather"},
    {18, 18, "Join", "join"},
    {19, 19, "Jump", "jump"},
    {20, 20, "Keep", "keep"},
    {21, 21, "Lookup", "lookup"},
    {22, 22, "Merge", "merge"},
    {23, 23, "Metadata", "metadata"},
    {24, 37, "Output", ""},
    {25, 25, "LedraOutput", "ledra-output"},
    {26, 26, "Drain", "drain"},
    {27, 27, "JsonOutput", "json-output"},
    {28, 28, "OdbcOutput", "odbc-output"},
    {29, 29, "SendBreaks", "send-breaks"},
    {30, 30, "TextOutput", "text-output"},
    {31, 37, "WindowBase", ""},
    {32, 34, "ExternalWindow", ""},
    {33, 33, "DetailWindow", "detail-window"},
    {34, 34, "SummaryWindow", "window"},
    {35, 36, "InternalWindow", "internal-window"},
    {36, 36, "AuxTable", "aux-table"},
    {37, 37, "PrejoinWindow", "prejoin-window"},
    {38, 38, "Prefix", "prefix"},
    {39, 39, "RemoveColumns", "remove-columns"},
    {40, 40, "RenameColumns", "rename-columns"},
    {41, 41, "Rotate", "rotate"},
    {42, 42, "SetProperties", "set-properties"},
    {43, 43, "Sort", "sort"},
    {44, 44, "Summaries", "summaries"},
    {45, 45, "Unrotate", "unrotate"},
    {46, 46, "Within", "within"},
}};

// The node keywords: "input" and the operation keywords.
inline constexpr std::array<std::string_view, 42> node_keywords{
    "add-columns",    "align",          "apply-breaks",    "arrange",       "aux-table",     "break",
    "ledra-output",   "chop",           "concat",          "detail-window", "drain",         "expand",
    "external",       "filter",         "gather",          "input",         "input-filter",  "internal-window",
    "join",           "json-output",    "jump",            "keep",          "lookup",        "merge",
    "metadata",       "multi-arrange",  "odbc-output",     "parent-filter", "prefix",        "prejoin-window",
    "remove-columns", "rename-columns", "replace-columns", "rotate",        "send-breaks",   "set-properties",
    "sort",           "summaries",      "window",          "text-output",   "unrotate",      "within"};

inline constexpr std::array<std::string_view, 41> operation_keywords{
    "add-columns",    "align",          "apply-breaks",   "arrange",         "aux-table",     "break",
    "ledra-output",   "chop",           "concat",         "detail-window",   "drain",         "expand",
    "external",       "filter",         "gather",         "input-filter",    "internal-window", "join",
    "json-output",    "jump",           "keep",           "lookup",          "merge",         "metadata",
    "multi-arrange",  "odbc-output",    "parent-filter",  "prefix",          "prejoin-window", "remove-columns",
    "rename-columns", "replace-columns", "rotate",        "send-breaks",     "set-properties", "sort",
    "summaries",      "window",         "text-output",    "unrotate",        "within"};

inline constexpr std::array<std::string_view, 11> output_keywords{
    "aux-table",   "ledra-output",   "detail-window", "drain",  "internal-window", "json-output",
    "odbc-output", "prejoin-window", "send-breaks",   "window", "text-output"};

inline constexpr std::array<std::string_view, 5> window_keywords{"aux-table", "detail-window", "internal-window",
                                                                  "prejoin-window", "window"};
inline constexpr std::array<std::string_view, 2> external_window_keywords{"detail-window", "window"};
inline constexpr std::array<std::string_view, 2> internal_window_keywords{"internal-window", "aux-table"};
inline constexpr std::array<std::string_view, 2> add_columns_keywords{"add-columns", "replace-columns"};
inline constexpr std::array<std::string_view, 2> arrange_keywords{"arrange", "multi-arrange"};
inline constexpr std::array<std::string_view, 3> filter_keywords{"filter", "input-filter", "parent-filter"};

// ---- data inputs (the tag inside an "input" node that says where its table comes from)

struct DataInputKind {
    static constexpr std::uint32_t data_input = 0, non_plugin = 1, ledra = 2, datagen = 3, excel = 4, json = 5,
                                   sql = 6, odbc = 7, pgsql = 8, sqlite = 9, text_base = 10, text = 11, list = 12,
                                   tunnel = 13, plugin = 14;
};

inline constexpr std::array<KindInfo, 15> data_input_kinds{{
    {0, 14, "DataInput", ""},
    {1, 13, "NonPluginDataInput", ""},
    {2, 2, "LedraInput", "ledra-input"},
    {3, 3, "DatagenInput", "datagen-input"},
    {4, 4, "ExcelInput", "excel-input"},
    {5, 5, "JsonInput", "json-input"},
    {6, 9, "SqlInput", ""},
    {7, 7, "OdbcInput", "odbc-input"},
    {8, 8, "PgsqlInput", "pgsql-input"},
    {9, 9, "SqliteInput", "sqlite-input"},
    {10, 12, "TextInputBase", ""},
    {11, 11, "TextInput", "text-input"},
    {12, 12, "TextInputInline", "list-input"},
    {13, 13, "TunnelInput", "tunnel-input"},
    {14, 14, "PluginInput", "plugin-input"},
}};

inline constexpr std::array<std::string_view, 11> data_input_keywords{
    "ledra-input", "datagen-input", "excel-input", "json-input", "odbc-input",  "pgsql-input",
    "plugin-input", "sqlite-input", "text-input",  "list-input", "tunnel-input"};
inline constexpr std::array<std::string_view, 10> non_plugin_data_input_keywords{
    "ledra-input", "datagen-input", "excel-input", "json-input", "odbc-input",
    "pgsql-input", "sqlite-input",  "text-input",  "list-input", "tunnel-input"};
inline constexpr std::array<std::string_view, 3> sql_input_keywords{"odbc-input", "pgsql-input", "sqlite-input"};
inline constexpr std::array<std::string_view, 2> text_input_keywords{"text-input", "list-input"};

// ---- data generators (the child of a "datagen-input" column that says how its values are drawn)

// The numbers and keywords are those of every grammar's generators (grammars/datagen_kinds.hpp).
using GeneratorKind = DatagenGeneratorKind;

inline constexpr std::array<KindInfo, 14> generator_kinds{{
    {0, 13, "DatagenGenerator", ""},
    {1, 1, "DatagenCity", "city"},
    {2, 2, "DatagenDate", "date"},
    {3, 3, "DatagenDatetime", "datetime"},
    {4, 4, "DatagenDouble", "double"},
    {5, 5, "DatagenFirstName", "first-name"},
    {6, 6, "DatagenFixed100", "fixed100"},
    {7, 7, "DatagenInteger", "integer"},
    {8, 8, "DatagenLastName", "last-name"},
    {9, 9, "DatagenName", "name"},
    {10, 10, "DatagenSequence", "sequence"},
    {11, 11, "DatagenState", "state"},
    {12, 12, "DatagenString", "string"},
    {13, 13, "DatagenWord", "word"},
}};

inline constexpr const auto &generator_keywords = datagen_generator_keywords;

// ---- input columns (the column declarations of data inputs)
//
// Three classes share the keyword "column"; which one a tag is follows from the input it stands
// in, so the family has no cast of its own.

struct InputColumnKind {
    static constexpr std::uint32_t input_column_base = 0, excel = 1, input = 2, json_id = 3, json = 4;
};

inline constexpr std::array<KindInfo, 5> input_column_kinds{{
    {0, 4, "InputColumnBase", ""},
    {1, 1, "ExcelInputColumn", "column"},
    {2, 2, "InputColumn", "column"},
    {3, 3, "JsonIdColumn", "id-column"},
    {4, 4, "JsonInputColumn", "column"},
}};

// ---- column definitions (the tags that define one output column of an operation)
//
// Several classes share the keyword "column"; which one a tag is follows from where it stands, so
// the family has no cast of its own (each class casts its own tags).

struct ColumnKind {
    static constexpr std::uint32_t column_definition = 0, add_column_spec = 1, arrange_dimension = 2,
                                   break_first = 3, break_index = 4, break_last = 5, break_level = 6,
                                   chop_output = 7, expand_output = 8, join_column = 9, join_side = 10,
                                   join_left = 11, join_right = 12, lookup_column = 13, rotate_dimension = 14,
                                   rotate_value = 15, set_properties_column = 16, summary_column = 17,
                                   window_column = 18;
};

inline constexpr std::array<KindInfo, 19> column_kinds{{
    {0, 18, "ColumnDefinition", ""},
    {1, 1, "AddColumnSpec", "column"},
    {2, 2, "ArrangeDimension", "dimension"},
    {3, 3, "BreakFirstColumn", "first-column"},
    {4, 4, "BreakIndexColumn", "index-column"},
    {5, 5, "BreakLastColumn", "last-column"},
    {6, 6, "BreakLevelColumn", "level-column"},
    {7, 7, "ChopOutputColumn", "output"},
    {8, 8, "ExpandOutputColumn", "output-column"},
    {9, 9, "JoinColumn", "join-column"},
    {10, 12, "JoinSideColumn", ""},
    {11, 11, "JoinLeftColumn", "left-column"},
    {12, 12, "JoinRightColumn", "right-column"},
    {13, 13, "LookupColumn", "column"},
    {14, 14, "RotateDimensionColumn", "dimension-column"},
    {15, 15, "RotateValueColumn", "value-column"},
    {16, 16, "SetPropertiesColumnSpec", "column"},
    {17, 17, "SummaryColumnSpec", "column"},
    {18, 18, "WindowColumn", "column"},
}};

inline constexpr std::array<std::string_view, 2> join_side_column_keywords{"left-column", "right-column"};

// ---- rotate row definitions (the rows a "rotate" makes of its input's columns)

struct RotateRowKind {
    static constexpr std::uint32_t row_spec = 0, auto_rows = 1, row_out = 2;
};

inline constexpr std::array<KindInfo, 3> rotate_row_kinds{{
    {0, 2, "RotateRowSpec", ""},
    {1, 1, "RotateAutoRows", "auto-rows"},
    {2, 2, "RotateRowOut", "row-out"},
}};

inline constexpr std::array<std::string_view, 2> rotate_row_keywords{"auto-rows", "row-out"};

// ---- configuration (the graph-wide tags beside the nodes and edges of a "dfg")

struct ConfigKind {
    static constexpr std::uint32_t config_operation = 0, calendar = 1, default_calendar = 2, locale = 3;
};

inline constexpr std::array<KindInfo, 4> config_kinds{{
    {0, 3, "ConfigOperation", ""},
    {1, 1, "CalendarConfig", "calendar"},
    {2, 2, "DefaultCalendarOperation", "default-calendar"},
    {3, 3, "Locale", "locale"},
}};

inline constexpr std::array<std::string_view, 3> config_keywords{"calendar", "default-calendar", "locale"};

} // namespace Vantrel::Grammars::DFG
