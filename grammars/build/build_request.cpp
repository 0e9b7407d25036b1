#include "grammars/build/build_request.hpp"

#include "grammars/tag_values.hpp"

namespace Vantrel::Grammars::Build {

using SDL::SDLTag;

// ---- single-value tags

const TagGrammar &CacheDirectory::grammar() {
    static const TagGrammar grammar = TagGrammar().value("cache-directory", ValueType::string);
    return grammar;
}

const TagGrammar &Description::grammar() {
    static const TagGrammar grammar = TagGrammar().value("description", ValueType::string);
    return grammar;
}

const TagGrammar &ExtractTime::grammar() {
    static const TagGrammar grammar = TagGrammar().value("extract-time", ValueType::string);
    return grammar;
}

const TagGrammar &LimitRows::grammar() {
    static const TagGrammar grammar = TagGrammar().value("limit-rows", ValueType::integer);
    return grammar;
}

const TagGrammar &Locale::grammar() {
    static const TagGrammar grammar = TagGrammar().value("locale", ValueType::string);
    return grammar;
}

std::unique_ptr<Locale> Locale::create(const std::string &locale) {
    SDLTag tag = _new_tag();
    tag.add_value(text_value(locale));
    return _built(std::move(tag));
}

const TagGrammar &Output::grammar() {
    static const TagGrammar grammar =
        TagGrammar().value("path", ValueType::string).attribute("name", ValueType::string);
    return grammar;
}

std::unique_ptr<Output> Output::create(const std::string &path) {
    SDLTag tag = _new_tag();
    tag.add_value(text_value(path));
    return _built(std::move(tag));
}

// ---- layout data

const TagGrammar &LayoutNode::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .required_attribute("name", ValueType::string)
                                          .required_attribute("position", ValueType::string);
    return grammar;
}

const TagGrammar &LayoutData::grammar() {
    static const TagGrammar grammar = TagGrammar().child(LayoutNode::child_rule());
    return grammar;
}

// ---- build

const TagGrammar &Build::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .child(ParameterDeclaration::child_rule())
                                          .child(Plov::DataInput::child_rule("inputs", Occurs::at_least_once))
                                          .child(Locale::child_rule(Occurs::at_most_once))
                                          .child(Description::child_rule(Occurs::at_most_once))
                                          .child(ExtractTime::child_rule(Occurs::at_most_once))
                                          .child(Property::child_rule())
                                          .child(CustomProperty::child_rule())
                                          .child(Plov::InputOperation::child_rule("input operation"))
                                          .child(Output::child_rule(Occurs::exactly_once))
                                          .child(Plov::ConfigOperation::child_rule("calendar"))
                                          .child(Plov::DefaultCalendarOperation::child_rule(Occurs::at_most_once))
                                          .child(LayoutData::child_rule(Occurs::at_most_once));
    return grammar;
}

std::vector<std::unique_ptr<Plov::DataInput>> Build::inputs() const {
    std::vector<std::unique_ptr<Plov::DataInput>> ret = _children_of<Plov::DataInput>();
    VANTREL_ASSERT(!ret.empty());
    return ret;
}

std::unique_ptr<Build> Build::create(Origin origin, std::vector<std::unique_ptr<Plov::DataInput>> inputs,
                                     std::unique_ptr<Output> &&output) {
    SDLTag tag = _new_tag(std::move(origin));
    for (std::unique_ptr<Plov::DataInput> &input : inputs) tag.add_child(input->release());
    tag.add_child(output->release());
    // The inputs' objects (views of the new children by now) go with the vector.
    inputs.clear();
    return _built(std::move(tag));
}

// ---- build request

const TagGrammar &BuildRequest::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value_child("reference-path", ValueType::string, Occurs::at_most_once)
                                          .child(ParameterProvision::child_rule())
                                          .child(Build::child_rule(Occurs::exactly_once))
                                          .child(LimitRows::child_rule(Occurs::at_most_once))
                                          .child(CacheDirectory::child_rule(Occurs::at_most_once));
    return grammar;
}

void BuildRequest::set_reference_path(const std::optional<std::string> &reference_path) {
    _set_value_child("reference-path", optional_value(reference_path));
}

std::unique_ptr<BuildRequest> BuildRequest::create(Origin origin, std::unique_ptr<Build> &&build) {
    SDLTag tag = _new_tag(std::move(origin));
    tag.add_child(build->release());
    return _built(std::move(tag));
}

} // namespace Vantrel::Grammars::Build
