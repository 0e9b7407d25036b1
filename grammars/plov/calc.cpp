#include "grammars/plov/calc.hpp"

#include "grammars/tag_values.hpp"

namespace Vantrel::Grammars::Plov {

using SDL::SDLTag;
using SDL::SDLValue;

namespace {

// One required string value, "name", and nothing else: the grammar of the tags that only name
// something.
const TagGrammar &name_only_grammar() {
    static const TagGrammar grammar = TagGrammar().value("name", ValueType::string);
    return grammar;
}

SDLTag named_tag(const std::string &keyword, const std::string &name, const Origin &origin) {
    SDLTag tag(origin, keyword);
    tag.add_value(text_value(name));
    return tag;
}

} // namespace

const TagGrammar &CopyPropertiesFrom::grammar() { return name_only_grammar(); }

const TagGrammar &Calc::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value("name", ValueType::string)
                                          .optional_value("expression", ValueType::expression)
                                          .any_further_values()
                                          .attribute("filter", ValueType::expression)
                                          .attribute("label", ValueType::string)
                                          .attribute("format", ValueType::string)
                                          .attribute("duration", ValueType::boolean)
                                          .attribute("totals", ValueType::expression)
                                          .child(CopyPropertiesFrom::child_rule(Occurs::at_most_once))
                                          .child(Property::child_rule())
                                          .child(CustomProperty::child_rule())
                                          .child(RelatedTo::child_rule());
    return grammar;
}

std::unique_ptr<Calc> Calc::create(const std::string &name, const std::optional<Expressions::Expression> &expression,
                                   const Origin &origin) {
    SDLTag tag = named_tag(keyword, name, origin);
    if (expression) tag.add_value(expression_value(*expression));
    return _built(std::move(tag));
}

void Calc::set_label(const std::optional<std::string> &label) { _set_attribute("label", optional_value(label)); }

void Calc::set_format(const std::optional<std::string> &format) { _set_attribute("format", optional_value(format)); }

void Calc::set_filter(const std::optional<Expressions::Expression> &filter) {
    _set_attribute("filter", optional_value(filter));
}

const TagGrammar &CalcSetCalc::grammar() { return name_only_grammar(); }

std::unique_ptr<CalcSetCalc> CalcSetCalc::create(const std::string &name, const Origin &origin) {
    return _built(named_tag(keyword, name, origin));
}

const TagGrammar &CalcSet::grammar() {
    static const TagGrammar grammar = TagGrammar().value("name", ValueType::string).child(CalcSetCalc::child_rule());
    return grammar;
}

std::unique_ptr<CalcSet> CalcSet::create(const std::string &name, const Origin &origin) {
    return _built(named_tag(keyword, name, origin));
}

const TagGrammar &AutoCalcSet::grammar() { return name_only_grammar(); }

std::unique_ptr<AutoCalcSet> AutoCalcSet::create(const std::string &name, const Origin &origin) {
    return _built(named_tag(keyword, name, origin));
}

} // namespace Vantrel::Grammars::Plov
