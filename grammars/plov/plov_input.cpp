#include "grammars/plov/plov_input.hpp"

namespace Vantrel::Grammars::Plov {

const TagGrammar &PlovInput::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .optional_value("path", ValueType::string)
                                          .any_further_values()
                                          .child(ParameterProvision::child_rule())
                                          .child(Plov::child_rule(Occurs::at_most_once));
    return grammar;
}

std::unique_ptr<PlovInput> PlovInput::create(const Origin &origin) { return _built(_new_tag(origin)); }

} // namespace Vantrel::Grammars::Plov
