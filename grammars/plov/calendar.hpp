// Calendars: "calendar" declared in an Osprel or a build request (CalendarConfig, the only
// configuration operation) and "calendar" as the root of a calendar file (CalendarFile), with
// their periods and fiscal year start.
//
//     calendar "Fiscal" type="fiscal" {
//         period "month" format="YYYY-MM"
//         date-format "YYYY/MM/DD"
//         first-day-of-week "Monday"
//         year-starts-on-or-after month="February" day=1
//         fiscal-year-before true
//     }
#pragma once

#include "grammars/plov/input.hpp"
#include "grammars/tag_values.hpp"

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace Vantrel::Grammars::Plov {

// "period": one period kind of a calendar, with its format.
class CalendarPeriod : public TagClass<CalendarPeriod> {
public:
    static inline const std::string keyword = "period";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string period_type(const ParameterContext &context) const { return _text(0, context); }
    // The required "format", substituted; InternalError "Invalid tag state" when absent.
    std::string format(const ParameterContext &context) const { return _required_text_attribute("format", context); }

    static std::unique_ptr<CalendarPeriod> create(const std::string &period_type, const std::string &format,
                                                  const Origin &origin = Origin());
};

// "year-starts-on-or-after": the month and day on or after which a year starts.
class CalendarFiscalStart : public TagClass<CalendarFiscalStart> {
public:
    static inline const std::string keyword = "year-starts-on-or-after";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The required attributes; InternalError "Invalid tag state" when absent.
    std::string month(const ParameterContext &context) const { return _required_text_attribute("month", context); }
    std::int64_t day() const { return _required_integer_attribute("day"); }

    static std::unique_ptr<CalendarFiscalStart> create(const std::string &month, std::int64_t day,
                                                       const Origin &origin = Origin());
};

class CalendarConfig;

// The configuration operations; "calendar" is the only one.
class ConfigOperation : public TagFamily<ConfigOperation> {
public:
    using Members = std::tuple<CalendarConfig>;
    static constexpr std::uint32_t kind_number = 0;
    static constexpr const char *family_name = "ConfigOperation";
    using TagFamily::TagFamily;
};

// The items both "calendar" classes share: the data input, periods, date format and first day
// of the week.
template <class D, class Base>
class CalendarTag : public TagClass<D, Base> {
public:
    using TagClass<D, Base>::TagClass;

    // The first data-input child, or null.
    std::unique_ptr<DataInput> input() const { return this->template _first_child<DataInput>(); }
    std::vector<std::unique_ptr<CalendarPeriod>> periods() const {
        return this->template _children_of<CalendarPeriod>();
    }
    std::optional<std::string> date_format(const ParameterContext &context) const {
        return this->_optional_child_text("date-format", context);
    }
    std::optional<std::string> first_day_of_week(const ParameterContext &context) const {
        return this->_optional_child_text("first-day-of-week", context);
    }

    // Replaces the data-input children by the released tag of `input` (null only removes).
    void set_input(const std::unique_ptr<DataInput> &input) { this->template _set_single_child<DataInput>(input); }
    void add_period(std::unique_ptr<CalendarPeriod> period) {
        this->template _add_child<CalendarPeriod>(std::move(period));
    }
    void set_date_format(const std::optional<std::string> &format) {
        this->_set_value_child("date-format", optional_value(format));
    }
    void set_first_day_of_week(const std::optional<std::string> &day) {
        this->_set_value_child("first-day-of-week", optional_value(day));
    }
};

// "calendar" in an Osprel, an inline Osprel or a build request.
class CalendarConfig : public CalendarTag<CalendarConfig, ConfigOperation> {
public:
    static inline const std::string keyword = "calendar";
    static constexpr std::uint32_t kind_number = 1;
    static const TagGrammar &grammar();
    using CalendarTag::CalendarTag;

    std::string calendar_name(const ParameterContext &context) const { return _text(0, context); }
    std::optional<std::string> type(const ParameterContext &context) const { return _text_attribute("type", context); }
    std::optional<std::string> file(const ParameterContext &context) const { return _text_attribute("file", context); }
    std::unique_ptr<CalendarFiscalStart> year_starts_on_or_after() const {
        return _first_child<CalendarFiscalStart>();
    }
    std::optional<bool> fiscal_year_before() const { return _optional_child_boolean("fiscal-year-before"); }

    static std::unique_ptr<CalendarConfig> create(const std::string &name, const Origin &origin = Origin());
    void set_type(const std::optional<std::string> &type) { _set_attribute("type", optional_value(type)); }
    void set_file(const std::optional<std::string> &file) { _set_attribute("file", optional_value(file)); }
};

// "calendar" as the root of a calendar file.
class CalendarFile : public CalendarTag<CalendarFile, TagBase> {
public:
    static inline const std::string keyword = "calendar";
    static const TagGrammar &grammar();
    using CalendarTag::CalendarTag;

    // The required "type", substituted; InternalError "Invalid tag state" when absent.
    std::string type(const ParameterContext &context) const { return _required_text_attribute("type", context); }
};

} // namespace Vantrel::Grammars::Plov
