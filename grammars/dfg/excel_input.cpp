#include "grammars/dfg/excel_input.hpp"

#include "grammars/dfg/column_set.hpp"
#include "grammars/dfg/tag_edits.hpp"

namespace Vantrel::Grammars::DFG {

const TagGrammar &ExcelInputColumn::grammar() {
    static const TagGrammar grammar = TagGrammar().attribute("repeat-if-blank", ValueType::boolean);
    return grammar;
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
                                          .child(ExcelInputColumn::child_rule())
                                          .child(DropColumn::child_rule())
                                          .child(IncludeOtherColumns::child_rule(Occurs::at_most_once))
                                          .value_child("similar-values-warning", ValueType::boolean)
                                          .value_child("date-range-warning", ValueType::boolean)
                                          .value_child("row-number-column", ValueType::string);
    return grammar;
}

std::optional<std::string> ExcelInput::row_number_column() const {
    return detail::child_string(sdl(), "row-number-column");
}

void ExcelInput::set_row_number_column(const std::optional<std::string> &column) {
    detail::set_value_child(_mutable_tag(), "row-number-column", detail::string_value(column));
}

std::unique_ptr<ExcelInput> ExcelInput::create(Origin origin, const std::string &path) {
    SDL::SDLTag tag = _new_tag(std::move(origin));
    tag.add_value(SDL::SDLValue(Origin(), path));
    return _built(std::move(tag));
}

} // namespace Vantrel::Grammars::DFG
