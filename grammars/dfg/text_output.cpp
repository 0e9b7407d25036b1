#include "grammars/dfg/text_output.hpp"

#include "grammars/dfg/tag_edits.hpp"

namespace Vantrel::Grammars::DFG {

const TagGrammar &SplitFile::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .required_attribute("original-reference-path", ValueType::string)
                                          .value_child("filename-column", ValueType::string, Occurs::exactly_once)
                                          .value_child("filename-prefix", ValueType::string)
                                          .value_child("filename-suffix", ValueType::string);
    return grammar;
}

std::string SplitFile::filename_column() const { return detail::required_child_string(sdl(), "filename-column"); }
std::optional<std::string> SplitFile::filename_prefix() const { return detail::child_string(sdl(), "filename-prefix"); }
std::optional<std::string> SplitFile::filename_suffix() const { return detail::child_string(sdl(), "filename-suffix"); }

void SplitFile::set_filename_prefix(const std::optional<std::string> &prefix) {
    detail::set_value_child(_mutable_tag(), "filename-prefix", detail::string_value(prefix));
}

void SplitFile::set_filename_suffix(const std::optional<std::string> &suffix) {
    detail::set_value_child(_mutable_tag(), "filename-suffix", detail::string_value(suffix));
}

std::unique_ptr<SplitFile> SplitFile::create(const Origin &origin, const std::string &reference_path,
                                             const std::string &filename_column) {
    SDL::SDLTag tag = _new_tag(origin);
    tag.set_attribute(SDL::SDLAttribute(origin, "original-reference-path", SDL::SDLValue(Origin(), reference_path)));
    SDL::SDLTag column(origin, "filename-column");
    column.add_value(SDL::SDLValue(Origin(), filename_column));
    tag.add_child(std::move(column));
    return _built(std::move(tag));
}

const TagGrammar &TextOutput::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .optional_value("path", ValueType::string)
                                          .any_further_values()
                                          .child(SplitFile::child_rule(Occurs::at_most_once))
                                          .value_child("encoding", ValueType::string)
                                          .flag_child("no-headers")
                                          .value_child("delimiter", ValueType::string)
                                          .value_child("only-if-different", ValueType::boolean)
                                          .value_child("use-format", ValueType::boolean)
                                          .flag_child("append")
                                          .flag_child("no-quotes");
    return grammar;
}

std::optional<std::string> TextOutput::encoding() const { return detail::child_string(sdl(), "encoding"); }
std::optional<std::string> TextOutput::delimiter() const { return detail::child_string(sdl(), "delimiter"); }
std::optional<bool> TextOutput::only_if_different() const { return detail::child_boolean(sdl(), "only-if-different"); }
std::optional<bool> TextOutput::use_format() const { return detail::child_boolean(sdl(), "use-format"); }

void TextOutput::set_encoding(const std::optional<std::string> &encoding) {
    detail::set_value_child(_mutable_tag(), "encoding", detail::string_value(encoding));
}
void TextOutput::set_delimiter(const std::optional<std::string> &delimiter) {
    detail::set_value_child(_mutable_tag(), "delimiter", detail::string_value(delimiter));
}
void TextOutput::set_only_if_different(const std::optional<bool> &only) {
    detail::set_value_child(_mutable_tag(), "only-if-different", detail::boolean_value(only));
}
void TextOutput::set_use_format(const std::optional<bool> &use) {
    detail::set_value_child(_mutable_tag(), "use-format", detail::boolean_value(use));
}
void TextOutput::set_no_headers(bool no_headers) { detail::set_flag_child(_mutable_tag(), "no-headers", no_headers); }
void TextOutput::set_append(bool append) { detail::set_flag_child(_mutable_tag(), "append", append); }
void TextOutput::set_no_quotes(bool no_quotes) { detail::set_flag_child(_mutable_tag(), "no-quotes", no_quotes); }

} // namespace Vantrel::Grammars::DFG
