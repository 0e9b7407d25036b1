#include "types/boolean_format.hpp"

#include "common/vantrel_error.hpp"
#include "types/datetime_parser.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <map>

namespace Vantrel {

namespace {

// Section k when given and not empty (two double quotes standing for the empty text), else
// the fallback.
std::string section_or(const std::vector<std::string> &sections, std::size_t k, const std::string &fallback) {
    if (k >= sections.size() || sections[k].empty()) return fallback;
    if (sections[k] == "\"\"") return std::string();
    return sections[k];
}

bool upper_is_ascii(const std::string &text) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
    u.toUpper(icu::Locale::getDefault());
    for (int32_t i = 0; i < u.length(); ++i)
        if (u.charAt(i) > 127) return false;
    return true;
}

} // namespace

BooleanFormatData::BooleanFormatData(const std::string &format, const std::vector<std::string> &sections)
    : locale() {
    if (sections.size() >= 5) throw VantrelError("Too many semicolons in format string " + format);
    true_text = section_or(sections, 0, "True");
    false_text = section_or(sections, 1, true_text == "True" ? "False" : "");
    null_text = section_or(sections, 2, std::string(DEFAULT_NULL_TEXT));
    unknown_text = section_or(sections, 3, std::string(DEFAULT_UNKNOWN_TEXT));
    all_ascii = upper_is_ascii(true_text) && upper_is_ascii(false_text) && upper_is_ascii(null_text) &&
                upper_is_ascii(unknown_text);
}

BooleanFormat::BooleanFormat(const std::string &format) {
    thread_local std::map<std::string, std::shared_ptr<const BooleanFormatData>> cache;
    auto found = cache.find(format);
    if (found == cache.end()) {
        auto data = std::make_shared<const BooleanFormatData>(format, split_format_sections(format));
        found = cache.emplace(format, std::move(data)).first;
    }
    _data = found->second;
}

BooleanValue BooleanFormat::parse(std::string_view text) const {
    const BooleanFormatData &d = *_data;
    const auto &ctype = std::use_facet<std::ctype<char>>(d.locale);
    const auto equal = [&](const std::string &candidate) {
        if (candidate.size() != text.size()) return false;
        if (d.all_ascii) {
            // Counted case-insensitive comparison: ASCII letters fold, other bytes must be equal.
            for (std::size_t i = 0; i < text.size(); ++i) {
                unsigned char a = static_cast<unsigned char>(candidate[i]), b = static_cast<unsigned char>(text[i]);
                if (static_cast<unsigned>(a - 'a') < 26u) a -= 32;
                if (static_cast<unsigned>(b - 'a') < 26u) b -= 32;
                if (a != b) return false;
            }
            return true;
        }
        for (std::size_t i = 0; i < text.size(); ++i)
            if (ctype.toupper(candidate[i]) != ctype.toupper(text[i])) return false;
        return true;
    };
    if (equal(d.true_text)) return BooleanValue::from_raw(1);
    if (equal(d.false_text)) return BooleanValue::from_raw(0);
    if (equal(d.null_text)) return BooleanValue::null();
    if (equal(d.unknown_text)) return BooleanValue::unknown();
    throw BooleanParseError("String does not match the specified boolean format");
}

} // namespace Vantrel
