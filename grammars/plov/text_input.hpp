// Text inputs: delimited text files named by the request ("text-input"), or a small table written
// inline ("list-input"); both share the reader settings of TextInputBase.
//
//     text-input "data/sales-*.csv" "data/extra.csv" headers=true delimiter="comma" encoding="UTF-8" {
//         column "Amount" type="double"
//         include-other-columns
//         drop-column "Notes"
//         limit-line-warnings 50
//         eager-typing
//         filename-column "Source file"
//     }
//     text-input file-list="lists/inputs.txt" dict-file="dicts/sales.dict"
//     list-input headers=true {
//         data "
//             Region Amount
//             North  10
//             South  20
//         "
//     }
//
// Paths (the text-input's values, "file-list", "dict-file") are opened through the resolved
// accessors, which keep them inside the project.
#pragma once

#include "grammars/plov/file_column_options.hpp"
#include "grammars/plov/input.hpp"
#include "grammars/plov/input_column.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Grammars::Plov {

// The settings both text inputs share; the level of the input family with kinds 16 to 18.
class TextInputBase : public TagFamily<TextInputBase, NonPluginDataInput> {
public:
    static constexpr std::uint32_t kind_number = InputKind::text_input_base;
    static constexpr KindRange kinds{InputKind::text_input_base, InputKind::text_input_inline};
    static constexpr const char *family_name = "TextInputBase";
    static const TagGrammar &grammar();
    using TagFamily::TagFamily;

    std::optional<bool> headers() const { return _boolean_attribute("headers"); }
    std::optional<bool> quotes() const { return _boolean_attribute("quotes"); }
    std::optional<bool> trim() const { return _boolean_attribute("trim"); }
    // "comma", "tab" or one character, substituted; empty when absent.
    std::optional<std::string> delimiter(const ParameterContext &context) const {
        return _text_attribute("delimiter", context);
    }
    // The "dict-file" attribute, substituted; empty when absent.
    std::optional<std::string> dict_file(const ParameterContext &context) const {
        return _text_attribute("dict-file", context);
    }
    // The dictionary file for opening: substituted, relative paths taken from `directory`, refused
    // (VantrelError at the attribute) when it leaves the project `root`; empty when absent.
    std::optional<std::filesystem::path> resolved_dict_file(const ParameterContext &context,
                                                            const std::filesystem::path &root,
                                                            const std::filesystem::path &directory) const {
        return _attribute_path("dict-file", context, root, directory);
    }
    std::vector<std::unique_ptr<InputColumn>> input_columns() const { return _children_of<InputColumn>(); }
    std::vector<std::unique_ptr<DropColumn>> drop_columns() const { return _children_of<DropColumn>(); }
    std::unique_ptr<IncludeOtherColumns> include_other_columns() const { return _first_child<IncludeOtherColumns>(); }
    // The integer of the first child of that keyword (not substituted); empty without one.
    std::optional<std::int64_t> limit_similar_values_warnings() const {
        return _optional_child_integer("limit-similar-values-warnings");
    }
    std::optional<std::int64_t> limit_line_warnings() const { return _optional_child_integer("limit-line-warnings"); }
    std::unique_ptr<EagerTyping> eager_typing() const { return _first_child<EagerTyping>(); }

    void set_headers(std::optional<bool> headers);
    void set_delimiter(const std::optional<std::string> &delimiter);
    void set_dict_file(const std::optional<std::string> &dict_file);
    // Each inserts after the last child of its kind (at the end when there is none).
    void add_input_column(std::unique_ptr<InputColumn> column) { _add_child<InputColumn>(std::move(column)); }
    void add_drop_column(std::unique_ptr<DropColumn> column) { _add_child<DropColumn>(std::move(column)); }
    // Replaces the children of that keyword by one carrying the count (none: only removes).
    void set_limit_line_warnings(std::optional<std::int64_t> limit);
    void set_limit_similar_values_warnings(std::optional<std::int64_t> limit);
    void set_limit_value_warnings(std::optional<std::int64_t> limit);
};

// "text-input": the files named by its values (paths or patterns of the project) or listed in
// the "file-list" file.
class TextInput : public TagClass<TextInput, TextInputBase> {
public:
    static inline const std::string keyword = "text-input";
    static constexpr std::uint32_t kind_number = InputKind::text_input;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // Every value, substituted (possibly none).
    std::vector<std::string> paths(const ParameterContext &context) const { return _texts(0, context); }
    // Every value for finding the files: substituted, relative paths taken from `directory`, each
    // refused (VantrelError at the value) when it leaves the project `root`.
    std::vector<std::filesystem::path> resolved_paths(const ParameterContext &context, const std::filesystem::path &root,
                                                      const std::filesystem::path &directory) const {
        return _paths(0, context, root, directory);
    }
    std::optional<std::string> file_list(const ParameterContext &context) const {
        return _text_attribute("file-list", context);
    }
    // The list file for opening, as resolved_dict_file does it; empty when absent.
    std::optional<std::filesystem::path> resolved_file_list(const ParameterContext &context,
                                                            const std::filesystem::path &root,
                                                            const std::filesystem::path &directory) const {
        return _attribute_path("file-list", context, root, directory);
    }
    std::optional<std::string> encoding(const ParameterContext &context) const {
        return _text_attribute("encoding", context);
    }
    std::unique_ptr<FilenameColumn> filename_column() const { return _first_child<FilenameColumn>(); }
    std::unique_ptr<ModifiedColumn> modified_column() const { return _first_child<ModifiedColumn>(); }

    // A text input of the paths (none: the files come from a "file-list").
    static std::unique_ptr<TextInput> create(const std::vector<std::string> &paths, const Origin &origin = Origin());
    void set_file_list(const std::optional<std::string> &file_list);
    void set_encoding(const std::optional<std::string> &encoding);
    // Replace the children of their keyword (a null object only removes them).
    void set_filename_column(const std::unique_ptr<FilenameColumn> &column) { _set_single_child<FilenameColumn>(column); }
    void set_modified_column(const std::unique_ptr<ModifiedColumn> &column) { _set_single_child<ModifiedColumn>(column); }
};

// "data" of a list input: the table's text, whose lines share a left margin.
class TextInputInlineData : public TagClass<TextInputInlineData> {
public:
    static inline const std::string keyword = "data";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string data_string(const ParameterContext &context) const { return _text(0, context); }

    static std::unique_ptr<TextInputInlineData> create(const std::string &data, const Origin &origin = Origin());
};

// "list-input": a table written in its "data" child.
class TextInputInline : public TagClass<TextInputInline, TextInputBase> {
public:
    static inline const std::string keyword = "list-input";
    static constexpr std::uint32_t kind_number = InputKind::text_input_inline;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The first "data" child; InternalError "Invalid tag state" without one.
    std::unique_ptr<TextInputInlineData> data() const { return _required_child<TextInputInlineData>(); }

    // A list input of the table text.
    static std::unique_ptr<TextInputInline> create(const std::string &data, const Origin &origin = Origin());
};

} // namespace Vantrel::Grammars::Plov
