#include "types/date_time_strings.hpp"

#include "common/vantrel_error.hpp"

#include <unicode/udat.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <map>
#include <mutex>
#include <unordered_map>

namespace Vantrel {

namespace {

std::mutex _creation_mutex; // ICU date formatters are created and used under it
std::mutex _shared_mutex;   // guards _shared

std::map<std::string, std::shared_ptr<const DateTimeStrings>> &_shared() {
    static std::map<std::string, std::shared_ptr<const DateTimeStrings>> map;
    return map;
}

void _check(UErrorCode status) {
    if (U_FAILURE(status)) throw VantrelError(std::string("ICU failure: ") + u_errorName(status));
}

// Closes a formatter on every way out.
struct _Formatter {
    UDateFormat *handle = nullptr;
    _Formatter(const char *locale, const UChar *pattern) {
        UErrorCode status = U_ZERO_ERROR;
        // The instants below are in UTC, so the formatters show UTC wall-clock dates.
        handle = udat_open(UDAT_PATTERN, UDAT_PATTERN, locale, u"UTC", -1, pattern, -1, &status);
        _check(status);
    }
    ~_Formatter() {
        if (handle) udat_close(handle);
    }
    _Formatter(const _Formatter &) = delete;
    _Formatter &operator=(const _Formatter &) = delete;

    std::string format(UDate when) const {
        UErrorCode status = U_ZERO_ERROR;
        UChar buffer[80];
        const int32_t length = udat_format(handle, when, buffer, 80, nullptr, &status);
        _check(status);
        return _utf8(buffer, std::min<int32_t>(length, 80));
    }

    static std::string _utf8(const UChar *text, int32_t length) {
        UErrorCode status = U_ZERO_ERROR;
        char buffer[160];
        int32_t written = 0;
        u_strToUTF8(buffer, sizeof buffer, &written, text, length, &status);
        _check(status);
        return std::string(buffer, static_cast<std::size_t>(std::min<int32_t>(written, sizeof buffer)));
    }

    std::string first_unit(UDate when) const {
        UErrorCode status = U_ZERO_ERROR;
        UChar buffer[80];
        const int32_t length = udat_format(handle, when, buffer, 80, nullptr, &status);
        _check(status);
        if (length <= 0) return std::string();
        // A lone surrogate has no UTF-8 form: a name starting outside the basic plane keeps its
        // whole first character.
        return _utf8(buffer, (U16_IS_LEAD(buffer[0]) && length > 1) ? 2 : 1);
    }
};

std::string _without_trailing_period(std::string name) {
    if (!name.empty() && name.back() == '.') name.pop_back();
    return name;
}

// Noon (UTC) of a day of 1970, as an ICU instant; noon keeps the date whatever the zone rules.
UDate _noon_of_day(int day_of_1970) { return (day_of_1970 * 86400.0 + 43200.0) * 1000.0; }

} // namespace

DateTimeStrings::DateTimeStrings(const std::string &locale_name) {
    std::lock_guard lock(_creation_mutex);
    // udat_open reads "" as the root locale, so the default locale is named explicitly.
    const std::string locale = locale_name.empty() ? std::string(uloc_getDefault()) : locale_name;
    const _Formatter full_month(locale.c_str(), u"MMMM");
    const _Formatter short_month(locale.c_str(), u"MMM");
    const _Formatter full_weekday(locale.c_str(), u"EEEE");
    const _Formatter short_weekday(locale.c_str(), u"EEE");

    static constexpr int month_starts[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    for (std::size_t m = 0; m < 12; ++m) {
        const UDate when = _noon_of_day(month_starts[m]);
        full_months[m] = full_month.format(when);
        single_letter_months[m] = full_month.first_unit(when);
        abbreviated_months[m] = _without_trailing_period(short_month.format(when));
    }
    // 1970-12-01 is a Tuesday: the Sunday of its week is 1970-11-29, day 332 of the year.
    const int sunday = month_starts[11] - 2;
    for (std::size_t d = 0; d < 7; ++d) {
        const UDate when = _noon_of_day(sunday + static_cast<int>(d));
        full_weekdays[d] = full_weekday.format(when);
        single_letter_weekdays[d] = full_weekday.first_unit(when);
        abbreviated_weekdays[d] = _without_trailing_period(short_weekday.format(when));
    }
}

std::shared_ptr<const DateTimeStrings> shared_date_time_strings(const std::string &locale_name) {
    std::lock_guard lock(_shared_mutex);
    auto &map = _shared();
    const auto found = map.find(locale_name);
    if (found != map.end()) return found->second;
    // Built before it is stored: a failure leaves nothing cached and the next lookup tries again.
    auto strings = std::make_shared<const DateTimeStrings>(locale_name);
    map.emplace(locale_name, strings);
    return strings;
}

const DateTimeStrings &date_time_strings_for(const std::string &locale_name) {
    thread_local std::unordered_map<std::string, std::shared_ptr<const DateTimeStrings>> per_thread;
    auto found = per_thread.find(locale_name);
    if (found == per_thread.end())
        found = per_thread.emplace(locale_name, shared_date_time_strings(locale_name)).first;
    return *found->second;
}

} // namespace Vantrel
