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
