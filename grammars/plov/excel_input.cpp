#include "grammars/plov/excel_input.hpp"

#include "grammars/tag_values.hpp"

namespace Vantrel::Grammars::Plov {

using SDL::SDLTag;

const TagGrammar &ExcelInputColumn::grammar() {
    static const TagGrammar grammar = TagGrammar().attribute("repeat-if-blank", ValueType::boolean);
    return grammar;
}

std::unique_ptr<ExcelInputColumn> ExcelInputColumn::create(const std::string &name, std::optional<bool> repeat_if_blank,
                                                           const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    tag.add_value(text_value(name));
    if (repeat_if_blank)
        tag.set_attribute(SDL::SDLAttribute("repeat-if-blank", SDL::SDLValue(Origin(), *repeat_if_blank)));
    return _built(std::move(tag));
}

const TagGrammar &ExcelInput::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value("path", ValueType::string)
                                          .attribute("sheet", ValueType::string)
                                          .attribute("range", ValueType::string)
                                          .attribute("headers", ValueType::boolean)
                                          .attribute("start-row", ValueType::integer)
                                          .attribute("password", ValueType::string)
                                          .attribute("trim", ValueType::boolean)
                                          .child(FilenameColumn::child_rule(Occurs::at_most_once))
                                          .child(ModifiedColumn::child_rule(Occurs::at_most_once))
                                          .child(ExcelInputColumn::child_rule())
                                          .child(DropColumn::child_rule())
                                          .child(IncludeOtherColumns::child_rule(Occurs::at_most_once));
    return grammar;
}

std::unique_ptr<ExcelInput> ExcelInput::create(const std::string &path, const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    tag.add_value(text_value(path));
    return _built(std::move(tag));
}

void ExcelInput::set_sheet(const std::optional<std::string> &sheet) { _set_attribute("sheet", optional_value(sheet)); }

const TagGrammar &FlowInput::grammar() {
    static const TagGrammar grammar =
        TagGrammar().value("path", ValueType::string).child(ParameterProvision::child_rule());
    return grammar;
}

std::unique_ptr<FlowInput> FlowInput::create(const std::string &path, const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    tag.add_value(text_value(path));
    return _built(std::move(tag));
}

} // namespace Vantrel::Grammars::Plov
