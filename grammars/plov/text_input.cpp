#include "grammars/plov/text_input.hpp"

#include "grammars/tag_values.hpp"

namespace Vantrel::Grammars::Plov {

using SDL::SDLTag;

const TagGrammar &TextInputBase::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .attribute("date-format", ValueType::string)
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
                                          .child(EagerTyping::child_rule(Occurs::at_most_once));
    return grammar;
}

void TextInputBase::set_headers(std::optional<bool> headers) { _set_attribute("headers", optional_value(headers)); }

void TextInputBase::set_delimiter(const std::optional<std::string> &delimiter) {
    _set_attribute("delimiter", optional_value(delimiter));
}

void TextInputBase::set_dict_file(const std::optional<std::string> &dict_file) {
    _set_attribute("dict-file", optional_value(dict_file));
}

void TextInputBase::set_limit_line_warnings(std::optional<std::int64_t> limit) {
    _set_value_child("limit-line-warnings", optional_value(limit));
}

void TextInputBase::set_limit_similar_values_warnings(std::optional<std::int64_t> limit) {
    _set_value_child("limit-similar-values-warnings", optional_value(limit));
}

void TextInputBase::set_limit_value_warnings(std::optional<std::int64_t> limit) {
    _set_value_child("limit-value-warnings", optional_value(limit));
}

const TagGrammar &TextInput::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value_list("paths", ValueType::string)
                                          .attribute("file-list", ValueType::string)
                                          .attribute("encoding", ValueType::string)
                                          .child(FilenameColumn::child_rule(Occurs::at_most_once))
                                          .child(ModifiedColumn::child_rule(Occurs::at_most_once));
    return grammar;
}

std::unique_ptr<TextInput> TextInput::create(const std::vector<std::string> &paths, const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    add_texts(tag, paths);
    return _built(std::move(tag));
}

void TextInput::set_file_list(const std::optional<std::string> &file_list) {
    _set_attribute("file-list", optional_value(file_list));
}

void TextInput::set_encoding(const std::optional<std::string> &encoding) {
    _set_attribute("encoding", optional_value(encoding));
}

const TagGrammar &TextInputInlineData::grammar() {
    static const TagGrammar grammar = TagGrammar().value("data-string", ValueType::string);
    return grammar;
}

std::unique_ptr<TextInputInlineData> TextInputInlineData::create(const std::string &data, const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    tag.add_value(text_value(data));
    return _built(std::move(tag));
}

const TagGrammar &TextInputInline::grammar() {
    static const TagGrammar grammar = TagGrammar().child(TextInputInlineData::child_rule(Occurs::exactly_once));
    return grammar;
}

std::unique_ptr<TextInputInline> TextInputInline::create(const std::string &data, const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    tag.add_child(TextInputInlineData::create(data)->release());
    return _built(std::move(tag));
}

} // namespace Vantrel::Grammars::Plov
