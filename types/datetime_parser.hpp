// The date and time format language: a format string such as "YYYY/MM/DD" or "DD.MM.YY hh:mm"
// names elements (year, month, day, hour, ...) and literals. Three engines walk a format once:
// datetime_check_format validates it against what a value type offers, datetime_parse reads a text
// into element values and datetime_format writes element values as text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Vantrel {

class LocalDateTime;

// The sixteen elements a format can name; the number indexes every per-element array.
enum class DateTimeElement : std::int32_t {
    year = 0,            // Y
    half_year = 1,       // H, 1-2
    tertile = 2,         // T, four-month thirds of a year, 1-3
    quarter = 3,         // Q, 1-4
    month = 4,           // M, MM, ...
    week = 5,            // W
    day = 6,             // D, day of month
    weekday = 7,         // A, 1 = Sunday ... 7 = Saturday
    gregorian_year = 8,  // GY
    gregorian_month = 9, // GM and the month names MMM, MMMM, MMMMM
    hour12 = 10,         // i, 1-12
    hour24 = 11,         // h, 0-23
    minute = 12,         // m
    second = 13,         // s
    millisecond = 14,    // u
    am_pm = 15,          // p, 0 = AM, 1 = PM
};

inline constexpr std::size_t datetime_element_count = 16;

constexpr std::size_t element_index(DateTimeElement element) {
    return static_cast<std::size_t>(element);
}

// What a value type offers to the format language. Owned by the caller, read-only here.
struct DateTimeConfig {
    std::int32_t datetime = 0;  // nonzero: datetime mode; zero: date mode (letters case-folded)
    bool flag = false;          // set by the format objects; not consulted by the engines
    std::array<bool, datetime_element_count> permitted{};
};

// One byte per element: zero where the format does not use it, else the width of the last token
// that named it (a single letter counts as 1, a single m or s as 2, a single u as 3).
struct DateTimeCheckResult {
    std::array<std::uint8_t, datetime_element_count> widths{};

    std::uint8_t operator[](DateTimeElement element) const { return widths[element_index(element)]; }
};

// Element values read by datetime_parse and written by datetime_format; -1 means not given.
class DateTimeElements {
public:
    std::array<std::int32_t, datetime_element_count> values;
    std::string zone; // the time-zone text read by a {zone} specifier (parse only)

    DateTimeElements() { clear(); }

    void clear() {
        values.fill(-1);
        zone.clear();
    }
    std::int32_t operator[](DateTimeElement element) const { return values[element_index(element)]; }
    std::int32_t &operator[](DateTimeElement element) { return values[element_index(element)]; }
    bool has(DateTimeElement element) const { return values[element_index(element)] != -1; }
};

// Validates a format for a value type and reports the elements it uses; raises DateTimeFormatError.
DateTimeCheckResult datetime_check_format(const DateTimeConfig &config, const char *format);

// Reads `text` by `format` into `out` (all values reset to -1 first). Two-digit years fall into
// the hundred years starting at `pivot_year`. Raises DateTimeFormatError for a bad format and
// DateTimeParseError for a text that does not match.
void datetime_parse(const DateTimeConfig &config, DateTimeElements &out, const char *format,
                    std::string_view text, int pivot_year);

// Writes `elements` by `format`. `when` carries the time zone and is needed only by {zone}.
std::string datetime_format(const DateTimeConfig &config, const DateTimeElements &elements,
                            const char *format, const LocalDateTime *when);

// The text that error messages use for an element ("year", "gregorian month", ...).
std::string describe_element(DateTimeElement element);

// Reads a decimal number at `pos`: exactly `digits` digits, or for digits == -1 one to five
// digits ended by a non-digit or the end of the text. `pos` is left where reading stopped.
bool get_num(std::string_view text, std::size_t &pos, int &value, int digits);

// The fixed readers of the default formats "YYYY/MM/DD" and "YYYY/MM/DD hh:mm:ss". They fill
// year, month and day (and the 24-hour hour, minute and second) without checking ranges.
void read_default_date(DateTimeElements &out, std::string_view text);
void read_default_datetime(DateTimeElements &out, std::string_view text);

// Splits a format into its sections at every ';' not directly preceded by a backslash. The
// backslashes stay in the pieces; an empty format gives one empty piece.
std::vector<std::string> split_format_sections(const std::string &format);

// The piece from `pos` to the next unescaped ';'; moves `pos` behind it, or to npos after the last.
std::string next_format_section(const std::string &format, std::size_t &pos);

// The '}' that closes the brace opened just before `after_open`, counting nested pairs and
// skipping braces preceded by an odd number of backslashes. Raises VantrelError when missing.
const char *find_closing_brace(const char *after_open);

} // namespace Vantrel
