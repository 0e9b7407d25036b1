#include "table/calendar/iso8601_calendars.hpp"

#include "table/calendar/calendar_utils.hpp"
#include "table/calendar/gregorian.hpp"
#include "types/datetime_errors.hpp"

#include <boost/format.hpp>

namespace Vantrel::Table::Calendar {

namespace bg = boost::gregorian;

namespace {

// The date library's own year check (bad_year, "Year is out of valid range: 1400..9999").
bg::date jan_4(std::int64_t year) {
    const auto y = (year < 0 || year > 65535) ? static_cast<unsigned short>(0) : static_cast<unsigned short>(year);
    return bg::date(bg::greg_year(y), 1, 4);
}

std::int64_t iso_year_of(const bg::date &date) { return iso_week_thursday(date).year(); }

DateValue to_value(const bg::date &date) { return DateValue::from_date(date); }

PeriodTokens year_tokens() {
    PeriodTokens t;
    t.year = true;
    return t;
}

PeriodTokens week_tokens() {
    PeriodTokens t;
    t.year = true;
    t.week = true;
    return t;
}

} // namespace

bg::date iso_week1_thursday(std::int64_t year) { return iso_week_thursday(jan_4(year)); }

bool iso_year_has_53_weeks(std::int64_t year) {
    return (iso_week1_thursday(year + 1) - iso_week1_thursday(year)).days() == 371;
}

// ---- years

void Iso8601YearPeriodCalendar::_check_element(PeriodElement element) const {
    if (element != PeriodElement::YEAR)
        throw VantrelError("Cannot ask Iso8601Year calendar for a non-year period type");
}

PeriodIndexValue Iso8601YearPeriodCalendar::period(DateValue date) const {
    return PeriodIndexValue::from_index(iso_year_of(date.date()) - 2000);
}

DateValue Iso8601YearPeriodCalendar::first(PeriodIndexValue period) const {
    const std::int64_t year = 2000 + static_cast<std::int64_t>(period.index());
    return to_value(iso_week1_thursday(year) - bg::days(3));
}

DateValue Iso8601YearPeriodCalendar::first(PeriodIndexValue period, PeriodElement element) const {
    _check_element(element);
    return first(period);
}

DateValue Iso8601YearPeriodCalendar::last(PeriodIndexValue period) const {
    const std::int64_t year = 2000 + static_cast<std::int64_t>(period.index());
    return to_value(iso_week1_thursday(year + 1) - bg::days(4));
}

DateValue Iso8601YearPeriodCalendar::last(PeriodIndexValue period, PeriodElement element) const {
    _check_element(element);
    return last(period);
}

std::int16_t Iso8601YearPeriodCalendar::get(PeriodIndexValue period, PeriodElement element) const {
    _check_element(element);
    return static_cast<std::int16_t>(2000 + period.index());
}

PeriodIndexValue Iso8601YearPeriodCalendar::offset(PeriodIndexValue period, PeriodElement element,
                                                   std::int32_t count) const {
    _check_element(element);
    return PeriodIndexValue::from_index(static_cast<std::int64_t>(period.index()) + count);
}

void Iso8601YearPeriodCalendar::check_format(const char *format) const {
    VANTREL_ASSERT(format);
    if (!check_period_format(year_tokens(), format).year) throw DateTimeFormatError("No year element");
}

PeriodIndexValue Iso8601YearPeriodCalendar::_parse_text(std::string_view text, const char *format,
                                                        std::int32_t flags) const {
    const PeriodFields fields = parse_period_text(year_tokens(), format, text, flags);
    if (fields.year < 0) throw DateTimeFormatError("No year element");
    check_parsed_year(fields.year);
    return PeriodIndexValue::from_index(static_cast<std::int64_t>(fields.year) - 2000);
}

std::string Iso8601YearPeriodCalendar::_format_index(PeriodIndexValue::index_t index, const char *format) const {
    PeriodFields fields;
    fields.year = static_cast<std::int32_t>(2000 + static_cast<std::int64_t>(index));
    return format_period_text(year_tokens(), fields, format);
}

// ---- weeks

PeriodIndexValue Iso8601YearWeekPeriodCalendar::period(DateValue date) const {
    const bg::date thursday = iso_week_thursday(date.date());
    const std::int64_t year = thursday.year();
    const std::int64_t week = (thursday - iso_week1_thursday(year)).days() / 7 + 1;
    return yearweek_to_period(year, week);
}

DateValue Iso8601YearWeekPeriodCalendar::first(PeriodIndexValue period) const {
    const YearAndNumber yw = period_to_yearweek(period.index());
    return to_value(iso_week1_thursday(yw.year) + bg::days(7 * yw.number - 10));
}

DateValue Iso8601YearWeekPeriodCalendar::first(PeriodIndexValue period, PeriodElement element) const {
    if (element == PeriodElement::YEAR_WEEK) return first(period);
    if (element != PeriodElement::YEAR) throw VANTREL_INTERNAL_ERROR("element not present");
    const YearAndNumber yw = period_to_yearweek(period.index());
    return to_value(iso_week1_thursday(yw.year) - bg::days(3));
}

DateValue Iso8601YearWeekPeriodCalendar::last(PeriodIndexValue period, PeriodElement element) const {
    if (element == PeriodElement::YEAR_WEEK) return last(period);
    if (element != PeriodElement::YEAR) throw VANTREL_INTERNAL_ERROR("element not present");
    const YearAndNumber yw = period_to_yearweek(period.index());
    return to_value(iso_week1_thursday(static_cast<std::int64_t>(yw.year) + 1) - bg::days(4));
}

std::int16_t Iso8601YearWeekPeriodCalendar::get(PeriodIndexValue period, PeriodElement element) const {
    const YearAndNumber yw = period_to_yearweek(period.index());
    if (element == PeriodElement::YEAR) return static_cast<std::int16_t>(yw.year);
    if (element == PeriodElement::YEAR_WEEK) return static_cast<std::int16_t>(yw.number);
    throw VANTREL_INTERNAL_ERROR("element not present");
}

PeriodIndexValue Iso8601YearWeekPeriodCalendar::offset(PeriodIndexValue period, PeriodElement element,
                                                       std::int32_t count) const {
    const YearAndNumber yw = period_to_yearweek(period.index());
    if (element == PeriodElement::YEAR_WEEK) {
        // Through the Thursday of the target week, so 52- and 53-week years are crossed exactly.
        const std::int64_t days = 7 * (static_cast<std::int64_t>(yw.number) - 1 + count);
        const bg::date thursday = iso_week1_thursday(yw.year) + bg::days(static_cast<long>(days));
        const std::int64_t year = thursday.year();
        return yearweek_to_period(year, (thursday - iso_week1_thursday(year)).days() / 7 + 1);
    }
    if (element == PeriodElement::YEAR) {
        const std::int64_t year = static_cast<std::int64_t>(yw.year) + count;
        std::int64_t week = yw.number;
        if (week == 53 && !iso_year_has_53_weeks(year)) week = 52;
        return yearweek_to_period(year, week);
    }
    throw VANTREL_INTERNAL_ERROR("element not present");
}

void Iso8601YearWeekPeriodCalendar::check_format(const char *format) const {
    VANTREL_ASSERT(format);
    const PeriodTokens used = check_period_format(week_tokens(), format);
    if (!used.year) throw DateTimeFormatError("No year element");
    if (!used.week) throw DateTimeFormatError("No week element");
}

PeriodIndexValue Iso8601YearWeekPeriodCalendar::_parse_text(std::string_view text, const char *format,
                                                            std::int32_t flags) const {
    const PeriodFields fields = parse_period_text(week_tokens(), format, text, flags);
    if (fields.year < 0) throw DateTimeFormatError("No year element");
    if (fields.week < 0) throw DateTimeFormatError("No week element");
    check_parsed_year(fields.year);
    if (fields.week < 1 || fields.week > 53)
        throw DateTimeParseError(
            (boost::format("Week %d out of range, ISO 8601 weeks start at 1 and may go up to 53") % fields.week).str());
    // Week 53 of a 52-week year names no week of its own (its days are week 1 of the next
    // year), so it is refused as ISO 8601 refuses it.
    if (fields.week == 53 && !iso_year_has_53_weeks(fields.year))
        throw DateTimeParseError(
            (boost::format("Week 53 out of range, ISO 8601 year %d has only 52 weeks") % fields.year).str());
    return yearweek_to_period(fields.year, fields.week);
}

std::string Iso8601YearWeekPeriodCalendar::_format_index(PeriodIndexValue::index_t index, const char *format) const {
    const YearAndNumber yw = period_to_yearweek(index);
    PeriodFields fields;
    fields.year = yw.year;
    fields.week = yw.number;
    return format_period_text(week_tokens(), fields, format);
}

} // namespace Vantrel::Table::Calendar
