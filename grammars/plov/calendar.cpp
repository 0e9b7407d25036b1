#include "grammars/plov/calendar.hpp"

namespace Vantrel::Grammars::Plov {

using SDL::SDLTag;
using SDL::SDLValue;

const TagGrammar &CalendarPeriod::grammar() {
    static const TagGrammar grammar =
        TagGrammar().value("period-type", ValueType::string).required_attribute("format", ValueType::string);
    return grammar;
}

std::unique_ptr<CalendarPeriod> CalendarPeriod::create(const std::string &period_type, const std::string &format,
                                                       const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    tag.add_value(text_value(period_type));
    tag.set_attribute(SDL::SDLAttribute("format", text_value(format)));
    return _built(std::move(tag));
}

const TagGrammar &CalendarFiscalStart::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .required_attribute("month", ValueType::string)
                                          .required_attribute("day", ValueType::integer);
    return grammar;
}

std::unique_ptr<CalendarFiscalStart> CalendarFiscalStart::create(const std::string &month, std::int64_t day,
                                                                 const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    tag.set_attribute(SDL::SDLAttribute("month", text_value(month)));
    tag.set_attribute(SDL::SDLAttribute("day", SDLValue(Origin(), day)));
    return _built(std::move(tag));
}

const TagGrammar &CalendarConfig::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value("calendar-name", ValueType::string)
                                          .attribute("type", ValueType::string)
                                          .attribute("file", ValueType::string)
                                          .child(DataInput::child_rule("input", Occurs::at_most_once))
                                          .child(CalendarPeriod::child_rule())
                                          .value_child("date-format", ValueType::string)
                                          .value_child("first-day-of-week", ValueType::string)
                                          .child(CalendarFiscalStart::child_rule(Occurs::at_most_once))
                                          .value_child("fiscal-year-before", ValueType::boolean);
    return grammar;
}

std::unique_ptr<CalendarConfig> CalendarConfig::create(const std::string &name, const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    tag.add_value(text_value(name));
    return _built(std::move(tag));
}

const TagGrammar &CalendarFile::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .required_attribute("type", ValueType::string)
                                          .child(DataInput::child_rule("input", Occurs::at_most_once))
                                          .child(CalendarPeriod::child_rule())
                                          .value_child("date-format", ValueType::string)
                                          .value_child("first-day-of-week", ValueType::string);
    return grammar;
}

} // namespace Vantrel::Grammars::Plov
