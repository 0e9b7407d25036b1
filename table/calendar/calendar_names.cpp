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

std::optional<int> month_from_name(std::string_view name) {
    for (std::size_t i = 0; i < month_names.size(); ++i)
        if (names_equal(name, month_names[i])) return static_cast<int>(i) + 1;
    return std::nullopt;
}

const std::array<std::string_view, 8> weekday_names = {"unknown",   "sunday",   "monday", "tuesday",
                                                        "wednesday", "thursday", "friday", "saturday"};

std::optional<int> weekday_number(std::string_view name) {
    for (std::size_t i = 1; i < weekday_names.size(); ++i)
        if (names_equal(name, weekday_names[i])) return static_cast<int>(i);
    return std::nullopt;
}

std::optional<int> fiscal_type_code(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, int>, 6> codes = {{
        {"4-4-5", 1}, {"445", 1}, {"4-5-4", 2}, {"454", 2}, {"5-4-4", 3}, {"544", 3}}};
    for (const auto &[text, code] : codes)
        if (names_equal(name, text)) return code;
    return std::nullopt;
}

std::string_view fiscal_type_name(int code) {
    switch (code) {
    case 1: return "4-4-5";
    case 2: return "4-5-4";
    case 3: return "5-4-4";
    default: throw VANTREL_INTERNAL_ERROR("Unknown fiscal pattern code " + std::to_string(code));
    }
}

} // namespace Vantrel::Table::Calendar
