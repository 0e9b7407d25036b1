#include "grammars/parameter_provision.hpp"

namespace Vantrel::Grammars {

using SDL::SDLAttribute;
using SDL::SDLTag;
using SDL::SDLValue;

namespace {

void set_null_attribute(SDLTag &tag, std::optional<bool> null) {
    if (null)
        tag.set_attribute(SDLAttribute("null", SDLValue(Origin(), *null)));
    else
        tag.remove_attribute("null");
}

} // namespace

std::unique_ptr<ParameterValuesAllValues> ParameterValuesAllValues::create() { return _built(_new_tag()); }

std::unique_ptr<ParameterValuesAllValues> ParameterValuesAllValues::create(const Origin &origin) {
    return _built(_new_tag(origin));
}

const TagGrammar &ParameterValuesExtended::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value_list("values", ValueType::any)
                                          .required_attribute("type", ValueType::string)
                                          .attribute("null", ValueType::boolean);
    return grammar;
}

void ParameterValuesExtended::add_value(const SDLValue &value) { _mutable_tag().add_value(value); }

void ParameterValuesExtended::set_null(std::optional<bool> null) { set_null_attribute(_mutable_tag(), null); }

std::unique_ptr<ParameterValuesExtended> ParameterValuesExtended::create(const Origin &origin, const std::string &type) {
    SDLTag tag = _new_tag(origin);
    tag.set_attribute(SDLAttribute("type", SDLValue(Origin(), type)));
    return _built(std::move(tag));
}

const TagGrammar &ParameterValuesSimple::grammar() {
    static const TagGrammar grammar =
        TagGrammar().value_list("values", ValueType::string).attribute("null", ValueType::boolean);
    return grammar;
}

void ParameterValuesSimple::set_values(std::vector<std::string> values) {
    // The tag handle offers no removal of values; the shared record is changed directly, so
    // every view sees the new values.
    _mutable_tag().data()->values.clear();
    for (std::string &value : values) _mutable_tag().add_value(SDLValue(Origin(), value));
    values.clear();
}

void ParameterValuesSimple::set_null(std::optional<bool> null) { set_null_attribute(_mutable_tag(), null); }

std::unique_ptr<ParameterValuesSimple> ParameterValuesSimple::create() { return _built(_new_tag()); }

std::unique_ptr<ParameterValuesSimple> ParameterValuesSimple::create(const Origin &origin) {
    return _built(_new_tag(origin));
}

const TagGrammar &ParameterProvision::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value("name", ValueType::string)
                                          .optional_value("value-deprecated", ValueType::string)
                                          .any_further_values()
                                          .child(ParameterValues::child_rule("values", Occurs::at_most_once));
    return grammar;
}

std::unique_ptr<ParameterProvision> ParameterProvision::create(const std::string &name) {
    return create(Origin(), name);
}

std::unique_ptr<ParameterProvision> ParameterProvision::create(const Origin &origin, const std::string &name) {
    SDLTag tag = _new_tag(origin);
    tag.add_value(SDLValue(Origin(), name));
    return _built(std::move(tag));
}

} // namespace Vantrel::Grammars
