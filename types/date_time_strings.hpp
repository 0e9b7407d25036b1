// Month and weekday names of a locale, as the date and time format language reads and writes
// them, with a per-thread cache in front of a process-wide one.
#pragma once

#include <array>
#include <memory>
#include <string>

namespace Vantrel {

// The six name lists of one locale (UTF-8). Position k (from 1) of a month list is month k; of a
// weekday list weekday k with 1 = Sunday. Immutable once built.
class DateTimeStrings {
public:
    // Builds the lists from ICU's date patterns; an empty name stands for ICU's default locale.
    // Raises VantrelError "ICU failure: <error name>" when ICU fails.
    explicit DateTimeStrings(const std::string &locale_name);

    std::array<std::string, 12> full_months;
    std::array<std::string, 12> abbreviated_months;    // without one trailing "."
    std::array<std::string, 12> single_letter_months;  // first UTF-16 unit of the full name
    std::array<std::string, 7> full_weekdays;
    std::array<std::string, 7> abbreviated_weekdays;   // without one trailing "."
    std::array<std::string, 7> single_letter_weekdays;
};

// The locale's lists from the calling thread's cache (filled from the process-wide cache on a
// miss). The reference stays valid for the thread's lifetime.
const DateTimeStrings &date_time_strings_for(const std::string &locale_name);

// The locale's lists from the process-wide cache, built on first use. Entries are never evicted.
std::shared_ptr<const DateTimeStrings> shared_date_time_strings(const std::string &locale_name);

} // namespace Vantrel
