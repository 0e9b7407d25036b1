#include "grammars/dfg/text_input.hpp"

#include "grammars/dfg/column_set.hpp"
#include "grammars/dfg/eager_typing.hpp"
#include "grammars/dfg/input_column.hpp"
#include "grammars/dfg/tag_edits.hpp"
#include "grammars/tag_values.hpp"

namespace Vantrel::Grammars::DFG {

const TagGrammar &TextInputBase::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .attribute("headers", ValueType::boolean)
                                          .attribute("quotes", ValueType::boolean)
                                          .attribute("delimiter", ValueType::string)
                                          .attribute("trim", ValueType::boolean)
                                          .attribute("dict-file", ValueType::string)
                                          .child(InputColumn::child_rule())
                                          .child(DropColumn::child_rule())
                                          .child(IncludeOtherColumns::child_rule(Occurs::at_most_once))
                                          .value_child("limit-similar-values-warnings", ValueType::integer)
                                          .value_child("limit-line-warnings", ValueType::integer)
                                          .value_child("limit-value-warnings", ValueType::integer)
                                          .child(EagerTyping::child_rule(Occurs::at_most_once))
                                          .value_child("similar-values-warning", ValueType::boolean)
                                          .value_child("date-range-warning", ValueType::boolean);
    return grammar;
}

std::vector<std::unique_ptr<InputColumn>> TextInputBase::columns() const { return _children_of<InputColumn>(); }

std::optional<std::int64_t> TextInputBase::limit_similar_values_warnings() const {
    return detail::child_integer(sdl(), "limit-similar-values-warnings");
}
std::optional<std::int64_t> TextInputBase::limit_line_warnings() const {
    return detail::child_integer(sdl(), "limit-line-warnings");
}
std::optional<std::int64_t> TextInputBase::limit_value_warnings() const {
    return detail::child_integer(sdl(), "limit-value-warnings");
}

void TextInputBase::set_headers(const std::optional<bool> &headers) {
    detail::set_attribute(_mutable_tag(), "headers", detail::boolean_value(headers));
}
void TextInputBase::set_delimiter(const std::optional<std::string> &delimiter) {
    detail::set_attribute(_mutable_tag(), "delimiter", detail::string_value(delimiter));
}
void TextInputBase::set_dict_file(const std::optional<std::string> &path) {
    detail::set_attribute(_mutable_tag(), "dict-file", detail::string_value(path));
}
void TextInputBase::set_limit_similar_values_warnings(const std::optional<std::int64_t> &limit) {
    detail::set_value_child(_mutable_tag(), "limit-similar-values-warnings", detail::integer_value(limit));
}
void TextInputBase::set_limit_value_warnings(const std::optional<std::int64_t> &limit) {
    detail::set_value_child(_mutable_tag(), "limit-value-warnings", detail::integer_value(limit));
}

const TagGrammar &TextInput::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value("paths", ValueType::string)
                                          .value_list("paths", ValueType::string)
                                          .attribute("encoding", ValueType::string)
                                          .child(FilenameColumn::child_rule(Occurs::at_most_once))
                                          .child(ModifiedColumn::child_rule(Occurs::at_most_once));
    return grammar;
}

std::vector<std::string> TextInput::paths() const { return detail::value_texts(sdl()); }
std::unique_ptr<FilenameColumn> TextInput::filename_column() const { return _first_child<FilenameColumn>(); }
std::unique_ptr<ModifiedColumn> TextInput::modified_column() const { return _first_child<ModifiedColumn>(); }
void TextInput::set_filename_column(std::unique_ptr<FilenameColumn> column) { _set_single_child(column); }
void TextInput::set_modified_column(std::unique_ptr<ModifiedColumn> column) { _set_single_child(column); }

std::unique_ptr<TextInput> TextInput::create(Origin origin, std::vector<std::string> paths) {
    SDL::SDLTag tag = _new_tag(std::move(origin));
    add_texts(tag, paths);
    return _built(std::move(tag));
}

const TagGrammar &TextInputInlineData::grammar() {
    static const TagGrammar grammar = TagGrammar().value("data-string", ValueType::string);
    return grammar;
}

std::unique_ptr<TextInputInlineData> TextInputInlineData::create(Origin origin, const std::string &text) {
    SDL::SDLTag tag = _new_tag(std::move(origin));
    tag.add_value(text_value(text));
    return _built(std::move(tag));
}

const TagGrammar &TextInputInline::grammar() {
    static const TagGrammar grammar = TagGrammar().child(TextInputInlineData::child_rule(Occurs::exactly_once));
    return grammar;
}

std::unique_ptr<TextInputInline> TextInputInline::create(Origin origin, std::unique_ptr<TextInputInlineData> &&data) {
    SDL::SDLTag tag = _new_tag(std::move(origin));
    tag.add_child(data->release());
    return _built(std::move(tag));
}

} // namespace Vantrel::Grammars::DFG
