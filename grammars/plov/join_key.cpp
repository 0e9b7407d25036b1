#include "grammars/plov/join_key.hpp"

#include "grammars/tag_values.hpp"

namespace Vantrel::Grammars::Plov {

using SDL::SDLTag;

namespace {

// One required string value, "name", and nothing else.
const TagGrammar &name_only_grammar() {
    static const TagGrammar grammar = TagGrammar().value("name", ValueType::string);
    return grammar;
}

SDLTag named_tag(const std::string &keyword, const std::string &name, const Origin &origin) {
    SDLTag tag(origin, keyword);
    tag.add_value(text_value(name));
    return tag;
}

} // namespace

JoinKeyColumns join_key_columns(const std::vector<std::string> &names, const Origin &origin) {
    if (names.empty()) throw VantrelError(origin, "Must specify a column in a join key.");
    if (names.size() > 3) throw VantrelError(origin, "Cannot specify more than 3 columns in a join key.");
    const std::string &left = names[0];
    const std::string &right = names.size() > 1 ? names[1] : left;
    const std::string &result = names.size() > 2 ? names[2] : right;
    return JoinKeyColumns{left, right, result};
}

const TagGrammar &JoinKey::grammar() {
    // At least one name: the first position is required, the rest is a list.
    static const TagGrammar grammar =
        TagGrammar().value("columns", ValueType::string).value_list("columns", ValueType::string);
    return grammar;
}

std::vector<std::string> JoinKey::columns(const ParameterContext &context) const {
    std::vector<std::string> ret = _texts(0, context);
    VANTREL_ASSERT(!ret.empty());
    return ret;
}

std::unique_ptr<JoinKey> JoinKey::create(const std::vector<std::string> &columns, const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    add_texts(tag, columns);
    return _built(std::move(tag));
}

const TagGrammar &KeepColumn::grammar() { return name_only_grammar(); }

std::unique_ptr<KeepColumn> KeepColumn::create(const std::string &name, const Origin &origin) {
    return _built(named_tag(keyword, name, origin));
}

const TagGrammar &WindowLookupColumn::grammar() { return name_only_grammar(); }

namespace {

void check_window_lookup_column_name(const SDLTag &tag) {
    if (tag.name() != WindowLookupColumn::keyword)
        throw SDLError(tag.origin(), Messages::invalid_family_tag_message(
                                         tag.name(), {WindowLookupColumn::keyword, LookupColumn::keyword}));
}

} // namespace

std::unique_ptr<WindowLookupColumn> WindowLookupColumn::from_tag(const SDLTag &tag) {
    check_window_lookup_column_name(tag);
    return std::make_unique<WindowLookupColumn>(tag);
}

std::unique_ptr<WindowLookupColumn> WindowLookupColumn::from_tag(SDLTag &&tag) {
    check_window_lookup_column_name(tag);
    return std::make_unique<WindowLookupColumn>(std::move(tag), TagBase::TakeOwnership{});
}

std::unique_ptr<WindowLookupColumn> WindowLookupColumn::create(const std::string &name, const Origin &origin) {
    return _built(named_tag(keyword, name, origin));
}

const TagGrammar &LookupColumn::grammar() {
    static const TagGrammar grammar = TagGrammar().attribute("suggested-dimension", ValueType::boolean);
    return grammar;
}

std::unique_ptr<LookupColumn> LookupColumn::create(const std::string &name, std::optional<bool> suggested_dimension,
                                                   const Origin &origin) {
    SDLTag tag = named_tag(keyword, name, origin);
    if (suggested_dimension)
        tag.set_attribute(SDL::SDLAttribute("suggested-dimension", SDL::SDLValue(Origin(), *suggested_dimension)));
    return _built(std::move(tag));
}

} // namespace Vantrel::Grammars::Plov
