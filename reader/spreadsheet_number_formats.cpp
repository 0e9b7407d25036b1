#include "reader/spreadsheet_number_formats.hpp"

#include "reader/reader_patterns.hpp"

#include <limits>

namespace Vantrel::Reader {

bool builtin_number_format_is_date(std::uint32_t id) { return (id >= 14 && id <= 17) || id == 22; }

std::optional<std::string> builtin_number_format_code(std::uint32_t id) {
    switch (id) {
    case 0: return "General";
    case 1: return "0";
    case 2: return "0.00";
    case 3: return "#,##0";
    case 4: return "#,##0.00";
    case 9: return "0%";
    case 10: return "0.00%";
    case 11: return "0.00E+00";
    case 12: return "# ?/?";
    case 13: return "# ?\?/?\?";
    case 14: return default_spreadsheet_date_format();
    case 15: return "d-mmm-yy";
    case 16: return "d-mmm";
    case 17: return "mmm-yy";
    case 18: return "h:mm AM/PM";
    case 19: return "h:mm:ss AM/PM";
    case 20: return "h:mm";
    case 21: return "h:mm:ss";
    case 22: return "m/d/yy h:mm";
    case 37: return "#,##0 ;(#,##0)";
    case 38: return "#,##0 ;[Red](#,##0)";
    case 39: return "#,##0.00;(#,##0.00)";
    case 40: return "#,##0.00;[Red](#,##0.00)";
    case 41: return R"(_(* #,##0_);_(* \(#,##0\);_(* "-"_);_(@_))";
    case 42: return R"(_("$"* #,##0_);_("$"* \(#,##0\);_("$"* "-"_);_(@_))";
    case 43: return R"(_(* #,##0.00_);_(* \(#,##0.00\);_(* "-"??_);_(@_))";
    case 44: return R"(_("$"* #,##0.00_)_("$"* \(#,##0.00\)_("$"* "-"??_)_(@_))";
    case 45: return "mm:ss";
    case 46: return "[h]:mm:ss";
    case 47: return "mmss.0";
    case 48: return "##0.0E+0";
    case 49: return "@";
    default: return std::nullopt;
    }
}

bool format_code_is_date(std::string_view code) {
    // The letters of the code that count (outside quotes, brackets and escapes), lower-cased.
    std::string letters;
    const std::size_t n = code.size();
    std::size_t i = 0;
    auto skip_to = [&](char close) {
        // Past the closing character; false when the code ends first.
        ++i;
        while (i < n) {
            if (code[i] == '\\') {
                i += 2;
                continue;
            }
            if (code[i] == close) {
                ++i;
                return true;
            }
            ++i;
        }
        return false;
    };
    while (i < n) {
        const char ch = code[i];
        if (ch == '"') {
            if (!skip_to('"')) break;
            continue;
        }
        if (ch == '[') {
            const std::size_t open = i;
            if (!skip_to(']')) break;
            // Elapsed time ([h], [mm], [ss]) gives the letters around it their meaning.
            const std::string_view inside = code.substr(open + 1, i - open - 2);
            if (!inside.empty() && inside.find_first_not_of(inside.front()) == std::string_view::npos) {
                const char lower = static_cast<char>(inside.front() | 0x20);
                if (lower == 'h' || lower == 's') letters += lower;
                else if (lower == 'm') letters += 'n'; // minutes
            }
            continue;
        }
        if (ch == 'A' || ch == 'a') {
            // The AM/PM and A/P markers of time formats hold no date letter.
            auto marker = [&](std::string_view text) {
                if (code.size() - i < text.size()) return false;
                for (std::size_t k = 0; k < text.size(); ++k)
                    if ((code[i + k] | 0x20) != text[k]) return false;
                return true;
            };
            if (marker("am/pm")) {
                i += 5;
                continue;
            }
            if (marker("a/p")) {
                i += 3;
                continue;
            }
        }
        if (ch == '\\') {
            i += 2;
            continue;
        }
        const char lower = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
        if (lower == 'd' || lower == 'm' || lower == 'y' || lower == 'h' || lower == 's') letters += lower;
        ++i;
    }
    // Any day or year letter makes a date; a run of m is a month unless an hour letter comes
    // right before it or a seconds letter right after it.
    for (std::size_t k = 0; k < letters.size(); ++k) {
        const char letter = letters[k];
        if (letter == 'd' || letter == 'y') return true;
        if (letter != 'm') continue;
        std::size_t end = k;
        while (end < letters.size() && letters[end] == 'm') ++end;
        const bool after_hour = k > 0 && (letters[k - 1] == 'h' || letters[k - 1] == 'n');
        const bool before_seconds = end < letters.size() && letters[end] == 's';
        if (!after_hour && !before_seconds) return true;
        k = end - 1;
    }
    return false;
}

std::vector<StyleNumberFormat> style_number_formats(const Xlsx::Styles &styles) {
    std::vector<StyleNumberFormat> out;
    out.reserve(styles.cell_format_number_formats().size());
    for (std::uint32_t id : styles.cell_format_number_formats()) {
        if (id == std::numeric_limits<std::uint32_t>::max()) id = 0;
        StyleNumberFormat format;
        format.number_format_id = id;
        format.is_date = id < FIRST_CUSTOM_NUMBER_FORMAT ? builtin_number_format_is_date(id)
                                                          : format_code_is_date(styles.number_format_code(id));
        out.push_back(format);
    }
    return out;
}

std::string number_format_code(const Xlsx::Styles &styles, std::uint32_t id) {
    if (auto code = builtin_number_format_code(id)) return std::move(*code);
    return styles.number_format_code(id);
}

std::optional<std::string> convert_excel_format(std::string_view code) {
    if (code == "GENERAL") return std::string();
    if (boost::regex_search(code.begin(), code.end(), fraction_format_pattern())) return std::nullopt;

    std::string out;
    out.reserve(code.size() * 2);
    int section = 1;
    bool date_seen = false;
    bool bracket_seen = false;
    const std::size_t n = code.size();
    std::size_t i = 0;
    auto is_copied = [](char ch) {
        switch (ch) {
        case ' ': case '!': case '#': case '$': case '%': case '&': case '\'': case '(': case ')': case '+':
        case ',': case '-': case '.': case '/': case '0': case ':': case '<': case '=': case '>': case '^':
        case '}': case '~':
            return true;
        default:
            return false;
        }
    };
    while (i < n) {
        const char ch = code[i];
        if (is_copied(ch)) {
            out += ch;
            ++i;
        } else if (ch == '?') {
            out += '0';
            ++i;
        } else if (ch == '*') {
            ++i; // the fill character after it is handled in turn
        } else if (ch == '_') {
            if (i + 1 >= n) break;
            i += 2;
        } else if (ch == '\\') {
            if (i + 1 >= n) return std::nullopt;
            out += '\\';
            out += code[i + 1];
            i += 2;
        } else if (ch == '"') {
            ++i;
            bool closed = false;
            while (i < n) {
                char c = code[i];
                if (c == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                if (c == '\\') {
                    if (i + 1 >= n) return std::nullopt;
                    c = code[i + 1];
                    ++i;
                }
                out += '\\';
                out += c;
                ++i;
            }
            if (!closed) return std::nullopt;
        } else if (ch == '{') {
            out += "\\{";
            ++i;
        } else if (ch == '[') {
            ++i;
            bool closed = false;
            while (i < n) {
                if (code[i] == '\\') {
                    i += 2;
                    continue;
                }
                if (code[i] == ']') {
                    closed = true;
                    ++i;
                    break;
                }
                ++i;
            }
            if (!closed) return std::nullopt;
            bracket_seen = true;
        } else if (ch == 'D' || ch == 'd') {
            std::size_t end = i;
            while (end < n && (code[end] == 'D' || code[end] == 'd')) ++end;
            if (end - i == 4) out += "AAAA";
            else out.append(code.substr(i, end - i));
            i = end;
            date_seen = true;
        } else if (ch == 'M' || ch == 'm') {
            std::size_t end = i;
            while (end < n && (code[end] == 'M' || code[end] == 'm')) ++end;
            if (end - i == 5) out += "MMM";
            else out.append(code.substr(i, end - i));
            i = end;
            date_seen = true;
        } else if (ch == 'Y' || ch == 'y') {
            out += ch;
            ++i;
            date_seen = true;
        } else if (ch == ';') {
            ++section;
            if (section == 4 || (section == 2 && date_seen)) break;
            out += ';';
            ++i;
        } else {
            return std::nullopt;
        }
    }
    if (bracket_seen) collapse_format_sections(out);
    return out;
}

void collapse_format_sections(std::string &text) {
    boost::smatch match;
    if (boost::regex_match(text, match, two_section_pattern())) {
        if (match[1].str() == match[2].str()) text = match[1].str();
        return;
    }
    if (boost::regex_match(text, match, three_section_pattern()) && match[1].str() == match[2].str())
        text = match[1].str() + ";-" + match[1].str() + ";" + match[3].str();
}

void excel_serial_to_ymd(std::int32_t serial, std::int32_t &day, std::int32_t &month, std::int32_t &year) {
    if (serial == 60) {
        day = 29;
        month = 2;
        year = 1900;
        return;
    }
    // Julian day number to the Gregorian calendar, in 64 bits so that no serial overflows.
    std::int64_t a = std::int64_t(serial) + 2483588 + (serial < 60 ? 1 : 0);
    const std::int64_t b = 4 * a / 146097;
    a = a - (146097 * b + 3) / 4;
    const std::int64_t c = 4000 * (a + 1) / 1461001;
    a = a - 1461 * c / 4 + 31;
    const std::int64_t d = 80 * a / 2447;
    day = static_cast<std::int32_t>(a - 2447 * d / 80);
    const std::int64_t e = d / 11;
    month = static_cast<std::int32_t>(d + 2 - 12 * e);
    year = static_cast<std::int32_t>(100 * (b - 49) + c + e);
}

} // namespace Vantrel::Reader
