#include "table/calendar/calendar_manager.hpp"

#include "table/calendar/calendar_names.hpp"

#include <algorithm>
#include <stdexcept>

namespace Vantrel::Table::Calendar {

CalendarManager::CalendarManager() {
    static constexpr const char *names[] = {
        "Standard",     "ISO 8601",        "Offset February", "Offset March",    "Offset April",
        "Offset May",   "Offset June",     "Offset July",     "Offset August",   "Offset September",
        "Offset October", "Offset November", "Offset December"};
    for (const char *name : names) _add_locked(Name(name), std::nullopt);
    _default = _calendars.at(Name("Standard")).get();
}

Calendar &CalendarManager::lookup(const Name &name) {
    std::lock_guard lock(_mutex);
    const auto it = _calendars.find(name);
    if (it == _calendars.end()) throw VantrelError("Calendar lookup error - " + name.text() + " calendar does not exist");
    return *it->second;
}

Calendar &CalendarManager::_add_locked(const Name &name, const std::optional<Name> &definition) {
    const auto it = _calendars.find(name);
    if (it != _calendars.end()) return *it->second;
    auto calendar = definition ? std::make_unique<Calendar>(name, *definition) : std::make_unique<Calendar>(name);
    Calendar &out = *calendar;
    _calendars.emplace(name, std::move(calendar));
    return out;
}

Calendar &CalendarManager::add(const Name &name, const std::optional<Name> &definition, bool record) {
    std::lock_guard lock(_mutex);
    if (record) {
        _recorded.erase(std::remove(_recorded.begin(), _recorded.end(), name), _recorded.end());
        _recorded.push_back(name);
    }
    return _add_locked(name, definition);
}

Calendar &CalendarManager::new_custom_calendar() {
    std::lock_guard lock(_mutex);
    const std::int32_t n = _anonymous++;
    return _add_locked(Name("custom_calendar:" + std::to_string(n)), std::nullopt);
}

std::vector<Name> CalendarManager::recorded_names() const {
    std::lock_guard lock(_mutex);
    return _recorded;
}

std::shared_ptr<const PeriodCalendar> CalendarManager::binread_period_calendar(IO::InputStream &stream,
                                                                               std::uint32_t version) {
    RecordSource source(stream);
    return binread_period_calendar(source, version);
}

std::shared_ptr<const PeriodCalendar> CalendarManager::binread_period_calendar(RecordSource &source,
                                                                               std::uint32_t version) {
    const std::uint16_t type = read_u16(source);
    if (type != static_cast<std::uint16_t>(CalendarType::CUSTOM))
        return binread_noncustom_period_calendar(source, type, version);
    Calendar &calendar = new_custom_calendar();
    auto table = std::make_unique<WiredCalendarTable>(source, version);
    auto wired = std::make_shared<WiredCalendar>(calendar.name().text(), std::move(table));
    calendar.add_period_calendar(wired);
    return wired;
}

std::string calendar_offset_name_from_stream(RecordSource &source) {
    const std::uint8_t month = read_u8(source);
    if (month < 1 || month > 12) throw VANTREL_INTERNAL_ERROR("Bad month offset");
    return "offset " + std::string(month_names[month - 1]);
}

std::shared_ptr<const PeriodCalendar>
CalendarManager::binread_noncustom_period_calendar(RecordSource &source, std::uint16_t type, std::uint32_t version) {
    std::optional<std::string> format;
    if (version >= 4) format = read_string(source);
    if (type < 2 || type > 29) throw VANTREL_INTERNAL_ERROR("Encountered an unknown CalendarType");

    using E = PeriodElement;
    E element = E::YEAR;
    std::string definition;
    struct FiscalTail {
        std::string pattern, weekday, month;
        std::uint32_t day = 1;
        bool before = false;
    };
    std::optional<FiscalTail> fiscal;
    switch (type) {
    case 2: case 10: definition = "standard"; element = E::YEAR_MONTH; break;
    case 3: case 21: definition = "standard"; element = E::YEAR_QUARTER; break;
    case 6: definition = "standard"; element = E::YEAR; break;
    case 8: case 11: definition = "standard"; element = E::YEAR_TERTILE; break;
    case 9: case 12: definition = "standard"; element = E::YEAR_HALF; break;
    case 4: definition = "iso 8601"; element = E::YEAR_WEEK; break;
    case 7: definition = "iso 8601"; element = E::YEAR; break;
    case 5: definition = calendar_offset_name_from_stream(source); element = E::YEAR_MONTH; break;
    case 13: definition = calendar_offset_name_from_stream(source); element = E::YEAR; break;
    case 14: case 17: definition = calendar_offset_name_from_stream(source); element = E::YEAR_HALF; break;
    case 15: case 18: definition = calendar_offset_name_from_stream(source); element = E::YEAR_TERTILE; break;
    case 16: case 19: definition = calendar_offset_name_from_stream(source); element = E::YEAR_QUARTER; break;
    case 20:
        // Kind 20 names no calendar; nothing can be looked up for it.
        throw VantrelError("Stored period calendar of kind 20 names no calendar");
    default: {
        switch (type) {
        case 22: element = E::YEAR; break;
        case 23: case 25: element = E::YEAR_HALF; break;
        case 24: case 26: element = E::YEAR_QUARTER; break;
        case 28: element = E::YEAR_WEEK; break;
        default: element = E::YEAR_MONTH; break; // 27, 29
        }
        definition = read_string(source);
        FiscalTail tail;
        tail.pattern = read_string(source);
        tail.weekday = read_string(source);
        tail.month = read_string(source);
        tail.day = read_small_number(source);
        tail.before = read_small_number(source) != 0;
        fiscal = std::move(tail);
        break;
    }
    }

    Calendar *calendar;
    {
        std::lock_guard lock(_mutex);
        calendar = &_add_locked(Name(definition), fiscal ? std::optional<Name>(Name(fiscal->pattern)) : std::nullopt);
    }
    if (format) calendar->set_period_format(element, *format);
    if (fiscal) {
        calendar->set_first_day_of_week(Name(fiscal->weekday));
        if (fiscal->day > 31) throw VantrelError("start-day " + std::to_string(fiscal->day) + " out of bounds for start-month " + fiscal->month);
        calendar->set_fiscal_start(Name(fiscal->month), static_cast<std::int32_t>(fiscal->day));
        calendar->set_fiscal_year_before(fiscal->before);
    }
    return calendar->lookup_period_calendar(element);
}

std::pair<Name, PeriodElement> parse_standard_calendar_name(const Name &name) {
    const std::string &text = name.text();
    if (names_equal(text, "gregorian month")) return {Name("standard"), PeriodElement::YEAR_MONTH};
    if (names_equal(text, "gregorian quarter")) return {Name("standard"), PeriodElement::YEAR_QUARTER};
    if (names_equal(text, "iso8601 week")) return {Name("iso 8601"), PeriodElement::YEAR_WEEK};
    const std::string prefix = "gregorian+";
    const std::string suffix = " month";
    if (text.size() >= prefix.size() + suffix.size() && names_equal(text.substr(0, prefix.size()), prefix) &&
        names_equal(text.substr(text.size() - suffix.size()), suffix)) {
        int n;
        try {
            n = std::stoi(text.substr(prefix.size()));
        } catch (const std::invalid_argument &) {
            throw std::invalid_argument("invalid stoi argument");
        } catch (const std::out_of_range &) {
            throw std::out_of_range("stoi argument out of range");
        }
        if (n >= 1 && n <= 12) return {Name("offset " + std::string(month_names[12 - n])), PeriodElement::YEAR_MONTH};
    }
    return {name, PeriodElement::UNKNOWN_DEPRECATED};
}

} // namespace Vantrel::Table::Calendar
