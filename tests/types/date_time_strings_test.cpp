// Month and weekday names of a locale and their caches.
#include "types/date_time_strings.hpp"

#include <gtest/gtest.h>

#include <thread>

using namespace Vantrel;

TEST(DateTimeStrings, DefaultLocaleNames) {
    // The tests run in the C.UTF-8 locale, whose ICU default locale has the English names.
    const DateTimeStrings &names = date_time_strings_for("");
    const std::array<std::string, 12> full_months = {"January", "February", "March",     "April",   "May",      "June",
                                                     "July",    "August",   "September", "October", "November", "December"};
    EXPECT_EQ(names.full_months, full_months);
    const std::array<std::string, 12> short_months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    EXPECT_EQ(names.abbreviated_months, short_months);
    const std::array<std::string, 12> letter_months = {"J", "F", "M", "A", "M", "J", "J", "A", "S", "O", "N", "D"};
    EXPECT_EQ(names.single_letter_months, letter_months);
    const std::array<std::string, 7> full_weekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                      "Thursday", "Friday", "Saturday"};
    EXPECT_EQ(names.full_weekdays, full_weekdays);
    const std::array<std::string, 7> short_weekdays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    EXPECT_EQ(names.abbreviated_weekdays, short_weekdays);
    const std::array<std::string, 7> letter_weekdays = {"S", "M", "T", "W", "T", "F", "S"};
    EXPECT_EQ(names.single_letter_weekdays, letter_weekdays);
}

TEST(DateTimeStrings, TrailingPeriodDropped) {
    // French abbreviations end in a period in ICU's data ("janv."); the list holds them without.
    const DateTimeStrings &names = date_time_strings_for("fr");
    const std::array<std::string, 12> short_months = {"janv", "févr", "mars", "avr",  "mai", "juin",
                                                      "juil", "août", "sept", "oct", "nov", "déc"};
    EXPECT_EQ(names.abbreviated_months, short_months);
    EXPECT_EQ(names.full_months[1], "février");
    EXPECT_EQ(names.abbreviated_weekdays[0], "dim");
    EXPECT_EQ(names.full_weekdays[0], "dimanche");
    // A first letter outside ASCII is a whole UTF-8 character.
    EXPECT_EQ(date_time_strings_for("ru").single_letter_months[0], "я");
}

TEST(DateTimeStrings, CachesShareOneObject) {
    const auto shared = shared_date_time_strings("de");
    EXPECT_EQ(shared, shared_date_time_strings("de"));
    EXPECT_EQ(&date_time_strings_for("de"), shared.get());
    const DateTimeStrings *seen_by_other_thread = nullptr;
    std::thread([&] { seen_by_other_thread = &date_time_strings_for("de"); }).join();
    EXPECT_EQ(seen_by_other_thread, shared.get());
    EXPECT_EQ(shared->full_months[2], "März");
    EXPECT_NE(shared_date_time_strings("de-AT"), shared);
}
