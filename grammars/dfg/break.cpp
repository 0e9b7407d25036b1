#include "grammars/dfg/break.hpp"

#include "grammars/dfg/tag_edits.hpp"

namespace Vantrel::Grammars::DFG {

const TagGrammar &ApplyBreaks::grammar() {
    static const TagGrammar grammar = TagGrammar().value("input", ValueType::integer);
    return grammar;
}

std::unique_ptr<ApplyBreaks> ApplyBreaks::create(Origin origin, const std::int64_t &input) {
    SDL::SDLTag tag = _new_tag(std::move(origin));
    tag.add_value(SDL::SDLValue(Origin(), input));
    return _built(std::move(tag));
}

const TagGrammar &BreakColumn::grammar() {
    static const TagGrammar grammar = TagGrammar().value("name", ValueType::string);
    return grammar;
}

std::unique_ptr<BreakColumn> BreakColumn::create(const std::string &name) {
    SDL::SDLTag tag = _new_tag();
    tag.add_value(SDL::SDLValue(Origin(), name));
    return _built(std::move(tag));
}

const TagGrammar &Break::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .child(BreakColumn::child_rule(Occurs::at_least_once))
                                          .child(BreakFirstColumn::child_rule(Occurs::at_most_once))
                                          .child(BreakLastColumn::child_rule(Occurs::at_most_once))
                                          .child(BreakIndexColumn::child_rule(Occurs::at_most_once))
                                          .child(BreakLevelColumn::child_rule(Occurs::at_most_once));
    return grammar;
}

std::vector<std::unique_ptr<BreakColumn>> Break::break_column() const {
    std::vector<std::unique_ptr<BreakColumn>> ret = _children_of<BreakColumn>();
    VANTREL_ASSERT(!ret.empty());
    return ret;
}

std::unique_ptr<Break> Break::create(Origin origin, std::vector<std::unique_ptr<BreakColumn>> columns) {
    SDL::SDLTag tag = _new_tag(std::move(origin));
    detail::append_released(tag, columns);
    return _built(std::move(tag));
}

} // namespace Vantrel::Grammars::DFG
