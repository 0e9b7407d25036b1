#include "grammars/plov/tunnel_input.hpp"

#include "grammars/tag_values.hpp"

namespace Vantrel::Grammars::Plov {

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

std::unique_ptr<TunnelInput> TunnelInput::create(const std::string &path, const Origin &origin) {
    SDL::SDLTag tag = _new_tag(origin);
    tag.add_value(text_value(path));
    return _built(std::move(tag));
}

void TunnelInput::set_stale_after(std::optional<std::int64_t> seconds) {
    _set_value_child("stale-after", optional_value(seconds));
}

} // namespace Vantrel::Grammars::Plov
