#include "types/date_format.hpp"

#include "common/vantrel_error.hpp"
#include "types/datetime_errors.hpp"

namespace Vantrel {

namespace {

std::string _section_text(const std::vector<std::string> &sections, std::size_t index, std::string_view fallback) {
    if (sections.size() <= index || sections[index].empty()) return std::string(fallback);
    if (sections[index] == "\"\"") return std::string();
    return sections[index];
}

DateTimeConfig _date_config() {
    DateTimeConfig config;
    config.datetime = 0;
    config.flag = true;
    for (DateTimeElement e : {DateTimeElement::year, DateTimeElement::half_year, DateTimeElement::tertile,
                              DateTimeElement::quarter, DateTimeElement::month, DateTimeElement::day,
                              DateTimeElement::weekday, DateTimeElement::gregorian_year,
                              DateTimeElement::gregorian_month})
        config.permitted[element_index(e)] = true;
    return config;
}

void _append_two(std::string &out, int value) {
    out += static_cast<char>('0' + value / 10);
    out += static_cast<char>('0' + value % 10);
}

} // namespace

DateFormatSections split_date_format(const std::string &format, std::string_view default_format) {
    const std::vector<std::string> sections = split_format_sections(format);
    if (sections.size() > 3) throw VantrelError("Too many semicolons in format string " + format);
    DateFormatSections result;
    result.format = sections[0].empty() ? std::string(default_format) : sections[0];
    result.null_text = _section_text(sections, 1, DEFAULT_NULL_TEXT);
    result.unknown_text = _section_text(sections, 2, DEFAULT_UNKNOWN_TEXT);
    return result;
}

DateValue parsed_date(int year, int month, int day) {
    // Every year a DateValue holds (1400 .. 9999) can be read back.
    try {
        return DateValue::from_ymd_for_parse(year, month, day);
    } catch (const DateTimeParseError &) {
        throw;
    } catch (const VantrelError &error) {
        throw DateTimeParseError(error.what());
    }
}

void _append_default_date(std::string &out, const YearMonthDay &date) {
    _append_two(out, date.year / 100);
    _append_two(out, date.year % 100);
    out += '/';
    _append_two(out, date.month);
    out += '/';
    _append_two(out, date.day);
}

DateParser::DateParser(const std::string &format, std::int32_t pivot_year)
    : _config(_date_config()), _pivot_year(pivot_year) {
    DateFormatSections sections = split_date_format(format, DATE_DISPLAY_FORMAT);
    _format = std::move(sections.format);
    _null_text = std::move(sections.null_text);
    _unknown_text = std::move(sections.unknown_text);
    _default_format = _format == DATE_DISPLAY_FORMAT;
}

DateTimeCheckResult DateParser::check_format() const { return datetime_check_format(_config, _format.c_str()); }

std::string DateParser::format_date(DateValue value) const {
    if (value.is_null()) return _null_text;
    // A raw word outside the date range (a damaged cell) has no date to show.
    if (value.is_unknown() || value.raw() < DateValue::min_days || value.raw() > DateValue::max_days)
        return _unknown_text;
    const YearMonthDay ymd = value.year_month_day();
    if (_default_format) {
        std::string out;
        out.reserve(10);
        _append_default_date(out, ymd);
        return out;
    }
    DateTimeElements elements;
    elements[DateTimeElement::year] = ymd.year;
    elements[DateTimeElement::half_year] = (ymd.month - 1) / 6 + 1;
    elements[DateTimeElement::tertile] = (ymd.month - 1) / 4 + 1;
    elements[DateTimeElement::quarter] = (ymd.month - 1) / 3 + 1;
    elements[DateTimeElement::month] = ymd.month;
    elements[DateTimeElement::day] = ymd.day;
    elements[DateTimeElement::weekday] = value.weekday();
    elements[DateTimeElement::gregorian_year] = ymd.year;
    elements[DateTimeElement::gregorian_month] = ymd.month;
    return datetime_format(_config, elements, _format.c_str(), nullptr);
}

DateValue DateParser::parse_date(std::string_view text) const {
    if (text.empty()) return DateValue::null();
    DateTimeElements elements;
    if (_default_format)
        read_default_date(elements, text);
    else
        datetime_parse(_config, elements, _format.c_str(), text, _pivot_year);
    const int year = elements.has(DateTimeElement::year) ? elements[DateTimeElement::year]
                                                         : elements[DateTimeElement::gregorian_year];
    const int month = elements.has(DateTimeElement::month) ? elements[DateTimeElement::month]
                                                           : elements[DateTimeElement::gregorian_month];
    const int day = elements[DateTimeElement::day];
    if (year == -1) throw DateTimeFormatError("No year element");
    if (month == -1) throw DateTimeFormatError("No month element");
    if (day == -1) throw DateTimeFormatError("No day element");
    return parsed_date(year, month, day);
}

} // namespace Vantrel
