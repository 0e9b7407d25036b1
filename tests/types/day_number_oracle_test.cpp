// Every date of the value range against Python's datetime, an independent calendar.
#include "python_oracle.hpp"

#include "types/date_value.hpp"
#include "types/datetime_value.hpp"
#include "types/double_value.hpp"

#include <gtest/gtest.h>

#include <cstdio>

using namespace Vantrel;

TEST(DayNumberOracle, EveryDateFrom1400To9999) {
    VantrelTest::PythonOracle oracle(R"PY(
import datetime, sys
base = datetime.date(2000, 1, 1).toordinal()
first = datetime.date(1400, 1, 1).toordinal()
last = datetime.date(9999, 12, 31).toordinal()
out = []
for o in range(first, last + 1):
    d = datetime.date.fromordinal(o)
    # weekday: 1 = Sunday .. 7 = Saturday
    out.append("%d %d %d %d %d\n" % (d.year, d.month, d.day, o - base, d.isoweekday() % 7 + 1))
    if len(out) == 100000:
        sys.stdout.write("".join(out)); out = []
sys.stdout.write("".join(out))
)PY");
    ASSERT_NE(oracle.stream(), nullptr);
    int y, m, d, n, w;
    long count = 0, failures = 0;
    int previous = DateValue::min_days - 1;
    while (std::fscanf(oracle.stream(), "%d %d %d %d %d", &y, &m, &d, &n, &w) == 5) {
        ++count;
        const DateValue internal = DateValue::from_date_internal(y, m, d);
        const DateValue parsed = DateValue::from_ymd_for_parse(y, m, d);
        const DateValue from_days = DateValue::from_days(n);
        const YearMonthDay ymd = from_days.year_month_day();
        const bool ok = internal.days_2000() == n && parsed.days_2000() == n && n == previous + 1 &&
                        ymd == YearMonthDay{y, m, d} && from_days.weekday() == w &&
                        from_days.date() == boost::gregorian::date(y, m, d) &&
                        DateValue::from_date(boost::gregorian::date(y, m, d)).days_2000() == n;
        if (!ok && ++failures <= 10)
            ADD_FAILURE() << y << "-" << m << "-" << d << ": expected day " << n << " weekday " << w
                          << ", got " << internal.days_2000() << " / " << ymd.year << "-" << ymd.month << "-"
                          << ymd.day << " weekday " << from_days.weekday();
        previous = n;
    }
    EXPECT_EQ(oracle.finish(), 0);
    EXPECT_EQ(count, 3141085);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(previous, DateValue::max_days);
}

TEST(DayNumberOracle, DateTimesAndUnixSeconds) {
    // Random instants of the whole range: Python gives the calendar fields and the seconds.
    VantrelTest::PythonOracle oracle(R"PY(
import datetime, random
random.seed(20240305)
epoch = datetime.datetime(1970, 1, 1)
lo = int((datetime.datetime(1400, 1, 1) - epoch).total_seconds())
hi = int((datetime.datetime(9999, 12, 31, 23, 59, 59) - epoch).total_seconds())
for _ in range(20000):
    s = random.randint(lo, hi)
    t = epoch + datetime.timedelta(seconds=s)
    print(s, t.year, t.month, t.day, t.hour, t.minute, t.second, t.strftime("%Y/%m/%d %H:%M:%S") if t.year >= 1000 else "")
)PY");
    ASSERT_NE(oracle.stream(), nullptr);
    long long s;
    int y, mo, d, h, mi, se;
    char date_text[16], time_text[16];
    long count = 0;
    while (std::fscanf(oracle.stream(), "%lld %d %d %d %d %d %d %15s %15s", &s, &y, &mo, &d, &h, &mi, &se,
                       date_text, time_text) == 9) {
        ++count;
        const DateTimeValue v = DateTimeValue::from_unix_seconds(s);
        ASSERT_EQ(v, DateTimeValue::from_parts(y, mo, d, h, mi, se)) << s;
        ASSERT_EQ(v.unix_seconds(), s);
        ASSERT_EQ(v.to_string(), std::string(date_text) + " " + time_text);
    }
    EXPECT_EQ(oracle.finish(), 0);
    EXPECT_EQ(count, 20000);
}

TEST(DefaultDoubleTextOracle, SevenDecimalsTrimmed) {
    // Python's "%.7f" is correctly rounded like the C library's; the trimming is redone here.
    VantrelTest::PythonOracle oracle(R"PY(
import random, struct
random.seed(7)
values = [0.5e-7, 1.5e-7, 2.5e-7, 0.125, 1e15 + 0.3, 123456.78901234, -0.00000005, 5e-8, 1e-300, 9.99999995]
for _ in range(20000):
    e = random.randint(-12, 17)
    values.append(random.uniform(-1, 1) * 10.0 ** e)
for v in values:
    t = "%.7f" % v
    if "." in t:
        t = t.rstrip("0").rstrip(".")
    if t == "-0":
        t = "0"
    print(v.hex(), t)
)PY");
    ASSERT_NE(oracle.stream(), nullptr);
    char hex[64], text[400];
    long count = 0, failures = 0;
    while (std::fscanf(oracle.stream(), "%63s %399s", hex, text) == 2) {
        ++count;
        const double v = std::strtod(hex, nullptr);
        if (DoubleValue::from_value(v).to_string() != text && ++failures <= 10)
            ADD_FAILURE() << hex << ": expected " << text << ", got " << DoubleValue::from_value(v).to_string();
    }
    EXPECT_EQ(oracle.finish(), 0);
    EXPECT_EQ(count, 20010);
    EXPECT_EQ(failures, 0);
}
