#include "grammars/quickviewer/quickview_request.hpp"

#include "grammars/dfg/tag_edits.hpp"

namespace Vantrel::Grammars::Quickviewer {

const TagGrammar &ListValues::grammar() {
    static const TagGrammar grammar = TagGrammar().value_list("values", ValueType::string);
    return grammar;
}

const TagGrammar &Alias::grammar() {
    static const TagGrammar grammar = TagGrammar().value("alias", ValueType::string);
    return grammar;
}

const TagGrammar &PopulationValue::grammar() {
    static const TagGrammar grammar = TagGrammar().value("value", ValueType::string);
    return grammar;
}

const TagGrammar &LimitPopulation::grammar() {
    static const TagGrammar grammar =
        TagGrammar().attribute("keep-unknown", ValueType::boolean).child(PopulationValue::child_rule());
    return grammar;
}

const TagGrammar &Quickview::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value("name", ValueType::string)
                                          .attribute("label", ValueType::string)
                                          .attribute("all-values", ValueType::boolean)
                                          .attribute("single-selection", ValueType::boolean)
                                          .child(Alias::child_rule())
                                          .child(DefaultSelection::child_rule("default selection"));
    return grammar;
}

const TagGrammar &DimensionQuickview::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value_child("dimension", ValueType::string, Occurs::at_most_once)
                                          .child(Plov::WindowSort::child_rule(Occurs::at_most_once))
                                          .child(LimitPopulation::child_rule("population limit"));
    return grammar;
}

const TagGrammar &ListQuickview::grammar() {
    static const TagGrammar grammar = TagGrammar().child(ListValues::child_rule(Occurs::at_most_once));
    return grammar;
}

const TagGrammar &QuickviewSet::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .attribute("dependency", ValueType::string)
                                          .child(ParameterDeclaration::child_rule())
                                          .child(Plov::InlineOsprel::child_rule(Occurs::at_most_once))
                                          .child(Quickview::child_rule("quickview"));
    return grammar;
}

const TagGrammar &QuickviewSetRequest::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value_child("reference-path", ValueType::string, Occurs::exactly_once)
                                          .child(ParameterProvision::child_rule())
                                          .child(QuickviewSet::child_rule(Occurs::exactly_once))
                                          .child(Command::child_rule("command"));
    return grammar;
}

std::string QuickviewSetRequest::reference_path() const {
    return DFG::detail::required_child_string(sdl(), "reference-path");
}

} // namespace Vantrel::Grammars::Quickviewer
