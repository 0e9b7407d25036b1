#include "table/calendar/period_text.hpp"

#include "types/datetime_parser.hpp"

namespace Vantrel::Table::Calendar {

namespace {

using DE = DateTimeElement;

// A date-mode configuration (letters case-folded, no time zone) permitting the period tokens.
DateTimeConfig config_of(const PeriodTokens &permitted) {
    DateTimeConfig config;
    config.permitted[element_index(DE::year)] = permitted.year;
    config.permitted[element_index(DE::half_year)] = permitted.half;
    config.permitted[element_index(DE::tertile)] = permitted.tertile;
    config.permitted[element_index(DE::quarter)] = permitted.quarter;
    config.permitted[element_index(DE::month)] = permitted.month;
    config.permitted[element_index(DE::week)] = permitted.week;
    config.permitted[element_index(DE::gregorian_year)] = permitted.gregorian_year;
    config.permitted[element_index(DE::gregorian_month)] = permitted.gregorian_month;
    return config;
}

} // namespace

PeriodTokens check_period_format(const PeriodTokens &permitted, const char *format) {
    const DateTimeCheckResult used = datetime_check_format(config_of(permitted), format);
    PeriodTokens out;
    out.year = used[DE::year] != 0;
    out.half = used[DE::half_year] != 0;
    out.tertile = used[DE::tertile] != 0;
    out.quarter = used[DE::quarter] != 0;
    out.month = used[DE::month] != 0;
    out.week = used[DE::week] != 0;
    out.gregorian_year = used[DE::gregorian_year] != 0;
    out.gregorian_month = used[DE::gregorian_month] != 0;
    return out;
}

PeriodFields parse_period_text(const PeriodTokens &permitted, const char *format, std::string_view text,
                               std::int32_t flags) {
    DateTimeElements elements;
    datetime_parse(config_of(permitted), elements, format, text, flags);
    PeriodFields out;
    out.year = elements[DE::year];
    out.half = elements[DE::half_year];
    out.tertile = elements[DE::tertile];
    out.quarter = elements[DE::quarter];
    out.month = elements[DE::month];
    out.week = elements[DE::week];
    out.gregorian_year = elements[DE::gregorian_year];
    out.gregorian_month = elements[DE::gregorian_month];
    return out;
}

std::string format_period_text(const PeriodTokens &permitted, const PeriodFields &fields, const char *format) {
    DateTimeElements elements;
    elements[DE::year] = fields.year;
    elements[DE::half_year] = fields.half;
    elements[DE::tertile] = fields.tertile;
    elements[DE::quarter] = fields.quarter;
    elements[DE::month] = fields.month;
    elements[DE::week] = fields.week;
    elements[DE::gregorian_year] = fields.gregorian_year;
    elements[DE::gregorian_month] = fields.gregorian_month;
    return datetime_format(config_of(permitted), elements, format, nullptr);
}

} // namespace Vantrel::Table::Calendar
