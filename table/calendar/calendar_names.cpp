#include "table/calendar/calendar_names.hpp"

namespace Vantrel::Table::Calendar {

namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

struct ElementText {
    std::string_view name;
    std::string_view format;
};

constexpr std::array<ElementText, 12> element_texts = {{
    {"year", "YYYY"},
    {"year-half", "YYYY \\HH"},
    {"year-tertile", "YYYY \\TT"},
    {"year-quarter", "YYYY \\QQ"},
    {"year-month", "YYYY \\MMM"},
    {"year-week", "YYYY \\WWW"},
    {"half", "HH"},
    {"tertile", "TT"},
    {"quarter", "QQ"},
    {"month", "MMM"},
    {"week", "WWW"},
    {"unknown-deprecated", ""},
}};

const ElementText &element_text(PeriodElement element) {
    const auto index = static_cast<std::size_t>(element);
    if (index >= element_texts.size()) throw VANTREL_INTERNAL_ERROR("Unknown Period Element");
    return element_texts[index];
}

} // namespace

bool names_equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

std::string lower_case(std::string_view text) {
    std::string out(text);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string period_element_to_string(PeriodElement element) { return std::string(element_text(element).name); }

std::string default_format_for_period_element(PeriodElement element) {
    return std::string(element_text(element).format);
}

PeriodElement string_to_period_element(std::string_view name) {
    for (std::size_t i = 0; i < element_texts.size(); ++i)
        if (names_equal(name, element_texts[i].name)) return static_cast<PeriodElement>(i);
    throw VantrelError(std::string(name) +
                       " is not a valid period-type. Valid choices: year-half, year-tertile, year-quarter, "
                       "year-month, year-week, year, half, tertile, quarter, month, week");
}

bool is_valid_period_type(std::string_view name) {
    for (std::size_t i = 0; i < 11; ++i)
        if (names_equal(name, element_texts[i].name)) return true;
    return false;
}

const std::array<std::string_view, 12> month_names = {"january", "february", "march",     "april",
                                                       "may",     "june",     "july",      "august",
                                                       "september", "october", "november", "december"};

const std::array<NumberedName, 12> month_numbers = {{{"january", 1},
                                                     {"february", 2},
                                                     {"march", 3},
                                                     {"april", 4},
                                                     {"may", 5},
                                                     {"june", 6},
                                                     {"july", 7},
                                                     {"august", 8},
                                                     {"september", 9},
                                                     {"october", 10},
                                                     {"november", 11},
                                                     {"december", 12}}};

const std::array<NumberedName, 7> weekday_numbers = {{{"sunday", 1},
                                                      {"monday", 2},
                                                      {"tuesday", 3},
                                                      {"wednesday", 4},
                                                      {"thursday", 5},
                                                      {"friday", 6},
                                                      {"saturday", 7}}};

const std::array<NumberedName, 6> fiscal_type_codes = {
    {{"4-4-5", 1}, {"445", 1}, {"4-5-4", 2}, {"454", 2}, {"5-4-4", 3}, {"544", 3}}};

const std::array<std::string_view, 4> fiscal_type_names = {"", "4-4-5", "4-5-4", "5-4-4"};

namespace {
template <std::size_t N>
std::optional<int> number_of(const std::array<NumberedName, N> &table, std::string_view name) {
    for (const NumberedName &entry : table)
        if (names_equal(name, entry.name)) return entry.number;
    return std::nullopt;
}
} // namespace

std::optional<int> month_from_name(std::string_view name) { return number_of(month_numbers, name); }

const std::array<std::string_view, 8> weekday_names = {"unknown",   "sunday",   "monday", "tuesday",
                                                        "wednesday", "thursday", "friday", "saturday"};

std::optional<int> weekday_number(std::string_view name) { return number_of(weekday_numbers, name); }

std::optional<int> fiscal_type_code(std::string_view name) { return number_of(fiscal_type_codes, name); }

std::string_view fiscal_type_name(int code) {
    if (code < 1 || code >= static_cast<int>(fiscal_type_names.size()))
        throw VANTREL_INTERNAL_ERROR("Unknown fiscal pattern code " + std::to_string(code));
    return fiscal_type_names[static_cast<std::size_t>(code)];
}

} // namespace Vantrel::Table::Calendar
