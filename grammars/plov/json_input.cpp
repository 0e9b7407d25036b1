#include "grammars/plov/json_input.hpp"

#include "grammars/tag_values.hpp"

namespace Vantrel::Grammars::Plov {

const TagGrammar &JsonInputColumn::grammar() {
    static const TagGrammar grammar = TagGrammar().attribute("key", ValueType::string);
    return grammar;
}

const TagGrammar &JsonInput::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value("path", ValueType::string)
                                          .attribute("parent", ValueType::string)
                                          .attribute("single-row-object", ValueType::boolean)
                                          .attribute("trim", ValueType::boolean)
                                          .child(JsonInputColumn::child_rule())
                                          .child(DropKey::child_rule())
                                          .child(JsonIdColumn::child_rule(Occurs::at_most_once))
                                          .child(DropId::child_rule(Occurs::at_most_once))
                                          .child(IncludeOtherColumns::child_rule(Occurs::at_most_once))
                                          .child(FilenameColumn::child_rule(Occurs::at_most_once))
                                          .child(ModifiedColumn::child_rule(Occurs::at_most_once));
    return grammar;
}

std::unique_ptr<JsonInput> JsonInput::create(const std::string &path, const Origin &origin) {
    SDL::SDLTag tag = _new_tag(origin);
    tag.add_value(text_value(path));
    return _built(std::move(tag));
}

} // namespace Vantrel::Grammars::Plov
