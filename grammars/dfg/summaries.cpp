#include "grammars/dfg/summaries.hpp"

#include "grammars/dfg/tag_edits.hpp"

namespace Vantrel::Grammars::DFG {

using SDL::SDLTag;
using SDL::SDLValue;

const TagGrammar &SummaryColumnSpec::grammar() {
    // The name is the column definition's.
    static const TagGrammar grammar = TagGrammar()
                                          .optional_value("name", ValueType::any)
                                          .optional_value("expression", ValueType::expression)
                                          .any_further_values()
                                          .attribute("always-sum-total", ValueType::boolean)
                                          .attribute("totals", ValueType::expression);
    return grammar;
}

std::optional<Expressions::Expression> SummaryColumnSpec::expression() const {
    const SDLValue *value = _optional_value(1);
    if (!value) return std::nullopt;
    return value->expression_value();
}

std::optional<Expressions::Expression> SummaryColumnSpec::totals() const {
    const SDLValue *value = sdl().find_attribute("totals");
    if (!value) return std::nullopt;
    return value->expression_value();
}

void SummaryColumnSpec::set_expression(const std::optional<Expressions::Expression> &expression) {
    // The tag handle offers no removal of values; the shared record is changed directly.
    std::vector<SDLValue> &values = _mutable_tag().data()->values;
    if (values.size() > 1) values.erase(values.begin() + 1, values.end());
    if (expression) _mutable_tag().add_value(SDLValue(Origin(), *expression, nullptr));
}

std::unique_ptr<SummaryColumnSpec> SummaryColumnSpec::create(const std::string &name) {
    return create(Origin(), name);
}

std::unique_ptr<SummaryColumnSpec> SummaryColumnSpec::create(Origin origin, const std::string &name) {
    SDLTag tag = _new_tag(std::move(origin));
    _init(tag, name);
    return _built(std::move(tag));
}

const TagGrammar &Summaries::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .attribute("totals", ValueType::boolean)
                                          .child(SummaryColumnSpec::child_rule(Occurs::at_least_once));
    return grammar;
}

std::vector<std::unique_ptr<SummaryColumnSpec>> Summaries::sum() const {
    std::vector<std::unique_ptr<SummaryColumnSpec>> ret = _children_of<SummaryColumnSpec>();
    VANTREL_ASSERT(!ret.empty());
    return ret;
}

void Summaries::set_totals(const std::optional<bool> &totals) {
    detail::set_attribute(_mutable_tag(), "totals", detail::boolean_value(totals));
}

std::unique_ptr<Summaries> Summaries::create(std::vector<std::unique_ptr<SummaryColumnSpec>> columns) {
    return create(Origin(), std::move(columns));
}

std::unique_ptr<Summaries> Summaries::create(Origin origin, std::vector<std::unique_ptr<SummaryColumnSpec>> columns) {
    SDLTag tag = _new_tag(std::move(origin));
    for (std::unique_ptr<SummaryColumnSpec> &column : columns) tag.add_child(column->release());
    return _built(std::move(tag));
}

} // namespace Vantrel::Grammars::DFG
