#include "reader/reader_patterns.hpp"

#include <unicode/locid.h>

#include <cctype>

namespace Vantrel::Reader {

namespace {

// Built during static initialisation, so the value reflects the locale the program started with.
const std::string &_startup_date_format() {
    static const std::string format = spreadsheet_date_format_for_country(icu::Locale::getDefault().getCountry());
    return format;
}
[[maybe_unused]] const std::string &_startup_date_format_now = _startup_date_format();


} // namespace

std::string spreadsheet_date_format_for_country(std::string_view country) {
    const bool us = country.size() == 2 && std::toupper(static_cast<unsigned char>(country[0])) == 'U' &&
                    std::toupper(static_cast<unsigned char>(country[1])) == 'S';
    return us ? "M/D/YYYY" : "DD/MM/YYYY";
}

const std::string &default_spreadsheet_date_format() { return _startup_date_format(); }

const boost::regex &fraction_format_pattern() {
    static const boost::regex pattern(R"(# \?+/[\?\d]+)", boost::regex::perl);
    return pattern;
}
const boost::regex &two_section_pattern() {
    static const boost::regex pattern(R"(^([^;]+);([^;]+)$)", boost::regex::perl);
    return pattern;
}
const boost::regex &three_section_pattern() {
    static const boost::regex pattern(R"(^([^;]+);([^;]+);([^;]+)$)", boost::regex::perl);
    return pattern;
}
const boost::regex &four_section_pattern() {
    static const boost::regex pattern(R"(^([^;]+);([^;]+);([^;]+);([^;]+)$)", boost::regex::perl);
    return pattern;
}

namespace {
// Compiled while the program starts, before any reader runs.
[[maybe_unused]] const bool _patterns_ready = (fraction_format_pattern(), two_section_pattern(),
                                               three_section_pattern(), four_section_pattern(), true);
} // namespace

} // namespace Vantrel::Reader
