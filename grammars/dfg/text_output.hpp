// "text-output": an output node that writes the table reaching it as delimited text, to the file
// its path value names or, with a "split-file" child, to one file per value of a string column.
//
//     text-output "out/sales.csv" node-id=6 {
//         delimiter "comma"
//         encoding "UTF-8"
//         only-if-different true
//     }
//     text-output node-id=7 {
//         split-file original-reference-path="reports/sales.flow" {
//             filename-column "Region"
//             filename-prefix "sales-"
//             filename-suffix ".csv"
//         }
//         no-headers
//     }
#pragma once

#include "grammars/dfg/node.hpp"

#include <optional>
#include <string>

namespace Vantrel::Grammars::DFG {

// "split-file": write one file per value of a column, named prefix + value + suffix and resolved
// against the reference path.
class SplitFile : public TagClass<SplitFile> {
public:
    static inline const std::string keyword = "split-file";
    // "original-reference-path" (a string, required); the one-value children "filename-column"
    // (exactly one), "filename-prefix" and "filename-suffix", strings all.
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The column whose values name the files; InternalError "Invalid tag state" without one.
    std::string filename_column() const;
    std::optional<std::string> filename_prefix() const;
    std::optional<std::string> filename_suffix() const;
    // Each replaces the children of its name by one holding the text (where the first stood, at
    // the end when there was none) or, given nothing, only removes them.
    void set_filename_prefix(const std::optional<std::string> &prefix);
    void set_filename_suffix(const std::optional<std::string> &suffix);

    // A "split-file" tag at the origin with the reference path and the filename column (the
    // attribute and the child at the same origin).
    static std::unique_ptr<SplitFile> create(const Origin &origin, const std::string &reference_path,
                                             const std::string &filename_column);
};

class TextOutput : public TagClass<TextOutput, Output> {
public:
    static inline const std::string keyword = "text-output";
    static constexpr std::uint32_t kind_number = NodeKind::text_output;
    // An optional 'path' (a string; further values are not examined); at most one "split-file";
    // the one-value children "encoding", "delimiter" (strings), "only-if-different", "use-format"
    // (booleans) and the flags "no-headers", "append" and "no-quotes".
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The first value, or nothing.
    std::optional<std::string> path() const { return _optional_text(0); }
    // A view of the first "split-file" child, or null.
    std::unique_ptr<SplitFile> split_file() const { return _first_child<SplitFile>(); }
    // The value of the first child of each name, or nothing; AssertionFailureError unless that
    // child holds exactly one value of the type.
    std::optional<std::string> encoding() const;
    std::optional<std::string> delimiter() const;
    std::optional<bool> only_if_different() const;
    std::optional<bool> use_format() const;

    // Replaces the "split-file" children by the released tag of `split` (where the first stood, at
    // the end when there was none); null only removes. InternalError "sdl not owned" when `split`
    // does not own its tag.
    void set_split_file(std::unique_ptr<SplitFile> split) { _set_single_child(split); }
    // Each replaces the children of its name by one holding the value, or only removes them.
    void set_encoding(const std::optional<std::string> &encoding);
    void set_delimiter(const std::optional<std::string> &delimiter);
    void set_only_if_different(const std::optional<bool> &only);
    void set_use_format(const std::optional<bool> &use);
    // Each replaces the flag children of its name by one empty child when set, else removes them.
    void set_no_headers(bool no_headers);
    void set_append(bool append);
    void set_no_quotes(bool no_quotes);

    // An empty "text-output" tag at the origin; the path or the split file are set afterwards.
    static std::unique_ptr<TextOutput> create(Origin origin) { return _built(_new_tag(std::move(origin))); }
};

} // namespace Vantrel::Grammars::DFG
