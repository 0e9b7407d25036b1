#!/usr/bin/env python3
"""Independent oracle for the period index of a day under the roll-up calendars.

Prints one line per day of a fixed sample (every 37th day from 1400-01-01 through 9999-12-31,
plus every day of 1999-12-20 .. 2000-01-10 and of 2059-12-01 .. 2060-01-31 around the ends of
the precomputed day table, and a few named days): the day number (days since 2000-01-01), then the period indexes
of that day for

  standard year, half, tertile, quarter, month; ISO 8601 year; ISO 8601 week (53 slots a
  year); offset year starting in month 1, 2, ..., 12 (the offset year that starts in month o
  of year Y - 1 is labelled Y; o = 1 labels calendar year Y as Y + 1)
"""
import datetime

EPOCH = datetime.date(2000, 1, 1)
ONE = datetime.timedelta(days=1)


def sample():
    d = datetime.date(1400, 1, 1)
    last = datetime.date(9999, 12, 31)
    step = datetime.timedelta(days=37)
    seen = set()
    while d <= last:
        seen.add(d)
        if last - d < step:
            break
        d += step
    for first, end in ((datetime.date(1999, 12, 20), datetime.date(2000, 1, 10)),
                       (datetime.date(2059, 12, 1), datetime.date(2060, 1, 31))):
        d = first
        while d <= end:
            seen.add(d)
            d += ONE
    seen.add(last)
    # The days the tests name: 2010-01-01 lies in ISO week 53 of 2009; the offset year from July
    # changes between 2005-06-30 and 2005-07-01.
    seen.update({datetime.date(2010, 1, 1), datetime.date(2005, 6, 30), datetime.date(2005, 7, 1)})
    return sorted(seen)


def main():
    out = []
    for d in sample():
        y = d.year - 2000
        m = d.month - 1
        iso_year, iso_week, _ = d.isocalendar()
        row = [(d - EPOCH).days, y, y * 2 + m // 6, y * 3 + m // 4, y * 4 + m // 3, y * 12 + m,
               iso_year - 2000, 53 * (iso_year - 2000) + iso_week - 1]
        for o in range(1, 13):
            row.append(y + (1 if d.month >= o else 0))
        out.append(" ".join(str(v) for v in row))
    print("\n".join(out))


main()
