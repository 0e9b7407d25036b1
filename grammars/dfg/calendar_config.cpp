#include "grammars/dfg/calendar_config.hpp"

#include "grammars/dfg/dfg.hpp"
#include "grammars/dfg/tag_edits.hpp"

namespace Vantrel::Grammars::DFG {

using SDL::SDLAttribute;
using SDL::SDLTag;
using SDL::SDLValue;

const TagGrammar &CalendarFiscalStart::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .required_attribute("month", ValueType::string)
                                          .required_attribute("day", ValueType::integer);
    return grammar;
}

std::unique_ptr<CalendarFiscalStart> CalendarFiscalStart::create(Origin origin, const std::string &month,
                                                                 std::int64_t day) {
    SDLTag tag = _new_tag(std::move(origin));
    tag.set_attribute(SDLAttribute("month", SDLValue(Origin(), month)));
    tag.set_attribute(SDLAttribute("day", SDLValue(Origin(), day)));
    return _built(std::move(tag));
}

const TagGrammar &CalendarPeriod::grammar() {
    static const TagGrammar grammar =
        TagGrammar().value("period-type", ValueType::string).required_attribute("format", ValueType::string);
    return grammar;
}

std::unique_ptr<CalendarPeriod> CalendarPeriod::create(const std::string &period_type, const std::string &format) {
    SDLTag tag = _new_tag();
    tag.add_value(SDLValue(Origin(), period_type));
    tag.set_attribute(SDLAttribute("format", SDLValue(Origin(), format)));
    return _built(std::move(tag));
}

const TagGrammar &CalendarConfig::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value("calendar-name", ValueType::string)
                                          .attribute("type", ValueType::string)
                                          .child(Dfg::child_rule(Occurs::at_most_once))
                                          .child(CalendarPeriod::child_rule())
                                          .value_child("date-format", ValueType::string)
                                          .value_child("first-day-of-week", ValueType::string)
                                          .child(CalendarFiscalStart::child_rule(Occurs::at_most_once))
                                          .value_child("fiscal-year-before", ValueType::boolean);
    return grammar;
}

std::optional<std::string> CalendarConfig::date_format() const { return detail::child_string(sdl(), "date-format"); }

std::optional<std::string> CalendarConfig::first_day_of_week() const {
    return detail::child_string(sdl(), "first-day-of-week");
}

std::optional<bool> CalendarConfig::fiscal_year_before() const {
    return detail::child_boolean(sdl(), "fiscal-year-before");
}

void CalendarConfig::set_type(const std::optional<std::string> &type) {
    detail::set_attribute(_mutable_tag(), "type", detail::string_value(type));
}

void CalendarConfig::set_date_format(const std::optional<std::string> &format) {
    detail::set_value_child(_mutable_tag(), "date-format", detail::string_value(format));
}

void CalendarConfig::set_first_day_of_week(const std::optional<std::string> &day) {
    detail::set_value_child(_mutable_tag(), "first-day-of-week", detail::string_value(day));
}

void CalendarConfig::set_fiscal_year_before(const std::optional<bool> &before) {
    detail::set_value_child(_mutable_tag(), "fiscal-year-before", detail::boolean_value(before));
}

void CalendarConfig::set_year_starts_on_or_after(std::unique_ptr<CalendarFiscalStart> start) {
    _set_single_child(start);
}

void CalendarConfig::add_period(std::unique_ptr<CalendarPeriod> period) {
    const std::size_t position = detail::after_last(sdl(), &CalendarPeriod::is_keyword);
    _mutable_tag().insert_child(position, period->release());
}

void CalendarConfig::set_dfg(std::unique_ptr<Dfg> dfg) { _set_single_child(dfg); }

std::unique_ptr<CalendarConfig> CalendarConfig::create(const std::string &name) {
    SDLTag tag = _new_tag();
    tag.add_value(SDLValue(Origin(), name));
    return _built(std::move(tag));
}

} // namespace Vantrel::Grammars::DFG
