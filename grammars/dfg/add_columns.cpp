#include "grammars/dfg/add_columns.hpp"

#include "grammars/dfg/tag_edits.hpp"

namespace Vantrel::Grammars::DFG {

using SDL::SDLTag;
using SDL::SDLValue;

const TagGrammar &AddColumnSpec::grammar() {
    // The name is the column definition's; this class adds the second value.
    static const TagGrammar grammar = TagGrammar()
                                          .optional_value("name", ValueType::any)
                                          .value("expression", ValueType::expression)
                                          .attribute("always-sum-total", ValueType::boolean);
    return grammar;
}

void AddColumnSpec::set_expression(const Expressions::Expression &expression) {
    _value(1);
    _mutable_tag().set_value(1, SDLValue(Origin(), expression, nullptr));
}

void AddColumnSpec::set_always_sum_total(const std::optional<bool> &always) {
    detail::set_attribute(_mutable_tag(), "always-sum-total", detail::boolean_value(always));
}

std::unique_ptr<AddColumnSpec> AddColumnSpec::create(const std::string &name,
                                                     const Expressions::Expression &expression) {
    return create(Origin(), name, expression);
}

std::unique_ptr<AddColumnSpec> AddColumnSpec::create(Origin origin, const std::string &name,
                                                     const Expressions::Expression &expression) {
    SDLTag tag = _new_tag(std::move(origin));
    _init(tag, name);
    tag.add_value(SDLValue(Origin(), expression, nullptr));
    return _built(std::move(tag));
}

const TagGrammar &AddColumns::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .attribute("dont-fail-on-missing-columns", ValueType::boolean)
                                          .flag_child("totals")
                                          .child(AddColumnSpec::child_rule(Occurs::at_least_once));
    return grammar;
}

std::vector<std::unique_ptr<AddColumnSpec>> AddColumns::add() const {
    std::vector<std::unique_ptr<AddColumnSpec>> ret = _children_of<AddColumnSpec>();
    VANTREL_ASSERT(!ret.empty());
    return ret;
}

bool AddColumns::totals() const { return detail::has_child(sdl(), "totals"); }

void AddColumns::set_add(std::vector<std::unique_ptr<AddColumnSpec>> columns) { _set_children(std::move(columns)); }

void AddColumns::set_totals(bool totals) { detail::set_flag_child(_mutable_tag(), "totals", totals); }

void AddColumns::set_dont_fail_on_missing_columns(const std::optional<bool> &dont_fail) {
    detail::set_attribute(_mutable_tag(), "dont-fail-on-missing-columns", detail::boolean_value(dont_fail));
}

void AddColumns::_init(SDLTag &tag, std::vector<std::unique_ptr<AddColumnSpec>> columns) {
    detail::append_released(tag, columns);
}

std::unique_ptr<AddColumns> AddColumns::create(std::vector<std::unique_ptr<AddColumnSpec>> columns) {
    return create(Origin(), std::move(columns));
}

std::unique_ptr<AddColumns> AddColumns::create(Origin origin, std::vector<std::unique_ptr<AddColumnSpec>> columns) {
    SDLTag tag = _new_tag(std::move(origin));
    _init(tag, std::move(columns));
    return _built(std::move(tag));
}

} // namespace Vantrel::Grammars::DFG
