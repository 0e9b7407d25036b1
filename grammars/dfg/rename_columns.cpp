#include "grammars/dfg/rename_columns.hpp"

#include "grammars/dfg/tag_edits.hpp"

namespace Vantrel::Grammars::DFG {

const TagGrammar &RenameColumn::grammar() {
    static const TagGrammar grammar =
        TagGrammar().required_attribute("from", ValueType::string).required_attribute("to", ValueType::string);
    return grammar;
}

std::unique_ptr<RenameColumn> RenameColumn::create(Origin origin, const std::string &from, const std::string &to) {
    SDL::SDLTag tag = _new_tag(origin);
    tag.set_attribute(SDL::SDLAttribute(origin, "from", SDL::SDLValue(Origin(), from)));
    tag.set_attribute(SDL::SDLAttribute(origin, "to", SDL::SDLValue(Origin(), to)));
    return _built(std::move(tag));
}

const TagGrammar &RenameColumns::grammar() {
    static const TagGrammar grammar = TagGrammar().child(RenameColumn::child_rule(Occurs::at_least_once));
    return grammar;
}

std::vector<std::unique_ptr<RenameColumn>> RenameColumns::columns() const {
    std::vector<std::unique_ptr<RenameColumn>> ret = _children_of<RenameColumn>();
    VANTREL_ASSERT(!ret.empty());
    return ret;
}

std::unique_ptr<RenameColumns> RenameColumns::create(Origin origin, std::vector<std::unique_ptr<RenameColumn>> columns) {
    SDL::SDLTag tag = _new_tag(std::move(origin));
    detail::append_released(tag, columns);
    return _built(std::move(tag));
}

} // namespace Vantrel::Grammars::DFG
