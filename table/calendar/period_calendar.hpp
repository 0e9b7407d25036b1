// The abstract period calendar: turns dates into periods of one element (years, quarters,
// months, weeks...) and back. Every calendar class (standard, offset, ISO 8601, fiscal,
// custom) implements it; column types of period columns carry one by shared pointer to const.
#pragma once

#include "common/vantrel_error.hpp"
#include "types/date_value.hpp"
#include "types/period_index_value.hpp"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace Vantrel::Table::Calendar {

// The unit a period index counts. 0..5 are the period types of year-based calendars, 6..10
// occur only in custom calendars without a year column, 11 stands for "whichever the
// calendar has" when a calendar is looked up without a period type.
enum class PeriodElement : std::uint8_t {
    YEAR = 0,
    YEAR_HALF = 1,
    YEAR_TERTILE = 2,
    YEAR_QUARTER = 3,
    YEAR_MONTH = 4,
    YEAR_WEEK = 5,
    HALF = 6,
    TERTILE = 7,
    QUARTER = 8,
    MONTH = 9,
    WEEK = 10,
    UNKNOWN_DEPRECATED = 11,
};

// The class of a period calendar; the first thing a stored period-calendar record holds.
// Codes 10..12, 17..21 and 25..27 are never written but are still read back.
enum class CalendarType : std::uint16_t {
    CUSTOM = 1,
    STANDARD_YEAR_MONTH = 2,
    STANDARD_YEAR_QUARTER = 3,
    ISO8601_YEAR_WEEK = 4,
    OFFSET_YEAR_MONTH = 5,
    STANDARD_YEAR = 6,
    ISO8601_YEAR = 7,
    STANDARD_YEAR_TERTILE = 8,
    STANDARD_YEAR_HALF = 9,
    OFFSET_YEAR = 13,
    OFFSET_YEAR_HALF = 14,
    OFFSET_YEAR_TERTILE = 15,
    OFFSET_YEAR_QUARTER = 16,
    FISCAL_YEAR = 22,
    FISCAL_YEAR_HALF = 23,
    FISCAL_YEAR_QUARTER = 24,
    FISCAL_YEAR_WEEK = 28,
    FISCAL_YEAR_MONTH = 29,
};

// Raised when an unknown period value is formatted.
class PeriodValueError : public VantrelError {
public:
    PeriodValueError() : VantrelError("Error in period value") {}
};

// Raised by lookups in custom calendars ("Period not found in calendar" and the like).
class CustomPeriodError : public VantrelError {
public:
    explicit CustomPeriodError(const std::string &message) : VantrelError(message) {}
};

class RecordSink;

// Every calendar class of the engine overrides all the operations below. Only describe and
// default_format must be given by any subclass; the other operations raise InternalError
// "period calendar operation not supported" unless overridden, so that minimal calendars
// (test doubles of code that only carries calendars around) stay small.
class PeriodCalendar {
public:
    explicit PeriodCalendar(CalendarType type) : _type(type) {}
    PeriodCalendar(const PeriodCalendar &) = delete;
    PeriodCalendar &operator=(const PeriodCalendar &) = delete;
    virtual ~PeriodCalendar() = default;

    // The 16-bit kind of the calendar class, fixed at construction.
    CalendarType calendar_type() const { return _type; }
    std::uint16_t kind() const { return static_cast<std::uint16_t>(_type); }

    // Same kind and the same effective format, byte for byte. Classes with parameters
    // (start month, fiscal rules, custom tables) also compare those.
    virtual bool equals(const PeriodCalendar &other) const {
        return _type == other._type && effective_format() == other.effective_format();
    }
    friend bool operator==(const PeriodCalendar &a, const PeriodCalendar &b) { return a.equals(b); }

    // A human-readable description, e.g. "standard year-quarter".
    virtual std::string describe() const = 0;
    // The name of the calendar set this period calendar belongs to ("standard", "iso 8601",
    // "offset july", or the owning calendar's name).
    virtual std::string calendar_name() const;
    // The name of the calendar's own element, e.g. "year-quarter".
    virtual std::string period_type() const;

    // The period that contains the date.
    virtual PeriodIndexValue period(DateValue date) const;
    // First day of the period of the given element that contains the period; InternalError
    // "element not present" for an element the calendar does not have.
    virtual DateValue first(PeriodIndexValue period, PeriodElement element) const;
    // First day of the period itself.
    virtual DateValue first(PeriodIndexValue period) const;
    // Last day of the enclosing period of the given element.
    virtual DateValue last(PeriodIndexValue period, PeriodElement element) const;
    // Last day of the period itself: by default the day before the first day of the next period.
    virtual DateValue last(PeriodIndexValue period) const;
    virtual bool has_element(PeriodElement element) const;
    // The calendar's own element: the unit its indexes count.
    virtual PeriodElement element() const;
    // The number of the element within the period (year number, 1-4 for quarters, ...).
    virtual std::int16_t get(PeriodIndexValue period, PeriodElement element) const;
    // The period moved by count units of the element.
    virtual PeriodIndexValue offset(PeriodIndexValue period, PeriodElement element, std::int32_t count) const;

    // The format used when none is stored, e.g. "YYYY \QQ".
    virtual std::string default_format() const = 0;
    // Raises DateTimeFormatError when the format uses a token the calendar cannot fill or
    // lacks an element the calendar needs ("No year element", "No quarter element", ...).
    virtual void check_format(const char *format) const;
    // The period a text denotes in the format (the effective format when none is given); an
    // empty text is null. The flags are the pivot year handed to the date-and-time parser.
    PeriodIndexValue parse(std::string_view text, const char *format, std::int32_t flags) const;
    // The text of a period in the format (the effective format when none is given); null gives
    // the empty text and unknown raises PeriodValueError.
    std::string format(PeriodIndexValue period, const char *format = nullptr) const;

    // Writes the period-calendar record: the kind as 2 bytes and, from version 4 on, the
    // effective format as a length-prefixed string; classes with parameters append them.
    virtual void binary_write(RecordSink &sink, std::uint32_t version) const;

    // The calendar's period format text: the stored format when one was set, else the class's
    // default format. It is returned as a copy taken under the calendar's mutex: the stored
    // format can be replaced at any time by set_format (from another thread, too), so a pointer
    // into it could dangle; a copy stays valid for as long as the caller keeps it.
    std::string format() const { return effective_format(); }
    std::string effective_format() const {
        std::lock_guard lock(_format_mutex);
        if (_stored_format) return *_stored_format;
        return default_format();
    }

    // Stores a format, replacing any earlier one. The stored format is the only state of a
    // period calendar that changes after construction, so this works on shared const calendars.
    void set_format(std::string format) const {
        std::lock_guard lock(_format_mutex);
        _stored_format = std::move(format);
    }

protected:
    // parse and format after the rules every class shares (empty text, null, unknown, the
    // effective format); the format is never null here.
    virtual PeriodIndexValue _parse_text(std::string_view text, const char *format, std::int32_t flags) const;
    virtual std::string _format_index(PeriodIndexValue::index_t index, const char *format) const;

private:
    const CalendarType _type;
    mutable std::optional<std::string> _stored_format;
    mutable std::mutex _format_mutex;
};

using PeriodCalendarPtr = std::shared_ptr<const PeriodCalendar>;

} // namespace Vantrel::Table::Calendar
