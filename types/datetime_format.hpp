// The datetime format object: one user format (the format proper, the text for null, the text
// for unknown) that writes and reads DateTimeValues, optionally shown in a time zone. Values are
// held in GMT. Immutable once built; any number of threads may use one object.
#pragma once

#include "types/datetime_parser.hpp"
#include "types/datetime_value.hpp"

#include <cstdint>
#include <locale>
#include <optional>
#include <string>
#include <string_view>

namespace Vantrel {

// The datetime of parts read from a text: the date as parsed_date, the time of day through
// TimeValue::from_parts (milliseconds included); every failure is a DateTimeParseError.
DateTimeValue parsed_datetime(int year, int month, int day, int hour, int minute, int second, int millisecond);

class DateTimeParser {
public:
    // `zone` (may be null) names the zone in which values are shown; it is looked up when the
    // first value is written, so an unknown name raises UnknownTimezoneError there.
    DateTimeParser(const std::string &format, const char *zone = nullptr, std::int32_t pivot_year = 1900);

    // Validates the format (DateTimeFormatError); the constructor does not. A percent format is
    // not in the format language: it passes with no elements reported.
    DateTimeCheckResult check_format() const;

    // True when the format has a {zone} or {zone:...} specifier.
    bool has_zone() const { return format_has_zone(_format.c_str()); }
    static bool format_has_zone(const char *format);

    // The value in the format (in the parser's zone when one is set); null and unknown give their
    // section texts.
    std::string format_datetime(DateTimeValue value) const;

    // The empty text is the null datetime; any other text must match the format completely. A
    // text that names a zone with {zone} is converted from that zone to GMT.
    DateTimeValue parse_datetime(std::string_view text) const;

    const std::string &format() const { return _format; }
    const std::string &null_text() const { return _null_text; }
    const std::string &unknown_text() const { return _unknown_text; }
    const char *zone() const { return _zone ? _zone->c_str() : nullptr; }
    const DateTimeConfig &config() const { return _config; }
    std::int32_t pivot_year() const { return _pivot_year; }
    bool is_percent_style() const { return _percent_style; }
    bool is_default_format() const { return _default_format; }

private:
    std::string _format_percent(DateTimeValue value) const;
    DateTimeValue _parse_percent(std::string_view text) const;

    std::string _format;
    std::string _null_text;
    std::string _unknown_text;
    std::optional<std::string> _zone; // a copy: the object never depends on the caller's storage
    DateTimeConfig _config;
    std::int32_t _pivot_year;
    bool _percent_style;
    bool _default_format;
    // Percent style: the stream locales with the strftime-like facets, built once. The facets are
    // only read after construction, so one parser serves many threads.
    std::locale _percent_output;
    std::locale _percent_input;
};

} // namespace Vantrel
