#include "grammars/plov/input.hpp"

#include "grammars/tag_values.hpp"

namespace Vantrel::Grammars::Plov {

const TagGrammar &DataInput::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .attribute("name", ValueType::string)
                                          .attribute("limit-rows", ValueType::integer)
                                          .child(Property::child_rule())
                                          .child(CustomProperty::child_rule())
                                          .child(InputOperation::child_rule("input operation"))
                                          .child(PrefixColumn::child_rule(Occurs::at_most_once));
    return grammar;
}

void DataInput::set_name(const std::optional<std::string> &name) { _set_attribute("name", optional_value(name)); }

void DataInput::set_limit_rows(std::optional<std::int64_t> limit_rows) {
    _set_attribute("limit-rows", optional_value(limit_rows));
}

} // namespace Vantrel::Grammars::Plov
