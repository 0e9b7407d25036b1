#include "engine/base/schtime.hpp"

#include "engine/base/err_obj.hpp"
#include "engine/base/text_utils.hpp"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/time.h>

namespace Vantrel::Base {

namespace {

const char *const full_months[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
const char *const short_months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

int fail(err_obj *err, int line, int number) {
    if (err == nullptr) return -1;
    errobj_set(err, "schtime", line, ERR_SEVERITY_CRITICAL, number);
    return number;
}

int give(char **out_text, const std::string &text, err_obj *err) {
    *out_text = copy_string(text.c_str());
    return *out_text != nullptr ? 0 : fail(err, __LINE__, ERR_OUT_OF_MEMORY);
}

std::string printf_text(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string printf_text(const char *format, ...) {
    char buffer[128];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return n < 0 ? std::string() : std::string(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
}

} // namespace

int schtime_now(schtime_value *r) {
    if (r == nullptr) return 0;
    timeval now{};
    gettimeofday(&now, nullptr);
    const time_t seconds = now.tv_sec;
    tm local{};
    localtime_r(&seconds, &local);
    r->year = static_cast<std::int16_t>(local.tm_year + 1900);
    r->month = static_cast<std::int16_t>(local.tm_mon);
    r->day = static_cast<std::int16_t>(local.tm_mday - 1);
    r->weekday = static_cast<std::int16_t>(local.tm_wday);
    r->hour = static_cast<std::int16_t>(local.tm_hour);
    r->minute = static_cast<std::int16_t>(local.tm_min);
    r->second = static_cast<std::int16_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
    r->millisecond = static_cast<std::int16_t>(now.tv_usec / 1000);
    return 0;
}

int schtime_month_name(char **out_text, int month, std::uint32_t selector, err_obj *err) {
    if (out_text == nullptr) return fail(err, __LINE__, ERR_BAD_ARGUMENT);
    *out_text = nullptr;
    if (month < 0 || month > 11) return fail(err, __LINE__, ERR_BAD_ARGUMENT);
    return give(out_text, (selector & SCHTIME_DATE_SHORT_MONTH) ? short_months[month] : full_months[month], err);
}

int schtime_format_date(char **out_text, const schtime_value *r, std::uint32_t selector, err_obj *err) {
    if (out_text == nullptr || r == nullptr) return fail(err, __LINE__, ERR_BAD_ARGUMENT);
    *out_text = nullptr;
    // Every style names or numbers the month, so none may print one outside 0 to 11.
    if (r->month < 0 || r->month > 11) return fail(err, __LINE__, ERR_BAD_ARGUMENT);
    const std::uint32_t style = selector & 0xFFFF0000u;
    const bool has_year = r->year != -1;
    const int month = r->month + 1;
    const int day = r->day + 1;
    std::string text;
    switch (style) {
    case SCHTIME_DATE_YMD_SLASH:
    case SCHTIME_DATE_YMD_DASH: {
        const char sep = style == SCHTIME_DATE_YMD_DASH ? '-' : '/';
        text = has_year ? printf_text("%d%c%02d%c%02d", r->year, sep, month, sep, day)
                        : printf_text("%02d%c%02d", month, sep, day);
        break;
    }
    case SCHTIME_DATE_MDY_SLASH:
        text = has_year ? printf_text("%02d%c%02d%c%d", month, '/', day, '/', r->year)
                        : printf_text("%02d%c%02d", month, '/', day);
        break;
    case SCHTIME_DATE_LONG:
    case SCHTIME_DATE_SHORT_MONTH: {
        const char *name = style == SCHTIME_DATE_SHORT_MONTH ? short_months[r->month] : full_months[r->month];
        text = has_year ? printf_text("%s %d, %d", name, day, r->year) : printf_text("%s %d", name, day);
        break;
    }
    default: return fail(err, __LINE__, ERR_BAD_ARGUMENT);
    }
    return give(out_text, text, err);
}

int schtime_format_time(char **out_text, const schtime_time_part *t, std::uint32_t style, err_obj *err) {
    if (out_text == nullptr || t == nullptr) return fail(err, __LINE__, ERR_BAD_ARGUMENT);
    *out_text = nullptr;
    std::string text;
    switch (style & 0xFFFFu) {
    case SCHTIME_TIME_HMS: text = printf_text("%02d:%02d:%02d", t->hour, t->minute, t->second); break;
    case SCHTIME_TIME_HMS_MS:
        text = printf_text("%02d:%02d:%02d.%03u", t->hour, t->minute, t->second,
                           static_cast<unsigned>(static_cast<std::uint16_t>(t->millisecond)));
        break;
    case SCHTIME_TIME_SHORT:
        text = t->second != 0 ? printf_text("%d:%02d:%02d", t->hour, t->minute, t->second)
                              : printf_text("%d:%02d", t->hour, t->minute);
        break;
    case SCHTIME_TIME_12H: {
        const int hour12 = ((t->hour + 11) % 12 + 12) % 12 + 1;
        text = printf_text("%d:%02d:%02d %s", hour12, t->minute, t->second, t->hour >= 12 && t->hour <= 23 ? "PM" : "AM");
        break;
    }
    default: return fail(err, __LINE__, ERR_BAD_ARGUMENT);
    }
    return give(out_text, text, err);
}

schtime_time_part schtime_time_of(const schtime_value *r) {
    if (r == nullptr) return {};
    return schtime_time_part{r->hour, r->minute, r->second, r->millisecond};
}

int schtime_format(char **out_text, const schtime_value *r, std::uint32_t selector, err_obj *err) {
    if (out_text == nullptr || r == nullptr) return fail(err, __LINE__, ERR_BAD_ARGUMENT);
    *out_text = nullptr;
    char *date = nullptr;
    if (int rc = schtime_format_date(&date, r, selector, err)) return rc;
    char *time = nullptr;
    const schtime_time_part part = schtime_time_of(r);
    if (int rc = schtime_format_time(&time, &part, selector & 0xFFFFu, err)) {
        std::free(date);
        return rc;
    }
    const std::string joined = std::string(date) + " " + time;
    std::free(date);
    std::free(time);
    return give(out_text, joined, err);
}

void schtime_copy(schtime_value *destination, const schtime_value *source) {
    if (destination != nullptr && source != nullptr) *destination = *source;
}

} // namespace Vantrel::Base
