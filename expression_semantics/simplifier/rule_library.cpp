#include "expression_semantics/simplifier/rule_library.hpp"

#include "expression_semantics/simplifier/literal_comparison.hpp"

#include <string>

namespace Vantrel::ExpressionSemantics {

namespace {

std::string _deprecated(const char *old_name, const char *new_name) {
    return std::string(old_name) + "() is deprecated, use " + new_name + "() instead";
}

} // namespace

Expressions::PatternRewriter make_library_rewriter() {
    Expressions::PatternRewriter rewriter;
    auto add = [&rewriter](const std::string &pattern, const std::string &replacement, std::string message = {}) {
        rewriter.add_rule(pattern, replacement, std::move(message));
    };
    // The rules in their order; the comment gives each rule's place in it.
    add(R"~(build_timestamp())~", R"~(offset(datetime(date("1970/01/01")), "second", parse_integer(table_system_property("Build Timestamp"))))~"); // 1
    add(R"~(extract_timestamp())~", R"~(offset(datetime(date("1970/01/01")), "second", parse_integer(table_system_property("Extract Timestamp"))))~"); // 2
    add(R"~(is_error('X))~", R"~(is_unknown('X))~"); // 3
    add(R"~(if(notnull(null), 'X, 'Y))~", R"~('Y)~"); // 4
    add(R"~(is_null('X))~", R"~(not(notnull('X)))~"); // 5
    add(R"~(isnull('X))~", R"~(not(notnull('X)))~"); // 6
    add(R"~(sign('X))~", R"~(if(is_null('X), _error_for(0), if('X < 0, -1, if ('X > 0, 1, 0))))~"); // 7
    add(R"~(value(if('X, 'Y, 'Z)))~", R"~(if('X, value('Y), value('Z)))~"); // 8
    add(R"~(average('X))~", R"~(if(filter(count(), notnull('X)) = 0, null, sum('X) / filter(count(), notnull('X))))~"); // 9
    add(R"~(_central_moment('X, 'N))~", R"~(if(filter(count(), notnull('X)) = 0, null, filter(sum(pow('X - average('X), 'N)), notnull('X)) / filter(count(), notnull('X))))~"); // 10
    add(R"~(skewness('X))~", R"~(if(  pow(_central_moment('X, 2), 1.5) = 0 or filter(count(), notnull('X)) = 2,  null,  _central_moment('X, 3) / pow(_central_moment('X, 2), 1.5)  * sqrt(filter(count(), notnull('X)) * (filter(count(), notnull('X)) - 1)) / (filter(count(), notnull('X)) - 2)))~"); // 11
    add(R"~(kurtosis('X))~", R"~(if(  pow(_central_moment('X, 2), 2) = 0 or ((filter(count(), notnull('X)) - 2) * (filter(count(), notnull('X)) - 3)) = 0,  null,  ((_central_moment('X, 4) / pow(_central_moment('X, 2), 2)    - 3)   * (filter(count(), notnull('X)) + 1) + 6)   * (filter(count(), notnull('X)) - 1) / ((filter(count(), notnull('X)) - 2) * (filter(count(), notnull('X)) - 3))))~"); // 12
    add(R"~(stddev('X))~", R"~(if(filter(count(), notnull('X)) - 1 = 0, null, (sqrt(filter(sum(pow('X - average('X), 2)), notnull('X)) / (filter(count(), notnull('X)) - 1)))))~"); // 13
    add(R"~(stddevp('X))~", R"~(if(filter(count(), notnull('X)) = 0, null, (sqrt(filter(sum(pow('X - average('X), 2)), notnull('X)) / (filter(count(), notnull('X)))))))~"); // 14
    add(R"~(harmean('X))~", R"~(filter(if(sum(1 / 'X) = 0, null, count() / sum(1 / 'X)), 'X != 0))~"); // 15
    add(R"~(insert_decimal('X, 'Y))~", R"~(if(is_null('Y), error("Null places argument"), 'X / pow(10, 'Y)))~"); // 16
    add(R"~(month_name('X))~", R"~(format_date('X, "MMMM"))~"); // 17
    add(R"~(day_name('X))~", R"~(format_date('X, "AAAA"))~"); // 18
    add(R"~(period_today('X))~", R"~(period('X, today()))~"); // 19
    add(R"~(year('X))~", R"~(extract('X, "year"))~"); // 20
    add(R"~(year('CALENDAR, 'X))~", R"~(extract('CALENDAR, 'X, "year"))~"); // 21
    add(R"~(quarter('X))~", R"~(extract('X, "quarter"))~"); // 22
    add(R"~(quarter('CALENDAR, 'X))~", R"~(extract('CALENDAR, 'X, "quarter"))~"); // 23
    add(R"~(month('X))~", R"~(extract('X, "month"))~"); // 24
    add(R"~(month('CALENDAR, 'X))~", R"~(extract('CALENDAR, 'X, "month"))~"); // 25
    add(R"~(day('X))~", R"~(extract('X, "day"))~"); // 26
    add(R"~(day('CALENDAR, 'X))~", R"~(extract('CALENDAR, 'X, "day"))~"); // 27
    add(R"~(year_day('X))~", R"~(extract('X, "year_day"))~"); // 28
    add(R"~(year_day('CALENDAR, 'X))~", R"~(extract('CALENDAR, 'X, "year_day"))~"); // 29
    add(R"~(period(period_calendar('X), 'Y))~", R"~(period(period_calendar('X), period_type('X), 'Y))~"); // 30
    add(R"~(same_period('X, 'Y, 'Z))~", R"~(period(period_calendar('X), period_type('X), 'Y, 'Z))~"); // 31
    add(R"~(same_period('X, 'Y))~", R"~(period(period_calendar('X), period_type('X), 'Y))~"); // 32
    add(R"~(ts_same_year('DATE, 'ANCHOR, 'YEAROFFSET))~", R"~(year(ts_offset("year", -'YEAROFFSET, 'DATE, 'ANCHOR)) = year(_convert_date('DATE, 'ANCHOR)))~", "ts_same_year() is deprecated, use ts_current_year() with offset() instead"); // 33
    add(R"~(ts_same_year('DATE, 'ANCHOR))~", R"~(ts_same_year('DATE, 'ANCHOR, 0))~", _deprecated("ts_same_year", "ts_current_year")); // 34
    add(R"~(ts_same_year('DATE))~", R"~(ts_same_year('DATE, today(), 0))~", _deprecated("ts_same_year", "ts_current_year")); // 35
    add(R"~(ts_same_quarter('DATE, 'ANCHOR, 'YEAROFFSET))~", R"~(ts_quarter(quarter(_convert_date('DATE, 'ANCHOR)), ts_offset("year", -'YEAROFFSET, 'DATE, 'ANCHOR), 'ANCHOR))~", "ts_same_quarter() is deprecated, use ts_current_quarter() with offset() instead"); // 36
    add(R"~(ts_same_quarter('DATE, 'ANCHOR))~", R"~(ts_same_quarter('DATE, 'ANCHOR, 0))~", _deprecated("ts_same_quarter", "ts_current_quarter")); // 37
    add(R"~(ts_same_quarter('DATE))~", R"~(ts_same_quarter('DATE, today(), 0))~", _deprecated("ts_same_quarter", "ts_current_quarter")); // 38
    add(R"~(ts_same_month('DATE, 'ANCHOR, 'YEAROFFSET))~", R"~(ts_month(month(_convert_date('DATE, 'ANCHOR)), ts_offset("year", -'YEAROFFSET, 'DATE, 'ANCHOR), 'ANCHOR))~", "ts_same_month() is deprecated, use ts_current_month() with offset() instead"); // 39
    add(R"~(ts_same_month('DATE, 'ANCHOR))~", R"~(ts_same_month('DATE, 'ANCHOR, 0))~", _deprecated("ts_same_month", "ts_current_month")); // 40
    add(R"~(ts_same_month('DATE))~", R"~(ts_same_month('DATE, today(), 0))~", _deprecated("ts_same_month", "ts_current_month")); // 41
    add(R"~(ts_offset('CALENDAR, 'INTERVAL, 'OFFSET, 'DATE, 'ANCHOR))~", R"~(period_start('CALENDAR, offset('CALENDAR, _convert_date('DATE, 'ANCHOR), 'INTERVAL, 'OFFSET)))~"); // 42
    add(R"~(ts_offset('INTERVAL, 'OFFSET, 'DATE, 'ANCHOR))~", R"~(period_start(offset(_convert_date('DATE, 'ANCHOR), 'INTERVAL, 'OFFSET)))~"); // 43
    add(R"~(ts_offset('INTERVAL, 'OFFSET, 'DATE))~", R"~(ts_offset('INTERVAL, 'OFFSET, 'DATE, today()))~"); // 44
    add(R"~(_ts_current_period('CALENDAR, 'INTERVAL, 'DATE, 'ANCHOR))~", R"~('DATE >= _convert_date('DATE, period_start('CALENDAR, _convert_date('DATE, 'ANCHOR), 'INTERVAL)) and 'DATE <= _convert_date('DATE, period_end(_convert_date('DATE, 'ANCHOR), 'INTERVAL)))~"); // 45
    add(R"~(_ts_current_period('INTERVAL, 'DATE, 'ANCHOR))~", R"~('DATE >= _convert_date('DATE, period_start(_convert_date('DATE, 'ANCHOR), 'INTERVAL)) and 'DATE <= _convert_date('DATE, period_end(_convert_date('DATE, 'ANCHOR), 'INTERVAL)))~"); // 46
    add(R"~(ts_current_day('DATE, 'ANCHOR))~", R"~('DATE = 'ANCHOR)~"); // 47
    add(R"~(ts_current_week('DATE, 'ANCHOR))~", R"~(_ts_current_period("week", 'DATE, 'ANCHOR))~"); // 48
    add(R"~(ts_current_month('DATE, 'ANCHOR))~", R"~(_ts_current_period("month", 'DATE, 'ANCHOR))~"); // 49
    add(R"~(ts_current_quarter('DATE, 'ANCHOR))~", R"~(_ts_current_period("quarter", 'DATE, 'ANCHOR))~"); // 50
    add(R"~(ts_current_tertile('DATE, 'ANCHOR))~", R"~(_ts_current_period("tertile", 'DATE, 'ANCHOR))~"); // 51
    add(R"~(ts_current_half('DATE, 'ANCHOR))~", R"~(_ts_current_period("half", 'DATE, 'ANCHOR))~"); // 52
    add(R"~(ts_current_year('DATE, 'ANCHOR))~", R"~(year('DATE) = year(_convert_date('DATE, 'ANCHOR)))~"); // 53
    add(R"~(ts_current_week('CALENDAR, 'DATE, 'ANCHOR))~", R"~(_ts_current_period('CALENDAR, "week", 'DATE, 'ANCHOR))~"); // 54
    add(R"~(ts_current_month('CALENDAR, 'DATE, 'ANCHOR))~", R"~(_ts_current_period('CALENDAR, "month", 'DATE, 'ANCHOR))~"); // 55
    add(R"~(ts_current_quarter('CALENDAR, 'DATE, 'ANCHOR))~", R"~(_ts_current_period('CALENDAR, "quarter", 'DATE, 'ANCHOR))~"); // 56
    add(R"~(ts_current_tertile('CALENDAR, 'DATE, 'ANCHOR))~", R"~(_ts_current_period('CALENDAR, "tertile", 'DATE, 'ANCHOR))~"); // 57
    add(R"~(ts_current_half('CALENDAR, 'DATE, 'ANCHOR))~", R"~(_ts_current_period('CALENDAR, "half", 'DATE, 'ANCHOR))~"); // 58
    add(R"~(ts_current_year('CALENDAR, 'DATE, 'ANCHOR))~", R"~(year('CALENDAR, 'DATE) = year('CALENDAR, _convert_date('DATE, 'ANCHOR)))~"); // 59
    // 60-66: the anchor defaults to today().
    for (const char *name : {"ts_current_day", "ts_current_week", "ts_current_month", "ts_current_quarter", "ts_current_tertile", "ts_current_half", "ts_current_year"})
        add(std::string(name) + "('DATE)", std::string(name) + "('DATE, today())");
    add(R"~(_ts_period_to_date('CALENDAR, 'INTERVAL, 'DATE, 'ANCHOR))~", R"~('DATE >= _convert_date('DATE, period_start('CALENDAR, _convert_date('DATE, 'ANCHOR), 'INTERVAL)) and 'DATE <= _convert_date('DATE, 'ANCHOR))~"); // 67
    add(R"~(_ts_period_to_date('INTERVAL, 'DATE, 'ANCHOR))~", R"~('DATE >= _convert_date('DATE, period_start(_convert_date('DATE, 'ANCHOR), 'INTERVAL)) and 'DATE <= _convert_date('DATE, 'ANCHOR))~"); // 68
    add(R"~(ts_week_to_date('DATE, 'ANCHOR))~", R"~(_ts_period_to_date("week", 'DATE, 'ANCHOR))~"); // 69
    add(R"~(ts_month_to_date('DATE, 'ANCHOR))~", R"~(_ts_period_to_date("month", 'DATE, 'ANCHOR))~"); // 70
    add(R"~(ts_quarter_to_date('DATE, 'ANCHOR))~", R"~(_ts_period_to_date("quarter", 'DATE, 'ANCHOR))~"); // 71
    add(R"~(ts_tertile_to_date('DATE, 'ANCHOR))~", R"~(_ts_period_to_date("tertile", 'DATE, 'ANCHOR))~"); // 72
    add(R"~(ts_half_to_date('DATE, 'ANCHOR))~", R"~(_ts_period_to_date("half", 'DATE, 'ANCHOR))~"); // 73
    add(R"~(ts_year_to_date('DATE, 'ANCHOR))~", R"~(ts_current_year('DATE, 'ANCHOR) and 'DATE <= _convert_date('DATE, 'ANCHOR))~"); // 74
    add(R"~(ts_week_to_date('CALENDAR, 'DATE, 'ANCHOR))~", R"~(_ts_period_to_date('CALENDAR, "week", 'DATE, 'ANCHOR))~"); // 75
    add(R"~(ts_month_to_date('CALENDAR, 'DATE, 'ANCHOR))~", R"~(_ts_period_to_date('CALENDAR, "month", 'DATE, 'ANCHOR))~"); // 76
    add(R"~(ts_quarter_to_date('CALENDAR, 'DATE, 'ANCHOR))~", R"~(_ts_period_to_date('CALENDAR, "quarter", 'DATE, 'ANCHOR))~"); // 77
    add(R"~(ts_tertile_to_date('CALENDAR, 'DATE, 'ANCHOR))~", R"~(_ts_period_to_date('CALENDAR, "tertile", 'DATE, 'ANCHOR))~"); // 78
    add(R"~(ts_half_to_date('CALENDAR, 'DATE, 'ANCHOR))~", R"~(_ts_period_to_date('CALENDAR, "half", 'DATE, 'ANCHOR))~"); // 79
    add(R"~(ts_year_to_date('CALENDAR, 'DATE, 'ANCHOR))~", R"~(ts_current_year('CALENDAR, 'DATE, 'ANCHOR) and 'DATE <= _convert_date('DATE, 'ANCHOR))~"); // 80
    // 81-86: the anchor defaults to today().
    for (const char *name : {"ts_week_to_date", "ts_month_to_date", "ts_quarter_to_date", "ts_tertile_to_date", "ts_half_to_date", "ts_year_to_date"})
        add(std::string(name) + "('DATE)", std::string(name) + "('DATE, today())");
    add(R"~(_ts_period('CALENDAR, 'INTERVAL, 'INTERVALNUM, 'DATE, 'ANCHOR))~", R"~(ts_current_year('CALENDAR, 'DATE, 'ANCHOR) and extract('CALENDAR, 'DATE, 'INTERVAL) = 'INTERVALNUM)~"); // 87
    add(R"~(_ts_period('INTERVAL, 'INTERVALNUM, 'DATE, 'ANCHOR))~", R"~(ts_current_year('DATE, 'ANCHOR) and extract('DATE, 'INTERVAL) = 'INTERVALNUM)~"); // 88
    add(R"~(ts_month('MONTHNUM, 'DATE, 'ANCHOR))~", R"~(_ts_period("month", 'MONTHNUM, 'DATE, 'ANCHOR))~"); // 89
    add(R"~(ts_quarter('QUARTERNUM, 'DATE, 'ANCHOR))~", R"~(_ts_period("quarter", 'QUARTERNUM, 'DATE, 'ANCHOR))~"); // 90
    add(R"~(ts_tertile('TERTILENUM, 'DATE, 'ANCHOR))~", R"~(_ts_period("tertile", 'TERTILENUM, 'DATE, 'ANCHOR))~"); // 91
    add(R"~(ts_half('HALFNUM, 'DATE, 'ANCHOR))~", R"~(_ts_period("half", 'HALFNUM, 'DATE, 'ANCHOR))~"); // 92
    add(R"~(ts_month('CALENDAR, 'MONTHNUM, 'DATE, 'ANCHOR))~", R"~(_ts_period('CALENDAR, "month", 'MONTHNUM, 'DATE, 'ANCHOR))~"); // 93
    add(R"~(ts_quarter('CALENDAR, 'QUARTERNUM, 'DATE, 'ANCHOR))~", R"~(_ts_period('CALENDAR, "quarter", 'QUARTERNUM, 'DATE, 'ANCHOR))~"); // 94
    add(R"~(ts_tertile('CALENDAR, 'TERTILENUM, 'DATE, 'ANCHOR))~", R"~(_ts_period('CALENDAR, "tertile", 'TERTILENUM, 'DATE, 'ANCHOR))~"); // 95
    add(R"~(ts_half('CALENDAR, 'HALFNUM, 'DATE, 'ANCHOR))~", R"~(_ts_period('CALENDAR, "half", 'HALFNUM, 'DATE, 'ANCHOR))~"); // 96
    // 97-100: the anchor defaults to today().
    for (const char *name : {"ts_month", "ts_quarter", "ts_tertile", "ts_half"})
        add(std::string(name) + "('ELEMENTNUM, 'DATE)", std::string(name) + "('ELEMENTNUM, 'DATE, today())");
    add(R"~(_decrement_magnitude('VAL))~", R"~(if('VAL = 0, 0, if('VAL > 0, 'VAL - 1, 'VAL + 1)))~"); // 101
    add(R"~(_between_ordered('LHS, 'RHS, 'VAL))~", R"~(('LHS <= 'VAL) and ('VAL <= 'RHS))~"); // 102
    add(R"~(_between_inclusive('BOUND1, 'BOUND2, 'VAL))~", R"~(if('BOUND1 <= 'BOUND2,   _between_ordered('BOUND1, 'BOUND2, 'VAL),   _between_ordered('BOUND2, 'BOUND1, 'VAL)))~"); // 103
    add(R"~(_ts_rolling_period_dates('INTERVAL, 'BOUND1, 'BOUND2, 'DATE))~", R"~(if('BOUND1 <= 'BOUND2,   _between_ordered(_convert_date('DATE, period_start(_convert_date('DATE, 'BOUND1), 'INTERVAL)),                    _convert_date('DATE, period_end  (_convert_date('DATE, 'BOUND2), 'INTERVAL)), 'DATE),   _between_ordered(_convert_date('DATE, period_start(_convert_date('DATE, 'BOUND2), 'INTERVAL)),                    _convert_date('DATE, period_end  (_convert_date('DATE, 'BOUND1), 'INTERVAL)), 'DATE)))~"); // 104
    add(R"~(_ts_rolling_period_dates('CALENDAR, 'INTERVAL, 'BOUND1, 'BOUND2, 'DATE))~", R"~(if('BOUND1 <= 'BOUND2,   _between_ordered(_convert_date('DATE, period_start('CALENDAR, _convert_date('DATE, 'BOUND1), 'INTERVAL)),                    _convert_date('DATE, period_end  ('CALENDAR, _convert_date('DATE, 'BOUND2), 'INTERVAL)), 'DATE),   _between_ordered(_convert_date('DATE, period_start('CALENDAR, _convert_date('DATE, 'BOUND2), 'INTERVAL)),                    _convert_date('DATE, period_end  ('CALENDAR, _convert_date('DATE, 'BOUND1), 'INTERVAL)), 'DATE)))~"); // 105
    add(R"~(_ts_rolling_period('INTERVAL, 'INTERVALCOUNT, 'DATE, 'ANCHOR))~", R"~(_ts_rolling_period_dates('INTERVAL, 'ANCHOR, ts_offset('INTERVAL, _decrement_magnitude(-'INTERVALCOUNT), 'DATE, 'ANCHOR), 'DATE))~"); // 106
    add(R"~(_ts_rolling_period('CALENDAR, 'INTERVAL, 'INTERVALCOUNT, 'DATE, 'ANCHOR))~", R"~(_ts_rolling_period_dates('CALENDAR, 'INTERVAL, 'ANCHOR, ts_offset('INTERVAL, _decrement_magnitude(-'INTERVALCOUNT), 'DATE, 'ANCHOR), 'DATE))~"); // 107
    add(R"~(ts_rolling_days('DAYCOUNT, 'DATE, 'ANCHOR))~", R"~(_between_inclusive(ts_offset("day", _decrement_magnitude(-'DAYCOUNT), 'DATE, 'ANCHOR), 'ANCHOR, 'DATE))~"); // 108
    add(R"~(ts_rolling_weeks('WEEKCOUNT, 'DATE, 'ANCHOR))~", R"~(_ts_rolling_period("week", 'WEEKCOUNT, 'DATE, 'ANCHOR))~"); // 109
    add(R"~(ts_rolling_months('MONTHCOUNT, 'DATE, 'ANCHOR))~", R"~(_ts_rolling_period("month", 'MONTHCOUNT, 'DATE, 'ANCHOR))~"); // 110
    add(R"~(ts_rolling_quarters('QUARTERCOUNT, 'DATE, 'ANCHOR))~", R"~(_ts_rolling_period("quarter", 'QUARTERCOUNT, 'DATE, 'ANCHOR))~"); // 111
    add(R"~(ts_rolling_tertiles('TERTILECOUNT, 'DATE, 'ANCHOR))~", R"~(_ts_rolling_period("tertile", 'TERTILECOUNT, 'DATE, 'ANCHOR))~"); // 112
    add(R"~(ts_rolling_halves('HALFCOUNT, 'DATE, 'ANCHOR))~", R"~(_ts_rolling_period("half", 'HALFCOUNT, 'DATE, 'ANCHOR))~"); // 113
    add(R"~(ts_rolling_years('YEARCOUNT, 'DATE, 'ANCHOR))~", R"~(_ts_rolling_period("year", 'YEARCOUNT, 'DATE, 'ANCHOR))~"); // 114
    add(R"~(ts_rolling_weeks('CALENDAR, 'WEEKCOUNT, 'DATE, 'ANCHOR))~", R"~(_ts_rolling_period('CALENDAR, "week", 'WEEKCOUNT, 'DATE, 'ANCHOR))~"); // 115
    add(R"~(ts_rolling_months('CALENDAR, 'MONTHCOUNT, 'DATE, 'ANCHOR))~", R"~(_ts_rolling_period('CALENDAR, "month", 'MONTHCOUNT, 'DATE, 'ANCHOR))~"); // 116
    add(R"~(ts_rolling_quarters('CALENDAR, 'QUARTERCOUNT, 'DATE, 'ANCHOR))~", R"~(_ts_rolling_period('CALENDAR, "quarter", 'QUARTERCOUNT, 'DATE, 'ANCHOR))~"); // 117
    add(R"~(ts_rolling_tertiles('CALENDAR, 'TERTILECOUNT, 'DATE, 'ANCHOR))~", R"~(_ts_rolling_period('CALENDAR, "tertile", 'TERTILECOUNT, 'DATE, 'ANCHOR))~"); // 118
    add(R"~(ts_rolling_halves('CALENDAR, 'HALFCOUNT, 'DATE, 'ANCHOR))~", R"~(_ts_rolling_period('CALENDAR, "half", 'HALFCOUNT, 'DATE, 'ANCHOR))~"); // 119
    add(R"~(ts_rolling_years('CALENDAR, 'YEARCOUNT, 'DATE, 'ANCHOR))~", R"~(_ts_rolling_period('CALENDAR, "year", 'YEARCOUNT, 'DATE, 'ANCHOR))~"); // 120
    // 121-127: the anchor defaults to today().
    for (const char *name : {"ts_rolling_days", "ts_rolling_weeks", "ts_rolling_months", "ts_rolling_quarters", "ts_rolling_tertiles", "ts_rolling_halves", "ts_rolling_years"})
        add(std::string(name) + "('ELEMENTCOUNT, 'DATE)", std::string(name) + "('ELEMENTCOUNT, 'DATE, today())");
    add(R"~(_ts_recent_period('CALENDAR, 'INTERVAL, 'INTERVALOFFSET, 'DATE, 'ANCHOR))~", R"~('DATE >= _convert_date('DATE, period_start('CALENDAR, ts_offset('CALENDAR, 'INTERVAL, -'INTERVALOFFSET, 'DATE, 'ANCHOR), 'INTERVAL)) and 'DATE <= _convert_date('DATE, period_end(ts_offset('INTERVAL, -'INTERVALOFFSET, 'DATE, 'ANCHOR), 'INTERVAL)))~"); // 128
    add(R"~(_ts_recent_period('INTERVAL, 'INTERVALOFFSET, 'DATE, 'ANCHOR))~", R"~('DATE >= _convert_date('DATE, period_start(ts_offset('INTERVAL, -'INTERVALOFFSET, 'DATE, 'ANCHOR), 'INTERVAL)) and 'DATE <= _convert_date('DATE, period_end(ts_offset('INTERVAL, -'INTERVALOFFSET, 'DATE, 'ANCHOR), 'INTERVAL)))~"); // 129
    add(R"~(ts_recent_day('DAYOFFSET, 'DATE, 'ANCHOR))~", R"~('DATE = offset('ANCHOR, "day", -'DAYOFFSET))~"); // 130
    add(R"~(ts_recent_week('WEEKOFFSET, 'DATE, 'ANCHOR))~", R"~(_ts_recent_period("week", 'WEEKOFFSET, 'DATE, 'ANCHOR))~"); // 131
    add(R"~(ts_recent_month('MONTHOFFSET, 'DATE, 'ANCHOR))~", R"~(_ts_recent_period("month", 'MONTHOFFSET, 'DATE, 'ANCHOR))~"); // 132
    add(R"~(ts_recent_quarter('QUARTEROFFSET, 'DATE, 'ANCHOR))~", R"~(_ts_recent_period("quarter", 'QUARTEROFFSET, 'DATE, 'ANCHOR))~"); // 133
    add(R"~(ts_recent_tertile('TERTILEOFFSET, 'DATE, 'ANCHOR))~", R"~(_ts_recent_period("tertile", 'TERTILEOFFSET, 'DATE, 'ANCHOR))~"); // 134
    add(R"~(ts_recent_half('HALFOFFSET, 'DATE, 'ANCHOR))~", R"~(_ts_recent_period("half", 'HALFOFFSET, 'DATE, 'ANCHOR))~"); // 135
    add(R"~(ts_recent_year('YEAROFFSET, 'DATE, 'ANCHOR))~", R"~(ts_current_year('DATE, ts_offset("year", -'YEAROFFSET, 'DATE, 'ANCHOR)))~"); // 136
    add(R"~(ts_recent_week('CALENDAR, 'WEEKOFFSET, 'DATE, 'ANCHOR))~", R"~(_ts_recent_period('CALENDAR, "week", 'WEEKOFFSET, 'DATE, 'ANCHOR))~"); // 137
    add(R"~(ts_recent_month('CALENDAR, 'MONTHOFFSET, 'DATE, 'ANCHOR))~", R"~(_ts_recent_period('CALENDAR, "month", 'MONTHOFFSET, 'DATE, 'ANCHOR))~"); // 138
    add(R"~(ts_recent_quarter('CALENDAR, 'QUARTEROFFSET, 'DATE, 'ANCHOR))~", R"~(_ts_recent_period('CALENDAR, "quarter", 'QUARTEROFFSET, 'DATE, 'ANCHOR))~"); // 139
    add(R"~(ts_recent_tertile('CALENDAR, 'TERTILEOFFSET, 'DATE, 'ANCHOR))~", R"~(_ts_recent_period('CALENDAR, "tertile", 'TERTILEOFFSET, 'DATE, 'ANCHOR))~"); // 140
    add(R"~(ts_recent_half('CALENDAR, 'HALFOFFSET, 'DATE, 'ANCHOR))~", R"~(_ts_recent_period('CALENDAR, "half", 'HALFOFFSET, 'DATE, 'ANCHOR))~"); // 141
    add(R"~(ts_recent_year('CALENDAR, 'YEAROFFSET, 'DATE, 'ANCHOR))~", R"~(ts_current_year('CALENDAR, 'DATE, ts_offset('CALENDAR, "year", -'YEAROFFSET, 'DATE, 'ANCHOR)))~"); // 142
    // 143-149: the anchor defaults to today().
    for (const char *name : {"ts_recent_day", "ts_recent_week", "ts_recent_month", "ts_recent_quarter", "ts_recent_tertile", "ts_recent_half", "ts_recent_year"})
        add(std::string(name) + "('ELEMENTOFFSET, 'DATE)", std::string(name) + "('ELEMENTOFFSET, 'DATE, today())");
    add(R"~(ytd('CALENDAR, 'DATE, 'ANCHOR))~", R"~(ts_year_to_date('CALENDAR, 'DATE, 'ANCHOR))~"); // 150
    add(R"~(ytd('DATE, 'ANCHOR))~", R"~(ts_year_to_date('DATE, 'ANCHOR))~"); // 151
    add(R"~(ytd('DATE))~", R"~(ytd('DATE, today()))~"); // 152
    add(R"~(lytd('CALENDAR, 'DATE, 'ANCHOR))~", R"~(ts_year_to_date('CALENDAR, 'DATE, ts_offset("year", -1, 'DATE, 'ANCHOR)))~"); // 153
    add(R"~(lytd('DATE, 'ANCHOR))~", R"~(ts_year_to_date('DATE, ts_offset("year", -1, 'DATE, 'ANCHOR)))~"); // 154
    add(R"~(lytd('DATE))~", R"~(lytd('DATE, today()))~"); // 155
    add(R"~(mtd('CALENDAR, 'DATE, 'ANCHOR))~", R"~(ts_month_to_date('CALENDAR, 'DATE, 'ANCHOR))~"); // 156
    add(R"~(mtd('DATE, 'ANCHOR))~", R"~(ts_month_to_date('DATE, 'ANCHOR))~"); // 157
    add(R"~(mtd('DATE))~", R"~(mtd('DATE, today()))~"); // 158
    add(R"~(lymtd('CALENDAR, 'DATE, 'ANCHOR))~", R"~(ts_month_to_date('CALENDAR, 'DATE, ts_offset("year", -1, 'DATE, 'ANCHOR)))~"); // 159
    add(R"~(lymtd('DATE, 'ANCHOR))~", R"~(ts_month_to_date('DATE, ts_offset("year", -1, 'DATE, 'ANCHOR)))~"); // 160
    add(R"~(lymtd('DATE))~", R"~(lymtd('DATE, today()))~"); // 161
    add(R"~(rolling('CALENDAR, 'MONTHCOUNT, 'DATE, 'ANCHOR))~", R"~(ts_rolling_months('CALENDAR, 'MONTHCOUNT, 'DATE, 'ANCHOR))~"); // 162
    add(R"~(rolling('MONTHCOUNT, 'DATE, 'ANCHOR))~", R"~(ts_rolling_months('MONTHCOUNT, 'DATE, 'ANCHOR))~"); // 163
    add(R"~(rolling('MONTHCOUNT, 'DATE))~", R"~(ts_rolling_months('MONTHCOUNT, 'DATE, today()))~"); // 164
    add(R"~(tan('X))~", R"~(sin('X) / cos('X))~"); // 165
    add(R"~(count())~", R"~(coalesce(sum(1), 0))~"); // 166
    add(R"~(pct_var('X, 'Y))~", R"~(if(notnull('Y) and 'Y != 0, 100 * ('X - 'Y) / abs('Y), null))~"); // 167
    add(R"~(add('X))~", R"~(sum('X))~"); // 168
    add(R"~(total('X))~", R"~(sum('X))~"); // 169
    add(R"~(median('X))~", R"~(percentile('X, 50))~"); // 170
    add(R"~(weighted_median('X, 'Y))~", R"~(weighted_percentile('X, 'Y, 50))~"); // 171
    add(R"~(startswith('X, 'Y))~", R"~(is_null('Y) or substr('X, 1, length('Y)) = 'Y)~"); // 172
    add(R"~(rsubstr('X, 'Y, 'Z))~", R"~(if(is_null('Y), error("Null start index"), substr('X, length('X) - 'Y  - 'Z + 2, 'Z)))~"); // 173
    add(R"~(hours('X))~", R"~(integer(timevalue('X) / 3600))~"); // 174
    add(R"~(minutes('X))~", R"~(integer(mod(integer(timevalue('X) / 60), 60)))~"); // 175
    add(R"~(seconds('X))~", R"~(integer(mod(timevalue('X), 60)))~"); // 176
    add(R"~(time_value('X))~", R"~(timevalue('X))~"); // 177
    add(R"~(timevalue('X, 'F))~", R"~(timevalue(format_time('X, 'F)))~"); // 178
    add(R"~(time_value('X, 'F))~", R"~(timevalue(format_time('X, 'F)))~"); // 179
    add(R"~(age('BIRTHDATE))~", R"~(age('BIRTHDATE, today()))~"); // 180
    add(R"~(percentile(value('X), 'Y))~", R"~(percentile('X, 'Y))~"); // 181
    add(R"~(percentile(value('X), 'Y, 'Z))~", R"~(filter(percentile('X, 'Y), 'Z))~"); // 182
    add(R"~(week_date('X))~", R"~(format_period(period("iso8601 week", 'X), "YYYY-\\WWW") + "-" + format_date(offset('X, "day", -1), "A"))~"); // 183
    // 184: the seconds between two dates and times, each given as a date and hours, minutes, seconds.
    {
        const std::string start = "(86400 * date_number('A) + 3600 * 'B + 60 * 'C + 'D)";
        const std::string end = "(86400 * date_number('E) + 3600 * 'F + 60 * 'G + 'H)";
        add("elapsed_time_in_seconds('A, 'B, 'C, 'D, 'E, 'F, 'G, 'H)",
            "if(" + start + " < " + end + ", " + end + " - " + start + ", -" + start + " + " + end + ")");
    }
    add(R"~(period_calendar(parent('X)))~", R"~(period_calendar('X))~"); // 185
    add(R"~(period_type(parent('X)))~", R"~(period_type('X))~"); // 186
    add(R"~(parse_double('X))~", R"~(parse_float('X))~"); // 187
    // 188: only where "=" gives what the membership test gives: a member that is a literal which no
    // null value equals (a null x is a member only of a list with null in it, while x = 0 holds
    // for it), or the empty text, which is the null member and equals a null text.
    rewriter.add_rule(R"~(is_in('X, 'Y))~", R"~('X = 'Y)~", [](const Expressions::Bindings &bound) {
        const Expressions::Literal *member = bound.at("Y").as_literal();
        if (!member) return false;
        const Expressions::ExpressionValue &value = member->value();
        if (value.type() == Expressions::ExpressionValueType::EXPR_STRING) return true;
        return !literal_equals_null(*member);
    }); // 188
    // 189: least-squares slope.
    {
        const std::string x = "('X - average('X))";
        const std::string y = "('Y - average('Y))";
        add("slope('Y, 'X)", "sum(" + x + " * " + y + ") / sum(" + x + " * " + x + ")");
    }
    add(R"~(intercept('Y, 'X))~", R"~(average('Y) - slope('Y, 'X) * average('X))~"); // 190
    add(R"~(_dimval('X))~", R"~(value('X))~"); // 191
    add(R"~(top(parent('X)))~", R"~(parent('X))~"); // 192
    add(R"~(ceil('X, 'Y))~", R"~(ceil('X / 'Y) * 'Y)~"); // 193
    // 194: each factor converted first, so that a large integer squares without overflowing.
    add(R"~(pow('X, 2))~", R"~(double('X) * double('X))~"); // 194
    add(R"~(parent(top('X)))~", R"~(top('X))~"); // 195
    add(R"~(top(top('X)))~", R"~(top('X))~"); // 196
    add(R"~(normalize_space('X))~", R"~(trim(regexp_subst('X,"\\s+"," ",false)))~"); // 197
    return rewriter;
}

const Expressions::PatternRewriter &library_rewriter() {
    // Built under the language's thread-safe initialisation of a local static: a build that throws
    // leaves it unmade, and the next caller builds it again.
    static const Expressions::PatternRewriter library = make_library_rewriter();
    return library;
}

} // namespace Vantrel::ExpressionSemantics
