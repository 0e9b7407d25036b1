// The number formats of spreadsheet cells: which cell styles hold day serials to be read as dates,
// the format code of a number-format id, the translation of a format code into the engine's own
// column-format text, and day serials as calendar dates.
#pragma once

#include "reader/xlsx/workbook.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vantrel::Reader {

// One per cell format of a workbook, in the order of the workbook's list.
struct StyleNumberFormat {
    std::uint32_t number_format_id = 0;
    bool is_date = false;
};

// Ids below this are built in; the workbook defines the others.
inline constexpr std::uint32_t FIRST_CUSTOM_NUMBER_FORMAT = 164;

// Whether numbers of a built-in number format are calendar dates (the short and long date
// formats and the date with time); times, numbers, fractions, percentages, scientific, currency,
// accounting and text formats are not.
bool builtin_number_format_is_date(std::uint32_t id);

// The built-in code of an id, when it has one (14: the date format chosen at program start).
std::optional<std::string> builtin_number_format_code(std::uint32_t id);

// Whether a custom format code shows a calendar date: a day, month or year letter outside quoted
// text, brackets and escapes. An m that stands for minutes (after an hour letter or before a
// seconds letter, as in "h:mm" and "mm:ss") is not a month: time formats are not dates.
bool format_code_is_date(std::string_view code);

// A cell format without a "numFmtId" uses format 0 (General). WorkbookError when a cell format
// names a custom id that the workbook does not define.
std::vector<StyleNumberFormat> style_number_formats(const Xlsx::Styles &styles);

// The code of a number-format id: the built-in code, else the workbook's (WorkbookError when the
// workbook does not define it).
std::string number_format_code(const Xlsx::Styles &styles, std::uint32_t id);

// The engine's column-format text for a spreadsheet format code; empty optional when the code
// cannot be translated; an engaged empty text means no format ("GENERAL").
std::optional<std::string> convert_excel_format(std::string_view code);

// Two equal sections become one; three sections whose first two are equal become
// "first;-first;third".
void collapse_format_sections(std::string &text);

// Day serials of the 1900 date system: 1 is 1900-01-01, 60 the nonexistent 1900-02-29, 0 gives
// 1899-12-31.
void excel_serial_to_ymd(std::int32_t serial, std::int32_t &day, std::int32_t &month, std::int32_t &year);

} // namespace Vantrel::Reader
