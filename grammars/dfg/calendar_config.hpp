// "calendar": a calendar that the script's period columns use, declared for the graph.
//
//     calendar "Fiscal" type="fiscal" {
//         date-format "DD/MM/YYYY"
//         first-day-of-week "monday"
//         year-starts-on-or-after month="april" day=1
//         fiscal-year-before true
//         period "year-month" format="MMM YYYY"
//     }
//
// A "custom" calendar holds a nested "dfg" whose result is its table.
#pragma once

#include "grammars/dfg/config_operation.hpp"

#include <optional>
#include <vector>

namespace Vantrel::Grammars::DFG {

class Dfg;

// "year-starts-on-or-after": the first day of the fiscal year, by "month" and "day".
class CalendarFiscalStart : public TagClass<CalendarFiscalStart> {
public:
    static inline const std::string keyword = "year-starts-on-or-after";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    static std::unique_ptr<CalendarFiscalStart> create(Origin origin, const std::string &month, std::int64_t day);
};

// "period": the display format of one period element of the calendar.
class CalendarPeriod : public TagClass<CalendarPeriod> {
public:
    static inline const std::string keyword = "period";
    // 'period-type', one string; "format", a required string.
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string period_type() const { return _text(0); }

    static std::unique_ptr<CalendarPeriod> create(const std::string &period_type, const std::string &format);
};

class CalendarConfig : public TagClass<CalendarConfig, ConfigOperation> {
public:
    static inline const std::string keyword = "calendar";
    static constexpr std::uint32_t kind_number = ConfigKind::calendar;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string calendar_name() const { return _text(0); }
    std::optional<std::string> date_format() const;
    std::optional<std::string> first_day_of_week() const;
    std::optional<bool> fiscal_year_before() const;
    std::vector<std::unique_ptr<CalendarPeriod>> periods() const { return _children_of<CalendarPeriod>(); }

    void set_type(const std::optional<std::string> &type);
    void set_date_format(const std::optional<std::string> &format);
    void set_first_day_of_week(const std::optional<std::string> &day);
    void set_fiscal_year_before(const std::optional<bool> &before);
    // Replaces the "year-starts-on-or-after" children by the start's released tag (a null start
    // only removes); the start must own its tag.
    void set_year_starts_on_or_after(std::unique_ptr<CalendarFiscalStart> start);
    // Adds a "period" child right after the last one, or at the end; the period must own its tag.
    void add_period(std::unique_ptr<CalendarPeriod> period);
    // Replaces the nested "dfg" children by the document's released tag (a null document only
    // removes); the document must own its tag.
    void set_dfg(std::unique_ptr<Dfg> dfg);

    static std::unique_ptr<CalendarConfig> create(const std::string &name);
};

} // namespace Vantrel::Grammars::DFG
