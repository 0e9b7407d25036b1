// The text inputs: "text-input" reads delimited text from files, "list-input" carries the text in
// the script, as the one value of its "data" child.
//
//     text-input "data/a.csv" "data/b.csv" headers=true delimiter="comma" encoding="UTF-8" {
//         column "Amount" type="double"
//         include-other-columns
//         drop-column "Comment"
//         limit-line-warnings 20
//         eager-typing
//         filename-column "Source"
//     }
//     list-input delimiter="comma" {
//         data """Region,Sales
//     North,10
//     """
//     }
//
// `TextInputBase` holds what the two share: the attributes "headers", "quotes", "trim" (booleans),
// "delimiter" and "dict-file" (strings); the columns, "drop-column", at most one
// "include-other-columns" and one "eager-typing"; the integer limits of the reader's warnings and
// the two warning switches. The reader takes "headers", "quotes", "trim" and "dict-file" by name.
#pragma once

#include "grammars/dfg/data_input.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Grammars::DFG {

class InputColumn;
class FilenameColumn;
class ModifiedColumn;

class TextInputBase : public DfgFamily<TextInputBase, NonPluginDataInput> {
public:
    static constexpr std::uint32_t kind_number = DataInputKind::text_base;
    static constexpr const auto &keywords = text_input_keywords;
    static const TagGrammar &grammar();
    using DfgFamily::DfgFamily;

    // The "delimiter" attribute, or nothing.
    std::optional<std::string> delimiter() const { return _text_attribute("delimiter"); }
    // Views of every "column" child, in order (possibly none).
    std::vector<std::unique_ptr<InputColumn>> columns() const;
    // The values of the first child of each name, or nothing; AssertionFailureError unless that
    // child holds exactly one value of the type.
    std::optional<std::int64_t> limit_similar_values_warnings() const;
    std::optional<std::int64_t> limit_line_warnings() const;
    std::optional<std::int64_t> limit_value_warnings() const;
    using DataInput::date_range_warning;
    using DataInput::similar_values_warning;

    // Each sets its attribute (the new one goes last) or, given nothing, removes it.
    void set_headers(const std::optional<bool> &headers);
    void set_delimiter(const std::optional<std::string> &delimiter);
    void set_dict_file(const std::optional<std::string> &path);
    // Each replaces the children of its name by one holding the integer (where the first stood, at
    // the end when there was none) or, given nothing, only removes them.
    void set_limit_similar_values_warnings(const std::optional<std::int64_t> &limit);
    void set_limit_value_warnings(const std::optional<std::int64_t> &limit);
};

class TextInput : public TagClass<TextInput, TextInputBase> {
public:
    static inline const std::string keyword = "text-input";
    static constexpr std::uint32_t kind_number = DataInputKind::text;
    // 'paths', one or more strings; "encoding" (a string); at most one "filename-column" and one
    // "modified-column".
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // Every value, in order; AssertionFailureError "Assertion failed: !ret.empty()" without values.
    std::vector<std::string> paths() const;
    std::optional<std::string> encoding() const { return _text_attribute("encoding"); }
    // Views of the first child of each kind, or null.
    std::unique_ptr<FilenameColumn> filename_column() const;
    std::unique_ptr<ModifiedColumn> modified_column() const;

    // Each replaces the children of its kind by the released tag of the object (where the first
    // stood, at the end when there was none); null only removes. InternalError "sdl not owned"
    // when the object does not own its tag.
    void set_filename_column(std::unique_ptr<FilenameColumn> column);
    void set_modified_column(std::unique_ptr<ModifiedColumn> column);

    // A "text-input" tag at the origin holding the paths in order; no paths does not validate.
    static std::unique_ptr<TextInput> create(Origin origin, std::vector<std::string> paths);
};

// "data" of a "list-input": the delimited text, one string.
class TextInputInlineData : public TagClass<TextInputInlineData> {
public:
    static inline const std::string keyword = "data";
    // 'data-string', one string.
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string data_string() const { return _text(0); }

    static std::unique_ptr<TextInputInlineData> create(Origin origin, const std::string &text);
};

class TextInputInline : public TagClass<TextInputInline, TextInputBase> {
public:
    static inline const std::string keyword = "list-input";
    static constexpr std::uint32_t kind_number = DataInputKind::list;
    // Exactly one "data".
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // A view of the first "data" child; InternalError "Invalid tag state" when there is none.
    std::unique_ptr<TextInputInlineData> data() const { return _required_child<TextInputInlineData>(); }

    // A "list-input" tag at the origin holding the data's released tag; InternalError "sdl not
    // owned" when the data does not own its tag.
    static std::unique_ptr<TextInputInline> create(Origin origin, std::unique_ptr<TextInputInlineData> &&data);
};

} // namespace Vantrel::Grammars::DFG
