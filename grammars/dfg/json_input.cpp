#include "grammars/dfg/json_input.hpp"

#include "grammars/dfg/column_set.hpp"
#include "grammars/dfg/tag_edits.hpp"
#include "grammars/tag_values.hpp"

namespace Vantrel::Grammars::DFG {

const TagGrammar &JsonInputColumn::grammar() {
    static const TagGrammar grammar = TagGrammar().attribute("key", ValueType::string);
    return grammar;
}

const TagGrammar &JsonInput::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value("paths", ValueType::string)
                                          .value_list("paths", ValueType::string)
                                          .attribute("parent", ValueType::string)
                                          .attribute("single-row-object", ValueType::boolean)
                                          .attribute("trim", ValueType::boolean)
                                          .child(JsonInputColumn::child_rule())
                                          .child(DropKey::child_rule())
                                          .child(JsonIdColumn::child_rule(Occurs::at_most_once))
                                          .child(DropId::child_rule(Occurs::at_most_once))
                                          .child(IncludeOtherColumns::child_rule(Occurs::at_most_once))
                                          .child(FilenameColumn::child_rule(Occurs::at_most_once))
                                          .child(ModifiedColumn::child_rule(Occurs::at_most_once))
                                          .value_child("similar-values-warning", ValueType::boolean)
                                          .value_child("date-range-warning", ValueType::boolean);
    return grammar;
}

std::vector<std::string> JsonInput::paths() const { return detail::value_texts(sdl()); }

std::vector<std::unique_ptr<DropKey>> JsonInput::drop_keys() const { return _children_of<DropKey>(); }
std::unique_ptr<DropId> JsonInput::drop_id() const { return _first_child<DropId>(); }
std::unique_ptr<FilenameColumn> JsonInput::filename_column() const { return _first_child<FilenameColumn>(); }
std::unique_ptr<ModifiedColumn> JsonInput::modified_column() const { return _first_child<ModifiedColumn>(); }

void JsonInput::set_drop_id(std::unique_ptr<DropId> drop) { _set_single_child(drop); }

std::unique_ptr<JsonInput> JsonInput::create(Origin origin, std::vector<std::string> paths) {
    SDL::SDLTag tag = _new_tag(std::move(origin));
    add_texts(tag, paths);
    return _built(std::move(tag));
}

} // namespace Vantrel::Grammars::DFG
