#include "grammars/plov/osprel.hpp"

#include "grammars/tag_values.hpp"

namespace Vantrel::Grammars::Plov {

const TagGrammar &Osprel::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .child(Input::child_rule("input"))
                                          .child(OsprelInputOperation::child_rule("osprel input operation"))
                                          .child(ConfigOperation::child_rule("calendar"))
                                          .child(DefaultCalendarOperation::child_rule(Occurs::at_most_once))
                                          .child(ColumnOperation::child_rule("column operation"))
                                          .child(CalcSet::child_rule())
                                          .child(Property::child_rule())
                                          .child(CustomProperty::child_rule())
                                          .child(DimensionCategories::child_rule(Occurs::at_most_once))
                                          .child(DefaultSummaries::child_rule(Occurs::at_most_once));
    return grammar;
}

const TagGrammar &OsprelFile::grammar() {
    static const TagGrammar grammar = TagGrammar().child(ParameterDeclaration::child_rule());
    return grammar;
}

const TagGrammar &InlineOsprel::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .optional_value("path", ValueType::string)
                                          .any_further_values()
                                          .child(ParameterProvision::child_rule());
    return grammar;
}

std::unique_ptr<InlineOsprel> InlineOsprel::create(const Origin &origin) { return _built(_new_tag(origin)); }

void InlineOsprel::set_path(const std::optional<std::string> &path) {
    std::vector<SDL::SDLValue> values;
    if (path) values.push_back(text_value(*path));
    _set_values(std::move(values));
}

} // namespace Vantrel::Grammars::Plov
