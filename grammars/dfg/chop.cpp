#include "grammars/dfg/chop.hpp"

#include "grammars/dfg/tag_edits.hpp"

namespace Vantrel::Grammars::DFG {

const TagGrammar &Chop::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value("input", ValueType::string)
                                          .attribute("delimiter", ValueType::string)
                                          .attribute("trim", ValueType::boolean)
                                          .attribute("quotes", ValueType::boolean)
                                          .child(ChopOutputColumn::child_rule(Occurs::exactly_once));
    return grammar;
}

void Chop::set_delimiter(const std::optional<std::string> &delimiter) {
    detail::set_attribute(_mutable_tag(), "delimiter", detail::string_value(delimiter));
}

void Chop::set_trim(const std::optional<bool> &trim) {
    detail::set_attribute(_mutable_tag(), "trim", detail::boolean_value(trim));
}

std::unique_ptr<Chop> Chop::create(Origin origin, const std::string &input, std::unique_ptr<ChopOutputColumn> &&output) {
    SDL::SDLTag tag = _new_tag(std::move(origin));
    tag.add_value(SDL::SDLValue(Origin(), input));
    tag.add_child(output->release());
    return _built(std::move(tag));
}

} // namespace Vantrel::Grammars::DFG
