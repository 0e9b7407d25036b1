#include "types/datetime_format.hpp"

#include "common/vantrel_error.hpp"
#include "types/date_format.hpp"
#include "types/datetime_errors.hpp"
#include "types/default_texts.hpp"
#include "types/local_date_time.hpp"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <cstring>
#include <locale>
#include <sstream>

namespace Vantrel {

namespace {

DateTimeConfig _datetime_config() {
    DateTimeConfig config;
    config.datetime = 1;
    config.flag = true;
    config.permitted.fill(true);
    config.permitted[element_index(DateTimeElement::week)] = false;
    return config;
}

constexpr bool _is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A "%" directly followed by a letter, outside backslash escapes, marks a strftime-like format.
bool _is_percent_style(const std::string &format) {
    for (std::size_t k = 0; k < format.size(); ++k) {
        if (format[k] == '\\') {
            if (k + 1 == format.size()) break;
            ++k;
        } else if (format[k] == '%' && k + 1 < format.size() && _is_letter(format[k + 1])) {
            return true;
        }
    }
    return false;
}

void _append_two(std::string &out, int value) {
    out += static_cast<char>('0' + value / 10);
    out += static_cast<char>('0' + value % 10);
}

// The elements that a datetime writes, from its local calendar fields.
void _fill(DateTimeElements &elements, int year, int month, int day, int weekday, int hour, int minute,
           int second, int millisecond) {
    elements[DateTimeElement::year] = year;
    elements[DateTimeElement::half_year] = (month - 1) / 6 + 1;
    elements[DateTimeElement::tertile] = (month - 1) / 4 + 1;
    elements[DateTimeElement::quarter] = (month - 1) / 3 + 1;
    elements[DateTimeElement::month] = month;
    elements[DateTimeElement::day] = day;
    elements[DateTimeElement::weekday] = weekday;
    elements[DateTimeElement::hour24] = hour;
    elements[DateTimeElement::minute] = minute;
    elements[DateTimeElement::second] = second;
    elements[DateTimeElement::millisecond] = millisecond;
    elements[DateTimeElement::am_pm] = hour > 11 ? 1 : 0;
    elements[DateTimeElement::hour12] = hour == 0 ? 12 : hour > 12 ? hour - 12 : hour;
    elements[DateTimeElement::gregorian_year] = year;
    elements[DateTimeElement::gregorian_month] = month;
}

// A raw word whose parts lie outside their ranges (a damaged cell) has no datetime to show.
bool _is_damaged(DateTimeValue value) {
    const auto days = value.date_part().raw();
    return days < DateValue::min_days || days > DateValue::max_days || value.time_part().raw() > TimeValue::max_ms;
}

} // namespace

DateTimeValue parsed_datetime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    try {
        // The time first, then the date, so that their errors surface in that order.
        const TimeValue time = TimeValue::from_parts(hour, minute, second, millisecond);
        const DateValue date = parsed_date(year, month, day);
        return DateTimeValue::combine(date, time);
    } catch (const DateTimeParseError &) {
        throw;
    } catch (const VantrelError &error) {
        throw DateTimeParseError(error.what());
    }
}

DateTimeParser::DateTimeParser(const std::string &format, const char *zone, std::int32_t pivot_year)
    : _config(_datetime_config()), _pivot_year(pivot_year) {
    DateFormatSections sections = split_date_format(format, DATETIME_DISPLAY_FORMAT);
    _format = std::move(sections.format);
    _null_text = std::move(sections.null_text);
    _unknown_text = std::move(sections.unknown_text);
    if (zone) _zone = zone;
    _percent_style = _is_percent_style(format);
    _default_format = _format == DATETIME_DISPLAY_FORMAT;
    if (_percent_style) {
        _percent_output = std::locale(std::locale(), new boost::posix_time::time_facet(_format.c_str()));
        auto *input = new boost::posix_time::time_input_facet(_format);
        input->time_duration_format("%O:%M:%S%F");
        _percent_input = std::locale(std::locale(), input);
    }
}

DateTimeCheckResult DateTimeParser::check_format() const {
    // A percent format is read and written by the strftime-like facets, not the format language,
    // whose rules would refuse valid flags such as %d.
    if (_percent_style) return DateTimeCheckResult();
    return datetime_check_format(_config, _format.c_str());
}

bool DateTimeParser::format_has_zone(const char *format) {
    for (const char *p = format; *p; ++p) {
        if (*p == '\\') {
            if (p[1] == '\0') break;
            ++p;
        } else if (*p == '{' && std::strncmp(p + 1, "zone", 4) == 0 && (p[5] == '}' || p[5] == ':')) {
            return true;
        }
    }
    return false;
}

std::string DateTimeParser::format_datetime(DateTimeValue value) const {
    if (value.is_null()) return _null_text;
    if (value.is_unknown() || _is_damaged(value)) return _unknown_text;
    if (_percent_style) return _format_percent(value);

    DateTimeElements elements;
    if (_zone) {
        auto calendar = calendar_in_zone(value.raw(), std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone("GMT")),
                                         create_timezone_safe(*_zone));
        // The local fields are read from the calendar itself, so a value that the zone moves past
        // the ends of the date range is still written.
        UErrorCode status = U_ZERO_ERROR;
        const int year = calendar->get(UCAL_EXTENDED_YEAR, status);
        const int month = calendar->get(UCAL_MONTH, status) + 1;
        const int day = calendar->get(UCAL_DATE, status);
        const int weekday = calendar->get(UCAL_DAY_OF_WEEK, status);
        const int hour = calendar->get(UCAL_HOUR_OF_DAY, status);
        const int minute = calendar->get(UCAL_MINUTE, status);
        const int second = calendar->get(UCAL_SECOND, status);
        const int millisecond = calendar->get(UCAL_MILLISECOND, status);
        if (U_FAILURE(status)) return _unknown_text;
        _fill(elements, year, month, day, weekday, hour, minute, second, millisecond);
        const LocalDateTime when(std::move(calendar));
        return datetime_format(_config, elements, _format.c_str(), &when);
    }

    const DateValue date = value.date_part();
    const TimeValue time = value.time_part();
    const YearMonthDay ymd = date.year_month_day();
    if (_default_format) {
        std::string out;
        out.reserve(19);
        _append_default_date(out, ymd);
        out += ' ';
        _append_two(out, time.hour());
        out += ':';
        _append_two(out, time.minute());
        out += ':';
        _append_two(out, time.second());
        return out;
    }
    _fill(elements, ymd.year, ymd.month, ymd.day, date.weekday(), time.hour(), time.minute(), time.second(),
          time.millisecond());
    return datetime_format(_config, elements, _format.c_str(), nullptr);
}

std::string DateTimeParser::_format_percent(DateTimeValue value) const {
    const boost::posix_time::ptime when(value.date_part().date(), value.time_part().time());
    std::ostringstream out;
    out.imbue(_percent_output);
    out << when;
    return out.str();
}

DateTimeValue DateTimeParser::_parse_percent(std::string_view text) const {
    const auto failure = [&] { return DateTimeParseError("Unable to parse datetime string " + std::string(text)); };
    boost::posix_time::ptime when;
    try {
        std::istringstream in{std::string(text)};
        in.imbue(_percent_input);
        in.exceptions(std::ios_base::failbit | std::ios_base::badbit);
        in >> when;
        // The whole text must be read: text after the datetime is refused.
        in.exceptions(std::ios_base::goodbit);
        if (in.peek() != std::char_traits<char>::eof()) throw failure();
    } catch (const DateTimeParseError &) {
        throw;
    } catch (const std::exception &) {
        throw failure();
    }
    if (when.is_special()) throw failure();
    try {
        return DateTimeValue::from_ptime(when);
    } catch (const VantrelError &error) {
        throw DateTimeParseError(error.what());
    }
}

DateTimeValue DateTimeParser::parse_datetime(std::string_view text) const {
    if (text.empty()) return DateTimeValue::null();
    if (_percent_style) return _parse_percent(text);

    DateTimeElements elements;
    if (_default_format)
        read_default_datetime(elements, text);
    else
        datetime_parse(_config, elements, _format.c_str(), text, _pivot_year);

    using E = DateTimeElement;
    const int year = elements.has(E::year) ? elements[E::year] : elements[E::gregorian_year];
    const int month = elements.has(E::month) ? elements[E::month] : elements[E::gregorian_month];
    const int day = elements[E::day];
    if (year == -1) throw DateTimeFormatError("No year element");
    if (month == -1) throw DateTimeFormatError("No month element");
    if (day == -1) throw DateTimeFormatError("No day element");
    const int hour12 = elements[E::hour12];
    const int hour24 = elements[E::hour24];
    const int am_pm = elements[E::am_pm];
    if (hour12 == -1 && hour24 == -1) throw DateTimeFormatError("No hour element");
    if (hour24 != -1 && am_pm != -1) throw DateTimeFormatError("AM/PM doesn't work with 24-hour clock");
    if (elements[E::minute] == -1) throw DateTimeFormatError("No minute element");
    const int second = elements.has(E::second) ? elements[E::second] : 0;
    // Every year a DateTimeValue holds can be read back.
    if (year < 1400 || year > 9999) throw DateTimeParseError("Date out of range");

    int hour = hour24;
    if (hour == -1 && am_pm != -1) {
        if (hour12 < 1 || hour12 > 12) throw DateTimeParseError("Invalid hour element (using 12-hour clock)");
        if (am_pm == 0)
            hour = hour12 == 12 ? 0 : hour12;
        else
            hour = hour12 == 12 ? 12 : hour12 + 12;
    }
    // Milliseconds read by the format enter the value.
    const int millisecond = elements.has(E::millisecond) ? elements[E::millisecond] : 0;
    DateTimeValue value = parsed_datetime(year, month, day, hour, elements[E::minute], second, millisecond);
    if (!elements.zone.empty()) {
        try {
            value = DateTimeValue::from_raw(local_to_utc(value.raw(), elements.zone));
        } catch (const DateTimeParseError &) {
            throw;
        } catch (const VantrelError &error) {
            throw DateTimeParseError(error.what());
        }
    }
    return value;
}

} // namespace Vantrel
