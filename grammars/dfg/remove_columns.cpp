#include "grammars/dfg/remove_columns.hpp"

#include "grammars/dfg/tag_edits.hpp"

namespace Vantrel::Grammars::DFG {

const TagGrammar &RemoveColumn::grammar() {
    static const TagGrammar grammar = TagGrammar().value("name", ValueType::string);
    return grammar;
}

std::unique_ptr<RemoveColumn> RemoveColumn::create(Origin origin, const std::string &name) {
    SDL::SDLTag tag = _new_tag(std::move(origin));
    tag.add_value(SDL::SDLValue(Origin(), name));
    return _built(std::move(tag));
}

const TagGrammar &RemoveColumns::grammar() {
    static const TagGrammar grammar = TagGrammar().child(RemoveColumn::child_rule(Occurs::at_least_once));
    return grammar;
}

std::vector<std::unique_ptr<RemoveColumn>> RemoveColumns::columns() const {
    std::vector<std::unique_ptr<RemoveColumn>> ret = _children_of<RemoveColumn>();
    VANTREL_ASSERT(!ret.empty());
    return ret;
}

std::unique_ptr<RemoveColumns> RemoveColumns::create(Origin origin, std::vector<std::unique_ptr<RemoveColumn>> columns) {
    SDL::SDLTag tag = _new_tag(std::move(origin));
    detail::append_released(tag, columns);
    return _built(std::move(tag));
}

} // namespace Vantrel::Grammars::DFG
