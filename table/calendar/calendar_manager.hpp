// The registry of the named calendars of one request environment, and the reader of stored
// period-calendar records.
#pragma once

#include "common/input_stream.hpp"
#include "common/name.hpp"
#include "table/calendar/calendar.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Vantrel::Table::Calendar {

class CalendarManager {
public:
    // Registers "Standard", "ISO 8601" and "Offset February" .. "Offset December"; "Standard"
    // is the default calendar.
    CalendarManager();
    CalendarManager(const CalendarManager &) = delete;
    CalendarManager &operator=(const CalendarManager &) = delete;

    // The calendar registered under a name (letter case ignored); VantrelError
    // "Calendar lookup error - <name> calendar does not exist" otherwise.
    Calendar &lookup(const Name &name);
    Calendar &default_calendar() { return *_default; }
    // Registers a calendar under the name unless one is, built from the name and the
    // definition (kind text) when one is given; returns the registered calendar. With record
    // set the name is appended to the recorded names (earlier occurrences removed).
    Calendar &add(const Name &name, const std::optional<Name> &definition = std::nullopt, bool record = false);
    // A new custom calendar "custom_calendar:<n>", n counting from 0 in each manager.
    Calendar &new_custom_calendar();
    std::vector<Name> recorded_names() const;

    // Reads one stored period-calendar record and returns the period calendar it names.
    std::shared_ptr<const PeriodCalendar> binread_period_calendar(RecordSource &source, std::uint32_t version);
    std::shared_ptr<const PeriodCalendar> binread_period_calendar(IO::InputStream &stream, std::uint32_t version);
    // The rest of a record whose 16-bit kind (not custom) was read already.
    std::shared_ptr<const PeriodCalendar> binread_noncustom_period_calendar(RecordSource &source, std::uint16_t type,
                                                                            std::uint32_t version);

private:
    Calendar &_add_locked(const Name &name, const std::optional<Name> &definition);

    mutable std::mutex _mutex;
    std::unordered_map<Name, std::unique_ptr<Calendar>> _calendars;
    Calendar *_default = nullptr;
    std::vector<Name> _recorded;
    std::int32_t _anonymous = 0;
};

// Reads a month offset byte: "offset <month>" for 1..12, InternalError "Bad month offset" else.
std::string calendar_offset_name_from_stream(RecordSource &source);

// Older calendar descriptions: "gregorian month", "gregorian quarter", "iso8601 week" and
// "gregorian+<n> month"; anything else is the name itself with the unknown-deprecated element.
std::pair<Name, PeriodElement> parse_standard_calendar_name(const Name &name);

} // namespace Vantrel::Table::Calendar
