#include "table/calendar/month_based_calendar.hpp"

#include "table/calendar/calendar_names.hpp"
#include "table/calendar/calendar_record.hpp"
#include "table/calendar/calendar_utils.hpp"
#include "table/calendar/day_table.hpp"
#include "table/calendar/gregorian.hpp"
#include "types/datetime_errors.hpp"

#include <boost/format.hpp>

namespace Vantrel::Table::Calendar {

namespace {

std::int64_t months_of(PeriodElement element) {
    switch (element) {
    case PeriodElement::YEAR: return 12;
    case PeriodElement::YEAR_HALF: return 6;
    case PeriodElement::YEAR_TERTILE: return 4;
    case PeriodElement::YEAR_QUARTER: return 3;
    case PeriodElement::YEAR_MONTH: return 1;
    default: return 0;
    }
}

std::string range_message(const char *what, std::int32_t value) {
    return (boost::format("%s %d out of range") % what % value).str();
}

} // namespace

MonthBasedPeriodCalendar::MonthBasedPeriodCalendar(CalendarType type, PeriodElement element, bool is_offset,
                                                   std::uint8_t month_offset)
    : PeriodCalendar(type), _element(element), _is_offset(is_offset), _month_offset(month_offset),
      _months_per_period(months_of(element)), _shift(is_offset ? 13 - month_offset : 0) {
    VANTREL_ASSERT(month_offset > 0 && month_offset < 13);
    VANTREL_ASSERT(_months_per_period != 0);
}

std::int64_t MonthBasedPeriodCalendar::_count_of_index(std::int64_t index) const {
    // The month calendars keep the calendar month index; the others count their own periods.
    return _months_per_period == 1 ? index + _shift : index * _months_per_period;
}

std::int64_t MonthBasedPeriodCalendar::_index_of_count(std::int64_t count) const {
    return _months_per_period == 1 ? count - _shift : floor_div(count, _months_per_period);
}

namespace {
// Floor division by a constant, which the compiler turns into a multiplication.
template <std::int32_t D> inline std::int32_t floor_div_by(std::int32_t a) {
    return a >= 0 ? a / D : -((-a + D - 1) / D);
}
} // namespace

PeriodIndexValue::index_t MonthBasedPeriodCalendar::_index_of_day(std::int32_t day_number) const {
    const YearMonth ym = year_month_of_day(day_number);
    // Months of the label year 2000 counted to the day's month; years 1400..9999 keep it small.
    const std::int32_t count = 12 * (static_cast<std::int32_t>(ym.year) - 2000) + (ym.month - 1) +
                               static_cast<std::int32_t>(_shift);
    switch (_months_per_period) {
    case 1: return count - static_cast<std::int32_t>(_shift);
    case 3: return floor_div_by<3>(count);
    case 4: return floor_div_by<4>(count);
    case 6: return floor_div_by<6>(count);
    default: return floor_div_by<12>(count);
    }
}

PeriodIndexValue MonthBasedPeriodCalendar::period(DateValue date) const {
    return PeriodIndexValue::from_index(_index_of_day(date.raw()));
}

DateValue MonthBasedPeriodCalendar::_first_day_of_count(std::int64_t count) const {
    const std::int64_t month_index = count - _shift;
    return first_of_month(2000 + floor_div(month_index, 12), floor_mod(month_index, 12) + 1);
}

DateValue MonthBasedPeriodCalendar::_last_day_of_count(std::int64_t count) const {
    const std::int64_t month_index = count - _shift;
    return last_of_month(2000 + floor_div(month_index, 12), floor_mod(month_index, 12) + 1);
}

void MonthBasedPeriodCalendar::_element_error() const {
    if (_element == PeriodElement::YEAR)
        throw VantrelError(std::string("Cannot ask ") + (_is_offset ? "OffsetYear" : "StandardYear") +
                           " calendar for a non-year period type");
    throw VANTREL_INTERNAL_ERROR("element not present");
}

std::int64_t MonthBasedPeriodCalendar::_element_months(PeriodElement element) const {
    if (!has_element(element)) _element_error();
    return months_of(element);
}

bool MonthBasedPeriodCalendar::has_element(PeriodElement element) const {
    switch (element) {
    case PeriodElement::YEAR: return true;
    case PeriodElement::YEAR_HALF:
        return _element == PeriodElement::YEAR_HALF || _element == PeriodElement::YEAR_QUARTER ||
               _element == PeriodElement::YEAR_MONTH;
    case PeriodElement::YEAR_TERTILE:
        return _element == PeriodElement::YEAR_TERTILE || _element == PeriodElement::YEAR_MONTH;
    case PeriodElement::YEAR_QUARTER:
        return _element == PeriodElement::YEAR_QUARTER || _element == PeriodElement::YEAR_MONTH;
    case PeriodElement::YEAR_MONTH: return _element == PeriodElement::YEAR_MONTH;
    default: return false;
    }
}

DateValue MonthBasedPeriodCalendar::first(PeriodIndexValue period) const {
    return _first_day_of_count(_count_of_index(period.index()));
}

DateValue MonthBasedPeriodCalendar::first(PeriodIndexValue period, PeriodElement element) const {
    const std::int64_t months = _element_months(element);
    const std::int64_t count = _count_of_index(period.index());
    return _first_day_of_count(floor_div(count, months) * months);
}

DateValue MonthBasedPeriodCalendar::last(PeriodIndexValue period, PeriodElement element) const {
    const std::int64_t months = _element_months(element);
    const std::int64_t count = _count_of_index(period.index());
    return _last_day_of_count(floor_div(count, months) * months + months - 1);
}

std::int16_t MonthBasedPeriodCalendar::get(PeriodIndexValue period, PeriodElement element) const {
    const std::int64_t months = _element_months(element);
    const std::int64_t count = _count_of_index(period.index());
    if (element == PeriodElement::YEAR) return static_cast<std::int16_t>(2000 + floor_div(count, 12));
    return static_cast<std::int16_t>(floor_mod(count, 12) / months + 1);
}

PeriodIndexValue MonthBasedPeriodCalendar::offset(PeriodIndexValue period, PeriodElement element,
                                                  std::int32_t count) const {
    const std::int64_t months = _element_months(element);
    return PeriodIndexValue::from_index(static_cast<std::int64_t>(period.index()) +
                                        static_cast<std::int64_t>(count) * (months / _months_per_period));
}

PeriodTokens MonthBasedPeriodCalendar::_permitted_tokens() const {
    PeriodTokens tokens;
    tokens.year = true;
    switch (_element) {
    case PeriodElement::YEAR: break;
    case PeriodElement::YEAR_HALF: tokens.half = true; break;
    case PeriodElement::YEAR_TERTILE: tokens.tertile = true; break;
    case PeriodElement::YEAR_QUARTER: tokens.half = tokens.quarter = true; break;
    default:
        tokens.half = tokens.tertile = tokens.quarter = tokens.month = true;
        tokens.gregorian_year = tokens.gregorian_month = true;
        break;
    }
    return tokens;
}

void MonthBasedPeriodCalendar::check_format(const char *format) const {
    VANTREL_ASSERT(format);
    const PeriodTokens used = check_period_format(_permitted_tokens(), format);
    switch (_element) {
    case PeriodElement::YEAR_MONTH:
        if (!used.year && !used.gregorian_year) throw DateTimeFormatError("No year element");
        if (!used.month && !used.gregorian_month) throw DateTimeFormatError("No month element");
        return;
    default:
        if (!used.year) throw DateTimeFormatError("No year element");
        if (_element == PeriodElement::YEAR_HALF && !used.half) throw DateTimeFormatError("No half element");
        if (_element == PeriodElement::YEAR_TERTILE && !used.tertile) throw DateTimeFormatError("No tertile element");
        if (_element == PeriodElement::YEAR_QUARTER && !used.quarter) throw DateTimeFormatError("No quarter element");
        return;
    }
}

PeriodIndexValue MonthBasedPeriodCalendar::_parse_text(std::string_view text, const char *format,
                                                       std::int32_t flags) const {
    const PeriodFields fields = parse_period_text(_permitted_tokens(), format, text, flags);
    if (_element == PeriodElement::YEAR_MONTH) {
        if (fields.year < 0 && fields.gregorian_year < 0) throw DateTimeFormatError("No year element");
        if (fields.month < 0 && fields.gregorian_month < 0) throw DateTimeFormatError("No month element");
        const std::int64_t o = _month_offset;
        std::int64_t label;
        std::int64_t month;
        if (!_is_offset) {
            label = fields.year >= 0 ? fields.year : fields.gregorian_year;
            month = fields.month >= 0 ? fields.month : fields.gregorian_month;
        } else {
            if (fields.month >= 0) {
                month = fields.month;
            } else {
                if (fields.gregorian_month < 1 || fields.gregorian_month > 12) throw DateTimeParseError("Date out of range");
                month = floor_mod(fields.gregorian_month - o + 12, 12) + 1;
            }
            if (fields.year >= 0) {
                label = fields.year;
            } else {
                if (month < 1 || month > 12) throw DateTimeParseError("Date out of range");
                const std::int64_t calendar_month = floor_mod(month + o - 2, 12) + 1;
                label = calendar_month >= o ? fields.gregorian_year + 1 : fields.gregorian_year;
            }
        }
        check_parsed_year(static_cast<std::int32_t>(label));
        if (month < 1 || month > 12) throw DateTimeParseError(range_message("Month", static_cast<std::int32_t>(month)));
        const PeriodIndexValue in_label_year = yearmonth_to_period(label, month);
        const std::int64_t index = static_cast<std::int64_t>(in_label_year.index()) - _shift;
        if (index < PeriodIndexValue::MIN_INDEX || index > INT32_MAX) throw DateTimeParseError("Date out of range");
        return PeriodIndexValue::from_index(index);
    }

    if (fields.year < 0) throw DateTimeFormatError("No year element");
    std::int32_t number = 1;
    const char *name = nullptr;
    switch (_element) {
    case PeriodElement::YEAR_HALF:
        if (fields.half < 0) throw DateTimeFormatError("No half element");
        number = fields.half;
        name = "Half";
        break;
    case PeriodElement::YEAR_TERTILE:
        if (fields.tertile < 0) throw DateTimeFormatError("No tertile element");
        number = fields.tertile;
        name = "Tertile";
        break;
    case PeriodElement::YEAR_QUARTER:
        if (fields.quarter < 0) throw DateTimeFormatError("No quarter element");
        number = fields.quarter;
        name = "Quarter";
        break;
    default: break;
    }
    check_parsed_year(fields.year);
    const std::int64_t per_year = 12 / _months_per_period;
    if (name && (number < 1 || number > per_year)) throw DateTimeParseError(range_message(name, number));
    return year_number_to_period(fields.year, number, per_year);
}

std::string MonthBasedPeriodCalendar::_format_index(PeriodIndexValue::index_t index, const char *format) const {
    const std::int64_t count = _count_of_index(index);
    const std::int64_t label = 2000 + floor_div(count, 12);
    const std::int64_t month = floor_mod(count, 12) + 1; // within the label year
    PeriodFields fields;
    fields.year = static_cast<std::int32_t>(label);
    switch (_element) {
    case PeriodElement::YEAR: break;
    case PeriodElement::YEAR_HALF: fields.half = static_cast<std::int32_t>((month - 1) / 6 + 1); break;
    case PeriodElement::YEAR_TERTILE: fields.tertile = static_cast<std::int32_t>((month - 1) / 4 + 1); break;
    case PeriodElement::YEAR_QUARTER:
        fields.half = static_cast<std::int32_t>((month - 1) / 6 + 1);
        fields.quarter = static_cast<std::int32_t>((month - 1) / 3 + 1);
        break;
    default: {
        fields.half = static_cast<std::int32_t>((month - 1) / 6 + 1);
        fields.tertile = static_cast<std::int32_t>((month - 1) / 4 + 1);
        fields.quarter = static_cast<std::int32_t>((month - 1) / 3 + 1);
        fields.month = static_cast<std::int32_t>(month);
        const std::int64_t month_index = count - _shift;
        fields.gregorian_year = static_cast<std::int32_t>(2000 + floor_div(month_index, 12));
        fields.gregorian_month = static_cast<std::int32_t>(floor_mod(month_index, 12) + 1);
        break;
    }
    }
    return format_period_text(_permitted_tokens(), fields, format);
}

bool MonthBasedPeriodCalendar::equals(const PeriodCalendar &other) const {
    if (!PeriodCalendar::equals(other)) return false;
    const auto *same = dynamic_cast<const MonthBasedPeriodCalendar *>(&other);
    return same && same->_month_offset == _month_offset && same->_is_offset == _is_offset;
}

void MonthBasedPeriodCalendar::binary_write(RecordSink &sink, std::uint32_t version) const {
    PeriodCalendar::binary_write(sink, version);
    if (_is_offset) write_u8(sink, _month_offset);
}

std::string MonthBasedPeriodCalendar::calendar_name() const {
    if (!_is_offset) return "standard";
    if (_month_offset < 1 || _month_offset > 12)
        throw VANTREL_INTERNAL_ERROR("Improper conversion from _month_offset to month name");
    return "offset " + std::string(month_names[_month_offset - 1]);
}

std::string MonthBasedPeriodCalendar::describe() const { return calendar_name() + " " + period_type(); }

std::string MonthBasedPeriodCalendar::default_format() const {
    switch (_element) {
    case PeriodElement::YEAR: return "YYYY";
    case PeriodElement::YEAR_HALF: return "YYYY \\HH";
    case PeriodElement::YEAR_TERTILE: return "YYYY \\TT";
    case PeriodElement::YEAR_QUARTER: return "YYYY \\QQ";
    default: return _is_offset ? "YYYY \\MMM" : "YYYY/MM";
    }
}

} // namespace Vantrel::Table::Calendar
