#include "grammars/dfg/set_properties.hpp"

#include "grammars/dfg/tag_edits.hpp"
#include "grammars/property.hpp"

namespace Vantrel::Grammars::DFG {

const TagGrammar &SetProperties::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .child(CustomProperty::child_rule())
                                          .child(Property::child_rule())
                                          .child(SetPropertiesColumnSpec::child_rule());
    return grammar;
}

void SetProperties::add_property(const std::string &name, const SDL::SDLValue &value) {
    detail::add_released(_mutable_tag(), &Property::is_keyword, Property::create(name, value));
}

} // namespace Vantrel::Grammars::DFG
