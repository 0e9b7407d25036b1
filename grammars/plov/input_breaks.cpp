#include "grammars/plov/input_breaks.hpp"

namespace Vantrel::Grammars::Plov {

const TagGrammar &InputBreaks::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .child(KeepColumn::child_rule(Occurs::at_least_once))
                                          .child(BreaksColumnFirst::child_rule(Occurs::at_most_once))
                                          .child(BreaksColumnLast::child_rule(Occurs::at_most_once))
                                          .child(BreaksColumnIndex::child_rule(Occurs::at_most_once))
                                          .child(BreaksColumnLevel::child_rule(Occurs::at_most_once));
    return grammar;
}

std::vector<std::unique_ptr<KeepColumn>> InputBreaks::columns() const {
    std::vector<std::unique_ptr<KeepColumn>> ret = _children_of<KeepColumn>();
    VANTREL_ASSERT(!ret.empty());
    return ret;
}

const TagGrammar &InputChop::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value("input", ValueType::string)
                                          .attribute("delimiter", ValueType::string)
                                          .attribute("trim", ValueType::boolean)
                                          .attribute("quotes", ValueType::boolean)
                                          .value_child("output", ValueType::string);
    return grammar;
}

} // namespace Vantrel::Grammars::Plov
