#include "grammars/quickviewer/quickview_command.hpp"

namespace Vantrel::Grammars::Quickviewer {

using SDL::SDLAttribute;
using SDL::SDLTag;
using SDL::SDLValue;

// ---- value lists

const TagGrammar &ValuesCommandTyped::grammar() {
    // No check looks at the values: each keeps its own type.
    static const TagGrammar grammar =
        TagGrammar().value_list("values", ValueType::any).required_attribute("type", ValueType::string);
    return grammar;
}

std::unique_ptr<ValuesCommandTyped> ValuesCommandTyped::create(const std::string &type) {
    SDLTag tag = _new_tag();
    tag.set_attribute(SDLAttribute(Origin(), "type", SDLValue(Origin(), type)));
    return _built(std::move(tag));
}

const TagGrammar &ValuesCommandUntyped::grammar() {
    static const TagGrammar grammar = TagGrammar().value_list("values", ValueType::string);
    return grammar;
}

// ---- commands

const TagGrammar &Command::grammar() {
    static const TagGrammar grammar =
        TagGrammar().value("name", ValueType::string).required_attribute("force", ValueType::boolean);
    return grammar;
}

bool Command::force() const { return _required_boolean_attribute("force"); }

template <class D>
std::unique_ptr<D> CommandWithLists<D>::create(Origin origin, const std::string &name, const bool &force) {
    SDLTag tag = TagClass<D, Command>::_new_tag(std::move(origin));
    tag.add_value(SDLValue(Origin(), name));
    // The attribute entry takes the tag's origin, its value the empty one.
    tag.set_attribute(SDLAttribute(tag.origin(), "force", SDLValue(Origin(), force)));
    return TagClass<D, Command>::_built(std::move(tag));
}

template class CommandWithLists<RangeCommand>;
template class CommandWithLists<ValuesCommand>;

const TagGrammar &LastValueCommand::grammar() {
    static const TagGrammar grammar = TagGrammar().attribute("offset", ValueType::integer);
    return grammar;
}

const TagGrammar &RangeCommand::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .child(ValuesCommandTyped::child_rule(Occurs::at_most_once))
                                          .child(ValuesCommandUntyped::child_rule(Occurs::at_most_once));
    return grammar;
}

const TagGrammar &ValuesCommand::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .attribute("include-null", ValueType::boolean)
                                          .attribute("include-unknown", ValueType::boolean)
                                          .child(ValuesCommandTyped::child_rule(Occurs::at_most_once))
                                          .child(ValuesCommandUntyped::child_rule(Occurs::at_most_once));
    return grammar;
}

// ---- default selections

const TagGrammar &DefaultIndexedValue::grammar() {
    static const TagGrammar grammar = TagGrammar().attribute("offset", ValueType::integer);
    return grammar;
}

const TagGrammar &DefaultRange::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value_list("values", ValueType::string)
                                          .child(ValuesCommandTyped::child_rule(Occurs::at_most_once));
    return grammar;
}

const TagGrammar &DefaultValues::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value_list("values", ValueType::string)
                                          .attribute("include-null", ValueType::boolean)
                                          .child(ValuesCommandTyped::child_rule(Occurs::at_most_once));
    return grammar;
}

} // namespace Vantrel::Grammars::Quickviewer
