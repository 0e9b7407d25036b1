#include "grammars/dfg/expand.hpp"

#include "grammars/dfg/tag_edits.hpp"

namespace Vantrel::Grammars::DFG {

const TagGrammar &Expand::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value_child("start-column", ValueType::string, Occurs::exactly_once)
                                          .value_child("end-column", ValueType::string, Occurs::exactly_once)
                                          .child(ExpandOutputColumn::child_rule(Occurs::exactly_once));
    return grammar;
}

std::string Expand::start_column() const { return detail::required_child_string(sdl(), "start-column"); }

std::string Expand::end_column() const { return detail::required_child_string(sdl(), "end-column"); }

std::unique_ptr<Expand> Expand::create(Origin origin, const std::string &start, const std::string &end,
                                       std::unique_ptr<ExpandOutputColumn> output) {
    SDL::SDLTag tag = _new_tag(origin);
    SDL::SDLTag start_child(origin, "start-column");
    start_child.add_value(SDL::SDLValue(Origin(), start));
    tag.add_child(std::move(start_child));
    SDL::SDLTag end_child(origin, "end-column");
    end_child.add_value(SDL::SDLValue(Origin(), end));
    tag.add_child(std::move(end_child));
    tag.add_child(output->release());
    return _built(std::move(tag));
}

} // namespace Vantrel::Grammars::DFG
