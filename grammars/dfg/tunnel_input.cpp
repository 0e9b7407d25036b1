#include "grammars/dfg/tunnel_input.hpp"

#include "grammars/dfg/column_set.hpp"
#include "grammars/dfg/input_column.hpp"
#include "grammars/dfg/tag_edits.hpp"
#include "grammars/parameter_provision.hpp"
#include "grammars/tag_values.hpp"

namespace Vantrel::Grammars::DFG {

const TagGrammar &TunnelInput::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value("path", ValueType::string)
                                          .attribute("trim", ValueType::boolean)
                                          .child(ParameterProvision::child_rule())
                                          .child(InputColumn::child_rule())
                                          .child(IncludeOtherColumns::child_rule(Occurs::at_most_once))
                                          .value_child("stale-after", ValueType::integer);
    return grammar;
}

std::vector<std::unique_ptr<InputColumn>> TunnelInput::columns() const { return _children_of<InputColumn>(); }

std::optional<std::int64_t> TunnelInput::stale_after() const { return detail::child_integer(sdl(), "stale-after"); }

void TunnelInput::add_column(std::unique_ptr<InputColumn> column) { _add_child(std::move(column)); }

void TunnelInput::set_stale_after(const std::optional<std::int64_t> &seconds) {
    detail::set_value_child(_mutable_tag(), "stale-after", detail::integer_value(seconds));
}

std::unique_ptr<TunnelInput> TunnelInput::create(Origin origin, const std::string &path) {
    SDL::SDLTag tag = _new_tag(std::move(origin));
    tag.add_value(text_value(path));
    return _built(std::move(tag));
}

} // namespace Vantrel::Grammars::DFG
