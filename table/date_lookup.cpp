#include "table/date_lookup.hpp"

#include "table/calendar/custom_calendar.hpp"
#include "table/calendar/day_table.hpp"
#include "table/calendar/iso8601_calendars.hpp"
#include "table/calendar/offset_calendars.hpp"
#include "table/calendar/standard_calendars.hpp"

#include "types/datetime_errors.hpp"

#include <algorithm>
#include <new>

namespace Vantrel::Table {

using namespace Calendar;

std::optional<RollupCalendarKind> rollup_calendar_kind(const PeriodCalendar &calendar) {
    const PeriodCalendar *c = &calendar;
    // The order of the tests numbers the kinds.
    if (dynamic_cast<const OffsetYearMonthPeriodCalendar *>(c)) return RollupCalendarKind::OFFSET_YEAR_MONTH;
    if (dynamic_cast<const OffsetYearQuarterPeriodCalendar *>(c)) return RollupCalendarKind::OFFSET_YEAR_QUARTER;
    if (dynamic_cast<const OffsetYearTertilePeriodCalendar *>(c)) return RollupCalendarKind::OFFSET_YEAR_TERTILE;
    if (dynamic_cast<const OffsetYearHalfPeriodCalendar *>(c)) return RollupCalendarKind::OFFSET_YEAR_HALF;
    if (dynamic_cast<const OffsetYearPeriodCalendar *>(c)) return RollupCalendarKind::OFFSET_YEAR;
    if (dynamic_cast<const Iso8601YearWeekPeriodCalendar *>(c)) return RollupCalendarKind::ISO8601_YEAR_WEEK;
    if (dynamic_cast<const Iso8601YearPeriodCalendar *>(c)) return RollupCalendarKind::ISO8601_YEAR;
    if (dynamic_cast<const StandardYearMonthPeriodCalendar *>(c)) return RollupCalendarKind::STANDARD_YEAR_MONTH;
    if (dynamic_cast<const StandardYearQuarterPeriodCalendar *>(c)) return RollupCalendarKind::STANDARD_YEAR_QUARTER;
    if (dynamic_cast<const StandardYearTertilePeriodCalendar *>(c)) return RollupCalendarKind::STANDARD_YEAR_TERTILE;
    if (dynamic_cast<const StandardYearHalfPeriodCalendar *>(c)) return RollupCalendarKind::STANDARD_YEAR_HALF;
    if (dynamic_cast<const StandardYearPeriodCalendar *>(c)) return RollupCalendarKind::STANDARD_YEAR;
    if (dynamic_cast<const CustomCalendarBase *>(c)) return RollupCalendarKind::CUSTOM;
    return std::nullopt;
}

namespace {

// ISO weekday of a day number, Monday 1 .. Sunday 7 (2000-01-01 was a Saturday).
std::int32_t iso_weekday_of_day(std::int32_t day) {
    std::int32_t r = (day + 5) % 7;
    if (r < 0) r += 7;
    return r + 1;
}

[[noreturn]] void date_out_of_range() { throw DateTimeParseError("Date out of range"); }

std::int32_t checked_index(std::int64_t index) { return PeriodIndexValue::from_index(index).raw(); }

// The calendar's own answer, as a raw 32-bit period code.
std::int32_t calendar_period(const PeriodCalendar &calendar, std::int32_t day) {
    return calendar.period(DateValue::from_raw(day)).raw();
}

} // namespace

std::int32_t rollup_period_index(const RollupCalendar &rollup, std::int32_t day) {
    const PeriodCalendar &calendar = *rollup.calendar;
    switch (rollup.kind) {
    case RollupCalendarKind::OFFSET_YEAR_QUARTER:
    case RollupCalendarKind::OFFSET_YEAR_TERTILE:
    case RollupCalendarKind::OFFSET_YEAR_HALF:
        return static_cast<const MonthBasedPeriodCalendar &>(calendar).period_of_day(day);
    case RollupCalendarKind::ISO8601_YEAR_WEEK:
    case RollupCalendarKind::CUSTOM: return calendar_period(calendar, day);
    default: break;
    }

    if (rollup.kind == RollupCalendarKind::ISO8601_YEAR) {
        // The ISO year of a day is the calendar year of the Thursday of its week.
        const std::int64_t thursday = static_cast<std::int64_t>(day) - (iso_weekday_of_day(day) - 4);
        const YearMonth ym = year_month_of_day(static_cast<std::int32_t>(thursday));
        return checked_index(static_cast<std::int64_t>(ym.year) - 2000);
    }

    const YearMonth ym = year_month_of_day(day);
    const std::int64_t y = static_cast<std::int64_t>(ym.year) - 2000;
    const std::int64_t m = ym.month;
    switch (rollup.kind) {
    case RollupCalendarKind::OFFSET_YEAR_MONTH:
    case RollupCalendarKind::STANDARD_YEAR_MONTH:
        if (m < 1 || m > 12) date_out_of_range();
        return checked_index(y * 12 + (m - 1));
    case RollupCalendarKind::OFFSET_YEAR: {
        const auto offset = static_cast<const MonthBasedPeriodCalendar &>(calendar).month_offset();
        return checked_index(m < offset ? y : y + 1);
    }
    case RollupCalendarKind::STANDARD_YEAR_QUARTER:
        if ((m - 1) / 3 > 3) date_out_of_range();
        return checked_index(y * 4 + (m - 1) / 3);
    case RollupCalendarKind::STANDARD_YEAR_TERTILE:
        if ((m - 1) / 4 + 1 < 1 || (m - 1) / 4 + 1 > 3) date_out_of_range();
        return checked_index(y * 3 + (m - 1) / 4);
    case RollupCalendarKind::STANDARD_YEAR_HALF:
        if ((m - 1) / 6 + 1 < 1 || (m - 1) / 6 + 1 > 2) date_out_of_range();
        return checked_index(y * 2 + (m - 1) / 6);
    case RollupCalendarKind::STANDARD_YEAR: return checked_index(y);
    default: unreachable();
    }
}

template <int FullRange>
std::int32_t FastGenericDateLookup<FullRange>::compute_begin_idx(DateValue minimum_date) {
    if constexpr (FullRange == 1) {
        VANTREL_ASSERT(minimum_date == DateValue::min());
        return DATE_LOOKUP_FIRST_DAY;
    } else {
        return std::max(minimum_date.raw(), DATE_LOOKUP_FIRST_DAY);
    }
}

template <int FullRange>
std::int32_t FastGenericDateLookup<FullRange>::compute_end_idx(std::int32_t begin, DateValue maximum_date) {
    if constexpr (FullRange == 1) {
        VANTREL_ASSERT(maximum_date == DateValue::max());
        return begin + DATE_LOOKUP_DAYS;
    } else {
        if (maximum_date == DateValue::max()) return begin + DATE_LOOKUP_DAYS;
        return std::min(begin + DATE_LOOKUP_DAYS, maximum_date.raw());
    }
}

template <int FullRange>
FastGenericDateLookup<FullRange>::FastGenericDateLookup(const PeriodCalendar &calendar, DateValue minimum_date,
                                                        DateValue maximum_date) {
    const std::optional<RollupCalendarKind> kind = rollup_calendar_kind(calendar);
    if (!kind) throw VantrelError("Bad derived class!");
    _calendar = RollupCalendar{&calendar, *kind};
    _first_day = compute_begin_idx(minimum_date);
    _end_day = compute_end_idx(_first_day, maximum_date);
    _minimum_day = minimum_date.raw();
    _maximum_day = maximum_date.raw();
    // The period of a table day through the calendar's rule; the reserved codes cannot stand
    // for a day's period.
    auto period_of = [&](std::int32_t day) {
        return PeriodIndexValue::from_raw(rollup_period_index(_calendar, day)).index();
    };
    const std::int32_t filled = std::max(0, window_end() - _first_day);
    _period_offset = filled > 0 ? period_of(_first_day) : 0;
    for (std::int32_t i = 0; i < filled; ++i)
        _day_table[i] = static_cast<std::uint16_t>(period_of(_first_day + i) - _period_offset);
    std::fill(_day_table + filled, _day_table + DATE_LOOKUP_DAYS, std::uint16_t(0));
}

template <int FullRange>
std::int32_t FastGenericDateLookup<FullRange>::_lookup_outside(std::int32_t day) const {
    try {
        return compute_index(day);
    } catch (const CustomPeriodError &) {
        return PeriodIndexValue::UNKNOWN_RAW;
    }
}

template class FastGenericDateLookup<0>;
template class FastGenericDateLookup<1>;

// -----------------------------------------------------------------------------------------------
// RollerBox

RollerBox::RollerBox() : _object(new IdentityRoller()), _kind(IDENTITY) {}

RollerBox::RollerBox(FastGenericDateLookup<1> lookup, PeriodCalendarPtr keep_alive)
    : _object(new FastGenericDateLookup<1>(lookup)), _kind(FULL_RANGE), _keep_alive(std::move(keep_alive)) {}

RollerBox::RollerBox(FastGenericDateLookup<0> lookup, PeriodCalendarPtr keep_alive)
    : _object(new FastGenericDateLookup<0>(lookup)), _kind(BOUNDED), _keep_alive(std::move(keep_alive)) {}

void *RollerBox::_copy_object(Kind kind, const void *object) {
    switch (kind) {
    case IDENTITY: return new IdentityRoller();
    case FULL_RANGE: return new FastGenericDateLookup<1>(*static_cast<const FastGenericDateLookup<1> *>(object));
    case BOUNDED: return new FastGenericDateLookup<0>(*static_cast<const FastGenericDateLookup<0> *>(object));
    default: return nullptr;
    }
}

RollerBox::RollerBox(const RollerBox &other)
    : _object(_copy_object(other._kind, other._object)), _kind(other._kind), _keep_alive(other._keep_alive) {}

RollerBox &RollerBox::operator=(const RollerBox &other) {
    if (this == &other) return *this;
    // The copy is made first, so a failed allocation leaves this holder as it was.
    void *copy = _copy_object(other._kind, other._object);
    _release();
    _object = copy;
    _kind = other._kind;
    _keep_alive = other._keep_alive;
    return *this;
}

RollerBox::RollerBox(RollerBox &&other) noexcept
    : _object(other._object), _kind(other._kind), _keep_alive(std::move(other._keep_alive)) {
    other._object = nullptr;
    other._kind = EMPTY;
}

RollerBox &RollerBox::operator=(RollerBox &&other) noexcept {
    if (this == &other) return *this;
    _release();
    _object = other._object;
    _kind = other._kind;
    _keep_alive = std::move(other._keep_alive);
    other._object = nullptr;
    other._kind = EMPTY;
    return *this;
}

RollerBox::~RollerBox() { _release(); }

void RollerBox::_release() noexcept {
    switch (_kind) {
    case IDENTITY: delete static_cast<IdentityRoller *>(_object); break;
    case FULL_RANGE: delete static_cast<FastGenericDateLookup<1> *>(_object); break;
    case BOUNDED: delete static_cast<FastGenericDateLookup<0> *>(_object); break;
    default: break;
    }
    _object = nullptr;
    _kind = EMPTY;
}

std::int32_t RollerBox::lookup(std::int32_t day) const {
    return visit([day]<class R>(const R &roller) -> std::int32_t {
        if constexpr (std::is_same_v<R, IdentityRoller>)
            return day;
        else
            return roller.lookup(day);
    });
}

namespace {
RollerBox make_lookup(const PeriodCalendar &calendar, PeriodCalendarPtr keep_alive) {
    const std::optional<RollupCalendarKind> kind = rollup_calendar_kind(calendar);
    if (!kind) throw VantrelError("Bad derived class!");
    if (*kind == RollupCalendarKind::CUSTOM) {
        // Bounded by the first and the last (closing) date of the calendar's table.
        const auto &custom = static_cast<const CustomCalendarBase &>(calendar);
        const CalendarTable &table = custom.table();
        const auto date_column = static_cast<std::uint32_t>(custom.column_index(CustomCalendarBase::DATE));
        const DateValue first = table.date_cell(date_column, 0);
        const DateValue last = table.date_cell(date_column, table.row_count() - 1);
        return RollerBox(FastGenericDateLookup<0>(calendar, first, last), std::move(keep_alive));
    }
    return RollerBox(FastGenericDateLookup<1>(calendar, DateValue::min(), DateValue::max()), std::move(keep_alive));
}
} // namespace

RollerBox make_date_lookup(const PeriodCalendar &calendar) { return make_lookup(calendar, nullptr); }

RollerBox make_date_lookup(const PeriodCalendarPtr &calendar) {
    VANTREL_ASSERT(calendar);
    return make_lookup(*calendar, calendar);
}

void assign_date_lookup(RollerBox &holder, const PeriodCalendarPtr &calendar) {
    holder = make_date_lookup(calendar);
}

RollerBox make_roller(const PeriodCalendarPtr &calendar) {
    if (!calendar) return RollerBox();
    return make_date_lookup(calendar);
}

} // namespace Vantrel::Table
