// Constants the readers make once at program start: the date format of spreadsheet cells styled
// with the workbook's built-in short date, and the regular expressions that take spreadsheet
// number-format codes apart.
#pragma once

#include <boost/regex.hpp>

#include <string>
#include <string_view>

namespace Vantrel::Reader {

// "M/D/YYYY" when the country code is "US" (letter case ignored), else "DD/MM/YYYY".
std::string spreadsheet_date_format_for_country(std::string_view country);

// The format of the default locale's country, taken once when the program starts; later changes
// of the default locale do not change it.
const std::string &default_spreadsheet_date_format();

// `# \?+/[\?\d]+`: a fraction code such as "# ?/?" or "# ??/100" (searched anywhere in a code).
const boost::regex &fraction_format_pattern();
// Two, three and four sections separated by semicolons, none empty, matched against a whole code.
const boost::regex &two_section_pattern();
const boost::regex &three_section_pattern();
const boost::regex &four_section_pattern();

} // namespace Vantrel::Reader
