#include "grammars/parameter_declaration.hpp"

#include "grammars/parameter_provision.hpp"

namespace Vantrel::Grammars {

using SDL::SDLAttribute;
using SDL::SDLTag;
using SDL::SDLValue;

std::unique_ptr<ParameterDefaultAllValues> ParameterDefaultAllValues::create(const Origin &origin) {
    return _built(_new_tag(origin));
}

const TagGrammar &ParameterDefaultUserProperty::grammar() {
    static const TagGrammar grammar = TagGrammar().value("name", ValueType::string);
    return grammar;
}

std::unique_ptr<ParameterDefaultUserProperty> ParameterDefaultUserProperty::create(const Origin &origin,
                                                                                   const std::string &name) {
    SDLTag tag = _new_tag(origin);
    tag.add_value(SDLValue(Origin(), name));
    return _built(std::move(tag));
}

const TagGrammar &ParameterDefaultValues::grammar() {
    static const TagGrammar grammar =
        TagGrammar().value_list("values", ValueType::string).attribute("null", ValueType::boolean);
    return grammar;
}

void ParameterDefaultValues::add_value(const std::string &value) {
    _mutable_tag().add_value(SDLValue(Origin(), value));
}

void ParameterDefaultValues::set_null(std::optional<bool> null) {
    if (null)
        _mutable_tag().set_attribute(SDLAttribute("null", SDLValue(Origin(), *null)));
    else
        _mutable_tag().remove_attribute("null");
}

std::unique_ptr<ParameterDefaultValues> ParameterDefaultValues::create(const Origin &origin) {
    return _built(_new_tag(origin));
}

const TagGrammar &ParameterDeclaration::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value("name", ValueType::string)
                                          .attribute("default", ValueType::string)
                                          .attribute("selection", ValueType::boolean)
                                          .child(ParameterDefault::child_rule("default-values", Occurs::at_most_once));
    return grammar;
}

std::unique_ptr<ParameterDeclaration> ParameterDeclaration::create(const Origin &origin, const std::string &name) {
    SDLTag tag = _new_tag(origin);
    tag.add_value(SDLValue(Origin(), name));
    return _built(std::move(tag));
}

std::vector<std::unique_ptr<ParameterDeclaration>> TagBase::parameter_declarations() const {
    return _children_of<ParameterDeclaration>();
}

std::vector<std::unique_ptr<ParameterProvision>> TagBase::parameter_provisions() const {
    return _children_of<ParameterProvision>();
}

void TagBase::set_pass_parameters(std::vector<std::unique_ptr<ParameterProvision>> provisions) {
    _set_children(std::move(provisions));
}

} // namespace Vantrel::Grammars
