#include "grammars/plov/osprel_input.hpp"

#include "grammars/tag_values.hpp"

namespace Vantrel::Grammars::Plov {

const TagGrammar &OsprelInput::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value("path", ValueType::string)
                                          .child(ParameterProvision::child_rule())
                                          .child(InputOperation::child_rule("input operation"));
    return grammar;
}

std::unique_ptr<OsprelInput> OsprelInput::create(const std::string &path, const Origin &origin) {
    SDL::SDLTag tag = _new_tag(origin);
    tag.add_value(text_value(path));
    return _built(std::move(tag));
}

} // namespace Vantrel::Grammars::Plov
