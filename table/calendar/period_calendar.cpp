#include "table/calendar/period_calendar.hpp"

#include "table/calendar/calendar_names.hpp"
#include "table/calendar/calendar_record.hpp"

namespace Vantrel::Table::Calendar {

std::string PeriodCalendar::period_type() const { return period_element_to_string(element()); }

DateValue PeriodCalendar::last(PeriodIndexValue period) const {
    const auto next = PeriodIndexValue::from_index(static_cast<std::int64_t>(period.index()) + 1);
    return first(next).previous_day();
}

void PeriodCalendar::binary_write(RecordSink &sink, std::uint32_t version) const {
    write_u16(sink, kind());
    if (version > 3) write_string(sink, effective_format());
}

PeriodIndexValue PeriodCalendar::parse(std::string_view text, const char *format, std::int32_t flags) const {
    if (text.empty()) return PeriodIndexValue::null();
    if (format) return _parse_text(text, format, flags);
    const std::string effective = effective_format();
    return _parse_text(text, effective.c_str(), flags);
}

std::string PeriodCalendar::format(PeriodIndexValue period, const char *format) const {
    if (period.is_null()) return std::string();
    if (period.is_unknown()) throw PeriodValueError();
    if (format) return _format_index(period.index(), format);
    const std::string effective = effective_format();
    return _format_index(period.index(), effective.c_str());
}

} // namespace Vantrel::Table::Calendar

namespace Vantrel::Table::Calendar {

namespace {
[[noreturn]] void not_supported() { throw VANTREL_INTERNAL_ERROR("period calendar operation not supported"); }
} // namespace

std::string PeriodCalendar::calendar_name() const { not_supported(); }
PeriodIndexValue PeriodCalendar::period(DateValue) const { not_supported(); }
DateValue PeriodCalendar::first(PeriodIndexValue, PeriodElement) const { not_supported(); }
DateValue PeriodCalendar::first(PeriodIndexValue) const { not_supported(); }
DateValue PeriodCalendar::last(PeriodIndexValue, PeriodElement) const { not_supported(); }
bool PeriodCalendar::has_element(PeriodElement) const { not_supported(); }
PeriodElement PeriodCalendar::element() const { not_supported(); }
std::int16_t PeriodCalendar::get(PeriodIndexValue, PeriodElement) const { not_supported(); }
PeriodIndexValue PeriodCalendar::offset(PeriodIndexValue, PeriodElement, std::int32_t) const { not_supported(); }
void PeriodCalendar::check_format(const char *) const { not_supported(); }
PeriodIndexValue PeriodCalendar::_parse_text(std::string_view, const char *, std::int32_t) const { not_supported(); }
std::string PeriodCalendar::_format_index(PeriodIndexValue::index_t, const char *) const { not_supported(); }

} // namespace Vantrel::Table::Calendar
