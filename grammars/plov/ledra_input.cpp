#include "grammars/plov/ledra_input.hpp"

#include "grammars/tag_values.hpp"

namespace Vantrel::Grammars::Plov {

const TagGrammar &LedraInput::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value_list("paths", ValueType::string)
                                          .attribute("file-list", ValueType::string)
                                          .child(FilenameColumn::child_rule(Occurs::at_most_once))
                                          .child(ModifiedColumn::child_rule(Occurs::at_most_once));
    return grammar;
}

std::unique_ptr<LedraInput> LedraInput::from_tag(SDL::SDLTag &&tag) {
    if (tag.name() == LedraInputDeprecated::keyword) return LedraInputDeprecated::cast_exact(std::move(tag));
    return cast_exact(std::move(tag));
}

std::unique_ptr<LedraInput> LedraInput::create(const std::vector<std::string> &paths, const Origin &origin) {
    SDL::SDLTag tag = _new_tag(origin);
    add_texts(tag, paths);
    return _built(std::move(tag));
}

void LedraInput::set_file_list(const std::optional<std::string> &file_list) {
    _set_attribute("file-list", optional_value(file_list));
}

const TagGrammar &LedraInputDeprecated::grammar() {
    static const TagGrammar grammar = TagGrammar().deprecated();
    return grammar;
}

const TagGrammar &ConsolidateInput::grammar() {
    static const TagGrammar grammar = TagGrammar().child(DataInput::child_rule("input"));
    return grammar;
}

std::unique_ptr<ConsolidateInput> ConsolidateInput::create(const Origin &origin) { return _built(_new_tag(origin)); }

} // namespace Vantrel::Grammars::Plov
