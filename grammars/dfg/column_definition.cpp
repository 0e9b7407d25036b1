#include "grammars/dfg/column_definition.hpp"

#include "grammars/dfg/tag_edits.hpp"
#include "grammars/property.hpp"

namespace Vantrel::Grammars::DFG {

using SDL::SDLValue;

const TagGrammar &ColumnDefinition::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value("name", ValueType::string)
                                          .child(CustomProperty::child_rule())
                                          .child(Property::child_rule())
                                          .value_child("label", ValueType::string)
                                          .value_child("format", ValueType::string)
                                          .value_child("required-dimension", ValueType::string)
                                          .value_child("suggested-dimension", ValueType::boolean)
                                          .value_child("sort-by", ValueType::string)
                                          .value_child("natural-sort", ValueType::boolean)
                                          .value_child("duration", ValueType::boolean)
                                          .value_child("summary-type", ValueType::string)
                                          .value_child("time-zone", ValueType::string)
                                          .flag_child("masked");
    return grammar;
}

std::optional<std::string> ColumnDefinition::label() const { return detail::child_string(sdl(), "label"); }
std::optional<std::string> ColumnDefinition::format() const { return detail::child_string(sdl(), "format"); }
std::optional<std::string> ColumnDefinition::required_dimension() const {
    return detail::child_string(sdl(), "required-dimension");
}
std::optional<bool> ColumnDefinition::suggested_dimension() const {
    return detail::child_boolean(sdl(), "suggested-dimension");
}
std::optional<std::string> ColumnDefinition::sort_by() const { return detail::child_string(sdl(), "sort-by"); }
std::optional<bool> ColumnDefinition::natural_sort() const { return detail::child_boolean(sdl(), "natural-sort"); }
std::optional<bool> ColumnDefinition::duration() const { return detail::child_boolean(sdl(), "duration"); }
std::optional<std::string> ColumnDefinition::summary_type() const {
    return detail::child_string(sdl(), "summary-type");
}
std::optional<std::string> ColumnDefinition::time_zone() const { return detail::child_string(sdl(), "time-zone"); }
bool ColumnDefinition::masked() const { return detail::has_child(sdl(), "masked"); }

void ColumnDefinition::set_label(const std::optional<std::string> &label) {
    detail::set_value_child(_mutable_tag(), "label", detail::string_value(label));
}
void ColumnDefinition::set_format(const std::optional<std::string> &format) {
    detail::set_value_child(_mutable_tag(), "format", detail::string_value(format));
}
void ColumnDefinition::set_required_dimension(const std::optional<std::string> &dimension) {
    detail::set_value_child(_mutable_tag(), "required-dimension", detail::string_value(dimension));
}
void ColumnDefinition::set_suggested_dimension(const std::optional<bool> &suggested) {
    detail::set_value_child(_mutable_tag(), "suggested-dimension", detail::boolean_value(suggested));
}
void ColumnDefinition::set_sort_by(const std::optional<std::string> &column) {
    detail::set_value_child(_mutable_tag(), "sort-by", detail::string_value(column));
}
void ColumnDefinition::set_natural_sort(const std::optional<bool> &natural) {
    detail::set_value_child(_mutable_tag(), "natural-sort", detail::boolean_value(natural));
}
void ColumnDefinition::set_duration(const std::optional<bool> &duration) {
    detail::set_value_child(_mutable_tag(), "duration", detail::boolean_value(duration));
}
void ColumnDefinition::set_summary_type(const std::optional<std::string> &type) {
    detail::set_value_child(_mutable_tag(), "summary-type", detail::string_value(type));
}
void ColumnDefinition::set_time_zone(const std::optional<std::string> &zone) {
    detail::set_value_child(_mutable_tag(), "time-zone", detail::string_value(zone));
}
void ColumnDefinition::set_masked(const bool &masked) { detail::set_flag_child(_mutable_tag(), "masked", masked); }

void ColumnDefinition::add_custom_property(const std::string &name, const SDLValue &value) {
    detail::add_custom_property(_mutable_tag(), name, value);
}

void ColumnDefinition::_init(SDL::SDLTag &tag, const std::string &name) { tag.add_value(SDLValue(Origin(), name)); }

} // namespace Vantrel::Grammars::DFG
