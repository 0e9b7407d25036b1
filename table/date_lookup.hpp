// Date roll-ups of arrangement keys: the fast date-to-period lookup and the owning holder of a
// key's date roller.
//
// When rows are arranged or bucketed by a date column rolled up to the periods of a calendar
// (months, quarters, ISO weeks ...), every row's date becomes the index of its period. A
// FastGenericDateLookup answers this from a table of the periods of 7,424 consecutive days,
// stored as 16-bit offsets from the period of the first day, and falls back to the calendar's
// own rule for days outside the table. Thirteen calendar classes have a lookup: the offset,
// ISO 8601 and standard calendars (whose rules it computes itself, through the day table) and
// custom calendars; fiscal calendars have none.
#pragma once

#include "table/calendar/period_calendar.hpp"

#include "types/date_value.hpp"
#include "types/period_index_value.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

namespace Vantrel::Table {

// Days held by the table of a lookup, and the first day of a full-range lookup (2005-01-01).
inline constexpr std::int32_t DATE_LOOKUP_DAYS = 7424;
inline constexpr std::int32_t DATE_LOOKUP_FIRST_DAY = 1827;

// The thirteen calendar classes a lookup is built for, numbered in the order their dynamic
// type is tested.
enum class RollupCalendarKind : std::uint8_t {
    OFFSET_YEAR_MONTH = 0,
    OFFSET_YEAR_QUARTER = 1,
    OFFSET_YEAR_TERTILE = 2,
    OFFSET_YEAR_HALF = 3,
    OFFSET_YEAR = 4,
    ISO8601_YEAR_WEEK = 5,
    ISO8601_YEAR = 6,
    STANDARD_YEAR_MONTH = 7,
    STANDARD_YEAR_QUARTER = 8,
    STANDARD_YEAR_TERTILE = 9,
    STANDARD_YEAR_HALF = 10,
    STANDARD_YEAR = 11,
    CUSTOM = 12,
};

// The kind of a calendar, or nothing for a class without a lookup (fiscal calendars).
std::optional<RollupCalendarKind> rollup_calendar_kind(const Calendar::PeriodCalendar &calendar);

// A calendar as the slow path of a lookup holds it: not owned, with its kind.
struct RollupCalendar {
    const Calendar::PeriodCalendar *calendar = nullptr;
    RollupCalendarKind kind = RollupCalendarKind::STANDARD_YEAR;
};

// The period index of a day for the calendar: kinds 0, 4, 6-11 by their rule over the day
// table (or the Gregorian conversion outside it), the others through the calendar itself (a
// custom calendar raises its CustomPeriodError for a day it does not cover). A computed index
// that is one of the two reserved period codes raises "period index value out of range".
std::int32_t rollup_period_index(const RollupCalendar &calendar, std::int32_t day);

// FastGenericDateLookup<1> covers the whole date range with a table of the 7,424 days from
// 2005-01-01; FastGenericDateLookup<0> (custom calendars) is bounded by the first and last
// date of the calendar's table, its table holding only the days of [first_day, end_day).
template <int FullRange>
class FastGenericDateLookup {
    static_assert(FullRange == 0 || FullRange == 1);

public:
    // Builds the table from the calendar's periods. The full-range lookup is built only for
    // the whole date range (assertions otherwise). A null or unknown period of a table day
    // raises InternalError "null period index value" / "unknown period index value"; a class
    // without a lookup raises VantrelError "Bad derived class!".
    FastGenericDateLookup(const Calendar::PeriodCalendar &calendar, DateValue minimum_date, DateValue maximum_date);

    // The period index of the day (a day number counted from 2000-01-01); the unknown period
    // code when a custom calendar has no period for it. Other errors of the calendar pass.
    std::int32_t lookup(std::int32_t day) const {
        if (day >= _first_day && day < window_end()) [[likely]]
            return static_cast<std::int32_t>(_period_offset + static_cast<std::int32_t>(_day_table[day - _first_day]));
        return _lookup_outside(day);
    }
    // The period index of the day computed from the calendar alone.
    std::int32_t compute_index(std::int32_t day) const { return rollup_period_index(_calendar, day); }

    // The first day the table answers for, and the day after the last one.
    std::int32_t first_day() const { return _first_day; }
    std::int32_t window_end() const {
        if constexpr (FullRange == 1)
            return _first_day + DATE_LOOKUP_DAYS;
        else
            return _end_day;
    }
    std::int32_t end_day() const { return _end_day; }
    std::int32_t period_offset() const { return _period_offset; }
    std::int32_t minimum_day() const { return _minimum_day; }
    std::int32_t maximum_day() const { return _maximum_day; }
    const RollupCalendar &calendar() const { return _calendar; }

    static std::int32_t compute_begin_idx(DateValue minimum_date);
    static std::int32_t compute_end_idx(std::int32_t begin, DateValue maximum_date);

private:
    std::int32_t _lookup_outside(std::int32_t day) const;

    std::uint16_t _day_table[DATE_LOOKUP_DAYS];
    std::int32_t _first_day;
    std::int32_t _end_day;
    std::int32_t _period_offset;
    std::int32_t _minimum_day;
    std::int32_t _maximum_day;
    RollupCalendar _calendar;
};

static_assert(sizeof(FastGenericDateLookup<0>) == 14888 && sizeof(FastGenericDateLookup<1>) == 14888);

extern template class FastGenericDateLookup<0>;
extern template class FastGenericDateLookup<1>;

// The roller of a key that is not rolled up: values are keys as they are.
struct IdentityRoller {};

// The owning date roller of an arrangement key: an IdentityRoller, a full-range lookup or a
// bounded lookup, each on the heap; copies are deep. The holder also keeps the calendar of its
// lookup alive, so that a key never outlives the calendar its lookup asks. A moved-from holder
// is empty: visiting it raises std::bad_variant_access.
class RollerBox {
public:
    enum Kind : std::uint8_t { IDENTITY = 0, FULL_RANGE = 1, BOUNDED = 2, EMPTY = 255 };

    RollerBox();
    explicit RollerBox(FastGenericDateLookup<1> lookup, Calendar::PeriodCalendarPtr keep_alive = nullptr);
    explicit RollerBox(FastGenericDateLookup<0> lookup, Calendar::PeriodCalendarPtr keep_alive = nullptr);
    RollerBox(const RollerBox &other);
    RollerBox &operator=(const RollerBox &other);
    RollerBox(RollerBox &&other) noexcept;
    RollerBox &operator=(RollerBox &&other) noexcept;
    ~RollerBox();

    Kind kind() const { return _kind; }
    bool is_identity() const { return _kind == IDENTITY; }
    // The lookup of a rolled-up key, or null.
    const FastGenericDateLookup<1> *full_range() const {
        return _kind == FULL_RANGE ? static_cast<const FastGenericDateLookup<1> *>(_object) : nullptr;
    }
    const FastGenericDateLookup<0> *bounded() const {
        return _kind == BOUNDED ? static_cast<const FastGenericDateLookup<0> *>(_object) : nullptr;
    }
    // Calls f with the held alternative (IdentityRoller or one of the lookups) by const
    // reference; an empty holder raises std::bad_variant_access.
    template <class F>
    decltype(auto) visit(F &&f) const {
        switch (_kind) {
        case IDENTITY: return f(*static_cast<const IdentityRoller *>(_object));
        case FULL_RANGE: return f(*static_cast<const FastGenericDateLookup<1> *>(_object));
        case BOUNDED: return f(*static_cast<const FastGenericDateLookup<0> *>(_object));
        default: throw std::bad_variant_access();
        }
    }
    // The period index of a day through the held lookup (the day itself for an identity
    // roller); an empty holder raises std::bad_variant_access.
    std::int32_t lookup(std::int32_t day) const;

private:
    void _release() noexcept;
    static void *_copy_object(Kind kind, const void *object);

    void *_object = nullptr;
    Kind _kind = EMPTY;
    Calendar::PeriodCalendarPtr _keep_alive;
};

// The lookup of a calendar: a full-range lookup for the offset, ISO 8601 and standard classes,
// a lookup bounded by the first and last date of its table for a custom calendar; any other
// class raises VantrelError "Bad derived class!". The calendar must outlive the holder unless
// it is given as a shared pointer.
RollerBox make_date_lookup(const Calendar::PeriodCalendar &calendar);
RollerBox make_date_lookup(const Calendar::PeriodCalendarPtr &calendar);
// Builds the lookup of the calendar into the holder, releasing its earlier roller.
void assign_date_lookup(RollerBox &holder, const Calendar::PeriodCalendarPtr &calendar);

// The roller of a date roll-up setting: an identity roller when no calendar is named, else the
// calendar's lookup.
RollerBox make_roller(const Calendar::PeriodCalendarPtr &calendar);

} // namespace Vantrel::Table
