#include "grammars/plov/input_column.hpp"

#include "grammars/parameter_context.hpp"
#include "grammars/tag_values.hpp"

namespace Vantrel::Grammars::Plov {

using SDL::SDLTag;
using SDL::SDLValue;

namespace {

struct AttributeType {
    const char *name;
    ValueType type;
};

// The common attributes with their types, in the order they are checked.
constexpr AttributeType column_attributes[] = {
    {"type", ValueType::string},
    {"label", ValueType::string},
    {"calendar", ValueType::string},
    {"period-type", ValueType::string},
    {"format", ValueType::string},
    {"input-format", ValueType::string},
    {"required-dimension", ValueType::string},
    {"summary-type", ValueType::string},
    {"suggested-dimension", ValueType::boolean},
    {"sort-by", ValueType::string},
    {"disable-similar-values-warnings", ValueType::boolean},
    {"disable-date-range-warnings", ValueType::boolean},
    {"sort-natural", ValueType::boolean},
    {"duration", ValueType::boolean},
    {"time-zone", ValueType::string},
    {"input-time-zone", ValueType::string},
    {"start-year", ValueType::integer},
    {"unique", ValueType::boolean},
};

} // namespace

const TagGrammar &InputColumnBase::grammar() {
    static const TagGrammar grammar = [] {
        TagGrammar ret;
        ret.value("name", ValueType::string);
        for (const AttributeType &attribute : column_attributes) ret.attribute(attribute.name, attribute.type);
        ret.child(Property::child_rule())
            .child(CustomProperty::child_rule())
            .child(Nulls::child_rule(Occurs::at_most_once));
        return ret;
    }();
    return grammar;
}

SDLTag InputColumnBase::flow_column_tag(const ParameterContext &context) const {
    SDLTag ret = context.apply(sdl());
    // The two "disable" flags become the positive settings of the flow's column description, in
    // the place where they stood.
    for (SDL::SDLAttribute &attribute : ret.data()->attributes) {
        const char *renamed = attribute.name() == "disable-similar-values-warnings" ? "similar-values-warning"
                              : attribute.name() == "disable-date-range-warnings"   ? "date-range-warning"
                                                                                    : nullptr;
        if (renamed)
            attribute = SDL::SDLAttribute(attribute.origin(), renamed,
                                          SDLValue(attribute.value().origin(), !attribute.value().boolean_value()));
    }
    return ret;
}

std::unique_ptr<InputColumn> InputColumn::create(const std::string &name, const std::optional<std::string> &type,
                                                 const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    tag.add_value(text_value(name));
    if (type) tag.set_attribute(SDL::SDLAttribute("type", text_value(*type)));
    return _built(std::move(tag));
}

const TagGrammar &IncludeOtherColumns::grammar() {
    // Checked in this order: "suggested-dimension", then "type" and "summary-type".
    static const TagGrammar grammar = TagGrammar()
                                          .attribute("suggested-dimension", ValueType::boolean)
                                          .attribute("type", ValueType::string)
                                          .attribute("summary-type", ValueType::string);
    return grammar;
}

} // namespace Vantrel::Grammars::Plov
