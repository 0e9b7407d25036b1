#include "grammars/dfg/input_column.hpp"

#include "grammars/dfg/tag_edits.hpp"
#include "grammars/property.hpp"

namespace Vantrel::Grammars::DFG {

using SDL::SDLValue;

const TagGrammar &Nulls::grammar() {
    static const TagGrammar grammar = TagGrammar().value_list("null-values", ValueType::string);
    return grammar;
}

const TagGrammar &InputColumnBase::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value("name", ValueType::string)
                                          .attribute("type", ValueType::string)
                                          .attribute("label", ValueType::string)
                                          .attribute("calendar", ValueType::string)
                                          .attribute("period-type", ValueType::string)
                                          .attribute("format", ValueType::string)
                                          .attribute("input-format", ValueType::string)
                                          .attribute("required-dimension", ValueType::string)
                                          .attribute("summary-type", ValueType::string)
                                          .attribute("suggested-dimension", ValueType::boolean)
                                          .attribute("sort-by", ValueType::string)
                                          .attribute("disable-similar-values-warnings", ValueType::boolean)
                                          .attribute("disable-date-range-warnings", ValueType::boolean)
                                          .attribute("sort-natural", ValueType::boolean)
                                          .attribute("duration", ValueType::boolean)
                                          .attribute("time-zone", ValueType::string)
                                          .attribute("input-time-zone", ValueType::string)
                                          .attribute("start-year", ValueType::integer)
                                          .attribute("unique", ValueType::boolean)
                                          .child(Property::child_rule())
                                          .child(CustomProperty::child_rule())
                                          .child(Nulls::child_rule(Occurs::at_most_once));
    return grammar;
}

void InputColumnBase::set_name(const std::string &name) {
    _value(0);
    _mutable_tag().set_value(0, SDLValue(Origin(), name));
}

void InputColumnBase::set_type(const std::optional<std::string> &type) {
    detail::set_attribute(_mutable_tag(), "type", detail::string_value(type));
}
void InputColumnBase::set_label(const std::optional<std::string> &label) {
    detail::set_attribute(_mutable_tag(), "label", detail::string_value(label));
}
void InputColumnBase::set_calendar(const std::optional<std::string> &calendar) {
    detail::set_attribute(_mutable_tag(), "calendar", detail::string_value(calendar));
}
void InputColumnBase::set_period_type(const std::optional<std::string> &period_type) {
    detail::set_attribute(_mutable_tag(), "period-type", detail::string_value(period_type));
}
void InputColumnBase::set_format(const std::optional<std::string> &format) {
    detail::set_attribute(_mutable_tag(), "format", detail::string_value(format));
}
void InputColumnBase::set_input_format(const std::optional<std::string> &format) {
    detail::set_attribute(_mutable_tag(), "input-format", detail::string_value(format));
}
void InputColumnBase::set_required_dimension(const std::optional<std::string> &dimension) {
    detail::set_attribute(_mutable_tag(), "required-dimension", detail::string_value(dimension));
}
void InputColumnBase::set_summary_type(const std::optional<std::string> &type) {
    detail::set_attribute(_mutable_tag(), "summary-type", detail::string_value(type));
}
void InputColumnBase::set_suggested_dimension(const std::optional<bool> &suggested) {
    detail::set_attribute(_mutable_tag(), "suggested-dimension", detail::boolean_value(suggested));
}
void InputColumnBase::set_sort_by(const std::optional<std::string> &column) {
    detail::set_attribute(_mutable_tag(), "sort-by", detail::string_value(column));
}
void InputColumnBase::set_disable_similar_values_warnings(const std::optional<bool> &disable) {
    detail::set_attribute(_mutable_tag(), "disable-similar-values-warnings", detail::boolean_value(disable));
}
void InputColumnBase::set_disable_date_range_warnings(const std::optional<bool> &disable) {
    detail::set_attribute(_mutable_tag(), "disable-date-range-warnings", detail::boolean_value(disable));
}
void InputColumnBase::set_sort_natural(const std::optional<bool> &natural) {
    detail::set_attribute(_mutable_tag(), "sort-natural", detail::boolean_value(natural));
}
void InputColumnBase::set_duration(const std::optional<bool> &duration) {
    detail::set_attribute(_mutable_tag(), "duration", detail::boolean_value(duration));
}
void InputColumnBase::set_time_zone(const std::optional<std::string> &zone) {
    detail::set_attribute(_mutable_tag(), "time-zone", detail::string_value(zone));
}
void InputColumnBase::set_start_year(const std::optional<std::int64_t> &year) {
    detail::set_attribute(_mutable_tag(), "start-year", detail::integer_value(year));
}

void InputColumnBase::set_nulls(std::unique_ptr<Nulls> nulls) { _set_single_child(nulls); }

void InputColumnBase::add_custom_property(const std::string &name, const SDLValue &value) {
    detail::add_custom_property(_mutable_tag(), name, value);
}

void InputColumnBase::_init(SDL::SDLTag &tag, const std::string &name) { tag.add_value(SDLValue(Origin(), name)); }

} // namespace Vantrel::Grammars::DFG
