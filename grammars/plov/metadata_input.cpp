#include "grammars/plov/metadata_input.hpp"

#include "grammars/tag_values.hpp"

namespace Vantrel::Grammars::Plov {

const TagGrammar &MetadataInput::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .attribute("type", ValueType::string)
                                          .child(Input::child_rule("input"))
                                          .child(InlineOsprel::child_rule());
    return grammar;
}

std::unique_ptr<MetadataInput> MetadataInput::create(const Origin &origin) { return _built(_new_tag(origin)); }

void MetadataInput::set_type(const std::optional<std::string> &type) { _set_attribute("type", optional_value(type)); }

const TagGrammar &MultilevelInput::grammar() {
    static const TagGrammar grammar = TagGrammar().child(Input::child_rule("input"));
    return grammar;
}

std::unique_ptr<MultilevelInput> MultilevelInput::create(const Origin &origin) { return _built(_new_tag(origin)); }

const TagGrammar &PluginInput::grammar() {
    static const TagGrammar grammar = TagGrammar().value("path", ValueType::string);
    return grammar;
}

} // namespace Vantrel::Grammars::Plov
