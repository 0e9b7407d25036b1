// Boolean formats: up to four sections naming the texts of true, false, null and unknown
// ("True;False", "Yes;No", "1;0;;?"). Handles share immutable data from a per-thread cache.
#pragma once

#include "types/boolean_value.hpp"

#include <locale>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Vantrel {

// A text that matches none of a boolean format's texts. Not part of the VantrelError family.
class BooleanParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class BooleanFormatData {
public:
    // Five or more sections raise VantrelError "Too many semicolons in format string <format>".
    BooleanFormatData(const std::string &format, const std::vector<std::string> &sections);

    std::locale locale;
    std::string true_text;
    std::string false_text;
    std::string null_text;
    std::string unknown_text;
    // Every text, upper-cased by Unicode case mapping, is plain ASCII.
    bool all_ascii = false;
};

class BooleanFormat {
public:
    explicit BooleanFormat(const std::string &format);

    // The text of the value; the reference lives as long as this handle or the thread's cache.
    const std::string &format(BooleanValue value) const {
        const BooleanFormatData &d = *_data;
        if (value.raw() == BooleanValue::null_raw) return d.null_text;
        if (value.raw() == BooleanValue::unknown_raw) return d.unknown_text;
        return value.raw() ? d.true_text : d.false_text;
    }
    // The first of the true, false, null and unknown texts that equals the text without regard
    // to case; none raises BooleanParseError "String does not match the specified boolean format".
    BooleanValue parse(std::string_view text) const;

    const BooleanFormatData &data() const { return *_data; }

private:
    std::shared_ptr<const BooleanFormatData> _data;
};

} // namespace Vantrel
